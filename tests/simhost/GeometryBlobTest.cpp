// Geometry model and GeoPackage blob codec: every host type survives a round trip,
// standard shapes are plain standard WKB, damaged blobs are refused cleanly.
#include "simhost/data/GeometryBlob.h"

#include "platform/base/Error.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <cstring>

using namespace sim;

namespace {

// Compares two geometries member by member with a tolerance for coordinates
// that are recomputed on reading (arc centres).
void ExpectNear(const Geometry& a, const Geometry& b, const std::string& where) {
    SCOPED_TRACE(where);
    ASSERT_EQ(TypeName(a.Type), std::string(TypeName(b.Type)));
    auto near = [](const Point3& p, const Point3& q) {
        return std::fabs(p.X - q.X) < 1e-7 && std::fabs(p.Y - q.Y) < 1e-7 &&
               std::fabs(p.Z - q.Z) < 1e-7;
    };
    switch (a.Type) {
    case GeometryType::Arc:
        EXPECT_TRUE(near(a.Start, b.Start));
        EXPECT_TRUE(near(a.End, b.End));
        EXPECT_NEAR(a.Centre.X, b.Centre.X, 1e-7);
        EXPECT_NEAR(a.Centre.Y, b.Centre.Y, 1e-7);
        EXPECT_EQ(ArcIsClockwise(a), ArcIsClockwise(b));
        EXPECT_EQ(ArcIsLarge(a), ArcIsLarge(b));
        break;
    default:
        EXPECT_EQ(a.Origin, b.Origin);
        EXPECT_EQ(a.Start, b.Start);
        EXPECT_EQ(a.End, b.End);
        EXPECT_EQ(a.Points, b.Points);
        EXPECT_EQ(a.Orientation, b.Orientation);
        EXPECT_EQ(a.Width, b.Width);
        EXPECT_EQ(a.Height, b.Height);
        EXPECT_EQ(a.Rotation, b.Rotation);
        EXPECT_EQ(a.Text, b.Text);
        EXPECT_EQ(a.Alignment, b.Alignment);
        EXPECT_EQ(a.Format, b.Format);
        break;
    }
    ASSERT_EQ(a.Members.size(), b.Members.size());
    for (size_t i = 0; i < a.Members.size(); ++i)
        ExpectNear(a.Members[i], b.Members[i], where + "/" + std::to_string(i));
}

std::vector<Point3> Square(double x, double y, double s) {
    return {{x, y, 0}, {x + s, y, 0}, {x + s, y + s, 0}, {x, y + s, 0}, {x, y, 0}};
}

struct Case {
    const char* Name;
    Geometry G;
    bool Standard; // plain GeoPackage blob without the host extension
};

std::vector<Case> AllTypes() {
    Geometry arcCcw = MakeArc({10, 0, 0}, {0, 10, 0}, {0, 0, 0}, false);
    Geometry arcLarge = MakeArc({10, 0, 0}, {0, -10, 0}, {0, 0, 0}, false); // 270 degrees
    Geometry arcCw = MakeArc({0, 10, 0}, {10, 0, 0}, {0, 0, 0}, true);
    Geometry compLine =
        MakeCompositePolyline({MakeLine({-10, 0, 0}, {10, 0, 0}), arcCcw,
                               MakePolyline({{0, 10, 0}, {-5, 12, 0}, {-9, 11, 0}})});
    Geometry compPoly = MakeCompositePolygon(
        {MakeLine({0, 0, 0}, {10, 0, 0}), MakeArc({10, 0, 0}, {0, 0, 0}, {5, 0, 0}, false)});
    return {
        {"point", MakePoint(12.5, -3.25), true},
        {"point z", MakePoint(1, 2, 345.5), true},
        {"line", MakeLine({0, 0, 0}, {3, 4, 0}), true},
        {"polyline", MakePolyline({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}), true},
        {"polygon", MakePolygon(Square(100, 200, 5)), true},
        {"arc ccw", arcCcw, true},
        {"arc large", arcLarge, true},
        {"arc cw", arcCw, true},
        {"composite polyline", compLine, true},
        {"composite polygon", compPoly, true},
        {"boundary",
         MakeBoundary(MakePolygon(Square(0, 0, 10)),
                      {MakePolygon(Square(1, 1, 2)), MakePolygon(Square(5, 5, 2))}),
         true},
        {"boundary with curve ring", MakeBoundary(MakePolygon(Square(-20, -20, 40)), {compPoly}),
         true},
        {"collection", MakeCollection({MakePoint(1, 2), MakePolygon(Square(0, 0, 1)), arcCw}),
         true},
        {"rectangle", MakeRectangle({5, 6, 0}, 2, 1, 30), false},
        {"oriented point", MakeOrientedPoint({1, 2, 3}, 0.6, 0.8), false},
        {"text point", MakeTextPoint({7, 8, 0}, "Grünland 'Au' 12a", 45.5, 3, 7), false},
        {"boundary with rectangle hole",
         MakeBoundary(MakePolygon(Square(0, 0, 10)), {MakeRectangle({2, 2, 0}, 1, 1)}), false},
        {"collection with text", MakeCollection({MakePoint(1, 1), MakeTextPoint({0, 0, 0}, "", 0)}),
         false},
    };
}

} // namespace

TEST(GeometryBlob, EveryHostTypeRoundTrips) {
    for (auto& c : AllTypes()) {
        Blob b = EncodeGeometryBlob(c.G, 31255);
        int srs = 0;
        Geometry back = DecodeGeometryBlob(b, &srs);
        EXPECT_EQ(srs, 31255) << c.Name;
        ExpectNear(c.G, back, c.Name);
        EXPECT_EQ(!NeedsHostExtension(c.G), c.Standard) << c.Name;
        EXPECT_EQ((b[3] & 32) == 0, c.Standard) << c.Name; // extension flag in the header
    }
}

TEST(GeometryBlob, StandardShapesAreStandardWkb) {
    // A polygon with an envelope header: 8 header bytes + 32 envelope bytes, then WKB
    // type 3 (polygon), one ring of five points.
    Blob b = EncodeGeometryBlob(MakePolygon(Square(1, 2, 3)), 4326);
    ASSERT_EQ(b.size(), 8u + 32 + 1 + 4 + 4 + 4 + 5 * 16);
    EXPECT_EQ(b[0], 'G');
    EXPECT_EQ(b[1], 'P');
    EXPECT_EQ(b[3], 0x03); // little endian, XY envelope
    EXPECT_EQ(b[40], 1);   // WKB little endian
    EXPECT_EQ(b[41], 3);   // polygon
    Rect env = BlobEnvelope(b.data(), b.size());
    EXPECT_EQ(env.MinX, 1);
    EXPECT_EQ(env.MaxY, 5);
    // Points carry no envelope; a Z coordinate gives the ISO Z code 1001.
    Blob p = EncodeGeometryBlob(MakePoint(1, 2, 3), 0);
    EXPECT_EQ(p[3], 0x01);
    EXPECT_EQ(p[9] | (p[10] << 8), 1001);
}

TEST(GeometryBlob, NormalisationsOnReading) {
    // An open polygon ring comes back closed; an open composite ring gets a closing line.
    Geometry open = MakePolygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    Geometry back = DecodeGeometryBlob(EncodeGeometryBlob(open, 0));
    ASSERT_EQ(back.Points.size(), 4u);
    EXPECT_EQ(back.Points.back(), back.Points.front());

    Geometry comp = MakeCompositePolygon({MakePolyline({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}})});
    back = DecodeGeometryBlob(EncodeGeometryBlob(comp, 0));
    ASSERT_EQ(back.Members.size(), 2u);
    EXPECT_EQ(back.Members[1].Type, GeometryType::Line);
    EXPECT_EQ(back.Members[1].End, (Point3{0, 0, 0}));

    // A two-point polyline reads as a line (the same two vertices).
    back = DecodeGeometryBlob(EncodeGeometryBlob(MakePolyline({{0, 0, 0}, {1, 1, 0}}), 0));
    EXPECT_EQ(back.Type, GeometryType::Line);
}

TEST(GeometryBlob, ForeignWkbVariants) {
    // Big-endian multipolygon as other tools write it.
    Blob wkb = {0, 0, 0, 0, 6, 0, 0, 0, 1,              // multipolygon, 1 member
                0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 4}; // polygon, 1 ring, 4 points
    auto be = [&](double v) {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        for (int i = 7; i >= 0; --i) wkb.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    };
    for (double v : {0.0, 0.0, 1.0, 0.0, 1.0, 1.0, 0.0, 0.0}) be(v);
    Geometry g = DecodeWkb(wkb.data(), wkb.size(), false);
    ASSERT_EQ(g.Type, GeometryType::Collection);
    ASSERT_EQ(g.Members.size(), 1u);
    EXPECT_EQ(g.Members[0].Type, GeometryType::Polygon);
    EXPECT_EQ(g.Members[0].Points[2], (Point3{1, 1, 0}));
}

TEST(GeometryBlob, DamagedBlobsAreRefused) {
    Blob good = EncodeGeometryBlob(
        MakeCollection({MakePolygon(Square(0, 0, 1)), MakeTextPoint({0, 0, 0}, "abc", 0)}), 0);
    // Every truncation fails with the damage message, never reads past the end.
    for (size_t n = 0; n < good.size(); ++n) {
        try {
            DecodeGeometryBlob(good.data(), n);
            ADD_FAILURE() << "accepted a blob cut to " << n << " bytes";
        } catch (const kv::Error& e) {
            EXPECT_NE(std::string(e.what()).find("geometry blob is damaged"), std::string::npos);
        }
    }
    // A huge count does not allocate for it.
    Blob huge = EncodeGeometryBlob(MakePolyline({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}), 0);
    huge[8 + 32 + 5] = 0xFF;
    huge[8 + 32 + 6] = 0xFF;
    huge[8 + 32 + 7] = 0xFF;
    EXPECT_THROW(DecodeGeometryBlob(huge), kv::Error);
    // Infinite or NaN coordinates (or envelopes) never leave the reader: they would reach
    // zoom rectangles and grid cells. The standard empty point of an empty blob stays.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double bad : {inf, -inf, nan}) {
        Blob b = EncodeGeometryBlob(MakePolyline({{0, 0, 0}, {bad, 1, 0}, {2, 2, 0}}), 0);
        try {
            DecodeGeometryBlob(b);
            ADD_FAILURE() << "accepted a coordinate " << bad;
        } catch (const kv::Error& e) {
            EXPECT_NE(std::string(e.what()).find("not a finite number"), std::string::npos)
                << e.what();
        }
        if (std::isinf(bad)) {
            EXPECT_THROW(BlobEnvelope(b.data(), b.size()), kv::Error);
        }
        EXPECT_THROW(DecodeGeometryBlob(EncodeGeometryBlob(MakePoint(1, bad, 0), 0)), kv::Error);
    }
    // Host shapes are only accepted inside the extension.
    Blob rect = EncodeWkb(MakeRectangle({0, 0, 0}, 1, 1));
    EXPECT_THROW(DecodeWkb(rect.data(), rect.size(), false), kv::Error);
}

TEST(GeometryModel, ArcsAndRectangles) {
    // 270 degrees counter-clockwise from east to south: large, its extent spans
    // the west and north extremes but not the south-east quadrant.
    Geometry arc = MakeArc({10, 0, 0}, {0, -10, 0}, {0, 0, 0}, false);
    EXPECT_NEAR(ArcSweep(arc), 270, 1e-9);
    EXPECT_TRUE(ArcIsLarge(arc));
    Rect r = Envelope(arc);
    EXPECT_NEAR(r.MinX, -10, 1e-9);
    EXPECT_NEAR(r.MaxY, 10, 1e-9);
    EXPECT_NEAR(r.MinY, -10, 1e-9);
    EXPECT_NEAR(r.MaxX, 10, 1e-9);
    Geometry small = MakeArc({10, 0, 0}, {0, 10, 0}, {0, 0, 0}, false);
    r = Envelope(small);
    EXPECT_NEAR(r.MinX, 0, 1e-9);
    EXPECT_NEAR(r.MinY, 0, 1e-9);
    Point3 mid = ArcMidPoint(MakeArc({0, 10, 0}, {10, 0, 0}, {0, 0, 0}, true));
    EXPECT_NEAR(mid.X, 10 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(mid.Y, 10 / std::sqrt(2.0), 1e-9);
    EXPECT_THROW(MakeArc({10, 0, 0}, {0, 11, 0}, {0, 0, 0}, false), kv::Error);
    EXPECT_THROW(MakeArcThrough({0, 0, 0}, {1, 1, 0}, {2, 2, 0}), kv::Error);

    // Rotated by 90 degrees: (0,0), (0,2), (-1,2), (-1,0), (0,0).
    auto c = RectangleCorners(MakeRectangle({0, 0, 0}, 2, 1, 90));
    const double want[5][2] = {{0, 0}, {0, 2}, {-1, 2}, {-1, 0}, {0, 0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(c[i].X, want[i][0], 1e-12);
        EXPECT_NEAR(c[i].Y, want[i][1], 1e-12);
    }

    GeometryType t;
    EXPECT_TRUE(TypeFromName("CompositePolygonGeometry", t));
    EXPECT_EQ(t, GeometryType::CompositePolygon);
    EXPECT_FALSE(TypeFromName("polygongeometry", t));
}
