// kvhost info: what a GeoWorkspace holds.
#include "tools/kvhost/KvHost.h"
#include "tools/kvhost/Listing.h"

#include "host/HostIds.h"
#include "simhost/data/CoordSystem.h"
#include "simhost/data/PgWarehouse.h"
#include "simhost/data/WorkspaceFile.h"

#include <filesystem>

#include <ostream>

namespace sim::kvhost {

namespace {

// Unknown host geometry types, and types without geometry, are shown as "none".
std::string KindName(int hostType) {
    switch (hostType) {
    case host::GeometryType::Point: return "point";
    case host::GeometryType::Linear: return "linear";
    case host::GeometryType::Areal: return "areal";
    case host::GeometryType::AnySpatial: return "any";
    case host::GeometryType::Raster: return "raster";
    case host::GeometryType::GraphicsText: return "text";
    default: return "none";
    }
}

std::string SystemText(int epsg) {
    // 0 means the workspace or connection declares no system.
    if (epsg == 0) return "none";
    std::string name;
    try {
        // A code the lookup does not know still shows as "EPSG:<code>", only without the name in
        // brackets.
        name = CoordinateSystemName(epsg);
    } catch (const kv::Error&) {
    }
    return "EPSG:" + std::to_string(epsg) + (name.empty() ? "" : " (" + name + ")");
}

// The query folders as an indented tree for a person, and as rows (folder path, query,
// description) for CSV and JSON.
void ListFolder(const TQueryFolder& folder, const std::string& indent, const std::string& path,
                std::ostream& out, Listing& rows) {
    // Subfolders are listed before the folder's own queries, each level indented two more spaces;
    // a query in folder A inside Root gets the path "Root/A/".
    out << indent << folder.Name << "/\n";
    const std::string here = path + folder.Name + "/";
    for (const auto& item : folder.SubFolders->Items())
        if (auto* sub = HostImpl<TQueryFolder>(item.Get()))
            ListFolder(*sub, indent + "  ", here, out, rows);
    for (const auto& item : folder.Queries->Items())
        if (auto* q = HostImpl<TQuery>(item.Get())) {
            out << indent << "  " << q->Name
                << (q->Description.empty() ? "" : "  (" + q->Description + ")") << "\n";
            rows.Rows.push_back({here, q->Name, q->Description});
        }
}

Listing TextListing(std::string name, const std::vector<std::string>& header,
                    std::vector<std::vector<Value>> rows) {
    // All columns keep the default kind; callers change it per column afterwards, as with the row
    // count of the tables listing.
    Listing l;
    l.Name = std::move(name);
    for (const std::string& h : header) l.Columns.push_back({h});
    l.Rows = std::move(rows);
    return l;
}

// The connections of the file that cannot be opened: a GeoPackage that is not there, a
// server that does not answer. The host cannot open such a GeoWorkspace, but what it holds
// can still be shown from the file; reasons collects why each server is down.
std::vector<std::vector<Value>> UnreachableConnections(const std::string& file, const Workspace& ws,
                                                       std::vector<std::string>& reasons) {
    std::vector<std::vector<Value>> rows;
    bool unreachable = false;
    for (const ConnectionDef& c : ws.Connections) {
        std::string status = "not opened", place;
        // A connection without a server is a GeoPackage file, resolved against the workspace
        // file's location; anything that is not a regular file there counts as "missing".
        if (c.Server.empty()) {
            place = ResolveConnectionPath(file, c);
            std::error_code ec;
            if (!std::filesystem::is_regular_file(place, ec)) status = "missing";
        } else {
            place = c.Server;
            try {
                // Opening read-only only probes the server. A kv::Error marks it "down" and keeps
                // its text, while other exceptions propagate to the caller.
                OpenWarehouse(file, c, /*readOnly=*/true);
            } catch (const kv::Error& e) {
                status = "down";
                reasons.push_back(e.Text());
            }
        }
        unreachable |= status != "not opened";
        rows.push_back({c.Name, c.Type, status, SystemText(c.CoordinateSystem), place});
    }
    // The rows are kept only when at least one connection is missing or down; an empty result
    // tells Info to open the workspace normally.
    if (!unreachable) rows.clear();
    return rows;
}

// The last column holds the GeoPackage path, or the server name for server connections.
const std::vector<std::string> ConnectionHeader = {"name", "type", "status", "coordinate system",
                                                   "GeoPackage"};

int Info(const kv::cli::Parsed& args, Streams& io) {
    ListingOutput output(args, io);
    std::ostream& out = output.Report();
    // The file is parsed on its own first, so its name, version and connections can be shown even
    // when the host could not open the workspace.
    const Workspace file = LoadWorkspace(args.Arg(0));
    std::vector<std::string> reasons;
    if (auto rows = UnreachableConnections(args.Arg(0), file, reasons); !rows.empty()) {
        out << "GeoWorkspace      " << file.Name << "\n"
            << "File              " << args.Arg(0) << "\n"
            << "Version           " << file.Version << "\n"
            << "Coordinate system " << SystemText(file.CoordinateSystem) << "\n\nConnections\n";
        output.Show(TextListing("connections", ConnectionHeader, std::move(rows)));
        output.Finish();
        for (const std::string& r : reasons) io.err << "kvhost info: " << r << "\n";
        io.err << "kvhost info: a GeoPackage of the GeoWorkspace is missing or its server is "
                  "down; its tables, windows and queries cannot be listed until it is back\n";
        // Exit code 3, as the command's help states, after the file's own details and the reasons
        // have been printed.
        return ExitNotFound;
    }
    Session session(args.Arg(0));
    TGeoWorkspace& ws = session.Document();
    out << "GeoWorkspace      " << ws.Name << "\n"
        << "File              " << ws.Path << "\n"
        << "Version           " << ws.Version << "\n"
        << "Coordinate system " << SystemText(ws.Epsg) << "\n\nConnections\n";

    std::vector<std::vector<Value>> conns, tables;
    for (const auto& item : ws.Connections->Items()) {
        auto* c = HostImpl<TConnection>(item.Get());
        if (!c) continue;
        // Only open connections have their tables listed, since their warehouses are queried.
        bool open = c->Status == host::ConnectionStatus::Open;
        conns.push_back({c->Name, c->Warehouse()->TypeText(), open ? "open" : "closed",
                         SystemText(c->Epsg), c->Warehouse()->Path()});
        if (!open) continue;
        for (const std::string& t : c->Warehouse()->TableNames()) {
            TableInfo info = c->Warehouse()->Table(t);
            // A count(*) per table makes the row count exact, at the cost of scanning large
            // tables.
            auto rs = c->Warehouse()->OpenRecordset("SELECT count(*) FROM " +
                                                    c->Warehouse()->QuoteName(t));
            tables.push_back({c->Name, info.Name, KindName(info.GeometryType),
                              info.PrimaryGeometryField, rs->GetValue(0)});
        }
    }
    output.Show(TextListing("connections", ConnectionHeader, std::move(conns)));
    out << "\nTables\n";
    Listing tableList = TextListing(
        "tables", {"connection", "table", "geometry", "geometry field", "rows"}, std::move(tables));
    tableList.Columns[4].Kind = ColumnKind::Number;
    output.Show(std::move(tableList));
    out << "\nWindows\n";

    std::vector<std::vector<Value>> windows;
    for (const auto& item : ws.Windows->Items()) {
        auto* w = HostImpl<TWindow>(item.Get());
        if (!w) continue;
        std::string view;
        if (w->MapView) {
            const TMapView& v = *w->MapView;
            // An empty layer list means the view shows every feature class.
            view = v.Layers.empty() ? "all feature classes"
                                    : std::to_string(v.Layers.size()) + " feature classes";
            if (v.ZoomRect.Valid)
                view += ", zoom " + NumberText(v.ZoomRect.MinX, 2) + " " +
                        NumberText(v.ZoomRect.MinY, 2) + " " + NumberText(v.ZoomRect.MaxX, 2) +
                        " " + NumberText(v.ZoomRect.MaxY, 2);
        }
        // The active window is recognised by comparing pointers with the workspace's ActiveWindow.
        windows.push_back({ws.ActiveWindow.Get() == w ? "*" : "", w->Type, w->Caption, view});
    }
    output.Show(
        TextListing("windows", {"active", "type", "caption", "map view"}, std::move(windows)));
    out << "\nQuery folders\n";
    Listing queries = TextListing("queries", {"folder", "query", "description"}, {});
    for (const auto& item : ws.QueryFolders->Items())
        if (auto* f = HostImpl<TQueryFolder>(item.Get())) ListFolder(*f, "  ", "", out, queries);
    // The tree has already been printed to the report, so the table format shows nothing more; the
    // other formats get the folders as rows.
    if (output.Format() != ListingFormat::Table) output.Show(std::move(queries));
    output.Finish();
    return ExitOk;
}

// The command is registered during static initialisation; the constant exists only so that the
// call runs.
const bool registered = RegisterCommand(
    {"info",
     "connections, tables, windows and queries of a GeoWorkspace",
     {"kvhost info",
      "Opens the GeoWorkspace and lists its connections (type, status, coordinate system,\n"
      "GeoPackage or server; a connection whose GeoPackage is missing is listed as\n"
      "\"missing\", one whose server does not answer as \"down\"), their\n"
      "tables (geometry kind and field, row count), its windows (the active one marked *,\n"
      "map views with their zoom rectangle) and its query folders.",
      {WorkspaceArg()},
      ListingOptions(),
      "kvhost info out/demo/demo.gws\nkvhost info out/demo/demo.gws --format json --out info.json",
      "3 when the GeoPackage of a connection is missing or its server is down"},
     &Info});

} // namespace

} // namespace sim::kvhost
