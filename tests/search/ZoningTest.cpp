// The zoning list of the cadastre page ("zeige Widmung") and its copy ("copy Wi").
#include "SearchWindowFixture.h"

#include "platform/ui/Clipboard.h"

#include <algorithm>

using searchtest::KatasterWindowTest;
using searchtest::SqlRecorder;

namespace {

using Texts = std::vector<std::string>;

class ZoningTest : public KatasterWindowTest {
protected:
    // Fills the KG box, then the parcel field, then presses the zoning button, in the order a user
    // would.
    void ListZoning(const std::string& kg, const std::string& gst) {
        Act().Choose("cbKGNummern", kg);
        Act().Type("edQueryGST", gst);
        Act().Click("btSucheWi");
    }
    // Sorted because these tests check only the content; the order is checked in its own test.
    Texts SortedRows() const {
        Texts rows = GridRows();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

TEST_F(ZoningTest, AreasOfOneDesignationAndDateAreSummed) {
    OpenWindow();
    // The zoning button must be enabled on a freshly opened window.
    ASSERT_TRUE(Form->btSucheWi->Enabled());
    ListZoning("72101", "123/4");
    // Two areas of "Bauland Wohngebiet" (25,5 + 24,25) give one row; "Grünland" its own.
    EXPECT_EQ(SortedRows(), (Texts{"123/4|Bauland Wohngebiet|49,75|01.04.2019|72101",
                                   "123/4|Grünland|50|01.01.2015|72101"}));
    EXPECT_TRUE(User.Messages().empty()) << User.LogText();
    EXPECT_TRUE(View().Highlights.empty()); // nothing is drawn
    EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
}

TEST_F(ZoningTest, PatternListsEveryMatchingParcelOneRowEach) {
    OpenWindow();
    // "123*" matches both "123/4" and "123/5"; "123/4" keeps one row per designation.
    ListZoning("72101", "123*");
    EXPECT_EQ(SortedRows(), (Texts{"123/4|Bauland Wohngebiet|49,75|01.04.2019|72101",
                                   "123/4|Grünland|50|01.01.2015|72101",
                                   "123/5|Bauland Kerngebiet|400|01.04.2019|72101"}));
    ListZoning("72102", "123*"); // no zoning there: one empty row stays
    // Five empty cells joined by "|" give "||||".
    EXPECT_EQ(GridRows(), Texts{"||||"});
}

TEST_F(ZoningTest, RowsComeInNaturalParcelOrderWhateverTheStorageOrder) {
    // Stored in the order a large community's storage gives: "985" before "99", "10/10"
    // before "10/2"; the grid shows them by number, each parcel's rows as the server gave them.
    Conn->Warehouse()->Execute(
        "INSERT INTO WIDMUNG (KG, NUMMER, BEZ_LANG, FLAECHE, WI_VON_DATUM) VALUES "
        "(72101, '985', 'Grünland', 1, '2015-01-01'), (72101, '99', 'Grünland', 2, '2015-01-01'),"
        "(72101, '10/10', 'Grünland', 3, '2015-01-01'), (72101, '9', 'Grünland', 4, '2015-01-01'),"
        "(72101, '10/2', 'Grünland', 5, '2015-01-01'), (72101, '10', 'Grünland', 6, '2015-01-01')");
    OpenWindow();
    ListZoning("72101", "*");
    Texts numbers;
    // Keeps the text before the first "|", which is the parcel number column.
    for (const std::string& row : GridRows()) numbers.push_back(row.substr(0, row.find('|')));
    // The numbers compare by their numeric parts: 9 < 10 < 10/2 < 10/10 < 99 < 123/4 < 985, and
    // the two "123/4" rows stay in the server's order.
    EXPECT_EQ(numbers, (Texts{"9", "10", "10/2", "10/10", "99", "123/4", "123/4", "123/5", "985"}));
}

TEST_F(ZoningTest, CopyPutsTheKgColumnFirstWithTabsAndLineBreaks) {
    OpenWindow();
    ListZoning("72101", "123/4");
    Act().Click("Button1");
    // The KG column, last in the grid, comes first here; cells are joined by tabs and every line,
    // the header included, ends in CR LF.
    EXPECT_EQ(ui::Clipboard().AsText(), "KG\tGStNr\tWidmungsart\tFläche\tseit\r\n"
                                        "72101\t123/4\tBauland Wohngebiet\t49,75\t01.04.2019\r\n"
                                        "72101\t123/4\tGrünland\t50\t01.01.2015\r\n");
}

TEST_F(ZoningTest, CopyOfAnEmptyResultIsTheHeaderAndOneLineOfTabs) {
    OpenWindow();
    // Filled in beforehand so the test sees that the copy replaces it.
    ui::Clipboard().SetAsText("alt");
    // KG 72103 has no zoning, so the copy holds the header and five empty cells joined by four
    // tabs.
    ListZoning("72103", "1");
    Act().Click("Button1");
    EXPECT_EQ(ui::Clipboard().AsText(), "KG\tGStNr\tWidmungsart\tFläche\tseit\r\n\t\t\t\t\r\n");
}

TEST_F(ZoningTest, FailingQueryShowsTheServerTextAndRestoresTheCursor) {
    OpenWindow();
    // Points the area column setting at a column that does not exist, so the server refuses the
    // query and names the column.
    Einst().cbWi_Flaeche->SetText("FLAECHE_FEHLT");
    ListZoning("72101", "123/4");
    ASSERT_EQ(User.Messages().size(), 1u) << User.LogText();
    EXPECT_EQ(User.Messages()[0].Icon, ui::MessageIcon::Error);
    EXPECT_NE(User.Messages()[0].Text.find("FLAECHE_FEHLT"), std::string::npos);
    EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
    EXPECT_EQ(GridRows(), Texts{"||||"});
}

TEST_F(ZoningTest, NullValueEndsTheListingWithTheRowsWrittenSoFar) {
    // A zoning row whose date is NULL makes the listing stop on that field.
    Conn->Warehouse()->Execute("INSERT INTO WIDMUNG (KG, NUMMER, BEZ_LANG, FLAECHE, WI_VON_DATUM) "
                               "VALUES (72101, '200', 'Verkehrsfläche', 12.5, NULL)");
    OpenWindow();
    ListZoning("72101", "200");
    ASSERT_EQ(User.Messages().size(), 1u) << User.LogText();
    EXPECT_NE(User.Messages()[0].Text.find("Null"), std::string::npos);
    EXPECT_EQ(GridRows(), Texts{"200|Verkehrsfläche|12,5||"}); // the row was partly written
    EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
}

TEST_F(ZoningTest, HostileInputRunsOnlyTheZoningQueryOrNone) {
    OpenWindow();
    {
        SqlRecorder sql(*Conn);
        // The quotes in the parcel text are doubled, so the whole text stays one LIKE value and
        // only the zoning SELECT runs.
        ListZoning("72101", "123/4' OR '1'='1");
        ListZoning("72101", "1'; DROP TABLE WIDMUNG; --");
        EXPECT_TRUE(sql.OnlyReads()) << sql.Joined();
        const std::string select =
            "SELECT NUMMER, BEZ_LANG, SUM(FLAECHE) AS \"Fläche\", "
            "WI_VON_DATUM, KG FROM WIDMUNG WHERE KG = 72101 AND NUMMER LIKE ";
        const std::string group = " GROUP BY KG, NUMMER, BEZ_LANG, WI_VON_DATUM";
        // The recorder holds the exact SQL text: the KG goes in as a number, the parcel text as a
        // quoted literal.
        EXPECT_EQ(sql.Queries(), (Texts{select + "'123/4'' OR ''1''=''1'" + group,
                                        select + "'1''; DROP TABLE WIDMUNG; --'" + group}));
        EXPECT_EQ(GridRows(), Texts{"||||"});
    }
    {
        SqlRecorder sql(*Conn);
        User.ClearLog();
        // A KG text that is not a whole number is refused before any SQL is sent.
        Act().Type("cbKGNummern", "72101 OR 1=1");
        Act().Type("edQueryGST", "123*");
        Act().Click("btSucheWi");
        EXPECT_TRUE(sql.Queries().empty()) << sql.Joined();
        ASSERT_EQ(User.Messages().size(), 1u);
        EXPECT_EQ(User.Messages()[0].Text, "Die KG-Nummer \"72101 OR 1=1\" ist keine ganze Zahl!");
    }
    {
        SqlRecorder sql(*Conn);
        User.ClearLog();
        // A column setting that is not a plain name is refused before any SQL is sent, and the
        // message quotes it.
        Einst().cbWi_Bez_Lang->SetText("BEZ_LANG FROM x; DROP TABLE WIDMUNG; --");
        ListZoning("72101", "123/4");
        EXPECT_TRUE(sql.Queries().empty()) << sql.Joined();
        ASSERT_EQ(User.Messages().size(), 1u);
        EXPECT_NE(User.Messages()[0].Text.find("BEZ_LANG FROM x"), std::string::npos);
    }
    // WIDMUNG still holds the rows the fixture gave it.
    EXPECT_EQ(Count("WIDMUNG"), 4);
}

// The result grid keeps its rows when the window is closed and opened again.
TEST_F(ZoningTest, GridStaysWhenTheWindowIsClosedAndOpenedAgain) {
    OpenWindow();
    ListZoning("72101", "123/5");
    Act().Close();
    OpenWindow();
    EXPECT_EQ(GridRows(), Texts{"123/5|Bauland Kerngebiet|400|01.04.2019|72101"});
}

} // namespace
