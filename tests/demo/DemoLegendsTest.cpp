// The demo's legend world: named legends, entries and styles of every kind, symbol
// files reached through drive C:, and the two legend models of the host versions.
#include "demo/DemoLegends.h"

#include "DemoFixture.h"

#include "platform/base/WinPath.h"
#include "simhost/ComLegend.h"
#include "simhost/ComWorkspaceFile.h"
#include "simhost/LegendRender.h"
#include "simhost/LegendStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

using namespace sim;
namespace fs = std::filesystem;

namespace {

class DemoLegends : public demotest::DemoSuite<300> {
protected:
    // The demo opened by a host of `version`, its symbol folder on drive C:.
    static ole::ComPtr<TApplication> OpenedBy(const std::string& version) {
        kv::SetDriveFolder('C', (fs::path(Dir) / "C").string());
        SetGeoWorkspaceLoader(FileGeoWorkspaceLoader());
        auto app = ole::Make<TApplication>();
        app->Version = version;
        app->OpenGeoWorkspace(Made.WorkspaceFile);
        return app;
    }
};

} // namespace

TEST_F(DemoLegends, LegendsHoldEveryEntryAndStyleKindWithSymbolsFromTheSymbolFolder) {
    EXPECT_EQ(HostVersionOfFile(Made.WorkspaceFile), demo::DemoHostVersion);
    auto app = OpenedBy(demo::DemoHostVersion);
    TGeoWorkspace& doc = *app->Document;
    std::vector<std::string> named;
    for (const auto& l : doc.Legends->Items())
        named.push_back(ole::Dispatch(l).Get("Name").ToText());
    EXPECT_EQ(named, (std::vector<std::string>{"Kataster", "Widmung"}));
    EXPECT_EQ(doc.MasterLegend->Entries->Count(), 2);
    // The active map's legend has entries, so its picture has a legend.
    EXPECT_GE(doc.ActiveWindow->MapView->Legend->Entries->Count(), 3);

    std::string tree = DescribeLegends(doc);
    for (const char* kind :
         {"RecordLegendEntry", "RasterLegendEntry", "RangeLegendEntry", "UniqueValueLegendEntry",
          "AnyStyle", "AreaStyle", "BitmapStyle", "HandleStyle", "LinearStyle",
          "PatternedAreaStyle", "PatternedLinearStyle", "PointSymbolStyle", "SymbolFontStyle",
          "TextStyle"})
        EXPECT_NE(tree.find(": " + std::string(kind) + "\n"), std::string::npos) << kind;
    EXPECT_NE(tree.find("Font: font Arial"), std::string::npos);
    EXPECT_NE(tree.find("BackSequence = [1 1]"), std::string::npos);

    // Every symbol is named by its folder text and found in its file.
    std::regex symbolLine(R"(Symbol: Symbol (.*) ; (.*))");
    std::set<std::string> files;
    for (std::sregex_iterator it(tree.begin(), tree.end(), symbolLine), end; it != end; ++it) {
        std::string file = (*it)[1], name = (*it)[2];
        EXPECT_EQ(kv::WinFolderPart(file), "C:\\Orvana\\Symbols\\") << file;
        ole::Dispatch service(CreateHostObject("GeoMedia.SymbolFileService"));
        service.Call("Load", file);
        EXPECT_NO_THROW(service.Call("GetSymbol", name)) << name;
        files.insert(file);
    }
    EXPECT_EQ(files.size(), 3u);
    for (const std::string& f : files)
        EXPECT_TRUE(fs::exists(fs::path(Dir) / "D" / "Symbole" / kv::WinFileNamePart(f))) << f;

    // Entries show their feature classes: bound to the "Features" queries and valid.
    for (const auto& item : doc.ActiveWindow->MapView->Legend->Entries->Items())
        EXPECT_TRUE(ole::Dispatch(item).Call("ValidateSource").ToBool())
            << ole::Dispatch(item).Get("Title").ToText();
}

TEST_F(DemoLegends, NewerHostsShowTheDemoLegendsAsGenericEntries) {
    auto app = OpenedBy("06.01.00.01");
    TGeoWorkspace& doc = *app->Document;
    std::string tree = DescribeLegends(doc);
    for (const char* classic : {": RecordLegendEntry", ": RangeLegendEntry", ": PointSymbolStyle"})
        EXPECT_EQ(tree.find(classic), std::string::npos) << classic;
    EXPECT_NE(tree.find("LegendEntryType = \"Unique Value Thematic\""), std::string::npos);
    EXPECT_NE(tree.find("LegendEntryType = \"Range Thematic\""), std::string::npos);
    std::regex sourceLine(R"re(Source = "([^;"]*);([^"]*)")re");
    int sources = 0;
    for (std::sregex_iterator it(tree.begin(), tree.end(), sourceLine), end; it != end;
         ++it, ++sources)
        EXPECT_TRUE(kv::WinFileExists((*it)[1].str())) << (*it)[1];
    EXPECT_GT(sources, 5);
}
