#pragma once
// The parcels a search found as a layer that GDAL and QGIS open: a GeoPackage (feature
// table with gpkg_contents, gpkg_geometry_columns, its coordinate system's row and the
// R-tree, written by the warehouse's own GeoPackage writer) or a GeoJSON file.
//
// GeoJSON is written in WGS 84 longitude/latitude (RFC 7946), transformed from the
// parcels' system by the host's coordinate operation: the format allows no other system,
// and the old "crs" member is ignored by current readers, which would put the parcels
// somewhere off the coast of Africa. The GeoPackage keeps the parcels' own system.
#include "tools/kvhost/ParcelQuery.h"

#include <string>
#include <vector>

namespace sim::kvhost {

// Writes `hits` (KG, number, GB, EZ as found, the area "FLAECHE" and the zoning classes
// "WIDMUNG", one text per parcel in `zoning`) to `path`; .gpkg or .geojson/.json decides
// the format (a usage error otherwise). An existing file is replaced.
void WriteHitsLayer(const std::string& path, const ParcelHits& hits,
                    const std::vector<std::string>& zoning);

// The zoning classes of a parcel through the search window's zoning assignment, each
// once, joined by "; " ("" when the assignment is incomplete or it has none).
std::string ZoningClassesOf(const Session& session, const Value& kg, const Value& number);

// Fails with a usage error when `path` names no format the export writes.
void CheckExportPath(const std::string& path);

} // namespace sim::kvhost
