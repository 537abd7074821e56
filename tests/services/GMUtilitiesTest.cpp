/*
 * Checks the service helpers that fill the connection, table and field choosers, open recordsets,
 * check SQL names and run a window inside the host's modal bracket, all against a simulated host
 * application. Tests that use the fixture each get a fresh temporary directory with a warehouse
 * holding an areal, a point, a linear and an attribute table, a workspace with an open, a closed
 * and an empty connection, and a query folder tree. The choosers are chained: FillConnectionList
 * sets the connection box's text, FillTableList reads that text to fill the table box, and
 * FillFieldList reads both boxes. The text, identifier, kind-set, form-owner and modal-bracket
 * tests need no fixture.
 */
#include "services/GMUtilities.h"

#include "host/HostIds.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Ui.h"
#include "simhost/ComApplication.h"
#include "simhost/data/Warehouse.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

using kv::AllGeometryKinds;
using kv::GeometryKinds;

// The warehouse and the default workspace use GkM31; a workspace in GkM34 is used where a
// reprojection has to be visible.
constexpr int GkM31 = 31255;
constexpr int GkM34 = 31256;

sim::Geometry Square(double x, double y, double side) {
    // The ring is closed by repeating the first corner as its last point.
    return sim::MakePolygon({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}});
}

// One table of each geometry kind, an attribute table and a view that cannot be read.
void WriteWarehouse(const std::string& path) {
    auto c = sim::Connection::Create(path);
    // All tables and rows are written in one transaction, ended by Commit below.
    c->Begin();
    c->CreateFeatureTable("FLAECHEN", "Geometry", sim::gtAreal, GkM31,
                          {{"KG", "INTEGER"}, {"NUMMER", "TEXT"}});
    // One prepared statement is used for both rows; each Bind chain replaces all three values
    // before Run.
    auto ins = c->Prepare("INSERT INTO FLAECHEN (Geometry, KG, NUMMER) VALUES (?1, ?2, ?3)");
    ins.Bind(1, sim::EncodeGeometryBlob(Square(1000, 5000, 10), GkM31))
        .Bind(2, 72101LL)
        .Bind(3, "123/4")
        .Run();
    ins.Bind(1, sim::EncodeGeometryBlob(Square(2000, 6000, 20), GkM31))
        .Bind(2, 72102LL)
        .Bind(3, "7")
        .Run();
    c->CreateFeatureTable("PUNKTE", "Lage", sim::gtPoint, GkM31, {{"HNR", "TEXT"}});
    c->CreateFeatureTable("LINIEN", "Geometry", sim::gtLinear, GkM31, {{"ART", "TEXT"}});
    c->CreateAttributeTable("AZ", {{"TYP", "TEXT"}, {"STICHTAG", "DATE"}});
    c->Execute("INSERT INTO AZ (TYP, STICHTAG) VALUES ('ÖROP 3', '2019-04-01')");
    // The extent is brought up to date after the inserts, before the transaction ends.
    c->UpdateExtent("FLAECHEN");
    c->Commit();
}

class GMUtilitiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings go to an in-memory registry for the length of the test.
        reg::UseMemoryRegistry();
        // Process id and test name make the directory unique to this run and this test.
        FDir = std::filesystem::temp_directory_path() /
               ("kvservices-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(FDir);
        const std::string path = (FDir / "kataster.gpkg").string();
        WriteWarehouse(path);
        const std::string empty = (FDir / "leer.gpkg").string();
        // A warehouse file without any table, behind the "Leer" connection.
        sim::Connection::Create(empty);

        App = ole::Make<sim::TApplication>();
        App->Document = ole::Make<sim::TGeoWorkspace>("Gemeinde", GkM31);
        Conn = App->Document->AddConnection("Kataster", path, "KVGDO.Access");
        // "Archiv" uses the same file but is closed, so lists must leave it out while lookup by
        // name still finds it.
        Closed = App->Document->AddConnection("Archiv", path, "KVGDO.Access");
        Closed->Status = host::ConnectionStatus::Closed;
        App->Document->AddConnection("Leer", empty, "KVGDO.Access");

        // Query folders: "Queries" with a query of areas, one without geometry, one that
        // cannot be opened, and a sub-folder; "Features" for filed feature queries.
        std::shared_ptr<sim::Connection> w = Conn->Warehouse();
        auto queries = App->Document->AddQueryFolder("Queries");
        queries->AddQuery(
            ole::Make<sim::TQuery>("Alle Flächen", [w] { return w->OpenTable("FLAECHEN"); }));
        queries->AddQuery(ole::Make<sim::TQuery>("Akten", [w] { return w->OpenTable("AZ"); }));
        // Opening this query throws, so listing code has to cope with a query that cannot be read.
        queries->AddQuery(ole::Make<sim::TQuery>("Kaputt", []() -> std::unique_ptr<sim::Recordset> {
            throw kv::Error("query cannot be opened");
        }));
        auto sub = queries->AddFolder("Sub");
        sub->AddQuery(ole::Make<sim::TQuery>("Linien", [w] { return w->OpenTable("LINIEN"); }));
        App->Document->AddQueryFolder("Features");

        // Every message box goes to the scripted user, whose log the tests read.
        ui::SetUser(&User);
        Connections = ui::Make<ui::TComboBox>(nullptr);
        Tables = ui::Make<ui::TComboBox>(nullptr);
        Fields = ui::Make<ui::TComboBox>(nullptr);
    }
    // The user is detached and the objects are released before the directory is removed; a failed
    // removal is ignored through the error code.
    void TearDown() override {
        ui::SetUser(nullptr);
        Conn.Reset();
        Closed.Reset();
        App.Reset();
        std::error_code ec;
        std::filesystem::remove_all(FDir, ec);
    }

    kv::TGMApplication Gm() const { return kv::TGMApplication(App.Get()); }
    std::vector<std::string> Items(const ui::TComboBox& c) const { return c.Items().Items(); }
    // Refills the connection box, query entry included, then sets its text directly, so the text
    // may name no entry.
    void ChooseConnection(const std::string& name) {
        kv::FillConnectionList(Gm(), true, Connections.get());
        Connections->SetText(name);
    }
    int RowCount(const std::string& table) const {
        // Counts rows with a direct SQL query on the warehouse behind "Kataster".
        auto rs = Conn->Warehouse()->OpenRecordset("SELECT count(*) FROM " + table);
        return static_cast<int>(std::get<long long>(rs->GetValue(0)));
    }

    std::filesystem::path FDir;
    ole::ComPtr<sim::TApplication> App;
    ole::ComPtr<sim::TConnection> Conn, Closed;
    ui::ScriptedUser User;
    ui::Ptr<ui::TComboBox> Connections, Tables, Fields;
};

// --- texts ----------------------------------------------------------------------------

TEST(GMTextTest, ExtractToken) {
    struct Case {
        const char* Text;
        int Index;
        const char* Expected;
    } cases[] = {
        {"KAT.DKM_GST.X", 1, "DKM_GST"},
        {"DKM_GST", 0, "DKM_GST"},
        {"DKM_GST", 1, ""},
        {"KAT.DKM_GST", 2, ""},
        {"KAT.DKM_GST", 0, "KAT"},
        {"", 0, ""},
        {"a..b", 2, "b"},
    };
    // Indexes count from zero; an index past the last part gives "", and in "a..b" the empty part
    // between the dots is index 1, so index 2 is "b".
    for (const Case& c : cases)
        EXPECT_EQ(kv::ExtractToken(c.Text, '.', c.Index), c.Expected) << c.Text << " " << c.Index;
}

TEST(GMTextTest, ReplaceAll) {
    EXPECT_EQ(kv::ReplaceAll("C:\\Alt\\a.fsm;C:\\Alt\\b.fsm", "C:\\Alt", "D:\\Neu"),
              "D:\\Neu\\a.fsm;D:\\Neu\\b.fsm");
    // An empty search text leaves the text unchanged.
    EXPECT_EQ(kv::ReplaceAll("abc", "", "x"), "abc");
    // Inserted text is not searched again: each of the three "a" becomes "aa", giving six letters.
    EXPECT_EQ(kv::ReplaceAll("aaa", "a", "aa"), "aaaaaa");

    // The rest after a replacement, and an untouched text, are cut to MaxCopyLength
    // characters (counted as characters, so no letter is cut in half).
    const std::string longText(kv::MaxCopyLength + 50, 'x');
    // An untouched text of MaxCopyLength + 50 letters comes back cut to MaxCopyLength.
    EXPECT_EQ(kv::ReplaceAll(longText, "y", "z").size(), kv::MaxCopyLength);
    std::string umlauts;
    for (std::size_t i = 0; i < kv::MaxCopyLength + 10; ++i) umlauts += "ä";
    // After "#" is removed, MaxCopyLength + 10 two-byte letters remain and are cut to
    // MaxCopyLength letters, which are 2 * MaxCopyLength bytes.
    EXPECT_EQ(kv::ReplaceAll("#" + umlauts, "#", "").size(), 2 * kv::MaxCopyLength);
}

TEST(GMTextTest, UsesPercentWildcardOnlyForTheServerTypesAsSpelled) {
    EXPECT_TRUE(kv::UsesPercentWildcard("KVGDO.OracleR"));
    EXPECT_TRUE(kv::UsesPercentWildcard("KVGDO.OracleO"));
    EXPECT_TRUE(kv::UsesPercentWildcard("KVGDO.SQLServer"));
    // The type names are compared with their letter case, so the upper-case spelling gets the
    // asterisk wildcard.
    EXPECT_FALSE(kv::UsesPercentWildcard("KVGDO.SQLSERVER"));
    EXPECT_FALSE(kv::UsesPercentWildcard("KVGDO.Access"));
    EXPECT_FALSE(kv::UsesPercentWildcard(""));
}

TEST(GMTextTest, FindTableNameComparesTheTablePartOfOwnerPrefixedNames) {
    ui::TStrings list;
    list.Assign({"AZ", "KAT.DKM_GST", "WIDMUNG", "X.Y.Z"});
    struct Case {
        const char* Name;
        int Expected;
    } cases[] = {
        {"az", 0},            // the list's own lookup ignores letter case
        {"DKM_GST", 1},       // bare name finds the prefixed entry
        {"OTHER.WIDMUNG", 2}, // prefixed name finds the bare entry
        {"A.Y.B", 3},         // two dots: only the middle part counts
        {"dkm_gst", -1},      // the prefix comparison is exact
        {"GWR", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(kv::FindTableName(list, c.Name), c.Expected) << c.Name;
}

// --- identifiers for SQL ---------------------------------------------------------------

TEST(GMIdentifierTest, OnlyPlainNamesWithAtMostOneOwnerPass) {
    for (const char* ok : {"DKM_GST", "KAT.DKM_GST", "_intern", "Fläche", "GST_NR2", "a"})
        EXPECT_TRUE(kv::IsPlainIdentifier(ok)) << ok;
    for (const char* bad : {"",        "1GST",  "GST NR", "NAME FROM x; DROP TABLE y",
                            "a;b",     "a'b",   "a\"b",   "a--b",
                            "a/*b*/",  "a.b.c", ".a",     "a.",
                            "a..b",    "[a]",   "a)",     "a,b",
                            "a=b",     "a\tb",  "a.1b",   "a\nb",
                            "\xff\xfe"})
        EXPECT_FALSE(kv::IsPlainIdentifier(bad)) << bad;
}

TEST(GMIdentifierTest, CheckIdentifierRefusesWithAMessageNamingTheName) {
    const std::string good = "KAT.DKM_GST";
    // On success the very same string object is returned, as the address comparison shows.
    EXPECT_EQ(&kv::CheckIdentifier(good), &good);
    try {
        kv::CheckIdentifier("KG; DROP TABLE AZ");
        FAIL() << "no error";
    } catch (const kv::Error& e) {
        EXPECT_NE(e.Text().find("\"KG; DROP TABLE AZ\""), std::string::npos) << e.Text();
        EXPECT_NE(e.Text().find("Ungültiger"), std::string::npos) << e.Text();
    }
}

TEST(GMIdentifierTest, TextLiteralsDoubleTheirQuotes) {
    EXPECT_EQ(kv::SqlTextLiteral("O'Brien-Gasse"), "'O''Brien-Gasse'");
    EXPECT_EQ(kv::SqlTextLiteral("''; DROP TABLE AZ; --"), "'''''; DROP TABLE AZ; --'");
    EXPECT_EQ(kv::SqlTextLiteral(""), "''");
}

TEST(GMKindsTest, SetsHoldKindsZeroToFifteenOnly) {
    // Kinds 0 to 5 and 9 as bits: 1 + 2 + 4 + 8 + 16 + 32 + 512 = 575.
    EXPECT_EQ(AllGeometryKinds, GeometryKinds({0, 1, 2, 3, 4, 5, 9}));
    EXPECT_EQ(AllGeometryKinds, 575);
    EXPECT_TRUE(kv::InGeometryKinds(GeometryKinds({2, 15}), 15));
    // Kinds outside 0 to 15 are never in a set, even one with all sixteen bits set.
    EXPECT_FALSE(kv::InGeometryKinds(0xFFFF, -1));
    EXPECT_FALSE(kv::InGeometryKinds(0xFFFF, 16));
}

// --- connections and queries -----------------------------------------------------------

TEST_F(GMUtilitiesTest, ConnectionListHoldsOpenConnectionsAndTheQueryEntry) {
    // Only open connections are listed, so "Archiv" is missing; with the flag set, "Queries"
    // follows them and the first item becomes the text.
    kv::FillConnectionList(Gm(), true, Connections.get());
    EXPECT_EQ(Items(*Connections), (std::vector<std::string>{"Kataster", "Leer", "Queries"}));
    EXPECT_EQ(Connections->Text(), "Kataster");
    kv::FillConnectionList(Gm(), false, Connections.get());
    EXPECT_EQ(Items(*Connections), (std::vector<std::string>{"Kataster", "Leer"}));
}

TEST_F(GMUtilitiesTest, ConnectionListWithoutConnectionsInUse) {
    // With every connection closed only the query entry can be listed, and without the flag the
    // box and its text stay empty.
    Conn->Status = Closed->Status = host::ConnectionStatus::Closed;
    App->Document->FindConnection("Leer")->Status = host::ConnectionStatus::Closed;
    kv::FillConnectionList(Gm(), true, Connections.get());
    EXPECT_EQ(Items(*Connections), (std::vector<std::string>{"Queries"}));
    EXPECT_EQ(Connections->Text(), "Queries");
    kv::FillConnectionList(Gm(), false, Connections.get());
    EXPECT_TRUE(Items(*Connections).empty());
    EXPECT_EQ(Connections->Text(), "");
}

TEST_F(GMUtilitiesTest, ConnectionsAndQueriesAreFoundByExactName) {
    ole::Dispatch c;
    EXPECT_TRUE(kv::GetConnection(Gm(), "Archiv", c));
    EXPECT_EQ(c.Get("Name").ToText(), "Archiv");
    // Connection names are compared with their letter case.
    EXPECT_FALSE(kv::GetConnection(Gm(), "kataster", c));

    ole::Dispatch q;
    EXPECT_TRUE(kv::GetQuery(Gm(), "Akten", q));
    EXPECT_EQ(q.Get("Name").ToText(), "Akten");
    // A backslash path leads into a sub-folder; "Linien" alone is not found, since it lies only in
    // "Sub".
    EXPECT_TRUE(kv::GetQuery(Gm(), "Sub\\Linien", q));
    EXPECT_EQ(q.Get("Name").ToText(), "Linien");
    for (const char* missing : {"akten", "Linien", "Nix\\Linien", "Sub\\Akten", "Sub\\", ""})
        EXPECT_FALSE(kv::GetQuery(Gm(), missing, q)) << missing;
}

// --- table lists -------------------------------------------------------------------------

TEST_F(GMUtilitiesTest, TableListByGeometryKinds) {
    struct Case {
        kv::TGeometryKinds Kinds;
        std::vector<std::string> Expected;
    } cases[] = {
        {GeometryKinds({2}), {"FLAECHEN"}},
        {GeometryKinds({0}), {"PUNKTE"}},
        {GeometryKinds({1, 2}), {"FLAECHEN", "LINIEN"}},
        {GeometryKinds({9}), {"AZ"}},
        {AllGeometryKinds, {"FLAECHEN", "PUNKTE", "LINIEN", "AZ"}},
        {GeometryKinds({4}), {}},
    };
    for (const Case& c : cases) {
        ChooseConnection("Kataster");
        // Disabled first, so the test sees that filling the list enables the box again.
        Tables->SetEnabled(false);
        kv::FillTableList(Gm(), c.Kinds, Connections.get(), Tables.get());
        EXPECT_EQ(Items(*Tables), c.Expected) << c.Kinds;
        // The first listed table becomes the text, or "" when nothing matches.
        EXPECT_EQ(Tables->Text(), c.Expected.empty() ? "" : c.Expected.front());
        EXPECT_TRUE(Tables->Enabled());
    }
    EXPECT_TRUE(User.Messages().empty());
}

TEST_F(GMUtilitiesTest, TableListOfAnEmptyWarehouseIsEmpty) {
    // The service delivers one element only, the one never read.
    ChooseConnection("Leer");
    kv::FillTableList(Gm(), AllGeometryKinds, Connections.get(), Tables.get());
    EXPECT_TRUE(Items(*Tables).empty());
    EXPECT_EQ(Connections->Text(), "Leer");
}

TEST_F(GMUtilitiesTest, TableListReportsAnUnreadableTableAndListsTheOthers) {
    // A view over a missing table cannot be read; one error message is shown and the four tables
    // are still listed.
    Conn->Warehouse()->Execute("CREATE VIEW KAPUTT AS SELECT * FROM GIBTSNICHT");
    ChooseConnection("Kataster");
    kv::FillTableList(Gm(), AllGeometryKinds, Connections.get(), Tables.get());
    EXPECT_EQ(Items(*Tables), (std::vector<std::string>{"FLAECHEN", "PUNKTE", "LINIEN", "AZ"}));
    ASSERT_EQ(User.Messages().size(), 1u);
    EXPECT_EQ(User.Messages()[0].Icon, ui::MessageIcon::Error);
}

TEST_F(GMUtilitiesTest, TableListRepairsAConnectionTextThatNamesNothing) {
    for (const char* text : {"Nirgendwo", "kataster"}) {
        // Not an entry at all, or an entry in other letter case that names no connection.
        ChooseConnection(text);
        // An old entry that the refill has to remove.
        Tables->Items().Add("ALT");
        kv::FillTableList(Gm(), AllGeometryKinds, Connections.get(), Tables.get());
        EXPECT_EQ(Connections->Text(), "") << text;
        EXPECT_TRUE(Items(*Tables).empty()) << text;
    }
}

TEST_F(GMUtilitiesTest, TableListOfQueries) {
    struct Case {
        kv::TGeometryKinds Kinds;
        std::vector<std::string> Expected;
    } cases[] = {
        // Sub-folders come first; a query that cannot be opened is left out silently.
        {GeometryKinds({2}), {"Alle Flächen"}},
        {GeometryKinds({1}), {"Sub\\Linien"}},
        {GeometryKinds({9}), {}}, // a query without geometry only under all kinds
        {AllGeometryKinds, {"Sub\\Linien", "Alle Flächen", "Akten", "Kaputt"}},
    };
    for (const Case& c : cases) {
        ChooseConnection("Queries");
        kv::FillTableList(Gm(), c.Kinds, Connections.get(), Tables.get());
        EXPECT_EQ(Items(*Tables), c.Expected) << c.Kinds;
    }
    EXPECT_TRUE(User.Messages().empty());
}

TEST_F(GMUtilitiesTest, AConnectionNamedQueriesIsTakenForTheQueryEntry) {
    // The entry lookup ignores letter case, so "queries" comes first and stands for the
    // folder; the real query entry after it lists nothing.
    App->Document->AddConnection("queries", Conn->Warehouse()->Path(), "KVGDO.Access");
    kv::FillConnectionList(Gm(), true, Connections.get());
    ASSERT_EQ(Items(*Connections),
              (std::vector<std::string>{"Kataster", "Leer", "queries", "Queries"}));
    // Index 2 is the connection "queries", which the case-blind lookup takes for the query entry,
    // so the folder's queries are listed.
    Connections->SetItemIndex(2);
    kv::FillTableList(Gm(), GeometryKinds({2}), Connections.get(), Tables.get());
    EXPECT_EQ(Items(*Tables), (std::vector<std::string>{"Alle Flächen"}));
}

// --- field lists ----------------------------------------------------------------------------

TEST_F(GMUtilitiesTest, FieldListOfATable) {
    ChooseConnection("Kataster");
    kv::FillTableList(Gm(), AllGeometryKinds, Connections.get(), Tables.get());
    Tables->SetText("FLAECHEN");
    // Without the flag the geometry field is left out of the list and no field is chosen.
    kv::FillFieldList(Gm(), Connections.get(), Tables.get(), false, Fields.get());
    std::vector<std::string> plain = Items(*Fields);
    EXPECT_EQ(std::count(plain.begin(), plain.end(), "Geometry"), 0);
    EXPECT_EQ(std::count(plain.begin(), plain.end(), "NUMMER"), 1);
    EXPECT_TRUE(Fields->Enabled());
    EXPECT_EQ(Fields->Text(), "");

    auto list = ui::Make<ui::TListBox>(nullptr);
    kv::FillFieldList(Gm(), Connections.get(), Tables.get(), true, list.get());
    std::vector<std::string> all = list->Items().Items();
    // With the flag the list has exactly one more field, the geometry field.
    EXPECT_EQ(all.size(), plain.size() + 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "Geometry"), 1);
}

TEST_F(GMUtilitiesTest, FieldListOfAQueryListsAllItsFields) {
    ChooseConnection("Queries");
    kv::FillTableList(Gm(), AllGeometryKinds, Connections.get(), Tables.get());
    Tables->SetText("Sub\\Linien");
    kv::FillFieldList(Gm(), Connections.get(), Tables.get(), true, Fields.get());
    std::vector<std::string> names = Items(*Fields);
    EXPECT_EQ(std::count(names.begin(), names.end(), "ART"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Geometry"), 1);
}

TEST_F(GMUtilitiesTest, FieldListWithoutATableIsEmptyAndDisabled) {
    ChooseConnection("Kataster");
    kv::FillTableList(Gm(), AllGeometryKinds, Connections.get(), Tables.get());
    // An empty name and an unknown name both clear the table text and leave the field box empty
    // and disabled.
    for (const char* table : {"", "GIBTSNICHT"}) {
        Tables->SetText(table);
        // An old entry that the call has to remove.
        Fields->Items().Add("ALT");
        kv::FillFieldList(Gm(), Connections.get(), Tables.get(), true, Fields.get());
        EXPECT_TRUE(Items(*Fields).empty()) << table;
        EXPECT_FALSE(Fields->Enabled()) << table;
        EXPECT_EQ(Tables->Text(), "") << table;
    }
    // A connection that names nothing clears both texts.
    Tables->SetText("FLAECHEN");
    Connections->SetText("Nirgendwo");
    kv::FillFieldList(Gm(), Connections.get(), Tables.get(), true, Fields.get());
    EXPECT_EQ(Connections->Text(), "");
    EXPECT_EQ(Tables->Text(), "");
    EXPECT_FALSE(Fields->Enabled());
}

// --- recordsets --------------------------------------------------------------------------

TEST_F(GMUtilitiesTest, FindGeometryField) {
    std::string g;
    ole::ComPtr<host::GRecordset> rs;
    kv::OpenPipeRecordset(Gm(), "Kataster", "PUNKTE", "", false, g, rs);
    ASSERT_TRUE(rs);

    std::string name;
    // With an empty name the first geometry field is found and its name filled in.
    EXPECT_EQ(kv::FindGeometryField(rs, name), kv::gkPoint);
    EXPECT_EQ(name, "Lage");
    // A name given beforehand is checked as it stands: a non-geometry field gives gkNone and the
    // name is kept.
    name = "HNR";
    EXPECT_EQ(kv::FindGeometryField(rs, name), kv::gkNone);
    EXPECT_EQ(name, "HNR");
    name = "Lage";
    EXPECT_EQ(kv::FindGeometryField(rs, name), kv::gkPoint);
}

TEST_F(GMUtilitiesTest, PipeRecordsetIsFilteredNamedAndKnowsItsGeometryField) {
    std::string g;
    ole::ComPtr<host::GRecordset> rs;
    // The filter keeps only KG 72102, and the geometry field name comes back in g.
    kv::OpenPipeRecordset(Gm(), "Kataster", "FLAECHEN", "KG = 72102", true, g, rs);
    ASSERT_TRUE(rs);
    EXPECT_EQ(g, "Geometry");
    ole::Dispatch rows(rs);
    int count = 0;
    for (; !rows.Get("EOF").ToBool(); rows.Call("MoveNext")) {
        ole::Dispatch field = ole::Dispatch(rows.Get("GFields")).Get("Item", "NUMMER");
        EXPECT_EQ(field.Get("Value").ToText(), "7");
        ++count;
    }
    EXPECT_EQ(count, 1);
    ole::ComPtr<ole::IDispatch> ext;
    ASSERT_EQ(rs->GetExtension("Name", ext), ole::S_OK);
    // The "Name" extension joins connection and table with a tab.
    EXPECT_EQ(ole::Dispatch(ext).Get("Name").ToText(), "Kataster\tFLAECHEN");

    // An unknown connection leaves the recordset empty instead of raising an error.
    kv::OpenPipeRecordset(Gm(), "Nirgendwo", "FLAECHEN", "", true, g, rs);
    EXPECT_FALSE(rs);
    kv::OpenFeatureRecordset(Gm(), "Nirgendwo", "FLAECHEN", "", false, g, rs);
    EXPECT_FALSE(rs);
}

TEST_F(GMUtilitiesTest, KeptMetadataObjectsServeTheirConnectionOnly) {
    // Another warehouse with a table of the same name whose geometry field is named otherwise.
    const std::string other = (FDir / "anders.gpkg").string();
    {
        auto c = sim::Connection::Create(other);
        // Same table name, but the geometry field is called "Umriss".
        c->CreateFeatureTable("FLAECHEN", "Umriss", sim::gtAreal, GkM31, {{"KG", "INTEGER"}});
    }
    App->Document->AddConnection("Anders", other, "KVGDO.Access");

    kv::TSearchObjects kept;
    ole::ComPtr<host::GRecordset> rs;
    std::string g;
    kv::OpenFeatureRecordset(Gm(), "Kataster", "FLAECHEN", "", false, g, rs, &kept);
    EXPECT_EQ(g, "Geometry");
    // The service object kept in `kept` is reused for the same connection and replaced for another
    // one.
    const ole::Dispatch first = kept.Service;
    ASSERT_TRUE(first);
    g.clear();
    kv::OpenPipeRecordset(Gm(), "Kataster", "PUNKTE", "", false, g, rs, &kept);
    EXPECT_EQ(g, "Lage"); // read anew for each table
    EXPECT_EQ(kept.Service.Object().Get(), first.Object().Get());
    g.clear();
    kv::OpenPipeRecordset(Gm(), "Anders", "FLAECHEN", "", false, g, rs, &kept);
    EXPECT_EQ(g, "Umriss"); // not what the other connection's service would tell
    EXPECT_NE(kept.Service.Object().Get(), first.Object().Get());
}

TEST_F(GMUtilitiesTest, FeatureRecordsetArrivesInTheWorkspaceSystem) {
    App->Document = ole::Make<sim::TGeoWorkspace>("Gemeinde M34", GkM34);
    App->Document->AddConnection("Kataster", Conn->Warehouse()->Path(), "KVGDO.Access");
    std::string g;
    ole::ComPtr<host::GRecordset> rs;
    kv::OpenFeatureRecordset(Gm(), "Kataster", "FLAECHEN", "KG = 72101", false, g, rs);
    ASSERT_TRUE(rs);
    // Reaches the simulated recordset behind the host interface to read the raw geometry.
    auto* rows = sim::HostImpl<sim::TRecordset>(rs.Get());
    ASSERT_NE(rows, nullptr);
    std::optional<sim::Geometry> geometry =
        rows->Rows().GetGeometry(rows->Rows().FieldIndex("Geometry"));
    ASSERT_TRUE(geometry);
    // Three degrees of longitude further east the same place has a far smaller easting.
    EXPECT_LT(geometry->Points.at(0).X, 1000 - 100000);
}

// The kept transformation pipe delivers each search's own rows in the GeoWorkspace's system
// of that search.
TEST_F(GMUtilitiesTest, KeptTransformationPipeFollowsEachSearch) {
    kv::TSearchObjects kept;
    auto firstX = [&](const std::string& filter) {
        std::string g;
        ole::ComPtr<host::GRecordset> rs;
        kv::OpenFeatureRecordset(Gm(), "Kataster", "FLAECHEN", filter, false, g, rs, &kept);
        EXPECT_TRUE(kept.TransformPipe);
        auto* rows = sim::HostImpl<sim::TRecordset>(rs.Get());
        EXPECT_NE(rows, nullptr);
        // A search without rows gives 0.
        if (!rows || rows->Rows().Eof()) return 0.0;
        return rows->Rows().GetGeometry(rows->Rows().FieldIndex("Geometry"))->Points.at(0).X;
    };
    // In the warehouse's own system the first corner keeps its stored easting.
    EXPECT_DOUBLE_EQ(firstX("KG = 72101"), 1000);
    const ole::Dispatch pipe = kept.TransformPipe;
    EXPECT_DOUBLE_EQ(firstX("KG = 72102"), 2000);
    // The second search reuses the kept pipe object instead of making a new one.
    EXPECT_EQ(kept.TransformPipe.Object().Get(), pipe.Object().Get());
    // A new workspace in another system: the same kept object now has to deliver reprojected rows.
    App->Document = ole::Make<sim::TGeoWorkspace>("Gemeinde M34", GkM34);
    App->Document->AddConnection("Kataster", Conn->Warehouse()->Path(), "KVGDO.Access");
    EXPECT_LT(firstX("KG = 72101"), 1000 - 100000); // three degrees further east
}

TEST_F(GMUtilitiesTest, TransformFallsBackToItsInput) {
    std::string g;
    ole::ComPtr<host::GRecordset> rs;
    kv::OpenPipeRecordset(Gm(), "Kataster", "AZ", "", false, g, rs);
    ASSERT_TRUE(rs);
    // AZ has no geometry, so no geometry field name comes back.
    EXPECT_EQ(g, "");
    // For an unknown connection name the input recordset comes back unchanged.
    EXPECT_EQ(kv::TransformToWorkspace(Gm(), "GIBTSNICHT", rs), rs);
    // Opening a feature recordset on a table without geometry still yields a recordset.
    kv::OpenFeatureRecordset(Gm(), "Kataster", "AZ", "", false, g, rs);
    EXPECT_TRUE(rs);
}

TEST_F(GMUtilitiesTest, FeatureQueryIsFiledInTheFeaturesFolder) {
    std::string g;
    ole::ComPtr<host::GRecordset> rs;
    kv::OpenFeatureQuery(Gm(), "Kataster", "LINIEN", g, rs);
    ASSERT_TRUE(rs);
    EXPECT_EQ(g, "Geometry");
    auto features = App->Document->FindQueryFolder("Features");
    ASSERT_EQ(features->Queries->Count(), 1);
    // The filed query is named connection, tab, table.
    EXPECT_EQ(ole::Dispatch(features->Queries->At(1)).Get("Name").ToText(), "Kataster\tLINIEN");

    // No folder of that name: nothing happens.
    kv::AddQueryToFolder(ole::Dispatch(features->Queries->At(1)), Gm(), "Gibtsnicht");
    EXPECT_EQ(features->Queries->Count(), 1);
}

TEST_F(GMUtilitiesTest, HostileNamesOpenNoRecordsetAndChangeNothing) {
    for (const char* table : {"AZ; DROP TABLE AZ", "AZ\" WHERE 1=1; DELETE FROM AZ; --",
                              "NAME FROM x; DROP TABLE y", "AZ--", "a.b.c"}) {
        std::string g;
        ole::ComPtr<host::GRecordset> rs;
        // Each name fails the identifier check with kv::Error before a recordset is opened.
        EXPECT_THROW(kv::OpenPipeRecordset(Gm(), "Kataster", table, "", false, g, rs), kv::Error)
            << table;
        EXPECT_FALSE(rs);
        EXPECT_THROW(kv::OpenFeatureQuery(Gm(), "Kataster", table, g, rs), kv::Error) << table;
    }
    // The geometry field name passed in is checked as well.
    std::string hostileField = "Geometry; DROP TABLE FLAECHEN";
    ole::ComPtr<host::GRecordset> rs;
    EXPECT_THROW(
        kv::OpenFeatureRecordset(Gm(), "Kataster", "FLAECHEN", "", false, hostileField, rs),
        kv::Error);
    // Row counts and the empty "Features" folder show that none of the calls changed anything.
    EXPECT_EQ(RowCount("AZ"), 1);
    EXPECT_EQ(RowCount("FLAECHEN"), 2);
    EXPECT_EQ(App->Document->FindQueryFolder("Features")->Queries->Count(), 0);
}

// --- form owner -------------------------------------------------------------------------------

TEST(GMFormOwnerTest, OwnedComponentsSeeTheHandleGoneWhenDestroyed) {
    struct Watcher : ui::TComponent {
        using ui::TComponent::TComponent;
        ui::HWND* Seen = nullptr;
        // Reads the owner's handle while the owner is being destroyed.
        ~Watcher() override { *Seen = static_cast<kv::TGMFormOwner*>(Owner())->ParentWindowHdl(); }
    };
    ui::HWND seen = -1;
    auto owner = ui::Make<kv::TGMFormOwner>(nullptr);
    owner->SetParentWindowHdl(0x10010);
    // Created with new because the owner destroys it; the test never deletes it itself.
    auto* w = new Watcher(owner.get());
    w->Seen = &seen;
    owner.reset();
    // Zero means the handle was cleared before the owned components were destroyed.
    EXPECT_EQ(seen, 0);
}

// --- modal bracket ---------------------------------------------------------------------

// What the window does inside the bracket, and what the caller must see: the bracket is
// closed on every path and the first error wins.
struct ModalCase {
    const char* Name;
    // Calling EndModal inside leaves nothing open, so the bracket's own EndModal fails afterwards.
    bool ClosesBracketItself; // makes the bracket's own EndModal fail
    bool Throws;
    const char* Error; // expected text, nullptr for none
};

TEST(GMModalBracketTest, ClosedOnEveryPathAndTheFirstErrorWins) {
    static const ModalCase cases[] = {
        {"window closes normally", false, false, nullptr},
        {"window fails", false, true, "Fenster kaputt"},
        {"EndModal fails", true, false, "EndModal without BeginModal"},
        {"window fails, then EndModal", true, true, "Fenster kaputt"},
    };
    for (const ModalCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto app = ole::Make<sim::TApplication>();
        kv::TGMApplication gm(app.Get());
        int depthInside = -1;
        std::string error;
        try {
            kv::RunInModalBracket(gm, [&] {
                depthInside = app->ModalDepth;
                // Closes the bracket early, which makes the bracket's closing call fail.
                if (c.ClosesBracketItself) ole::Dispatch(gm).Call(host::AppDispId::EndModal);
                if (c.Throws) throw kv::Error("Fenster kaputt");
            });
        } catch (const std::exception& e) {
            error = e.what();
        }
        // Inside the window one bracket is open; afterwards exactly one was opened and none is
        // left open, whichever way the window ended.
        EXPECT_EQ(depthInside, 1);
        EXPECT_EQ(app->ModalCalls, 1);
        EXPECT_EQ(app->ModalDepth, 0);
        // When both the window and EndModal fail, the window's error is the one reported.
        if (c.Error)
            EXPECT_NE(error.find(c.Error), std::string::npos) << error;
        else
            EXPECT_EQ(error, "");
    }
}

} // namespace
