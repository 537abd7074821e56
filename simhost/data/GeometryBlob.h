#pragma once
// GeoPackage geometry blobs for the host's geometry model.
//
// A blob is the standard GeoPackage binary header (magic "GP", version 0,
// flags, srs id, an XY envelope except for points) followed by ISO WKB, little
// endian, with the Z variants (type + 1000) when any Z is not 0. The standard
// shapes map to standard WKB, so GIS tools read them:
//   Point -> Point              Line, Polyline -> LineString
//   Polygon -> Polygon (ring closed)      Arc -> CircularString (start, middle, end)
//   CompositePolyline -> CompoundCurve    CompositePolygon -> CurvePolygon (one ring)
//   Boundary -> Polygon when all rings are polygons, else CurvePolygon
//   Collection -> GeometryCollection
// Reading back: a LineString of exactly two points is a Line; a Polygon of one
// ring is a Polygon, of several a Boundary; rings come back closed (a composite
// ring that was open gets a closing Line member); Multi* types and MultiCurve /
// MultiSurface become Collections.
//
// Host-only shapes (Rectangle, OrientedPoint, TextPoint, and any composite,
// boundary or collection holding one) are written as an ExtendedGeoPackageBinary
// (flags bit 5) with the extension code "KVHG", registered per column in
// gpkg_extensions as "kv_host_geometry". After the code follows WKB in which,
// besides the standard types, four private type codes may occur (always XYZ,
// little or big endian as marked):
//   19001 Rectangle      origin x y z, width, height, rotation (doubles)
//   19002 OrientedPoint  origin x y z, orientation i j k (doubles)
//   19003 TextPoint      origin x y z, rotation (double), alignment, format (bytes),
//                        text length (uint32) and UTF-8 text
//   19004 Boundary       uint32 ring count, then each ring as a geometry of this stream
// Readers that do not know the extension see no geometry for those rows.
#include "simhost/data/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

using Blob = std::vector<std::uint8_t>;

inline constexpr char kHostGeometryExtension[] = "kv_host_geometry";

// True when the geometry needs the extension (it holds a host-only shape).
bool NeedsHostExtension(const Geometry& g);

Blob EncodeGeometryBlob(const Geometry& g, int srsId);
// Throws kv::Error "geometry blob is damaged: ..." for anything that is not a valid blob.
// An empty geometry (flags bit 4) reads as an empty Collection.
Geometry DecodeGeometryBlob(const std::uint8_t* data, std::size_t size, int* srsId = nullptr);
inline Geometry DecodeGeometryBlob(const Blob& b, int* srsId = nullptr) {
    return DecodeGeometryBlob(b.data(), b.size(), srsId);
}
// The coordinates of a blob holding one line string or polygon of standard WKB (what most
// feature tables hold), read without building a Geometry: x, y pairs in `xy`, the number
// of points of each ring (a line: one) in `rings`; `areal` tells a polygon. False when the
// blob holds another shape or is not sound: DecodeGeometryBlob reads it then (or says
// what is wrong). The polygon decodes to a Polygon or a Boundary of these rings, the line
// to a Line or Polyline of these points.
bool ReadPlainShape(const std::uint8_t* data, std::size_t size, bool& areal,
                    std::vector<double>& xy, std::vector<std::uint32_t>& rings);
// The extent from the header's envelope when it has one, else from the decoded geometry.
Rect BlobEnvelope(const std::uint8_t* data, std::size_t size);
// The srs id in a GeoPackage blob's header (flags bit 0: little endian), read without
// decoding anything else; nullopt when the bytes begin with no such header.
std::optional<int> BlobHeaderSrsId(const std::uint8_t* data, std::size_t size);

// Plain ISO WKB (the part after the header); host-only shapes use the private codes.
Blob EncodeWkb(const Geometry& g);
Geometry DecodeWkb(const std::uint8_t* data, std::size_t size, bool allowHostTypes);

} // namespace sim
