// Coordinate operations: points move by what PROJ says, shapes keep their form,
// recordsets deliver transformed geometries, and the 16-bit host codes map both ways.
#include "simhost/data/CoordSystem.h"

#include "platform/base/Error.h"
#include "simhost/data/Warehouse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

using namespace sim;

TEST(CoordSystem, PointsMoveByWhatProjSays) {
    // Reference values from `cs2cs EPSG:4326 EPSG:31255` and `cs2cs EPSG:31255 EPSG:3416`
    // (whose outputs are in the EPSG axis order; ours is always easting, northing).
    CoordinateOperation toGk(4326, 31255);
    Point3 p = toGk.Transform(Point3{13.33, 47.95, 0});
    EXPECT_NEAR(p.X, -191.4735, 1e-3);
    EXPECT_NEAR(p.Y, 312389.8247, 1e-3);

    CoordinateOperation toLambert(31255, 3416);
    Point3 q = toLambert.Transform(Point3{-191.5, 312389.8, 0});
    EXPECT_NEAR(q.X, 399751.0598, 1e-3);
    EXPECT_NEAR(q.Y, 450016.6135, 1e-3);
    Point3 back = CoordinateOperation(3416, 31255).Transform(q);
    // The way back may take another operation of the datum shift: within 5 mm.
    EXPECT_NEAR(back.X, -191.5, 5e-3);
    EXPECT_NEAR(back.Y, 312389.8, 5e-3);

    EXPECT_TRUE(CoordinateOperation(31255, 31255).IsIdentity());
    EXPECT_THROW(CoordinateOperation(31255, 999999), kv::Error);
    EXPECT_EQ(CoordinateSystemName(31255), "MGI / Austria GK Central");
}

TEST(CoordSystem, ShapesKeepTheirForm) {
    CoordinateOperation op(31255, 3416);
    // A rectangle keeps its size (the two grids differ in scale by well under 0.1 %)
    // and turns with the grid convergence, which is small near the central meridian.
    Geometry r = MakeRectangle({1000, 312000, 0}, 20, 10, 30);
    op.Transform(r);
    EXPECT_EQ(r.Type, GeometryType::Rectangle);
    EXPECT_NEAR(r.Width, 20, 0.02);
    EXPECT_NEAR(r.Height, 10, 0.01);
    EXPECT_NEAR(r.Rotation, 30, 0.5);
    // An arc stays an arc through its transformed points.
    Geometry a = MakeArc({1010, 312000, 0}, {1000, 312010, 0}, {1000, 312000, 0}, false);
    Point3 start = op.Transform(a.Start);
    op.Transform(a);
    EXPECT_EQ(a.Type, GeometryType::Arc);
    EXPECT_NEAR(a.Start.X, start.X, 1e-9);
    EXPECT_NEAR(ArcRadius(a), 10, 0.01);
    EXPECT_FALSE(ArcIsClockwise(a));
    // Boundaries transform ring by ring.
    Geometry b = MakeBoundary(MakePolygon({{0, 312000, 0}, {10, 312000, 0}, {10, 312010, 0}}),
                              {MakePolygon({{1, 312001, 0}, {2, 312001, 0}, {2, 312002, 0}})});
    op.Transform(b);
    EXPECT_EQ(b.Members[1].Points[0], op.Transform(Point3{1, 312001, 0}));
}

TEST(CoordSystem, RecordsetDeliversTransformedGeometries) {
    auto file = (std::filesystem::temp_directory_path() / "kv_cs_pipe.gpkg").string();
    {
        auto c = Connection::Create(file);
        c->CreateFeatureTable("GWR_ADRESSEN", "GEOM", gtPoint, 3416, {{"HNR", "TEXT"}});
        auto ins = c->Prepare("INSERT INTO GWR_ADRESSEN (GEOM, HNR) VALUES (?, ?)");
        ins.Bind(1, EncodeGeometryBlob(MakePoint(399751.0598, 450016.6135), 3416)).Bind(2, "12a");
        ins.Run();
        ins.BindNull(1).Bind(2, "13");
        ins.Run();
    }
    auto c = Connection::Open(file);
    auto in = c->OpenTable("GWR_ADRESSEN");
    int field = in->GeometryFieldIndex();
    auto rs = TransformRecordset(std::move(in), field, 31255);
    EXPECT_EQ(rs->Field(field).SrsId, 31255);
    int srs = 0;
    Geometry g = DecodeGeometryBlob(std::get<Blob>(rs->GetValue(field)), &srs);
    EXPECT_EQ(srs, 31255);
    EXPECT_NEAR(g.Origin.X, -191.5, 1e-3);
    EXPECT_NEAR(g.Origin.Y, 312389.8, 1e-3);
    EXPECT_EQ(std::get<std::string>(rs->GetValue(2)), "12a");
    rs->MoveNext();
    EXPECT_TRUE(IsNull(rs->GetValue(field))); // rows without geometry pass through
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    std::filesystem::remove(file);
}

// A geometry goes by the system its blob names, else by its column's: one already in the
// target system passes as stored, byte for byte; any other one is moved.
TEST(CoordSystem, RecordsetMovesOnlyGeometriesOutsideTheTarget) {
    const Point3 p{399751.0598, 450016.6135, 0};
    const struct {
        int BlobSrs, ColumnSrs;
        bool Moved;
    } cases[] = {
        {31255, 3416, false}, {0, 31255, false}, {-1, 31255, false},
        {3416, 31255, true},  {0, 3416, true},   {0, 0, false},
    };
    for (const auto& k : cases) {
        const Blob stored = EncodeGeometryBlob(MakePoint(p.X, p.Y), k.BlobSrs);
        FieldInfo geometry;
        geometry.Name = "GEOM";
        geometry.Type = ftSpatial;
        geometry.SubType = gtPoint;
        geometry.SrsId = k.ColumnSrs;
        auto in = std::make_unique<MemoryRecordset>(std::vector<FieldInfo>{geometry},
                                                    std::vector<std::vector<Value>>{{stored}});
        auto rs = TransformRecordset(std::move(in), 0, 31255);
        const Blob& out = std::get<Blob>(rs->GetValue(0));
        int srs = 0;
        Geometry g = DecodeGeometryBlob(out, &srs);
        const std::string which = std::to_string(k.BlobSrs) + "/" + std::to_string(k.ColumnSrs);
        if (k.Moved) {
            EXPECT_EQ(srs, 31255) << which;
            EXPECT_GT(std::abs(g.Origin.X - p.X), 1000.0) << which;
        } else {
            EXPECT_EQ(out, stored) << which;
        }
    }
}

TEST(CoordSystem, HostCodes) {
    struct {
        int Epsg;
        int Code;
    } cases[] = {{31255, 31255}, {3416, 3416}, {4326, 4326}, {32633, 32633}, {32767, 32767}};
    for (auto& c : cases) {
        EXPECT_EQ(HostCsCode(c.Epsg), c.Code);
        EXPECT_EQ(EpsgOfHostCsCode(static_cast<std::int16_t>(c.Code)), c.Epsg);
    }
    EXPECT_THROW(HostCsCode(32768), kv::Error);
    EXPECT_THROW(EpsgOfHostCsCode(0), kv::Error);
    EXPECT_THROW(EpsgOfHostCsCode(-100), kv::Error);
    EXPECT_THROW(HostCsCode(102100), kv::Error);
}
