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

#include <filesystem>
#include <regex>

namespace {

namespace fs = std::filesystem;

class ServerViewerTest : public ::testing::Test, protected KvHostRunner {
protected:
    using KvHostRunner::Run;
    static void SetUpTestSuite() {
        if (!kvtest::ServerAvailable()) return;
        Base = new fs::path(fs::temp_directory_path() /
                            ("kvhost-server-" + std::to_string(::getpid())));
        demo::Options o;
        o.Parcels = 300;
        o.OutDir = (*Base / "demo").string();
        Demo = new demo::Summary(demo::Generate(o));
        // The same files under the server connection type: the peer of the server.
        sim::Workspace ws = sim::LoadWorkspace(Demo->WorkspaceFile);
        for (auto& c : ws.Connections)
            if (c.Name != "Adressen") c.Type = "KVGDO.OracleR";
        FileWs = new std::string((*Base / "demo" / "files.gws").string());
        sim::SaveWorkspace(ws, *FileWs);
        Schema = new kvtest::ServerSchema;
        ServerWs = new std::string((*Base / "demo" / "server.gws").string());
        fs::copy_file(Demo->WorkspaceFile, *ServerWs);
        demo::MoveToServer(*ServerWs, kvtest::ServerText(), Schema->Name + "_");
    }
    static void TearDownTestSuite() {
        if (!Base) return;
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
        Base = nullptr;
    }
    void SetUp() override {
        if (!kvtest::ServerAvailable()) GTEST_SKIP() << kvtest::kNoServer;
        Dir = *Base / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(Dir);
        reg::SetRegistryFile((Dir / "registry").string());
        const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
        ole::RegisterServerModule((bin / "libKVViewerTools.so").string());
        ole::RegisterServerModule((bin / "libKVLegendManager.so").string());
    }
    void TearDown() override { reg::UseMemoryRegistry(); }

    // What one command prints on a workspace, its file names taken out.
    std::string Output(std::vector<std::string> args, const std::string& ws) {
        args.insert(args.begin() + 1, ws);
        int rc = Run(args);
        EXPECT_EQ(rc, 0) << Err.str() << Out.str();
        std::string text = Out.str();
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
    const std::vector<std::vector<std::string>> commands = {
        {"search", "--kg", kg, "--gst", Demo->SampleNummer},
        {"search", "--kg", kg, "--gst", mother + "/%"},
        {"search", "--kg", kg, "--gst", "9999%"},
        {"zoning", "--kg", kg, "--gst", mother + "%"},
        {"stand"},
        {"sql", "DKM", "SELECT COUNT(*) FROM DKM_GST WHERE NUMMER LIKE '1_/%'"},
    };
    for (const auto& cmd : commands) {
        std::string line;
        for (auto& a : cmd) line += a + " ";
        SCOPED_TRACE(line);
        std::string files = Output(cmd, *FileWs);
        std::string server = Output(cmd, *ServerWs);
        EXPECT_EQ(server, files);
        EXPECT_FALSE(files.empty());
    }
}

TEST_F(ServerViewerTest, LegendCopiesWithATransformationPipe) {
    for (const std::string* ws : {FileWs, ServerWs}) {
        const fs::path copy = Dir / ("copy-" + std::to_string(ws == ServerWs) + ".gws");
        fs::copy_file(*ws, copy);
        ASSERT_EQ(Run({"legend-copy", copy.string(), "--save"}), 0) << Err.str() << Out.str();
        ASSERT_EQ(Run({"legend", copy.string()}), 0) << Err.str();
    }
    std::string files = Output({"legend"}, (Dir / "copy-0.gws").string());
    std::string server = Output({"legend"}, (Dir / "copy-1.gws").string());
    EXPECT_EQ(server, files);
    EXPECT_NE(server.find("Pipe"), std::string::npos) << server;
}

} // namespace
