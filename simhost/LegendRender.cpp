/*
 * Turns legends into two views for people: an indented text tree, built by DescribeObject
 * recursing through entries, style definitions, bag objects, add lists and highlight style
 * classes, and a drawn legend. StyleResolver folds a style object or style definition into one
 * FeatureStyle, recursing through any styles, patterned styles and definition components, and
 * records missing symbols in a vector the caller may pass. DrawLegend lays out rows top to bottom
 * and returns the height. PaintLegend calls it twice: once with no painter to measure, then with
 * the painter to draw at the same positions.
 */
#include "simhost/LegendRender.h"

#include "platform/automation/Font.h"
#include "platform/base/Error.h"
#include "platform/base/WinPath.h"
#include "simhost/ComLegend.h"
#include "simhost/LegendModel.h"
#include "simhost/data/SymbolFile.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace sim {

namespace {

// --- the text tree --------------------------------------------------------------------

std::string Indent(int depth) {
    // Two spaces per level, so depth 3 gives six spaces.
    return std::string(static_cast<size_t>(depth) * 2, ' ');
}

std::string Short(const ole::Variant& v) {
    const ole::Variant& x = v.Value();
    if (x.IsArray()) {
        std::string out = "[";
        const ole::SafeArray& a = x.Array();
        for (std::int32_t i = a.LBound(); i <= a.UBound(); ++i) {
            if (i > a.LBound()) out += ' ';
            out += a.ElementType() == ole::VT_UI1 ? std::to_string(a.GetByte(i)) : Short(a.Get(i));
        }
        return out + "]";
    }
    if (x.ValueType() == ole::VT_BSTR) return std::string(1, '"').append(x.ToText()).append(1, '"');
    if (x.ValueType() == ole::VT_BOOL) return x.ToBool() ? "true" : "false";
    if (x.IsEmpty()) return "(empty)";
    if (x.IsNull()) return "(null)";
    try {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", x.ToDouble());
        return buf;
    } catch (const ole::ComError&) {
        return x.Describe();
    }
}

// Declared ahead because DescribeList and DescribeProperties recurse back into it.
void DescribeObject(std::ostringstream& out, const std::string& label, ole::IDispatch* o,
                    int depth);

// The heading carries the item count. Each item is labelled by its 1-based position one level
// deeper; a null item prints nothing, because DescribeObject returns at once.
void DescribeList(std::ostringstream& out, const std::string& label,
                  const std::vector<ole::ComPtr<ole::IDispatch>>& items, int depth) {
    out << Indent(depth) << label << " (" << items.size() << ")\n";
    for (size_t i = 0; i < items.size(); ++i)
        DescribeObject(out, std::to_string(i + 1), items[i].Get(), depth + 1);
}

// A property whose value is a style definition is expanded as a nested object at the same depth.
// Any other value, including other dispatch objects, prints as "name = short text".
void DescribeProperties(std::ostringstream& out, const TPropertySet& set, int depth) {
    for (const auto& p : set.Items) {
        if (auto* def = HostImpl<TStyleDefinition>(
                UnknownOf(p->Value.ValueType() == ole::VT_DISPATCH ? p->Value : ole::Variant())))
            DescribeObject(out, p->Name, static_cast<ole::IDispatch*>(def), depth);
        else
            out << Indent(depth) << p->Name << " = " << Short(p->Value) << "\n";
    }
}

// Object kinds are tried in a fixed order: font, style definition, bag object, add list, and last
// any object with a readable Type property. A null object prints nothing.
void DescribeObject(std::ostringstream& out, const std::string& label, ole::IDispatch* o,
                    int depth) {
    if (!o) return;
    ole::Dispatch d(o);
    if (ole::ComPtr<ole::IDispatch>(o).TryAs<ole::IFont>()) {
        out << Indent(depth) << label << ": font " << d.Get(ole::DISPID_FONT_NAME).ToText() << " "
            << Short(d.Get(ole::DISPID_FONT_SIZE)) << " pt\n";
        return;
    }
    if (auto* def = HostImpl<TStyleDefinition>(o)) {
        out << Indent(depth) << label << ": StyleDefinition\n";
        DescribeProperties(out, *def->StyleProperties, depth + 1);
        for (size_t i = 0; i < def->Components.size(); ++i)
            DescribeObject(out, "component " + std::to_string(i),
                           static_cast<ole::IDispatch*>(def->Components[i].Get()), depth + 1);
        return;
    }
    // A symbol is one line with its file and name. Other bags print their scalar class properties
    // first, then the range or value extras, then the nested objects, so child blocks always
    // follow the scalar lines.
    if (auto* b = HostImpl<TBagObject>(o)) {
        out << Indent(depth) << label << ": " << b->TypeName();
        if (auto* s = dynamic_cast<TSymbol*>(b)) {
            out << " " << s->Text("Filename") << " ; " << s->Text("Name") << "\n";
            return;
        }
        out << "\n";
        std::vector<std::pair<std::string, ole::IDispatch*>> inner;
        for (const PropDef& p : b->Class().Props) {
            const ole::Variant& v = b->Value(p.Name);
            if (p.Kind == PropKind::Obj) {
                // Object properties are held back and described after the scalars. Empty ones and
                // RecordSet are left out of the tree.
                if (!v.IsNothing() && std::string_view(p.Name) != "RecordSet")
                    inner.push_back({p.Name, v.ToDispatchOrNull().Get()});
                continue;
            }
            out << Indent(depth + 1) << p.Name << " = " << Short(v) << "\n";
        }
        if (auto* r = dynamic_cast<TRange*>(b))
            out << Indent(depth + 1) << "Range = " << Short(r->Minimum) << " .. "
                << Short(r->Maximum) << "\n";
        if (auto* u = dynamic_cast<TUniqueValue*>(b))
            out << Indent(depth + 1) << "Value = \"" << u->UniqueValue << "\"\n";
        for (auto& [name, obj] : inner) DescribeObject(out, name, obj, depth + 1);
        if (auto* s = dynamic_cast<TPatternedAreaStyle*>(b))
            DescribeObject(out, "Boundary", static_cast<ole::IDispatch*>(s->Boundary.Get()),
                           depth + 1);
        if (auto* e = dynamic_cast<TRangeLegendEntry*>(b))
            DescribeList(out, "Ranges", e->Ranges->Items(), depth + 1);
        if (auto* e = dynamic_cast<TUniqueValueLegendEntry*>(b))
            DescribeList(out, "UniqueValues", e->UniqueValues->Items(), depth + 1);
        // A generic entry's property set is nested two levels below the entry under a
        // "PropertySet" line, and its sub-entries one level below.
        if (auto* e = dynamic_cast<TLegendEntry*>(b)) {
            out << Indent(depth + 1) << "PropertySet\n";
            DescribeProperties(out, *e->PropertySet, depth + 2);
            DescribeList(out, "SubEntries", e->SubEntries->Items(), depth + 1);
        }
        return;
    }
    // The list's Type becomes part of the heading label.
    if (auto* l = HostImpl<TAddList>(o)) {
        DescribeList(out, label + ": " + l->Type, l->Items, depth);
        return;
    }
    // The highlight's style classes: every readable member, owned styles nested.
    std::string type;
    // An object without a readable Type property ends as a bare "(object)" line.
    try {
        type = d.Get("Type").ToText();
    } catch (const ole::ComError&) {
        out << Indent(depth) << label << ": (object)\n";
        return;
    }
    out << Indent(depth) << label << ": " << type << "\n";
    // Without a member table, only the type line is printed.
    const ole::MemberTable* table = HighlightStyleTable(o);
    if (!table) return;
    ForEachStyleMember(o, *table, [&](const ole::Member& m, const ole::Variant& v) {
        if (v.ValueType() == ole::VT_DISPATCH)
            DescribeObject(out, m.Name, v.ToDispatchOrNull().Get(), depth + 1);
        else
            out << Indent(depth + 1) << m.Name << " = " << Short(v) << "\n";
    });
}

// Entries are 1-based, and each one starts at depth 1 under the heading.
void DescribeLegend(std::ostringstream& out, const std::string& heading, const TLegend& legend) {
    out << heading << " (" << legend.Entries->Count() << " entries)\n";
    for (int i = 1; i <= legend.Entries->Count(); ++i)
        DescribeObject(out, std::to_string(i), legend.Entries->At(i).Get(), 1);
}

// --- the picture ----------------------------------------------------------------------

// Sizes of styles (symbol sizes, line widths) are drawn at this many pixels per
// unit, in the legend and on the map alike, so that scaled copies show.
constexpr double PxPerUnit = 4;

// Keeps the low 24 bits of a host colour; -1 (0xFFFFFFFF) gives 0xFFFFFF.
std::uint32_t Rgb(std::int32_t host) {
    return static_cast<std::uint32_t>(host) & 0xFFFFFF;
}
// A width of 2 gives 8 px; a width of 0.1 gives 0.4 px, which is raised to the 0.5 px floor so
// that thin lines stay visible.
double WidthPx(double width) {
    return std::max(0.5, width * PxPerUnit);
}

// Resolves host style objects (and style definitions) into how features look.
class StyleResolver {
public:
    explicit StyleResolver(std::vector<std::string>* problems) : FProblems(problems) {}

    // Each style kind sets only its own part of f (area, line, point or text). Recursing through
    // an any style, a patterned linear style or a definition's components therefore layers these
    // parts, and where two of them set the same field the later call wins. A null style leaves f
    // unchanged.
    void Into(ole::IDispatch* style, FeatureStyle& f) {
        if (!style) return;
        if (auto* any = HostImpl<TAnyStyle>(style)) {
            Into(any->AreaStyle.Get(), f);
            Into(any->LinearStyle.Get(), f);
            Into(any->PointStyle.Get(), f);
            Into(any->TextStyle.Get(), f);
        } else if (auto* area = HostImpl<TAreaStyle>(style)) {
            f.HasArea = true;
            // The area counts as filled unless BackColor is -2 and FillType is 0 together. Either
            // way the fill colour comes from ForeColor.
            f.Area.Filled = !(area->BackColor == -2 && area->FillType == 0);
            f.Area.FillColour = Rgb(area->ForeColor);
            f.Area.FillOpacity = 1;
            // The boundary is drawn only when BoundaryOn is set; otherwise Edge sets a zero line
            // width.
            Edge(area->BoundaryOn ? area->Boundary.Get() : nullptr, f.Area);
        } else if (auto* line = HostImpl<TLinearStyle>(style)) {
            f.HasLine = true;
            // Any LineStyle other than 0 is drawn dashed.
            f.Line = {Rgb(line->Color), WidthPx(line->Width), false, 0, 0, 0, line->LineStyle != 0};
        } else if (auto* pa = HostImpl<TPatternedAreaStyle>(style)) {
            f.HasArea = true;
            f.Area.Filled = true;
            f.Area.FillColour = Rgb(pa->Int("BackColor"));
            f.Area.FillOpacity = 1;
            Edge(pa->Int("BoundaryOn") ? pa->Boundary.Get() : nullptr, f.Area);
            f.AreaSymbolOn = true;
            // The pattern symbol's pixel size is SymbolSize times PxPerUnit, so a SymbolSize of 3
            // gives 12 px.
            f.AreaSymbol = Symbol(pa->Obj("Symbol").Get(), pa->Dbl("SymbolSize") * PxPerUnit,
                                  pa->Int("SymbolColor"));
        } else if (auto* pl = HostImpl<TPatternedLinearStyle>(style)) {
            f.HasLine = true;
            f.Line = {Rgb(pl->Int("Color")), WidthPx(pl->Dbl("Width")), false, 0, 0, 0, false};
            // The symbol style is resolved recursively and adds its own part, such as a point
            // mark, on top of the line set above.
            Into(pl->Obj("SymbolStyle").Get(), f);
        } else if (auto* ps = HostImpl<TPointSymbolStyle>(style)) {
            f.HasPoint = true;
            f.Point =
                Symbol(ps->Obj("Symbol").Get(), ps->Dbl("Size") * PxPerUnit, ps->Int("Color"));
        } else if (auto* sf = HostImpl<TSymbolFontStyle>(style)) {
            Mark(f, PointMark::Dot, sf->Dbl("Size"), Rgb(sf->Int("Color")));
        } else if (auto* hs = HostImpl<THandleStyle>(style)) {
            Mark(f, PointMark::Square, hs->Dbl("Size"), Rgb(hs->Int("Color")));
        } else if (auto* bs = HostImpl<TBitmapStyle>(style)) {
            // A bitmap style is shown as a grey square of its size; no bitmap is read.
            Mark(f, PointMark::Square, bs->Dbl("Size"), 0xA0A0A0);
        } else if (auto* ts = HostImpl<TTextStyle>(style)) {
            f.HasText = true;
            // The text size is 10 px when there is no Font; otherwise the font's point size is
            // used as pixels.
            f.TextPx = 10;
            if (auto font = ts->Obj("Font"))
                f.TextPx = ole::Dispatch(font).Get(ole::DISPID_FONT_SIZE).ToDouble();
            f.TextColour = Rgb(ts->Int("Color"));
            // The box style is resolved into a separate FeatureStyle, so only its area part is
            // taken and f's own area is not overwritten.
            FeatureStyle box;
            Into(ts->Obj("BoxStyle").Get(), box);
            f.TextBoxOn = box.HasArea;
            f.TextBox = box.Area;
        } else if (auto* def = HostImpl<TStyleDefinition>(style)) {
            // A definition of a style kind this host knows looks like that style.
            if (ole::ComPtr<ole::IDispatch> known = DefinitionToStyle(style)) {
                // Returning here means the components of such a definition are not visited.
                Into(known.Get(), f);
                return;
            }
            // Otherwise a symbol definition of the FSM renderer shows its symbol.
            TPropertySet& p = *def->StyleProperties;
            TProperty* source = p.Find(host::StyleProperty::Source);
            if (source && source->Value.ValueType() == ole::VT_BSTR) {
                std::string text = source->Value.ToText();
                // Source is split at the first ';' into file and name, so "a;b" gives file "a" and
                // name "b". Without a ';' the whole text is the file and the name is empty. The
                // symbol is drawn at 16 px in colour 0.
                size_t cut = text.find(';');
                auto symbol = MakeSymbol(text.substr(0, cut),
                                         cut == std::string::npos ? "" : text.substr(cut + 1));
                f.HasPoint = true;
                f.Point = Symbol(static_cast<ole::IDispatch*>(symbol.Get()), 16, 0);
            }
            // Components are layered after the source symbol, and each later one can override
            // parts set before it.
            for (const auto& c : def->Components) Into(static_cast<ole::IDispatch*>(c.Get()), f);
        }
    }

private:
    // A null edge means no boundary: the width is set to 0, and the colour and dash are left as
    // they were.
    static void Edge(const TLinearStyle* edge, DrawStyle& area) {
        area.LineWidth = edge ? WidthPx(edge->Width) : 0;
        if (edge) area.LineColour = Rgb(edge->Color), area.Dashed = edge->LineStyle != 0;
    }

    // Point is reset first, so a file or drawing from an earlier point part cannot carry over into
    // this mark.
    static void Mark(FeatureStyle& f, PointMark::Kind kind, double size, std::uint32_t colour) {
        f.HasPoint = true;
        f.Point = PointMark{};
        f.Point.What = kind;
        f.Point.SizePx = size * PxPerUnit;
        f.Point.Colour = colour;
    }

    // A non-symbol object gives a plain dot. For a symbol, the drawing is looked up by name in its
    // cached symbol file. A kv::Error while loading or searching is swallowed, which leaves
    // Drawing empty and reports it below.
    PointMark Symbol(ole::IDispatch* symbol, double sizePx, std::int32_t colour) {
        PointMark m;
        m.What = PointMark::Symbol;
        m.SizePx = sizePx;
        m.Colour = Rgb(colour);
        auto* s = HostImpl<TSymbol>(symbol);
        if (!s) {
            m.What = PointMark::Dot;
            return m;
        }
        std::string file = s->Text("Filename"), name = s->Text("Name");
        try {
            m.File = CachedSymbolFile(kv::LocalPath(file), file);
            m.Drawing = m.File->Find(name);
        } catch (const kv::Error&) {
        }
        // The same message is added only once, however many styles use the missing symbol.
        if (!m.Drawing && FProblems) {
            std::string problem = "symbol '" + name + "' of " + file + " not found";
            if (std::find(FProblems->begin(), FProblems->end(), problem) == FProblems->end())
                FProblems->push_back(problem);
        }
        return m;
    }

    // May be null, in which case nothing is reported.
    std::vector<std::string>* FProblems;
};

// Legend text in the picture's default colour.
void Caption(Painter* p, double x, double y, const std::string& text, double size = 12,
             bool bold = false) {
    // A null painter is the measuring pass, which must keep the layout without drawing.
    if (!p) return;
    TextLook t;
    t.Size = size;
    t.Bold = bold;
    p->Text(x, y, text, t);
}

} // namespace

// Complete is applied once, after every part of the style has been merged into f.
FeatureStyle ResolveStyle(ole::IDispatch* style, std::vector<std::string>* problems) {
    FeatureStyle f;
    StyleResolver(problems).Into(style, f);
    f.Complete();
    return f;
}

// Windows without a map view, and named-legend items that are not legends, are skipped.
std::string DescribeLegends(const TGeoWorkspace& doc) {
    std::ostringstream out;
    for (const auto& item : doc.Windows->Items()) {
        auto* w = HostImpl<TWindow>(item.Get());
        if (w && w->MapView)
            DescribeLegend(out, "Map window \"" + w->Caption + "\"", *w->MapView->Legend);
    }
    for (const auto& item : doc.Legends->Items())
        if (auto* l = HostImpl<TLegend>(item.Get()))
            DescribeLegend(out, "Legend \"" + l->Name + "\"", *l);
    DescribeLegend(out, "Master legend", *doc.MasterLegend);
    return out.str();
}

// y walks down the picture. The title takes the band above y = 34, each entry adds its own height,
// and the problems collected while resolving styles are listed last at 16 px each. The final y
// plus 10 is the height. Styles are resolved in both passes and no step depends on p, so the
// measuring pass with p null gives the same height as the drawing pass.
double DrawLegend(const TLegend& legend, const std::string& title, Painter* p) {
    std::vector<std::string> problems;
    double y = 34;
    Caption(p, 10, 22, title, 14, true);
    // A row as tall as its swatch needs, at least 24 pixels; the swatch box (24 high)
    // and the text centred in it.
    auto row = [&](ole::IDispatch* style, const std::string& text, double indent) {
        // With a swatch height of 24, the text baseline lands at y + 16 and the next row starts at
        // y + 30.
        FeatureStyle look = ResolveStyle(style, &problems);
        double h = look.SwatchHeight();
        if (p) MapCanvas::Swatch(look, 10 + indent, y, *p);
        Caption(p, 60 + indent, y + h / 2 + 4, text);
        y += h + 6;
    };
    for (int i = 1; i <= legend.Entries->Count(); ++i) {
        ole::IDispatch* entry = legend.Entries->At(i).Get();
        auto* b = HostImpl<TBagObject>(entry);
        if (!b) continue;
        std::string title = b->Text("Title");
        if (auto* raster = dynamic_cast<TRasterLegendEntry*>(b)) {
            // Brightness shifts mid grey: 0 gives 128, 50 gives 178, and -200 clamps to 0.
            int level = std::clamp(128 + raster->Int("Brightness"), 0, 255);
            Look grey;
            grey.Fill = true;
            grey.FillColour = HostColour(level, level, level);
            if (p) p->Box(10, y + 2, 40, 20, grey);
            Caption(p, 60, y + 16, title);
            // A raster entry always takes a fixed 30 px row.
            y += 30;
        } else if (auto* range = dynamic_cast<TRangeLegendEntry*>(b)) {
            // A bold title row of 22 px, then one row indented by 12 for each range, captioned
            // "description (min .. max)". An item that is not a range gives an empty row with no
            // style.
            Caption(p, 10, y + 14, title, 12, true);
            y += 22;
            for (const auto& r : range->Ranges->Items()) {
                auto* rr = HostImpl<TRange>(r.Get());
                row(rr ? rr->Obj("Style").Get() : nullptr,
                    rr ? rr->Text("Description") + " (" + Short(rr->Minimum) + " .. " +
                             Short(rr->Maximum) + ")"
                       : "",
                    12);
            }
        } else if (auto* unique = dynamic_cast<TUniqueValueLegendEntry*>(b)) {
            Caption(p, 10, y + 14, title, 12, true);
            y += 22;
            for (const auto& v : unique->UniqueValues->Items()) {
                auto* uv = HostImpl<TUniqueValue>(v.Get());
                row(uv ? uv->Obj("Style").Get() : nullptr, uv ? uv->UniqueValue : "", 12);
            }
        } else if (auto* generic = dynamic_cast<TLegendEntry*>(b)) {
            // The entry's own row comes first, then its sub-entries indented by 12. Sub-entries
            // that are not generic entries are skipped.
            row(generic->Obj("Style").Get(), title, 0);
            for (const auto& s : generic->SubEntries->Items())
                if (auto* sub = HostImpl<TLegendEntry>(s.Get()))
                    row(sub->Obj("Style").Get(), sub->Text("Title"), 12);
        } else {
            // Every other entry kind is drawn from its own Style property.
            row(b->Obj("Style").Get(), title, 0);
        }
    }
    for (const std::string& problem : problems) {
        Caption(p, 10, y + 14, problem, 10);
        y += 16;
    }
    return y + 10;
}

void PaintLegend(const TLegend& legend, const std::string& title, int widthPx, Painter& p) {
    // The first call only measures, so the painter can be started at the full height before
    // anything is drawn.
    p.Begin(widthPx, DrawLegend(legend, title, nullptr));
    DrawLegend(legend, title, &p);
    p.End();
}

std::string LegendSvg(const TLegend& legend, const std::string& title, int widthPx) {
    std::ostringstream svg;
    SvgPainter p(svg);
    PaintLegend(legend, title, widthPx, p);
    return svg.str();
}

} // namespace sim
