// kvhost symbols and legend-copy, in-process on a small GeoWorkspace whose file holds
// legends, with both real modules registered in a temporary registry.
#include "tests/tools/KvHostRunner.h"
#include "tools/kvhost/KvHost.h"

#include "platform/automation/ComServer.h"
#include "platform/base/WinPath.h"
#include "platform/registry/Registry.h"
#include "simhost/ComLegend.h"
#include "tests/simhost/HostFixture.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// One symbol, Baum, written into both the Alt and the Neu folder, so re-pointing between them
// finds a file.
constexpr char SymbolText[] = "FSM 1\nsymbol Baum\n  circle 0 0.3 0.6\nend\n";

// A text as a JSON string's content: the backslashes of Windows paths doubled.
std::string Json(const std::string& text) {
    // Only backslashes are doubled, so "C:\Alt\" becomes "C:\\Alt\\". Quotes and control
    // characters pass through unchanged, so texts must not contain them.
    std::string out;
    for (char ch : text) out += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
    return out;
}

// A tree with a point symbol, as the map window's legend or a named legend holds it.
std::string TreeEntry(const std::string& title, const std::string& folder) {
    // The folder is joined directly to "natur.fsm", so it must end in a backslash.
    return R"({"Type": "RecordLegendEntry", "Title": ")" + title +
           R"(", "Style": {"Type": "PointSymbolStyle", "Size": 3.5, "Symbol": {"Type": "Symbol",
              "Filename": ")" +
           Json(folder) + R"(natur.fsm", "Name": "Baum"}}})";
}
// The same in the generic model: a symbol style definition whose "Source" names the file.
std::string GenericTreeEntry(const std::string& source) {
    // Source holds "file;name" in one string, instead of the classic model's separate Filename and
    // Name.
    return R"({"Type": "LegendEntry", "Title": "Bäume", "PropertySet": [["LegendEntryType", "Standard"]],
      "Style": {"Type": "StyleDefinition", "StyleProperties": [["StyleType", "Symbol Style"],
                ["SymbolRendererName", "FSM"], ["Source", ")" +
           Json(source) + R"("]], "Components": []}})";
}

// Each test gets a folder with C/Alt and C/Neu mapped as drive C, a GeoPackage, and a registry
// file where the viewer-tools and legend-manager modules are registered.
class LegendCommandsTest : public ::testing::Test, protected KvHostRunner {
protected:
    using KvHostRunner::Run; // not the test base's own Run
    void SetUp() override {
        // The process id and the test name keep each test's folder separate.
        Dir = fs::temp_directory_path() /
              ("kvhost-legendcmd-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        for (const char* folder : {"C/Alt", "C/Neu"}) {
            fs::create_directories(Dir / folder);
            std::ofstream(Dir / folder / "natur.fsm") << SymbolText;
        }
        // Drive C is mapped onto Dir/C, so "C:\Alt\natur.fsm" resolves to Dir/C/Alt/natur.fsm.
        kv::SetDriveFolder('C', (Dir / "C").string());
        simtest::WriteWarehouse((Dir / "kataster.gpkg").string());
        reg::SetRegistryFile((Dir / "registry").string());
        // The modules are looked up next to the running test binary via /proc/self/exe, which is
        // Linux-specific.
        const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
        for (const char* module : {"libKVViewerTools.so", "libKVLegendManager.so"})
            ole::RegisterServerModule((bin / module).string());
    }
    void TearDown() override {
        // Going back to the in-memory registry also drops the module registrations made in SetUp.
        reg::UseMemoryRegistry();
        kv::ResetDriveFolders();
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }

    // A GeoWorkspace of one connection "Kataster" and one map window "Karte" whose legend
    // holds `mapEntries`; a named legend "Planung" holds `plannedEntries`.
    std::string Workspace(const std::string& hostVersion, const std::string& mapEntries,
                          const std::string& plannedEntries = "") {
        // Each call writes the same path, so a later call replaces an earlier workspace.
        const std::string ws = (Dir / "gemeinde.gws").string();
        std::ofstream(ws) << R"({"name": "Gemeinde", "coordinateSystem": 31255, "hostVersion": ")"
                          << hostVersion << R"(",
  "connections": [{"name": "Kataster", "type": "KVGDO.Access", "path": "kataster.gpkg"}],
  "windows": [{"type": "MapWindow", "caption": "Karte", "active": true,
               "mapView": {"legend": {"name": "", "entries": [)"
                          << mapEntries << R"(]}}}],
  "legends": [{"name": "Planung", "entries": [)"
                          << plannedEntries << "]}]}";
        return ws;
    }

    // The entries of the active map window's legend as the GeoWorkspace file holds them.
    static std::vector<ole::Dispatch> SavedMapLegend(const std::string& ws) {
        // A fresh Session reads the file as it is on disk, so only what a run has saved shows up
        // here.
        sim::kvhost::Session session(ws);
        std::vector<ole::Dispatch> out;
        for (const auto& e : session.Document().ActiveWindow->MapView->Legend->Entries->Items())
            out.emplace_back(e.Get());
        return out;
    }
    static std::string SymbolFile(const ole::Dispatch& entry) {
        // Follows Style, then Symbol, then Filename; only entries in the classic model have this
        // shape.
        return ole::Dispatch(ole::Dispatch(entry.Get("Style")).Get("Symbol"))
            .Get("Filename")
            .ToText();
    }

    fs::path Dir;
};

TEST_F(LegendCommandsTest, SymbolsRepointsTheReferencesOfBothModelsAndSavesOnlyOnRequest) {
    struct Case {
        const char* Model;
        std::string Version, Entry, Before, After;
    } cases[] = {
        {"classic", "05.00.00.00", TreeEntry("Bäume", "C:\\Alt\\"), "C:\\Alt\\natur.fsm ; Baum",
         "C:\\Neu\\natur.fsm ; Baum"},
        {"generic", "06.01.00.01", GenericTreeEntry("C:\\Alt\\natur.fsm;Baum"),
         "\"C:\\Alt\\natur.fsm;Baum\"", "\"C:\\Neu\\natur.fsm;Baum\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Model);
        const std::string ws = Workspace(c.Version, c.Entry);
        const fs::path map = Dir / "karte.svg";
        // Typed without the closing backslash: the folder is completed.
        ASSERT_EQ(Run({"symbols", ws, "--path", "C:\\Neu", "--map", map.string()}), 0)
            << Err.str() << Out.str();
        EXPECT_TRUE(Says("1 symbol reference re-pointed\n")) << Out.str();
        EXPECT_TRUE(Says("Map window \"Karte\" / 1 \"Bäume\" / Style")) << Out.str();
        EXPECT_TRUE(Says("      " + c.Before + "\n   -> " + c.After + "\n")) << Out.str();
        EXPECT_TRUE(fs::exists(map));
        // Without --save the file keeps the old folder; with it the new one.
        ASSERT_EQ(Run({"legend", ws}), 0) << Err.str();
        EXPECT_TRUE(Says("Alt\\natur.fsm")) << Out.str();
        ASSERT_EQ(Run({"symbols", ws, "--path", "C:\\Neu\\", "--save"}), 0) << Err.str();
        ASSERT_EQ(Run({"legend", ws}), 0) << Err.str();
        EXPECT_TRUE(Says("Neu\\natur.fsm")) << Out.str();
        EXPECT_FALSE(Says("Alt\\natur.fsm")) << Out.str();
        // Pointing at the folder it already uses changes nothing.
        ASSERT_EQ(Run({"symbols", ws, "--path", "C:\\Neu\\"}), 0) << Err.str();
        EXPECT_TRUE(Says("0 symbol references re-pointed\n")) << Out.str();
    }
}

TEST_F(LegendCommandsTest, SymbolsFailsClearlyAndSavesNothingWhenASymbolFileIsMissing) {
    const std::string ws = Workspace("05.00.00.00", TreeEntry("Bäume", "C:\\Alt\\") + "," +
                                                        TreeEntry("Eichen", "C:\\Alt\\"));
    // With the Neu symbol file gone, re-pointing must fail for both entries.
    fs::remove(Dir / "C" / "Neu" / "natur.fsm");
    // Even with --save, the failure writes nothing: both saved entries still name the Alt folder.
    EXPECT_EQ(Run({"symbols", ws, "--path", "C:\\Neu\\", "--save"}), 1);
    EXPECT_NE(Err.str().find("natur.fsm"), std::string::npos) << Err.str();
    // The only newline is the last character, so the message is a single line.
    EXPECT_EQ(Err.str().find('\n'), Err.str().size() - 1) << Err.str(); // one line
    EXPECT_TRUE(Says("0 symbol references re-pointed")) << Out.str();
    for (const ole::Dispatch& e : SavedMapLegend(ws))
        EXPECT_EQ(SymbolFile(e), "C:\\Alt\\natur.fsm");

    EXPECT_EQ(Run({"symbols", ws}), 2); // no --path
    EXPECT_NE(Err.str().find("--path"), std::string::npos) << Err.str();
    // An empty in-memory registry has no modules, so the command fails and names the module to
    // register.
    reg::UseMemoryRegistry();
    EXPECT_EQ(Run({"symbols", ws, "--path", "C:\\Neu\\"}), 1);
    EXPECT_NE(Err.str().find("kvhost register libKVViewerTools.so"), std::string::npos)
        << Err.str();
}

TEST_F(LegendCommandsTest, LegendCopyCopiesInSourceOrderWithTheScaleFactorAndSavesOnRequest) {
    // The map legend starts with Linden; Planung holds two DKM_GST entries, each with symbol size
    // 3.5.
    const std::string ws = Workspace("05.00.00.00", TreeEntry("Linden", "C:\\Alt\\"),
                                     TreeEntry("DKM_GST by Bäume", "C:\\Alt\\") + "," +
                                         TreeEntry("DKM_GST by Sträucher", "C:\\Alt\\"));
    const fs::path map = Dir / "karte.svg";
    // --all copies every entry of Planung, binds each copy to Kataster / DKM_GST, and scales its
    // symbol by 1.5.
    ASSERT_EQ(Run({"legend-copy", ws, "--from", "Planung", "--all", "--connection", "Kataster",
                   "--feature", "DKM_GST", "--scale", "1.5", "--map", map.string(), "--save"}),
              0)
        << Err.str() << Out.str();
    // The size is still printed with a '.', as "Size 5.25", which is 3.5 × 1.5.
    EXPECT_TRUE(Says("scale factor 1,5")) << Out.str(); // typed as the Austrian user reads it
    EXPECT_TRUE(Says("2 new entries in the legend of the active map window")) << Out.str();
    EXPECT_TRUE(Says("RecordLegendEntry  PointSymbolStyle  Size 5.25\n")) << Out.str();
    EXPECT_TRUE(Says("\"DKM_GST by Sträucher\" -> \"DKM_GST by Sträucher\" on Kataster / DKM_GST"))
        << Out.str();
    EXPECT_TRUE(fs::exists(map));

    // The copies come first, in Planung's order, and the existing Linden entry stays below them
    // with its size unchanged.
    const std::vector<ole::Dispatch> saved = SavedMapLegend(ws);
    ASSERT_EQ(saved.size(), 3u);
    const char* titles[] = {"DKM_GST by Bäume", "DKM_GST by Sträucher", "Linden"};
    for (size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(saved[i].Get("Title").ToText(), titles[i]);
    EXPECT_DOUBLE_EQ(ole::Dispatch(saved[0].Get("Style")).Get("Size").ToDouble(), 3.5 * 1.5);
    EXPECT_DOUBLE_EQ(ole::Dispatch(saved[2].Get("Style")).Get("Size").ToDouble(), 3.5);

    // One entry by its title (letter case aside), without --save: the file stays as it is.
    ASSERT_EQ(Run({"legend-copy", ws, "--from", "planung", "--entries", "dkm_gst by sträucher",
                   "--connection", "Kataster", "--feature", "DKM_GST"}),
              0)
        << Err.str() << Out.str();
    EXPECT_TRUE(Says("1 new entry in the legend")) << Out.str();
    EXPECT_EQ(SavedMapLegend(ws).size(), 3u);
}

TEST_F(LegendCommandsTest, LegendCopyWithinTheTargetLegendKeepsTheSourceOrder) {
    // Each copy goes to the top of the legend it is read from, so the entries still to be
    // copied move down by one with every copy.
    const std::string ws =
        Workspace("05.00.00.00", TreeEntry("DKM_GST by A", "C:\\Alt\\") + "," +
                                     TreeEntry("DKM_GST by B", "C:\\Alt\\") + "," +
                                     TreeEntry("DKM_GST by C", "C:\\Alt\\"));
    // Starting from A, B, C and asking for C, then A, the copies land above the originals in the
    // source legend's order, A before C, not in the order they were typed.
    ASSERT_EQ(Run({"legend-copy", ws, "--from", "Karte", "--entries", "DKM_GST by C,DKM_GST by A",
                   "--connection", "Kataster", "--feature", "DKM_GST", "--save"}),
              0)
        << Err.str() << Out.str();
    std::vector<std::string> titles;
    for (const ole::Dispatch& e : SavedMapLegend(ws)) titles.push_back(e.Get("Title").ToText());
    EXPECT_EQ(titles, (std::vector<std::string>{"DKM_GST by A", "DKM_GST by C", "DKM_GST by A",
                                                "DKM_GST by B", "DKM_GST by C"}));
}

TEST_F(LegendCommandsTest, LegendCopyRefusesBadInputInOneLine) {
    const std::string ws = Workspace("05.00.00.00", TreeEntry("Linden", "C:\\Alt\\"),
                                     TreeEntry("DKM_GST by Bäume", "C:\\Alt\\"));
    // The connection and feature class that a case does not name itself (an option given
    // twice is a usage error of its own).
    const std::vector<std::pair<std::string, std::string>> base = {{"--connection", "Kataster"},
                                                                   {"--feature", "DKM_GST"}};
    struct Case {
        std::vector<std::string> Extra;
        int Code;
        const char* Part;
    } cases[] = {
        {{"--from", "Nirgends", "--all"},
         1,
         "no legend 'Nirgends' (it offers: Karte, Planung, Master Legende)"},
        {{"--from", "Planung", "--entries", "Eschen"},
         1,
         "has no entry 'Eschen' (its entries: DKM_GST by Bäume)"},
        {{"--from", "Planung", "--all", "--connection", "Nirgends"}, 1, "no connection 'Nirgends'"},
        {{"--from", "Planung", "--all", "--feature", "WIDMUNG"}, 1, "no feature class 'WIDMUNG'"},
        {{"--from", "Planung"}, 2, "either --entries"},
        {{"--from", "Planung", "--all", "--entries", "Linden"}, 2, "either --entries"},
        {{"--all"}, 2, "--from"},
        {{"--from", "Planung", "--all", "--connection", "A", "--connection", "B"},
         2,
         "--connection was given more than once"},
        {{"--from", "Planung", "--all", "--scale", "zwei"}, 2, "--scale"},
        {{"--from", "Planung", "--all", "--scale", "-1"}, 2, "--scale"},
    };
    // Status 1 marks a name the workspace does not have; status 2 marks a wrong command line, such
    // as a missing --from, a bad --entries/--all choice, a repeated option or a --scale that is
    // not a positive number.
    for (const Case& c : cases) {
        std::vector<std::string> args = {"legend-copy", ws};
        for (const auto& [option, value] : base)
            if (std::find(c.Extra.begin(), c.Extra.end(), option) == c.Extra.end())
                args.insert(args.end(), {option, value});
        args.insert(args.end(), c.Extra.begin(), c.Extra.end());
        SCOPED_TRACE(c.Part);
        EXPECT_EQ(Run(args), c.Code) << Out.str();
        EXPECT_NE(Err.str().find(c.Part), std::string::npos) << Err.str();
        const std::string err = Err.str();
        // Each refusal fits on a single line of the error stream.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    // None of these runs used --save, and the file still has only Linden in the map legend.
    ASSERT_EQ(SavedMapLegend(ws).size(), 1u);

    // Without the registered legend-manager module the copy fails, and the message names the
    // module to register.
    reg::UseMemoryRegistry();
    EXPECT_EQ(Run({"legend-copy", ws, "--from", "Planung", "--all", "--connection", "Kataster",
                   "--feature", "DKM_GST"}),
              1);
    EXPECT_NE(Err.str().find("kvhost register libKVLegendManager.so"), std::string::npos)
        << Err.str();
}

} // namespace
