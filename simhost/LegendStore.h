#pragma once
// The legend world in GeoWorkspace files and export files: legends, entries,
// styles, ranges, unique values, colour schemes, symbols and style definitions
// as JSON. Every object is written as {"Type": <its type text>, <property>: value,
// ...}; objects inside are nested the same way, arrays as {"Array": [...],
// "LBound": n}, fonts as {"Font": {...}}, dates as {"Date": n}. An entry's
// recordset is written as the name of its query ({"Query": name}) and bound again
// on reading when the document has a query of that name.
//
// In a GeoWorkspace file, each map view keeps its legend under "legend"; the
// named legends are the top-level "legends" (an array) and the master legend
// "masterLegend", each {"name": ..., "entries": [...]}. The top-level "hostVersion"
// (optional) is the version text of the host whose legend model the entries are in
// (TGeoWorkspace::HostVersion; see LegendModel.h): a host of the other model shows
// them converted into its own.
#include "simhost/ComApplication.h"

#include <string>
#include <vector>

namespace sim {

struct Workspace;

std::string LegendToJson(const TLegend& legend);
// Fills `legend` (its entries replaced) from JSON text; failures name `where`.
// `doc` (may be null) binds entries to its queries.
void LegendFromJson(TLegend& legend, const std::string& json, const std::string& where,
                    const TGeoWorkspace* doc);

// Legend entries alone (the export file of the legend entry commands), with the
// version text of the host whose model they are in when `hostVersion` is given;
// reading gives that version in `hostVersion` ("" when the file names none).
std::string EntriesToJson(const std::vector<ole::ComPtr<ole::IDispatch>>& entries,
                          const std::string& hostVersion = {});
std::vector<ole::ComPtr<ole::IDispatch>> EntriesFromJson(const std::string& json,
                                                         const std::string& where,
                                                         const TGeoWorkspace* doc,
                                                         std::string* hostVersion = nullptr);

// The legends of a document built from `ws` (map windows in file order).
void LoadLegendWorld(TGeoWorkspace& doc, const Workspace& ws, const std::string& file);
// Writes the document's legends into `ws` (keeping everything else of it).
void StoreLegendWorld(const TGeoWorkspace& doc, Workspace& ws);
// Saves the document's legend world (and the queries imported by the query command)
// into the GeoWorkspace file `path`: the file
// the document was read from (or, when it was made in code, `path` itself) is the
// base whose other contents stay as they are.
void SaveLegendWorld(const TGeoWorkspace& doc, const std::string& path);
// The "hostVersion" of a GeoWorkspace file ("" when it names none); fails as opening does.
std::string HostVersionOfFile(const std::string& path);

} // namespace sim
