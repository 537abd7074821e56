// kvhost gui itself under the offscreen platform: the walk of `--pictures` drives the main
// window with mouse and keyboard events (the viewer tools from the Add-ins menu, their tool
// bar following the main window, a parcel search typed into the search window, the legend
// manager copying an entry at scale factor 2), and what it saw must match the data.
#include "tests/tools/DemoParcels.h"
#include "tests/tools/KvHostRunner.h"

#include "demo/DemoGenerator.h"
#include "simhost/data/Geometry.h"
#include "simhost/data/Warehouse.h"
#include "tools/kvhost/ViewerSession.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string Module(const char* file) {
    return (fs::read_symlink("/proc/self/exe").parent_path() / file).string();
}

class KvHostGuiTest : public ::testing::Test, protected KvHostRunner {
protected:
    using KvHostRunner::Run; // not the test base's own Run
    void SetUp() override {
        Dir = fs::temp_directory_path() / ("kvhost-gui-" + std::to_string(::getpid()));
        demo::Options o;
        o.Parcels = 400;
        o.OutDir = (Dir / "demo").string();
        Demo = demo::Generate(o);
        Registry = (Dir / "registry").string();
        for (const char* m : {"libKVViewerTools.so", "libKVLegendManager.so"})
            ASSERT_EQ(Run({"--registry", Registry, "register", Module(m), "-q"}), 0) << Err.str();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }
    std::vector<std::string> Gui(std::vector<std::string> args) {
        std::vector<std::string> line = {"--registry", Registry,
                                         "--drive",    "C=" + (Dir / "demo" / "C").string(),
                                         "--drive",    "D=" + (Dir / "demo" / "D").string(),
                                         "gui"};
        line.insert(line.end(), args.begin(), args.end());
        return line;
    }
    // The box of the parcels of a community whose numbers match a GLOB pattern, and how
    // many there are, read straight from the warehouse.
    std::pair<sim::Rect, int> Parcels(long long kg, const std::string& glob) {
        return kvtest::DemoParcels(Dir / "demo", kg, glob);
    }

    fs::path Dir;
    demo::Summary Demo;
    std::string Registry;
};

TEST_F(KvHostGuiTest, AWalkThroughTheRealWindowsSearchesCopiesAndTakesPictures) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string kg = std::to_string(Demo.SampleKg);
    const std::string pattern = Demo.SampleNummer.substr(0, Demo.SampleNummer.find('/')) + "/*";
    const fs::path pictures = Dir / "pictures";
    ASSERT_EQ(Run(Gui({Demo.WorkspaceFile, "--pictures", pictures.string(), "--kg", kg, "--gst",
                       pattern})),
              0)
        << Err.str() << Out.str();

    EXPECT_TRUE(Says("Tool bar: at (10, 46) from the main window's corner, and there again after "
                     "the main window moved"))
        << Out.str();

    // The live map window zoomed to exactly the parcels' box, with all of them highlighted.
    auto [box, count] = Parcels(Demo.SampleKg, pattern);
    ASSERT_GT(count, 0);
    EXPECT_TRUE(Says("Parcel search: KG " + kg + ", GST \"" + pattern +
                     "\": " + std::to_string(count) + " highlighted, zoomed to " +
                     sim::kvhost::RectText(box.MinX, box.MinY, box.MaxX, box.MaxY) + ";"))
        << Out.str();
    EXPECT_TRUE(Says("(the whole box)")) << Out.str();

    // The copy came with its symbol doubled, and the map and the legend panel showed it.
    std::smatch m;
    const std::string out = Out.str();
    ASSERT_TRUE(std::regex_search(
        out, m,
        std::regex(
            R"(\((\d+) entries before, (\d+) after; Size (\d+) -> Size (\d+)\); the map )"
            R"(was drawn (\d+) times after the copy; the legend panel lists (\d+) entries)")))
        << out;
    EXPECT_EQ(std::stoi(m[2]), std::stoi(m[1]) + 1);
    EXPECT_EQ(std::stoi(m[4]), 2 * std::stoi(m[3]));
    EXPECT_GE(std::stoi(m[5]), 1);
    EXPECT_EQ(m[6], m[2]);

    // The pictures show the windows: at least the main window's size.
    for (const char* name : {"main-window-search.png", "main-window-legend.png"}) {
        QImage picture(QString::fromStdString((pictures / name).string()));
        EXPECT_GE(picture.width(), 1280) << name;
        EXPECT_GE(picture.height(), 800) << name;
    }
}

TEST_F(KvHostGuiTest, AMessageBoxOnTheWayEndsTheWalkWithItsText) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A registry without the add-ins: the Add-ins menu's command fails in a message box.
    Registry = (Dir / "empty-registry").string();
    EXPECT_EQ(Run(Gui({Demo.WorkspaceFile, "--pictures", (Dir / "pictures").string()})), 1);
    EXPECT_NE(Err.str().find("the viewer tools: the windows said \""), std::string::npos)
        << Err.str();
    EXPECT_FALSE(fs::exists(Dir / "pictures" / "main-window-search.png"));
}

TEST_F(KvHostGuiTest, WithoutADisplayItSaysTheWayOut) {
    const char* vars[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    std::vector<std::pair<std::string, std::string>> kept;
    for (const char* v : vars)
        if (const char* value = std::getenv(v)) kept.emplace_back(v, value);
    for (const char* v : vars) unsetenv(v);
    EXPECT_EQ(Run(Gui({Demo.WorkspaceFile})), 1);
    for (auto& [name, value] : kept) setenv(name.c_str(), value.c_str(), 1);
    EXPECT_NE(Err.str().find("QT_QPA_PLATFORM=offscreen"), std::string::npos) << Err.str();
    EXPECT_NE(Err.str().find("Xvfb"), std::string::npos) << Err.str();
}

} // namespace
