// kvhost's commands, run in-process on a small fixture GeoWorkspace.
#include "tools/kvhost/KvHost.h"
#include "tests/tools/KvHostRunner.h"

#include "platform/automation/ComServer.h"
#include "platform/registry/Registry.h"
#include "tests/simhost/HostFixture.h"

#include <fstream>
#include <sstream>

namespace {

// Each test gets its own folder, holding a GeoPackage warehouse, a GeoWorkspace file that points
// at it, and a registry file.
class KvHostTest : public ::testing::Test, protected KvHostRunner {
protected:
    using KvHostRunner::Run; // not the test base's own Run
    void SetUp() override {
        // The process id and the test name keep folders apart when test processes run in parallel
        // or a test is repeated.
        FDir = std::filesystem::temp_directory_path() /
               ("kvhost-tool-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(FDir);
        // Both connections below name this one file by a relative path, so they resolve against
        // the workspace's folder.
        simtest::WriteWarehouse((FDir / "kataster.gpkg").string());
        Ws = (FDir / "gemeinde.gws").string();
        // The workspace has an Access connection and a SQLServer connection over the same data, a
        // data window and an active map window with a zoom box, and one stored query.
        std::ofstream(Ws) << R"({"name": "Gemeinde", "coordinateSystem": 31255,
  "connections": [{"name": "Kataster", "type": "KVGDO.Access", "path": "kataster.gpkg"},
                  {"name": "Server", "type": "KVGDO.SQLServer", "path": "kataster.gpkg"}],
  "windows": [{"type": "DataWindow", "caption": "AZ", "connection": "Kataster", "table": "AZ"},
              {"type": "MapWindow", "caption": "Karte", "active": true,
               "mapView": {"zoom": [990, 4990, 1020, 5020]}}],
  "queryFolders": [{"name": "Queries", "queries": [
      {"name": "Bauplätze", "connection": "Kataster", "sql": "SELECT * FROM DKM_GST WHERE NUMMER LIKE '.*'"}]}]})";
        // TearDown switches back to the in-memory registry before the folder that holds this file
        // is removed.
        reg::SetRegistryFile((FDir / "registry").string());
    }
    void TearDown() override {
        reg::UseMemoryRegistry();
        std::error_code ec;
        // The error_code overload means a failed cleanup does not throw out of TearDown.
        std::filesystem::remove_all(FDir, ec);
    }
    std::filesystem::path FDir;
    std::string Ws;
};

// A failure is one line on the error stream and nothing on the output.
void ExpectOneLineError(int code, int expected, const std::ostringstream& out,
                        const std::ostringstream& err, const std::string& part) {
    EXPECT_EQ(code, expected);
    std::string text = err.str();
    // The error must start with the program name, with or without the command name after it.
    EXPECT_EQ(text.rfind("kvhost", 0), 0u) << text; // "kvhost: " or "kvhost COMMAND: "
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find(part), std::string::npos) << text;
    EXPECT_EQ(out.str(), "");
}

} // namespace

TEST_F(KvHostTest, InfoListsConnectionsTablesWindowsAndQueries) {
    ASSERT_EQ(Run({"info", Ws}), 0) << Err.str();
    std::string out = Out.str();
    // Each expected line is found as a substring, so column widths and alignment are checked but
    // the order of the sections is not.
    for (const char* line :
         {"Kataster  KVGDO.Access     open    EPSG:31255", "Server    KVGDO.SQLServer  open",
          // Counts right-aligned; one decimal mark for the run (the tests' de_AT settings).
          "Kataster    DKM_GST       areal     Geometry           3",
          "Kataster    GWR_ADRESSEN  point     Geometry           2",
          "Kataster    AZ            none                         2", "        DataWindow  AZ",
          "*       MapWindow   Karte    all feature classes, zoom 990,00 4990,00", "    Bauplätze"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST_F(KvHostTest, SqlPrintsAnAlignedTableInTheConnectionsDialect) {
    // In the Access-typed connection the test expects '*' to act as the LIKE wildcard; the
    // SQLServer one below uses '%' and a doubled quote.
    ASSERT_EQ(
        Run({"sql", Ws, "Kataster",
             "SELECT KG, NUMMER, Geometry FROM DKM_GST WHERE NUMMER LIKE '123*' ORDER BY NUMMER"}),
        0)
        << Err.str();
    // The numeric KG column is right-aligned under its header, and a geometry is shown as its type
    // and byte size rather than its contents.
    EXPECT_EQ(Out.str(), "   KG  NUMMER  Geometry\n"
                         "-----  ------  ---------------------------\n"
                         "72101  123/4   PolygonGeometry (133 bytes)\n"
                         "72101  123/5   PolygonGeometry (133 bytes)\n"
                         "(2 rows)\n");
    // The trailing blank and the doubled quote in 'O''%' must both reach the database unchanged; a
    // missing geometry prints as NULL.
    ASSERT_EQ(Run({"sql", Ws, "Server",
                   "SELECT SNAME, HNR, Geometry FROM GWR_ADRESSEN WHERE SNAME LIKE 'O''%' ",
                   "--max-rows", "5"}),
              0);
    EXPECT_NE(Out.str().find("O'Brien-Gasse  1    NULL"), std::string::npos) << Out.str();
    // AZ has 2 rows, so --max-rows 1 shows one of them and the footer says how many were left out.
    ASSERT_EQ(Run({"sql", Ws, "Kataster", "SELECT TYP FROM AZ", "--max-rows", "1"}), 0);
    EXPECT_NE(Out.str().find("(2 rows, the first 1 shown)"), std::string::npos) << Out.str();

    // A failing statement is echoed in its one-line error message.
    ExpectOneLineError(Run({"sql", Ws, "Kataster", "SELECT NOPE FROM AZ"}), 1, Out, Err,
                       "SELECT NOPE FROM AZ");
    // An unknown connection name is quoted in the message.
    ExpectOneLineError(Run({"sql", Ws, "Nirgends", "SELECT 1"}), 1, Out, Err, "'Nirgends'");
}

TEST_F(KvHostTest, SqlChangesDataOnlyWithWrite) {
    // Reads the row count of AZ; the count appears on its own line below the header, hence the
    // "\n2\n" search.
    auto rows = [&] {
        EXPECT_EQ(Run({"sql", Ws, "Kataster", "SELECT count(*) AS n FROM AZ"}), 0) << Err.str();
        return Out.str();
    };
    const std::string before = rows();
    ASSERT_NE(before.find("\n2\n"), std::string::npos) << before;
    // Each statement that changes data or schema is refused, and the message names --write; the
    // count afterwards must be unchanged.
    for (const char* change : {"DELETE FROM AZ", "UPDATE AZ SET TYP = 'x'", "DROP TABLE AZ",
                               "INSERT INTO AZ (TYP) VALUES ('y')"})
        ExpectOneLineError(Run({"sql", Ws, "Kataster", change}), 1, Out, Err, "--write");
    EXPECT_EQ(rows(), before);
    // With --write the same DELETE runs, and the count drops from 2 to 0.
    ASSERT_EQ(Run({"sql", Ws, "Kataster", "DELETE FROM AZ", "--write"}), 0) << Err.str();
    EXPECT_NE(rows().find("\n0\n"), std::string::npos) << Out.str();
    // The SQL text from standard input.
    In.str("SELECT count(*) AS n FROM DKM_GST");
    // clear() resets the eof and fail flags left by an earlier read of In, so "-" can read the new
    // text.
    In.clear();
    ASSERT_EQ(Run({"sql", Ws, "Kataster", "-"}), 0) << Err.str();
    EXPECT_NE(Out.str().find("\n3\n"), std::string::npos) << Out.str();
}

TEST_F(KvHostTest, InfoListsAMissingGeoPackageAsMissing) {
    // Renaming the file away makes the connection's path point nowhere. Exit status 3 means the
    // run finished but an input was missing; the row is still listed, and a note goes to the error
    // stream.
    std::filesystem::rename(FDir / "kataster.gpkg", FDir / "weg.gpkg");
    EXPECT_EQ(Run({"info", Ws}), 3);
    EXPECT_NE(Out.str().find("Kataster  KVGDO.Access     missing"), std::string::npos) << Out.str();
    EXPECT_NE(Err.str().find("missing"), std::string::npos) << Err.str();
}

// A server connection whose server does not answer is listed as down with the reason, as a
// missing GeoPackage is listed as missing: the rest of the file is still shown.
TEST_F(KvHostTest, InfoListsAServerThatDoesNotAnswerAsDown) {
    // The workspace is turned into a server connection to a socket folder that does not exist,
    // then written back, so info must report it rather than stop.
    sim::Workspace ws = sim::LoadWorkspace(Ws);
    ASSERT_FALSE(ws.Connections.empty());
    ws.Connections[0].Type = "KVGDO.SQLServer";
    ws.Connections[0].Server = "host=" + (FDir / "no-server").string() + " dbname=kv";
    sim::SaveWorkspace(ws, Ws);
    EXPECT_EQ(Run({"info", Ws}), 3);
    EXPECT_NE(Out.str().find("Kataster  KVGDO.SQLServer  down"), std::string::npos) << Out.str();
    EXPECT_NE(Err.str().find("server connection \"Kataster\""), std::string::npos) << Err.str();
}

TEST_F(KvHostTest, RenderWritesTheActiveMapView) {
    std::string svg = (FDir / "karte.svg").string();
    // The width of 300 must appear in the SVG header.
    ASSERT_EQ(Run({"render", Ws, svg, "--width", "300"}), 0) << Err.str();
    // The status line goes to the error stream, the picture into its file.
    EXPECT_NE(Err.str().find("Gemeinde – Karte, 4 feature classes"), std::string::npos)
        << Err.str();
    EXPECT_EQ(Out.str(), "");
    std::stringstream text;
    text << std::ifstream(svg).rdbuf();
    EXPECT_NE(text.str().find("width=\"300\""), std::string::npos);
    EXPECT_NE(text.str().find("<g id=\"DKM_GST\">"), std::string::npos);
    EXPECT_EQ(text.str().find("stroke-dasharray"), std::string::npos); // no zoom frame
    // "-": the picture alone on standard output, also without -q.
    ASSERT_EQ(Run({"render", Ws, "-", "--width", "300"}), 0) << Err.str();
    // The standard-output picture must match the earlier file byte for byte, so the same render
    // gives the same text.
    EXPECT_EQ(Out.str(), text.str());
    // A missing folder is made, as for --svg DIR and --snapshots DIR.
    ASSERT_EQ(Run({"render", Ws, (FDir / "nix" / "karte.svg").string()}), 0) << Err.str();
    EXPECT_TRUE(std::filesystem::exists(FDir / "nix" / "karte.svg"));
    // A plain file where a folder is needed cannot be turned into a folder, so the render fails
    // with status 1.
    std::ofstream(FDir / "datei") << "a file, not a folder";
    ExpectOneLineError(Run({"render", Ws, (FDir / "datei" / "karte.svg").string()}), 1, Out, Err,
                       "cannot be made");
}

TEST_F(KvHostTest, UsageAndFailuresAreClear) {
    // The global overview must list every command on a line indented by two spaces.
    ASSERT_EQ(Run({"--help"}), 0);
    const std::string overview = Out.str();
    for (const sim::kvhost::Command& c : sim::kvhost::Commands()) {
        EXPECT_NE(overview.find("  " + c.Name), std::string::npos) << c.Name;
        EXPECT_EQ(Run({c.Name, "--help"}), 0) << c.Name;
        EXPECT_EQ(Out.str().find("usage: kvhost"), 0u) << c.Name;
    }
    struct Case {
        std::vector<std::string> Args;
        int Code;
        const char* Part;
    };
    // Status 2 marks a wrong command line; status 1 marks a command that parsed but failed, such
    // as an unreadable file or an unregistered class.
    const Case cases[] = {
        {{"paint"}, 2, "unknown command 'paint'"},
        {{"info"}, 2, "missing WORKSPACE"},
        {{"info", Ws, "--colour"}, 2, "unknown option '--colour'"},
        {{"render", Ws, "x.svg", "--width", "12a"}, 2, "--width expects a whole number"},
        {{"info", Ws, "--registry"}, 2, "--registry needs a value"},
        {{"info", (FDir / "fehlt.gws").string()}, 1, "fehlt.gws: cannot be read"},
        {{"register", (FDir / "fehlt.so").string()}, 1, "does not exist"},
        {{"addin", Ws, "KVNothing.Here"}, 1, "Class not registered"},
    };
    for (const Case& c : cases) ExpectOneLineError(Run(c.Args), c.Code, Out, Err, c.Part);
    // An empty command line is a usage error here too.
    EXPECT_EQ(Run({}), 2);
}

TEST_F(KvHostTest, HostClassesAreRegisteredForTheRun) {
    // The add-ins create host classes through the platform as well; after a run the
    // registry names them, in the file that --registry chose.
    std::string file = (FDir / "other-registry").string();
    // --registry comes before the command, as a global option.
    ASSERT_EQ(Run({"--registry", file, "info", Ws}), 0) << Err.str();
    // The chosen file remains in effect after the run; TearDown switches back to the in-memory
    // registry.
    EXPECT_EQ(reg::RegistryFile(), file);
    // Looking up the ProgId through the platform must give the class id the host assigns, which
    // shows the host classes were written to that registry.
    EXPECT_EQ(ole::ClsidFromProgId("GMService.MetadataService"),
              sim::HostClassId("GMService.MetadataService"));
}
