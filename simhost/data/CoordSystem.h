#pragma once
// Coordinate operations of the stand-in host, done by PROJ with EPSG codes.
// Coordinates are always easting/northing (x = Rechts, y = Hoch; longitude,
// latitude for geographic systems), whatever axis order the EPSG entry has.
#include "simhost/data/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>

namespace sim {

class Recordset;

// The host's 16-bit coordinate-system code of a connection or workspace: the
// EPSG code itself (31255 for MGI / Austria GK Central, the M31 zone; 3416 for
// ETRS89 / Austria Lambert; 4326 for WGS 84). Every EPSG coordinate system code
// lies in 1..32767; codes outside (other registries) have no host code. 0 means
// "not set".
std::int16_t HostCsCode(int epsg);       // throws kv::Error for an EPSG code without one
int EpsgOfHostCsCode(std::int16_t code); // throws kv::Error for an unknown code

// The EPSG entry's name ("MGI / Austria GK M31") and its WKT (for gpkg_spatial_ref_sys);
// throws kv::Error "EPSG:n is not a known coordinate system".
std::string CoordinateSystemName(int epsg);
std::string CoordinateSystemWkt(int epsg);
bool IsGeographic(int epsg);

// A transformation between two EPSG systems. Moving it is cheap; it is not for
// use by two threads at once.
class CoordinateOperation {
public:
    // Throws kv::Error when PROJ finds no operation between the two.
    CoordinateOperation(int sourceEpsg, int targetEpsg);
    CoordinateOperation(CoordinateOperation&&) noexcept;
    CoordinateOperation& operator=(CoordinateOperation&&) noexcept;
    ~CoordinateOperation();

    int Source() const { return FSource; }
    int Target() const { return FTarget; }
    bool IsIdentity() const { return FSource == FTarget; }

    // Throws kv::Error when the point cannot be transformed.
    Point3 Transform(const Point3& p) const;
    // Every coordinate of the geometry. Rectangles keep their shape: origin and the
    // two edge ends are transformed, giving the new width, height and rotation; the
    // directions of oriented points and text rotations turn with the local grid;
    // arcs are rebuilt through their transformed start, middle and end.
    void Transform(Geometry& g) const;
    Rect Transform(const Rect& r) const; // the extent of the transformed rectangle

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
    int FSource, FTarget;
};

// A recordset whose geometry field `geometryField` delivers its blobs transformed
// into `targetEpsg` (the field's SrsId tells the source system); other fields pass
// through. Rows are transformed as they are read.
std::unique_ptr<Recordset> TransformRecordset(std::unique_ptr<Recordset> input, int geometryField,
                                              int targetEpsg);

} // namespace sim
