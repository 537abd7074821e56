// The address page: street list, house numbers of a street, and the marked, zoomed address.
#include "SearchWindowFixture.h"

using searchtest::KatasterWindowTest;
using searchtest::SqlRecorder;

namespace {

using Texts = std::vector<std::string>;

class AddressTest : public KatasterWindowTest {
protected:
    void OpenAddressPage() {
        OpenWindow();
        Act().ChoosePage("PgSuche", "Adresse");
    }
    void SearchAddress(const std::string& street, const std::string& number) {
        Act().Type("cbStrassen", street);
        Act().Leave("cbStrassen");
        Act().Type("cbHausnummern", number);
        Act().Click("btSucheAdr");
    }
};

TEST_F(AddressTest, StreetListHoldsEachNamedStreetOnceInTheWarehousesOrder) {
    // Lower case sorts after upper case in the warehouse's binary order: the window keeps it.
    Conn->Warehouse()->Execute("INSERT INTO GWR_ADRESSEN (SNAME, HNR) VALUES ('am Bach', '2')");
    OpenWindow();
    EXPECT_FALSE(Form->cbStrassen->Enabled()); // filled only on the address page
    Act().ChoosePage("PgSuche", "Adresse");
    EXPECT_EQ(Form->cbStrassen->Items().Items(),
              (Texts{"Bahnhofstraße", "Hauptstraße", "O'Brien-Gasse", "am Bach"}));
    EXPECT_TRUE(Form->cbStrassen->Enabled());
    EXPECT_TRUE(Form->cbHausnummern->Enabled());

    Act().ChoosePage("PgSuche", "Kataster"); // any other page empties the lists
    EXPECT_EQ(Form->cbStrassen->Items().Count(), 0);
    EXPECT_FALSE(Form->cbStrassen->Enabled());
    EXPECT_FALSE(Form->cbHausnummern->Enabled());
}

TEST_F(AddressTest, LeavingTheStreetBoxLoadsItsHouseNumbers) {
    OpenAddressPage();
    Act().Choose("cbStrassen", "Hauptstraße");
    Act().Leave("cbStrassen");
    EXPECT_EQ(Form->cbHausnummern->Items().Items(), (Texts{"12a", "3"}));

    Act().Type("cbHausnummern", "3");
    Act().Type("cbStrassen", "Bahnhof"); // the number goes at once, the list on leaving
    EXPECT_EQ(Form->cbHausnummern->Text(), "");
    EXPECT_EQ(Form->cbHausnummern->Items().Count(), 2);
    Act().Leave("cbStrassen"); // not a street of the list
    EXPECT_EQ(Form->cbHausnummern->Items().Count(), 0);

    // Found in the list without regard to case, but queried as typed: the warehouse compares
    // exactly and has no numbers for it.
    Act().Type("cbStrassen", "HAUPTSTRASSE");
    Act().Leave("cbStrassen");
    EXPECT_EQ(Form->cbHausnummern->Items().Count(), 0);
    EXPECT_TRUE(User.Messages().empty()) << User.LogText();
}

TEST_F(AddressTest, ApostropheInTheStreetIsQueriedLiterally) {
    OpenAddressPage();
    Act().Choose("cbStrassen", "O'Brien-Gasse");
    Act().Leave("cbStrassen");
    EXPECT_EQ(Form->cbHausnummern->Items().Items(), Texts{"1"});
    Act().Choose("cbHausnummern", "1");
    Act().Click("btSucheAdr"); // that address has no geometry
    ASSERT_EQ(User.Messages().size(), 1u) << User.LogText();
    EXPECT_EQ(User.Messages()[0].Text, "Keine Geometrie gefunden!");
    EXPECT_FALSE(View().ZoomRect.Valid);
}

TEST_F(AddressTest, SingleAddressGetsAFiveUnitMarkerAndAHundredUnitView) {
    OpenAddressPage();
    SearchAddress("Hauptstraße", "12a");
    EXPECT_EQ(HighlightBoxes(), Texts{"1002,5 5002,5 1007,5 5007,5"});
    EXPECT_EQ(ZoomBox(), "955 4955 1055 5055");
    EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
}

TEST_F(AddressTest, TwoPointsOfOneAddressAreBothMarkedAndZoomedWithMargin) {
    OpenAddressPage();
    SearchAddress("Hauptstraße", "3"); // the first point lies on the central meridian
    EXPECT_EQ(HighlightBoxes(), (Texts{"-2,5 4997,5 2,5 5002,5", "97,5 5097,5 102,5 5102,5"}));
    EXPECT_EQ(ZoomBox(), "-50 4950 150 5150");
}

TEST_F(AddressTest, UnknownAddressRemovesTheHighlightAndKeepsTheMap) {
    OpenAddressPage();
    SearchAddress("Bahnhofstraße", "1");
    ASSERT_EQ(View().Highlights.size(), 1u);
    std::string zoom = ZoomBox();
    SearchAddress("Nebenweg", "1"); // typed, not in the list: still searched
    EXPECT_TRUE(View().Highlights.empty());
    EXPECT_EQ(ZoomBox(), zoom);
    EXPECT_TRUE(User.Messages().empty()) << User.LogText();
}

TEST_F(AddressTest, EmptyHouseNumberSearchesNothing) {
    OpenAddressPage();
    SqlRecorder sql(*Conn);
    Act().Choose("cbStrassen", "Hauptstraße");
    Act().Click("btSucheAdr");
    EXPECT_TRUE(sql.Naming("SELECT *").empty()) << sql.Joined();
    EXPECT_TRUE(View().Highlights.empty());
}

TEST_F(AddressTest, HostileTextsAreLiteralsAndHostileNamesRunNoQuery) {
    OpenAddressPage();
    {
        SqlRecorder sql(*Conn);
        SearchAddress("x' OR '1'='1", "1' OR '1'='1");
        SearchAddress("Hauptstraße'; DROP TABLE GWR_ADRESSEN; --", "3");
        EXPECT_TRUE(sql.OnlyReads()) << sql.Joined();
        const std::string street = "SELECT DISTINCT HNR FROM GWR_ADRESSEN WHERE SNAME = ";
        const std::string search = "SELECT * FROM \"GWR_ADRESSEN\" WHERE SNAME = ";
        // Neither typed street is in the list, so no house numbers are asked for.
        EXPECT_EQ(sql.Queries(),
                  (Texts{search + "'x'' OR ''1''=''1' AND HNR = '1'' OR ''1''=''1'",
                         search + "'Hauptstraße''; DROP TABLE GWR_ADRESSEN; --' AND HNR = '3'"}));
        EXPECT_TRUE(View().Highlights.empty());
        EXPECT_TRUE(User.Messages().empty()) << User.LogText();
    }
    {
        User.OnModal("frmGSTSucheEinst", [&](ui::Actor& a) {
            a.ChoosePage("PageControl1", "Adresse");
            Einst().cbStrasse->SetText("");
            a.Paste("cbStrasse", "SNAME FROM x; DROP TABLE y");
        });
        SqlRecorder sql(*Conn);
        Act().Click("btOptionen"); // the street list is reloaded at once
        EXPECT_TRUE(sql.Queries().empty()) << sql.Joined();
        ASSERT_EQ(User.Messages().size(), 1u) << User.LogText();
        EXPECT_NE(User.Messages()[0].Text.find("SNAME FROM x"), std::string::npos);
        EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
    }
    EXPECT_EQ(Count("GWR_ADRESSEN"), 6);
}

TEST_F(AddressTest, FailingStreetQueryIsShownAndTheCursorRestored) {
    OpenWindow();
    Einst().cbStrasse->SetText("STRASSE_FEHLT");
    Act().ChoosePage("PgSuche", "Adresse");
    ASSERT_EQ(User.Messages().size(), 1u) << User.LogText();
    EXPECT_EQ(User.Messages()[0].Icon, ui::MessageIcon::Error);
    EXPECT_NE(User.Messages()[0].Text.find("STRASSE_FEHLT"), std::string::npos);
    EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
    EXPECT_FALSE(Form->cbStrassen->Enabled());
}

} // namespace
