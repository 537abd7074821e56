// The export and import commands of legend entries and queries, and a second
// host instance opening a GeoWorkspace file, all created through the platform.
#include "HostFixture.h"
#include "LegendSamples.h"
#include "host/HostIds.h"
#include "platform/automation/ComServer.h"
#include "platform/registry/Registry.h"
#include "platform/ui/User.h"
#include "simhost/ComWorkspaceFile.h"
#include "simhost/LegendStore.h"
#include "simhost/data/WorkspaceFile.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace simtest;

namespace {

// Gives each test an in-memory registry with the host classes registered, so commands can be
// created by ProgID. A scripted user answers the file dialogs.
class CommandFixture : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        reg::UseMemoryRegistry();
        sim::RegisterHostClasses();
    }
    // Runs a command the way the add-ins do: by ProgID, Initialize, Activate, Terminate.
    void Run(const char* progId) {
        // Initialize receives the application and Nothing, both by reference, and the command does
        // its work in Activate. A ComError from any of the three calls leaves Run, and the query
        // test relies on that.
        ole::Dispatch command = ole::CreateOleObject(progId);
        ole::Variant app = AppDisp(), nothing = ole::Nothing;
        command.Call("Initialize", ole::ByRef(app), ole::ByRef(nothing));
        command.Call("Activate");
        command.Call("Terminate");
    }
    sim::TLegend& Legend() { return *Map->MapView->Legend; }
    // Members are built in declaration order, so User must stay declared above Scope, which is
    // built from it.
    ui::ScriptedUser User;
    ui::UserScope Scope{User};
};

} // namespace

TEST_F(CommandFixture, LegendEntriesGoToAFileAndComeBackWithTheirStyles) {
    App->Version = "05.01.00.00"; // a host of the classic entry kinds
    for (ole::Dispatch e : SampleEntries()) Legend().Entries->Add(e.Object());
    std::string file = (FDir / "eintraege.lgx").string();
    // The next file dialog will answer with this path.
    User.ChooseFile(file);
    Run("GMLegendManager.SaveLegendEntry");

    Legend().Entries->Clear();
    Legend().Entries->Add(SampleEntries()[1].Object());
    User.ChooseFile(file);
    Run("GMLegendManager.LoadLegendEntry");
    // One remaining entry plus the five loaded from the file gives six.
    ASSERT_EQ(Legend().Entries->Count(), 6); // appended after what was there
    ole::Dispatch range = Legend().Entries->At(4);
    EXPECT_EQ(range.Get("Type").ToText(), "RangeLegendEntry");
    EXPECT_EQ(ole::Dispatch(range.Get("Ranges")).Get("Count").ToInt(), 2);
    // Only the two dialogs so far are logged. The cancelled load below comes after this check.
    auto dialogs = User.Entries(ui::LogKind::FileDialog);
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].Title, "Save legend entries");
    EXPECT_EQ(dialogs[1].Title, "Load legend entries");

    // The next file dialog is cancelled.
    User.CancelFile();
    Run("GMLegendManager.LoadLegendEntry"); // cancelled: nothing changes
    EXPECT_EQ(Legend().Entries->Count(), 6);

    // A newer host imports the same file in its own model.
    App->Version = "06.01.00.01";
    User.ChooseFile(file);
    Run("GMLegendManager.LoadLegendEntry");
    // Six plus five more gives eleven. At(9) sits at the same file position as At(4) did, offset
    // by the six entries already present instead of one.
    ASSERT_EQ(Legend().Entries->Count(), 11);
    ole::Dispatch generic = Legend().Entries->At(9);
    EXPECT_EQ(generic.Get("Type").ToText(), "LegendEntry");
    EXPECT_EQ(
        ole::Dispatch(ole::Dispatch(generic.Get("PropertySet")).Get("Item", "LegendEntryType"))
            .Get("Value")
            .ToText(),
        "Range Thematic");
    EXPECT_EQ(ole::Dispatch(generic.Get("SubEntries")).Get("Count").ToInt(), 2);
}

TEST_F(CommandFixture, QueriesAreImportedCheckedAndExportedAgain) {
    std::string file = (FDir / "abfragen.qry").string();
    // The file holds two queries: one defined by SQL, and one by table with a description.
    std::ofstream(file) << R"({"queries":[
        {"name":"Große Parzellen","connection":"Kataster","sql":"select * from DKM_GST where KG = 72101"},
        {"name":"Adressen","description":"alle","connection":"Kataster","table":"GWR_ADRESSEN"}]})";
    User.ChooseFile(file);
    Run("GMQueryManager.LoadQuery");
    // Imported queries land in the document's folder "Queries".
    ole::ComPtr<sim::TQueryFolder> folder = App->Document->FindQueryFolder("Queries");
    ASSERT_TRUE(folder);
    ASSERT_EQ(folder->Queries->Count(), 2);
    ole::Dispatch rs = ole::Dispatch(folder->Queries->At(1)).Get("OutputRecordset");
    int rows = 0;
    // Rows are counted by stepping the output recordset to EOF.
    for (; !rs.Get("EOF").ToBool(); rs.Call("MoveNext")) ++rows;
    EXPECT_EQ(rows, 2);

    std::string out = (FDir / "zurueck.qry").string();
    User.ChooseFile(out);
    // The save writes each query's sql or table back as it was imported.
    Run("GMQueryManager.SaveQuery");
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("\"sql\": \"select * from DKM_GST where KG = 72101\""), std::string::npos);
    EXPECT_NE(text.find("\"table\": \"GWR_ADRESSEN\""), std::string::npos);

    // Saving the GeoWorkspace keeps the imported queries with their definitions.
    std::string gws = (FDir / "gemeinde.gws").string();
    // The base workspace holds only the "Kataster" connection. SaveLegendWorld then writes the
    // document's queries into the same file, and LoadWorkspace reads both back.
    sim::Workspace base;
    base.Connections.push_back(simtest::ConnectionOf("Kataster", FPath));
    sim::SaveWorkspace(base, gws);
    sim::SaveLegendWorld(*App->Document, gws);
    auto saved = sim::LoadWorkspace(gws);
    ASSERT_EQ(saved.QueryFolders.size(), 1u);
    ASSERT_EQ(saved.QueryFolders[0].Queries.size(), 2u);
    EXPECT_EQ(saved.QueryFolders[0].Queries[1].Table, "GWR_ADRESSEN");
    EXPECT_EQ(saved.QueryFolders[0].Queries[1].Description, "alle");

    // Names that would change what the query does are refused before anything is added.
    std::ofstream(file)
        << R"({"queries":[{"name":"x","connection":"Kataster","table":"DKM_GST; drop table AZ"}]})";
    User.ChooseFile(file);
    // The bad table name makes the whole load fail, and the ComError comes out of Run.
    EXPECT_THROW(Run("GMQueryManager.LoadQuery"), ole::ComError);
    std::ofstream(file)
        << R"({"queries":[{"name":"x","connection":"Grundbuch","table":"DKM_GST"}]})";
    User.ChooseFile(file);
    try {
        Run("GMQueryManager.LoadQuery");
        ADD_FAILURE();
    } catch (const ole::ComError& e) {
        // The error names the place as /queries/0, counted from zero.
        EXPECT_NE(std::string(e.what()).find("/queries/0: no connection named \"Grundbuch\""),
                  std::string::npos);
    }
    // Neither failed load added a query to the folder.
    EXPECT_EQ(folder->Queries->Count(), 2);
}

TEST_F(CommandFixture, ASecondHostOpensAGeoWorkspaceWithItsLegendsAndQuits) {
    sim::Workspace ws;
    ws.Name = "Nachbargemeinde";
    ws.CoordinateSystem = GkM31;
    ws.Connections.push_back(simtest::ConnectionOf("Kataster", FPath));
    ws.Windows.push_back(simtest::WindowOf("Übersicht", true));
    std::string path = (FDir / "nachbar.gws").string();
    // The file is saved and loaded, a legend is added to the loaded document, and the file is
    // saved again with SaveLegendWorld. The file then holds the workspace and the named legend
    // together.
    sim::SaveWorkspace(ws, path);
    auto doc = sim::LoadGeoWorkspaceFile(path);
    auto legend = ole::Make<sim::TLegend>();
    legend->Name = "Bestand";
    legend->Entries->Add(SampleEntries()[0].Object());
    doc->Legends->Add(sim::AsDispatch(legend));
    sim::SaveLegendWorld(*doc, path);

    // A second application object is created through the platform, apart from the fixture's App.
    ole::Dispatch second = ole::CreateOleObject("GeoMedia.Application");
    second.Call(host::AppDispId::OpenGeoWorkspace, path, false);
    ole::Dispatch secondDoc = second.Get(host::AppDispId::Document);
    EXPECT_EQ(secondDoc.Get(host::DocDispId::Name).ToText(), "Nachbargemeinde");
    ole::Dispatch named = ole::Dispatch(secondDoc.Get(host::DocDispId::Legends)).Get("Item", 1);
    EXPECT_EQ(named.Get("Name").ToText(), "Bestand");
    EXPECT_EQ(ole::Dispatch(ole::Dispatch(named.Get("LegendEntries")).Get("Item", 1))
                  .Get("Title")
                  .ToText(),
              "Parzellen");
    // Quitting the second host must leave the fixture's application untouched.
    second.Call(host::AppDispId::Quit);
    EXPECT_NE(App->Document->Name, "Nachbargemeinde"); // the own host keeps its document
}
