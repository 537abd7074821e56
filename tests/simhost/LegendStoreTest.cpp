// The legend world kept in GeoWorkspace files: whole legends round-trip, entries
// stay bound to their queries, and damaged parts name their place.
#include "simhost/LegendStore.h"
#include "HostFixture.h"
#include "LegendSamples.h"
#include "simhost/ComWorkspaceFile.h"
#include "simhost/data/WorkspaceFile.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace simtest;

namespace {

// A legend named "Planung" holding the five sample entries in their order; Object() hands the raw
// object to the collection.
ole::ComPtr<sim::TLegend> SampleLegend() {
    auto legend = ole::Make<sim::TLegend>();
    legend->Name = "Planung";
    for (ole::Dispatch e : SampleEntries()) legend->Entries->Add(e.Object());
    return legend;
}

// Entry positions are 1-based: 1 is the record entry, 3 the range entry, 4 the unique-value entry
// and 5 the generic one.
ole::Dispatch Entry(const sim::TLegend& legend, int i) {
    return ole::Dispatch(legend.Entries->At(i));
}

} // namespace

TEST(LegendStore, EveryKindOfEntryAndStyleRoundTrips) {
    auto legend = SampleLegend();
    // Writes the legend, reads it into a fresh legend and writes again. Comparing parsed JSON
    // ignores whitespace and key order, so only differences in content fail. "t" is the file name
    // that error messages would start with.
    std::string first = sim::LegendToJson(*legend);
    auto back = ole::Make<sim::TLegend>();
    sim::LegendFromJson(*back, first, "t", nullptr);
    EXPECT_EQ(nlohmann::json::parse(sim::LegendToJson(*back)), nlohmann::json::parse(first));
    EXPECT_EQ(back->Name, "Planung");
    ASSERT_EQ(back->Entries->Count(), 5);

    // What was read is made of live host objects again, not of texts.
    ole::Variant low = 0.0, high = 0.0;
    // The bounds come back through the by-reference variants.
    Entry(*back, 1).Call("GetDisplayScaleRange", ole::ByRef(low), ole::ByRef(high));
    EXPECT_DOUBLE_EQ(high.ToDouble(), 5000.0);
    ole::Dispatch boundary = ole::Dispatch(Entry(*back, 1).Get("Style")).Get("Boundary");
    EXPECT_DOUBLE_EQ(boundary.Get("Width").ToDouble(), 0.5);
    ole::Dispatch range2 = ole::Dispatch(Entry(*back, 3).Get("Ranges")).Get("Item", 2);
    // Item 2 is the range from 500 to 500 + 500, so its maximum is 1000.
    EXPECT_DOUBLE_EQ(range2.Get("RangeMaximum").ToDouble(), 1000.0);
    ole::Dispatch any =
        ole::Dispatch(ole::Dispatch(Entry(*back, 4).Get("UniqueValues")).Get("Item", 1))
            .Get("Style");
    EXPECT_EQ(any.Get("StyleTypes").ToInt(), 0x1111);
    ole::Dispatch line = any.Get("LinearStyle");
    EXPECT_DOUBLE_EQ(line.Get("Sequence").Array().Get(2).ToDouble(), 2.0);
    EXPECT_EQ(ole::Dispatch(line.Get("SymbolStyle")).Get("FontName").ToText(), "Wingdings");
    ole::Dispatch font = ole::Dispatch(any.Get("TextStyle")).Get("Font");
    EXPECT_DOUBLE_EQ(font.Get(ole::DISPID_FONT_SIZE).ToDouble(), 12.0);
    EXPECT_EQ(
        ole::Dispatch(ole::Dispatch(any.Get("PointStyle")).Get("Symbol")).Get("Name").ToText(),
        "Baum");
    // Style definitions index components from 0, while collection items count from 1. The fill's
    // PointStyle value is the clone of def made in SampleEntries.
    ole::Dispatch def = Entry(*back, 5).Get("Style");
    ole::Dispatch fill = def.Get("ComponentStyleDefinition", 0);
    ole::Dispatch inner =
        ole::Dispatch(ole::Dispatch(fill.Get("StyleProperties")).Get("Item", "PointStyle"))
            .Get("Value");
    EXPECT_EQ(ole::Dispatch(ole::Dispatch(inner.Get("StyleProperties")).Get("Item", "Source"))
                  .Get("Value")
                  .ToText(),
              "C:\\Orvana\\Symbols\\natur.fsm;Baum");
}

// Each message is the expected start of the error text, since find must return 0, so the Visible
// case checks only the place and not how the value is rejected. The syntax error lies at column 13
// because the text is 12 characters long and ends inside the array.
TEST(LegendStore, DamagedLegendsNameTheirPlace) {
    auto legend = ole::Make<sim::TLegend>();
    struct Case {
        const char* Json;
        const char* Message;
    } cases[] = {
        {R"({"entries":[{"Type":"FancyLegendEntry"}]})",
         "x.gws: /entries/0: unknown object type \"FancyLegendEntry\""},
        {R"({"entries":[{"Type":"RecordLegendEntry","Visible":"ja"}]})",
         "x.gws: /entries/0/Visible: "},
        {R"({"entries":[{"Type":"RecordLegendEntry","Style":{"Size":1}}]})",
         "x.gws: /entries/0/Style: an object without \"Type\""},
        {R"({"entries":[)", "x.gws, line 1, column 13: syntax error"},
    };
    for (const Case& c : cases) {
        try {
            sim::LegendFromJson(*legend, c.Json, "x.gws", nullptr);
            // Reached only when the damaged text was accepted.
            ADD_FAILURE() << c.Json;
        } catch (const ole::ComError& e) {
            EXPECT_EQ(std::string(e.what()).find(c.Message), 0u) << e.what();
        }
    }
}

// Saves a workspace with three windows and one query, and adds legends to the loaded document. It
// then saves the legend world into the same file and opens it again to check what came back.
TEST_F(HostFixture, LegendsSurviveSavingAndOpeningTheGeoWorkspace) {
    sim::Workspace ws;
    ws.Name = "Gemeinde";
    ws.CoordinateSystem = GkM31;
    ws.Connections.push_back(simtest::ConnectionOf("Kataster", FPath));
    ws.Windows.push_back(simtest::WindowOf("Karte 1", true));
    ws.Windows.push_back(simtest::WindowOf("Tabelle", false, sim::kDataWindow));
    ws.Windows.push_back(simtest::WindowOf("Karte 2"));
    sim::QueryDef parcels;
    parcels.Name = "Parzellen";
    parcels.Connection = "Kataster";
    parcels.Table = "DKM_GST";
    ws.QueryFolders.emplace_back().Name = "Features";
    ws.QueryFolders.back().Queries.push_back(parcels);
    ws.Extra = R"({"planner":"kept as it is"})";
    std::string path = (FDir / "gemeinde.gws").string();
    sim::SaveWorkspace(ws, path);

    auto doc = sim::LoadGeoWorkspaceFile(path);
    // Folder 1 is "Features" and its query 1 is "Parzellen".
    ole::Dispatch features = ole::Dispatch(doc->QueryFolders->At(1)).Get("Queries");
    ole::Dispatch query = features.Get("Item", 1);
    // Window 3 is "Karte 2", the third window pushed; window 1 is later checked to have stayed
    // empty.
    auto second = sim::HostImpl<sim::TWindow>(doc->Windows->At(3).Get());
    ole::Dispatch entries = ole::Dispatch(second->MapView->Legend->Entries.Get());
    for (ole::Dispatch e : SampleEntries()) entries.Call("Append", e);
    // Item 1, the record entry, is bound to the query's output recordset; item 2 is bound through
    // the pipe below.
    ole::Dispatch(entries.Get("Item", 1)).PutRef("RecordSet", query.Get("OutputRecordset"));
    // An entry bound to a feature class through a pipe, as the legend manager binds its copies.
    ole::Dispatch pipe =
        ole::Dispatch(doc->FindConnection("Kataster").Get()).Call("CreateOriginatingPipe");
    pipe.Put("Table", "DKM_GST");
    ole::Dispatch(entries.Get("Item", 2)).PutRef("RecordSet", pipe.Get("OutputRecordset"));
    doc->Legends->Add(sim::AsDispatch(SampleLegend()));
    // Only the record entry goes into the master legend, so one entry is expected after reopening.
    doc->MasterLegend->Entries->Add(SampleEntries()[0].Object());
    // Writes into the file already saved; the "planner" text in Extra must survive this second
    // write.
    sim::SaveLegendWorld(*doc, path);

    auto again = sim::LoadGeoWorkspaceFile(path);
    auto view2 = sim::HostImpl<sim::TWindow>(again->Windows->At(3).Get())->MapView;
    ASSERT_EQ(view2->Legend->Entries->Count(), 5);
    ole::Dispatch record = view2->Legend->Entries->At(1);
    EXPECT_EQ(record.Get("Title").ToText(), "Parzellen");
    record.Put("GeometryFieldName", "Geometry");
    EXPECT_TRUE(record.Call("ValidateSource").ToBool()); // bound to its query again
    ole::Dispatch piped = view2->Legend->Entries->At(2);
    piped.Put("GeometryFieldName", "Geometry");
    EXPECT_TRUE(piped.Call("ValidateSource").ToBool()); // bound to its feature class again
    EXPECT_EQ(
        sim::HostImpl<sim::TWindow>(again->Windows->At(1).Get())->MapView->Legend->Entries->Count(),
        0);
    ASSERT_EQ(again->Legends->Count(), 1);
    EXPECT_EQ(ole::Dispatch(again->Legends->At(1)).Get("Name").ToText(), "Planung");
    EXPECT_EQ(again->MasterLegend->Entries->Count(), 1);
    // LoadWorkspace reads the same file in the plain workspace form, where Extra still holds the
    // planner text.
    EXPECT_EQ(nlohmann::json::parse(sim::LoadWorkspace(path).Extra).at("planner"), "kept as it is");
}
