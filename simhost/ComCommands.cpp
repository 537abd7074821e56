/*
 * Registers the four export and import commands as creatable host classes and runs them. Each
 * THostCommand keeps the application given by Initialize; Activate finds the open GeoWorkspace,
 * asks for a file with the toolkit dialog, then writes or reads legend entries or queries as JSON.
 * A query object alone holds no SQL or table, so query export merges definitions from the
 * document's saved GeoWorkspace file with those kept by imported queries. Imported queries are
 * TImportedQuery objects, which StoreImportedQueries later copies into a Workspace.
 */
#include "simhost/ComCommands.h"

#include "host/HostIds.h"
#include "platform/base/Error.h"
#include "platform/base/WinPath.h"
#include "platform/ui/Dialogs.h"
#include "simhost/ComApplication.h"
#include "simhost/LegendModel.h"
#include "simhost/LegendStore.h"
#include "simhost/data/JsonText.h"
#include "simhost/data/WorkspaceFile.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <sstream>

namespace sim {

namespace {

using json = nlohmann::json;

// One row per command kind: the ProgID it is registered under, and the title and filter of its
// file dialog.
struct CommandInfo {
    const char* ProgId;
    THostCommand::Kind Kind;
    const char* Title;
    const char* Filter;
};

// AskFile indexes this array by THostCommand::Kind, so the rows must stay in the enum's order:
// SaveLegendEntry, LoadLegendEntry, SaveQuery, LoadQuery.
const CommandInfo Commands[] = {
    {host::ProgId::SaveLegendEntry, THostCommand::SaveLegendEntry, "Save legend entries",
     "Legend entries (*.lgx)|*.lgx|All files (*.*)|*.*"},
    {host::ProgId::LoadLegendEntry, THostCommand::LoadLegendEntry, "Load legend entries",
     "Legend entries (*.lgx)|*.lgx|All files (*.*)|*.*"},
    {host::ProgId::SaveQuery, THostCommand::SaveQuery, "Save queries",
     "Queries (*.qry)|*.qry|All files (*.*)|*.*"},
    {host::ProgId::LoadQuery, THostCommand::LoadQuery, "Load queries",
     "Queries (*.qry)|*.qry|All files (*.*)|*.*"},
};

// Runs during static initialisation of this file and registers one factory per row; the bool
// itself is never read.
const bool CommandsAdded = [] {
    for (const CommandInfo& c : Commands) {
        // Copied out so that the factory captures the kind by value rather than a reference into
        // the table.
        THostCommand::Kind kind = c.Kind;
        AddHostClass(c.ProgId, [kind] {
            return ole::ComPtr<ole::IDispatch>(
                static_cast<ole::IDispatch*>(ole::Make<THostCommand>(kind).Get()));
        });
    }
    return true;
}();

// A query read from a query file keeps its definition, so that it can be written again.
class TImportedQuery : public TQuery {
public:
    // Description is set after construction, since TQuery's constructor takes only the name and
    // the source.
    TImportedQuery(QueryDef def, RecordsetSource source)
        : TQuery(def.Name, std::move(source)), Def(std::move(def)) {
        Description = Def.Description;
    }
    QueryDef Def;
};

// Reads the whole file in binary mode, so the parser gets the text with its line endings
// unchanged; a file that cannot be opened fails with its Windows path.
std::string ReadText(const std::string& winPath) {
    std::ifstream in(kv::LocalPath(winPath), std::ios::binary);
    if (!in) HostFail("cannot read " + winPath);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Truncates any existing file; failing to open it or to write the whole text reports the Windows
// path.
void WriteText(const std::string& winPath, const std::string& text) {
    std::ofstream out(kv::LocalPath(winPath), std::ios::binary | std::ios::trunc);
    if (!out || !(out << text)) HostFail("cannot write " + winPath);
}

// Fails, rather than returning null, when no window is active or the active window has no map
// view.
TLegend& ActiveLegend(TGeoWorkspace& doc) {
    if (!doc.ActiveWindow || !doc.ActiveWindow->MapView) HostFail("there is no active map window");
    return *doc.ActiveWindow->MapView->Legend;
}

// The first folder with exactly this name, or null.
const QueryFolder* FindFolder(const std::vector<QueryFolder>& folders, const std::string& name) {
    for (const QueryFolder& f : folders)
        if (f.Name == name) return &f;
    return nullptr;
}

} // namespace

THostCommand::THostCommand(Kind kind) : THostObject(Table()), What(kind) {}

TApplication& THostCommand::App() const {
    // Activate before Initialize, or after Terminate has reset the reference, fails here.
    if (!Application) HostFail("the command was not initialised");
    return *RequireHostImpl<TApplication>(Application.Get(), "the application");
}

TGeoWorkspace& THostCommand::Document() const {
    TApplication& app = App();
    if (!app.Document) HostFail("no GeoWorkspace is open");
    return *app.Document;
}

std::string THostCommand::AskFile(bool saving) const {
    // Save dialogs ask before overwriting, and load dialogs accept only an existing file.
    const CommandInfo& info = Commands[What];
    ui::TOpenDialog dialog(nullptr);
    dialog.Title = info.Title;
    dialog.Filter = info.Filter;
    dialog.Options = saving ? ui::ofOverwritePrompt | ui::ofHideReadOnly
                            : ui::ofFileMustExist | ui::ofHideReadOnly;
    return dialog.Execute() ? dialog.FileName : std::string();
}

void THostCommand::Activate() {
    // Checked first, so a terminated command fails before it looks for a document.
    if (Terminated) HostFail("the command was terminated");
    TGeoWorkspace& doc = Document();
    bool saving = What == SaveLegendEntry || What == SaveQuery;
    // The legend must exist before the user is asked for a file.
    TLegend* legend =
        What == SaveLegendEntry || What == LoadLegendEntry ? &ActiveLegend(doc) : nullptr;
    std::string file = AskFile(saving);
    // Cancelling the dialog leaves the legend and the query folder untouched.
    if (file.empty()) return;
    switch (What) {
    case SaveLegendEntry:
        // The application's Version goes into the file, and the load case uses it to decide on
        // conversion.
        WriteText(file, EntriesToJson(legend->Entries->Items(), App().Version));
        break;
    case LoadLegendEntry: {
        std::string version;
        std::vector<ole::ComPtr<ole::IDispatch>> entries =
            EntriesFromJson(ReadText(file), file, &doc, &version);
        // Entries a host of the other model exported are shown in this host's model.
        bool convert = !version.empty(), generic = UsesGenericLegendModel(App().Version);
        // A file with a non-empty version is converted entry by entry into this host's model,
        // generic or classic; entries of a file without one are added as read. For example, any
        // file with a hostVersion, loaded into a host whose Version uses the generic model, goes
        // through ToGenericEntry.
        for (auto& entry : entries)
            legend->Entries->Add(!convert  ? entry
                                 : generic ? ToGenericEntry(entry.Get())
                                           : ToClassicEntry(entry.Get()));
        // Raised once for the whole import, after every entry has been added.
        ++legend->UpdateCount;
        break;
    }
    case SaveQuery: WriteText(file, QueriesToJson(doc)); break;
    // The count of added queries is not used here.
    case LoadQuery: QueriesFromJson(doc, ReadText(file), file); break;
    }
}

const ole::MemberTable& THostCommand::Table() {
    using C = THostCommand;
    static const ole::Members<C> table{
        {.Name = "Initialize",
         .Id = 1,
         .Params = 2,
         .Optional = 1,
         .Call = [](C& c, ole::Args& a) -> ole::Variant {
             // Only the first argument is kept; the optional second one is accepted and ignored.
             c.Application = a[0].ToDispatch();
             return {};
         }},
        {.Name = "Activate",
         .Id = 2,
         .Call = [](C& c, ole::Args&) -> ole::Variant {
             c.Activate();
             return {};
         }},
        {.Name = "Terminate",
         .Id = 3,
         .Call = [](C& c, ole::Args&) -> ole::Variant {
             // Marks the command and drops the application, so any later Activate fails.
             c.Terminated = true;
             c.Application.Reset();
             return {};
         }},
    };
    return table;
}

// --- queries --------------------------------------------------------------------------------

std::string QueriesToJson(const TGeoWorkspace& doc) {
    // Definitions by query name. They come first from the document's GeoWorkspace file, and those
    // of imported queries then override them.
    std::map<std::string, QueryDef> known;
    // An unsaved document has no file, so only imported queries can be written.
    if (!doc.Path.empty()) {
        try {
            Workspace ws = LoadWorkspace(doc.Path);
            if (const QueryFolder* f = FindFolder(ws.QueryFolders, host::QueriesFolderName))
                for (const QueryDef& q : f->Queries) known[q.Name] = q;
        } catch (const kv::Error& e) {
            HostFail(e.Text());
        }
    }
    json list = json::array();
    if (ole::ComPtr<TQueryFolder> folder = doc.FindQueryFolder(host::QueriesFolderName))
        for (const auto& item : folder->Queries->Items()) {
            auto* q = HostImpl<TQuery>(item.Get());
            if (auto* imported = dynamic_cast<TImportedQuery*>(q)) known[q->Name] = imported->Def;
            // An item that yields no TQuery is skipped, and so is a query with no known
            // definition.
            auto it = q ? known.find(q->Name) : known.end();
            if (it == known.end()) continue; // made in code: no definition to write
            json j{{"name", q->Name},
                   {"description", q->Description},
                   {"connection", it->second.Connection}};
            // An SQL text wins over a table name; a definition with neither writes an empty
            // "table".
            if (!it->second.Sql.empty())
                j["sql"] = it->second.Sql;
            else
                j["table"] = it->second.Table;
            list.push_back(j);
        }
    // The "format" tag is written, but QueriesFromJson does not check it; it needs only a
    // "queries" array.
    return json{{"format", "KVHost queries 1.0"}, {"queries", list}}.dump(2);
}

// Fails on text that is not JSON or has no "queries" array; returns the number of queries added.
int QueriesFromJson(TGeoWorkspace& doc, const std::string& text, const std::string& where) {
    json j;
    try {
        j = ParseJsonText(text, where);
    } catch (const kv::Error& e) {
        HostFail(e.what());
    }
    if (!j.is_object() || !j.contains("queries") || !j.at("queries").is_array())
        HostFail(where + ": not a query file");
    ole::ComPtr<TQueryFolder> folder = doc.FindQueryFolder(host::QueriesFolderName);
    if (!folder) folder = doc.AddQueryFolder(host::QueriesFolderName);
    int added = 0;
    const json& list = j.at("queries");
    for (size_t i = 0; i < list.size(); ++i) {
        // Error prefix naming the entry's JSON pointer; for example, the third entry gives where +
        // ": /queries/2".
        std::string place = where + ": /queries/" + std::to_string(i);
        const json& q = list[i];
        QueryDef def;
        try {
            // "name" and "connection" are required and must be strings; the other fields default
            // to empty.
            def.Name = q.at("name").get<std::string>();
            def.Description = q.value("description", "");
            def.Connection = q.at("connection").get<std::string>();
            def.Sql = q.value("sql", "");
            def.Table = q.value("table", "");
        } catch (const json::exception& e) {
            HostFail(place + ": " + e.what());
        }
        ole::ComPtr<TConnection> c = doc.FindConnection(def.Connection);
        // The connection must already exist in the document under exactly that name.
        if (!c) HostFail(place + ": no connection named \"" + def.Connection + "\"");
        std::shared_ptr<Connection> warehouse = c->Warehouse();
        RecordsetSource source;
        if (!def.Sql.empty()) {
            // The recordset is opened each time the source runs, not now; the lambda holds the
            // warehouse by shared_ptr.
            source = [warehouse, sql = def.Sql] { return warehouse->OpenRecordset(sql); };
        } else {
            try {
                // Table queries are checked up front: the name must be plain and the table must
                // exist.
                RequirePlainTableName(def.Table);
            } catch (const kv::Error& e) {
                HostFail(place + ": " + e.Text());
            }
            if (!warehouse->HasTable(def.Table))
                HostFail(place + ": table " + def.Table + " not found");
            source = [warehouse, table = def.Table] { return warehouse->OpenTable(table); };
        }
        auto query = ole::Make<TImportedQuery>(def, std::move(source));
        // Only table queries get an Inside value, from TableInside over the warehouse and table.
        if (def.Sql.empty()) query->Inside = TableInside(warehouse, def.Table);
        folder->AddQuery(ole::ComPtr<TQuery>(query));
        // An entry that fails stops the import, and the entries added before it stay in the
        // folder.
        ++added;
    }
    return added;
}

} // namespace sim

namespace sim {

// Does nothing when the document has no folder "Queries". The workspace folder is created only
// when the first imported query is met.
void StoreImportedQueries(const TGeoWorkspace& doc, Workspace& ws) {
    ole::ComPtr<TQueryFolder> folder = doc.FindQueryFolder(host::QueriesFolderName);
    if (!folder) return;
    QueryFolder* target = nullptr;
    // When several folders share the name, the last one is used.
    for (QueryFolder& f : ws.QueryFolders)
        if (f.Name == host::QueriesFolderName) target = &f;
    for (const auto& item : folder->Queries->Items()) {
        auto* q = dynamic_cast<TImportedQuery*>(HostImpl<TQuery>(item.Get()));
        if (!q) continue;
        if (!target) {
            target = &ws.QueryFolders.emplace_back();
            target->Name = host::QueriesFolderName;
        }
        bool known = false;
        // A query already in the workspace folder under that name is left as it is.
        for (const QueryDef& d : target->Queries) known = known || d.Name == q->Name;
        if (known) continue;
        QueryDef def = q->Def;
        // The query's current name and description are stored over those read from the file.
        def.Name = q->Name;
        def.Description = q->Description;
        target->Queries.push_back(def);
    }
}

} // namespace sim
