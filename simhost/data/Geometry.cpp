/*
 * Implements the plain-value geometry model: one constructor per geometry type, the mapping
 * between types, their host names and host codes, and the arc, rectangle and extent arithmetic. An
 * arc is held as start, end, centre and a normal whose K sign gives its direction. Sweep, midpoint
 * and extent are all derived from angles that DirectionAngle measures in degrees, so every arc
 * helper shares one 0 to 360 convention. Envelope walks a geometry recursively through WidenBy and
 * widens a Rect that stays invalid until its first point arrives.
 */
#include "simhost/data/Geometry.h"

#include "platform/base/Error.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {

namespace {

// Degrees per radian; dividing a degree value by it gives radians.
constexpr double kDeg = 180.0 / std::numbers::pi;

// Indexed by the GeometryType value, so the order of these names must match the enum's order
// exactly.
const char* const kTypeNames[] = {"PointGeometry",
                                  "OrientedPointGeometry",
                                  "TextPointGeometry",
                                  "LineGeometry",
                                  "PolylineGeometry",
                                  "PolygonGeometry",
                                  "RectangleGeometry",
                                  "ArcGeometry",
                                  "CompositePolylineGeometry",
                                  "CompositePolygonGeometry",
                                  "BoundaryGeometry",
                                  "GeometryCollection"};

} // namespace

double DirectionAngle(double dx, double dy) {
    // atan2 gives (-180, 180]; for example dx = 0, dy = -1 gives -90, which the next line turns
    // into 270.
    double a = std::atan2(dy, dx) * kDeg;
    if (a < 0) a += 360;
    // A tiny negative angle plus 360 can round to exactly 360 in double arithmetic, which this
    // folds back to 0 to keep the range half-open.
    if (a >= 360) a -= 360;
    return a;
}

void Rect::Widen(double x, double y) {
    // The first point sets both min and max, so the default zeros never take part in the extent.
    // Without this, widening by (5, 5) would give 0..5 instead of 5..5.
    if (!Valid) {
        MinX = MaxX = x;
        MinY = MaxY = y;
        Valid = true;
        return;
    }
    MinX = std::min(MinX, x);
    MaxX = std::max(MaxX, x);
    MinY = std::min(MinY, y);
    MaxY = std::max(MaxY, y);
}

void Rect::Widen(const Rect& r) {
    // An invalid rectangle adds nothing; otherwise widening by its two opposite corners covers it
    // entirely.
    if (!r.Valid) return;
    Widen(r.MinX, r.MinY);
    Widen(r.MaxX, r.MaxY);
}

bool Rect::Intersects(const Rect& r) const {
    // Closed intervals: rectangles that only touch along an edge or at a corner count as
    // intersecting. An invalid rectangle never intersects anything.
    return Valid && r.Valid && MinX <= r.MaxX && r.MinX <= MaxX && MinY <= r.MaxY && r.MinY <= MaxY;
}

const char* TypeName(GeometryType type) {
    return kTypeNames[static_cast<int>(type)];
}

bool TypeFromName(std::string_view name, GeometryType& type) {
    // Twelve is the number of entries in kTypeNames and of GeometryType enumerators.
    for (int i = 0; i < 12; ++i) {
        if (name == kTypeNames[i]) {
            type = static_cast<GeometryType>(i);
            return true;
        }
    }
    return false;
}

int HostGeometryTypeOf(GeometryType type) {
    switch (type) {
    case GeometryType::Point:
    case GeometryType::OrientedPoint: return gtPoint;
    case GeometryType::TextPoint: return gtGraphicsText;
    case GeometryType::Line:
    case GeometryType::Polyline:
    case GeometryType::Arc:
    case GeometryType::CompositePolyline: return gtLinear;
    case GeometryType::Polygon:
    case GeometryType::Rectangle:
    case GeometryType::CompositePolygon:
    case GeometryType::Boundary: return gtAreal;
    case GeometryType::Collection: return gtAnySpatial;
    }
    // Reached only for a value outside the named enumerators.
    return gtAnySpatial;
}

Geometry MakePoint(double x, double y, double z) {
    Geometry g;
    g.Type = GeometryType::Point;
    g.Origin = {x, y, z};
    return g;
}

Geometry MakeOrientedPoint(const Point3& origin, double i, double j, double k) {
    Geometry g;
    g.Type = GeometryType::OrientedPoint;
    g.Origin = origin;
    g.Orientation = {i, j, k};
    return g;
}

Geometry MakeTextPoint(const Point3& origin, std::string text, double rotation,
                       std::uint8_t alignment, std::uint8_t format) {
    Geometry g;
    g.Type = GeometryType::TextPoint;
    g.Origin = origin;
    g.Text = std::move(text);
    g.Rotation = rotation;
    g.Alignment = alignment;
    g.Format = format;
    return g;
}

Geometry MakeLine(const Point3& start, const Point3& end) {
    Geometry g;
    g.Type = GeometryType::Line;
    g.Start = start;
    g.End = end;
    return g;
}

Geometry MakePolyline(std::vector<Point3> points) {
    Geometry g;
    g.Type = GeometryType::Polyline;
    g.Points = std::move(points);
    return g;
}

Geometry MakePolygon(std::vector<Point3> points) {
    Geometry g;
    g.Type = GeometryType::Polygon;
    g.Points = std::move(points);
    return g;
}

Geometry MakeRectangle(const Point3& origin, double width, double height, double rotation) {
    Geometry g;
    g.Type = GeometryType::Rectangle;
    g.Origin = origin;
    g.Width = width;
    g.Height = height;
    g.Rotation = rotation;
    return g;
}

Geometry MakeArc(const Point3& start, const Point3& end, const Point3& centre, bool clockwise) {
    double r1 = std::hypot(start.X - centre.X, start.Y - centre.Y);
    double r2 = std::hypot(end.X - centre.X, end.Y - centre.Y);
    // The tolerance is relative to the radius, with at least 1e-6 absolute for radii below 1; for
    // a radius of 1000, the two distances may differ by up to 0.001. A start on the centre (r1 =
    // 0) is rejected.
    if (r1 <= 0 || std::fabs(r1 - r2) > 1e-6 * std::max(1.0, r1))
        throw kv::Error("arc: start and end are not on one circle around the centre");
    Geometry g;
    g.Type = GeometryType::Arc;
    g.Start = start;
    g.End = end;
    // The centre takes the start's Z, so the arc lies in one horizontal plane.
    g.Centre = {centre.X, centre.Y, start.Z};
    g.Normal = {0, 0, clockwise ? -1.0 : 1.0};
    return g;
}

Geometry MakeArcThrough(const Point3& a, const Point3& m, const Point3& b) {
    // Start and end coincide in XY, so the three-point formula below would have no unique answer;
    // the arc is taken as a counter-clockwise full circle.
    if (a.X == b.X && a.Y == b.Y) {
        // A full circle: the middle point lies opposite the start.
        Point3 c{(a.X + m.X) / 2, (a.Y + m.Y) / 2, a.Z};
        return MakeArc(a, b, c, false);
    }
    // Twice the signed area term of the circumcentre formula; it is zero for collinear points. For
    // a = (0,0), m = (1,1), b = (2,0), d = -4, which gives centre (1,0).
    double d = 2 * (a.X * (m.Y - b.Y) + m.X * (b.Y - a.Y) + b.X * (a.Y - m.Y));
    double scale = std::max({std::fabs(a.X - b.X), std::fabs(a.Y - b.Y), 1.0});
    // The collinearity threshold scales with the squared chord length (at least 1), so the test
    // behaves alike for small and large coordinates.
    if (std::fabs(d) < 1e-12 * scale * scale)
        throw kv::Error("arc: the three points lie on one line");
    double a2 = a.X * a.X + a.Y * a.Y, m2 = m.X * m.X + m.Y * m.Y, b2 = b.X * b.X + b.Y * b.Y;
    Point3 c{(a2 * (m.Y - b.Y) + m2 * (b.Y - a.Y) + b2 * (a.Y - m.Y)) / d,
             (a2 * (b.X - m.X) + m2 * (a.X - b.X) + b2 * (m.X - a.X)) / d, a.Z};
    // Clockwise when the middle point lies left of the chord a -> b.
    double cross = (b.X - a.X) * (m.Y - a.Y) - (b.Y - a.Y) * (m.X - a.X);
    Geometry g;
    g.Type = GeometryType::Arc;
    g.Start = a;
    g.End = b;
    g.Centre = c;
    // In the example above, cross = 2 > 0, so the arc over (1,1) runs clockwise from (0,0) to
    // (2,0).
    g.Normal = {0, 0, cross > 0 ? -1.0 : 1.0};
    return g;
}

Geometry MakeCompositePolyline(std::vector<Geometry> members) {
    Geometry g;
    g.Type = GeometryType::CompositePolyline;
    g.Members = std::move(members);
    return g;
}

Geometry MakeCompositePolygon(std::vector<Geometry> members) {
    Geometry g;
    g.Type = GeometryType::CompositePolygon;
    g.Members = std::move(members);
    return g;
}

Geometry MakeBoundary(Geometry exterior, std::vector<Geometry> holes) {
    Geometry g;
    g.Type = GeometryType::Boundary;
    g.Members.reserve(holes.size() + 1);
    g.Members.push_back(std::move(exterior));
    for (auto& h : holes) g.Members.push_back(std::move(h));
    return g;
}

Geometry MakeCollection(std::vector<Geometry> members) {
    Geometry g;
    g.Type = GeometryType::Collection;
    g.Members = std::move(members);
    return g;
}

double ArcRadius(const Geometry& arc) {
    return std::hypot(arc.Start.X - arc.Centre.X, arc.Start.Y - arc.Centre.Y);
}

bool ArcIsClockwise(const Geometry& arc) {
    return arc.Normal.K < 0;
}

double ArcSweep(const Geometry& arc) {
    double a0 = DirectionAngle(arc.Start.X - arc.Centre.X, arc.Start.Y - arc.Centre.Y);
    double a1 = DirectionAngle(arc.End.X - arc.Centre.X, arc.End.Y - arc.Centre.Y);
    // For a counter-clockwise arc from 350 to 10 degrees, 10 - 350 = -340 becomes 20. When start
    // equals end the difference is 0 and becomes 360, the full circle.
    double sweep = ArcIsClockwise(arc) ? a0 - a1 : a1 - a0;
    if (sweep <= 0) sweep += 360;
    return sweep;
}

bool ArcIsLarge(const Geometry& arc) {
    return ArcSweep(arc) > 180;
}

Point3 ArcMidPoint(const Geometry& arc) {
    double a0 = DirectionAngle(arc.Start.X - arc.Centre.X, arc.Start.Y - arc.Centre.Y);
    double half = ArcSweep(arc) / 2;
    // Half the sweep from the start in the arc's own direction. For the clockwise arc from (0,0)
    // to (2,0) around (1,0), a0 = 180 and the sweep is 180, so the angle is 90 and the midpoint is
    // (1,1).
    double a = (ArcIsClockwise(arc) ? a0 - half : a0 + half) / kDeg;
    double r = ArcRadius(arc);
    return {arc.Centre.X + r * std::cos(a), arc.Centre.Y + r * std::sin(a), arc.Start.Z};
}

std::vector<Point3> RectangleCorners(const Geometry& rect) {
    // The corner offsets are rotated about the origin by the standard rotation matrix; the fifth
    // corner repeats the first, so the ring is closed.
    double phi = rect.Rotation / kDeg;
    double c = std::cos(phi), s = std::sin(phi);
    const double v[5][2] = {
        {0, 0}, {rect.Width, 0}, {rect.Width, rect.Height}, {0, rect.Height}, {0, 0}};
    std::vector<Point3> out;
    out.reserve(5);
    for (auto& p : v)
        out.push_back({rect.Origin.X + p[0] * c - p[1] * s, rect.Origin.Y + p[0] * s + p[1] * c,
                       rect.Origin.Z});
    return out;
}

namespace {

void WidenArc(Rect& r, const Geometry& arc) {
    // Both end points always belong to the extent; the circle's axis extremes are added below only
    // when the sweep passes them.
    r.Widen(arc.Start.X, arc.Start.Y);
    r.Widen(arc.End.X, arc.End.Y);
    double radius = ArcRadius(arc);
    double a0 = DirectionAngle(arc.Start.X - arc.Centre.X, arc.Start.Y - arc.Centre.Y);
    double sweep = ArcSweep(arc);
    // Walk counter-clockwise from the arc's lower angle over its sweep.
    double from = ArcIsClockwise(arc) ? a0 - sweep : a0;
    for (int k = -1; k <= 4; ++k) {
        double quadrant = k * 90.0;
        // rel is the quadrant angle measured counter-clockwise from `from`, reduced to [0, 360).
        // For from = 350 and sweep 20, quadrant 0 gives rel = 10 ≤ 20, so the point (cx + r, cy)
        // widens the extent.
        double rel = quadrant - from;
        while (rel < 0) rel += 360;
        while (rel >= 360) rel -= 360;
        if (rel <= sweep) {
            double a = quadrant / kDeg;
            r.Widen(arc.Centre.X + radius * std::cos(a), arc.Centre.Y + radius * std::sin(a));
        }
    }
}

void WidenBy(Rect& r, const Geometry& g) {
    switch (g.Type) {
    case GeometryType::Point:
    case GeometryType::OrientedPoint:
    case GeometryType::TextPoint: r.Widen(g.Origin.X, g.Origin.Y); break;
    case GeometryType::Line:
        r.Widen(g.Start.X, g.Start.Y);
        r.Widen(g.End.X, g.End.Y);
        break;
    case GeometryType::Polyline:
    case GeometryType::Polygon:
        for (auto& p : g.Points) r.Widen(p.X, p.Y);
        break;
    case GeometryType::Rectangle:
        for (auto& p : RectangleCorners(g)) r.Widen(p.X, p.Y);
        break;
    case GeometryType::Arc: WidenArc(r, g); break;
    case GeometryType::CompositePolyline:
    case GeometryType::CompositePolygon:
    case GeometryType::Boundary:
    case GeometryType::Collection:
        // Composites, boundaries and collections recurse into their members; an empty member list
        // leaves the rectangle unchanged.
        for (auto& m : g.Members) WidenBy(r, m);
        break;
    }
}

} // namespace

Rect Envelope(const Geometry& g) {
    // Stays invalid when the geometry contributes no point, for example an empty polyline or
    // collection.
    Rect r;
    WidenBy(r, g);
    return r;
}

bool HasZ(const Geometry& g) {
    // Any non-zero Z in the fixed points, the point list or, recursively, the members counts.
    if (g.Origin.Z != 0 || g.Start.Z != 0 || g.End.Z != 0) return true;
    for (auto& p : g.Points)
        if (p.Z != 0) return true;
    for (auto& m : g.Members)
        if (HasZ(m)) return true;
    return false;
}

} // namespace sim
