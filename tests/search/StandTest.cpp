// The data status window: finding the metadata table among the connections and
// listing the zoning documents and cadastral deliveries, newest first.
#include "search/FormStand.h"
#include "tests/search/SearchFixture.h"

namespace {

using searchtest::SearchFixture;
using searchtest::Tables;
using Rows = std::vector<std::vector<std::string>>;

// Collects every grid row, the header row included, so a whole grid is compared against one
// expected table.
Rows GridRows(const ui::TStringGrid& grid) {
    Rows rows;
    for (int r = 0; r < grid.RowCount(); ++r) rows.push_back(grid.Rows(r));
    return rows;
}

// Expected zoning grid: the header, then the two documents with the later legal-force date first.
const Rows ZoningRows = {
    {"Rechtskraft", "Typ", "Subtyp", "verordnet auf", "AZ"},
    {"15.06.2021", "ÖROP 4.0", "Neuerlassung", "DKM 2020", "004-2021"},
    {"01.04.2019", "ÖROP 3.0", "Änderung 3.01", "DKM 2018", "031-2019"},
};
// Dated deliveries come newest first; the one without a date follows after them.
const Rows CadastreRows = {
    {"Stichtag", "Typ", "Subtyp", "AZ"},
    {"01.10.2020", "DKM 2020", "Lieferung", "DKM-2020"},
    {"01.04.2018", "DKM 2018", "Lieferung", "DKM-2018"},
    {"", "DKM 2022", "Vorabzug", "DKM-2022"}, // cadastral rows without a date are listed
};
// After a search that finds nothing, each grid keeps its header and one row of empty cells rather
// than having no data row.
const Rows EmptyZoning = {{"Rechtskraft", "Typ", "Subtyp", "verordnet auf", "AZ"},
                          {"", "", "", "", ""}};
const Rows EmptyCadastre = {{"Stichtag", "Typ", "Subtyp", "AZ"}, {"", "", "", ""}};

class StandTest : public SearchFixture {
protected:
    // The window is released before the fixture's own teardown runs.
    void TearDown() override {
        Stand.reset();
        SearchFixture::TearDown();
    }
    // Creates the window and shows it; `script` runs while it is open.
    kv::TfrmStand& Show(ui::ScriptedUser::Script script = {}) {
        // FGeoMedia is set before ShowModal because the lists are already filled while the window
        // is being shown, as the tests without a script show.
        Stand = ui::Make<kv::TfrmStand>(nullptr);
        Stand->FGeoMedia = GeoMedia();
        // Registers what the scripted user does while "frmStand" is modal; without a script an
        // empty action is registered.
        User.OnModal(
            "frmStand", script ? script : [](ui::Actor&) {});
        Stand->ShowModal();
        // Any problem the scripted user met during the modal run fails the test, with the whole
        // log as the explanation.
        EXPECT_TRUE(User.Problems().empty()) << User.LogText();
        return *Stand;
    }
    ui::Ptr<kv::TfrmStand> Stand;
};

// The same lists on a file warehouse (asterisk wildcard) and on server-type
// connections (per-cent); a wrong wildcard would find nothing.
class StandDialectTest : public StandTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StandDialectTest, FindsTheMetadataTableAndListsNewestFirst) {
    AddWarehouse("Kataster", {.Metadaten = false});
    // Only this connection gets the type under test, so its wildcard is the one the metadata
    // search has to get right.
    AddWarehouse("Planung", {.Kataster = false, .Adressen = false}, GetParam());
    kv::TfrmStand& s = Show();
    // "Kataster" comes first but has no metadata table, so the automatic search must land on
    // "Planung" and table "AZ".
    EXPECT_EQ(s.cbConnection->Text(), "Planung");
    EXPECT_EQ(s.cbAZ->Text(), "AZ");
    EXPECT_TRUE(s.FDatenGefunden);
    EXPECT_EQ(GridRows(*s.sgWidmung), ZoningRows);
    EXPECT_EQ(GridRows(*s.sgDKM), CadastreRows);
    EXPECT_TRUE(User.Messages().empty());
    EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
}
INSTANTIATE_TEST_SUITE_P(Dialects, StandDialectTest,
                         ::testing::Values("KVGDO.Access", "KVGDO.SQLServer", "KVGDO.OracleO"));

TEST_F(StandTest, WithoutAMetadataTableAWarningIsShownAndTheGridsStayEmpty) {
    AddWarehouse("Kataster", {.Metadaten = false});
    kv::TfrmStand& s = Show();
    ASSERT_EQ(User.Messages().size(), 1u);
    const ui::LogEntry m = User.Messages()[0];
    EXPECT_EQ(m.Title, "Fehler");
    EXPECT_EQ(m.Text, "Die Tabelle mit den Metadaten konnten nicht automatisch ermittelt werden!");
    EXPECT_EQ(m.Icon, ui::MessageIcon::Warning);
    EXPECT_EQ(m.Buttons, std::vector<ui::TModalResult>{ui::mrOk});
    EXPECT_EQ(GridRows(*s.sgWidmung), EmptyZoning);
    EXPECT_EQ(GridRows(*s.sgDKM), EmptyCadastre);
}

TEST_F(StandTest, ChoosingAConnectionByHandReplacesTheLists) {
    // Added first, so the automatic search settles on "Planung" and the script then switches away
    // and back.
    AddWarehouse("Planung", {.Kataster = false, .Adressen = false});
    AddWarehouse("Kataster", {.Metadaten = false});
    Rows afterKataster;
    kv::TfrmStand& s = Show([&](ui::Actor& a) {
        a.Choose("cbConnection", "Kataster");
        afterKataster = GridRows(a.Get<ui::TStringGrid>("sgWidmung"));
        a.Choose("cbConnection", "Planung");
    });
    // "Kataster" has no metadata table, so choosing it empties the zoning list; choosing "Planung"
    // again fills it anew.
    EXPECT_EQ(afterKataster, EmptyZoning);
    EXPECT_EQ(GridRows(*s.sgWidmung), ZoningRows);
    EXPECT_EQ(GridRows(*s.sgDKM), CadastreRows);
}

TEST_F(StandTest, AMetadataTableWithoutTheQueriedColumnsShowsTheServerError) {
    {
        // The block closes this connection before the application opens the same file as "Alt".
        auto c = sim::Connection::Create((FDir / "alt.gpkg").string());
        // AZ has only two columns here, so the window's query fails on the server and the message
        // names the missing SUBTYP column.
        c->CreateAttributeTable("AZ", {{"STICHTAG_RECHTSKRAFT", "DATE"}, {"TYP", "TEXT"}});
    }
    App->Document->AddConnection("Alt", (FDir / "alt.gpkg").string(), "KVGDO.Access");
    AddWarehouse("Planung", {.Kataster = false, .Adressen = false});
    kv::TfrmStand& s = Show();
    // The automatic search stops at the first connection, with the error in the standard box.
    ASSERT_EQ(User.Messages().size(), 1u);
    EXPECT_EQ(User.Messages()[0].Icon, ui::MessageIcon::Error);
    EXPECT_EQ(User.Messages()[0].Title, ui::Application().Title);
    EXPECT_NE(User.Messages()[0].Text.find("SUBTYP"), std::string::npos) << User.Messages()[0].Text;
    // The connection stays on "Alt": the search does not go on to "Planung" after the error.
    EXPECT_EQ(s.cbConnection->Text(), "Alt");
    EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
    // The last logged cursor change goes back to the default one, so the cursor is restored on the
    // error path too.
    auto cursors = User.Entries(ui::LogKind::Cursor);
    ASSERT_FALSE(cursors.empty());
    EXPECT_EQ(cursors.back().Text, ui::CursorName(ui::crDefault));
}

TEST_F(StandTest, ATableNameThatIsNoPlainNameRunsNoQuery) {
    auto planung = AddWarehouse("Planung", {.Kataster = false, .Adressen = false});
    kv::TfrmStand& s = Show();
    // Clears the log so that only the messages caused by the four table names below are counted.
    User.ClearLog();
    for (const char* hostile : {"AZ; DROP TABLE AZ", "AZ --", "AZ where 1=1 or TYP", "\"AZ\""}) {
        ui::Deliver([&] {
            s.cbAZ->SetText(hostile);
            s.cbAZChange(s.cbAZ);
        });
    }
    // Each refused name gives its own message, and since no query ran, the AZ row count still
    // matches the fixture's seven.
    EXPECT_EQ(User.Messages().size(), 4u);
    EXPECT_FALSE(s.FDatenGefunden);
    EXPECT_EQ(GridRows(*s.sgWidmung), EmptyZoning);
    auto count = planung->Warehouse()->OpenRecordset("select count(*) from AZ");
    EXPECT_EQ(std::get<long long>(count->GetValue(0)), 7);
    EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
}

} // namespace
