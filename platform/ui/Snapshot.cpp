// SVG pictures of forms, drawn in a light classic desktop look so that a person can
// recognise the window: frame and caption bar, then every visible control in place.
#include "platform/base/Error.h"
#include "platform/ui/User.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace ui {

namespace {

// Font stack written into every text element; a viewer picks the first font it has installed.
const char* kFontFamily = "Tahoma, Verdana, 'DejaVu Sans', sans-serif";

// XML escaping for text content and double-quoted attribute values. CR is dropped and LF becomes a
// space, so a multi-line text stays on one drawn line.
std::string Esc(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\r': break;
        case '\n': out += ' '; break;
        default: out += c;
        }
    }
    return out;
}

// Caption without accelerator marks ("&OK" shows "OK", "&&" one ampersand).
std::string Plain(std::string_view s) {
    std::string out;
    // A single '&' is skipped; "&&" advances past the first '&' and keeps the second, so "Save &&
    // &Quit" gives "Save & Quit".
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] == '&')
                ++i;
            else
                continue;
        }
        out += s[i];
    }
    return out;
}

int FontPx(const TFont& f) {
    // Points to pixels at 96 dpi, rounded to nearest by adding half of 72: 9 pt gives 900/72 = 12
    // px, 8 pt gives 11 px. Nothing smaller than 11 px is drawn.
    return std::max(11, (f.Size * 96 + 36) / 72);
}

// How wide a viewer draws a text: the home desktop's font is rarely there, and the
// fallback sans-serif runs wider than the toolkit's metrics, so captions spilled under the
// next control and cells were clipped. Counted per character class with the widths of the
// widest common fallback (DejaVu Sans), in em.
double DrawnWidth(const std::string& text, const TFont& f) {
    double em = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Bytes of the form 10xxxxxx continue a UTF-8 character whose lead byte already added its
        // width, so each character counts once.
        if ((c & 0xC0) == 0x80) continue; // continuation byte of a character counted already
        if (c == ' ')
            em += 0.32;
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
            em += 0.69;
        else if ((c >= 'a' && c <= 'z') || c >= 0x80)
            em += 0.60;
        else
            em += 0.40;
    }
    // Example: "OK" at 8 pt is 2 * 0.69 = 1.38 em, times 11 px gives about 15.2 px; bold adds a
    // tenth.
    return em * FontPx(f) * (f.Bold() ? 1.1 : 1.0);
}

// Collects SVG elements in Out; the draw functions append to it in painting order, so later
// elements cover earlier ones.
class Svg {
public:
    std::ostringstream Out;

    void Box(int x, int y, int w, int h, const std::string& fill, const std::string& stroke,
             double strokeWidth = 1, const std::string& extra = "") {
        // Offsets of half a pixel put a one-pixel stroke on whole pixels, and w-1 by h-1 makes the
        // stroked outline cover exactly w by h pixels. extra is pasted into the element as raw
        // attributes.
        Out << "<rect x=\"" << x + 0.5 << "\" y=\"" << y + 0.5 << "\" width=\""
            << std::max(0, w - 1) << "\" height=\"" << std::max(0, h - 1) << "\" fill=\"" << fill
            << "\" stroke=\"" << stroke << "\" stroke-width=\"" << strokeWidth << "\"" << extra
            << "/>\n";
    }
    void Fill(int x, int y, int w, int h, const std::string& fill) {
        // An unstroked fill on whole pixels; negative sizes are clamped to zero so an oversized
        // margin never yields an invalid rect.
        Out << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << std::max(0, w)
            << "\" height=\"" << std::max(0, h) << "\" fill=\"" << fill << "\"/>\n";
    }
    void Line(int x1, int y1, int x2, int y2, const std::string& stroke) {
        Out << "<line x1=\"" << x1 + 0.5 << "\" y1=\"" << y1 + 0.5 << "\" x2=\"" << x2 + 0.5
            << "\" y2=\"" << y2 + 0.5 << "\" stroke=\"" << stroke << "\"/>\n";
    }
    // Text with its baseline placed so that it sits vertically centred in a row of height h.
    // A text wider than `room` pixels (0: no limit) is drawn narrower to fit it whole.
    void Text(int x, int y, int h, const std::string& text, const TFont& font,
              const std::string& color, const char* anchor = "start", int room = 0) {
        if (text.empty()) return;
        const int px = FontPx(font);
        // Example: row height 25 and an 11 px font give y + 18 - 2 = y + 16 as the baseline.
        const int baseline = y + (h + px) / 2 - 2;
        Out << "<text x=\"" << x << "\" y=\"" << baseline << "\" font-family=\"" << kFontFamily
            << "\" font-size=\"" << px << "\"" << (font.Bold() ? " font-weight=\"bold\"" : "")
            << ((font.Style & fsItalic) ? " font-style=\"italic\"" : "")
            << ((font.Style & fsUnderline) ? " text-decoration=\"underline\"" : "")
            << " text-anchor=\"" << anchor << "\" fill=\"" << color << "\"";
        // Two pixels of spill are left alone: the neighbours keep that much distance.
        if (room > 0 && DrawnWidth(text, font) > room + 2)
            Out << " textLength=\"" << room << "\" lengthAdjust=\"spacingAndGlyphs\"";
        Out << ">" << Esc(text) << "</text>\n";
    }
    void OpenClip(int x, int y, int w, int h) {
        // A nested svg element clips everything up to CloseClip to this box, and coordinates
        // inside it are relative to its corner, so callers draw their contents from (0, 0).
        Out << "<svg x=\"" << x << "\" y=\"" << y << "\" width=\"" << std::max(0, w)
            << "\" height=\"" << std::max(0, h) << "\" overflow=\"hidden\">\n";
    }
    void CloseClip() { Out << "</svg>\n"; }
    // columns limits drawing to the leftmost strip of a glyph bitmap that holds several images
    // side by side. Each visible pixel becomes its own 1x1 rect; clNone and the transparent colour
    // are skipped.
    void Bitmap(int x, int y, const TBitmap& b, int columns) {
        for (int py = 0; py < b.Height; ++py)
            for (int px = 0; px < columns && px < b.Width; ++px) {
                TColor c = b.Pixels[size_t(py) * b.Width + px];
                if (c == clNone || c == b.TransparentColor) continue;
                Fill(x + px, y + py, 1, 1, ColorToHtml(c));
            }
    }
};

std::string TextColor(const TControl& c) {
    // Any control disabled itself or through a parent gets the same grey text.
    return c.EnabledInChain() ? ColorToHtml(c.Font().Color) : "#a0a0a0";
}

// Returns the symbol for a standard button kind and sets color to match; for kinds without one it
// returns nullptr and leaves color unchanged.
const char* GlyphOf(TBitBtnKind kind, std::string& color) {
    switch (kind) {
    case TBitBtnKind::bkOK:
    case TBitBtnKind::bkYes: color = "#008000"; return "\u2714";
    case TBitBtnKind::bkAll: color = "#008000"; return "\u2714\u2714";
    case TBitBtnKind::bkCancel:
    case TBitBtnKind::bkNo: color = "#c00000"; return "\u2716";
    case TBitBtnKind::bkAbort: color = "#c00000"; return "\u2298";
    case TBitBtnKind::bkClose: color = "#806000"; return "\u21a9";
    case TBitBtnKind::bkHelp: color = "#0000c0"; return "?";
    case TBitBtnKind::bkRetry: color = "#006080"; return "\u21bb";
    case TBitBtnKind::bkIgnore: color = "#606060"; return "\u21b7";
    default: return nullptr;
    }
}

// Replays the operations an owner-drawn control recorded, shifted by the control's position.
// Rectangle and FrameRect are drawn alike; a clNone fill leaves the inside empty.
void DrawOps(Svg& svg, int x, int y, const std::vector<DrawOp>& ops) {
    for (const DrawOp& op : ops) {
        const TRect& r = op.Area;
        switch (op.What) {
        case DrawOp::Rectangle:
        case DrawOp::FrameRect:
            svg.Box(x + r.Left, y + r.Top, r.Width(), r.Height(),
                    op.Fill == clNone ? "none" : ColorToHtml(op.Fill), ColorToHtml(op.Pen));
            break;
        case DrawOp::FillRect:
            svg.Fill(x + r.Left, y + r.Top, r.Width(), r.Height(), ColorToHtml(op.Fill));
            break;
        case DrawOp::ButtonFace:
            svg.Box(x + r.Left, y + r.Top, r.Width(), r.Height(),
                    (op.Flags & dfcsPushed) ? "#cce4f7" : "#e1e1e1", "#adadad");
            break;
        case DrawOp::FocusRect:
            svg.Box(x + r.Left, y + r.Top, r.Width(), r.Height(), "none", "#000000", 1,
                    " stroke-dasharray=\"1,1\"");
            break;
        case DrawOp::Text:
            // Op texts are centred horizontally in their area, whatever alignment the recorded op
            // used.
            svg.Text(x + (r.Left + r.Right) / 2, y + r.Top, r.Height(), Plain(op.Caption), op.Font,
                     (op.Flags & dtDisabled) ? "#a0a0a0" : ColorToHtml(op.Font.Color), "middle");
            break;
        }
    }
}

void DrawControl(Svg& svg, TControl& c, int x, int y);

void DrawChildren(Svg& svg, const TWinControl& w, int x, int y) {
    // Child positions are relative to their parent, so each child's Left and Top are added to the
    // parent's origin. Hidden children are skipped along with everything inside them.
    for (int i = 0; i < w.ControlCount(); ++i) {
        TControl* c = w.Controls(i);
        if (c->Visible()) DrawControl(svg, *c, x + c->Left(), y + c->Top());
    }
}

void DrawButton(Svg& svg, TButton& b, int x, int y) {
    const int w = b.Width(), h = b.Height();
    if (b.OwnerDrawn()) {
        // An owner-drawn button without recorded operations is repainted first so that its drawing
        // can be replayed.
        if (b.Drawing().empty()) b.Repaint();
        DrawOps(svg, x, y, b.Drawing());
        return;
    }
    const bool framed = b.ButtonStyleDefault();
    // The default button gets a 2 px blue frame, others a 1 px grey one; both have rounded
    // corners.
    svg.Box(x, y, w, h, "#e1e1e1", framed ? "#0078d7" : "#adadad", framed ? 2 : 1, " rx=\"2\"");
    std::string caption = Plain(b.Caption());
    auto* bb = dynamic_cast<TBitBtn*>(&b);
    int textX = x + w / 2;
    // Glyph and caption are centred together as a group. Example: width 75, caption 20 px wide
    // gives total 16 + 4 + 20 = 40, the glyph at x + 17, and the caption centre at x + 17 + 20 +
    // 10 = x + 47.
    if (bb && (!bb->Glyph.Empty() || bb->Kind() != TBitBtnKind::bkCustom)) {
        const int gw = 16;
        const int total = gw + (caption.empty() ? 0 : 4 + TextWidth(caption, b.Font()));
        int gx = x + (w - total) / 2;
        if (!bb->Glyph.Empty()) {
            // Only the first image of a multi-image glyph is drawn, centred vertically.
            svg.Bitmap(gx, y + (h - bb->Glyph.Height) / 2, bb->Glyph,
                       bb->Glyph.Width / std::max(1, bb->NumGlyphs));
        } else {
            std::string color;
            if (const char* g = GlyphOf(bb->Kind(), color)) {
                TFont gf = b.Font();
                // The kind symbol is drawn bold in the button's font so it reads at small sizes.
                gf.Style |= fsBold;
                svg.Text(gx + gw / 2, y, h, g, gf, b.EnabledInChain() ? color : "#a0a0a0",
                         "middle");
            }
        }
        textX = gx + gw + 4 + TextWidth(caption, b.Font()) / 2;
    }
    svg.Text(textX, y, h, caption, b.Font(), TextColor(b), "middle");
}

void DrawEditBox(Svg& svg, TWinControl& c, int x, int y, bool readOnly, const std::string& text,
                 int buttonWidth) {
    const bool focused = c.Focused();
    // Read-only and disabled boxes share the grey fill; only focus changes the border to blue.
    const bool greyed = readOnly || !c.EnabledInChain();
    svg.Box(x, y, c.Width(), c.Height(), greyed ? "#f0f0f0" : ColorToHtml(c.Color()),
            focused ? "#0078d7" : "#7a7a7a");
    // The text is clipped 3 px inside each side and left of any drop-down button, and squeezed to
    // that width if it would spill.
    svg.OpenClip(x + 3, y, c.Width() - 6 - buttonWidth, c.Height());
    svg.Text(0, 0, c.Height(), text, c.Font(), TextColor(c), "start", c.Width() - 6 - buttonWidth);
    svg.CloseClip();
    if (buttonWidth > 0) {
        // The drop-down button sits inside the right border, 1 px in, over the full inner height.
        const int bx = x + c.Width() - buttonWidth - 1;
        svg.Fill(bx, y + 1, buttonWidth, c.Height() - 2, "#e5e5e5");
        svg.Text(bx + buttonWidth / 2, y, c.Height(), "\u25be", c.Font(), "#404040", "middle");
    }
}

void DrawList(Svg& svg, TListBox& lb, int x, int y) {
    svg.Box(x, y, lb.Width(), lb.Height(), lb.EnabledInChain() ? "#ffffff" : "#f0f0f0",
            lb.Focused() ? "#0078d7" : "#828790");
    svg.OpenClip(x + 1, y + 1, lb.Width() - 2, lb.Height() - 2);
    for (int i = 0; i < lb.Items().Count(); ++i) {
        // Rows start at the top with no scrolling; drawing stops at the first row that starts
        // below the bottom edge.
        const int ry = i * lb.ItemHeight;
        if (ry > lb.Height()) break;
        const bool sel = lb.Selected(i);
        if (sel) svg.Fill(0, ry, lb.Width() - 2, lb.ItemHeight, "#0078d7");
        svg.Text(2, ry, lb.ItemHeight, lb.Items()[i], lb.Font(), sel ? "#ffffff" : TextColor(lb),
                 "start", lb.Width() - 4);
    }
    svg.CloseClip();
}

void DrawGrid(Svg& svg, TStringGrid& g, int x, int y) {
    svg.Box(x, y, g.Width(), g.Height(), "#ffffff", "#828790");
    svg.OpenClip(x + 1, y + 1, g.Width() - 2, g.Height() - 2);
    // Either line flag turns on the lines for every cell, fixed or not.
    const bool vlines = g.Options & (goVertLine | goFixedVertLine);
    const bool hlines = g.Options & (goHorzLine | goFixedHorzLine);
    int ry = 0;
    for (int r = 0; r < g.RowCount() && ry < g.Height(); ++r) {
        const int rh = g.RowHeights(r);
        int cx = 0;
        for (int col = 0; col < g.ColCount() && cx < g.Width(); ++col) {
            const int cw = g.ColWidths(col);
            const bool fixed = r < g.FixedRows || col < g.FixedCols;
            // Only the current cell counts as selected, and only when the grid has focus or
            // goDrawFocusSelected asks for it.
            const bool selected = !fixed && col == g.Col() && r == g.Row() &&
                                  (g.Options & goDrawFocusSelected || g.Focused());
            svg.Fill(cx, ry, cw, rh, fixed ? "#f0f0f0" : selected ? "#0078d7" : "#ffffff");
            // Each cell text gets its own clip 2 px inside the cell, nested in the grid's clip, so
            // long texts never bleed into the next column.
            svg.OpenClip(cx + 2, ry, std::max(0, cw - 4), rh);
            svg.Text(0, 0, rh, g.Cells(col, r), g.Font(), selected ? "#ffffff" : "#000000", "start",
                     cw - 4);
            svg.CloseClip();
            if (vlines) svg.Line(cx + cw, ry, cx + cw, ry + rh, "#c0c0c0");
            // A grid line takes one pixel of its own, so the next column starts after it.
            cx += cw + (vlines ? 1 : 0);
        }
        if (hlines) svg.Line(0, ry + rh, cx, ry + rh, "#c0c0c0");
        // Rows end when the grid's height is used up; cells end when its width is.
        ry += rh + (hlines ? 1 : 0);
    }
    svg.CloseClip();
}

void DrawPages(Svg& svg, TPageControl& pc, int x, int y) {
    const int th = pc.TabHeight;
    // The page body starts below the tab strip of height TabHeight.
    svg.Box(x, y + th, pc.Width(), pc.Height() - th, "#f9f9f9", "#a0a0a0");
    int tx = x + 2;
    for (int i = 0; i < pc.PageCount(); ++i) {
        TTabSheet* p = pc.Pages(i);
        if (!p->TabVisible) continue;
        const std::string caption = Plain(p->Caption());
        const int tw = TextWidth(caption, pc.Font()) + 14;
        const bool active = p == pc.ActivePage();
        if (active) {
            // The active tab is drawn 2 px wider on each side and one row taller, and the fill
            // below wipes the body's top border under it, so the tab appears joined to the page.
            svg.Box(tx - 2, y, tw + 4, th + 1, "#f9f9f9", "#a0a0a0");
            svg.Fill(tx - 1, y + th, tw + 2, 2, "#f9f9f9");
        } else {
            // Inactive tabs start 2 px lower and are shorter by as much, with their text centred
            // in that shorter box.
            svg.Box(tx, y + 2, tw, th - 2, "#e8e8e8", "#b0b0b0");
        }
        TFont f = pc.Font();
        svg.Text(tx + tw / 2, active ? y : y + 2, th - (active ? 0 : 2), caption, f, TextColor(pc),
                 "middle");
        tx += tw + (active ? 2 : 0);
    }
    // The sheets are drawn from the page control's origin; hidden sheets are skipped by
    // DrawChildren.
    DrawChildren(svg, pc, x, y);
}

void DrawControl(Svg& svg, TControl& c, int x, int y) {
    // Each control becomes a group named after the control, so its elements can be found in the
    // SVG.
    svg.Out << "<g id=\"" << Esc(c.Name()) << "\">\n";
    // Tests run from specific to general: TButton must come before the TWinControl fallback, and
    // any control matching no case is drawn as a dashed outline.
    if (auto* b = dynamic_cast<TButton*>(&c)) {
        DrawButton(svg, *b, x, y);
    } else if (auto* sb = dynamic_cast<TSpeedButton*>(&c)) {
        svg.Box(x, y, c.Width(), c.Height(), sb->Down ? "#cce4f7" : "#e8e8e8",
                sb->Flat ? "#e8e8e8" : "#adadad");
        if (!sb->Glyph.Empty()) {
            const int gw = sb->Glyph.Width / std::max(1, sb->NumGlyphs);
            svg.Bitmap(x + (c.Width() - gw) / 2, y + (c.Height() - sb->Glyph.Height) / 2, sb->Glyph,
                       gw);
        }
        svg.Text(x + c.Width() / 2, y, c.Height(), Plain(c.Caption()), c.Font(), TextColor(c),
                 "middle");
    } else if (auto* l = dynamic_cast<TLabel*>(&c)) {
        // An auto-sized label is as wide as its text; alignment then moves the anchor to the left
        // edge, the centre or the right edge of that width.
        const int w = l->AutoSize ? TextWidth(l->Caption(), l->Font()) : l->Width();
        const char* anchor = l->Alignment == TAlignment::taCenter         ? "middle"
                             : l->Alignment == TAlignment::taRightJustify ? "end"
                                                                          : "start";
        const int tx = l->Alignment == TAlignment::taCenter         ? x + w / 2
                       : l->Alignment == TAlignment::taRightJustify ? x + w
                                                                    : x;
        // Wrapping labels are drawn on one line without squeezing; others are squeezed to their
        // width.
        svg.Text(tx, y, TextHeight(l->Font()), Plain(l->Caption()), l->Font(), TextColor(c), anchor,
                 l->WordWrap ? 0 : w);
    } else if (auto* st = dynamic_cast<TStaticText*>(&c)) {
        if (st->BorderStyle != TStaticBorderStyle::sbsNone)
            svg.Box(x, y, c.Width(), c.Height(), "none", "#a0a0a0");
        svg.Text(x + 2, y, c.Height(), Plain(c.Caption()), c.Font(), TextColor(c), "start",
                 c.Width() - 4);
    } else if (auto* e = dynamic_cast<TEdit*>(&c)) {
        DrawEditBox(svg, *e, x, y, e->ReadOnly(), e->Text(), 0);
    } else if (auto* cb = dynamic_cast<TComboBox*>(&c)) {
        DrawEditBox(svg, *cb, x, y, false, cb->Text(), 17);
    } else if (auto* lb = dynamic_cast<TListBox*>(&c)) {
        DrawList(svg, *lb, x, y);
    } else if (auto* g = dynamic_cast<TStringGrid*>(&c)) {
        DrawGrid(svg, *g, x, y);
    } else if (auto* pc = dynamic_cast<TPageControl*>(&c)) {
        DrawPages(svg, *pc, x, y);
    } else if (auto* p = dynamic_cast<TPanel*>(&c)) {
        // Without any bevel the border is stroked in the panel's own colour, so the panel shows as
        // a plain area.
        const bool bevel = p->BevelOuter != TBevelCut::bvNone || p->BevelInner != TBevelCut::bvNone;
        svg.Box(x, y, c.Width(), c.Height(), ColorToHtml(c.Color()),
                bevel ? "#a0a0a0" : ColorToHtml(c.Color()));
        svg.Text(x + c.Width() / 2, y, c.Height(), Plain(c.Caption()), c.Font(), TextColor(c),
                 "middle");
        DrawChildren(svg, *p, x, y);
    } else if (auto* w = dynamic_cast<TWinControl*>(&c)) {
        // Other windowed controls draw only their children.
        DrawChildren(svg, *w, x, y); // tab sheets and other containers
    } else {
        svg.Box(x, y, c.Width(), c.Height(), "none", "#808080", 1, " stroke-dasharray=\"3,2\"");
    }
    svg.Out << "</g>\n";
}

} // namespace

std::string SnapshotSvg(TForm& form) {
    Svg svg;
    const int w = form.Width(), h = form.Height();
    const int frame = form.FrameWidth(), cap = form.CaptionHeight(), bw = form.BorderWidth();
    // Drawn at 1.5 times the pixel size so that small dialog texts stay readable.
    svg.Out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w * 3 / 2 << "\" height=\""
            << h * 3 / 2 << "\" viewBox=\"0 0 " << w << " " << h << "\">\n"
            << "<title>" << Esc(form.Caption().empty() ? form.Name() : form.Caption())
            << "</title>\n";
    // Forms with a frame get a darker outline than those without.
    svg.Box(0, 0, w, h, ColorToHtml(form.Color()), frame > 0 ? "#5a5a5a" : "#a0a0a0");
    if (cap > 0) {
        // The caption bar covers the frame's top part as well, inside the one-pixel outline.
        svg.Fill(1, 1, w - 2, cap + frame - 1, "#2b579a");
        TFont f;
        // Taller caption bars get a 9 pt title, others 8 pt.
        f.Size = cap > 20 ? 9 : 8;
        svg.Text(frame + 6, frame, cap, form.Caption(), f, "#ffffff");
        if (form.BorderIcons & biSystemMenu) {
            // Caption buttons are 30 px slots laid out from the right edge: close whenever there
            // is a system menu, then maximise and minimise only for sizeable or single borders.
            int bx = w - frame - 30;
            svg.Text(bx + 15, frame, cap, "\u2715", f, "#ffffff", "middle");
            if (form.BorderStyle == TFormBorderStyle::bsSizeable ||
                form.BorderStyle == TFormBorderStyle::bsSingle) {
                if (form.BorderIcons & biMaximize) {
                    bx -= 30;
                    svg.Text(bx + 15, frame, cap, "\u25a1", f, "#ffffff", "middle");
                }
                if (form.BorderIcons & biMinimize) {
                    bx -= 30;
                    svg.Text(bx + 15, frame, cap, "\u2013", f, "#ffffff", "middle");
                }
            }
        }
    }
    // Children are placed inside the frame, the caption bar and the form's own border width.
    DrawChildren(svg, form, frame + bw, frame + cap + bw);
    svg.Out << "</svg>\n";
    return svg.Out.str();
}

void WriteSnapshot(TForm& form, const std::string& path) {
    // Binary mode writes the LF line ends unchanged on every platform.
    std::ofstream out(path, std::ios::binary);
    if (!out) throw kv::Error("cannot write the snapshot '" + path + "'");
    out << SnapshotSvg(form);
    // Checked again after writing, since a failed write only shows in the stream state.
    if (!out) throw kv::Error("cannot write the snapshot '" + path + "'");
}

} // namespace ui
