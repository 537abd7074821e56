// The cadastre page of the search window: community lists kept in step, "Suche" with
// patterns, the highlight and zoom it leaves, and input that must never reach SQL as code.
#include "SearchWindowFixture.h"

#include "controls/EditQuill.h"

using searchtest::KatasterWindowTest;
using searchtest::SqlRecorder;

namespace {

using Texts = std::vector<std::string>;

using ParcelSearchTest = KatasterWindowTest;

// Both combo boxes are filled in the same row order, the first community is preselected, and
// choosing in either box is expected to set the other to the matching row.
TEST_F(ParcelSearchTest, CommunityNumberAndNameStayInStep) {
    OpenWindow();
    EXPECT_EQ(Form->cbKGNummern->Items().Items(), (Texts{"72101", "72102", "72103"}));
    EXPECT_EQ(Form->cbKGNamen->Items().Items(), (Texts{"Altenmarkt", "Bergdorf", "Kirchberg"}));
    EXPECT_EQ(Form->cbKGNummern->Text(), "72101");
    EXPECT_EQ(Form->cbKGNamen->Text(), "Altenmarkt");
    EXPECT_TRUE(Form->btSucheGST->Enabled());

    // Index 2 is the third name, Kirchberg, whose number in the list above is 72103.
    Act().Choose("cbKGNamen", 2);
    EXPECT_EQ(Form->cbKGNummern->Text(), "72103");
    Act().Choose("cbKGNummern", "72102");
    EXPECT_EQ(Form->cbKGNamen->Text(), "Bergdorf");
    Act().Type("cbKGNummern", "99999"); // not a community: the name stays
    EXPECT_EQ(Form->cbKGNamen->Text(), "Bergdorf");
    Act().Type("cbKGNamen", "KIRCHBERG"); // looked up without regard to letter case
    EXPECT_EQ(Form->cbKGNummern->Text(), "72103");
    EXPECT_TRUE(User.Messages().empty()) << User.LogText();
}

TEST_F(ParcelSearchTest, ReloadKeepsTheChosenCommunityWhileItExists) {
    OpenWindow();
    Act().Choose("cbKGNummern", "72102");
    // Called directly to reload the lists as a settings change would; the chosen community
    // survives while its row is still in the table.
    Form->PrepareKGValues();
    EXPECT_EQ(Form->cbKGNummern->Text(), "72102");
    EXPECT_EQ(Form->cbKGNamen->Text(), "Bergdorf");

    Conn->Warehouse()->Execute("DELETE FROM DKM_KAT_GEM WHERE KG = 72102");
    // With 72102 deleted the choice falls back to the first row, 72101 Altenmarkt, and the name
    // list shrinks from three to two.
    Form->PrepareKGValues();
    EXPECT_EQ(Form->cbKGNummern->Text(), "72101");
    EXPECT_EQ(Form->cbKGNamen->Text(), "Altenmarkt");
    EXPECT_EQ(Form->cbKGNamen->Items().Count(), 2);
}

// An empty community table leaves both boxes and the search button disabled, and this is not
// reported as an error.
TEST_F(ParcelSearchTest, CommunityTableWithoutRowsLeavesSearchDisabled) {
    Conn->Warehouse()->Execute("DELETE FROM DKM_KAT_GEM");
    OpenWindow();
    EXPECT_FALSE(Form->cbKGNummern->Enabled());
    EXPECT_FALSE(Form->cbKGNamen->Enabled());
    EXPECT_FALSE(Form->btSucheGST->Enabled());
    EXPECT_TRUE(User.Messages().empty()) << User.LogText();
}

// The NULL name is reported and the lists stay disabled, but the new row's number is already
// listed: four numbers against three names.
TEST_F(ParcelSearchTest, NullCommunityNameIsReportedAndKeepsSearchDisabled) {
    Conn->Warehouse()->Execute("INSERT INTO DKM_KAT_GEM (KG, NAME) VALUES (72104, NULL)");
    OpenWindow();
    ASSERT_FALSE(User.Messages().empty());
    EXPECT_NE(User.Messages()[0].Text.find("Null"), std::string::npos) << User.LogText();
    EXPECT_EQ(Form->cbKGNummern->Items().Count(), 4); // the rows before stay listed
    EXPECT_EQ(Form->cbKGNamen->Items().Count(), 3);
    EXPECT_FALSE(Form->cbKGNummern->Enabled());
    EXPECT_FALSE(Form->btSucheGST->Enabled());
}

// One search on the cadastre page: Kg and Gst are typed into the community and parcel boxes, Name
// becomes the test's suffix, and each box is written as "minX minY maxX maxY".
struct ParcelCase {
    const char* Name;
    const char* Kg;
    const char* Gst;
    Texts Boxes;         // highlighted parcels
    const char* Zoom;    // "" when the map is not zoomed
    const char* Message; // "" when none is shown
};

class ParcelCases : public ParcelSearchTest, public testing::WithParamInterface<ParcelCase> {};

TEST_P(ParcelCases, SearchHighlightsAndZooms) {
    const ParcelCase& c = GetParam();
    OpenWindow();
    SearchParcels(c.Kg, c.Gst);
    EXPECT_EQ(HighlightBoxes(), c.Boxes);
    // An empty Zoom string means no valid zoom rectangle is expected; ZoomBox is streamed only to
    // show what was there on failure.
    if (*c.Zoom)
        EXPECT_EQ(ZoomBox(), c.Zoom);
    else
        EXPECT_FALSE(View().ZoomRect.Valid) << ZoomBox();
    Texts messages;
    for (const ui::LogEntry& e : User.Messages()) messages.push_back(e.Text);
    // An empty Message expects no messages at all, otherwise exactly one with that text; the
    // cursor must always be back to default.
    EXPECT_EQ(messages, *c.Message ? Texts{c.Message} : Texts{});
    EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
}

// The pattern "123*" in 72101 finds 123/4 (1000 5000 +10) and 123/5 (2000 6000 +20), so the zoom
// runs from 1000 5000 to 2020 6020. The hostile numbers are searched as quoted literals, match
// nothing and show no message.
INSTANTIATE_TEST_SUITE_P(
    Patterns, ParcelCases,
    testing::Values(
        ParcelCase{"Exact", "72101", "123/4", {"1000 5000 1010 5010"}, "1000 5000 1010 5010", ""},
        ParcelCase{"SameNumberInOtherCommunity",
                   "72102",
                   "123/4",
                   {"3000 7000 3005 7005"},
                   "3000 7000 3005 7005",
                   ""},
        // Two parcels far apart: the zoom spans both, without margin.
        ParcelCase{"Wildcard",
                   "72101",
                   "123*",
                   {"1000 5000 1010 5010", "2000 6000 2020 6020"},
                   "1000 5000 2020 6020",
                   ""},
        ParcelCase{"QuoteIsSearchedLiterally", "72101", "123'4", {}, "", ""},
        ParcelCase{"QuotedAlwaysTrue", "72101", "x' OR '1'='1", {}, "", ""},
        ParcelCase{"CommentMarker", "72101", "123/4' --", {}, "", ""},
        ParcelCase{"Semicolon", "72101", "1'; DELETE FROM DKM_GST; --", {}, "", ""},
        ParcelCase{"EmptyNumber", "72101", "", {}, "", ""},
        ParcelCase{"NoSuchParcel", "72103", "123/4", {}, "", ""},
        ParcelCase{"RowWithoutGeometry", "72101", "99", {}, "", "Keine Geometrie gefunden!"}),
    [](const testing::TestParamInfo<ParcelCase>& info) { return std::string(info.param.Name); });

// The stale cell "alt" is cleared and only a single empty row is left, yet no SQL is run and
// nothing is highlighted.
TEST_F(ParcelSearchTest, EmptyNumberOnlyClearsTheGrid) {
    OpenWindow();
    Form->sgWi->SetRowCount(3);
    Form->sgWi->SetCells(1, 2, "alt");
    SqlRecorder sql(*Conn);
    SearchParcels("72101", "");
    EXPECT_EQ(GridRows(), Texts{"||||"});
    EXPECT_TRUE(sql.Queries().empty()) << sql.Joined();
    EXPECT_TRUE(View().Highlights.empty());
}

// A search that finds nothing removes the highlight but leaves the zoom. Closing the window
// removes the highlight and drops the edit service, and reopening gets a new one.
TEST_F(ParcelSearchTest, HighlightIsReplacedByTheNextSearchAndDroppedOnClose) {
    OpenWindow();
    SearchParcels("72101", "123/4");
    SearchParcels("72101", "123/5");
    EXPECT_EQ(HighlightBoxes(), Texts{"2000 6000 2020 6020"});
    EXPECT_EQ(ZoomBox(), "2000 6000 2020 6020");

    SearchParcels("72101", "nix"); // finds nothing: the highlight goes, the map stays
    EXPECT_TRUE(View().Highlights.empty());
    EXPECT_EQ(ZoomBox(), "2000 6000 2020 6020");

    SearchParcels("72101", "123/4");
    ASSERT_EQ(View().Highlights.size(), 1u);
    Act().Close();
    EXPECT_TRUE(View().Highlights.empty());
    EXPECT_FALSE(Form->FEditService);

    OpenWindow(); // a fresh edit service for the next showing
    SearchParcels("72101", "123/5");
    EXPECT_EQ(HighlightBoxes(), Texts{"2000 6000 2020 6020"});
    EXPECT_TRUE(User.Messages().empty()) << User.LogText();
}

// What a person may type into the community box: only a whole number reaches SQL.
TEST_F(ParcelSearchTest, CommunityNumberThatIsNoWholeNumberRunsNoQuery) {
    OpenWindow();
    // The last value has twenty digits, too many for a 64-bit integer, and it must be rejected
    // like the text cases.
    for (const char* kg : {"72101x", "72101; DROP TABLE DKM_GST", "72101 OR 1=1", "72101 --",
                           "7210.1", "'72101'", "99999999999999999999"}) {
        SCOPED_TRACE(kg);
        // Each pass clears the log and starts its own recorder, so the single message and the
        // empty query list belong to this input alone.
        User.ClearLog();
        SqlRecorder sql(*Conn);
        Act().Type("cbKGNummern", kg);
        Act().Type("edQueryGST", "123*");
        Act().Click("btSucheGST");
        EXPECT_TRUE(sql.Queries().empty()) << sql.Joined();
        ASSERT_EQ(User.Messages().size(), 1u) << User.LogText();
        EXPECT_EQ(User.Messages()[0].Text,
                  "Die KG-Nummer \"" + std::string(kg) + "\" ist keine ganze Zahl!");
        EXPECT_EQ(User.Messages()[0].Icon, ui::MessageIcon::Error);
        EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
    }
    // Four parcel rows remain, so none of the typed texts deleted anything.
    EXPECT_EQ(Count("DKM_GST"), 4);
}

// The literal keeps only the integer: " +072101 " loses its spaces, plus sign and leading zero to
// give "72101", while a minus stays. A lone sign, an inner space, "$FF", an exponent, hex and
// full-width digits throw kv::Error.
TEST_F(ParcelSearchTest, SignedAndPaddedNumbersBecomePlainIntegerLiterals) {
    EXPECT_EQ(kv::KGNummerLiteral("72101"), "72101");
    EXPECT_EQ(kv::KGNummerLiteral(" +072101 "), "72101");
    EXPECT_EQ(kv::KGNummerLiteral("-5"), "-5");
    for (const char* bad : {"+", "-", "1 2", "$FF", "1e5", "0x10", "１２"})
        EXPECT_THROW(kv::KGNummerLiteral(bad), kv::Error) << bad;
}

// Hostile parcel numbers arrive as one quoted literal; nothing but the parcel query runs.
TEST_F(ParcelSearchTest, HostileParcelNumbersRunOnlyTheParcelQuery) {
    OpenWindow();
    // One recorder spans all four searches, so the expected list is the four parcel queries in
    // order and nothing else.
    SqlRecorder sql(*Conn);
    for (const char* gst :
         {"x' OR '1'='1", "1'; DROP TABLE DKM_GST; --", "/* */ 123/4", "NAME FROM x; DROP TABLE y"})
        SearchParcels("72101", gst);
    EXPECT_TRUE(sql.OnlyReads()) << sql.Joined();
    // The community goes in as a bare integer, while each single quote in the parcel number is
    // doubled, so "x' OR '1'='1" becomes 'x'' OR ''1''=''1'.
    const std::string query = "SELECT * FROM \"DKM_GST\" WHERE KG = 72101 AND NUMMER LIKE ";
    EXPECT_EQ(sql.Queries(),
              (Texts{query + "'x'' OR ''1''=''1'", query + "'1''; DROP TABLE DKM_GST; --'",
                     query + "'/* */ 123/4'", query + "'NAME FROM x; DROP TABLE y'"}));
    EXPECT_TRUE(View().Highlights.empty());
    EXPECT_TRUE(User.Messages().empty()) << User.LogText();
    EXPECT_EQ(Count("DKM_GST"), 4);
}

// Names typed into the settings window pass the identifier check or no query runs.
TEST_F(ParcelSearchTest, HostileFieldNamesRunNoQuery) {
    OpenWindow();
    for (const char* box : {"cbGST_Nummer", "cbGST_KG"}) {
        // Each box gets a text that would change the query if it were taken as a field name.
        const std::string hostile =
            std::string(box) == "cbGST_KG" ? "KG = 1 OR 1=1 --" : "NAME FROM x; DROP TABLE y";
        SCOPED_TRACE(box);
        auto& combo = *static_cast<ui::TComboBox*>(Einst().FindComponent(box));
        const std::string before = combo.Text();
        User.OnModal("frmGSTSucheEinst", [&](ui::Actor& a) {
            combo.SetText("");
            a.Paste(box, hostile);
        });
        // Opening the settings runs the handler above, which leaves the hostile name in the box
        // before the search reads it.
        Act().Click("btOptionen");
        User.ClearLog();
        SqlRecorder sql(*Conn);
        SearchParcels("72101", "123/4");
        EXPECT_TRUE(sql.Queries().empty()) << sql.Joined();
        ASSERT_EQ(User.Messages().size(), 1u) << User.LogText();
        EXPECT_NE(User.Messages()[0].Text.find(hostile), std::string::npos);
        EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
        // The old name is put back so that the next pass fails only because of its own box.
        combo.SetText(before);
    }
    // The community list is loaded from the typed names at once: it stops in the same way.
    SqlRecorder sql(*Conn);
    User.ClearLog();
    User.OnModal("frmGSTSucheEinst", [&](ui::Actor& a) {
        Einst().cbKG_Name->SetText("");
        a.Paste("cbKG_Name", "NAME FROM x; DROP TABLE y");
    });
    // Leaving the settings reloads the community list at once from the hostile name column. No
    // query runs, and the search button ends up disabled.
    Act().Click("btOptionen");
    EXPECT_TRUE(sql.Queries().empty()) << sql.Joined();
    ASSERT_EQ(User.Messages().size(), 1u) << User.LogText();
    EXPECT_NE(User.Messages()[0].Text.find("NAME FROM x; DROP TABLE y"), std::string::npos);
    EXPECT_FALSE(Form->btSucheGST->Enabled());
    // Neither table lost rows: three communities and four parcels remain.
    EXPECT_EQ(Count("DKM_KAT_GEM"), 3);
    EXPECT_EQ(Count("DKM_GST"), 4);
}

// The settings window clears a table name that is not in its list; the search checks the
// name again all the same, since the combo text is what it reads.
TEST_F(ParcelSearchTest, HostileTableNameRunsNoQuery) {
    OpenWindow();
    for (const char* table : {"DKM_GST; DELETE FROM DKM_GST", "\"DKM_GST\"", "DKM_GST --"}) {
        SCOPED_TRACE(table);
        // Setting the text directly skips the settings window, which would clear a name not in its
        // list. The rejection therefore comes from the search's own check.
        Einst().cbGST->SetText(table);
        User.ClearLog();
        SqlRecorder sql(*Conn);
        SearchParcels("72101", "123/4");
        EXPECT_TRUE(sql.Queries().empty()) << sql.Joined();
        ASSERT_EQ(User.Messages().size(), 1u) << User.LogText();
        EXPECT_NE(User.Messages()[0].Text.find(table), std::string::npos);
    }
    EXPECT_EQ(Count("DKM_GST"), 4);
}

// A plain table name passes the name check but the host fails on it. The error is shown with an
// error icon and names the table, and the window stays open.
TEST_F(ParcelSearchTest, HostErrorIsShownAndTheCursorRestored) {
    OpenWindow();
    Einst().cbGST->SetText("DKM_FEHLT"); // a plain name the warehouse does not hold
    SearchParcels("72101", "123/4");
    ASSERT_EQ(User.Messages().size(), 1u) << User.LogText();
    EXPECT_EQ(User.Messages()[0].Icon, ui::MessageIcon::Error);
    EXPECT_NE(User.Messages()[0].Text.find("DKM_FEHLT"), std::string::npos);
    EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
    Texts cursors;
    for (const ui::LogEntry& e : User.Entries(ui::LogKind::Cursor)) cursors.push_back(e.Text);
    ASSERT_FALSE(cursors.empty());
    // The last logged cursor change is back to default, so the cursor was actually restored after
    // the failure and not only left at default.
    EXPECT_EQ(cursors.back(), ui::CursorName(ui::crDefault));
    EXPECT_TRUE(Form->Visible()); // the window stays open
}

TEST_F(ParcelSearchTest, NoActiveMapWindowEndsTheSearchWithItsMessage) {
    App->Document->ActiveWindow.Reset();
    OpenWindow();
    SearchParcels("72101", "123/4");
    ASSERT_EQ(User.Messages().size(), 1u) << User.LogText();
    EXPECT_EQ(User.Messages()[0].Text, "Kein MapWindow aktiv!");
    // No edit service is kept when the search stops for want of a map window.
    EXPECT_FALSE(Form->FEditService);
}

// The buttons below the pages open their windows modally; the data status window is made
// for each opening, the settings and style windows are the window's own.
TEST_F(ParcelSearchTest, ButtonsOpenSettingsStyleAndDataStatus) {
    OpenWindow();
    User.ClearLog();
    std::vector<const ui::TForm*> stands;
    // The handlers answer the modal windows in the order they open; each frmStand handler records
    // the form it was given.
    User.OnModal("frmGSTSucheEinst", [](ui::Actor&) {});
    User.OnModal("frmGMStyle", [](ui::Actor&) {});
    for (int i = 0; i < 2; ++i)
        User.OnModal("frmStand", [&](ui::Actor& a) {
            stands.push_back(&a.Form());
            EXPECT_EQ(a.Get<ui::TComboBox>("cbAZ").Text(), "AZ");
        });
    const int components = Form->ComponentCount();
    for (const char* button : {"btOptionen", "btStyle", "btStand", "btStand"}) Act().Click(button);
    // No queued handler is left, so every button opened exactly the window expected of it.
    EXPECT_EQ(User.Pending(), 0);
    EXPECT_EQ(stands.size(), 2u);
    // The component count is unchanged after two openings, so each data status window was freed
    // once it closed.
    EXPECT_EQ(Form->ComponentCount(), components); // each data status window is gone again
    Texts shown;
    for (const ui::LogEntry& e : User.Entries(ui::LogKind::FormShown)) shown.push_back(e.Text);
    EXPECT_EQ(shown, (Texts{"Einstellungen", "Style", "Stand der dargestellten Widmungsdaten",
                            "Stand der dargestellten Widmungsdaten"}));
    EXPECT_TRUE(User.Messages().empty()) << User.LogText();
}

} // namespace
