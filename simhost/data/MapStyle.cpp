#include "simhost/data/MapStyle.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace sim {

std::string SvgNumber(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    // Beyond 1e28 the fixed form does not fit: the shortest form does, and it has no
    // fraction to trim (the buffer must never be read where to_chars wrote nothing).
    if (r.ec != std::errc()) {
        r = std::to_chars(buf, buf + sizeof buf, v);
        return std::string(buf, r.ptr);
    }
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
            double rotation, bool centred, Painter& out) {
    TextLook t;
    t.Size = size;
    t.Colour = colour;
    t.ColourSet = true;
    t.Rotation = rotation;
    t.Anchor = centred ? TextAnchor::Middle : TextAnchor::Start;
    out.Text(px, py, text, t);
}

Look FillOnly(std::uint32_t colour) {
    Look l;
    l.Fill = true;
    l.FillColour = colour;
    return l;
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

void MapCanvas::PathOf(const Geometry& g, PathData& d) const {
    auto step = [&](PathStep::Kind k, double x, double y) {
        PathStep s;
        s.What = k;
        s.X = Px(x);
        s.Y = Py(y);
        d.push_back(s);
    };
    auto close = [&] { d.push_back(PathStep{PathStep::Close}); };
    switch (g.Type) {
    case GeometryType::Line:
        step(PathStep::Move, g.Start.X, g.Start.Y);
        step(PathStep::Line, g.End.X, g.End.Y);
        break;
    case GeometryType::Polyline:
    case GeometryType::Polygon:
        for (size_t i = 0; i < g.Points.size(); ++i)
            step(i ? PathStep::Line : PathStep::Move, g.Points[i].X, g.Points[i].Y);
        if (g.Type == GeometryType::Polygon && !g.Points.empty()) close();
        break;
    case GeometryType::Rectangle: {
        auto c = RectangleCorners(g);
        for (size_t i = 0; i < 4; ++i) step(i ? PathStep::Line : PathStep::Move, c[i].X, c[i].Y);
        close();
        break;
    }
    case GeometryType::Arc:
        step(PathStep::Move, g.Start.X, g.Start.Y);
        ArcTo(g, d);
        break;
    case GeometryType::CompositePolyline:
    case GeometryType::CompositePolygon: {
        bool first = true;
        for (auto& m : g.Members) {
            size_t at = d.size();
            PathOf(m, d);
            // Members continue one another: drop each later member's move.
            if (!first && d.size() > at && d[at].What == PathStep::Move)
                d.erase(d.begin() + static_cast<std::ptrdiff_t>(at));
            first = false;
        }
        if (g.Type == GeometryType::CompositePolygon) close();
        break;
    }
    case GeometryType::Boundary:
    case GeometryType::Collection:
        for (auto& m : g.Members) PathOf(m, d);
        break;
    default: break; // points and texts have no outline
    }
}

void MapCanvas::Draw(const Geometry& g, const DrawStyle& s, Painter& out) const {
    switch (g.Type) {
    case GeometryType::Point:
    case GeometryType::OrientedPoint:
        out.Circle(Px(g.Origin.X), Py(g.Origin.Y), s.PointRadius, FillOnly(s.LineColour));
        return;
    case GeometryType::TextPoint:
        TextAt(Px(g.Origin.X), Py(g.Origin.Y), g.Text, 10, s.LineColour, g.Rotation, false, out);
        return;
    case GeometryType::Collection:
        for (auto& m : g.Members) Draw(m, s, out);
        return;
    default: break;
    }
    FPath.clear();
    PathOf(g, FPath);
    if (FPath.empty()) return;
    bool area = HostGeometryTypeOf(g.Type) == gtAreal;
    Look l;
    l.Fill = area && s.Filled;
    l.FillColour = s.FillColour;
    l.FillOpacity = s.FillOpacity;
    l.Stroke = s.LineWidth > 0;
    l.StrokeColour = s.LineColour;
    l.StrokeWidth = s.LineWidth;
    if (s.Dashed) l.Dash = 6, l.Gap = 3;
    l.RoundJoin = true;
    out.Path(FPath, l);
}

void MapCanvas::Draw(const Geometry& g, const FeatureStyle& s, Painter& out) const {
    switch (g.Type) {
    case GeometryType::Point:
    case GeometryType::OrientedPoint:
        DrawMark(s.Point, Px(g.Origin.X), Py(g.Origin.Y), out);
        return;
    case GeometryType::TextPoint:
        TextAt(Px(g.Origin.X), Py(g.Origin.Y), g.Text, s.TextPx, s.TextColour, g.Rotation, false,
               out);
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

void MapCanvas::DrawMark(const PointMark& m, double cx, double cy, Painter& out) const {
    const double r = m.SizePx / 2;
    switch (m.What) {
    case PointMark::Dot: out.Circle(cx, cy, r, FillOnly(m.Colour)); return;
    case PointMark::Square: out.Box(cx - r, cy - r, m.SizePx, m.SizePx, FillOnly(m.Colour)); return;
    case PointMark::Symbol: break;
    }
    if (!m.Drawing) {
        TextAt(cx, cy + 4, "?", 12, HostColour(192, 0, 0), 0, true, out);
        return;
    }
    std::vector<double> xy;
    for (const SymbolShape& shape : m.Drawing->Shapes) {
        const auto& k = shape.Coords;
        bool filled = shape.What == SymbolShape::Disc || shape.What == SymbolShape::Area;
        Look l = FillOnly(m.Colour);
        if (!filled) l.Fill = false, l.Stroke = true, l.StrokeColour = m.Colour;
        if (shape.What == SymbolShape::Circle || shape.What == SymbolShape::Disc) {
            if (k.size() >= 3) out.Circle(cx + k[0] * r, cy - k[1] * r, k[2] * r, l);
            continue;
        }
        xy.clear();
        for (size_t i = 0; i + 1 < k.size(); i += 2)
            xy.insert(xy.end(), {cx + k[i] * r, cy - k[i + 1] * r});
        out.Poly(xy, filled, l);
    }
}

void MapCanvas::Swatch(const FeatureStyle& s, double left, double top, Painter& out) {
    const double w = 40, h = s.SwatchHeight();
    Rect box;
    box.Widen(0, 0);
    box.Widen(w, h);
    MapCanvas c(box, 1, left, top);
    const double mid = h / 2;
    if (s.HasArea) {
        c.Draw(MakePolygon(
                   {{0, mid - 10}, {w, mid - 10}, {w, mid + 10}, {0, mid + 10}, {0, mid - 10}}),
               s.Area, out);
        if (s.AreaSymbolOn) c.DrawMark(s.AreaSymbol, left + w / 2, top + mid, out);
    }
    if (s.HasLine) c.Draw(MakePolyline({{0, mid}, {w, mid}}), s.Line, out);
    if (s.HasPoint) c.DrawMark(s.Point, left + w / 2, top + mid, out);
    if (s.HasText) {
        if (s.TextBoxOn)
            c.Draw(
                MakePolygon(
                    {{2, mid - 9}, {w - 2, mid - 9}, {w - 2, mid + 9}, {2, mid + 9}, {2, mid - 9}}),
                s.TextBox, out);
        TextAt(left + w / 2, top + mid + s.TextPx * 0.35, "Abc", s.TextPx, s.TextColour, 0, true,
               out);
    }
}

void MapCanvas::ArcTo(const Geometry& a, PathData& d) const {
    PathStep s;
    s.What = PathStep::Arc;
    s.Radius = ArcRadius(a) * FScale;
    s.CentreX = Px(a.Centre.X);
    s.CentreY = Py(a.Centre.Y);
    // The picture's y axis points down, so counter-clockwise becomes SVG's sweep 1.
    s.Sweep = !ArcIsClockwise(a);
    if (a.Start.X == a.End.X && a.Start.Y == a.End.Y) { // a full circle in two halves
        s.X = Px(2 * a.Centre.X - a.Start.X);
        s.Y = Py(2 * a.Centre.Y - a.Start.Y);
        d.push_back(s);
    }
    s.Large = ArcIsLarge(a) && !(a.Start == a.End);
    s.X = Px(a.End.X);
    s.Y = Py(a.End.Y);
    d.push_back(s);
}

} // namespace sim
