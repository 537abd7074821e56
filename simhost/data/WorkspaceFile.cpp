/*
 * Reads a workspace's JSON text into a Workspace and writes one back as JSON, saving it by
 * replacing the file. Parsing walks the document with one Reader per JSON object; each Reader
 * records the keys it was asked for, so Extra() keeps the rest as text. Writing starts each object
 * from that text and sets the known keys over it, so unknown keys survive a load and save. Checks
 * that span lists (duplicate connection names, a single active window, layers naming known
 * connections) run once their lists are read. Server texts holding a password are refused both
 * when read and when written.
 */
#include "simhost/data/WorkspaceFile.h"

#include "platform/base/Error.h"
#include "simhost/data/JsonText.h"
#include "simhost/data/PgWarehouse.h"
#include "simhost/data/Warehouse.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace sim {

using nlohmann::json;

namespace {

// Reads one JSON object, remembering which keys were used so that the rest can
// be kept as the object's unknown keys.
class Reader {
public:
    Reader(const std::string& file, const json& obj, std::string path)
        : FFile(file), FObj(obj), FPath(std::move(path)) {
        // Every object in the document, root and list items alike, goes through here, so a wrong
        // kind fails at its own path.
        if (!obj.is_object()) Fail("", "expected an object");
    }

    [[noreturn]] void Fail(const std::string& key, const std::string& what) const {
        // The root with no key shows as "/"; file "ws.json", path "/windows/0" and key "type" give
        // "ws.json: /windows/0/type: ...".
        throw kv::Error(FFile + ": " + (FPath.empty() && key.empty() ? "/" : FPath) +
                        (key.empty() ? "" : "/" + key) + ": " + what);
    }
    std::string Path(const std::string& key) const { return FPath + "/" + key; }

    const json* Find(const std::string& key) {
        // The key counts as used even when absent or null, so a null value is dropped from Extra
        // and read as missing.
        FUsed.insert(key);
        auto it = FObj.find(key);
        return it == FObj.end() || it->is_null() ? nullptr : &*it;
    }
    std::string Text(const std::string& key, bool required = false) {
        const json* v = Find(key);
        if (!v) {
            if (required) Fail(key, "missing");
            return {};
        }
        if (!v->is_string()) Fail(key, "expected a text");
        return v->get<std::string>();
    }
    bool Bool(const std::string& key) {
        const json* v = Find(key);
        if (!v) return false;
        if (!v->is_boolean()) Fail(key, "expected true or false");
        return v->get<bool>();
    }
    int Epsg(const std::string& key) {
        const json* v = Find(key);
        if (!v) return 0;
        // The range is checked on the long long value before get<int>, so a value beyond int fails
        // instead of wrapping.
        if (!v->is_number_integer() || v->get<long long>() < 1 || v->get<long long>() > 32767)
            Fail(key, "expected an EPSG code (a whole number from 1 to 32767)");
        return v->get<int>();
    }
    const json* Array(const std::string& key) {
        const json* v = Find(key);
        if (v && !v->is_array()) Fail(key, "expected a list");
        return v;
    }
    // The keys nobody asked for, as JSON text.
    std::string Extra() const {
        json extra = json::object();
        for (auto& [k, v] : FObj.items())
            if (!FUsed.count(k)) extra[k] = v;
        // An empty text means every key was known; WithExtra turns it back into an empty object.
        return extra.empty() ? std::string() : extra.dump();
    }
    const std::string& File() const { return FFile; }

private:
    // Only references are held: the file name and the object must outlive the Reader.
    const std::string& FFile;
    const json& FObj;
    std::string FPath;
    std::set<std::string> FUsed;
};

// An absent or null list gives an empty vector; item i gets its own Reader with the path key/i, so
// errors name the item.
template <class T, class F> std::vector<T> ReadList(Reader& r, const std::string& key, F readOne) {
    std::vector<T> out;
    if (const json* list = r.Array(key)) {
        for (size_t i = 0; i < list->size(); ++i) {
            Reader item(r.File(), (*list)[i], r.Path(key) + "/" + std::to_string(i));
            out.push_back(readOne(item));
        }
    }
    return out;
}

QueryDef ReadQuery(Reader& r) {
    QueryDef q;
    q.Name = r.Text("name", true);
    q.Description = r.Text("description");
    q.Connection = r.Text("connection");
    q.Sql = r.Text("sql");
    q.Table = r.Text("table");
    // Exactly one of the two must be set: both empty and both given fail alike.
    if (q.Sql.empty() == q.Table.empty()) r.Fail("", "a query needs either \"sql\" or \"table\"");
    q.Extra = r.Extra();
    return q;
}

QueryFolder ReadFolder(Reader& r) {
    QueryFolder f;
    f.Name = r.Text("name", true);
    // Folders nest to any depth through this recursion.
    f.Folders = ReadList<QueryFolder>(r, "folders", ReadFolder);
    f.Queries = ReadList<QueryDef>(r, "queries", ReadQuery);
    f.Extra = r.Extra();
    return f;
}

MapViewDef ReadMapView(Reader& r) {
    MapViewDef m;
    if (const json* z = r.Array("zoom")) {
        if (z->size() != 4) r.Fail("zoom", "expected four numbers: minX, minY, maxX, maxY");
        for (auto& v : *z)
            if (!v.is_number()) r.Fail("zoom", "expected four numbers: minX, minY, maxX, maxY");
        Rect rect;
        // The two corners are passed to Widen one after the other, so Zoom is whatever Rect makes
        // of both points.
        rect.Widen((*z)[0].get<double>(), (*z)[1].get<double>());
        rect.Widen((*z)[2].get<double>(), (*z)[3].get<double>());
        m.Zoom = rect;
    }
    m.Layers = ReadList<LayerRef>(r, "layers", [](Reader& l) {
        LayerRef ref;
        ref.Connection = l.Text("connection", true);
        ref.Table = l.Text("table", true);
        ref.Extra = l.Extra();
        return ref;
    });
    // The legend is kept as unchecked JSON text and parsed again when written.
    if (const json* legend = r.Find("legend")) m.LegendJson = legend->dump();
    m.Extra = r.Extra();
    return m;
}

WindowDef ReadWindow(Reader& r) {
    WindowDef w;
    w.Type = r.Text("type", true);
    // The type is settled before type-specific keys are read; keys of the other kind are never
    // asked for, so a DataWindow's "mapView" ends up in Extra.
    if (w.Type != kMapWindow && w.Type != kDataWindow)
        r.Fail("type", "expected \"MapWindow\" or \"DataWindow\", not \"" + w.Type + "\"");
    w.Caption = r.Text("caption");
    w.Active = r.Bool("active");
    if (w.Type == kMapWindow) {
        if (const json* mv = r.Find("mapView")) {
            Reader mr(r.File(), *mv, r.Path("mapView"));
            w.MapView = ReadMapView(mr);
        }
    } else {
        w.Connection = r.Text("connection");
        w.Table = r.Text("table");
    }
    w.Extra = r.Extra();
    return w;
}

ConnectionDef ReadConnection(Reader& r) {
    ConnectionDef c;
    c.Name = r.Text("name", true);
    if (c.Name.empty()) r.Fail("name", "must not be empty");
    std::string type = r.Text("type");
    // An absent or empty type keeps ConnectionDef's default.
    if (!type.empty()) c.Type = type;
    c.Server = r.Text("server");
    c.Schema = r.Text("schema");
    // A path is required only when no server is named.
    c.Path = r.Text("path", c.Server.empty());
    if (!c.Server.empty()) {
        // Only types that give the Server dialect, such as "KVGDO.SQLServer", may name a server.
        if (LikeDialectOf(c.Type) != LikeDialect::Server)
            r.Fail("server", "a server is named only by a server connection type, not " + c.Type);
        if (ServerTextHasPassword(c.Server)) r.Fail("server", PasswordRefused());
    }
    c.CoordinateSystem = r.Epsg("coordinateSystem");
    c.Description = r.Text("description");
    c.Extra = r.Extra();
    return c;
}

// Writes the unknown keys first, then the known ones over them.
json WithExtra(const std::string& extra) {
    return extra.empty() ? json::object() : json::parse(extra);
}

json QueryJson(const QueryDef& q) {
    json j = WithExtra(q.Extra);
    j["name"] = q.Name;
    if (!q.Description.empty()) j["description"] = q.Description;
    if (!q.Connection.empty()) j["connection"] = q.Connection;
    if (!q.Sql.empty()) j["sql"] = q.Sql;
    if (!q.Table.empty()) j["table"] = q.Table;
    return j;
}

json FolderJson(const QueryFolder& f) {
    json j = WithExtra(f.Extra);
    j["name"] = f.Name;
    if (!f.Folders.empty()) {
        j["folders"] = json::array();
        for (auto& sub : f.Folders) j["folders"].push_back(FolderJson(sub));
    }
    // Queries are written even when empty; subfolders only when there are some.
    j["queries"] = json::array();
    for (auto& q : f.Queries) j["queries"].push_back(QueryJson(q));
    return j;
}

} // namespace

Workspace ParseWorkspace(const std::string& text, const std::string& file) {
    json doc = ParseJsonText(text, file);
    Reader r(file, doc, "");
    Workspace ws;
    ws.Name = r.Text("name", true);
    std::string version = r.Text("version");
    if (!version.empty()) ws.Version = version;
    ws.CoordinateSystem = r.Epsg("coordinateSystem");
    ws.Connections = ReadList<ConnectionDef>(r, "connections", ReadConnection);
    // Each connection is compared with all earlier ones, so the later duplicate is reported, e.g.
    // "/connections/2/name".
    for (size_t i = 0; i < ws.Connections.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (ws.Connections[i].Name == ws.Connections[j].Name)
                r.Fail("connections/" + std::to_string(i) + "/name",
                       "a second connection named \"" + ws.Connections[i].Name + "\"");
    ws.Windows = ReadList<WindowDef>(r, "windows", ReadWindow);
    int active = 0;
    for (size_t i = 0; i < ws.Windows.size(); ++i) {
        auto& w = ws.Windows[i];
        // active counts only active windows; the second one fails at its own index.
        if (w.Active && ++active > 1)
            r.Fail("windows/" + std::to_string(i) + "/active", "only one window can be active");
        // Connections are read before windows, so every layer can be checked against the full
        // list.
        for (size_t k = 0; k < w.MapView.Layers.size(); ++k)
            if (!FindConnection(ws, w.MapView.Layers[k].Connection))
                r.Fail("windows/" + std::to_string(i) + "/mapView/layers/" + std::to_string(k) +
                           "/connection",
                       "no connection named \"" + w.MapView.Layers[k].Connection + "\"");
    }
    ws.QueryFolders = ReadList<QueryFolder>(r, "queryFolders", ReadFolder);
    ws.Extra = r.Extra();
    return ws;
}

Workspace LoadWorkspace(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The whole file is read as bytes; ParseJsonText gets the file name for its messages.
    if (!in) throw kv::Error(path + ": cannot be read");
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseWorkspace(ss.str(), path);
}

std::string WorkspaceToJson(const Workspace& ws) {
    json j = WithExtra(ws.Extra);
    j["name"] = ws.Name;
    // The version is always written, the default included when the file had none.
    j["version"] = ws.Version;
    if (ws.CoordinateSystem) j["coordinateSystem"] = ws.CoordinateSystem;
    j["connections"] = json::array();
    for (auto& c : ws.Connections) {
        json cj = WithExtra(c.Extra);
        cj["name"] = c.Name;
        cj["type"] = c.Type;
        if (!c.Server.empty()) {
            // Writing checks for a password too, so a Workspace built in memory cannot save one.
            RequireNoPassword(c.Server, "connection \"" + c.Name + "\"");
            cj["server"] = c.Server;
            if (!c.Schema.empty()) cj["schema"] = c.Schema;
        }
        // A file connection always gets a "path" key, empty or not; a server connection only when
        // it has a path.
        if (!c.Path.empty() || c.Server.empty()) cj["path"] = c.Path;
        if (c.CoordinateSystem) cj["coordinateSystem"] = c.CoordinateSystem;
        if (!c.Description.empty()) cj["description"] = c.Description;
        j["connections"].push_back(cj);
    }
    j["windows"] = json::array();
    for (auto& w : ws.Windows) {
        json wj = WithExtra(w.Extra);
        wj["type"] = w.Type;
        wj["caption"] = w.Caption;
        wj["active"] = w.Active;
        if (w.Type == kMapWindow) {
            const MapViewDef& m = w.MapView;
            json mj = WithExtra(m.Extra);
            // Written in the same order the reader expects: minX, minY, maxX, maxY.
            if (m.Zoom) mj["zoom"] = {m.Zoom->MinX, m.Zoom->MinY, m.Zoom->MaxX, m.Zoom->MaxY};
            if (!m.Layers.empty()) {
                mj["layers"] = json::array();
                for (auto& l : m.Layers) {
                    json lj = WithExtra(l.Extra);
                    lj["connection"] = l.Connection;
                    lj["table"] = l.Table;
                    mj["layers"].push_back(lj);
                }
            }
            if (!m.LegendJson.empty()) mj["legend"] = json::parse(m.LegendJson);
            wj["mapView"] = mj;
        } else {
            if (!w.Connection.empty()) wj["connection"] = w.Connection;
            if (!w.Table.empty()) wj["table"] = w.Table;
        }
        j["windows"].push_back(wj);
    }
    j["queryFolders"] = json::array();
    for (auto& f : ws.QueryFolders) j["queryFolders"].push_back(FolderJson(f));
    // Indented by two with a final newline.
    return j.dump(2) + "\n";
}

void SaveWorkspace(const Workspace& ws, const std::string& path) {
    std::string text = WorkspaceToJson(ws);
    // Write beside the file and rename, so a failed save never leaves half a workspace.
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) throw kv::Error(path + ": cannot be written");
        out << text;
        // The flush is checked so a failed write stops before the rename; the block closes the
        // stream before renaming.
        if (!out.flush()) throw kv::Error(path + ": cannot be written");
    }
    std::error_code ec;
    // On failure the temporary file is removed (its own error ignored) and the target is left as
    // it was.
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        throw kv::Error(path + ": cannot be written");
    }
}

std::string ResolveConnectionPath(const std::string& workspaceFile, const ConnectionDef& c) {
    std::filesystem::path p(c.Path);
    // Absolute paths are returned unchanged.
    if (p.is_absolute()) return p.string();
    // Relative paths are resolved from the workspace file's folder: "/w/ws.json" with
    // "../data/a.gpkg" gives "/data/a.gpkg".
    return (std::filesystem::path(workspaceFile).parent_path() / p).lexically_normal().string();
}

// Parsing allows at most one active window, so the first found is the one; nullptr when none is
// active.
const WindowDef* ActiveWindow(const Workspace& ws) {
    for (auto& w : ws.Windows)
        if (w.Active) return &w;
    return nullptr;
}

// Names match exactly, with case; ParseWorkspace keeps them unique.
const ConnectionDef* FindConnection(const Workspace& ws, std::string_view name) {
    for (auto& c : ws.Connections)
        if (c.Name == name) return &c;
    return nullptr;
}

} // namespace sim
