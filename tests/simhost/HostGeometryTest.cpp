// Geometry objects of the twelve host types, points, and the storage service.
#include "tests/simhost/HostFixture.h"

#include "host/Geometry.h"
#include "host/HostIds.h"
#include "simhost/ComGeometry.h"
#include "simhost/data/GeometryBlob.h"

#include <cstring>
#include <vector>

using namespace simtest;

namespace {

template <class I> bool Has(const ole::Dispatch& g) {
    return static_cast<bool>(g.TryAs<I>());
}

// Which of the twelve interfaces an object answers, as a bit per entry of this list.
int Interfaces(const ole::Dispatch& g) {
    bool has[] = {Has<host::DGMPointGeometry>(g),
                  Has<host::DGMOrientedPointGeometry>(g),
                  Has<host::DGMTextPointGeometry>(g),
                  Has<host::DGMLineGeometry>(g),
                  Has<host::DGMPolylineGeometry>(g),
                  Has<host::DGMPolygonGeometry>(g),
                  Has<host::DGMRectangleGeometry>(g),
                  Has<host::DGMArcGeometry>(g),
                  Has<host::DGMCompositePolylineGeometry>(g),
                  Has<host::DGMCompositePolygonGeometry>(g),
                  Has<host::DGMBoundaryGeometry>(g),
                  Has<host::DGMGeometryCollection>(g)};
    int bits = 0;
    for (int i = 0; i < 12; ++i) bits |= has[i] ? 1 << i : 0;
    return bits;
}

} // namespace

TEST(HostGeometry, EachTypeAnswersItsTypeTextAndOnlyItsInterface) {
    using namespace sim;
    Geometry line = MakeLine({0, 0}, {1, 0});
    struct Case {
        Geometry G;
        const char* Type;
        int Bit;
    };
    const Case cases[] = {
        {MakePoint(1, 2), "PointGeometry", 0},
        {MakeOrientedPoint({1, 2}, 0, 1), "OrientedPointGeometry", 1},
        {MakeTextPoint({1, 2}, "Text", 30), "TextPointGeometry", 2},
        {line, "LineGeometry", 3},
        {MakePolyline({{0, 0}, {1, 1}, {2, 0}}), "PolylineGeometry", 4},
        {Square(0, 0, 1), "PolygonGeometry", 5},
        {MakeRectangle({0, 0}, 2, 1, 90), "RectangleGeometry", 6},
        {MakeArc({10, 0}, {0, 10}, {0, 0}, false), "ArcGeometry", 7},
        {MakeCompositePolyline({line, MakeLine({1, 0}, {1, 1})}), "CompositePolylineGeometry", 8},
        {MakeCompositePolygon(
             {MakeLine({0, 0}, {1, 0}), MakeLine({1, 0}, {0, 1}), MakeLine({0, 1}, {0, 0})}),
         "CompositePolygonGeometry", 9},
        {MakeBoundary(Square(0, 0, 10), {Square(1, 1, 1), Square(5, 5, 1)}), "BoundaryGeometry",
         10},
        {MakeCollection({Square(0, 0, 1), MakePoint(5, 5)}), "GeometryCollection", 11},
    };
    for (const Case& c : cases) {
        ole::Dispatch g(MakeGeometryObject(c.G));
        EXPECT_EQ(g.Get("Type").ToText(), c.Type);
        EXPECT_EQ(Interfaces(g), 1 << c.Bit) << c.Type;
    }
}

TEST(HostGeometry, MembersDeliverWhatTheLoaderReads) {
    using namespace sim;
    ole::Dispatch poly(MakeGeometryObject(Square(0, 0, 2)));
    ole::Dispatch pts = poly.Get("Points");
    ASSERT_EQ(pts.Get("Count").ToInt(), 5);
    EXPECT_EQ(ole::Dispatch(pts.Get("Item", 2)).Get("X").ToDouble(), 2.0); // 1-based
    EXPECT_THROW(pts.Get("Item", 0), ole::ComError);
    EXPECT_THROW(poly.Get("Origin"), ole::ComError);

    ole::Dispatch rect(MakeGeometryObject(MakeRectangle({1, 2, 3}, 4, 5, 30)));
    EXPECT_EQ(ole::Dispatch(rect.Get("Origin")).Get("Z").ToDouble(), 3.0);
    EXPECT_EQ(rect.Get("Width").ToDouble(), 4.0);
    EXPECT_EQ(rect.Get("Height").ToDouble(), 5.0);
    EXPECT_EQ(rect.Get("Rotation").ToDouble(), 30.0);

    ole::Dispatch arc(MakeGeometryObject(MakeArc({10, 0}, {0, 10}, {0, 0}, true)));
    EXPECT_NEAR(arc.Get("Radius").ToDouble(), 10.0, 1e-12);
    EXPECT_TRUE(arc.Get("IsLarge").ToBool()); // clockwise from east to north: 270 degrees
    EXPECT_LT(ole::Dispatch(arc.Get("Normal")).Get("K").ToDouble(), 0);
    EXPECT_EQ(ole::Dispatch(arc.Get("Center")).Get("X").ToDouble(), 0.0);

    ole::Dispatch boundary(
        MakeGeometryObject(MakeBoundary(Square(0, 0, 10), {Square(1, 1, 1), Square(5, 5, 1)})));
    EXPECT_EQ(ole::Dispatch(boundary.Get("Exterior")).Get("Type").ToText(), "PolygonGeometry");
    EXPECT_EQ(ole::Dispatch(boundary.Get("Holes")).Get("Count").ToInt(), 2);

    ole::Dispatch text(MakeGeometryObject(MakeTextPoint({1, 2}, "Grünland", 45, 3, 7)));
    EXPECT_EQ(text.Get("Text").ToText(), "Grünland");
    EXPECT_EQ(text.Get("Alignment").ToInt(), 3);
    EXPECT_EQ(text.Get("Format").ToInt(), 7);

    // Typed access gives the same as late-bound access.
    auto typed = ole::Dispatch(MakeGeometryObject(MakeOrientedPoint({1, 2}, 0, 1)))
                     .As<host::DGMOrientedPointGeometry>();
    ole::ComPtr<host::DGMVector> v;
    ole::Check(typed->get_Orientation(v));
    double j = 0;
    ole::Check(v->get_J(j));
    EXPECT_EQ(j, 1.0);
}

// The vertex list hands out one point object again once nobody holds it: a held
// point keeps its vertex, and every reading gives the vertex asked for.
TEST(HostGeometry, PointsOfAVertexListStayTheirOwn) {
    using namespace sim;
    ole::Dispatch poly(MakeGeometryObject(MakePolygon({{1, 10}, {2, 20}, {3, 30}, {1, 10}})));
    auto pts = ole::Dispatch(poly.Get("Points")).As<host::DGMPoints>();
    auto X = [](const ole::ComPtr<host::DGMPoint>& p) {
        double x = 0;
        ole::Check(p->get_X(x));
        return x;
    };
    auto Item = [&](int i) {
        ole::ComPtr<host::DGMPoint> p;
        ole::Check(pts->Item(ole::Variant(i), p));
        return p;
    };
    ole::ComPtr<host::DGMPoint> erster = Item(1);
    ole::ComPtr<host::DGMPoint> zweiter = Item(2);
    EXPECT_NE(erster.Get(), zweiter.Get());
    EXPECT_EQ(X(erster), 1.0);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(X(Item(i)), i == 4 ? 1.0 : i) << i;
    EXPECT_EQ(X(zweiter), 2.0);
    // A point changed by its holder changes neither the geometry nor a later reading.
    ole::Check(erster->put_X(99));
    erster = nullptr;
    EXPECT_EQ(X(Item(1)), 1.0);
    EXPECT_EQ(ole::Dispatch(ole::Dispatch(poly.Get("Points")).Get("Item", 1)).Get("X").ToDouble(),
              1.0);

    // Read vertex after vertex into one variable, the same object comes back refilled,
    // unless someone else holds it too.
    ole::ComPtr<host::DGMPoint> laufend;
    ole::Check(pts->Item(ole::Variant(1), laufend));
    host::DGMPoint* const vorher = laufend.Get();
    ole::Check(pts->Item(ole::Variant(2), laufend));
    EXPECT_EQ(laufend.Get(), vorher);
    EXPECT_EQ(X(laufend), 2.0);
    const ole::ComPtr<host::DGMPoint> gehalten = laufend;
    ole::Check(pts->Item(ole::Variant(3), laufend));
    EXPECT_NE(laufend.Get(), gehalten.Get());
    EXPECT_EQ(X(gehalten), 2.0);
    EXPECT_EQ(X(laufend), 3.0);
    // Other index kinds and bad indexes take the guarded way: a whole double works, an
    // index out of range fails and leaves the variable as it was.
    ole::Check(pts->Item(ole::Variant(4.0), laufend));
    EXPECT_EQ(X(laufend), 1.0);
    for (int falsch : {0, 5}) {
        EXPECT_TRUE(ole::Failed(pts->Item(ole::Variant(falsch), laufend))) << falsch;
        EXPECT_EQ(X(laufend), 1.0);
    }
}

// The vertex list is a part of its geometry: asked twice it is the same object, and
// a holder of the list alone keeps the geometry alive.
TEST(HostGeometry, VertexListLivesWithItsGeometry) {
    using namespace sim;
    ole::ComPtr<host::DGMPoints> pts;
    {
        ole::Dispatch poly(MakeGeometryObject(MakePolygon({{1, 10}, {2, 20}, {3, 30}, {1, 10}})));
        auto typed = poly.As<host::DGMPolygonGeometry>();
        ole::ComPtr<host::DGMPoints> zweite;
        ole::Check(typed->get_Points(pts));
        ole::Check(typed->get_Points(zweite));
        EXPECT_EQ(pts.Get(), zweite.Get());
        ole::Check(pts->Add(ole::Make<TPoint>(Point3{4, 40, 0}).Get(), ole::Variant(4)));
        std::int32_t n = 0;
        ole::Check(zweite->get_Count(n));
        EXPECT_EQ(n, 5);
    }
    // Only the list is held now.
    std::int32_t n = 0;
    ole::Check(pts->get_Count(n));
    EXPECT_EQ(n, 5);
    ole::ComPtr<host::DGMPoint> p;
    ole::Check(pts->Item(ole::Variant(4), p));
    double y = 0;
    ole::Check(p->get_Y(y));
    EXPECT_EQ(y, 40.0);
    EXPECT_EQ(ole::Dispatch(pts).Get("Count").ToInt(), 5);
}

TEST_F(HostFixture, MarkerPolygonIsBuiltFromOneReusedPoint) {
    ole::Dispatch poly = Create(host::ProgId::PolygonGeometry);
    ole::Dispatch pt = Create(host::ProgId::Point);
    ole::Dispatch pts = poly.Get("Points");
    const double xy[5][2] = {{-2.5, -2.5}, {-2.5, 2.5}, {2.5, 2.5}, {2.5, -2.5}, {-2.5, -2.5}};
    for (int i = 0; i < 5; ++i) {
        pt.Put("X", 100 + xy[i][0]);
        pt.Put("Y", 200 + xy[i][1]);
        pts.Call("Add", pt, i + 1);
    }
    const sim::Geometry& g = sim::GeometryOf(poly.Object().Get());
    ASSERT_EQ(g.Points.size(), 5u);
    EXPECT_EQ(g.Points[1].Y, 202.5); // copies, not the reused point
    EXPECT_EQ(g.Points[2].X, 102.5);
    EXPECT_THROW(pts.Call("Add", pt, 9), ole::ComError);
}

std::vector<std::uint8_t> BytesOf(const ole::Variant& v) {
    ole::SafeArray a = v.Array();
    ole::SafeArrayLock lock(a);
    const auto* p = static_cast<const std::uint8_t*>(lock.Data());
    return {p, p + a.Count()};
}

ole::Variant BytesValue(const std::vector<std::uint8_t>& bytes) {
    ole::SafeArray a = ole::SafeArray::Bytes(static_cast<std::int32_t>(bytes.size()));
    {
        ole::SafeArrayLock lock(a);
        std::memcpy(lock.Data(), bytes.data(), bytes.size());
    }
    return ole::Variant(std::move(a));
}

// A field value checked for damage hands its decoded geometry on to the storage service;
// that shortcut must only ever serve the very bytes it was decoded from: values read
// earlier, read again, or changed after the check are built from their own bytes.
TEST_F(HostFixture, StorageServiceBuildsEachValueFromItsOwnBytes) {
    ole::Dispatch storage = Create(host::ProgId::GeometryStorageService);
    ole::Dispatch db = ConnDisp().Get("Database");
    ole::Dispatch rs = db.Call("OpenRecordSet", "select Geometry from DKM_GST order by fid");
    ole::Dispatch field = ole::Dispatch(rs.Get("GFields")).Get("Item", 0);
    std::vector<ole::Variant> values;
    for (; !rs.Get("EOF").ToBool(); rs.Call("MoveNext")) values.push_back(field.Get("Value"));
    ASSERT_GE(values.size(), 2u);
    auto built = [&](const ole::Variant& v) {
        return sim::GeometryOf(ole::Dispatch(storage.Call("StorageToGeometry", v)).Object().Get());
    };
    auto decoded = [](const ole::Variant& v) {
        std::vector<std::uint8_t> b = BytesOf(v);
        return sim::DecodeGeometryBlob(b.data(), b.size());
    };
    ASSERT_NE(decoded(values.front()), decoded(values.back()));
    ASSERT_EQ(BytesOf(values.front()).size(), BytesOf(values.back()).size());
    for (size_t i : {values.size() - 1, size_t{0}, values.size() - 1, size_t{0}})
        EXPECT_EQ(built(values[i]), decoded(values[i])) << i;

    // Checked, then changed in its last coordinate before the service sees it.
    rs.Call("MoveFirst");
    std::vector<std::uint8_t> bytes = BytesOf(field.Get("Value"));
    const sim::Geometry original = sim::DecodeGeometryBlob(bytes.data(), bytes.size());
    double y = 0;
    std::memcpy(&y, bytes.data() + bytes.size() - sizeof y, sizeof y);
    y += 1000;
    std::memcpy(bytes.data() + bytes.size() - sizeof y, &y, sizeof y);
    ole::Variant changed = BytesValue(bytes);
    EXPECT_NE(decoded(changed), original);
    EXPECT_EQ(built(changed), decoded(changed));

    // Checked, then changed in place in the very array the field handed out.
    ole::Variant value = field.Get("Value");
    {
        ole::SafeArrayLock lock(value.Array());
        auto* p = static_cast<std::uint8_t*>(lock.Data());
        std::memcpy(p + value.Array().Count() - sizeof y, &y, sizeof y);
    }
    EXPECT_NE(decoded(value), original);
    EXPECT_EQ(built(value), decoded(value));
}

TEST_F(HostFixture, StorageServiceTurnsFieldValuesIntoGeometries) {
    ole::Dispatch storage = Create(host::ProgId::GeometryStorageService);
    ole::Dispatch db = ConnDisp().Get("Database");
    ole::Dispatch rs = db.Call("OpenRecordSet", "select Geometry from GWR_ADRESSEN order by fid");
    ole::Dispatch field = ole::Dispatch(rs.Get("GFields")).Get("Item", 0);
    ole::Dispatch g = storage.Call("StorageToGeometry", field.Get("Value"));
    EXPECT_EQ(g.Get("Type").ToText(), "PointGeometry");
    EXPECT_EQ(ole::Dispatch(g.Get("Origin")).Get("X").ToDouble(), 1005.0);
    rs.Call("MoveNext");
    EXPECT_TRUE(storage.Call("StorageToGeometry", field.Get("Value")).IsNothing()); // null geometry
    EXPECT_THROW(storage.Call("StorageToGeometry", "text"), ole::ComError);

    ole::Variant value = storage.Call("CoordSystemToStorage", ConnDisp().Get("CoordSystemsMgr"));
    EXPECT_EQ(value.ToText(), "EPSG:31255");
}
