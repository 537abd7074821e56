// The search settings: registry defaults, applying stored names to the lists,
// choosing connections, remembering and storing the assignment.
#include "search/FormGSTSucheEinst.h"
#include "tests/search/SearchFixture.h"
#include "tests/search/SearchWindowFixture.h"

#include <filesystem>
#include <fstream>

namespace {

using searchtest::SearchFixture;
using searchtest::Tables;

// The seventeen registry value names under SettingsKey, paired index for index with Defaults:
// Names[i] is expected to hold Defaults[i] after a first run, as
// FirstRunWritesTheSeventeenDefaults checks for every i from 0 to 16.
const char* const Names[17] = {"DEFAULT_KG",         "DEFAULT_KG_NUMMER",    "DEFAULT_KG_NAME",
                               "DEFAULT_GST",        "DEFAULT_GST_KG",       "DEFAULT_GST_NUMMER",
                               "DEFAULT_GST_GB",     "DEFAULT_GST_EZ",       "DEFAULT_WI",
                               "DEFAULT_WI_KG",      "DEFAULT_WI_NUMMER",    "DEFAULT_WI_BEZ_LANG",
                               "DEFAULT_WI_FLAECHE", "DEFAULT_WI_VON_DATUM", "DEFAULT_ADR",
                               "DEFAULT_STRASSE",    "DEFAULT_HAUSNUMMER"};
// KG, NUMMER and the other field names repeat because each group has its own setting for them; the
// metadata table AZ has no entry here.
const char* const Defaults[17] = {
    "DKM_KAT_GEM", "KG",           "NAME",         "DKM_GST", "KG",     "NUMMER",
    "GB",          "EZ",           "WIDMUNG",      "KG",      "NUMMER", "BEZ_LANG",
    "FLAECHE",     "WI_VON_DATUM", "GWR_ADRESSEN", "SNAME",   "HNR"};

// The settings window on its own (no search window owns it): a group counts as
// usable when it is complete.
class SettingsTest : public SearchFixture {
protected:
    // The settings window is released before the base TearDown resets the application and switches
    // the registry to memory, so it goes while the GeoWorkspace and registry file it was opened
    // with still exist.
    void TearDown() override {
        Einst.reset();
        SearchFixture::TearDown();
    }
    // Mirrors a caller without a search window: the application reference has to be set before
    // LoadSettings, which reads the values under SettingsKey. The test below shows that on a first
    // run it also writes them. Choosing connections is left to each test through
    // SelectConnections.
    kv::TfrmGSTSucheEinst& Open() {
        Einst = ui::Make<kv::TfrmGSTSucheEinst>(nullptr);
        Einst->FGeoMedia = GeoMedia();
        Einst->LoadSettings();
        return *Einst;
    }
    // Goes through Key::Create, so it works whether or not an earlier Open already made the key;
    // tests call it before Open so LoadSettings finds the value.
    static void Store(const std::string& name, const std::string& value) {
        reg::Key::Create(reg::Hive::CurrentUser, searchtest::SettingsKey).WriteString(name, value);
    }
    ui::Ptr<kv::TfrmGSTSucheEinst> Einst;
};

// SetUp gives each test its own registry file, so the key cannot exist yet. No connection has been
// chosen, so the remembered cadastre connection stays empty.
TEST_F(SettingsTest, FirstRunWritesTheSeventeenDefaults) {
    ASSERT_FALSE(reg::KeyExists(reg::Hive::CurrentUser, searchtest::SettingsKey));
    kv::TfrmGSTSucheEinst& e = Open();
    auto key = reg::Key::Open(reg::Hive::CurrentUser, searchtest::SettingsKey);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ValueNames().size(), 17u);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(Setting(Names[i]), Defaults[i]) << Names[i];
    EXPECT_EQ(e.FKG, "DKM_KAT_GEM");
    EXPECT_EQ(e.FGST_GB, "GB");
    EXPECT_EQ(e.FHausnummer, "HNR");
    EXPECT_EQ(e.FConnectionDKM, "");
}

// A number under DEFAULT_KG counts as missing. It is replaced by the default both in memory and in
// the registry, and no message box is shown. An empty text, by contrast, is kept as it is.
TEST_F(SettingsTest, StoredValuesWinAndValuesThatAreNoTextCountAsMissing) {
    Store("DEFAULT_WI", "");         // an empty text is taken as it is
    Store("DEFAULT_STRASSE", "STR"); // a text is taken
    reg::Key::Create(reg::Hive::CurrentUser, searchtest::SettingsKey).WriteNumber("DEFAULT_KG", 7);
    kv::TfrmGSTSucheEinst& e = Open();
    EXPECT_EQ(e.FWi, "");
    EXPECT_EQ(e.FStrasse, "STR");
    EXPECT_EQ(e.FKG, "DKM_KAT_GEM");
    EXPECT_EQ(Setting("DEFAULT_KG"), "DKM_KAT_GEM");
    EXPECT_TRUE(User.Messages().empty());
}

// With the owner prefix KAT. the stored default DKM_GST is expected to select "KAT.DKM_GST" from
// the list. "nummer" matches NUMMER regardless of letter case. A name not in the field list leaves
// its combo empty and its group incomplete. Swapping street and house number still completes the
// address group, because only membership in the list is checked, down to its first and last
// entries.
TEST_F(SettingsTest, StoredNamesAreAppliedOnlyWhenFoundInTheLists) {
    AddWarehouse("Kataster", {.ParcelPrefix = "KAT."});
    Store("DEFAULT_GST_NUMMER", "nummer");                       // other letter case
    Store("DEFAULT_KG_NAME", "NAME FROM x; DROP TABLE DKM_GST"); // no field of that name
    Store("DEFAULT_STRASSE", "HNR");                             // the last field of the list
    Store("DEFAULT_HAUSNUMMER", "SNAME");                        // the first field of the list
    kv::TfrmGSTSucheEinst& e = Open();
    e.SelectConnections();

    EXPECT_EQ(e.cbConnectionDKM->Text(), "Kataster");
    EXPECT_EQ(e.cbGST->Text(), "KAT.DKM_GST"); // the list's form of the name wins
    EXPECT_EQ(e.cbGST_Nummer->Text(), "NUMMER");
    EXPECT_EQ(e.cbKG->Text(), "DKM_KAT_GEM");
    EXPECT_EQ(e.cbKG_Name->Text(), "");
    EXPECT_FALSE(e.CadastreComplete());
    EXPECT_EQ(e.cbStrasse->Text(), "HNR");
    EXPECT_EQ(e.cbHausnummer->Text(), "SNAME");
    EXPECT_TRUE(e.AddressComplete());
    EXPECT_TRUE(e.ZoningComplete());
    EXPECT_EQ(e.cbWi_Von_Datum->Text(), "WI_VON_DATUM");
}

// The connections are added in the order Adressen, Planung, Kataster, and each one completes a
// single group. Every group lands on a different connection, while each connection combo still
// lists all three.
TEST_F(SettingsTest, EachGroupTakesTheFirstConnectionThatCompletesIt) {
    AddWarehouse("Adressen", {.Kataster = false, .Widmung = false});
    AddWarehouse("Planung", {.Kataster = false, .Adressen = false});
    AddWarehouse("Kataster", {.Widmung = false, .Adressen = false});
    kv::TfrmGSTSucheEinst& e = Open();
    e.SelectConnections();
    EXPECT_EQ(e.cbConnectionDKM->Text(), "Kataster");
    EXPECT_EQ(e.cbConnectionWi->Text(), "Planung");
    EXPECT_EQ(e.cbConnectionADR->Text(), "Adressen");
    EXPECT_TRUE(e.CadastreComplete());
    EXPECT_TRUE(e.ZoningComplete());
    EXPECT_TRUE(e.AddressComplete());
    EXPECT_EQ(e.cbConnectionDKM->Items().Count(), 3);
}

// The remembered "neu" wins over the earlier Alt. "Leer" lacks WIDMUNG, so zoning falls back to
// the first completing connection, Alt. The address table named in FADR exists nowhere, so no
// connection completes the group and its combo is left on the last one, Leer.
TEST_F(SettingsTest, ARememberedConnectionIsPreferredAndNoneCompletingLeavesTheLast) {
    AddWarehouse("Alt");
    AddWarehouse("Neu");
    AddWarehouse("Leer", {.Kataster = false, .Widmung = false, .Adressen = false});
    kv::TfrmGSTSucheEinst& e = Open();
    e.FConnectionDKM = "neu"; // compared without regard to letter case
    e.FConnectionWi = "Leer"; // found, but the zoning stays incomplete there
    e.FADR = "ADRESSEN";      // in no connection
    e.SelectConnections();
    EXPECT_EQ(e.cbConnectionDKM->Text(), "Neu");
    EXPECT_EQ(e.cbConnectionWi->Text(), "Alt");
    EXPECT_EQ(e.cbConnectionADR->Text(), "Leer");
    EXPECT_FALSE(e.AddressComplete());
}

// BitBtn1 closes the dialog after the choice. Planung has no cadastre tables, so the cadastre
// lists are reloaded from it and show only the feature class WIDMUNG, never the attribute table
// AZ. The combos are emptied and the field combo is disabled.
TEST_F(SettingsTest, TheUserChoosesAConnectionAndTheListsFollow) {
    AddWarehouse("Kataster");
    AddWarehouse("Planung", {.Kataster = false, .Adressen = false});
    kv::TfrmGSTSucheEinst& e = Open();
    e.SelectConnections();
    User.OnModal("frmGSTSucheEinst", [](ui::Actor& a) {
        a.Choose("cbConnectionDKM", "Planung");
        a.Click("BitBtn1");
    });
    e.ShowModal();
    EXPECT_TRUE(User.Problems().empty()) << User.LogText();
    EXPECT_EQ(e.cbKG->Text(), "");
    EXPECT_EQ(e.cbGST_Nummer->Text(), "");
    EXPECT_FALSE(e.cbGST_Nummer->Enabled());
    EXPECT_FALSE(e.CadastreComplete());
    EXPECT_EQ(e.cbKG->Items().Items(), std::vector<std::string>{"WIDMUNG"});
}

// GST_ALT is in no list, so cbGST starts empty. Button1 puts the defaults back into the fields and
// combos, but only where the connection holds them; the registry keeps GST_ALT.
TEST_F(SettingsTest, DefaultValuesRestoreTheDefaultsInMemoryOnly) {
    AddWarehouse("Kataster", {.Widmung = false});
    Store("DEFAULT_GST", "GST_ALT");
    Store("DEFAULT_WI", "WI_ALT");
    kv::TfrmGSTSucheEinst& e = Open();
    e.SelectConnections();
    EXPECT_EQ(e.cbGST->Text(), "");
    User.OnModal("frmGSTSucheEinst", [](ui::Actor& a) { a.Click("Button1"); });
    e.ShowModal();
    EXPECT_EQ(e.FGST, "DKM_GST");
    EXPECT_EQ(e.cbGST->Text(), "DKM_GST");
    EXPECT_TRUE(e.CadastreComplete());
    EXPECT_EQ(e.FWi, "WIDMUNG");
    EXPECT_EQ(e.cbWi->Text(), ""); // the connection lacks it
    EXPECT_FALSE(e.ZoningComplete());
    EXPECT_EQ(Setting("DEFAULT_GST"), "GST_ALT");
}

// The address group is incomplete, so its stored names are written back unchanged.
// DEFAULT_HAUSNUMMER holds HNR because LoadSettings wrote the default. The complete groups are
// written from their combos, which is why "flaeche" becomes FLAECHE and the EZ edit made after
// RememberSettings is still saved.
TEST_F(SettingsTest, SavingKeepsTheRememberedNamesOfAnIncompleteGroup) {
    // The address server is down today: its stored names must survive.
    AddWarehouse("Kataster", {.Adressen = false});
    Store("DEFAULT_ADR", "ADRESSEN_2024");
    Store("DEFAULT_STRASSE", "STRASSE");
    Store("DEFAULT_WI_FLAECHE", "flaeche");
    kv::TfrmGSTSucheEinst& e = Open();
    e.SelectConnections();
    e.RememberSettings();
    e.cbGST_EZ->SetText("NUMMER"); // a complete group is written from its combo texts
    e.SaveSettings();

    EXPECT_EQ(Setting("DEFAULT_ADR"), "ADRESSEN_2024");
    EXPECT_EQ(Setting("DEFAULT_STRASSE"), "STRASSE");
    EXPECT_EQ(Setting("DEFAULT_HAUSNUMMER"), "HNR");
    EXPECT_EQ(Setting("DEFAULT_WI_FLAECHE"), "FLAECHE"); // the list's spelling
    EXPECT_EQ(Setting("DEFAULT_GST_EZ"), "NUMMER");
    EXPECT_EQ(Setting("DEFAULT_KG"), "DKM_KAT_GEM");
    EXPECT_EQ(e.FConnectionDKM, "Kataster");
    EXPECT_EQ(e.FConnectionADR, ""); // not remembered: the group was not usable
    EXPECT_EQ(reg::Key::Open(reg::Hive::CurrentUser, searchtest::SettingsKey)->ValueNames().size(),
              17u);
}

// Garbage is written to the file and the registry is pointed at it again, so the reading code
// meets a damaged file. The defaults are still loaded, and the failed save yields exactly one
// error message box.
TEST_F(SettingsTest, ADamagedRegistryStillGivesAWholeWindow) {
    {
        std::ofstream bad(FDir / "registry");
        bad << "this is no registry\n";
    }
    reg::SetRegistryFile((FDir / "registry").string());
    AddWarehouse("Kataster");
    kv::TfrmGSTSucheEinst& e = Open();
    EXPECT_EQ(e.FKG, "DKM_KAT_GEM");
    e.SelectConnections();
    EXPECT_TRUE(e.CadastreComplete());
    e.SaveSettings(); // the failure is shown, not thrown
    ASSERT_EQ(User.Messages().size(), 1u);
    EXPECT_EQ(User.Messages()[0].Icon, ui::MessageIcon::Error);
}

// Settings that cannot be stored (here the registry's temporary file cannot be made) are
// reported, and the stored ones stay whole: never an emptied or half-written key.
TEST_F(SettingsTest, SettingsThatCannotBeStoredAreReportedAndTheOldOnesKept) {
    AddWarehouse("Kataster");
    Store("DEFAULT_GST", "GST_ALT");
    kv::TfrmGSTSucheEinst& e = Open();
    e.SelectConnections();
    e.RememberSettings();
    // A directory at the path of the registry's temporary file blocks its creation, so
    // SaveSettings fails before anything is replaced.
    std::filesystem::create_directory(reg::RegistryFile() + ".tmp");
    e.SaveSettings();
    ASSERT_EQ(User.Messages().size(), 1u);
    EXPECT_EQ(User.Messages()[0].Icon, ui::MessageIcon::Error);
    std::filesystem::remove(reg::RegistryFile() + ".tmp");
    // Re-reading the file from disk leaves only what was actually stored, so the two checks below
    // see the file and not memory.
    reg::SetRegistryFile(reg::RegistryFile()); // as the next start reads it
    EXPECT_EQ(Setting("DEFAULT_GST"), "GST_ALT");
    EXPECT_EQ(reg::Key::Open(reg::Hive::CurrentUser, searchtest::SettingsKey)->ValueNames().size(),
              17u);
}

} // namespace

// The settings together with the search window that owns them.
namespace {

// SearchWindowTest's TearDown also expects the scripted user to have logged no problems.
class SettingsInSearchWindowTest : public searchtest::SearchWindowTest {};

// Leer has every table, but its communities are deleted, so the cadastre passes over it for
// Kataster and the three communities 72101 to 72103 are listed. Zoning and addresses still take
// Leer, the first connection that completes them.
TEST_F(SettingsInSearchWindowTest, TheCadastreTakesAConnectionWhoseCommunitiesCanBeRead) {
    auto empty = AddWarehouse("Leer");
    empty->Warehouse()->Execute("DELETE FROM DKM_KAT_GEM");
    AddWarehouse("Kataster");
    OpenWindow();
    EXPECT_EQ(Einst().cbConnectionDKM->Text(), "Kataster");
    EXPECT_TRUE(Form->btSucheGST->Enabled());
    EXPECT_EQ(Form->cbKGNummern->Items().Count(), 3);
    EXPECT_EQ(Einst().cbConnectionWi->Text(), "Leer"); // complete there: the first one
    EXPECT_EQ(Einst().cbConnectionADR->Text(), "Leer");
}

// The main window is sampled inside the dialog while Planung is chosen, showing that communities
// and the search button follow each choice at once, not only on closing.
TEST_F(SettingsInSearchWindowTest, ChangingTheCadastralConnectionReloadsTheCommunities) {
    AddWarehouse("Kataster");
    AddWarehouse("Planung", {.Kataster = false, .Adressen = false});
    OpenWindow();
    int communities = -1;
    bool searchEnabled = true;
    User.OnModal("frmGSTSucheEinst", [&](ui::Actor& a) {
        a.Choose("cbConnectionDKM", "Planung");
        communities = Form->cbKGNummern->Items().Count();
        searchEnabled = Form->btSucheGST->Enabled();
        a.Choose("cbConnectionDKM", "Kataster");
        a.Click("BitBtn1");
    });
    Act().Click("btOptionen");
    EXPECT_EQ(communities, 0);
    EXPECT_FALSE(searchEnabled);
    EXPECT_EQ(Form->cbKGNummern->Items().Count(), 3);
    EXPECT_TRUE(Form->btSucheGST->Enabled());
    EXPECT_TRUE(User.Problems().empty()) << User.LogText();
}

// Closing the window remembers the address connection of a usable group.
TEST_F(SettingsInSearchWindowTest, AGroupIncompleteAtClosingKeepsItsRememberedSettings) {
    AddWarehouse("Kataster", {.Adressen = false});
    AddWarehouse("Adressen", {.Kataster = false, .Widmung = false, .Metadaten = false});
    OpenWindow();
    EXPECT_EQ(Einst().cbConnectionADR->Text(), "Adressen");
    Act().Close();
    EXPECT_EQ(Einst().FConnectionADR, "Adressen");

    // The user points the address group at a connection without addresses.
    OpenWindow();
    User.OnModal("frmGSTSucheEinst", [](ui::Actor& a) {
        a.ChoosePage("PageControl1", "Adresse");
        a.Choose("cbConnectionADR", "Kataster");
    });
    // Pointing the address group at Kataster, which has no addresses, disables the address search,
    // yet closing keeps the remembered connection and table name.
    Act().Click("btOptionen");
    EXPECT_FALSE(Form->btSucheAdr->Enabled());
    Act().Close();
    EXPECT_EQ(Einst().FConnectionADR, "Adressen");
    EXPECT_EQ(Einst().FADR, "GWR_ADRESSEN");

    // The next showing returns to the remembered assignment.
    OpenWindow();
    EXPECT_EQ(Einst().cbConnectionADR->Text(), "Adressen");
    EXPECT_TRUE(Form->btSucheAdr->Enabled());
    Act().Close();
}

// Kataster has GWR_ADRESSEN, but the stored names are ADRESSEN and STRASSE, so the address group
// stays incomplete and its stored names must survive destruction of the form. The cadastre group
// is complete, so "nummer" is rewritten as the list's NUMMER.
TEST_F(SettingsInSearchWindowTest, AConnectionMissingTodayDoesNotWipeTheStoredNames) {
    reg::Key key = reg::Key::Create(reg::Hive::CurrentUser, searchtest::SettingsKey);
    key.WriteString("DEFAULT_ADR", "ADRESSEN");
    key.WriteString("DEFAULT_STRASSE", "STRASSE");
    key.WriteString("DEFAULT_GST_NUMMER", "nummer");
    AddWarehouse("Kataster"); // has addresses, but not under the stored names
    OpenWindow();
    EXPECT_FALSE(Form->btSucheAdr->Enabled());
    Act().Close();
    Form.reset(); // the tool bar goes: the settings are stored

    EXPECT_EQ(Setting("DEFAULT_ADR"), "ADRESSEN");
    EXPECT_EQ(Setting("DEFAULT_STRASSE"), "STRASSE");
    EXPECT_EQ(Setting("DEFAULT_HAUSNUMMER"), "HNR");
    EXPECT_EQ(Setting("DEFAULT_GST_NUMMER"), "NUMMER"); // a complete group: its combo texts
    EXPECT_EQ(Setting("DEFAULT_WI"), "WIDMUNG");
}

} // namespace
