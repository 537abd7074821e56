// Warehouse connections on GeoPackage files: metadata with the host's type codes,
// recordsets, the two LIKE dialects, and clear errors.
#include "simhost/data/Warehouse.h"

#include "platform/base/Error.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace sim;
namespace fs = std::filesystem;

namespace {

class WarehouseTest : public testing::Test {
protected:
    fs::path Dir;
    std::string File;

    void SetUp() override {
        Dir = fs::temp_directory_path() /
              ("kv_wh_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(Dir);
        File = (Dir / "w.gpkg").string();
        auto c = Connection::Create(File);
        c->CreateFeatureTable("DKM_GST", "GEOM", gtAreal, 31255,
                              {{"KG", "INTEGER"}, {"NUMMER", "TEXT"}, {"FLAECHE", "DOUBLE"}});
        c->CreateAttributeTable("AZ", {{"STICHTAG_RECHTSKRAFT", "DATE"}, {"TYP", "TEXT"}});
        c->CreateFeatureTable("BESCHRIFTUNG", "GEOM", gtGraphicsText, 31255, {{"T", "TEXT"}});
        auto ins = c->Prepare("INSERT INTO DKM_GST (GEOM, KG, NUMMER, FLAECHE) VALUES (?,?,?,?)");
        struct {
            long long Kg;
            const char* Nr;
            double X;
        } rows[] = {
            {45101, "123/4", 0}, {45101, ".45", 10}, {45101, "50%", 20}, {45102, "123/4", 30}};
        for (auto& r : rows) {
            Geometry g =
                MakePolygon({{r.X, 0, 0}, {r.X + 10, 0, 0}, {r.X + 10, 10, 0}, {r.X, 0, 0}});
            ins.Bind(1, EncodeGeometryBlob(g, 31255)).Bind(2, r.Kg).Bind(3, r.Nr).Bind(4, 50.5);
            ins.Run();
        }
        c->Execute("INSERT INTO AZ (STICHTAG_RECHTSKRAFT, TYP) VALUES ('2019-04-01', 'ÖROP-FWP'), "
                   "(NULL, 'DKM-Lieferung'), ('2021-10-15T12:00:00Z', 'örop-Änderung')");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }

    std::vector<std::string> Column(Connection& c, const std::string& sql, int field = 0) {
        std::vector<std::string> out;
        for (auto rs = c.OpenRecordset(sql); !rs->Eof(); rs->MoveNext())
            out.push_back(ValueToText(rs->GetValue(field)));
        return out;
    }
};

TEST_F(WarehouseTest, TableMetadataCarriesHostCodes) {
    auto c = Connection::Open(File);
    EXPECT_EQ(c->TableNames(), (std::vector<std::string>{"DKM_GST", "AZ", "BESCHRIFTUNG"}));
    TableInfo t = c->Table("dkm_gst"); // names are found without regard to case
    EXPECT_EQ(t.Name, "DKM_GST");
    EXPECT_TRUE(t.IsFeatureClass);
    EXPECT_EQ(t.GeometryType, gtAreal);
    EXPECT_EQ(t.PrimaryGeometryField, "GEOM");
    EXPECT_EQ(t.SrsId, 31255);
    ASSERT_EQ(t.Fields.size(), 5u);
    struct {
        const char* Name;
        int Type, SubType;
    } want[] = {{"fid", ftLong, 0},
                {"GEOM", ftSpatial, gtAreal},
                {"KG", ftLong, 0},
                {"NUMMER", ftText, 0},
                {"FLAECHE", ftDouble, 0}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(t.Fields[i].Name, want[i].Name);
        EXPECT_EQ(t.Fields[i].Type, want[i].Type) << want[i].Name;
        EXPECT_EQ(t.Fields[i].SubType, want[i].SubType) << want[i].Name;
    }
    TableInfo az = c->Table("AZ");
    EXPECT_FALSE(az.IsFeatureClass);
    EXPECT_EQ(az.GeometryType, gtNone);
    EXPECT_EQ(az.Fields[1].Type, ftDate);
    TableInfo text = c->Table("BESCHRIFTUNG");
    EXPECT_EQ(text.GeometryType, gtGraphicsText);
    EXPECT_EQ(text.Fields[1].Type, ftGraphic);
    try {
        c->Table("GWR_ADRESSEN");
        FAIL();
    } catch (const kv::Error& e) {
        EXPECT_STREQ(e.what(), "table GWR_ADRESSEN not found");
    }
}

TEST_F(WarehouseTest, RecordsetWalksRowsWithTypedFields) {
    auto c = Connection::Open(File);
    auto rs = c->OpenTable("DKM_GST", "KG = 45101 AND NUMMER = '.45'");
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->FieldCount(), 5);
    EXPECT_EQ(rs->FieldIndex("nummer"), 3);
    EXPECT_EQ(rs->GeometryFieldIndex(), 1);
    EXPECT_EQ(rs->Field(1).SubType, gtAreal);
    EXPECT_EQ(rs->Field(1).SrsId, 31255);
    EXPECT_EQ(std::get<std::string>(rs->GetValue(3)), ".45");
    EXPECT_EQ(std::get<long long>(rs->GetValue(2)), 45101);
    auto g = rs->GetGeometry(1);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Type, GeometryType::Polygon);
    EXPECT_EQ(g->Points[1].X, 20);
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    EXPECT_THROW(rs->MoveNext(), kv::Error);
    EXPECT_THROW(rs->GetValue(0), kv::Error);
    EXPECT_THROW(rs->RequireField("EZ"), kv::Error);

    // Aggregates and aliases take their type from the first row; dates come as dates.
    rs = c->OpenRecordset("SELECT NUMMER, SUM(FLAECHE) AS Fläche, COUNT(*) FROM DKM_GST "
                          "GROUP BY NUMMER ORDER BY NUMMER");
    EXPECT_EQ(rs->Field(1).Name, "Fläche");
    EXPECT_EQ(rs->Field(1).Type, ftDouble);
    EXPECT_EQ(rs->Field(2).Type, ftLong);
    rs = c->OpenRecordset("SELECT STICHTAG_RECHTSKRAFT FROM AZ ORDER BY fid");
    ASSERT_TRUE(std::holds_alternative<DateValue>(rs->GetValue(0)));
    EXPECT_EQ(std::get<DateValue>(rs->GetValue(0)).Days, 43556); // 1 April 2019
    rs->MoveNext();
    EXPECT_TRUE(IsNull(rs->GetValue(0)));
    rs->MoveNext();
    EXPECT_EQ(ValueToText(rs->GetValue(0)), "2021-10-15T12:00:00");
}

// A row's values are read from the statement when they are asked for: in any order, some
// or none of them, each kept until the next row, whatever SQLite typed the row before it
// held (a column without declared type keeps each row's own type), and as the row was when
// the recordset reached it, even when a write on the same connection changed it since.
TEST_F(WarehouseTest, RowValuesAreReadWhenAskedAndStayUntilTheNextRow) {
    auto c = Connection::Open(File);
    c->Execute("CREATE TABLE MIX (fid INTEGER PRIMARY KEY, V, W TEXT)");
    c->Execute("INSERT INTO MIX VALUES (1, 'a rather long text of the first row', 'x'), "
               "(2, X'0102', NULL), (3, 42, 'yy'), (4, 'b', 'zzzzzz'), (5, NULL, ''), "
               "(6, 2.5, 'w')");
    struct Case {
        std::vector<int> Ask; // fields read in this order
        std::vector<std::string> Want;
    } cases[] = {
        {{1}, {"a rather long text of the first row"}},
        {{2, 1, 0}, {"", "(2 bytes)", "2"}},
        {{}, {}},
        {{1, 2, 1}, {"b", "zzzzzz", "b"}},
        {{1, 2}, {"", ""}},
        {{2, 1}, {"w", "2.5"}},
    };
    auto rs = c->OpenRecordset("SELECT * FROM MIX ORDER BY fid");
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &k - cases + 1);
        ASSERT_FALSE(rs->Eof());
        std::vector<const Value*> held;
        for (size_t i = 0; i < k.Ask.size(); ++i) {
            held.push_back(&rs->GetValue(k.Ask[i]));
            EXPECT_EQ(ValueToText(*held.back()), k.Want[i]);
        }
        // What was handed out in this row is still there after the other fields were read.
        for (size_t i = 0; i < held.size(); ++i) EXPECT_EQ(ValueToText(*held[i]), k.Want[i]);
        rs->MoveNext();
    }
    EXPECT_TRUE(rs->Eof());
    EXPECT_THROW(rs->GetValue(1), kv::Error);

    rs = c->OpenRecordset("SELECT V, W FROM MIX WHERE fid = 4");
    ASSERT_FALSE(rs->Eof());
    c->Execute("UPDATE MIX SET V = 'changed', W = NULL WHERE fid = 4");
    EXPECT_EQ(ValueToText(rs->GetValue(0)), "b");
    EXPECT_EQ(ValueToText(rs->GetValue(1)), "zzzzzz");
}

TEST_F(WarehouseTest, LikeDialectFollowsConnectionType) {
    struct Case {
        const char* Type;
        const char* Where;
        std::vector<std::string> Found;
    } cases[] = {
        {"KVGDO.Access", "NUMMER LIKE '123*'", {"123/4", "123/4"}},
        {"KVGDO.Access", "NUMMER LIKE '?45'", {".45"}},
        {"KVGDO.Access", "NUMMER LIKE '50%'", {"50%"}}, // '%' is a plain character here
        {"KVGDO.Access", "NUMMER LIKE '123%'", {}},
        {"KVGDO.Access", "NUMMER LIKE '*'", {"123/4", ".45", "50%", "123/4"}},
        {"KVGDO.OracleR", "NUMMER LIKE '123%'", {"123/4", "123/4"}},
        {"KVGDO.SQLServer", "NUMMER LIKE '_45'", {".45"}},
        {"KVGDO.OracleO", "NUMMER LIKE '123*'", {}},
    };
    for (auto& k : cases) {
        auto c = Connection::Open(File, k.Type);
        EXPECT_EQ(Column(*c, std::string("SELECT NUMMER FROM DKM_GST WHERE ") + k.Where +
                                 " ORDER BY fid"),
                  k.Found)
            << k.Type << ": " << k.Where;
    }
    // Umlauts fold on file warehouses: 'ÖROP*' finds "örop-Änderung".
    auto c = Connection::Open(File, "KVGDO.Access");
    EXPECT_EQ(Column(*c, "SELECT TYP FROM AZ WHERE TYP LIKE 'ÖROP*' ORDER BY fid"),
              (std::vector<std::string>{"ÖROP-FWP", "örop-Änderung"}));
    EXPECT_THROW(c->OpenRecordset("SELECT 1 FROM AZ WHERE TYP LIKE 'a' ESCAPE '!'"), kv::Error);
    // NULL on either side is unknown (NOT keeps it so); any other value is matched as its
    // text, an empty blob as the empty text.
    EXPECT_EQ(Column(*c, "SELECT NUMMER FROM DKM_GST WHERE NULL LIKE '*' OR NUMMER LIKE NULL "
                         "OR NOT (NULL LIKE '1*') OR NOT (NUMMER LIKE NULL)"),
              std::vector<std::string>{});
    EXPECT_EQ(Column(*c, "SELECT NUMMER FROM DKM_GST WHERE fid LIKE '1' AND X'' LIKE ''"),
              std::vector<std::string>{"123/4"});
}

TEST(DesktopLike, Patterns) {
    struct {
        const char* Pattern;
        const char* Text;
        bool Match;
    } cases[] = {
        {"*", "", true},
        {"", "", true},
        {"?", "", false},
        {"a*b*c", "aXXbYc", true},
        {"a*b*c", "aXXbYcZ", false},
        {"*straße", "HAUPTSTRASSE", false},
        {"*straße", "Hauptstraße", true},
        {"mühl*", "MÜHLGASSE", true},
        {"12?", "12a", true},
        {"12?", "12", false},
        {"D'Or*", "D'Orsaygasse", true},
        {"**a", "a", true},
        {"A?C*", "abcdef", true},
        {"1?\?/*", "123/4", true},
        {"1?\?/*", "12/4", false},
        {"Ä*", "A", false},
        {"ä?", "Äb", true},
        {"*gasse", "MÜHLgasse", true},
    };
    for (auto& c : cases)
        EXPECT_EQ(DesktopLike(c.Pattern, c.Text), c.Match) << c.Pattern << " ~ " << c.Text;
}

TEST_F(WarehouseTest, FailuresNameTheCause) {
    auto c = Connection::Open(File);
    try {
        c->OpenRecordset("SELECT NOPE FROM DKM_GST");
        FAIL();
    } catch (const kv::Error& e) {
        EXPECT_STREQ(e.what(), "no such column: NOPE (SQL: SELECT NOPE FROM DKM_GST)");
    }
    EXPECT_THROW(c->OpenRecordset("SELECT 1; DROP TABLE AZ"), kv::Error);
    EXPECT_TRUE(c->HasTable("AZ"));
    EXPECT_NO_THROW(c->OpenRecordset("SELECT 1;"));
    EXPECT_THROW(c->OpenTable("NOPE"), kv::Error);

    try {
        Connection::Open((Dir / "missing.gpkg").string());
        FAIL();
    } catch (const kv::Error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot open warehouse"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("missing.gpkg"), std::string::npos);
    }
    std::ofstream((Dir / "text.gpkg").string()) << "this is no database at all, just some text";
    EXPECT_THROW(Connection::Open((Dir / "text.gpkg").string()), kv::Error);
}

// Statements of the connection that are running, each holding its cursors.
int RunningStatements(Connection& c) {
    int n = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(c.Handle(), nullptr); s;
         s = sqlite3_next_stmt(c.Handle(), s))
        if (sqlite3_stmt_busy(s)) ++n;
    return n;
}

// Held recordsets (legend entries keep theirs) must not keep statements running: SQLite
// walks every running statement each time another one starts.
TEST_F(WarehouseTest, RecordsetsRunOnlyWhileBeingRead) {
    auto c = Connection::Open(File);
    std::vector<std::unique_ptr<Recordset>> held;
    for (int i = 0; i < 3; ++i) held.push_back(c->OpenTable("DKM_GST"));
    held.push_back(c->OpenRecordset("SELECT TYP FROM AZ WHERE TYP = 'keiner'"));
    EXPECT_EQ(RunningStatements(*c), 0);
    EXPECT_EQ(held[0]->Field(1).Type, ftSpatial); // types come from the declarations
    EXPECT_EQ(held[0]->Field(2).Type, ftLong);

    EXPECT_FALSE(held[0]->Eof());
    EXPECT_EQ(RunningStatements(*c), 1);
    int rows = 0;
    for (; !held[0]->Eof(); held[0]->MoveNext()) ++rows;
    EXPECT_EQ(rows, 4);
    EXPECT_TRUE(held[3]->Eof());
    EXPECT_EQ(RunningStatements(*c), 0); // read to the end: the statement is done
    EXPECT_THROW(held[3]->GetValue(0), kv::Error);

    // A held recordset reads its rows from the first when it is read.
    EXPECT_EQ(std::get<std::string>(held[1]->GetValue(3)), "123/4");
    held[1]->MoveNext();
    EXPECT_EQ(std::get<std::string>(held[1]->GetValue(3)), ".45");

    // Expressions still take their type from the first row; writing statements run at once.
    auto count = c->OpenRecordset("SELECT COUNT(*) AS N FROM AZ");
    EXPECT_EQ(count->Field(0).Type, ftLong);
    c->OpenRecordset("INSERT INTO AZ (TYP) VALUES ('neu')");
    EXPECT_EQ(Column(*c, "SELECT COUNT(*) FROM AZ"), (std::vector<std::string>{"4"}));
}

// A failure while reading the first row (here the desktop LIKE refusing ESCAPE) names the
// cause and the SQL, whether it shows when the recordset is opened or first read.
TEST_F(WarehouseTest, FailingFirstRowNamesTheSql) {
    auto c = Connection::Open(File);
    const std::string sql = "SELECT TYP FROM AZ WHERE TYP LIKE 'a' ESCAPE '!'";
    std::unique_ptr<Recordset> rs;
    try {
        rs = c->OpenRecordset(sql);
        rs->Eof();
        FAIL();
    } catch (const kv::Error& e) {
        EXPECT_NE(std::string(e.what()).find("ESCAPE is not available"), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("(SQL: " + sql + ")"), std::string::npos) << e.what();
    }
    if (rs) {
        EXPECT_TRUE(rs->Eof()); // a failed recordset stays at its end
    }
    EXPECT_EQ(RunningStatements(*c), 0);
}

// Every statement the connection has prepared, running or not.
int PreparedStatements(Connection& c) {
    int n = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(c.Handle(), nullptr); s;
         s = sqlite3_next_stmt(c.Handle(), s))
        ++n;
    return n;
}

// How many file handles of this process are open on `file`.
int HandlesOn(const std::string& file) {
    int n = 0;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(fd.path(), ec) == fs::path(file)) ++n;
    }
    return n;
}

// Each statement has one owner that finalizes it on every path: after each failure the
// connection holds no statement, and the error names the SQL.
TEST_F(WarehouseTest, FailuresLeaveNoStatementBehind) {
    auto c = Connection::Open(File);
    const std::function<void()> failures[] = {
        [&] { c->OpenRecordset("SELEKT 1"); },                        // prepare fails
        [&] { c->OpenRecordset("SELECT 1; SELECT 2"); },              // a second statement
        [&] { c->OpenRecordset("INSERT INTO AZ (fid) VALUES (1)"); }, // the first step fails
        [&] { c->Prepare("INSERT INTO NOPE VALUES (?1)"); },
        [&] { c->Prepare("INSERT INTO AZ (fid) VALUES (?1)").Bind(1, 1LL).Run(); },
        [&] { c->Prepare("INSERT INTO AZ (fid) VALUES (?1)").Bind(7, 1LL); },
        [&] { c->OpenTable("AZ", "NOPE = 1"); },
    };
    for (const auto& fail : failures) {
        try {
            fail();
            ADD_FAILURE() << "no error";
        } catch (const kv::Error& e) {
            EXPECT_NE(std::string(e.what()).find("(SQL: "), std::string::npos) << e.what();
        }
        EXPECT_EQ(PreparedStatements(*c), 0);
    }
    {
        auto held = c->OpenTable("AZ");
        auto moved = c->Prepare("SELECT 1");
        auto owner = std::move(moved); // the statement moves with its owner, finalized once
        owner.Run();
        EXPECT_EQ(PreparedStatements(*c), 2);
    }
    // The finished recordset's statement waits, reset, for the next query of its text; it
    // holds no cursor, and it goes with the connection.
    EXPECT_EQ(PreparedStatements(*c), 1);
    EXPECT_EQ(RunningStatements(*c), 0);
    auto late = c->OpenTable("AZ", "TYP LIKE '*'");
    EXPECT_FALSE(late->Eof());
    EXPECT_EQ(HandlesOn(File), 1);
    c.reset();
    late.reset(); // a recordset that outlives its connection finalizes its statement itself
    EXPECT_EQ(HandlesOn(File), 0);
}

// A host operation reads in one transaction: its statements take the file's read lock once
// and see one state of it. A write inside it is committed at once, not held back to its end;
// a transaction the caller began is left to the caller; nothing holds the lock afterwards.
TEST_F(WarehouseTest, ReadScopeSpansReadsButNeverAWrite) {
    auto c = Connection::Open(File);
    auto other = Connection::Open(File);
    using L = std::vector<std::string>;
    auto inTransaction = [&] { return sqlite3_get_autocommit(c->Handle()) == 0; };
    auto count = [&](Connection& on) { return Column(on, "SELECT count(*) FROM AZ"); };
    auto prepared = c->Prepare("INSERT INTO AZ (TYP) VALUES ('vorbereitet')");
    {
        Connection::ReadScope scope(*c);
        EXPECT_EQ(count(*c), L{"3"});
        EXPECT_TRUE(inTransaction());
        {
            Connection::ReadScope inner(*c);
            EXPECT_TRUE(c->HasTable("AZ"));
        }
        EXPECT_TRUE(inTransaction()); // the inner scope joined the outer one
        c->Execute("INSERT INTO AZ (TYP) VALUES ('neu')");
        EXPECT_FALSE(inTransaction());
        EXPECT_EQ(count(*other), L{"4"}); // committed while the scope still lasts
        EXPECT_EQ(count(*c), L{"4"});
    }
    EXPECT_FALSE(inTransaction());
    {
        Connection::ReadScope scope(*c);
        EXPECT_EQ(count(*c), L{"4"});
        prepared.Run(); // a statement prepared before the scope ends its read transaction too
        EXPECT_EQ(count(*other), L{"5"});
        auto rs = c->OpenRecordset("UPDATE AZ SET TYP = 'x' WHERE TYP = 'neu'");
        EXPECT_EQ(Column(*other, "SELECT count(*) FROM AZ WHERE TYP = 'x'"), L{"1"});
    }
    {
        Connection::ReadScope scope(*c);
        EXPECT_EQ(count(*c), L{"5"});
    }
    other->Execute("DELETE FROM AZ WHERE TYP = 'x'"); // no lock is left behind
    c->Begin();
    {
        Connection::ReadScope scope(*c);
        c->Execute("INSERT INTO AZ (TYP) VALUES ('eigene')");
        EXPECT_EQ(count(*c), L{"5"});
    }
    EXPECT_TRUE(inTransaction()); // the caller's transaction is the caller's to end
    c->Rollback();
    EXPECT_EQ(count(*other), L{"4"});
    {
        Connection::ReadScope scope(*c); // a transaction begun through SQL inside a scope
        EXPECT_EQ(count(*c), L{"4"});
        c->OpenRecordset("BEGIN");
        c->Execute("INSERT INTO AZ (TYP) VALUES ('eigene')");
        c->OpenRecordset("ROLLBACK");
    }
    EXPECT_FALSE(inTransaction());
    EXPECT_EQ(count(*other), L{"4"});
}

// The read transaction begins with the first statement that reads in the scope: an operation
// answered from the connection's caches costs no BEGIN and COMMIT, and a recordset opened in
// a scope but read after it reads on its own.
TEST_F(WarehouseTest, ReadScopeBeginsWithItsFirstRead) {
    auto c = Connection::Open(File);
    auto inTransaction = [&] { return sqlite3_get_autocommit(c->Handle()) == 0; };
    for (int i = 0; i < 2; ++i) c->OpenTable("AZ", "TYP = 'ÖROP-FWP'"); // all cached now
    std::unique_ptr<Recordset> rows;
    {
        Connection::ReadScope scope(*c);
        EXPECT_TRUE(c->HasTable("AZ"));
        rows = c->OpenTable("AZ", "TYP = 'DKM-Lieferung'");
        EXPECT_FALSE(inTransaction());
        EXPECT_FALSE(c->HasTable("FEHLT"));
        EXPECT_TRUE(inTransaction()); // an unknown name was looked up in the file
    }
    EXPECT_FALSE(inTransaction());
    ASSERT_FALSE(rows->Eof());
    EXPECT_FALSE(inTransaction()); // read after the scope: no transaction is left open
    {
        Connection::ReadScope scope(*c);
        c->Execute("INSERT INTO AZ (TYP) VALUES ('neu')"); // a write before any read
        EXPECT_EQ(Column(*c, "SELECT count(*) FROM AZ"), std::vector<std::string>{"4"});
        EXPECT_FALSE(inTransaction()); // after a write the scope reads without one
    }
}

// Searches differ in their values only: the statement of one serves the next with the next
// one's values, and filters whose literals SQL reads as written (a column number, a decimal
// number) keep them. Each filter runs twice, the second time from the cache.
TEST_F(WarehouseTest, RepeatedQueriesReuseTheirStatementWithTheirOwnValues) {
    auto c = Connection::Open(File);
    auto rows = [&](std::string_view filter) {
        std::vector<std::string> out;
        for (auto rs = c->OpenTable("DKM_GST", filter); !rs->Eof(); rs->MoveNext())
            out.push_back(ValueToText(rs->GetValue(2)) + ":" + ValueToText(rs->GetValue(3)));
        return out;
    };
    using L = std::vector<std::string>;
    const struct {
        const char* Filter;
        L Rows;
    } cases[] = {
        {"KG = 45101 AND NUMMER LIKE '123/4'", {"45101:123/4"}},
        {"KG = 45102 AND NUMMER LIKE '123/4'", {"45102:123/4"}},
        {"KG = 45101 AND NUMMER LIKE '*'", {"45101:123/4", "45101:.45", "45101:50%"}},
        {"KG = 45101 AND NUMMER LIKE '5*'", {"45101:50%"}},
        {"KG = 45101 ORDER BY 4", {"45101:.45", "45101:123/4", "45101:50%"}},
        {"KG = 45101 ORDER BY 4 DESC LIMIT 2", {"45101:50%", "45101:123/4"}},
        {"FLAECHE > 50.4 AND KG=45102", {"45102:123/4"}},
        {"FLAECHE > 50.6 AND KG=45102", {}},
        {"KG = -45101 OR NUMMER = '.45'", {"45101:.45"}},
        {"NUMMER IN ('50%', 'x''y') AND KG <> 1", {"45101:50%"}},
    };
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& k : cases) EXPECT_EQ(rows(k.Filter), k.Rows) << k.Filter;
    EXPECT_LE(PreparedStatements(*c), 16);

    // Two recordsets of one text at once each have a statement of their own.
    auto a = c->OpenTable("DKM_GST", "KG = 45101 AND NUMMER LIKE '*'");
    auto b = c->OpenTable("DKM_GST", "KG = 45102 AND NUMMER LIKE '*'");
    EXPECT_EQ(ValueToText(a->GetValue(2)), "45101");
    EXPECT_EQ(ValueToText(b->GetValue(2)), "45102");
    a->MoveNext();
    EXPECT_EQ(ValueToText(a->GetValue(3)), ".45");
    a.reset(); // running statements would keep the writer below out
    b.reset();

    // A column added by another connection shows in the next recordset of the same text
    // once it reads (until then this connection cannot know of the change), and a column
    // dropped moves none of the others.
    auto other = Connection::Open(File);
    other->Execute("ALTER TABLE DKM_GST ADD COLUMN NEU TEXT DEFAULT 'n'");
    auto again = c->OpenTable("DKM_GST", "KG = 45102 AND NUMMER LIKE '*'");
    ASSERT_FALSE(again->Eof());
    ASSERT_EQ(again->FieldCount(), 6);
    EXPECT_EQ(again->Field(5).Name, "NEU");
    EXPECT_EQ(ValueToText(again->GetValue(5)), "n");
    EXPECT_EQ(again->Field(1).Type, ftSpatial);
    again.reset();
    other->Execute("ALTER TABLE DKM_GST DROP COLUMN KG");
    auto dropped = c->OpenTable("DKM_GST", "NUMMER LIKE '1*'");
    ASSERT_FALSE(dropped->Eof());
    ASSERT_EQ(dropped->FieldCount(), 5);
    EXPECT_EQ(dropped->Field(2).Name, "NUMMER");
    EXPECT_EQ(ValueToText(dropped->GetValue(2)), "123/4");
    EXPECT_EQ(dropped->Field(1).Type, ftSpatial);
}

TEST_F(WarehouseTest, FileIsAGeoPackage) {
    auto c = Connection::Open(File);
    auto rs = c->OpenRecordset("PRAGMA application_id");
    EXPECT_EQ(std::get<long long>(rs->GetValue(0)), 0x47504B47);
    EXPECT_EQ(Column(*c, "SELECT srs_id FROM gpkg_spatial_ref_sys ORDER BY srs_id"),
              (std::vector<std::string>{"-1", "0", "4326", "31255"}));
    c->UpdateExtent("DKM_GST");
    rs = c->OpenRecordset(
        "SELECT min_x, max_x, max_y FROM gpkg_contents WHERE table_name = 'DKM_GST'");
    EXPECT_EQ(std::get<double>(rs->GetValue(0)), 0);
    EXPECT_EQ(std::get<double>(rs->GetValue(1)), 40);
    EXPECT_EQ(std::get<double>(rs->GetValue(2)), 10);
}

} // namespace

// The range put in front of a LIKE on a literal prefix of digits and '/' lets SQLite use the
// (KG, NUMMER) index; the rows found must be the very rows the LIKE alone finds, in both
// dialects, on values that sit right at the range's edges or differ only in case or umlauts.
TEST_F(WarehouseTest, PrefixRangeKeepsTheLikeResults) {
    const char* numbers[] = {"12",  "12/3", "12/30", "120",  "12a",   "12A",  "12ä", "12Ä",
                             "12_", "12%",  "12*",   "12?",  "/12",   "12/",  "1/2", "129",
                             "12:", "13",   "11",    "2",    "123/4", "12/ä", "",    "1",
                             "12 ", " 12",  "12/9",  "12/:", "120/1", "12x/1"};
    {
        auto c = Connection::Open(File);
        c->Execute("CREATE INDEX DKM_GST_KG_NUMMER ON DKM_GST (KG, NUMMER)");
        auto ins = c->Prepare("INSERT INTO DKM_GST (KG, NUMMER) VALUES (45103, ?)");
        for (const char* n : numbers) {
            ins.Bind(1, std::string_view(n));
            ins.Run();
        }
        c->Execute("INSERT INTO DKM_GST (KG, NUMMER) VALUES (45103, NULL)");
    }
    struct Case {
        const char* Type;
        const char* Pattern;
        bool Ranged; // whether the prefix allows a range
    } cases[] = {
        {"KVGDO.Access", "12*", true},      {"KVGDO.Access", "12?", true},
        {"KVGDO.Access", "12/*", true},     {"KVGDO.Access", "12/?", true},
        {"KVGDO.Access", "12/", true},      {"KVGDO.Access", "12", true},
        {"KVGDO.Access", "1*/3", true},     {"KVGDO.Access", "129*", true},
        {"KVGDO.Access", "/*", false},      {"KVGDO.Access", "12_", false},
        {"KVGDO.Access", "12%", false},     {"KVGDO.Access", "12ä*", false},
        {"KVGDO.Access", "12A*", false},    {"KVGDO.Access", "12a", false},
        {"KVGDO.Access", "*12", false},     {"KVGDO.Access", "?2*", false},
        {"KVGDO.Access", "12''*", false},   {"KVGDO.Access", "12 *", false},
        {"KVGDO.SQLServer", "12%", true},   {"KVGDO.SQLServer", "12_", true},
        {"KVGDO.SQLServer", "12/%", true},  {"KVGDO.SQLServer", "12*", false},
        {"KVGDO.SQLServer", "12A%", false},
    };
    for (auto& k : cases) {
        auto c = Connection::Open(File, k.Type);
        std::string filter = std::string("KG = 45103 AND NUMMER LIKE '") + k.Pattern + "'";
        std::string ranged =
            WithPrefixRanges(filter, c->Dialect(), [](std::string_view) { return true; });
        EXPECT_EQ(ranged != filter, k.Ranged) << k.Type << ": " << ranged;
        std::vector<std::string> plain =
            Column(*c, "SELECT NUMMER FROM DKM_GST WHERE " + filter + " ORDER BY fid");
        std::vector<std::string> found;
        for (auto rs = c->OpenTable("DKM_GST", filter); !rs->Eof(); rs->MoveNext())
            found.push_back(ValueToText(rs->GetValue(rs->RequireField("NUMMER"))));
        std::sort(found.begin(), found.end());
        std::sort(plain.begin(), plain.end());
        EXPECT_EQ(found, plain) << k.Type << ": " << k.Pattern;
        if (k.Ranged) {
            // The index answers the ranged search instead of a walk through the community.
            auto plan = Column(*c, "EXPLAIN QUERY PLAN SELECT * FROM DKM_GST WHERE " + ranged, 3);
            ASSERT_FALSE(plan.empty());
            EXPECT_NE(plan[0].find("NUMMER>?"), std::string::npos) << plan[0];
        }
    }
}

// Only whole LIKE conditions on checked text columns get a range; anything the scanner
// cannot vouch for is left exactly as written.
TEST(PrefixRanges, RewritesOnlyWhatIsProvablyEquivalent) {
    auto text = [](std::string_view column) { return column == "NUMMER"; };
    struct {
        const char* Filter;
        const char* Expected; // nullptr: unchanged
    } cases[] = {
        {"NUMMER LIKE '12/*'", "(NUMMER >= '12/' AND NUMMER < '120' AND NUMMER LIKE '12/*')"},
        {"\"NUMMER\" LIKE '9*'",
         "(\"NUMMER\" >= '9' AND \"NUMMER\" < ':' AND \"NUMMER\" LIKE '9*')"},
        {"KG = 1 OR NOT NUMMER LIKE '1?'",
         "KG = 1 OR NOT (NUMMER >= '1' AND NUMMER < '2' AND NUMMER LIKE '1?')"},
        {"KG LIKE '12*'", nullptr}, // not a text column
        {"NUMMER LIKE '12*' ESCAPE '!'", nullptr},
        {"NUMMER LIKE '12*' || ''", nullptr},
        {"X = NUMMER LIKE '12*'", nullptr},
        {"NUMMER NOT LIKE '12*'", nullptr},
        {"KG IS NOT NUMMER LIKE '12*'", nullptr},
        {"KG BETWEEN 1 AND NUMMER LIKE '12*'", nullptr},
        {"fid IN (SELECT fid FROM X WHERE NUMMER LIKE '1*')", nullptr},
        {"NUMMER LIKE '12*' -- note", nullptr},
        {"NUMMER LIKE '12*", nullptr},
        {"NUMMER COLLATE NOCASE LIKE '12*'", nullptr},
    };
    for (auto& c : cases)
        EXPECT_EQ(WithPrefixRanges(c.Filter, LikeDialect::Desktop, text),
                  c.Expected ? c.Expected : c.Filter);
}

// Names and table definitions are cached per connection, and dropped when the warehouse
// changes: through this connection (a write, a CREATE, ALTER or DROP) at once, through
// another one as soon as this connection next reads the file.
TEST_F(WarehouseTest, CachedMetadataFollowsChanges) {
    auto c = Connection::Open(File);
    auto other = Connection::Open(File);
    auto fields = [&] { return c->Table("az").Fields.size(); };
    ASSERT_EQ(fields(), 3u);
    // One definition is shared while nothing changes; what was handed out stays as it was.
    auto before = c->TableDefinition("AZ");
    EXPECT_EQ(c->TableDefinition("az"), before);
    c->Execute("ALTER TABLE AZ ADD COLUMN A1 TEXT");
    EXPECT_EQ(fields(), 4u);
    EXPECT_EQ(before->Fields.size(), 3u);
    EXPECT_NE(c->TableDefinition("AZ"), before);
    other->Execute("ALTER TABLE AZ ADD COLUMN A2 TEXT");
    c->OpenRecordset("SELECT count(*) FROM AZ");
    EXPECT_EQ(fields(), 5u);

    EXPECT_FALSE(c->HasTable("NEU"));
    c->CreateAttributeTable("neu", {{"X", "TEXT"}});
    EXPECT_TRUE(c->HasTable("NEU"));
    EXPECT_EQ(c->Table("NEU").Name, "neu");
    other->Execute("DROP TABLE neu");
    c->OpenRecordset("SELECT count(*) FROM AZ");
    EXPECT_FALSE(c->HasTable("NEU"));
    EXPECT_THROW(c->OpenTable("NEU"), kv::Error);

    // A description written through a prepared statement shows once it has run.
    ASSERT_EQ(c->Table("DKM_GST").Description, "");
    auto set = c->Prepare("UPDATE gpkg_contents SET description = ?1 WHERE table_name = 'DKM_GST'");
    EXPECT_EQ(c->Table("DKM_GST").Description, "");
    set.Bind(1, std::string_view("Grundstücke")).Run();
    EXPECT_EQ(c->Table("DKM_GST").Description, "Grundstücke");
}
