#pragma once
// GeoWorkspace files (*.gws): a JSON document naming the workspace, its
// coordinate system, warehouse connections, windows and query folders.
//
//   {
//     "name": "Demo", "version": "KVHost GeoWorkspace 1.0", "coordinateSystem": 31255,
//     "connections": [ { "name": "DKM", "type": "KVGDO.Access", "path": "dkm.gpkg",
//                        "coordinateSystem": 31255, "description": "..." },
//                      { "name": "WI", "type": "KVGDO.OracleR", "server": "host=/run/pg dbname=kv",
//                        "schema": "wi" } ],
//     "windows": [ { "type": "MapWindow", "caption": "Karte", "active": true,
//                    "mapView": { "zoom": [minX, minY, maxX, maxY],
//                                 "layers": [ { "connection": "DKM", "table": "DKM_GST" } ],
//                                 "legend": { ... } } },
//                  { "type": "DataWindow", "caption": "AZ", "connection": "DKM", "table": "AZ" } ],
//     "queryFolders": [ { "name": "Queries", "folders": [ ... ],
//                         "queries": [ { "name": "q", "description": "...", "connection": "DKM",
//                                        "sql": "SELECT ..." | "table": "DKM_GST" } ] },
//                       { "name": "Features", "queries": [] } ]
//   }
//
// Coordinate systems are EPSG codes. Paths are relative to the file (absolute ones
// are kept as they are). "layers" may be left out: the map view then shows every
// feature class of every connection. Keys this version does not know are kept
// and written back unchanged (per object), so files of later versions (legends,
// styles) survive a load and save; the map view's "legend" is kept as raw JSON.
#include "simhost/data/Geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace sim {

struct ConnectionDef {
    std::string Name;
    std::string Type = "KVGDO.Access";
    std::string Path; // as written in the file: relative to it
    int CoordinateSystem = 0;
    std::string Description;
    std::string Extra; // unknown keys, as a JSON object text ("" for none)
    // Server connections: a libpq connection text or service name (never a password)
    // and the owner whose tables plain names mean. Empty for GeoPackage files.
    std::string Server, Schema;
};

struct LayerRef {
    std::string Connection, Table;
    std::string Extra;
};

struct MapViewDef {
    std::optional<Rect> Zoom;
    std::vector<LayerRef> Layers; // empty: all feature classes of all connections
    std::string LegendJson;       // the legend, as JSON text ("" for none)
    std::string Extra;
};

inline constexpr char kMapWindow[] = "MapWindow";
inline constexpr char kDataWindow[] = "DataWindow";

struct WindowDef {
    std::string Type = kMapWindow; // "MapWindow" or "DataWindow"
    std::string Caption;
    bool Active = false;
    MapViewDef MapView;            // map windows
    std::string Connection, Table; // data windows
    std::string Extra;
};

struct QueryDef {
    std::string Name, Description;
    std::string Connection;
    std::string Sql;   // an SQL text on the connection, or
    std::string Table; // a whole feature class
    std::string Extra;
};

struct QueryFolder {
    std::string Name;
    std::vector<QueryFolder> Folders;
    std::vector<QueryDef> Queries;
    std::string Extra;
};

struct Workspace {
    std::string Name;
    std::string Version = "KVHost GeoWorkspace 1.0";
    int CoordinateSystem = 0;
    std::vector<ConnectionDef> Connections;
    std::vector<WindowDef> Windows;
    std::vector<QueryFolder> QueryFolders;
    std::string Extra;
};

// Throws kv::Error "FILE: /json/path: what is wrong" (or "FILE, line L, column C: ..."
// for broken JSON) for a file that cannot be read or does not describe a workspace.
Workspace LoadWorkspace(const std::string& path);
// Parses a workspace from text; `file` names it in error messages.
Workspace ParseWorkspace(const std::string& text, const std::string& file);
std::string WorkspaceToJson(const Workspace& ws);
void SaveWorkspace(const Workspace& ws, const std::string& path);

// A connection's GeoPackage path resolved against the workspace file's folder.
std::string ResolveConnectionPath(const std::string& workspaceFile, const ConnectionDef& c);
// The active window, or nullptr when none is active.
const WindowDef* ActiveWindow(const Workspace& ws);
// The connection of that name (exact), or nullptr.
const ConnectionDef* FindConnection(const Workspace& ws, std::string_view name);

} // namespace sim
