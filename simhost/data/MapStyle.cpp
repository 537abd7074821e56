#include "simhost/data/MapStyle.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace sim {

std::string SvgNumber(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    std::string s(buf, r.ptr);
    // Trim the zeros of the fraction: shorter files, same picture.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

std::string SvgColour(std::uint32_t c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return buf;
}

std::string SvgText(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

namespace {

void TextAt(double px, double py, std::string_view text, double size, std::uint32_t colour,
            double rotation, bool centred, std::string& out) {
    // Appended piece by piece: these run once per text of a map.
    const std::string x = SvgNumber(px), y = SvgNumber(py);
    out.append("<text x=\"").append(x).append("\" y=\"").append(y);
    out.append("\" font-size=\"").append(SvgNumber(size)).append("\" fill=\"").append(SvgColour(colour)).append("\"");
    if (centred) out.append(" text-anchor=\"middle\"");
    if (rotation != 0)
        out.append(" transform=\"rotate(").append(SvgNumber(-rotation)).append(" ").append(x).append(" ").append(y).append(")\"");
    out.append(">").append(SvgText(text)).append("</text>\n");
}

} // namespace

void FeatureStyle::Complete() {
    if (!HasLine) {
        if (HasArea) {
            Line = Area;
            Line.Filled = false;
            if (Line.LineWidth <= 0) Line.LineColour = Area.FillColour, Line.LineWidth = 1;
        } else {
            Line.LineColour = HasPoint ? Point.Colour : TextColour;
        }
    }
    if (!HasArea) {
        Area = Line;
        Area.Filled = false;
    }
    if (!HasPoint) {
        Point = PointMark{};
        Point.Colour = Line.LineColour;
    }
    if (!HasText) TextColour = Line.LineColour;
}

double FeatureStyle::SwatchHeight() const {
    double extent = 0;
    if (HasPoint) extent = std::max(extent, Point.SizePx);
    if (HasArea && AreaSymbolOn) extent = std::max(extent, AreaSymbol.SizePx);
    if (HasLine) extent = std::max(extent, Line.LineWidth);
    if (HasText) extent = std::max(extent, TextPx);
    return std::max(24.0, extent + 4);
}

MapCanvas::MapCanvas(const Rect& view, double scale, double left, double top)
    : FView(view), FScale(scale), FLeft(left), FTop(top) {}

std::string MapCanvas::X(double x) const { return SvgNumber(Px(x)); }
std::string MapCanvas::Y(double y) const { return SvgNumber(Py(y)); }

void MapCanvas::Step(char command, double x, double y, std::string& d) const {
    d += command;
    d += X(x);
    d += ' ';
    d += Y(y);
}

void MapCanvas::PathOf(const Geometry& g, std::string& d) const {
    switch (g.Type) {
    case GeometryType::Line:
        Step('M', g.Start.X, g.Start.Y, d);
        Step('L', g.End.X, g.End.Y, d);
        break;
    case GeometryType::Polyline:
    case GeometryType::Polygon:
        for (size_t i = 0; i < g.Points.size(); ++i)
            Step(i ? 'L' : 'M', g.Points[i].X, g.Points[i].Y, d);
        if (g.Type == GeometryType::Polygon && !g.Points.empty()) d += "Z";
        break;
    case GeometryType::Rectangle: {
        auto c = RectangleCorners(g);
        for (size_t i = 0; i < 4; ++i) Step(i ? 'L' : 'M', c[i].X, c[i].Y, d);
        d += "Z";
        break;
    }
    case GeometryType::Arc:
        Step('M', g.Start.X, g.Start.Y, d);
        ArcTo(g, d);
        break;
    case GeometryType::CompositePolyline:
    case GeometryType::CompositePolygon: {
        bool first = true;
        for (auto& m : g.Members) {
            std::string part;
            PathOf(m, part);
            // Members continue one another: drop each later member's move.
            if (!first && !part.empty() && part[0] == 'M') {
                size_t next = part.find_first_of("LA", 1);
                part = next == std::string::npos ? "" : part.substr(next);
            }
            d += part;
            first = false;
        }
        if (g.Type == GeometryType::CompositePolygon) d += "Z";
        break;
    }
    case GeometryType::Boundary:
    case GeometryType::Collection:
        for (auto& m : g.Members) PathOf(m, d);
        break;
    default: break; // points and texts have no outline
    }
}

void MapCanvas::Draw(const Geometry& g, const DrawStyle& s, std::string& out) const {
    switch (g.Type) {
    case GeometryType::Point:
    case GeometryType::OrientedPoint:
        out += "<circle cx=\"" + X(g.Origin.X) + "\" cy=\"" + Y(g.Origin.Y) + "\" r=\"" +
               SvgNumber(s.PointRadius) + "\" fill=\"" + SvgColour(s.LineColour) + "\"/>\n";
        return;
    case GeometryType::TextPoint:
        TextAt(Px(g.Origin.X), Py(g.Origin.Y), g.Text, 10, s.LineColour, g.Rotation, false, out);
        return;
    case GeometryType::Collection:
        for (auto& m : g.Members) Draw(m, s, out);
        return;
    default: break;
    }
    std::string d;
    PathOf(g, d);
    if (d.empty()) return;
    bool area = HostGeometryTypeOf(g.Type) == gtAreal;
    out.append("<path d=\"").append(d).append("\" fill=\"");
    if (area && s.Filled)
        out.append(SvgColour(s.FillColour)).append("\" fill-opacity=\"").append(SvgNumber(s.FillOpacity));
    else
        out.append("none");
    out.append("\" fill-rule=\"evenodd\" stroke=\"");
    if (s.LineWidth > 0) {
        out.append(SvgColour(s.LineColour)).append("\" stroke-width=\"").append(SvgNumber(s.LineWidth)).append("\"");
        if (s.Dashed) out.append(" stroke-dasharray=\"6 3\"");
    } else {
        out.append("none\"");
    }
    out.append(" stroke-linejoin=\"round\"/>\n");
}

void MapCanvas::Draw(const Geometry& g, const FeatureStyle& s, std::string& out) const {
    switch (g.Type) {
    case GeometryType::Point:
    case GeometryType::OrientedPoint:
        DrawMark(s.Point, Px(g.Origin.X), Py(g.Origin.Y), out);
        return;
    case GeometryType::TextPoint:
        TextAt(Px(g.Origin.X), Py(g.Origin.Y), g.Text, s.TextPx, s.TextColour, g.Rotation, false, out);
        return;
    case GeometryType::Collection:
        for (auto& m : g.Members) Draw(m, s, out);
        return;
    default: break;
    }
    if (HostGeometryTypeOf(g.Type) != gtAreal) {
        Draw(g, s.Line, out);
        return;
    }
    Draw(g, s.Area, out);
    if (s.AreaSymbolOn) {
        Rect e = Envelope(g);
        DrawMark(s.AreaSymbol, Px((e.MinX + e.MaxX) / 2), Py((e.MinY + e.MaxY) / 2), out);
    }
}

void MapCanvas::DrawMark(const PointMark& m, double cx, double cy, std::string& out) const {
    const double r = m.SizePx / 2;
    const std::string c = SvgColour(m.Colour);
    switch (m.What) {
    case PointMark::Dot:
        out += "<circle cx=\"" + SvgNumber(cx) + "\" cy=\"" + SvgNumber(cy) + "\" r=\"" + SvgNumber(r) +
               "\" fill=\"" + c + "\"/>\n";
        return;
    case PointMark::Square:
        out += "<rect x=\"" + SvgNumber(cx - r) + "\" y=\"" + SvgNumber(cy - r) + "\" width=\"" +
               SvgNumber(m.SizePx) + "\" height=\"" + SvgNumber(m.SizePx) + "\" fill=\"" + c + "\"/>\n";
        return;
    case PointMark::Symbol: break;
    }
    if (!m.Drawing) {
        TextAt(cx, cy + 4, "?", 12, HostColour(192, 0, 0), 0, true, out);
        return;
    }
    auto X = [&](double x) { return SvgNumber(cx + x * r); };
    auto Y = [&](double y) { return SvgNumber(cy - y * r); };
    for (const SymbolShape& shape : m.Drawing->Shapes) {
        const auto& k = shape.Coords;
        bool filled = shape.What == SymbolShape::Disc || shape.What == SymbolShape::Area;
        std::string paint = filled ? "fill=\"" + c + "\"" : "fill=\"none\" stroke=\"" + c + "\"";
        if (shape.What == SymbolShape::Circle || shape.What == SymbolShape::Disc) {
            if (k.size() < 3) continue;
            out += "<circle cx=\"" + X(k[0]) + "\" cy=\"" + Y(k[1]) + "\" r=\"" + SvgNumber(k[2] * r) +
                   "\" " + paint + "/>\n";
            continue;
        }
        out += filled ? "<polygon points=\"" : "<polyline points=\"";
        for (size_t i = 0; i + 1 < k.size(); i += 2) out += X(k[i]) + "," + Y(k[i + 1]) + " ";
        out += "\" " + paint + "/>\n";
    }
}

void MapCanvas::Swatch(const FeatureStyle& s, double left, double top, std::string& out) {
    const double w = 40, h = s.SwatchHeight();
    Rect box;
    box.Widen(0, 0);
    box.Widen(w, h);
    MapCanvas c(box, 1, left, top);
    const double mid = h / 2;
    if (s.HasArea) {
        c.Draw(MakePolygon({{0, mid - 10}, {w, mid - 10}, {w, mid + 10}, {0, mid + 10}, {0, mid - 10}}), s.Area, out);
        if (s.AreaSymbolOn) c.DrawMark(s.AreaSymbol, left + w / 2, top + mid, out);
    }
    if (s.HasLine) c.Draw(MakePolyline({{0, mid}, {w, mid}}), s.Line, out);
    if (s.HasPoint) c.DrawMark(s.Point, left + w / 2, top + mid, out);
    if (s.HasText) {
        if (s.TextBoxOn)
            c.Draw(MakePolygon({{2, mid - 9}, {w - 2, mid - 9}, {w - 2, mid + 9}, {2, mid + 9}, {2, mid - 9}}),
                   s.TextBox, out);
        TextAt(left + w / 2, top + mid + s.TextPx * 0.35, "Abc", s.TextPx, s.TextColour, 0, true, out);
    }
}

void MapCanvas::ArcTo(const Geometry& a, std::string& d) const {
    std::string r = SvgNumber(ArcRadius(a) * FScale);
    // The picture's y axis points down, so counter-clockwise becomes SVG's sweep 1.
    std::string sweep = ArcIsClockwise(a) ? "0" : "1";
    if (a.Start.X == a.End.X && a.Start.Y == a.End.Y) { // a full circle in two halves
        Point3 opposite{2 * a.Centre.X - a.Start.X, 2 * a.Centre.Y - a.Start.Y, 0};
        d += "A" + r + " " + r + " 0 0 " + sweep + " " + X(opposite.X) + " " + Y(opposite.Y);
    }
    d += "A" + r + " " + r + " 0 " + (ArcIsLarge(a) && !(a.Start == a.End) ? "1" : "0") + " " + sweep +
         " " + X(a.End.X) + " " + Y(a.End.Y);
}

} // namespace sim
