// The viewer tools and the legend manager end to end on a server-backed GeoWorkspace: the
// demo's cadastre and zoning on PostgreSQL/PostGIS must give what the same data gives
// from GeoPackage files of the same server connection type.
#include "tests/common/ServerFixture.h"
#include "tests/tools/KvHostRunner.h"

#include "demo/DemoGenerator.h"
#include "demo/DemoServer.h"
#include "platform/automation/ComServer.h"
#include "platform/registry/Registry.h"
#include "simhost/data/WorkspaceFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Fixture shared by the three tests. The demo is generated and moved to the server once per suite,
// and the static pointers hold its paths until TearDownTestSuite deletes them.
class ServerViewerTest : public ::testing::Test, protected KvHostRunner {
protected:
    using KvHostRunner::Run;
    static void SetUpTestSuite() {
        // Without a server nothing is built and every static stays null. SetUp then skips each
        // test, and TearDownTestSuite returns at its check on Base.
        if (!kvtest::ServerAvailable()) return;
        Base = new fs::path(fs::temp_directory_path() /
                            ("kvhost-server-" + std::to_string(::getpid())));
        demo::Options o;
        o.Parcels = 300;
        o.OutDir = (*Base / "demo").string();
        Demo = new demo::Summary(demo::Generate(o));
        // The same files under the server connection type: the peer of the server.
        sim::Workspace ws = sim::LoadWorkspace(Demo->WorkspaceFile);
        // Every connection except "Adressen" is switched to the server connection type while it
        // still names its GeoPackage file. "Adressen" keeps its type in this workspace.
        for (auto& c : ws.Connections)
            if (c.Name != "Adressen") c.Type = "KVGDO.OracleR";
        FileWs = new std::string((*Base / "demo" / "files.gws").string());
        sim::SaveWorkspace(ws, *FileWs);
        Schema = new kvtest::ServerSchema;
        ServerWs = new std::string((*Base / "demo" / "server.gws").string());
        // The server workspace starts as a copy of the demo's own workspace file. MoveToServer
        // then rewrites that copy with the schema prefix Schema->Name + "_". TearDownTestSuite and
        // the hostile test complete that prefix with "_dkm" and "_widmung".
        fs::copy_file(Demo->WorkspaceFile, *ServerWs);
        demo::MoveToServer(*ServerWs, kvtest::ServerText(), Schema->Name + "_");
    }
    static void TearDownTestSuite() {
        if (!Base) return;
        // Each schema is dropped in its own try block and failures are swallowed. A schema that
        // was never created, or an unreachable server, therefore does not stop the temporary files
        // and statics from being cleaned up.
        for (const char* s : {"_dkm", "_widmung"}) {
            try {
                sim::OpenServer(kvtest::ServerText(), "KVGDO.SQLServer")
                    ->Execute("DROP SCHEMA IF EXISTS " + Schema->Name + s + " CASCADE");
            } catch (...) {
            }
        }
        std::error_code ec;
        fs::remove_all(*Base, ec);
        delete Schema;
        delete Base;
        delete Demo;
        delete FileWs;
        delete ServerWs;
        // Only Base is reset, because it is the one pointer TearDownTestSuite checks.
        Base = nullptr;
    }
    void SetUp() override {
        if (!kvtest::ServerAvailable()) GTEST_SKIP() << kvtest::kNoServer;
        // Each test gets a directory named after itself with a registry file in it, so module
        // registrations do not carry over from one test to the next. TearDown switches back to the
        // in-memory registry.
        Dir = *Base / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(Dir);
        reg::SetRegistryFile((Dir / "registry").string());
        // Both modules are looked up next to the running test program through the Linux /proc
        // link.
        const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
        ole::RegisterServerModule((bin / "libKVViewerTools.so").string());
        ole::RegisterServerModule((bin / "libKVLegendManager.so").string());
    }
    void TearDown() override { reg::UseMemoryRegistry(); }

    // What one command prints on a workspace, its file names taken out.
    std::string Output(std::vector<std::string> args, const std::string& ws) {
        // The workspace goes in as the second argument, after the command word: {"sql", "DKM",
        // query} becomes {"sql", ws, "DKM", query}.
        args.insert(args.begin() + 1, ws);
        int rc = Run(args);
        EXPECT_EQ(rc, 0) << Err.str() << Out.str();
        std::string text = Out.str();
        // The workspace path serves as the pattern, so the file and server runs print the same
        // text wherever each names its workspace. A failed run still returns its output after the
        // EXPECT records the failure.
        return std::regex_replace(text, std::regex(ws), "WS");
    }

    static fs::path* Base;
    static demo::Summary* Demo;
    static std::string* FileWs;
    static std::string* ServerWs;
    static kvtest::ServerSchema* Schema;
    fs::path Dir;
};
fs::path* ServerViewerTest::Base = nullptr;
demo::Summary* ServerViewerTest::Demo = nullptr;
std::string* ServerViewerTest::FileWs = nullptr;
std::string* ServerViewerTest::ServerWs = nullptr;
kvtest::ServerSchema* ServerViewerTest::Schema = nullptr;

TEST_F(ServerViewerTest, SearchesGiveWhatTheFilesGive) {
    const std::string kg = std::to_string(Demo->SampleKg);
    const std::string mother = Demo->SampleNummer.substr(0, Demo->SampleNummer.find('/'));
    // Lists the add-ins read without ORDER BY (the zoning list) or ordered by a column
    // holding nulls (the data status) come in the server's order: compared as sets of lines.
    struct Command {
        std::vector<std::string> Args;
        bool AnyOrder;
    };
    const std::vector<Command> commands = {
        {{"search", "--kg", kg, "--gst", Demo->SampleNummer}, false},
        {{"search", "--kg", kg, "--gst", mother + "/%"}, false},
        {{"search", "--kg", kg, "--gst", "9999%"}, false},
        {{"zoning", "--kg", kg, "--gst", mother + "%"}, true},
        {{"stand"}, true},
        {{"sql", "DKM", "SELECT COUNT(*) AS N FROM DKM_GST WHERE NUMMER LIKE '1_/%'"}, false},
    };
    // Sorting keeps duplicate lines, so the comparison is of multisets: the same lines in any
    // order, each as often.
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) out.push_back(l);
        std::sort(out.begin(), out.end());
        return out;
    };
    for (const auto& cmd : commands) {
        std::string line;
        for (auto& a : cmd.Args) line += a + " ";
        SCOPED_TRACE(line);
        std::string files = Output(cmd.Args, *FileWs);
        std::string server = Output(cmd.Args, *ServerWs);
        if (cmd.AnyOrder)
            EXPECT_EQ(lines(server), lines(files));
        else
            EXPECT_EQ(server, files);
        // Requiring non-empty file output keeps a command that prints nothing on both workspaces
        // from passing.
        EXPECT_FALSE(files.empty());
    }
}

TEST_F(ServerViewerTest, LegendCopiesWithATransformationPipe) {
    for (const std::string* ws : {FileWs, ServerWs}) {
        // Beside the demo's files, which the workspaces name relative to themselves.
        const fs::path copy = *Base / "demo" / ("copy-" + std::to_string(ws == ServerWs) + ".gws");
        fs::copy_file(*ws, copy);
        const std::string drive = "C=" + (*Base / "demo" / "C").string();
        // legend-copy saves into the copy. The legend run after it only has to succeed here,
        // because its output is compared once both copies exist.
        ASSERT_EQ(
            Run({"--drive", drive, "legend-copy", copy.string(), "--from", "Karte Ortszentrum",
                 "--all", "--connection", "DKM", "--feature", "DKM_GST", "--scale", "2", "--save"}),
            0)
            << Err.str() << Out.str();
        ASSERT_EQ(Run({"legend", copy.string()}), 0) << Err.str();
    }
    std::string files = Output({"legend"}, (*Base / "demo" / "copy-0.gws").string());
    std::string server = Output({"legend"}, (*Base / "demo" / "copy-1.gws").string());
    EXPECT_EQ(server, files);
    EXPECT_NE(server.find("DKM_GST"), std::string::npos) << server;
}

TEST_F(ServerViewerTest, HostileInputRunsOnlyTheIntendedSelects) {
    const char* log = std::getenv("KV_PG_LOG");
    if (!log) GTEST_SKIP() << "KV_PG_LOG names no server log (./kv test sets it)";
    // This run's sessions log every statement under a name of their own.
    const std::string app = "kvhostile" + std::to_string(::getpid());
    sim::Workspace ws = sim::LoadWorkspace(*ServerWs);
    // Only connections with a server string get the application name and statement logging added.
    // File connections have an empty Server and are left as they are.
    for (auto& c : ws.Connections)
        if (!c.Server.empty())
            c.Server += " application_name=" + app + " options='-c log_statement=all'";
    const std::string hostile = (Dir / "hostile.gws").string();
    sim::SaveWorkspace(ws, hostile);
    // The count goes through a connection of its own to the moved cadastre schema, not through the
    // hostile workspace. It therefore measures the table independently of the tool under test.
    auto count = [&] {
        auto c = sim::OpenServer(kvtest::ServerText(), "KVGDO.OracleR", Schema->Name + "_dkm");
        return std::get<long long>(c->OpenRecordset("SELECT COUNT(*) FROM DKM_GST")->GetValue(0));
    };
    const long long before = count();
    const std::string kg = std::to_string(Demo->SampleKg);
    for (const char* typed :
         {"1'; DELETE FROM DKM_GST; --", "%' OR '1'='1", "1\\'; DROP TABLE AZ; --",
          "1/1' UNION SELECT NULL, NULL, NULL, NULL --"}) {
        SCOPED_TRACE(typed);
        // Exit codes are not checked: these inputs may fail, as long as nothing is highlighted,
        // the row count stays the same and only reading statements reach the server.
        Run({"search", hostile, "--kg", kg, "--gst", typed});
        EXPECT_FALSE(Says("highlighted in the map window")) << Out.str();
        Run({"zoning", hostile, "--kg", kg, "--gst", typed});
    }
    EXPECT_EQ(count(), before);
    std::ifstream in(log);
    std::string line;
    int statements = 0;
    while (std::getline(in, line)) {
        // Only log lines carrying this run's application name between spaces are read, so other
        // sessions writing to the same log are ignored.
        if (line.find(" " + app + " ") == std::string::npos) continue;
        // Both PostgreSQL log forms are read: "statement: " for simple queries and "execute
        // <unnamed>: " for unnamed prepared statements. rfind at position 0 serves as a
        // starts-with test.
        for (const char* kind : {"statement: ", "execute <unnamed>: "}) {
            auto at = line.find(kind);
            if (at == std::string::npos) continue;
            std::string sql = line.substr(at + std::strlen(kind));
            ++statements;
            EXPECT_TRUE(sql.rfind("SELECT ", 0) == 0 || sql.rfind("SET ", 0) == 0) << sql;
        }
    }
    // Without a single counted statement the checks above would pass on an empty or wrong log, so
    // at least one is required.
    EXPECT_GT(statements, 0) << "no statement of " << app << " in " << log;
}

} // namespace
