// The version text decides the legend model a host shows: classic entry kinds up
// to version 5, generic entries with style definitions from version 6 on. Legends
// convert between the two without loss, and a GeoWorkspace names the model of its
// legends. Also: linear styles with and without sequences.
#include "HostFixture.h"
#include "LegendSamples.h"
#include "simhost/ComWorkspaceFile.h"
#include "simhost/LegendModel.h"
#include "simhost/LegendStore.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace simtest;

namespace {

// Parsing makes the comparisons independent of formatting and key order.
nlohmann::json Json(const std::vector<ole::ComPtr<ole::IDispatch>>& entries) {
    return nlohmann::json::parse(sim::EntriesToJson(entries));
}

// Reads the Value of one named item in a style definition's StyleProperties.
ole::Variant StyleProperty(ole::Dispatch definition, const char* name) {
    return ole::Dispatch(ole::Dispatch(definition.Get("StyleProperties")).Get("Item", name))
        .Get("Value");
}

// The four classic sample entries (record, raster, range and unique value) in that order; the
// generic fifth entry, whose Type is "LegendEntry", is dropped.
std::vector<ole::ComPtr<ole::IDispatch>> Classic() {
    std::vector<ole::ComPtr<ole::IDispatch>> out;
    for (ole::Dispatch e : SampleEntries())
        if (e.Get("Type").ToText() != "LegendEntry") out.push_back(e.Object());
    return out;
}

} // namespace

// Only the first two characters count: "12.0" is major 12 and generic, and "04" is 4 and classic.
// "5.01" begins with "5.", "" has no two characters and "V6" begins with a letter, so each of
// these is refused.
TEST(LegendVersionModel, MajorVersionFromTheFirstTwoCharacters) {
    struct Case {
        const char* Version;
        bool Generic;
    } cases[] = {{"05.01.00.00", false}, {"04", false}, {"06.01.00.01", true}, {"12.0", true}};
    for (const Case& c : cases)
        EXPECT_EQ(sim::UsesGenericLegendModel(c.Version), c.Generic) << c.Version;
    for (const char* bad : {"5.01", "", "V6"})
        EXPECT_THROW(sim::UsesGenericLegendModel(bad), ole::ComError) << bad;
}

// Converts each classic entry to the generic model and back, and expects the same JSON as the
// original.
TEST(LegendVersionModel, ClassicEntriesOfEveryKindSurviveTheGenericModel) {
    std::vector<ole::ComPtr<ole::IDispatch>> classic = Classic(), generic, back;
    for (const auto& e : classic) generic.push_back(sim::ToGenericEntry(e.Get()));
    for (const auto& e : generic) back.push_back(sim::ToClassicEntry(e.Get()));
    EXPECT_EQ(Json(back), Json(classic));
    // Also when the generic entries went through a file in between.
    auto legend = ole::Make<sim::TLegend>(), read = ole::Make<sim::TLegend>();
    for (const auto& e : generic) legend->Entries->Add(e);
    // The generic entries are written as a legend and read into another legend before being
    // converted back.
    sim::LegendFromJson(*read, sim::LegendToJson(*legend), "t", nullptr);
    back.clear();
    for (const auto& e : read->Entries->Items()) back.push_back(sim::ToClassicEntry(e.Get()));
    EXPECT_EQ(Json(back), Json(classic));
    // Converting to the model an entry is in already changes nothing.
    EXPECT_EQ(sim::ToClassicEntry(classic[0].Get()).Get(), classic[0].Get());
    // Both checks compare raw pointers: an entry already in the target model comes back as the
    // same object.
    EXPECT_EQ(sim::ToGenericEntry(generic[0].Get()).Get(), generic[0].Get());
}

// Checks what generic entries carry after conversion: the entry type text, the thematic field,
// class sub-entries and style definitions.
TEST(LegendVersionModel, GenericEntriesCarryWhatTheSymbolPathUpdaterAndCopierRead) {
    std::vector<ole::ComPtr<ole::IDispatch>> classic = Classic();
    ole::Dispatch record = sim::ToGenericEntry(classic[0].Get());
    ole::Dispatch raster = sim::ToGenericEntry(classic[1].Get());
    ole::Dispatch range = sim::ToGenericEntry(classic[2].Get());
    ole::Dispatch unique = sim::ToGenericEntry(classic[3].Get());
    // Reads the LegendEntryType value from an entry's PropertySet.
    auto type = [](ole::Dispatch e) {
        return ole::Dispatch(ole::Dispatch(e.Get("PropertySet")).Get("Item", "LegendEntryType"))
            .Get("Value")
            .ToText();
    };
    EXPECT_EQ(record.Get("Type").ToText(), "LegendEntry");
    EXPECT_EQ(type(record), "Standard");
    // A raster entry becomes "Standard", just like a record entry.
    EXPECT_EQ(type(raster), "Standard");
    EXPECT_EQ(type(range), "Range Thematic");
    EXPECT_EQ(type(unique), "Unique Value Thematic");
    EXPECT_EQ(ole::Dispatch(
                  ole::Dispatch(range.Get("PropertySet")).Get("Item", "Thematic Attribute Field"))
                  .Get("Value")
                  .ToText(),
              "FLAECHE");

    // Ranges become class sub-entries with type, bounds, title and visibility.
    ole::Dispatch classes = range.Get("SubEntries");
    // The range entry's two ranges become two sub-entries, in the same order.
    ASSERT_EQ(classes.Get("Count").ToInt(), 2);
    ole::Dispatch second = ole::Dispatch(classes.Get("Item", 2)).Get("PropertySet");
    EXPECT_EQ(ole::Dispatch(second.Get("Item", "Class Type")).Get("Value").ToInt(),
              sim::ClassType::Range);
    EXPECT_EQ(ole::Dispatch(second.Get("Item", "Title")).Get("Value").ToText(), "groß");
    // The Class of the second range is an array whose element 1 is 1000, the upper bound of 500 to
    // 1000.
    EXPECT_DOUBLE_EQ(
        ole::Dispatch(second.Get("Item", "Class")).Get("Value").Array().Get(1).ToDouble(), 1000.0);
    EXPECT_EQ(StyleProperty(record.Get("Style"), "StyleType").ToText(), "Area Style");

    // Symbols become "Source" texts of FSM symbol styles, reached from patterned styles
    // through "PointStyle"; the any style's sub-styles are its components.
    ole::Dispatch any =
        ole::Dispatch(ole::Dispatch(unique.Get("SubEntries")).Get("Item", 1)).Get("Style");
    // Sub-entry 1 is the unique value "BW", carrying the any style from SampleAnyStyle.
    EXPECT_EQ(StyleProperty(any, "StyleType").ToText(), "Compound Style");
    ASSERT_EQ(any.Get("ComponentCount").ToInt(), 4);
    // Components count from 0, in the order point, line, area.
    ole::Dispatch point = any.Get("ComponentStyleDefinition", 0);
    EXPECT_EQ(StyleProperty(point, "StyleType").ToText(), "Symbol Style");
    EXPECT_EQ(StyleProperty(point, "SymbolRendererName").ToText(), "FSM");
    EXPECT_EQ(StyleProperty(point, "Source").ToText(), "C:\\Orvana\\Symbols\\natur.fsm;Baum");
    ole::Dispatch line = any.Get("ComponentStyleDefinition", 1);
    EXPECT_EQ(StyleProperty(line, "StyleType").ToText(), "Pattern Line Style");
    // The line's symbol font style becomes a point style drawn by the "Font" renderer instead of
    // "FSM".
    EXPECT_EQ(StyleProperty(ole::Dispatch(StyleProperty(line, "PointStyle")), "SymbolRendererName")
                  .ToText(),
              "Font");
    ole::Dispatch fill = any.Get("ComponentStyleDefinition", 2);
    EXPECT_EQ(StyleProperty(fill, "StyleType").ToText(), "Pattern Fill Style");
    // The patterned area's symbol "Mast" becomes the Source of its fill's PointStyle.
    EXPECT_EQ(StyleProperty(ole::Dispatch(StyleProperty(fill, "PointStyle")), "Source").ToText(),
              "C:\\Orvana\\Symbols\\natur.fsm;Mast");
}

// In the other direction, the generic entry's Source "C:\Orvana\Symbols\natur.fsm;Baum" is split
// at ';' into the symbol's Filename and the Name "Baum". The result sits inside a point symbol
// style of a record entry.
TEST(LegendVersionModel, AGenericSymbolEntryShowsAsARecordEntryOnOlderHosts) {
    ole::Dispatch generic = SampleEntries()[4];
    ole::Dispatch record = sim::ToClassicEntry(generic.Object().Get());
    EXPECT_EQ(record.Get("Type").ToText(), "RecordLegendEntry");
    EXPECT_EQ(record.Get("Title").ToText(), "Bäume");
    ole::Dispatch style = record.Get("Style");
    ASSERT_EQ(style.Get("Type").ToText(), "PointSymbolStyle");
    ole::Dispatch symbol = style.Get("Symbol");
    EXPECT_EQ(symbol.Get("Filename").ToText(), "C:\\Orvana\\Symbols\\natur.fsm");
    EXPECT_EQ(symbol.Get("Name").ToText(), "Baum");
}

TEST_F(HostFixture, TheOpeningHostShowsTheFilesLegendsInItsOwnModel) {
    sim::Workspace ws;
    ws.Name = "Gemeinde";
    ws.CoordinateSystem = GkM31;
    ws.Connections.push_back(ConnectionOf("Kataster", FPath));
    ws.Windows.push_back(WindowOf("Karte 1", true));
    std::string path = (FDir / "gemeinde.gws").string();
    sim::SaveWorkspace(ws, path);
    {
        // The document lives only in this block, so it is released before the file is opened
        // again.
        auto doc = sim::LoadGeoWorkspaceFile(path);
        auto view = sim::HostImpl<sim::TWindow>(doc->Windows->At(1).Get())->MapView;
        for (const auto& e : Classic()) view->Legend->Entries->Add(e);
        // Set before saving so the file records the version, which HostVersionOfFile reads back.
        doc->HostVersion = "05.01.00.00";
        sim::SaveLegendWorld(*doc, path);
    }
    EXPECT_EQ(sim::HostVersionOfFile(path), "05.01.00.00");
    sim::SetGeoWorkspaceLoader(sim::FileGeoWorkspaceLoader()); // another test may have removed it
    auto entryTypes = [&](const char* version) {
        // A fresh application for each call, with its Version set before the file is opened.
        auto app = ole::Make<sim::TApplication>();
        app->Version = version;
        app->OpenGeoWorkspace(path);
        std::vector<std::string> types;
        ole::Dispatch entries =
            ole::Dispatch(ole::Dispatch(ole::Dispatch(app->Document->Windows->At(1)).Get("MapView"))
                              .Get("Legend"))
                .Get("LegendEntries");
        // Items count from 1, so the loop runs up to Count inclusive.
        for (int i = 1; i <= entries.Get("Count").ToInt(); ++i)
            types.push_back(ole::Dispatch(entries.Get("Item", i)).Get("Type").ToText());
        return types;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(entryTypes("05.01.00.00"), (V{"RecordLegendEntry", "RasterLegendEntry",
                                            "RangeLegendEntry", "UniqueValueLegendEntry"}));
    // Version 6 shows the same four entries, each one as a generic "LegendEntry".
    EXPECT_EQ(entryTypes("06.01.00.01"), V(4, "LegendEntry"));
}

// First a linear style that takes sequences, then the same properties on styles created after the
// host's LinearStyleSequences is switched off.
TEST_F(HostFixture, LinearStylesOfAHostWithoutSequencesRefuseThem) {
    ole::Dispatch line = Create("GeoMedia.LinearStyle");
    auto seq = ole::SafeArray::Variants(2);
    seq.Put(0, 1.0);
    seq.Put(1, 2.0);
    for (const char* name : {"Sequence", "BackSequence", "ForeSequence"})
        line.Put(name, ole::Variant(seq));
    EXPECT_DOUBLE_EQ(line.Get("ForeSequence").Array().Get(1).ToDouble(), 2.0);
    ole::Variant typed;
    // With sequences on, the typed interface returns S_OK and gives an array.
    ASSERT_EQ(line.Object().As<host::DGMLinearStyle>()->get_BackSequence(typed), ole::S_OK);
    EXPECT_TRUE(typed.IsArray());

    // All styles below are created after this line, so each one is made under the switched-off
    // setting.
    App->LinearStyleSequences = false;
    for (const char* progId :
         {"GeoMedia.LinearStyle", "GeoMedia.AreaStyle", "GeoMedia.PatternedAreaStyle"}) {
        ole::Dispatch style = Create(progId);
        // For area styles the sequences live on the Boundary, which is checked in place of the
        // style itself.
        ole::Dispatch old = std::string(progId) == "GeoMedia.LinearStyle"
                                ? style
                                : ole::Dispatch(style.Get("Boundary"));
        for (const char* name : {"Sequence", "BackSequence", "ForeSequence"}) {
            EXPECT_THROW(old.Get(name), ole::ComError) << progId << " " << name;
            EXPECT_THROW(old.Put(name, ole::Variant(seq)), ole::ComError) << progId << " " << name;
        }
        // The typed put reports its failure through the returned result instead of an exception.
        EXPECT_TRUE(ole::Failed(
            old.Object().As<host::DGMLinearStyle>()->put_ForeSequence(ole::Variant(seq))));
        old.Put("Width", 0.5); // everything else as before
    }
}
