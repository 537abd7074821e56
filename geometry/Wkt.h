#pragma once
// A small reader of well-known text for rings and polygons, straight or with
// circular arcs, and the step that puts such a polygon into a polygon array.
#include "geometry/PolyArray.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kv {

struct TWktPunkt {
    double Rechts;
    double Hoch;
};

// A piece of a ring: a straight run through its points, or (Bogen) a chain of
// circular arcs, each through three points (start, middle, end), ends shared.
struct TWktStueck {
    bool Bogen;
    std::vector<TWktPunkt> Punkte;
};

// A closed ring: the pieces join end to start, the last ends where the first begins.
struct TWktRing {
    std::vector<TWktStueck> Stuecke;
};

// The exterior ring first, then the holes.
struct TWktPolygon {
    std::vector<TWktRing> Ringe;
};

// Reads POLYGON, CURVEPOLYGON, or one ring given as LINEARRING, LINESTRING,
// CIRCULARSTRING or COMPOUNDCURVE (keywords in any letter case, two coordinates
// per point, '.' as decimal separator). Throws kv::Error naming the column of the
// first fault.
TWktPolygon LiesWktPolygon(std::string_view text);

// Stores the polygon in polys, whose point array must be assigned: the exterior
// ring followed by its holes, chained as the geometry loader chains a boundary
// (LochIndex, MutterIndex), each ring's rectangle and Flaeche (holes subtracted
// from the exterior), orientation as given. Arcs are stroked within ToleranzBogen
// and, if polys has an arc table, recorded there for exact areas. Returns the
// index of the exterior polygon.
int LadeWktPolygon(const TWktPolygon& Polygon, TPolyArray& polys, std::int32_t UserFlag,
                   double ToleranzBogen = 0.001);

} // namespace kv
