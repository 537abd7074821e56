/*
 * Turns a parsed GeoWorkspace description into a live document. LoadGeoWorkspaceFile reads the
 * file, then a Builder adds the connections first, then the windows, then the query folders. That
 * order matters because windows and queries look up their connection by name among those already
 * added. Every fault found while building becomes one host failure prefixed by the file and a
 * path-like place in it, such as "/windows/2/connection". Legends are loaded last, onto the
 * finished document.
 */
#include "simhost/ComWorkspaceFile.h"

#include "host/HostIds.h"
#include "simhost/LegendStore.h"
#include "simhost/data/PgWarehouse.h"
#include "simhost/data/WorkspaceFile.h"

#include <filesystem>

namespace sim {

namespace {

// A fault found while building the document, named like the file layer names its own.
[[noreturn]] void FailAt(const std::string& file, const std::string& place,
                         const std::string& what) {
    HostFail(file + ": " + place + ": " + what);
}

class Builder {
public:
    Builder(const std::string& file, const Workspace& ws) : FFile(file), FWs(ws) {}

    ole::ComPtr<TGeoWorkspace> Build() {
        std::string name = FWs.Name;
        // An unnamed workspace takes the file's stem, so "C:/maps/demo.gws" gives the name "demo".
        if (name.empty()) name = std::filesystem::path(FFile).stem().string();
        FDoc = ole::Make<TGeoWorkspace>(name, FWs.CoordinateSystem);
        FDoc->Version = FWs.Version;
        FDoc->Path = FFile;
        for (size_t i = 0; i < FWs.Connections.size(); ++i) AddConnection(i);
        for (size_t i = 0; i < FWs.Windows.size(); ++i) AddWindow(i);
        for (size_t i = 0; i < FWs.QueryFolders.size(); ++i) {
            const QueryFolder& def = FWs.QueryFolders[i];
            FillFolder(FDoc->AddQueryFolder(def.Name), def, "/queryFolders/" + std::to_string(i));
        }
        return FDoc;
    }

private:
    void AddConnection(size_t i) {
        const ConnectionDef& def = FWs.Connections[i];
        std::string place = "/connections/" + std::to_string(i);
        try {
            // Any fault while opening the warehouse is reported at this connection's place, for
            // example "demo.gws: /connections/1: ...".
            FDoc->AddConnection(def.Name, OpenWarehouse(FFile, def), def.CoordinateSystem);
        } catch (const kv::Error& e) {
            FailAt(FFile, place, e.Text());
        }
    }

    // The connection a window or query names; a fault of the file when there is none.
    std::shared_ptr<Connection> Warehouse(const std::string& name, const std::string& place) {
        ole::ComPtr<TConnection> c = FDoc->FindConnection(name);
        // FailAt never returns, so c is not null below.
        if (!c) FailAt(FFile, place, "no connection named \"" + name + "\"");
        return c->Warehouse();
    }

    void AddWindow(size_t i) {
        const WindowDef& def = FWs.Windows[i];
        std::string place = "/windows/" + std::to_string(i);
        ole::ComPtr<TWindow> w;
        if (def.Type == kMapWindow) {
            ole::ComPtr<TWindow> active = FDoc->ActiveWindow;
            w = FDoc->AddMapWindow(def.Caption);
            TMapView& view = *w->MapView;
            if (def.MapView.Zoom) view.ZoomRect = *def.MapView.Zoom;
            for (const LayerRef& l : def.MapView.Layers)
                view.Layers.push_back({l.Connection, l.Table});
            view.LegendJson = def.MapView.LegendJson;
            // Adding a map window makes it active; here only the file decides, and a
            // later window must not take the place of one the file made active.
            FDoc->ActiveWindow = active;
        } else {
            w = FDoc->AddDataWindow(def.Caption);
            // A data window without a connection is added unchecked. With one, the connection must
            // exist, and a named table must be found in it.
            if (!def.Connection.empty()) {
                std::shared_ptr<Connection> c = Warehouse(def.Connection, place + "/connection");
                if (!def.Table.empty() && !c->HasTable(def.Table))
                    FailAt(FFile, place + "/table", "table " + def.Table + " not found");
            }
        }
        // Only the file's Active flag sets the active window; when several windows set it, the
        // last one wins.
        if (def.Active) FDoc->ActiveWindow = w;
    }

    void FillFolder(const ole::ComPtr<TQueryFolder>& folder, const QueryFolder& def,
                    const std::string& place) {
        // Subfolders are filled before this folder's queries, recursing with places such as
        // "/queryFolders/0/folders/1".
        for (size_t i = 0; i < def.Folders.size(); ++i)
            FillFolder(folder->AddFolder(def.Folders[i].Name), def.Folders[i],
                       place + "/folders/" + std::to_string(i));
        for (size_t i = 0; i < def.Queries.size(); ++i) {
            const QueryDef& q = def.Queries[i];
            std::string at = place + "/queries/" + std::to_string(i);
            std::shared_ptr<Connection> c = Warehouse(q.Connection, at + "/connection");
            RecordsetSource source;
            if (!q.Sql.empty()) {
                // An SQL query captures the connection and the text and reopens the rows on each
                // pass.
                source = [c, sql = q.Sql] { return c->OpenRecordset(sql); };
            } else {
                try {
                    // The table name is checked before it is used, and RequirePlainTableName's
                    // text is reported at the query's "/table" place.
                    RequirePlainTableName(q.Table);
                } catch (const kv::Error& e) {
                    FailAt(FFile, at + "/table", e.Text());
                }
                if (!c->HasTable(q.Table))
                    FailAt(FFile, at + "/table", "table " + q.Table + " not found");
                source = [c, table = q.Table] { return c->OpenTable(table); };
            }
            auto query = ole::Make<TQuery>(q.Name, std::move(source));
            // Only table queries get a narrowing source over the whole table; recordsets of SQL
            // queries cannot be narrowed by a box.
            if (q.Sql.empty()) query->Inside = TableInside(c, q.Table);
            query->Description = q.Description;
            folder->AddQuery(query);
        }
    }

    // These are references, so a Builder must not outlive the path and Workspace it was given;
    // here it is used only as a temporary.
    const std::string& FFile;
    const Workspace& FWs;
    ole::ComPtr<TGeoWorkspace> FDoc;
};

} // namespace

ole::ComPtr<TGeoWorkspace> LoadGeoWorkspaceFile(const std::string& path) {
    Workspace ws;
    try {
        ws = LoadWorkspace(path);
    } catch (const ole::ComError&) {
        throw;
    } catch (const kv::Error& e) {
        HostFail(e.Text()); // the file layer names file, place and fault already
    }
    ole::ComPtr<TGeoWorkspace> doc = Builder(path, ws).Build();
    LoadLegendWorld(*doc, ws, path); // legends, entries and styles of the file
    return doc;
}

GeoWorkspaceLoader FileGeoWorkspaceLoader() {
    // The application argument is ignored, and each call loads the file afresh.
    return [](TApplication&, const std::string& path) { return LoadGeoWorkspaceFile(path); };
}

} // namespace sim
