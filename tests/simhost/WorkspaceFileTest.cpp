// GeoWorkspace files: what a file says is what is loaded, saving keeps what a later
// version added, and a bad file is reported with its name, place and fault.
#include "simhost/data/WorkspaceFile.h"

#include "platform/base/Error.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace sim;

namespace {

// Fixture that has each kind of entry the tests read: a relative and an absolute connection path,
// an active map window with zoom, layer and legend, a data window, and nested query folders
// holding one SQL query and one table query. It also has keys such as "password-free" and "styles"
// that the round-trip test expects to survive.
const char* const kWorkspace = R"({
  "name": "Gemeinde",
  "version": "KVHost GeoWorkspace 1.0",
  "coordinateSystem": 31255,
  "connections": [
    {"name": "DKM", "type": "KVGDO.Access", "path": "data/dkm.gpkg", "coordinateSystem": 31255},
    {"name": "ADR", "type": "KVGDO.OracleR", "path": "/abs/adr.gpkg", "coordinateSystem": 3416,
     "password-free": true}
  ],
  "windows": [
    {"type": "MapWindow", "caption": "Karte 1", "active": true,
     "mapView": {"zoom": [10, 20, 110, 220], "layers": [{"connection": "DKM", "table": "DKM_GST"}],
                 "legend": {"entries": [{"title": "Grundstücke", "style": {"color": 255}}]}}},
    {"type": "DataWindow", "caption": "AZ", "connection": "DKM", "table": "AZ"}
  ],
  "queryFolders": [
    {"name": "Queries", "folders": [{"name": "Alt", "queries": []}],
     "queries": [{"name": "Bauland", "description": "alles Bauland", "connection": "DKM",
                  "sql": "SELECT * FROM WIDMUNG WHERE BEZ_LANG LIKE 'Bauland*'"}]},
    {"name": "Features", "queries": [{"name": "DKM\tDKM_GST", "connection": "DKM", "table": "DKM_GST"}]}
  ],
  "styles": {"later": "version"}
})";

} // namespace

TEST(WorkspaceFile, LoadsWhatTheFileSays) {
    Workspace ws = ParseWorkspace(kWorkspace, "g.gws");
    EXPECT_EQ(ws.Name, "Gemeinde");
    EXPECT_EQ(ws.CoordinateSystem, 31255);
    ASSERT_EQ(ws.Connections.size(), 2u);
    EXPECT_EQ(ws.Connections[1].Type, "KVGDO.OracleR");
    EXPECT_EQ(ws.Connections[1].CoordinateSystem, 3416);
    // A relative path is resolved against the directory of the workspace file, so /ws/g.gws plus
    // data/dkm.gpkg gives /ws/data/dkm.gpkg. An absolute path comes back unchanged.
    EXPECT_EQ(ResolveConnectionPath("/ws/g.gws", ws.Connections[0]), "/ws/data/dkm.gpkg");
    EXPECT_EQ(ResolveConnectionPath("/ws/g.gws", ws.Connections[1]), "/abs/adr.gpkg");
    ASSERT_EQ(ws.Windows.size(), 2u);
    // The window marked "active" in the fixture is the first one, the map window. The ASSERT stops
    // the test before the null pointer could be dereferenced.
    const WindowDef* active = ActiveWindow(ws);
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->Caption, "Karte 1");
    // Zoom is tested for presence before it is read. The fixture's [10, 20, 110, 220] yields MaxY
    // 220, so the fourth number is MaxY.
    ASSERT_TRUE(active->MapView.Zoom);
    EXPECT_EQ(active->MapView.Zoom->MaxY, 220);
    EXPECT_EQ(active->MapView.Layers[0].Table, "DKM_GST");
    EXPECT_EQ(ws.Windows[1].Type, kDataWindow);
    EXPECT_EQ(ws.Windows[1].Table, "AZ");
    ASSERT_EQ(ws.QueryFolders.size(), 2u);
    EXPECT_EQ(ws.QueryFolders[0].Folders[0].Name, "Alt");
    EXPECT_EQ(ws.QueryFolders[0].Queries[0].Description, "alles Bauland");
    // The second folder's query gives "table" instead of "sql", and it loads as well.
    EXPECT_EQ(ws.QueryFolders[1].Queries[0].Table, "DKM_GST");
}

TEST(WorkspaceFile, SaveAndLoadKeepEverything) {
    Workspace ws = ParseWorkspace(kWorkspace, "g.gws");
    // The round trip goes through a real file in the temp directory. The file is removed before
    // any expectation runs, so a failure leaves nothing behind.
    auto file = (std::filesystem::temp_directory_path() / "kv_ws_roundtrip.gws").string();
    SaveWorkspace(ws, file);
    Workspace back = LoadWorkspace(file);
    std::filesystem::remove(file);
    // Comparing the serialised text, not the structs, means the equality also covers keys the
    // typed fields do not hold.
    EXPECT_EQ(WorkspaceToJson(back), WorkspaceToJson(ws));
    // Keys of later versions survive: top level, a connection, the legend.
    std::string text = WorkspaceToJson(back);
    // The search needs the exact spacing of one blank after the colon, so it depends on how
    // WorkspaceToJson formats its output.
    EXPECT_NE(text.find("\"later\": \"version\""), std::string::npos);
    EXPECT_NE(text.find("\"password-free\": true"), std::string::npos);
    // The non-ASCII legend title must come back intact after save and load.
    EXPECT_NE(text.find("Grundstücke"), std::string::npos);
}

TEST(WorkspaceFile, BadFilesNameFilePlaceAndFault) {
    // The cases follow the order of the checks. Syntax errors give a line and column. Other faults
    // give a path of keys and zero-based indexes, so the second connection lacking "path" is
    // /connections/1/path. A duplicate connection name, like a second active window, is reported
    // at the later entry, index 1.
    struct {
        const char* Text;
        const char* Message;
    } cases[] = {
        {"{\n  \"name\": \"x\",\n  \"connections\": [ }", "w.gws, line 3, column 20: syntax error"},
        {"[]", "w.gws: /: expected an object"},
        {"{}", "w.gws: /name: missing"},
        {R"({"name": 5})", "w.gws: /name: expected a text"},
        {R"({"name": "x", "coordinateSystem": "31255"})",
         "w.gws: /coordinateSystem: expected an EPSG code"},
        {R"({"name": "x", "connections": [{"name": "A", "path": "a.gpkg"}, {"name": "B"}]})",
         "w.gws: /connections/1/path: missing"},
        {R"({"name": "x", "connections": [{"name": "A", "path": "a"}, {"name": "A", "path": "b"}]})",
         "w.gws: /connections/1/name: a second connection named \"A\""},
        {R"({"name": "x", "windows": [{"type": "LayoutWindow"}]})",
         "w.gws: /windows/0/type: expected \"MapWindow\" or \"DataWindow\""},
        {R"({"name": "x", "windows": [{"type": "MapWindow", "mapView": {"zoom": [1, 2, 3]}}]})",
         "w.gws: /windows/0/mapView/zoom: expected four numbers"},
        {R"({"name": "x", "windows": [{"type": "MapWindow", "active": true}, {"type": "MapWindow", "active": true}]})",
         "w.gws: /windows/1/active: only one window can be active"},
        {R"({"name": "x", "windows": [{"type": "MapWindow", "mapView": {"layers": [{"connection": "Q", "table": "T"}]}}]})",
         "w.gws: /windows/0/mapView/layers/0/connection: no connection named \"Q\""},
        {R"({"name": "x", "queryFolders": [{"name": "Queries", "queries": [{"name": "q"}]}]})",
         "w.gws: /queryFolders/0/queries/0: a query needs either \"sql\" or \"table\""},
    };
    // Each text must throw kv::Error. Any other outcome is reported as a failure, together with
    // the text that was accepted.
    for (auto& c : cases) {
        try {
            ParseWorkspace(c.Text, "w.gws");
            ADD_FAILURE() << "accepted: " << c.Text;
        } catch (const kv::Error& e) {
            // rfind with position 0 only matches at the start, so this is a starts-with test: the
            // real message may carry more text after the expected prefix.
            EXPECT_EQ(std::string(e.what()).rfind(c.Message, 0), 0u)
                << "got: " << e.what() << "\nwanted: " << c.Message;
        }
    }
    // A file that cannot be opened is reported through kv::Error as well, not only bad content.
    EXPECT_THROW(LoadWorkspace("/nonexistent/w.gws"), kv::Error);
}

namespace {

// Builds depth copies of open followed by depth copies of close. Nested("[", "]", 3) gives
// "[[[]]]".
std::string Nested(const std::string& open, const std::string& close, int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}

// Builds depth query folders, each inside the previous one's "folders" array. Folders(2) gives
// {"name": "f", "folders": [{"name": "f", "folders": []}]}.
std::string Folders(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += R"({"name": "f", "folders": [)";
    for (int i = 0; i < depth; ++i) s += "]}";
    return s;
}

} // namespace

// Hostile files: nesting far beyond anything a workspace needs, and numbers no double
// holds, end in an error naming the file and the place, never in a crash.
TEST(WorkspaceFile, HostileNestingAndNumbersAreRefusedWithFileAndPlace) {
    struct {
        std::string Text;
        const char* Message;
    } cases[] = {
        {R"({"name": "x", "junk": )" + Nested("[", "]", 100000) + "}", "w.gws, line 1, column "},
        {R"({"name": "x", "queryFolders": [)" + Folders(10000) + "]}", "w.gws, line 1, column "},
        {R"({"name": "x", "windows": [{"type": "MapWindow", "mapView": {"legend": )" +
             Nested("[", "]", 100000) + "}}]}",
         "w.gws, line 1, column "},
        {"{\"name\": \"x\",\n \"coordinateSystem\": 1e999}",
         "w.gws, line 2, column 22: the number 1e999 is out of range"},
        {"{\"name\": \"x\", \"windows\": [{\"type\": \"MapWindow\", \"mapView\": {\"zoom\": [0, 0, "
         "-1e400, 1]}}]}",
         "w.gws, line 1, column 76: the number -1e400 is out of range"},
    };
    for (auto& c : cases) {
        try {
            ParseWorkspace(c.Text, "w.gws");
            // The texts run past 100000 characters, so only the first 80 are shown on failure.
            ADD_FAILURE() << "accepted: " << c.Text.substr(0, 80);
        } catch (const kv::Error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.Message, 0), 0u)
                << "got: " << e.what() << "\nwanted: " << c.Message;
        }
    }
    // Nesting a real workspace uses stays readable.
    EXPECT_NO_THROW(
        ParseWorkspace(R"({"name": "x", "queryFolders": [)" + Folders(20) + "]}", "w.gws"));
}
