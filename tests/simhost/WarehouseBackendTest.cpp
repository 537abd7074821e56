// The warehouse interface on both backends: a GeoPackage file and a PostgreSQL/PostGIS
// server hold the same tables and must answer the add-ins' calls alike.
#include "tests/common/ServerFixture.h"

#include "platform/base/Error.h"
#include "platform/base/Text.h"
#include "simhost/data/PgWarehouse.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

using namespace sim;
namespace fs = std::filesystem;

namespace {

// Builds one GeoPackage file with three tables and a few rows, and for the Server parameter copies
// it into a fresh server schema, so every test runs the same calls on both backends. SetUp skips
// Server runs when no server is reachable, before any directory exists. Tests reach the data only
// through Open, which hands back a connection to the file or to the copied schema. TearDown
// releases the schema before removing the directory.
enum class Backend { File, Server };

class WarehouseBackendTest : public testing::TestWithParam<Backend> {
protected:
    fs::path Dir;
    std::string File;
    std::unique_ptr<kvtest::ServerSchema> Schema;

    void SetUp() override {
        if (GetParam() == Backend::Server && !kvtest::ServerAvailable())
            GTEST_SKIP() << kvtest::kNoServer;
        // The process id and test name keep parallel runs and separate tests from sharing a
        // directory.
        Dir = fs::temp_directory_path() /
              ("kv_whb_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(Dir);
        File = (Dir / "w.gpkg").string();
        {
            // This connection lives only inside the block, so the file is closed before it is
            // reopened for the copy below.
            auto c = Connection::Create(File);
            c->CreateFeatureTable("DKM_GST", "GEOM", gtAreal, 31255,
                                  {{"KG", "INTEGER"}, {"NUMMER", "TEXT"}, {"FLAECHE", "DOUBLE"}},
                                  "Grundstücke");
            c->CreateAttributeTable("AZ", {{"STICHTAG_RECHTSKRAFT", "DATE"}, {"TYP", "TEXT"}});
            c->CreateFeatureTable("ADRESSEN", "GEOM", gtPoint, 31287, {{"SNAME", "TEXT"}});
            auto ins =
                c->Prepare("INSERT INTO DKM_GST (GEOM, KG, NUMMER, FLAECHE) VALUES (?,?,?,?)");
            // The numbers hold '.', '%' and '/' so LIKE wildcards can be told from plain
            // characters; the squares sit 100 apart and are 10 wide.
            struct {
                long long Kg;
                const char* Nr;
                double X;
            } rows[] = {{45101, "123/4", 0},
                        {45101, ".45", 100},
                        {45101, "50%", 200},
                        {45102, "123/4", 300}};
            for (auto& r : rows) {
                Geometry g = MakePolygon(
                    {{r.X, 0, 0}, {r.X + 10, 0, 0}, {r.X + 10, 10, 0}, {r.X, 10, 0}, {r.X, 0, 0}});
                ins.Bind(1, EncodeGeometryBlob(g, 31255)).Bind(2, r.Kg).Bind(3, r.Nr).Bind(4, 50.5);
                ins.Run();
            }
            auto adr = c->Prepare("INSERT INTO ADRESSEN (GEOM, SNAME) VALUES (?, ?)");
            // The point uses system 31287 while the parcels use 31255, so each table's own SrsId
            // is checked.
            adr.Bind(1, EncodeGeometryBlob(MakePoint(400000.5, 300000.25, 0), 31287))
                .Bind(2, "Hauptstraße\tmit Tab\\");
            adr.Run();
            // Stores the extent that StoredExtent later reports: X from 0 to 310.
            c->UpdateExtent("DKM_GST");
            // The doubled quote stores O'Brien, and the second row has a NULL date.
            c->Execute("INSERT INTO AZ (STICHTAG_RECHTSKRAFT, TYP) VALUES ('2019-04-01', "
                       "'ÖROP-FWP'), (NULL, 'O''Brien')");
        }
        if (GetParam() == Backend::Server) {
            Schema = std::make_unique<kvtest::ServerSchema>();
            auto file = Connection::Open(File, "KVGDO.SQLServer", true);
            // The file's tables are copied into the schema whose name Schema holds.
            CopyIntoServer(*file, kvtest::ServerText(), Schema->Name);
        }
    }
    void TearDown() override {
        Schema.reset();
        std::error_code ec;
        // Dir stays empty when SetUp skipped, so nothing is removed then.
        if (!Dir.empty()) fs::remove_all(Dir, ec);
    }

    // The type is passed on unchanged to either backend; the server connection is opened on this
    // test's schema.
    std::unique_ptr<Connection> Open(const std::string& type = "KVGDO.SQLServer") {
        if (GetParam() == Backend::File) return Connection::Open(File, type);
        return OpenServer(kvtest::ServerText(), type, Schema->Name, "DKM");
    }

    // The first column of each row, as text.
    static std::vector<std::string> Column(Connection& c, const std::string& sql) {
        std::vector<std::string> out;
        for (auto rs = c.OpenRecordset(sql); !rs->Eof(); rs->MoveNext())
            out.push_back(ValueToText(rs->GetValue(0)));
        return out;
    }
};

TEST_P(WarehouseBackendTest, MetadataCarriesHostCodes) {
    auto c = Open();
    EXPECT_EQ(c->TableNames(), (std::vector<std::string>{"DKM_GST", "AZ", "ADRESSEN"}));
    TableInfo t = c->Table("dkm_gst"); // found without regard to case
    EXPECT_EQ(t.Name, "DKM_GST");
    EXPECT_TRUE(t.IsFeatureClass);
    EXPECT_EQ(t.GeometryType, gtAreal);
    EXPECT_EQ(t.PrimaryGeometryField, "GEOM");
    EXPECT_EQ(t.SrsId, 31255);
    EXPECT_EQ(t.Description, "Grundstücke");
    struct {
        const char* Name;
        int Type, SubType;
    } want[] = {{"fid", ftLong, 0},
                {"GEOM", ftSpatial, gtAreal},
                {"KG", ftLong, 0},
                {"NUMMER", ftText, 0},
                {"FLAECHE", ftDouble, 0}};
    ASSERT_EQ(t.Fields.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        // Names are compared without regard to case, while types and subtypes must match exactly.
        EXPECT_TRUE(kv::SameText(t.Fields[i].Name, want[i].Name)) << t.Fields[i].Name;
        EXPECT_EQ(t.Fields[i].Type, want[i].Type) << want[i].Name;
        EXPECT_EQ(t.Fields[i].SubType, want[i].SubType) << want[i].Name;
    }
    // Field 0 is fid, so field 1 is the date column.
    EXPECT_EQ(c->Table("AZ").Fields[1].Type, ftDate);
    EXPECT_FALSE(c->Table("AZ").IsFeatureClass);
    TableInfo adr = c->Table("ADRESSEN");
    EXPECT_EQ(adr.GeometryType, gtPoint);
    EXPECT_EQ(adr.SrsId, 31287);
    EXPECT_TRUE(c->HasTable("Az"));
    EXPECT_FALSE(c->HasTable("GWR_ADRESSEN"));
}

TEST_P(WarehouseBackendTest, RecordsetsCarryTypedValuesAndGeometries) {
    auto c = Open();
    auto rs = c->OpenTable("DKM_GST", "KG = 45101 AND NUMMER = '.45'");
    ASSERT_FALSE(rs->Eof());
    // The lookup ignores case; NUMMER comes after fid, GEOM and KG.
    EXPECT_EQ(rs->FieldIndex("nummer"), 3);
    EXPECT_EQ(rs->GeometryFieldIndex(), 1);
    EXPECT_EQ(rs->Field(1).SubType, gtAreal);
    EXPECT_EQ(rs->Field(1).SrsId, 31255);
    EXPECT_EQ(std::get<std::string>(rs->GetValue(rs->RequireField("NUMMER"))), ".45");
    EXPECT_EQ(std::get<long long>(rs->GetValue(rs->RequireField("KG"))), 45101);
    EXPECT_EQ(std::get<double>(rs->GetValue(rs->RequireField("FLAECHE"))), 50.5);
    auto g = rs->GetGeometry(1);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Type, GeometryType::Polygon);
    // This is the ".45" square at X 100, so its second point lies at 100 + 10.
    EXPECT_EQ(g->Points[1].X, 110);
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    // Moving past the end is an error, not a silent no-op.
    EXPECT_THROW(rs->MoveNext(), kv::Error);

    rs = c->OpenRecordset("SELECT NUMMER, SUM(FLAECHE) AS Summe, COUNT(*) FROM DKM_GST "
                          "GROUP BY NUMMER ORDER BY NUMMER");
    EXPECT_TRUE(kv::SameText(rs->Field(1).Name, "Summe"));
    EXPECT_EQ(rs->Field(1).Type, ftDouble);
    EXPECT_EQ(rs->Field(2).Type, ftLong);
    // ".45" sorts before "123/4" and "50%", and it is alone in its group, so its sum is the single
    // 50.5.
    EXPECT_EQ(std::get<double>(rs->GetValue(1)), 50.5);

    rs = c->OpenRecordset("SELECT STICHTAG_RECHTSKRAFT, TYP FROM AZ ORDER BY fid");
    EXPECT_EQ(std::get<DateValue>(rs->GetValue(0)).Days, 43556); // 1 April 2019
    EXPECT_EQ(std::get<std::string>(rs->GetValue(1)), "ÖROP-FWP");
    rs->MoveNext();
    EXPECT_TRUE(IsNull(rs->GetValue(0)));
    EXPECT_EQ(std::get<std::string>(rs->GetValue(1)), "O'Brien");

    // Texts with tab and backslash and coordinates with fractions survive the loading.
    rs = c->OpenTable("ADRESSEN");
    EXPECT_EQ(std::get<std::string>(rs->GetValue(rs->RequireField("SNAME"))),
              "Hauptstraße\tmit Tab\\");
    auto p = rs->GetGeometry(rs->GeometryFieldIndex());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Origin.X, 400000.5);
    EXPECT_EQ(p->Origin.Y, 300000.25);
    EXPECT_EQ(rs->Field(rs->GeometryFieldIndex()).SrsId, 31287);
}

// Fields are read as they are asked for: some, all or none of a row, in any order, each
// the row's own and kept until the next row.
TEST_P(WarehouseBackendTest, FieldsOfARowAreReadInAnyOrder) {
    auto c = Open();
    auto rs = c->OpenRecordset("SELECT NUMMER, GEOM, KG FROM DKM_GST ORDER BY fid");
    // Field 1 is the geometry, shown as the X of its second point; the other fields are shown as
    // text.
    auto text = [&](int field) {
        if (field != 1) return ValueToText(rs->GetValue(field));
        auto g = rs->GetGeometry(1);
        return g ? std::to_string(static_cast<long long>(g->Points[1].X)) : std::string("-");
    };
    struct Case {
        std::vector<int> Ask;
        std::vector<std::string> Want;
    } cases[] = {
        {{1}, {"10"}},
        {{2, 0, 1, 0}, {"45101", ".45", "110", ".45"}},
        {{}, {}},
        {{0, 2}, {"123/4", "45102"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &k - cases + 1);
        ASSERT_FALSE(rs->Eof());
        // The first value handed out in a row is kept to check that later reads in the same row
        // leave it intact.
        const Value* first = k.Ask.empty() ? nullptr : &rs->GetValue(k.Ask[0]);
        for (size_t i = 0; i < k.Ask.size(); ++i) EXPECT_EQ(text(k.Ask[i]), k.Want[i]);
        // A geometry is read through GetGeometry, so its raw value is not compared.
        if (first && k.Ask[0] != 1) {
            EXPECT_EQ(ValueToText(*first), k.Want[0]);
        }
        rs->MoveNext();
    }
    EXPECT_TRUE(rs->Eof());

    // A table definition handed out stays whole while the warehouse answers other calls.
    auto definition = c->TableDefinition("dkm_gst");
    ASSERT_EQ(definition->Fields.size(), 5u);
    EXPECT_EQ(c->TableDefinition("AZ")->Fields.size(), 3u);
    EXPECT_EQ(definition->Fields[3].Name, "NUMMER");
}

TEST_P(WarehouseBackendTest, ServerTypesMatchWithPercentAndUnderscore) {
    // This type selects the server LIKE dialect, where '%' and '_' are the wildcards.
    auto c = Open("KVGDO.OracleR");
    struct {
        const char* Where;
        std::vector<std::string> Found;
    } cases[] = {
        {"NUMMER LIKE '123%'", {"123/4", "123/4"}},
        {"NUMMER LIKE '_45'", {".45"}},
        {"NUMMER LIKE '50%'", {"50%"}},
        {"NUMMER LIKE '123*'", {}}, // '*' is a plain character on servers
        {"KG = 45101 AND NUMMER LIKE '%'", {"123/4", ".45", "50%"}},
    };
    for (auto& k : cases)
        EXPECT_EQ(Column(*c, std::string("SELECT NUMMER FROM DKM_GST WHERE ") + k.Where +
                                 " ORDER BY fid"),
                  k.Found)
            << k.Where;
}

TEST_P(WarehouseBackendTest, DrawingReadsOnlyWhatTheBoxMeets) {
    auto c = Open();
    // The four 10-wide squares start at X 0, 100, 200 and 300, so the extent spans 0 to 310.
    Rect all = c->StoredExtent("DKM_GST");
    ASSERT_TRUE(all.Valid);
    EXPECT_EQ(all.MinX, 0);
    EXPECT_EQ(all.MaxX, 310);
    // The box covers X 95 to 215, meeting the squares at 100 and 200 but not those at 0 (ending at
    // 10) or 300.
    Rect box;
    box.Widen(95, -5);
    box.Widen(215, 5);
    std::vector<std::string> seen;
    c->ForEachGeometry("DKM_GST", "GEOM", "NUMMER", box,
                       [&](const std::uint8_t* p, size_t n, std::string_view text) {
                           Geometry g = DecodeGeometryBlob(p, n);
                           seen.push_back(std::string(text) + "@" +
                                          std::to_string(int(g.Points[0].X)));
                       });
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{".45@100", "50%@200"}));
    size_t rows = 0;
    // An empty Rect sets no spatial limit, so all four rows are visited.
    c->ForEachGeometry("DKM_GST", "GEOM", "", Rect(),
                       [&](const std::uint8_t*, size_t, std::string_view) { ++rows; });
    EXPECT_EQ(rows, 4u);
}

TEST_P(WarehouseBackendTest, FailuresNameTheCauseAndChangeNothing) {
    auto c = Open();
    try {
        c->OpenRecordset("SELECT NOPE FROM DKM_GST");
        FAIL();
    } catch (const kv::Error& e) {
        EXPECT_NE(std::string(e.what()).find("SELECT NOPE FROM DKM_GST"), std::string::npos);
        if (GetParam() == Backend::Server) {
            // On the server the message also names the "DKM" passed when opening.
            EXPECT_NE(std::string(e.what()).find("\"DKM\""), std::string::npos) << e.what();
        }
    }
    // A second statement never runs unseen.
    EXPECT_THROW(c->OpenRecordset("SELECT 1; DROP TABLE AZ"), kv::Error);
    EXPECT_THROW(c->OpenTable("DKM_GST", "1 = 1; DELETE FROM AZ"), kv::Error);
    EXPECT_TRUE(c->HasTable("AZ"));
    // AZ still holds both of its rows, so the DELETE never ran.
    EXPECT_EQ(Column(*c, "SELECT COUNT(*) FROM AZ"), std::vector<std::string>{"2"});
    try {
        c->OpenTable("NOPE");
        FAIL();
    } catch (const kv::Error& e) {
        EXPECT_NE(std::string(e.what()).find("table NOPE not found"), std::string::npos);
    }
    // The connection is still usable after every failure.
    EXPECT_EQ(Column(*c, "SELECT COUNT(*) FROM DKM_GST").at(0), "4");
}

// Names the instances after their backend instead of after the parameter index.
INSTANTIATE_TEST_SUITE_P(Backends, WarehouseBackendTest,
                         testing::Values(Backend::File, Backend::Server),
                         [](const testing::TestParamInfo<Backend>& i) {
                             return i.param == Backend::File ? "GeoPackage" : "PostgreSQL";
                         });

} // namespace
