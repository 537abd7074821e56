#pragma once
// The GeoPackage spatial index (the standard R-tree extension, "gpkg_rtree_index"):
// a virtual R-tree table rtree_<table>_<column> holding each row's envelope, kept
// current by the standard triggers, so that other GIS programs read and update it
// and a map reads only the rows inside its view.
#include "simhost/data/Geometry.h"

#include <memory>
#include <string>
#include <string_view>

struct sqlite3;

namespace sim {

class Connection;
class Recordset;

// The SQL functions the standard triggers call (ST_MinX, ST_MaxX, ST_MinY, ST_MaxY,
// ST_IsEmpty on GeoPackage blobs); every connection that writes needs them.
void RegisterSpatialFunctions(sqlite3* db);

// Creates the index of a feature table's geometry column with its triggers and
// fills it from the rows already there; nothing happens when it exists.
void CreateSpatialIndex(Connection& c, const std::string& table, const std::string& column);
// The name of the R-tree table of that column, "" when it has none.
std::string SpatialIndexOf(Connection& c, std::string_view table, std::string_view column);

// True when `box` takes in at least half of `extent` (both in one system).
bool CoversMostOf(const Rect& box, const Rect& extent);

// An SQL condition on `table` meaning "the row's envelope may meet `box`" through its
// spatial index, "" when every row is a candidate: the table has no index, or the box
// covers most of the extent its metadata records (a plain scan is faster then). The
// index keeps single-precision envelopes rounded outwards: candidates are a superset
// of the rows that meet the box, never fewer.
std::string SpatialCondition(Connection& c, std::string_view table, const Rect& box);

// The rows of `table` meeting `filter` (as Connection::OpenTable) whose envelope may
// meet `box`, given in the system `boxEpsg` (0: the table's own).
std::unique_ptr<Recordset> OpenTableInside(Connection& c, std::string_view table,
                                           std::string_view filter, const Rect& box,
                                           int boxEpsg = 0);

} // namespace sim
