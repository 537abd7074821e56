// kvhost legend on a GeoWorkspace whose file holds legends.
#include "tests/tools/KvHostRunner.h"
#include "tools/kvhost/KvHost.h"

#include "platform/base/WinPath.h"
#include "platform/registry/Registry.h"
#include "simhost/LegendStore.h"
#include "tests/simhost/HostFixture.h"

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Unlike the other fixtures, the folder is named by process id only, so tests in one process reuse
// the same path.
class LegendCommand : public ::testing::Test, protected KvHostRunner {
protected:
    using KvHostRunner::Run; // not the test base's own Run
    void SetUp() override {
        FDir = std::filesystem::temp_directory_path() /
               ("kvhost-legend-" + std::to_string(::getpid()));
        // The "C" folder is what --drive C=... maps to drive C, so "C:\Symbole\natur.fsm" in the
        // workspace resolves into it.
        std::filesystem::create_directories(FDir / "C" / "Symbole");
        simtest::WriteWarehouse((FDir / "kataster.gpkg").string());
        // A symbol file holding one symbol, Baum, drawn as a single circle.
        std::ofstream(FDir / "C" / "Symbole" / "natur.fsm")
            << "FSM 1\nsymbol Baum\n  circle 0 0 1\nend\n";
        Ws = (FDir / "gemeinde.gws").string();
        // The map window's legend has a record entry whose point symbol comes from that file; the
        // named legend Planung has a raster entry.
        std::ofstream(Ws) << R"({"name": "Gemeinde", "coordinateSystem": 31255,
  "connections": [{"name": "Kataster", "type": "KVGDO.Access", "path": "kataster.gpkg"}],
  "windows": [{"type": "MapWindow", "caption": "Karte", "active": true, "mapView": {"legend":
      {"name": "", "entries": [{"Type": "RecordLegendEntry", "Title": "Bäume",
        "Style": {"Type": "PointSymbolStyle", "Size": 3.5,
                  "Symbol": {"Type": "Symbol", "Filename": "C:\\Symbole\\natur.fsm", "Name": "Baum"}}}]}}}],
  "legends": [{"name": "Planung", "entries": [{"Type": "RasterLegendEntry", "Title": "Orthofoto"}]}]})";
        // No registry file is used here, so nothing is written to disk for registrations.
        reg::UseMemoryRegistry();
    }
    void TearDown() override {
        // Drive mappings set by --drive are cleared so they cannot carry over into the next test.
        kv::ResetDriveFolders();
        std::error_code ec;
        std::filesystem::remove_all(FDir, ec);
    }
    std::filesystem::path FDir;
    std::string Ws;
};

} // namespace

TEST_F(LegendCommand, ListsTheLegendsAndDrawsThem) {
    std::string svg = (FDir / "bilder").string();
    // --svg names a folder; one picture per legend is written there, named after the window
    // caption or the legend name.
    ASSERT_EQ(Run({"legend", Ws, "--svg", svg, "--drive", "C=" + (FDir / "C").string()}), 0)
        << Err.str();
    std::string text = Out.str();
    EXPECT_NE(text.find("Map window \"Karte\" (1 entries)\n  1: RecordLegendEntry\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Symbol: Symbol C:\\Symbole\\natur.fsm ; Baum"), std::string::npos) << text;
    EXPECT_NE(text.find("Legend \"Planung\" (1 entries)"), std::string::npos) << text;
    std::ifstream in(FDir / "bilder" / "Karte.svg");
    std::string picture((std::istreambuf_iterator<char>(in)), {});
    // A circle only appears if the symbol file was found through the drive mapping.
    EXPECT_NE(picture.find("<circle"), std::string::npos) << picture; // the symbol from its file
    EXPECT_EQ(picture.find("not found"), std::string::npos) << picture;
    EXPECT_TRUE(std::filesystem::exists(FDir / "bilder" / "Planung.svg"));

    // A --drive value without the "LETTER=" form is a usage error.
    EXPECT_EQ(Run({"legend", Ws, "--drive", "Symbole"}), 2);
}

TEST_F(LegendCommand, RenderDrawsTheMapViewsLegendBesideTheMap) {
    std::string svg = (FDir / "karte.svg").string();
    // The legend is drawn next to the map, and the status line says so.
    ASSERT_EQ(Run({"render", Ws, svg, "--width", "300", "--drive", "C=" + (FDir / "C").string()}),
              0)
        << Err.str();
    EXPECT_NE(Err.str().find(", legend beside the map\n"), std::string::npos) << Err.str();
    EXPECT_EQ(Err.str().find("not found"), std::string::npos) << Err.str();
    std::ifstream in(svg);
    std::string picture((std::istreambuf_iterator<char>(in)), {});
    // The legend is a nested SVG that starts at x = 300, the map's width, so it sits to the right
    // of the map.
    size_t legend = picture.find("<svg x=\"300\"");
    ASSERT_NE(legend, std::string::npos) << picture.substr(0, 300);
    EXPECT_NE(picture.find("Bäume", legend), std::string::npos);
    EXPECT_NE(picture.find("<circle", legend), std::string::npos); // the symbol, from its file
}

TEST_F(LegendCommand, HostVersionChoosesTheModelAndOnlySaveWritesTheFile) {
    // Reads the whole workspace file, so it can be compared before and after a run.
    auto file = [&] {
        std::ifstream in(Ws);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const std::string original = file();
    // The global --host-version shows the entries converted to the generic model, LegendEntry, but
    // must not change the file.
    ASSERT_EQ(Run({"--host-version", "06.01.00.01", "legend", Ws}), 0) << Err.str();
    EXPECT_NE(Out.str().find("1: LegendEntry\n"), std::string::npos) << Out.str();
    EXPECT_EQ(file(), original); // shown converted, nothing written

    // Given after the command and with --save, the same option writes the file in that host's
    // model and records the version in it.
    ASSERT_EQ(Run({"legend", Ws, "--host-version", "06.01.00.01", "--save"}), 0) << Err.str();
    EXPECT_EQ(sim::HostVersionOfFile(Ws), "06.01.00.01");
    // Without an option the host is the one that wrote the file...
    ASSERT_EQ(Run({"legend", Ws}), 0) << Err.str();
    EXPECT_NE(Out.str().find("host version 06.01.00.01\n"), std::string::npos) << Out.str();
    EXPECT_NE(Out.str().find("Source = \"C:\\Symbole\\natur.fsm;Baum\""), std::string::npos)
        << Out.str();
    // ...and an older host shows the classic entries again, symbol included.
    ASSERT_EQ(Run({"legend", Ws, "--host-version", "05.00.00.00"}), 0) << Err.str();
    EXPECT_NE(Out.str().find("1: RecordLegendEntry\n"), std::string::npos) << Out.str();
    EXPECT_NE(Out.str().find("Symbol: Symbol C:\\Symbole\\natur.fsm ; Baum"), std::string::npos)
        << Out.str();

    // A version not in the two-digit, dot-separated form is a usage error.
    EXPECT_EQ(Run({"legend", Ws, "--host-version", "V6"}), 2);
    EXPECT_NE(Err.str().find("two digits"), std::string::npos) << Err.str();
}

TEST_F(LegendCommand, SaveKeepsTheOldFileAndSaveAsWritesAWorkingCopy) {
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const std::string original = read(Ws);
    // --save keeps the previous contents in a ".bak" file beside the workspace.
    ASSERT_EQ(Run({"legend", Ws, "--host-version", "06.01.00.01", "--save"}), 0) << Err.str();
    EXPECT_NE(Err.str().find("saved: " + Ws), std::string::npos) << Err.str();
    EXPECT_EQ(read(Ws + ".bak"), original);
    const std::string saved = read(Ws);
    EXPECT_NE(saved, original);

    // A copy in another folder opens with its GeoPackage; the file itself stays as it was.
    const std::string copy = (FDir / "kopien" / "neu.gws").string();
    // The "kopien" folder does not exist yet; the copy is written there in the older host's model.
    ASSERT_EQ(Run({"legend", Ws, "--host-version", "05.00.00.00", "--save-as", copy}), 0)
        << Err.str();
    EXPECT_EQ(read(Ws), saved);
    ASSERT_EQ(Run({"render", copy, (FDir / "kopie.svg").string()}), 0) << Err.str();
    EXPECT_EQ(sim::HostVersionOfFile(copy), "05.00.00.00");

    // --save and --save-as together are a usage error.
    EXPECT_EQ(Run({"legend", Ws, "--save", "--save-as", copy}), 2);
    EXPECT_NE(Err.str().find("not both"), std::string::npos) << Err.str();
}

TEST_F(LegendCommand, AKilledSaveLeavesTheOldOrTheNewFileWhole) {
    auto read = [&] {
        std::ifstream in(Ws);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    // The two files the saves below alternate between.
    ASSERT_EQ(Run({"legend", Ws, "--host-version", "05.00.00.00", "--save"}), 0) << Err.str();
    const std::string classic = read();
    ASSERT_EQ(Run({"legend", Ws, "--host-version", "06.01.00.01", "--save"}), 0) << Err.str();
    const std::string generic = read();
    ASSERT_NE(classic, generic);
    // In each round a child process saves the file again and again, alternating the model, until
    // the parent kills it after a growing delay of 20, 57, 94 and then 131 ms. The file must then
    // match one of the two versions exactly, never a partial write.
    for (int round = 0; round < 4; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child never leaves this loop; only SIGKILL ends it, so it never returns into the
        // test framework.
        if (child == 0) {
            for (int i = 0;; ++i)
                Run({"legend", Ws, "--host-version", i % 2 ? "05.00.00.00" : "06.01.00.01",
                     "--save", "-q"});
        }
        ::usleep(20000 + 37000 * round); // a different moment of the save each time
        ::kill(child, SIGKILL);
        // waitpid reaps the child and makes sure it has stopped before the file is read.
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string now = read();
        EXPECT_TRUE(now == classic || now == generic) << "round " << round << ":\n" << now;
    }
}
