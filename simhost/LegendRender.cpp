#include "simhost/LegendRender.h"

#include "platform/automation/Font.h"
#include "platform/base/Error.h"
#include "platform/base/WinPath.h"
#include "simhost/ComLegend.h"
#include "simhost/LegendModel.h"
#include "simhost/SymbolFile.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace sim {

namespace {

// --- the text tree --------------------------------------------------------------------

std::string Indent(int depth) { return std::string(static_cast<size_t>(depth) * 2, ' '); }

std::string Short(const ole::Variant& v) {
    const ole::Variant& x = v.Value();
    if (x.IsArray()) {
        std::string out = "[";
        const ole::SafeArray& a = x.Array();
        for (std::int32_t i = a.LBound(); i <= a.UBound(); ++i)
            out += (i > a.LBound() ? " " : "") +
                   (a.ElementType() == ole::VT_UI1 ? std::to_string(a.GetByte(i)) : Short(a.Get(i)));
        return out + "]";
    }
    if (x.ValueType() == ole::VT_BSTR) return "\"" + x.ToText() + "\"";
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

void DescribeObject(std::ostringstream& out, const std::string& label, ole::IDispatch* o, int depth);

void DescribeList(std::ostringstream& out, const std::string& label,
                  const std::vector<ole::ComPtr<ole::IDispatch>>& items, int depth) {
    out << Indent(depth) << label << " (" << items.size() << ")\n";
    for (size_t i = 0; i < items.size(); ++i)
        DescribeObject(out, std::to_string(i + 1), items[i].Get(), depth + 1);
}

void DescribeProperties(std::ostringstream& out, const TPropertySet& set, int depth) {
    for (const auto& p : set.Items) {
        if (auto* def = HostImpl<TStyleDefinition>(UnknownOf(
                p->Value.ValueType() == ole::VT_DISPATCH ? p->Value : ole::Variant())))
            DescribeObject(out, p->Name, static_cast<ole::IDispatch*>(def), depth);
        else
            out << Indent(depth) << p->Name << " = " << Short(p->Value) << "\n";
    }
}

void DescribeObject(std::ostringstream& out, const std::string& label, ole::IDispatch* o, int depth) {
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
                if (!v.IsNothing() && std::string_view(p.Name) != "RecordSet")
                    inner.push_back({p.Name, v.ToDispatchOrNull().Get()});
                continue;
            }
            out << Indent(depth + 1) << p.Name << " = " << Short(v) << "\n";
        }
        if (auto* r = dynamic_cast<TRange*>(b))
            out << Indent(depth + 1) << "Range = " << Short(r->Minimum) << " .. " << Short(r->Maximum) << "\n";
        if (auto* u = dynamic_cast<TUniqueValue*>(b))
            out << Indent(depth + 1) << "Value = \"" << u->UniqueValue << "\"\n";
        for (auto& [name, obj] : inner) DescribeObject(out, name, obj, depth + 1);
        if (auto* s = dynamic_cast<TPatternedAreaStyle*>(b))
            DescribeObject(out, "Boundary", static_cast<ole::IDispatch*>(s->Boundary.Get()), depth + 1);
        if (auto* e = dynamic_cast<TRangeLegendEntry*>(b)) DescribeList(out, "Ranges", e->Ranges->Items(), depth + 1);
        if (auto* e = dynamic_cast<TUniqueValueLegendEntry*>(b))
            DescribeList(out, "UniqueValues", e->UniqueValues->Items(), depth + 1);
        if (auto* e = dynamic_cast<TLegendEntry*>(b)) {
            out << Indent(depth + 1) << "PropertySet\n";
            DescribeProperties(out, *e->PropertySet, depth + 2);
            DescribeList(out, "SubEntries", e->SubEntries->Items(), depth + 1);
        }
        return;
    }
    if (auto* l = HostImpl<TAddList>(o)) {
        DescribeList(out, label + ": " + l->Type, l->Items, depth);
        return;
    }
    // The highlight's style classes: every readable member, owned styles nested.
    std::string type;
    try {
        type = d.Get("Type").ToText();
    } catch (const ole::ComError&) {
        out << Indent(depth) << label << ": (object)\n";
        return;
    }
    out << Indent(depth) << label << ": " << type << "\n";
    const ole::MemberTable* table = HostImpl<TLinearStyle>(o)  ? &TLinearStyle::Table()
                                    : HostImpl<TAreaStyle>(o) ? &TAreaStyle::Table()
                                    : HostImpl<TAnyStyle>(o)  ? &TAnyStyle::Table()
                                                              : nullptr;
    if (!table) return;
    for (const ole::Member& m : table->All()) {
        if (!m.Get || m.Params || m.Name == "Type") continue;
        ole::Variant v;
        try {
            v = d.Get(m.Name);
        } catch (const ole::ComError&) {
            continue; // refused by this style (no sequences)
        }
        if (v.ValueType() == ole::VT_DISPATCH)
            DescribeObject(out, m.Name, v.ToDispatchOrNull().Get(), depth + 1);
        else
            out << Indent(depth + 1) << m.Name << " = " << Short(v) << "\n";
    }
}

void DescribeLegend(std::ostringstream& out, const std::string& heading, const TLegend& legend) {
    out << heading << " (" << legend.Entries->Count() << " entries)\n";
    for (int i = 1; i <= legend.Entries->Count(); ++i)
        DescribeObject(out, std::to_string(i), legend.Entries->At(i).Get(), 1);
}

// --- the picture ----------------------------------------------------------------------

std::string Colour(std::int32_t host) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", host & 0xFF, (host >> 8) & 0xFF, (host >> 16) & 0xFF);
    return buf;
}

std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Sizes of styles are drawn at this many pixels per unit, so that scaled copies show.
constexpr double PxPerUnit = 4;

class Painter {
public:
    std::ostringstream Svg;
    std::vector<std::string> Problems;

    void Symbol(ole::IDispatch* symbol, double cx, double cy, double size, std::int32_t colour) {
        auto* s = HostImpl<TSymbol>(symbol);
        if (!s) return;
        std::string file = s->Text("Filename"), name = s->Text("Name");
        const SymbolDrawing* drawing = nullptr;
        std::shared_ptr<const SymbolFile> sf;
        try {
            sf = CachedSymbolFile(kv::LocalPath(file), file);
            drawing = sf->Find(name);
        } catch (const kv::Error&) {
        }
        double r = size / 2;
        if (!drawing) {
            Problems.push_back("symbol '" + name + "' of " + file + " not found");
            Svg << "<text x=\"" << cx << "\" y=\"" << cy + 4 << "\" font-size=\"12\" fill=\"#C00000\" "
                << "text-anchor=\"middle\">?</text>\n";
            return;
        }
        std::string c = Colour(colour);
        for (const SymbolShape& shape : drawing->Shapes) {
            const auto& k = shape.Coords;
            auto X = [&](double x) { return cx + x * r; };
            auto Y = [&](double y) { return cy - y * r; };
            if (shape.What == SymbolShape::Circle || shape.What == SymbolShape::Disc) {
                Svg << "<circle cx=\"" << X(k[0]) << "\" cy=\"" << Y(k[1]) << "\" r=\"" << k[2] * r << "\" "
                    << (shape.What == SymbolShape::Disc ? "fill=\"" + c + "\"" : "fill=\"none\" stroke=\"" + c + "\"")
                    << "/>\n";
                continue;
            }
            Svg << (shape.What == SymbolShape::Area ? "<polygon" : "<polyline") << " points=\"";
            for (size_t i = 0; i + 1 < k.size(); i += 2) Svg << X(k[i]) << "," << Y(k[i + 1]) << " ";
            Svg << "\" " << (shape.What == SymbolShape::Area ? "fill=\"" + c + "\"" : "fill=\"none\" stroke=\"" + c + "\"")
                << "/>\n";
        }
    }

    void Line(double x, double y, double w, std::int32_t colour, double width, bool dashed = false) {
        Svg << "<line x1=\"" << x << "\" y1=\"" << y << "\" x2=\"" << x + w << "\" y2=\"" << y
            << "\" stroke=\"" << Colour(colour) << "\" stroke-width=\"" << std::max(0.5, width * PxPerUnit) << "\""
            << (dashed ? " stroke-dasharray=\"4 2\"" : "") << "/>\n";
    }

    void Box(double x, double y, double w, double h, const std::string& fill, const TLinearStyle* edge) {
        Svg << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << w << "\" height=\"" << h << "\" fill=\"" << fill << "\"";
        if (edge)
            Svg << " stroke=\"" << Colour(edge->Color) << "\" stroke-width=\"" << std::max(0.5, edge->Width * PxPerUnit) << "\"";
        Svg << "/>\n";
    }

    // A swatch of `style` in the box at (x, y), 40 x 24 pixels.
    void Swatch(ole::IDispatch* style, double x, double y) {
        if (!style) return;
        const double w = 40, h = 24, cx = x + w / 2, cy = y + h / 2;
        if (auto* any = HostImpl<TAnyStyle>(style)) {
            Swatch(any->AreaStyle.Get(), x, y);
            Swatch(any->LinearStyle.Get(), x, y);
            Swatch(any->PointStyle.Get(), x, y);
            Swatch(any->TextStyle.Get(), x, y);
        } else if (auto* area = HostImpl<TAreaStyle>(style)) {
            Box(x, y + 2, w, h - 4, area->BackColor == -2 && area->FillType == 0 ? "none" : Colour(area->ForeColor),
                area->BoundaryOn ? area->Boundary.Get() : nullptr);
        } else if (auto* line = HostImpl<TLinearStyle>(style)) {
            Line(x, cy, w, line->Color, line->Width, line->LineStyle != 0);
        } else if (auto* pa = HostImpl<TPatternedAreaStyle>(style)) {
            Box(x, y + 2, w, h - 4, Colour(pa->Int("BackColor")), pa->Int("BoundaryOn") ? pa->Boundary.Get() : nullptr);
            Symbol(pa->Obj("Symbol").Get(), cx, cy, pa->Dbl("SymbolSize") * PxPerUnit, pa->Int("SymbolColor"));
        } else if (auto* pl = HostImpl<TPatternedLinearStyle>(style)) {
            Line(x, cy, w, pl->Int("Color"), pl->Dbl("Width"));
            Swatch(pl->Obj("SymbolStyle").Get(), x, y);
        } else if (auto* ps = HostImpl<TPointSymbolStyle>(style)) {
            Symbol(ps->Obj("Symbol").Get(), cx, cy, ps->Dbl("Size") * PxPerUnit, ps->Int("Color"));
        } else if (auto* sf = HostImpl<TSymbolFontStyle>(style)) {
            Svg << "<circle cx=\"" << cx << "\" cy=\"" << cy << "\" r=\"" << sf->Dbl("Size") * PxPerUnit / 2
                << "\" fill=\"" << Colour(sf->Int("Color")) << "\"/>\n";
        } else if (auto* hs = HostImpl<THandleStyle>(style)) {
            double s = hs->Dbl("Size") * PxPerUnit;
            Box(cx - s / 2, cy - s / 2, s, s, Colour(hs->Int("Color")), nullptr);
        } else if (auto* bs = HostImpl<TBitmapStyle>(style)) {
            double s = bs->Dbl("Size") * PxPerUnit;
            Box(cx - s / 2, cy - s / 2, s, s, "#A0A0A0", nullptr);
        } else if (auto* ts = HostImpl<TTextStyle>(style)) {
            Swatch(ts->Obj("BoxStyle").Get(), x, y);
            double points = 10;
            if (auto font = ts->Obj("Font")) points = ole::Dispatch(font).Get(ole::DISPID_FONT_SIZE).ToDouble();
            Svg << "<text x=\"" << cx << "\" y=\"" << cy + points * 0.35 << "\" font-size=\"" << points
                << "\" text-anchor=\"middle\" fill=\"" << Colour(ts->Int("Color")) << "\">Abc</text>\n";
        } else if (auto* def = HostImpl<TStyleDefinition>(style)) {
            // A definition of a style kind this host knows looks like that style.
            if (ole::ComPtr<ole::IDispatch> known = DefinitionToStyle(style)) {
                Swatch(known.Get(), x, y);
                return;
            }
            // Otherwise a symbol definition of the FSM renderer shows its symbol.
            TPropertySet& p = *def->StyleProperties;
            TProperty* source = p.Find(host::StyleProperty::Source);
            if (source && source->Value.ValueType() == ole::VT_BSTR) {
                std::string s = source->Value.ToText();
                size_t cut = s.find(';');
                auto symbol = MakeSymbol(s.substr(0, cut), cut == std::string::npos ? "" : s.substr(cut + 1));
                Symbol(static_cast<ole::IDispatch*>(symbol.Get()), cx, cy, 16, 0);
            }
            for (const auto& c : def->Components) Swatch(static_cast<ole::IDispatch*>(c.Get()), x, y);
        }
    }

    // The height in pixels that the swatch of `style` needs (symbols and texts grow
    // with their sizes, so that scaled copies stand out).
    static double Extent(ole::IDispatch* style) {
        if (!style) return 0;
        if (auto* any = HostImpl<TAnyStyle>(style))
            return std::max({Extent(any->AreaStyle.Get()), Extent(any->LinearStyle.Get()),
                             Extent(any->PointStyle.Get()), Extent(any->TextStyle.Get())});
        if (auto* pa = HostImpl<TPatternedAreaStyle>(style)) return pa->Dbl("SymbolSize") * PxPerUnit;
        if (auto* pl = HostImpl<TPatternedLinearStyle>(style))
            return std::max(pl->Dbl("Width") * PxPerUnit, Extent(pl->Obj("SymbolStyle").Get()));
        if (auto* ts = HostImpl<TTextStyle>(style)) {
            double points = 10;
            if (auto font = ts->Obj("Font")) points = ole::Dispatch(font).Get(ole::DISPID_FONT_SIZE).ToDouble();
            return std::max(points, Extent(ts->Obj("BoxStyle").Get()));
        }
        if (auto* b = HostImpl<TBagObject>(style); b && b->Class().IndexOf("Size") >= 0)
            return b->Dbl("Size") * PxPerUnit;
        if (HostImpl<TStyleDefinition>(style)) {
            ole::ComPtr<ole::IDispatch> known = DefinitionToStyle(style);
            return known ? Extent(known.Get()) : 16;
        }
        return 0;
    }

    void Text(double x, double y, const std::string& text, double size = 12, bool bold = false) {
        Svg << "<text x=\"" << x << "\" y=\"" << y << "\" font-size=\"" << size << "\""
            << (bold ? " font-weight=\"bold\"" : "") << ">" << Escape(text) << "</text>\n";
    }
};

} // namespace

std::string DescribeLegends(const TGeoWorkspace& doc) {
    std::ostringstream out;
    for (const auto& item : doc.Windows->Items()) {
        auto* w = HostImpl<TWindow>(item.Get());
        if (w && w->MapView) DescribeLegend(out, "Map window \"" + w->Caption + "\"", *w->MapView->Legend);
    }
    for (const auto& item : doc.Legends->Items())
        if (auto* l = HostImpl<TLegend>(item.Get())) DescribeLegend(out, "Legend \"" + l->Name + "\"", *l);
    DescribeLegend(out, "Master legend", *doc.MasterLegend);
    return out.str();
}

std::string LegendSvg(const TLegend& legend, const std::string& title, int widthPx) {
    Painter p;
    double y = 34;
    p.Text(10, 22, title, 14, true);
    // A row as tall as its swatch needs, at least 24 pixels; the swatch box (24 high)
    // and the text centred in it.
    auto row = [&](ole::IDispatch* style, const std::string& text, double indent) {
        double h = std::max(24.0, Painter::Extent(style) + 4);
        p.Swatch(style, 10 + indent, y + (h - 24) / 2);
        p.Text(60 + indent, y + h / 2 + 4, text);
        y += h + 6;
    };
    for (int i = 1; i <= legend.Entries->Count(); ++i) {
        ole::IDispatch* entry = legend.Entries->At(i).Get();
        auto* b = HostImpl<TBagObject>(entry);
        if (!b) continue;
        std::string title = b->Text("Title");
        if (auto* raster = dynamic_cast<TRasterLegendEntry*>(b)) {
            int level = std::clamp(128 + raster->Int("Brightness"), 0, 255);
            p.Box(10, y + 2, 40, 20, Colour(level | level << 8 | level << 16), nullptr);
            p.Text(60, y + 16, title);
            y += 30;
        } else if (auto* range = dynamic_cast<TRangeLegendEntry*>(b)) {
            p.Text(10, y + 14, title, 12, true);
            y += 22;
            for (const auto& r : range->Ranges->Items()) {
                auto* rr = HostImpl<TRange>(r.Get());
                row(rr ? rr->Obj("Style").Get() : nullptr,
                    rr ? rr->Text("Description") + " (" + Short(rr->Minimum) + " .. " + Short(rr->Maximum) + ")" : "", 12);
            }
        } else if (auto* unique = dynamic_cast<TUniqueValueLegendEntry*>(b)) {
            p.Text(10, y + 14, title, 12, true);
            y += 22;
            for (const auto& v : unique->UniqueValues->Items()) {
                auto* uv = HostImpl<TUniqueValue>(v.Get());
                row(uv ? uv->Obj("Style").Get() : nullptr, uv ? uv->UniqueValue : "", 12);
            }
        } else if (auto* generic = dynamic_cast<TLegendEntry*>(b)) {
            row(generic->Obj("Style").Get(), title, 0);
            for (const auto& s : generic->SubEntries->Items())
                if (auto* sub = HostImpl<TLegendEntry>(s.Get())) row(sub->Obj("Style").Get(), sub->Text("Title"), 12);
        } else {
            row(b->Obj("Style").Get(), title, 0);
        }
    }
    for (const std::string& problem : p.Problems) {
        p.Text(10, y + 14, problem, 10);
        y += 16;
    }
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << widthPx << "\" height=\"" << y + 10
        << "\" font-family=\"sans-serif\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << p.Svg.str() << "</svg>\n";
    return svg.str();
}

} // namespace sim
