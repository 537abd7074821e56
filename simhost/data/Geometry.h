#pragma once
// The stand-in host's geometry model: plain values for the twelve host
// geometry types, holding exactly what the host's geometry objects answer
// (points collections, origin, width/height/rotation, exterior and holes,
// members, arc start/end/centre/normal, orientation, text and its codes).
// The automation objects are thin wrappers around one `Geometry` each.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct Point3 {
    double X = 0, Y = 0, Z = 0;
    bool operator==(const Point3&) const = default;
};

struct Vector3 {
    double I = 0, J = 0, K = 0;
    bool operator==(const Vector3&) const = default;
};

// Axis-parallel extent; empty until widened the first time.
struct Rect {
    double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
    bool Valid = false;
    void Widen(double x, double y);
    void Widen(const Rect& r);
    bool Intersects(const Rect& r) const;
    double Width() const { return MaxX - MinX; }
    double Height() const { return MaxY - MinY; }
};

enum class GeometryType : std::uint8_t {
    Point,
    OrientedPoint,
    TextPoint,
    Line,
    Polyline,
    Polygon,
    Rectangle,
    Arc,
    CompositePolyline,
    CompositePolygon,
    Boundary,
    Collection
};

// The host's late-bound "Type" text: "PolygonGeometry", "GeometryCollection", ...
const char* TypeName(GeometryType type);
// False for a text that names no host geometry type (exact, letter case counts).
bool TypeFromName(std::string_view name, GeometryType& type);

// Host geometry type codes (tables, geometry-field subtypes); the kind is the code modulo 10.
enum HostGeometryType : int {
    gtNone = -1,
    gtLinear = 1,
    gtAreal = 2,
    gtAnySpatial = 3,
    gtCoverage = 4,
    gtGraphicsText = 5,
    gtPoint = 10
};
// The code a single geometry of this type belongs to (a collection is "any spatial").
int HostGeometryTypeOf(GeometryType type);

// One host geometry. Which members carry data depends on `Type`:
//   Point, OrientedPoint, TextPoint: Origin (+ Orientation, + Text/Rotation/Alignment/Format)
//   Line: Start, End             Polyline, Polygon: Points (a polygon may repeat its first point)
//   Rectangle: Origin, Width, Height, Rotation
//   Arc: Start, End, Centre, Normal (Normal.K < 0: clockwise, else counter-clockwise);
//        radius and the greater-than-half-circle flag follow from these (ArcRadius, ArcIsLarge)
//   CompositePolyline, CompositePolygon: Members (Line, Polyline or Arc, end to end)
//   Boundary: Members[0] is the exterior, Members[1..] the holes (Polygon, Rectangle or
//             CompositePolygon each)
//   Collection: Members of any type
struct Geometry {
    GeometryType Type = GeometryType::Point;
    Point3 Origin;
    Point3 Start, End, Centre;
    Vector3 Normal{0, 0, 1};
    Vector3 Orientation{1, 0, 0};
    double Width = 0, Height = 0;
    double Rotation = 0; // degrees, counter-clockwise from the easting axis
    std::string Text;
    std::uint8_t Alignment = 0, Format = 0; // the text point's two small codes
    std::vector<Point3> Points;
    std::vector<Geometry> Members;

    bool operator==(const Geometry&) const = default;
};

Geometry MakePoint(double x, double y, double z = 0);
Geometry MakeOrientedPoint(const Point3& origin, double i, double j, double k = 0);
Geometry MakeTextPoint(const Point3& origin, std::string text, double rotation,
                       std::uint8_t alignment = 0, std::uint8_t format = 0);
Geometry MakeLine(const Point3& start, const Point3& end);
Geometry MakePolyline(std::vector<Point3> points);
Geometry MakePolygon(std::vector<Point3> points);
Geometry MakeRectangle(const Point3& origin, double width, double height, double rotation = 0);
// An arc from start to end around centre; throws kv::Error when start and end are not
// (nearly) equally far from the centre.
Geometry MakeArc(const Point3& start, const Point3& end, const Point3& centre, bool clockwise);
// The arc through three points; throws kv::Error when they are collinear.
Geometry MakeArcThrough(const Point3& start, const Point3& mid, const Point3& end);
Geometry MakeCompositePolyline(std::vector<Geometry> members);
Geometry MakeCompositePolygon(std::vector<Geometry> members);
Geometry MakeBoundary(Geometry exterior, std::vector<Geometry> holes);
Geometry MakeCollection(std::vector<Geometry> members);

// Direction of (dx, dy) in degrees, 0 <= a < 360, counter-clockwise from the easting axis.
double DirectionAngle(double dx, double dy);

double ArcRadius(const Geometry& arc);
bool ArcIsClockwise(const Geometry& arc);
// Sweep in degrees (0 < sweep <= 360; a closed arc sweeps the full circle).
double ArcSweep(const Geometry& arc);
bool ArcIsLarge(const Geometry& arc); // spans more than a half circle
Point3 ArcMidPoint(const Geometry& arc);

// The five corners (first repeated) of a rectangle, rotated about its origin.
std::vector<Point3> RectangleCorners(const Geometry& rect);

// Exact extent (arcs by their circle's extremes within the sweep); invalid when empty.
Rect Envelope(const Geometry& g);
// True when any coordinate of the geometry has a Z other than 0.
bool HasZ(const Geometry& g);

} // namespace sim
