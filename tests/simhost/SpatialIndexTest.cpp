// The GeoPackage R-tree index: created with every feature table, kept current by
// the standard triggers on insert, update and delete, filled when added to an older
// file, and giving exactly the rows a full scan finds for any box.
#include "simhost/data/SpatialIndex.h"

#include "simhost/data/CoordSystem.h"
#include "simhost/data/Warehouse.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

#include <unistd.h>

using namespace sim;
namespace fs = std::filesystem;

namespace {

class SpatialIndexTest : public testing::Test {
protected:
    fs::path Dir;
    std::unique_ptr<Connection> C;

    void SetUp() override {
        Dir = fs::temp_directory_path() /
              ("kv_rtree_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(Dir);
        C = Connection::Create((Dir / "w.gpkg").string());
        C->CreateFeatureTable("GST", "GEOM", gtAreal, 31255, {{"NR", "INTEGER"}});
    }
    void TearDown() override {
        C.reset();
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }

    // Squares of random size and place, some of them far off and some null.
    void Fill(int n, unsigned seed) {
        std::mt19937 rnd(seed);
        std::uniform_real_distribution<double> at(-500, 500), size(0.01, 40);
        C->Begin();
        auto ins = C->Prepare("INSERT INTO GST (GEOM, NR) VALUES (?, ?)");
        for (int i = 0; i < n; ++i) {
            if (i % 97 == 0) {
                ins.BindNull(1).Bind(2, static_cast<long long>(i)).Run();
                continue;
            }
            double x = at(rnd) + 20000, y = at(rnd) + 5000, s = size(rnd);
            ins.Bind(1, EncodeGeometryBlob(
                            MakePolygon({{x, y, 0}, {x + s, y, 0}, {x + s, y + s, 0}, {x, y, 0}}),
                            31255))
                .Bind(2, static_cast<long long>(i))
                .Run();
        }
        C->Commit();
    }

    // The numbers of the rows whose envelope meets `box`: through the index (its
    // candidates checked exactly, as the map does) or by looking at every row.
    std::set<long long> Rows(const Rect& box, bool indexed) {
        std::set<long long> out;
        auto rs = indexed ? OpenTableInside(*C, "GST", "", box) : C->OpenTable("GST");
        int g = rs->GeometryFieldIndex(), nr = rs->FieldIndex("NR");
        for (; !rs->Eof(); rs->MoveNext()) {
            const auto* blob = std::get_if<Blob>(&rs->GetValue(g));
            if (blob && BlobEnvelope(blob->data(), blob->size()).Intersects(box))
                out.insert(std::get<long long>(rs->GetValue(nr)));
        }
        return out;
    }

    long long Count(const std::string& sql) {
        return std::get<long long>(C->OpenRecordset(sql)->GetValue(0));
    }
};

Rect Box(double x0, double y0, double x1, double y1) {
    Rect r;
    r.Widen(x0, y0);
    r.Widen(x1, y1);
    return r;
}

TEST_F(SpatialIndexTest, GivesTheRowsOfAFullScanForRandomBoxes) {
    Fill(3000, 7);
    ASSERT_EQ(SpatialIndexOf(*C, "GST", "GEOM"), "rtree_GST_GEOM");
    std::mt19937 rnd(11);
    std::uniform_real_distribution<double> at(-600, 600), size(0, 300);
    size_t nonEmpty = 0;
    for (int i = 0; i < 60; ++i) {
        double x = at(rnd) + 20000, y = at(rnd) + 5000;
        Rect box =
            i == 0 ? Box(x, y, x, y) : Box(x, y, x + size(rnd), y + size(rnd)); // a point box too
        std::set<long long> scan = Rows(box, false);
        EXPECT_EQ(Rows(box, true), scan) << "box " << i;
        nonEmpty += !scan.empty();
    }
    EXPECT_GT(nonEmpty, 30u); // the boxes did meet rows
}

TEST_F(SpatialIndexTest, TriggersKeepTheIndexCurrent) {
    Fill(200, 3);
    const std::string indexed = "SELECT count(*) FROM rtree_GST_GEOM";
    const long long withGeometry = Count("SELECT count(*) FROM GST WHERE GEOM NOT NULL");
    EXPECT_EQ(Count(indexed), withGeometry);
    // A geometry moved far away is found there and no longer at its old place.
    C->Execute("UPDATE GST SET GEOM = (SELECT GEOM FROM GST WHERE NR = 1) WHERE NR = 2");
    Blob far = EncodeGeometryBlob(MakePolygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}), 31255);
    C->Prepare("UPDATE GST SET GEOM = ? WHERE NR = 3").Bind(1, far).Run();
    EXPECT_EQ(Rows(Box(-1, -1, 2, 2), true), (std::set<long long>{3}));
    // A geometry set to null, a row deleted, a key changed.
    C->Execute("UPDATE GST SET GEOM = NULL WHERE NR = 4");
    C->Execute("DELETE FROM GST WHERE NR = 5");
    C->Execute("UPDATE GST SET fid = 100000 WHERE NR = 3");
    EXPECT_EQ(Count(indexed), withGeometry - 2);
    EXPECT_EQ(
        Count("SELECT count(*) FROM rtree_GST_GEOM WHERE id = 100000 AND minx <= 1 AND maxx >= 0"),
        1);
    EXPECT_EQ(
        Count("SELECT count(*) FROM gpkg_extensions WHERE extension_name = 'gpkg_rtree_index' "
              "AND table_name = 'GST' AND column_name = 'GEOM'"),
        1);
}

TEST_F(SpatialIndexTest, AddedToATableWithRowsItHoldsThemAll) {
    C->Execute("DROP TABLE rtree_GST_GEOM");
    C->Execute("DELETE FROM gpkg_extensions");
    for (const char* t : {"insert", "update1", "update2", "update3", "update4", "delete"})
        C->Execute(std::string("DROP TRIGGER rtree_GST_GEOM_") + t);
    Fill(300, 5);
    Rect box = Box(19800, 4800, 20000, 5000);
    EXPECT_EQ(SpatialCondition(*C, "GST", box), ""); // without an index every row is a candidate
    std::set<long long> scan = Rows(box, false);
    CreateSpatialIndex(*C, "GST", "GEOM");
    CreateSpatialIndex(*C, "GST", "GEOM"); // a second call finds it there
    EXPECT_EQ(Count("SELECT count(*) FROM rtree_GST_GEOM"),
              Count("SELECT count(*) FROM GST WHERE GEOM NOT NULL"));
    EXPECT_EQ(Rows(box, true), scan);
    EXPECT_FALSE(scan.empty());
}

TEST(SpatialIndexScan, ChosenWhenTheBoxCoversMostOfTheExtent) {
    const Rect extent = Box(0, 0, 100, 100);
    struct Case {
        Rect View;
        bool Scan;
    } cases[] = {
        {Box(-10, -10, 110, 110), true}, // the whole extent and more
        {Box(0, 0, 100, 50), true},      // exactly half
        {Box(0, 0, 100, 49), false},
        {Box(40, 40, 60, 60), false},     // a street block
        {Box(200, 200, 300, 300), false}, // beside it
        {Rect{}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CoversMostOf(c.View, extent), c.Scan)
            << c.View.MinX << " " << c.View.MinY << " " << c.View.MaxX << " " << c.View.MaxY;
    // Rows on one vertical line: only a box holding all of it covers it.
    const Rect line = Box(5, 0, 5, 100);
    EXPECT_TRUE(CoversMostOf(Box(0, -1, 10, 101), line));
    EXPECT_FALSE(CoversMostOf(Box(0, 0, 10, 99), line));
    EXPECT_FALSE(CoversMostOf(extent, Rect{}));
}

TEST_F(SpatialIndexTest, AViewOfMostOfTheTableReadsEveryRowWithoutTheIndex) {
    Fill(500, 13);
    C->UpdateExtent("GST");
    const Rect all = C->StoredExtent("GST");
    ASSERT_TRUE(all.Valid);
    EXPECT_EQ(SpatialCondition(*C, "GST", all), "");
    EXPECT_EQ(Rows(all, true), Rows(all, false));
    const Rect block = Box(19950, 4950, 20050, 5050);
    EXPECT_NE(SpatialCondition(*C, "GST", block), "");
    EXPECT_EQ(Rows(block, true), Rows(block, false));
    // The map's own reading: every row with a geometry meets the whole extent.
    long long seen = 0;
    C->ForEachGeometry("GST", "GEOM", "", all,
                       [&](const std::uint8_t*, size_t, std::string_view) { ++seen; });
    EXPECT_EQ(seen, Count("SELECT count(*) FROM GST WHERE GEOM NOT NULL"));
}

TEST_F(SpatialIndexTest, ABoxInAnotherSystemIsTransformedFirst) {
    Fill(300, 9);
    Rect gk = Box(19900, 4900, 20100, 5100);
    // The same area in ETRS89 / Austria Lambert, slightly widened by the transformation.
    Rect lambert = CoordinateOperation(31255, 3416).Transform(gk);
    std::set<long long> inside = Rows(gk, false);
    std::set<long long> candidates;
    auto rs = OpenTableInside(*C, "GST", "NR >= 0", lambert, 3416);
    for (int nr = rs->FieldIndex("NR"); !rs->Eof(); rs->MoveNext())
        candidates.insert(std::get<long long>(rs->GetValue(nr)));
    for (long long n : inside) EXPECT_TRUE(candidates.count(n)) << n;
    EXPECT_LT(candidates.size(), 300u);
}

} // namespace
