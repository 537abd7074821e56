// Opening GeoWorkspace files through the application (member 21), and the host's
// classes made creatable through the platform by ProgID and class id.
#include "tests/simhost/HostFixture.h"

#include "host/HostIds.h"
#include "platform/automation/ComServer.h"
#include "platform/registry/Registry.h"
#include "simhost/ComWorkspaceFile.h"

#include <fstream>

using namespace simtest;
namespace id = host::AppDispId;

namespace {

const char* const kWorkspace = R"({
  "name": "Gemeinde", "version": "KVHost GeoWorkspace 1.0", "coordinateSystem": 31255,
  "connections": [
    {"name": "Kataster", "type": "KVGDO.Access", "path": "kataster.gpkg", "coordinateSystem": 31255},
    {"name": "Server", "type": "KVGDO.OracleR", "path": "kataster.gpkg", "coordinateSystem": 31287}
  ],
  "windows": [
    {"type": "MapWindow", "caption": "Übersicht"},
    {"type": "MapWindow", "caption": "Karte 1", "active": true,
     "mapView": {"zoom": [1000, 5000, 1010, 5010],
                 "layers": [{"connection": "Kataster", "table": "DKM_GST"}]}},
    {"type": "DataWindow", "caption": "AZ", "connection": "Kataster", "table": "AZ"},
    {"type": "MapWindow", "caption": "Karte 2"}
  ],
  "queryFolders": [
    {"name": "Queries", "folders": [{"name": "Alt", "queries": []}],
     "queries": [{"name": "KG 72101", "description": "Parzellen einer KG", "connection": "Kataster",
                  "sql": "SELECT NUMMER FROM DKM_GST WHERE KG = 72101 ORDER BY NUMMER"}]},
    {"name": "Features", "queries": [{"name": "Kataster\tAZ", "connection": "Kataster", "table": "AZ"}]}
  ]
})";

// Adds two helpers to the host fixture: one writes a file into the test directory, and one
// captures the error text from opening a workspace file through the application.
class WorkspaceFileFixture : public HostFixture {
protected:
    // Writes in binary mode, so the text reaches the file byte for byte with no newline
    // translation. The ofstream is a temporary that is destroyed at the end of the statement, so
    // the file is flushed and closed before the path is returned and opened elsewhere.
    std::string Write(const std::string& name, const std::string& text) {
        std::string path = (FDir / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The text of the failure of opening `path` through member 21.
    std::string OpenFailure(const std::string& path) {
        // Returns the ComError text when the open throws. Otherwise it returns the marker
        // "(opened)". A file that opens by mistake then fails the callers' find checks instead of
        // ending the test.
        try {
            AppDisp().Call(id::OpenGeoWorkspace, path, false);
        } catch (const ole::ComError& e) {
            return e.Text();
        }
        return "(opened)";
    }
};

// Steps the recordset from its current row to EOF and collects the first field (index 0) of each
// row as text. The recordset is left at EOF, so the same object cannot be read a second time.
std::vector<std::string> Column(ole::Dispatch rs) {
    std::vector<std::string> out;
    for (; !rs.Get("EOF").ToBool(); rs.Call("MoveNext"))
        out.push_back(
            ole::Dispatch(ole::Dispatch(rs.Get("GFields")).Get("Item", 0)).Get("Value").ToText());
    return out;
}

} // namespace

TEST_F(WorkspaceFileFixture, OpenedFileBecomesTheDocument) {
    // The file-based loader must be installed before the open, or member 21 would not read the
    // file written below.
    sim::SetGeoWorkspaceLoader(sim::FileGeoWorkspaceLoader());
    std::string path = Write("gemeinde.gws", kWorkspace);
    ole::Dispatch app = AppDisp();
    app.Call(id::OpenGeoWorkspace, path, false);
    ole::Dispatch doc = app.Get(id::Document);
    EXPECT_EQ(doc.Get(host::DocDispId::Name).ToText(), "Gemeinde");
    EXPECT_EQ(doc.Get("Version").ToText(), "KVHost GeoWorkspace 1.0");
    EXPECT_EQ(ole::Dispatch(ole::Dispatch(doc.Get("CoordSystemsMgr")).Get("CoordSystem"))
                  .Get("EPSGCode")
                  .ToInt(),
              GkM31);

    ole::Dispatch conns = doc.Get("Connections");
    ASSERT_EQ(conns.Get("Count").ToInt(), 2);
    // Collection items are counted from 1, so Item 2 is the second connection, "Server", not
    // "Kataster".
    ole::Dispatch server = conns.Get("Item", 2);
    EXPECT_EQ(server.Get("Type").ToText(), "KVGDO.OracleR");
    // The connection is Open even though its path is the same gpkg file that "Kataster" uses.
    EXPECT_EQ(server.Get("Status").ToInt(), host::ConnectionStatus::Open);
    // The connection keeps its own coordinateSystem from the file (31287) instead of the
    // document's.
    EXPECT_EQ(ole::Dispatch(ole::Dispatch(server.Get("CoordSystemsMgr")).Get("CoordSystem"))
                  .Get("EPSGCode")
                  .ToInt(),
              31287);
    // The server connection compares with % on the same file.
    ole::Dispatch db = server.Get("Database");
    EXPECT_EQ(Column(db.Call("OpenRecordSet", "select TYP from AZ where TYP like 'DKM%'")),
              (std::vector<std::string>{"DKM 2020"}));

    ole::Dispatch windows = doc.Get(host::DocDispId::Windows);
    // All four windows in the file are counted, the DataWindow included.
    ASSERT_EQ(windows.Get(host::CollectionDispId::Count).ToInt(), 4);
    ole::Dispatch active = app.Get(id::ActiveWindow);
    // The flagged one, also when map windows follow it in the file.
    EXPECT_EQ(active.Get(host::WindowDispId::Caption).ToText(), "Karte 1");
    EXPECT_EQ(active.Get("Type").ToText(), "MapWindow");
    // HostImpl reaches the implementation behind the dispatch, so the map view parsed from
    // "mapView" can be checked directly. The third zoom number, 1010, must land in MaxX.
    auto* window = sim::HostImpl<sim::TWindow>(active.Object().Get());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->MapView->ZoomRect.MaxX, 1010.0);
    ASSERT_EQ(window->MapView->Layers.size(), 1u);
    EXPECT_EQ(window->MapView->Layers[0].Table, "DKM_GST");
    // Item 3 is the third window in the file, the DataWindow "AZ". Data windows are built without
    // a map view.
    ole::Dispatch data = windows.Get(host::CollectionDispId::Item, 3);
    EXPECT_EQ(data.Get("Type").ToText(), "DataWindow");
    EXPECT_TRUE(data.Get("MapView").IsNothing());

    ole::Dispatch folders = ole::Dispatch(doc.Get("Queries")).Get("QueryFolders");
    // Only the two top-level folders are counted. The nested "Alt" folder appears only in the
    // count of "Queries".
    ASSERT_EQ(folders.Get("Count").ToInt(), 2);
    ole::Dispatch queries = folders.Get("Item", 1);
    EXPECT_EQ(queries.Get("Name").ToText(), "Queries");
    EXPECT_EQ(ole::Dispatch(queries.Get("QueryFolders")).Get("Count").ToInt(), 1);
    ole::Dispatch q = ole::Dispatch(queries.Get("Queries")).Get("Item", 1);
    EXPECT_EQ(q.Get("Description").ToText(), "Parzellen einer KG");
    // The query runs its SQL against "Kataster" and yields the NUMMER column in ORDER BY order,
    // one entry per row.
    EXPECT_EQ(Column(q.Get("OutputRecordset")), (std::vector<std::string>{"123/4", "123/5"}));
    ole::Dispatch features =
        ole::Dispatch(ole::Dispatch(folders.Get("Item", 2)).Get("Queries")).Get("Item", 1);
    // A table query's recordset reports the query name through its "Name" extension, tab included,
    // as it is written in the file.
    EXPECT_EQ(
        ole::Dispatch(ole::Dispatch(features.Get("OutputRecordset")).Call("GetExtension", "Name"))
            .Get("Name")
            .ToText(),
        "Kataster\tAZ");
}

// Each case writes a broken variant of kWorkspace. The error text must name the file, the place of
// the fault as a path of zero-based JSON indexes, and the fault itself.
TEST_F(WorkspaceFileFixture, BadFilesNameFilePlaceAndFault) {
    sim::SetGeoWorkspaceLoader(sim::FileGeoWorkspaceLoader());
    // Replaces the first occurrence of `from`. If `from` is absent, find returns npos and
    // std::string::replace throws std::out_of_range. Every case text must therefore match
    // kWorkspace exactly, including its line breaks and indentation.
    auto without = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        const char* File;
        std::string Text;
        const char* Place;
        const char* Fault;
    };
    // For "broken.gws" the fault is empty, and an empty string is always found, so only the file
    // name and the word "line" are checked. In the other places, /connections/1 is "Server" and
    // /windows/2 is the DataWindow.
    const Case cases[] = {
        {"broken.gws", "{\"name\": ", "line", ""},
        {"nogpkg.gws",
         without(kWorkspace, "\"path\": \"kataster.gpkg\", \"coordinateSystem\": 31287",
                 "\"path\": \"fehlt.gpkg\", \"coordinateSystem\": 31287"),
         "/connections/1", "fehlt.gpkg"},
        {"query.gws",
         without(kWorkspace, "\"connection\": \"Kataster\",\n                  \"sql\"",
                 "\"connection\": \"Nirgends\",\n                  \"sql\""),
         "/queryFolders/0/queries/0/connection", "no connection named \"Nirgends\""},
        {"datawin.gws",
         without(kWorkspace, "\"connection\": \"Kataster\", \"table\": \"AZ\"},\n",
                 "\"connection\": \"Kataster\", \"table\": \"AY\"},\n"),
         "/windows/2/table", "table AY not found"},
        {"table.gws",
         without(kWorkspace, "\"table\": \"AZ\"}]}", "\"table\": \"AZ; drop table AZ\"}]}"),
         "/queryFolders/1/queries/0/table", "not a valid table name"},
    };
    for (const Case& c : cases) {
        std::string text = OpenFailure(Write(c.File, c.Text));
        EXPECT_NE(text.find(c.File), std::string::npos) << text;
        EXPECT_NE(text.find(c.Place), std::string::npos) << text;
        EXPECT_NE(text.find(c.Fault), std::string::npos) << text;
    }
    // A file that does not exist also fails, and the error names the missing file.
    EXPECT_NE(OpenFailure((FDir / "fehlt.gws").string()).find("fehlt.gws"), std::string::npos);
    // A failed open leaves the open document as it was.
    EXPECT_EQ(App->Document->Name, "Gemeinde");
    // The count is still 1, so no connection from any failed file reached the open document.
    EXPECT_EQ(App->Document->Connections->Count(), 1);
}

// Host classes are registered into an in-memory registry, so creation by ProgID and by class id
// never touches a system registry.
TEST_F(HostFixture, HostClassesAreCreatableThroughThePlatform) {
    reg::UseMemoryRegistry();
    sim::RegisterHostClasses();
    for (const std::string& progId : sim::HostClassProgIds()) {
        ole::Dispatch byProgId = ole::CreateOleObject(progId);
        ole::Dispatch byClassId = ole::CreateOleObject(sim::HostClassId(progId).ToString());
        EXPECT_TRUE(byProgId && byClassId) << progId;
        // Each creation makes a new object, even for the same class.
        EXPECT_FALSE(ole::SameObject(byProgId.Object().Get(), byClassId.Object().Get())) << progId;
    }
    // The lower-case spelling of the highlight styles is the same class.
    EXPECT_EQ(ole::ClsidFromProgId(host::ProgId::HighlightAreaStyle),
              sim::HostClassId(host::ProgId::AreaStyle));
    // The highlight spelling creates an object whose Type is "AnyStyle".
    EXPECT_EQ(
        ole::Dispatch(ole::CreateOleObject(host::ProgId::HighlightAnyStyle)).Get("Type").ToText(),
        "AnyStyle");
    // The Application ProgID yields an object that answers the typed DGMApplication interface.
    EXPECT_TRUE(ole::CreateOleObject(host::ProgId::Application).TryAs<host::DGMApplication>());

    // A class added later is registered by the next call, and made through member 25 as well.
    sim::AddHostClass("GeoMedia.TestThing",
                      [] { return sim::CreateHostObject(host::ProgId::Point); });
    // Until RegisterHostClasses runs again, the newly added ProgID is unknown to the platform and
    // creation throws.
    EXPECT_THROW(ole::CreateOleObject("GeoMedia.TestThing"), ole::ComError);
    sim::RegisterHostClasses();
    EXPECT_TRUE(ole::CreateOleObject("GeoMedia.TestThing"));
    EXPECT_TRUE(Create("GeoMedia.TestThing"));
    // The added class gets its own class id, although its factory builds a Point.
    EXPECT_NE(sim::HostClassId("GeoMedia.TestThing"), sim::HostClassId("GeoMedia.Point"));
}
