/*
 * Formats numbers, colours and text for SVG and draws map geometries through a Painter in picture
 * pixels, with Px and Py turning map coordinates into pixels. MapCanvas turns each geometry into a
 * PathData of move, line, arc and close steps and draws it with a DrawStyle or a FeatureStyle,
 * reusing its FPath buffer for each outline. FeatureStyle::Complete fills the parts a style lacks
 * from the ones it has, before drawing or swatches. HatchLines and LabelPoint work on finished
 * paths in pixels: they hatch highlighted areas and place parcel labels.
 */
#include "simhost/data/MapStyle.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace sim {

namespace {

// The form to_chars gives: fixed with two decimals, trailing zeros of the fraction trimmed,
// "-0" as "0". The slow way, for values the fast one does not take.
void AppendSvgNumberSlow(std::string& out, double v) {
    char buf[32];
    // Fixed with precision 2 writes at most two decimals. Plain doubles up to about 1e28 fit in
    // the 32 bytes.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    // Beyond 1e28 the fixed form does not fit: the shortest form does, and it has no
    // fraction to trim (the buffer must never be read where to_chars wrote nothing).
    if (r.ec != std::errc()) {
        r = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, r.ptr);
        return;
    }
    char* end = r.ptr;
    // Trim the zeros of the fraction: shorter files, same picture.
    if (std::find(buf, end, '.') != end) {
        while (end[-1] == '0') --end;
        if (end[-1] == '.') --end;
    }
    // A small negative value such as -0.001 prints as "-0.00", which trims to "-0", and is written
    // as "0".
    if (end - buf == 2 && buf[0] == '-' && buf[1] == '0')
        out += '0';
    else
        out.append(buf, end);
}

} // namespace

void AppendSvgNumber(std::string& out, double v) {
    // Pictures hold a great many coordinates, so the common ones are written with whole
    // numbers: v * 100 rounded to the nearest integer, ties to even, exactly as to_chars
    // rounds the double's true value. The product's rounding error is known exactly
    // (fma), and below 2^50 a product's fraction is a multiple of its unit in the last
    // place, so a fraction of 0.5 is a tie only when that error is 0.
    if (!(std::abs(v) < 1e13)) {
        AppendSvgNumberSlow(out, v);
        return;
    }
    const double p = v * 100;
    const double e = std::fma(v, 100, -p); // v * 100 == p + e exactly
    const double f = std::floor(p);
    const double frac = p - f; // exact
    long long n = static_cast<long long>(f);
    // Rounding to the nearest cent, ties to even. For 0.125, p is 12.5, e is 0 and n is 12 (even),
    // so the output is "0.12". A double slightly above a half has a positive e and rounds up.
    if (frac > 0.5 || (frac == 0.5 && (e > 0 || (e == 0 && (n & 1))))) ++n;
    // A value that rounds to zero writes "0", never "-0".
    if (n == 0) {
        out += '0';
        return;
    }
    char buf[32];
    char* end = buf + sizeof buf;
    char* at = end;
    // Negating in unsigned arithmetic gives the magnitude without signed overflow.
    unsigned long long u =
        n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    const unsigned cents = static_cast<unsigned>(u % 100);
    u /= 100;
    // Digits are written backwards from the end of buf. n = -1205 gives cents 5 and u 12, so the
    // output is "-12.05". n = 1250 gives cents 50 and the output "12.5", because a cents value
    // ending in 0 drops that 0.
    if (cents != 0) {
        if (cents % 10 != 0) *--at = static_cast<char>('0' + cents % 10);
        *--at = static_cast<char>('0' + cents / 10);
        *--at = '.';
    }
    // do-while so a value below one still gets its leading "0": n = 7 writes "0.07".
    do {
        *--at = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (n < 0) *--at = '-';
    out.append(at, end);
}

std::string SvgNumber(double v) {
    std::string s;
    AppendSvgNumber(s, v);
    return s;
}

// Bytes are taken from the lowest up, and the lowest byte becomes the first hex pair. 0x0000FF
// gives "#ff0000". The top byte is ignored. buf holds no terminator and is appended by length.
void AppendSvgColour(std::string& out, std::uint32_t c) {
    static constexpr char hex[] = "0123456789abcdef";
    char buf[7] = {'#'};
    for (int i = 0; i < 3; ++i) {
        const unsigned byte = (c >> (8 * i)) & 0xFF;
        buf[1 + 2 * i] = hex[byte >> 4];
        buf[2 + 2 * i] = hex[byte & 0xF];
    }
    out.append(buf, sizeof buf);
}

std::string SvgColour(std::uint32_t c) {
    std::string s;
    AppendSvgColour(s, c);
    return s;
}

// Escapes the five XML special characters. Every other byte, including those of multi-byte UTF-8,
// is copied unchanged, so the result is fit for both text content and quoted attributes.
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

// Text at a pixel position with an explicit colour, anchored at its start or centred horizontally
// on px.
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

// A fill-only look; every other field keeps the Look defaults.
Look FillOnly(std::uint32_t colour) {
    Look l;
    l.Fill = true;
    l.FillColour = colour;
    return l;
}

} // namespace

// The line is settled first because the area, point and text parts fall back to it.
void FeatureStyle::Complete() {
    if (!HasLine) {
        if (HasArea) {
            Line = Area;
            Line.Filled = false;
            // An area with no outline width gets an outline in its fill colour, 1 pixel wide.
            if (Line.LineWidth <= 0) Line.LineColour = Area.FillColour, Line.LineWidth = 1;
        } else {
            // With neither line nor area, only the line colour is taken, from the point colour or
            // else from the text colour.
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

// The swatch row is as tall as the largest part present, plus 4 pixels, and at least 24. A
// 30-pixel point gives 34.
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

// Appends to d without clearing it, so callers can collect several geometries in one path. Each
// coordinate passes through Px and Py.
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
        // An empty polygon adds no lone close step.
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
    // Members are chained into one continuous subpath, and a composite polygon is closed once,
    // after its last member.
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
    // Unlike composites, each member keeps its own move, so rings such as holes stay separate
    // subpaths.
    case GeometryType::Boundary:
    case GeometryType::Collection:
        for (auto& m : g.Members) PathOf(m, d);
        break;
    default: break; // points and texts have no outline
    }
}

// Points become filled circles of PointRadius, and text is drawn at 10 pixels, both in the line
// colour.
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
    // FPath is a member buffer reused by each call. Collections recurse before it is touched.
    FPath.clear();
    PathOf(g, FPath);
    DrawOutline(FPath, HostGeometryTypeOf(g.Type) == gtAreal, s, out);
}

// Reads a flat x, y array with one point count per ring, so xy must hold twice the sum of rings.
// The box collects map coordinates, not pixels. A ring of 0 points adds nothing, not even a close.
void MapCanvas::PathOfPlain(const std::vector<double>& xy, const std::vector<std::uint32_t>& rings,
                            bool areal, PathData& d, Rect& box) const {
    box = Rect();
    PathStep s;
    size_t at = 0;
    for (std::uint32_t points : rings) {
        for (std::uint32_t i = 0; i < points; ++i, at += 2) {
            const double x = xy[at], y = xy[at + 1];
            box.Widen(x, y);
            s.What = i ? PathStep::Line : PathStep::Move;
            s.X = Px(x);
            s.Y = Py(y);
            d.push_back(s);
        }
        if (areal && points > 0) d.push_back(PathStep{PathStep::Close});
    }
}

void MapCanvas::DrawOutline(const PathData& path, bool area, const DrawStyle& s,
                            Painter& out) const {
    if (path.empty()) return;
    Look l;
    // Only areal paths are filled. A line width of 0 or less draws no stroke, so an unfilled area
    // with width 0 draws nothing. Dashes are 6 on, 3 off.
    l.Fill = area && s.Filled;
    l.FillColour = s.FillColour;
    l.FillOpacity = s.FillOpacity;
    l.Stroke = s.LineWidth > 0;
    l.StrokeColour = s.LineColour;
    l.StrokeWidth = s.LineWidth;
    if (s.Dashed) l.Dash = 6, l.Gap = 3;
    l.RoundJoin = true;
    out.Path(path, l);
}

namespace {

// The rings of an outline as corner lists (x, y pairs); arcs count as their chords.
std::vector<std::vector<double>> RingsOf(const PathData& path) {
    // An arc step adds only its end point. A path that does not begin with a move still starts a
    // ring.
    std::vector<std::vector<double>> rings;
    for (const PathStep& s : path) {
        if (s.What == PathStep::Close) continue;
        if (s.What == PathStep::Move || rings.empty()) rings.emplace_back();
        rings.back().push_back(s.X);
        rings.back().push_back(s.Y);
    }
    return rings;
}

// Where the horizontal line at `y` crosses the rings, sorted: even-odd pairs are inside.
std::vector<double> CrossingsAt(const std::vector<std::vector<double>>& rings, double y) {
    std::vector<double> xs;
    for (const auto& r : rings) {
        const size_t n = r.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            double x1 = r[2 * i], y1 = r[2 * i + 1];
            double x2 = r[2 * ((i + 1) % n)], y2 = r[2 * ((i + 1) % n) + 1];
            // The half-open test counts a vertex lying on the line once and skips horizontal
            // edges, which also avoids dividing by zero. The modulo closes each ring with its last
            // edge.
            if ((y1 <= y) != (y2 <= y)) xs.push_back(x1 + (y - y1) / (y2 - y1) * (x2 - x1));
        }
    }
    std::sort(xs.begin(), xs.end());
    return xs;
}

} // namespace

void HatchLines(const PathData& path, double spacing, double width, double height,
                PathData& lines) {
    if (spacing <= 0) return;
    const auto rings = RingsOf(path);
    // Along t = x + y the hatch lines are the levels t = k * spacing; each edge crosses
    // the levels between its ends' t values.
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    // The lines x + y = t run at 45 degrees. Only vertex t values within [0, width + height] can
    // meet the picture, so the range is clamped there.
    for (const auto& r : rings)
        for (size_t i = 0; i + 1 < r.size(); i += 2) {
            lo = std::min(lo, r[i] + r[i + 1]);
            hi = std::max(hi, r[i] + r[i + 1]);
        }
    lo = std::max(lo, 0.0), hi = std::min(hi, width + height);
    if (!(lo <= hi)) return;
    std::vector<std::pair<double, double>> hits; // x, y of the crossings of one level
    // Levels of t one `spacing` apart across the lines are sqrt(2) * spacing apart in t.
    const double step = spacing * std::sqrt(2.0);
    // For spacing 8, step is about 11.31. For the square (0,0)-(10,10), level k = 1 crosses the
    // right edge at (10, 1.31) and the top edge at (1.31, 10), giving one segment.
    for (double k = std::ceil(lo / step); k * step <= hi; ++k) {
        const double t = k * step;
        hits.clear();
        for (const auto& r : rings) {
            const size_t n = r.size() / 2;
            for (size_t i = 0; i < n; ++i) {
                double x1 = r[2 * i], y1 = r[2 * i + 1];
                double x2 = r[2 * ((i + 1) % n)], y2 = r[2 * ((i + 1) % n) + 1];
                double t1 = x1 + y1, t2 = x2 + y2;
                if ((t1 <= t) == (t2 <= t)) continue;
                double f = (t - t1) / (t2 - t1);
                hits.emplace_back(x1 + f * (x2 - x1), y1 + f * (y2 - y1));
            }
        }
        // Crossings are sorted by x along the level and paired even-odd, so each pair spans the
        // inside. An unpaired last crossing is dropped.
        std::sort(hits.begin(), hits.end());
        for (size_t i = 0; i + 1 < hits.size(); i += 2) {
            lines.push_back({PathStep::Move, false, false, hits[i].first, hits[i].second});
            lines.push_back({PathStep::Line, false, false, hits[i + 1].first, hits[i + 1].second});
        }
    }
}

// Uses the shoelace sum: a is twice the signed area, so the centroid is sx / (3a). The ring with
// the largest absolute area wins, and rings of zero area are never chosen. Returns false when no
// ring has area.
bool LabelPoint(const PathData& path, double& x, double& y, double width, double height) {
    const auto rings = RingsOf(path);
    const std::vector<double>* largest = nullptr;
    double best = 0, cx = 0, cy = 0;
    for (const auto& r : rings) {
        const size_t n = r.size() / 2;
        double a = 0, sx = 0, sy = 0;
        for (size_t i = 0; i < n; ++i) {
            double x1 = r[2 * i], y1 = r[2 * i + 1];
            double x2 = r[2 * ((i + 1) % n)], y2 = r[2 * ((i + 1) % n) + 1];
            double c = x1 * y2 - x2 * y1;
            a += c, sx += (x1 + x2) * c, sy += (y1 + y2) * c;
        }
        if (std::abs(a) > best)
            best = std::abs(a), largest = &r, cx = sx / (3 * a), cy = sy / (3 * a);
    }
    if (!largest) return false;
    const bool clip = width > 0 && height > 0;
    // Keeps the label 8 pixels inside the top and bottom edges. With height 100, cy stays in [8,
    // 92]. A picture under 16 pixels tall puts it at mid-height.
    if (clip) cy = std::clamp(cy, std::min(height / 2, 8.0), std::max(height / 2, height - 8.0));
    // Crossings over all rings, so holes split the spans.
    std::vector<double> xs = CrossingsAt(rings, cy);
    double widest = 0;
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
        double from = xs[i], to = xs[i + 1];
        if (clip) from = std::max(from, 0.0), to = std::min(to, width);
        // The centroid itself when it is inside; an L-shaped parcel's lies outside.
        if (from <= cx && cx <= to) {
            x = cx, y = cy;
            return true;
        }
        // Otherwise the label goes at the middle of the widest span clipped to the picture width.
        // It fails when no span has width.
        if (to - from > widest) widest = to - from, x = (from + to) / 2;
    }
    y = cy;
    return widest > 0;
}

// A white halo at 85% opacity goes under the line, 4 pixels wider than it. Then comes a hatch for
// filled areas, then the line on top. A point gets a 3-pixel halo ring around its filled circle.
void MapCanvas::DrawHighlight(const Geometry& g, const DrawStyle& s, Painter& out) const {
    Look halo;
    halo.Stroke = true;
    halo.StrokeColour = HostColour(255, 255, 255);
    halo.StrokeOpacity = 0.85;
    halo.RoundJoin = true;
    switch (g.Type) {
    case GeometryType::Point:
    case GeometryType::OrientedPoint:
        halo.StrokeWidth = 3;
        halo.Fill = true;
        halo.FillColour = s.LineColour;
        out.Circle(Px(g.Origin.X), Py(g.Origin.Y), s.PointRadius, halo);
        return;
    case GeometryType::TextPoint: Draw(g, s, out); return;
    case GeometryType::Collection:
        for (auto& m : g.Members) DrawHighlight(m, s, out);
        return;
    default: break;
    }
    FPath.clear();
    PathOf(g, FPath);
    if (FPath.empty()) return;
    // A line width of 0 or less still draws a 1-pixel line here.
    const double weight = std::max(s.LineWidth, 1.0);
    halo.StrokeWidth = weight + 4;
    out.Path(FPath, halo);
    if (HostGeometryTypeOf(g.Type) == gtAreal && s.Filled) {
        PathData hatch;
        HatchLines(FPath, 8, FView.Width() * FScale + FLeft, FView.Height() * FScale + FTop, hatch);
        if (!hatch.empty()) {
            Look h;
            h.Stroke = true;
            h.StrokeColour = s.FillColour;
            h.StrokeOpacity = 0.6;
            h.StrokeWidth = 1;
            out.Path(hatch, h);
        }
    }
    Look line;
    line.Stroke = true;
    line.StrokeColour = s.LineColour;
    line.StrokeWidth = weight;
    if (s.Dashed) line.Dash = 6, line.Gap = 3;
    line.RoundJoin = true;
    out.Path(FPath, line);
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
    FPath.clear();
    PathOf(g, FPath);
    const bool areal = HostGeometryTypeOf(g.Type) == gtAreal;
    // The envelope is computed only when an area symbol will use it. The symbol goes at the
    // envelope's centre, not the centroid.
    DrawOutline(FPath, areal, areal && s.AreaSymbolOn ? Envelope(g) : Rect(), s, out);
}

void MapCanvas::DrawOutline(const PathData& path, bool areal, const Rect& e, const FeatureStyle& s,
                            Painter& out) const {
    if (!areal) {
        DrawOutline(path, false, s.Line, out);
        return;
    }
    DrawOutline(path, true, s.Area, out);
    if (s.AreaSymbolOn) {
        const double cx = Px((e.MinX + e.MaxX) / 2), cy = Py((e.MinY + e.MaxY) / 2);
        DrawMark(s.AreaSymbol, cx, cy, out);
        // When the canvas collects area symbols, the square the symbol covers in pixels is
        // recorded.
        if (AreaSymbols) {
            const double r = s.AreaSymbol.SizePx / 2;
            AreaSymbols->push_back({cx - r, cy - r, cx + r, cy + r, true});
        }
    }
}

void MapCanvas::DrawMark(const PointMark& m, double cx, double cy, Painter& out) const {
    const double r = m.SizePx / 2;
    switch (m.What) {
    case PointMark::Dot: out.Circle(cx, cy, r, FillOnly(m.Colour)); return;
    case PointMark::Square: out.Box(cx - r, cy - r, m.SizePx, m.SizePx, FillOnly(m.Colour)); return;
    case PointMark::Symbol: break;
    }
    // A symbol mark without a drawing shows a red "?" centred on the point.
    if (!m.Drawing) {
        TextAt(cx, cy + 4, "?", 12, HostColour(192, 0, 0), 0, true, out);
        return;
    }
    std::vector<double> xy;
    // Symbol coordinates are in units of half the mark's size, with y pointing up, hence the
    // minus. Discs and areas are filled, other shapes stroked. A trailing odd coordinate is
    // ignored.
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

// The swatch is 40 pixels wide and SwatchHeight tall, drawn at scale 1 from (left, top). The area
// band and text box are symmetric about mid-height, while marks and text are placed directly in
// picture pixels.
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
        // Lowering the baseline by 0.35 of the text size centres "Abc" vertically on the row.
        TextAt(left + w / 2, top + mid + s.TextPx * 0.35, "Abc", s.TextPx, s.TextColour, 0, true,
               out);
    }
}

void MapCanvas::ArcTo(const Geometry& a, PathData& d) const {
    PathStep s;
    s.What = PathStep::Arc;
    // The radius is scaled to pixels. The centre is stored in pixels as well.
    s.Radius = ArcRadius(a) * FScale;
    s.CentreX = Px(a.Centre.X);
    s.CentreY = Py(a.Centre.Y);
    // The picture's y axis points down, so counter-clockwise becomes SVG's sweep 1.
    s.Sweep = !ArcIsClockwise(a);
    // An SVG arc cannot start and end at the same point. A full circle therefore first goes to the
    // opposite point, 2 * centre - start: with centre (5,5) and start (8,5), that is (2,5). The
    // second half then returns to the end.
    if (a.Start.X == a.End.X && a.Start.Y == a.End.Y) { // a full circle in two halves
        s.X = Px(2 * a.Centre.X - a.Start.X);
        s.Y = Py(2 * a.Centre.Y - a.Start.Y);
        d.push_back(s);
    }
    // The large flag stays off for full circles, whose halves are each exactly 180 degrees.
    s.Large = ArcIsLarge(a) && !(a.Start == a.End);
    s.X = Px(a.End.X);
    s.Y = Py(a.End.Y);
    d.push_back(s);
}

} // namespace sim
