// The host-only geometry kinds (rectangles, oriented and text points, and what holds them)
// on a server: loaded by COPY and read back on every read path exactly as the GeoPackage
// they came from answers, while the PostGIS column shows other GIS tools a standard shape.
#include "tests/common/ServerFixture.h"

#include "platform/base/Error.h"
#include "simhost/data/GeometryBlob.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>

using namespace sim;
namespace fs = std::filesystem;

namespace {

struct Shape {
    const char* Name;
    Geometry G;
    const char* PostgisType; // what a plain GIS tool sees in the geometry column
};

std::vector<Shape> Shapes() {
    Geometry rect = MakeRectangle({100.5, 200.25, 0}, 30, 12.5, 33.3);
    Geometry hole = MakeRectangle({5, 5, 0}, 2, 3, 0);
    Geometry outer = MakePolygon({{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}, {0, 0, 0}});
    return {
        {"rectangle", rect, "ST_Polygon"},
        {"rectangle with height", MakeRectangle({1, 2, 3.5}, 4, 5, -90), "ST_Polygon"},
        {"oriented point", MakeOrientedPoint({10.125, 20.5, 0}, 0.6, 0.8), "ST_Point"},
        {"text point", MakeTextPoint({7, 8, 0}, "Grünfläche\t\"GF\"\\ 1/2", 45.5, 7, 3),
         "ST_Point"},
        {"boundary with a rectangle hole", MakeBoundary(outer, {hole}), "ST_Polygon"},
        {"collection holding host shapes",
         MakeCollection({MakeTextPoint({1, 1, 0}, "A", 0), outer,
                         MakeCollection({MakeOrientedPoint({2, 2, 0}, 0, 1)})}),
         "ST_GeometryCollection"},
        {"plain polygon", outer, "ST_Polygon"},
        {"polygon with heights", MakePolygon({{0, 0, 1}, {1, 0, 2}, {1, 1, 3}, {0, 0, 1}}),
         "ST_Polygon"},
    };
}

class ServerHostGeometryTest : public testing::Test {
protected:
    void SetUp() override {
        if (!kvtest::ServerAvailable()) GTEST_SKIP() << kvtest::kNoServer;
        Dir = fs::temp_directory_path() / ("kv_shg_" + std::to_string(::getpid()));
        fs::create_directories(Dir);
        File = (Dir / "s.gpkg").string();
        {
            auto c = Connection::Create(File);
            c->CreateFeatureTable("SYMBOLE", "GEOM", gtAnySpatial, 31255, {{"NAME", "TEXT"}});
            c->CreateFeatureTable("TEXTE", "GEOM", gtGraphicsText, 31255, {{"TXT", "TEXT"}});
            auto ins = c->Prepare("INSERT INTO SYMBOLE (GEOM, NAME) VALUES (?, ?)");
            for (auto& s : Shapes()) {
                ins.Bind(1, EncodeGeometryBlob(s.G, 31255)).Bind(2, s.Name);
                ins.Run();
            }
            ins.BindNull(1).Bind(2, "no geometry");
            ins.Run();
            auto txt = c->Prepare("INSERT INTO TEXTE (GEOM, TXT) VALUES (?, ?)");
            txt.Bind(1, EncodeGeometryBlob(MakeTextPoint({3, 4, 0}, "Hauptplatz", 90, 2, 1), 31255))
                .Bind(2, "Hauptplatz");
            txt.Run();
            c->CreateFeatureTable("LINIEN", "GEOM", gtLinear, 31255, {{"NAME", "TEXT"}});
            c->Execute("INSERT INTO LINIEN (NAME) VALUES ('no geometry')");
            c->UpdateExtent("SYMBOLE");
            c->UpdateExtent("TEXTE");
        }
        Gpkg = Connection::Open(File, "KVGDO.SQLServer", true);
        CopyIntoServer(*Gpkg, kvtest::ServerText(), Schema.Name);
        Server = OpenServer(kvtest::ServerText(), "KVGDO.SQLServer", Schema.Name, "DKM");
    }
    void TearDown() override {
        Gpkg.reset();
        std::error_code ec;
        if (!Dir.empty()) fs::remove_all(Dir, ec);
    }

    // Every row of a recordset by its NAME (or TXT) field, its fields as text and the
    // geometry as the blob it came in.
    static std::map<std::string, std::vector<Value>> Rows(Recordset& rs) {
        std::map<std::string, std::vector<Value>> out;
        for (; !rs.Eof(); rs.MoveNext()) {
            std::vector<Value> row;
            for (int i = 0; i < rs.FieldCount(); ++i) row.push_back(rs.GetValue(i));
            out[ValueToText(row.back())] = row;
        }
        return out;
    }

    static std::vector<std::string> Names(const std::vector<FieldInfo>& fields) {
        std::vector<std::string> out;
        for (auto& f : fields)
            out.push_back(f.Name + ":" + std::to_string(f.Type) + ":" + std::to_string(f.SubType));
        return out;
    }

    fs::path Dir;
    std::string File;
    kvtest::ServerSchema Schema;
    std::unique_ptr<Connection> Gpkg, Server;
};

TEST_F(ServerHostGeometryTest, EveryHostKindReadsBackAsTheGeoPackageHasIt) {
    for (const char* table : {"SYMBOLE", "TEXTE"}) {
        SCOPED_TRACE(table);
        // Metadata: the same fields, nothing of how the server keeps the exact shape.
        TableInfo want = Gpkg->Table(table), got = Server->Table(table);
        EXPECT_EQ(Names(got.Fields), Names(want.Fields));
        EXPECT_EQ(got.GeometryType, want.GeometryType);

        // Whether or not the exact shapes' column comes along with the geometry column.
        const std::string last = want.Fields.back().Name;
        for (const std::string& sql :
             {"SELECT * FROM " + std::string(table),
              "SELECT fid, GEOM, " + last + " FROM " + table + " WHERE GEOM IS NOT NULL",
              "SELECT s.GEOM, s.fid, s." + last + " FROM " + table + " s ORDER BY s.fid DESC"}) {
            SCOPED_TRACE(sql);
            auto w = Gpkg->OpenRecordset(sql), g = Server->OpenRecordset(sql);
            ASSERT_EQ(g->FieldCount(), w->FieldCount());
            EXPECT_EQ(g->GeometryFieldIndex(), w->GeometryFieldIndex());
            auto wantRows = Rows(*w), gotRows = Rows(*g);
            ASSERT_EQ(gotRows.size(), wantRows.size());
            for (auto& [name, row] : wantRows) {
                SCOPED_TRACE(name);
                ASSERT_TRUE(gotRows.count(name));
                const auto& back = gotRows[name];
                ASSERT_EQ(back.size(), row.size());
                for (size_t i = 0; i < row.size(); ++i) {
                    if (const Blob* b = std::get_if<Blob>(&row[i])) {
                        ASSERT_TRUE(std::holds_alternative<Blob>(back[i]));
                        int srs = 0;
                        EXPECT_EQ(DecodeGeometryBlob(std::get<Blob>(back[i]), &srs),
                                  DecodeGeometryBlob(*b));
                        EXPECT_EQ(srs, 31255);
                    } else {
                        EXPECT_EQ(ValueToText(back[i]), ValueToText(row[i]));
                    }
                }
            }
        }
        auto rs = Server->OpenTable(table);
        EXPECT_EQ(Rows(*rs).size(), Rows(*Gpkg->OpenTable(table)).size());
    }

    // The drawing reads: the same shapes within a box, the same with none.
    Rect box;
    box.Widen(-1, -1);
    box.Widen(15, 15);
    for (const Rect& b : {box, Rect()}) {
        std::map<std::string, Geometry> want, got;
        Gpkg->ForEachGeometry("SYMBOLE", "GEOM", "NAME", b,
                              [&](const std::uint8_t* p, size_t n, std::string_view name) {
                                  want[std::string(name)] = DecodeGeometryBlob(p, n);
                              });
        Server->ForEachGeometry("SYMBOLE", "GEOM", "NAME", b,
                                [&](const std::uint8_t* p, size_t n, std::string_view name) {
                                    got[std::string(name)] = DecodeGeometryBlob(p, n);
                                });
        EXPECT_EQ(got, want);
        EXPECT_FALSE(want.empty());
    }
    EXPECT_EQ(Server->StoredExtent("SYMBOLE").MaxX, Gpkg->StoredExtent("SYMBOLE").MaxX);
}

TEST_F(ServerHostGeometryTest, OtherToolsSeeAStandardShapeInTheGeometryColumn) {
    std::map<std::string, std::string> seen;
    std::unique_ptr<Recordset> rs;
    for (rs = Server->OpenRecordset(
             "SELECT NAME, ST_GeometryType(GEOM), ST_SRID(GEOM) FROM SYMBOLE WHERE GEOM IS NOT "
             "NULL");
         !rs->Eof(); rs->MoveNext()) {
        seen[std::get<std::string>(rs->GetValue(0))] = std::get<std::string>(rs->GetValue(1));
        EXPECT_EQ(std::get<long long>(rs->GetValue(2)), 31255);
    }
    for (auto& s : Shapes()) EXPECT_EQ(seen[s.Name], s.PostgisType) << s.Name;
    // Flat shapes and shapes with heights share a column whose SRID other tools find.
    rs = Server->OpenRecordset("SELECT srid FROM geometry_columns WHERE f_table_schema = '" +
                               Schema.Name + "' AND f_table_name = 'symbole'");
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(std::get<long long>(rs->GetValue(0)), 31255);
    // A rectangle's standard shape covers what the rectangle covers.
    rs = Server->OpenRecordset("SELECT ST_Area(GEOM) FROM SYMBOLE WHERE NAME = 'rectangle'");
    EXPECT_NEAR(std::get<double>(rs->GetValue(0)), 30 * 12.5, 1e-6);
    // The exact shape is kept beside the standard one only where they differ, and a
    // table without host shapes gets no column for them.
    std::vector<std::string> exact;
    for (rs = Server->OpenRecordset("SELECT NAME FROM SYMBOLE WHERE GEOM_KV_HOST_SHAPE IS NOT "
                                    "NULL ORDER BY fid");
         !rs->Eof(); rs->MoveNext())
        exact.push_back(std::get<std::string>(rs->GetValue(0)));
    EXPECT_EQ(exact, (std::vector<std::string>{
                         "rectangle", "rectangle with height", "oriented point", "text point",
                         "boundary with a rectangle hole", "collection holding host shapes"}));
    rs = Server->OpenRecordset("SELECT COUNT(*) FROM information_schema.columns WHERE "
                               "table_schema = '" +
                               Schema.Name + "' AND table_name = 'linien'");
    EXPECT_EQ(std::get<long long>(rs->GetValue(0)), 3); // fid, geom, name
}

} // namespace
