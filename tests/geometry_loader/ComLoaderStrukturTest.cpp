// BerechneGeometrieMBR: the extent the parcel search takes from a found feature's geometry.
#include "geometry/ComLoaderStruktur.h"
#include "host/Geometry.h"
#include "platform/automation/AutoObject.h"
#include "simhost/ComGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace kv;

namespace {

// A closed, counter-clockwise square with its lower-left corner at (x, y) and side a. The first
// vertex is repeated at the end.
sim::Geometry Quadrat(double x, double y, double a) {
    return sim::MakePolygon({{x, y}, {x + a, y}, {x + a, y + a}, {x, y + a}, {x, y}});
}

struct MBRFall {
    const char* Name;
    sim::Geometry G;
    bool Ergebnis;
    double RechtsMin, HochMin, RechtsMax, HochMax;
};

TEST(BerechneGeometrieMBR, ExtentOfEachKindOfGeometry) {
    // U is the value the four outputs start with and also the value expected where the call
    // returns false, so such cases also check that nothing was written.
    const double U = -1; // values left unchanged
    // Worked expectations: the rectangle at (10, 20), width 4, height 3, turned by 90 degrees
    // spans 7..10 by 20..24. A boundary counts only its exterior. A collection with rings gives
    // its first ring and ignores the point at (-50, -50). Points alone give the box around all of
    // them, -1..3 by 0..7. The counter-clockwise arc from (10, 0) to (-10, 0) about the origin
    // reaches up to 10, above both of its ends.
    const MBRFall Faelle[] = {
        {"polygon", Quadrat(450000, 5200000, 20), true, 450000, 5200000, 450020, 5200020},
        {"rectangle", sim::MakeRectangle({10, 20}, 4, 3, 90), true, 7, 20, 10, 24},
        {"boundary: its exterior", sim::MakeBoundary(Quadrat(0, 0, 10), {Quadrat(2, 2, 1)}), true,
         0, 0, 10, 10},
        {"collection: its first ring",
         sim::MakeCollection({sim::MakePoint(-50, -50), Quadrat(0, 0, 1), Quadrat(5, 5, 1)}), true,
         0, 0, 1, 1},
        {"point: zero size", sim::MakePoint(3, 4, 9), true, 3, 4, 3, 4},
        {"points of a collection without rings",
         sim::MakeCollection({sim::MakePoint(3, 4), sim::MakeTextPoint({-1, 7}, "A", 0),
                              sim::MakeOrientedPoint({2, 0}, 1, 1)}),
         true, -1, 0, 3, 7},
        {"composite polygon with an arc bulging beyond its ends",
         sim::MakeCompositePolygon(
             {sim::MakeArc({10, 0}, {-10, 0}, {0, 0}, false), sim::MakeLine({-10, 0}, {10, 0})}),
         true, -10, 0, 10, 10},
        {"polyline: lines do not count", sim::MakePolyline({{0, 0}, {1, 1}}), false, U, U, U, U},
        {"line", sim::MakeLine({0, 0}, {1, 1}), false, U, U, U, U},
        {"empty collection", sim::MakeCollection({}), false, U, U, U, U},
    };
    for (const MBRFall& f : Faelle) {
        double r0 = U, h0 = U, r1 = U, h1 = U;
        // Each case geometry is wrapped as a host automation object. The call fills the four
        // references and returns whether it found an extent.
        EXPECT_EQ(BerechneGeometrieMBR(ole::Dispatch(sim::MakeGeometryObject(f.G)), r0, h0, r1, h1),
                  f.Ergebnis)
            << f.Name;
        EXPECT_NEAR(r0, f.RechtsMin, 1e-9) << f.Name;
        EXPECT_NEAR(h0, f.HochMin, 1e-9) << f.Name;
        EXPECT_NEAR(r1, f.RechtsMax, 1e-9) << f.Name;
        EXPECT_NEAR(h1, f.HochMax, 1e-9) << f.Name;
    }
}

TEST(BerechneGeometrieMBR, HostErrorPropagates) {
    // A Boundary with no exterior makes the host call fail, and an empty Dispatch fails as well;
    // both surface as ole::ComError.
    sim::Geometry kaputt;
    kaputt.Type = sim::GeometryType::Boundary; // without exterior
    double r0 = 0, h0 = 0, r1 = 0, h1 = 0;
    EXPECT_THROW(
        BerechneGeometrieMBR(ole::Dispatch(sim::MakeGeometryObject(kaputt)), r0, h0, r1, h1),
        ole::ComError);
    EXPECT_THROW(BerechneGeometrieMBR(ole::Dispatch(), r0, h0, r1, h1), ole::ComError);
}

// The extent as the full loader gives it: every vertex snapped into a point array
// (tolerance 0.01) and every ring stored with its area and orientation.
struct Ausdehnung {
    bool Ergebnis = false;
    double RechtsMin = 0, HochMin = 0, RechtsMax = 0, HochMax = 0;
    // The message of the kv::Error the call threw; empty when it returned normally.
    std::optional<std::string> Fehler;
};

// Runs the whole TComLoaderStruktur with a fresh point array (tolerance 0.01) and polygon array.
// It reads back the rectangle of the first polygon if a ring was stored, else the extent of the
// point array, else it returns false. Only that first polygon counts, in line with the first-ring
// rule.
Ausdehnung MitVollemLader(const ole::Dispatch& g) {
    Ausdehnung a;
    TComLoaderStruktur Loader(nullptr);
    TPunktArray Punkte(sizeof(TPunktArrayPunkt), 10, 0.01);
    TPolyArray Polys(sizeof(TPolyArrayPoly), 10);
    Polys.SetPunktArray(&Punkte);
    Loader.SetPolyArray(&Polys);
    Loader.SetPunktArray(&Punkte);
    try {
        Loader.Load(g, 1);
    } catch (const kv::Error& e) {
        a.Fehler = e.what();
        return a;
    }
    if (Polys.ArrayGr() >= 1) {
        const TPolyArrayPoly& p = Polys.Poly(1);
        return {true, p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax, {}};
    }
    if (Punkte.ArrayGr() >= 1)
        return {true, Punkte.RechtsMin(), Punkte.HochMin(), Punkte.RechtsMax(), Punkte.HochMax(),
                {}};
    return a;
}

// Turns exceptions into the message just as MitVollemLader does, so the two results compare with
// EXPECT_EQ.
Ausdehnung MitMBR(const ole::Dispatch& g) {
    Ausdehnung a;
    try {
        a.Ergebnis = BerechneGeometrieMBR(g, a.RechtsMin, a.HochMin, a.RechtsMax, a.HochMax);
    } catch (const kv::Error& e) {
        a.Fehler = e.what();
    }
    return a;
}

// Equal, NaN and the sign of zero included: the same value bit for bit where the
// snapping of the full loader could have moved anything.
void ErwarteGleich(double a, double b, const char* Was) {
    // EXPECT_EQ alone fails on two NaNs and passes -0.0 against 0.0. So NaN is tested on its own
    // and the sign bit is always compared.
    if (std::isnan(a) || std::isnan(b))
        EXPECT_TRUE(std::isnan(a) && std::isnan(b)) << Was;
    else
        EXPECT_EQ(a, b) << Was;
    EXPECT_EQ(std::signbit(a), std::signbit(b)) << Was;
}

// The extent needs no snapping: it gives what the full loader gives, also where
// vertices snap onto each other, rings are reversed, holes are chained or the
// loading fails.
TEST(BerechneGeometrieMBR, AgreesWithTheFullLoader) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Several vertices lie within 0.01 of a neighbour, for example (100.004, 100.003) next to
    // (100, 100), where the full loader's snapping could merge them.
    const sim::Geometry Nah = sim::MakePolygon({{100, 100},
                                                {100.004, 100.003},
                                                {110, 100},
                                                {110.006, 109.995},
                                                {110, 110},
                                                {100.002, 110},
                                                {100, 100}});
    // Only the case whose name ends with "the index error" is expected to fail. The other cases
    // must give the same extent or the same false as the full loader, including the NaN cases.
    const struct {
        const char* Name;
        sim::Geometry G;
    } Faelle[] = {
        {"vertices within the snap tolerance", Nah},
        {"counter-clockwise ring, reversed", sim::MakePolygon({{0, 0}, {0, 5}, {-3, 5}, {-3, 0}})},
        {"boundary with two holes",
         sim::MakeBoundary(Quadrat(0, 0, 10), {Quadrat(2, 2, 1), Quadrat(5, 5, 1)})},
        {"points snapping onto each other",
         sim::MakeCollection(
             {sim::MakePoint(1, 1), sim::MakePoint(1.009, 0.995), sim::MakePoint(0.996, 1.004)})},
        {"point first, ring second",
         sim::MakeCollection(
             {sim::MakePoint(-5, -5), sim::MakePoint(1.004, 1.004), Quadrat(1, 1, 2)})},
        {"composite polygon with a clockwise arc",
         sim::MakeCompositePolygon(
             {sim::MakeLine({0, 0}, {10, 0}), sim::MakeArc({10, 0}, {0, 0}, {5, 0}, true)})},
        {"rotated rectangle", sim::MakeRectangle({3, 4}, 2, 1, 30)},
        {"hole of an exterior that gave no ring: the index error",
         sim::MakeBoundary(sim::MakePolyline({{0, 0}, {1, 1}}), {Quadrat(0, 0, 1)})},
        {"a vertex without coordinates", sim::MakePolygon({{nan, 0}, {1, 1}, {2, 0}, {nan, 0}})},
        {"a point without coordinates",
         sim::MakeCollection({sim::MakePoint(nan, nan), sim::MakePoint(1, 2)})},
        {"a later member of a composite ring beginning without coordinates",
         sim::MakeCompositePolygon({sim::MakeLine({0, 0}, {4, 0}),
                                    sim::MakePolyline({{nan, nan}, {4, 3}, {nan, 9}, {0, 0}})})},
        {"zeros of either sign: the first one delivered stays",
         sim::MakePolygon({{-0.0, 1}, {0.0, -0.0}, {2, 0.0}, {-0.0, 1}})},
        {"composite polygon whose ring begins with a point",
         sim::MakeCompositePolygon(
             {sim::MakePoint(5, 6), sim::MakeLine({5, 6}, {8, 9}), sim::MakeLine({8, 9}, {5, 6})})},
        {"hole of a ring within a collection",
         sim::MakeCollection(
             {Quadrat(0, 0, 4),
              sim::MakeBoundary(sim::MakePolyline({{0, 0}, {1, 1}}), {Quadrat(1, 1, 1)})})},
    };
    // A call that failed halfway through a composite ring, after its first member: what it
    // leaves behind must not reach the next call.
    sim::Geometry Kaputt;
    Kaputt.Type = sim::GeometryType::Boundary; // without exterior
    const ole::Dispatch Abgebrochen(sim::MakeGeometryObject(
        sim::MakeCompositePolygon({sim::MakeLine({-70, -80}, {90, 95}), Kaputt})));
    for (const auto& f : Faelle) {
        SCOPED_TRACE(f.Name);
        const ole::Dispatch g(sim::MakeGeometryObject(f.G));
        const Ausdehnung Voll = MitVollemLader(g);
        // Run before every case rather than once, so each case follows a freshly failed call.
        ASSERT_TRUE(MitMBR(Abgebrochen).Fehler.has_value());
        // Two calls per case: equal answers show that the first call left nothing behind that
        // changes the second.
        for (const Ausdehnung& Schnell : {MitMBR(g), MitMBR(g)}) {
            EXPECT_EQ(Schnell.Fehler, Voll.Fehler);
            EXPECT_EQ(Schnell.Fehler.has_value(), std::string(f.Name).ends_with("the index error"));
            EXPECT_EQ(Schnell.Ergebnis, Voll.Ergebnis);
            // Coordinates are compared only where the full loader found an extent.
            if (!Voll.Ergebnis) continue;
            ErwarteGleich(Schnell.RechtsMin, Voll.RechtsMin, "RechtsMin");
            ErwarteGleich(Schnell.HochMin, Voll.HochMin, "HochMin");
            ErwarteGleich(Schnell.RechtsMax, Voll.RechtsMax, "RechtsMax");
            ErwarteGleich(Schnell.HochMax, Voll.HochMax, "HochMax");
        }
    }
}

// A polygon of the host that, asked for its vertex list, first has the extent of another
// geometry computed: a host call that comes back into the extent while a ring is half read.
class TZurueckRufer : public ole::AutoObject, public host::DGMPolygonGeometry {
public:
    // Wraps a host polygon built from Polygon and keeps Anderes as a second host object. Its one
    // automation member, Type, reports PolygonGeometry.
    TZurueckRufer(const sim::Geometry& Polygon, const sim::Geometry& Anderes)
        : AutoObject(Table()),
          FPolygon(ole::Dispatch(sim::MakeGeometryObject(Polygon)).As<host::DGMPolygonGeometry>()),
          FAnderes(sim::MakeGeometryObject(Anderes)) {}

    // Runs the extent of Anderes first and keeps it in Innen, while the outer extent call is
    // waiting for this vertex list.
    ole::HRESULT get_Points(ole::ComPtr<host::DGMPoints>& value) override {
        Innen = MitMBR(FAnderes);
        return FPolygon->get_Points(value);
    }
    Ausdehnung Innen;

protected:
    // DGMPolygonGeometry queries get this object, so its get_Points is the one called. All other
    // interfaces are left to AutoObject.
    void* FindInterface(const ole::Guid& iid) override {
        if (iid == host::DGMPolygonGeometry::IID)
            return static_cast<host::DGMPolygonGeometry*>(this);
        return AutoObject::FindInterface(iid);
    }

private:
    // A function-local static, built on first use and shared by all instances.
    static const ole::MemberTable& Table() {
        static const ole::Members<TZurueckRufer> table{
            {.Name = "Type", .Id = 1, .Get = [](TZurueckRufer&, ole::Args&) -> ole::Variant {
                 return "PolygonGeometry";
             }}};
        return table;
    }
    ole::ComPtr<host::DGMPolygonGeometry> FPolygon;
    ole::Dispatch FAnderes;
};

TEST(BerechneGeometrieMBR, AHostCallComingBackKeepsBothExtentsApart) {
    // Anderes is a 30 by 30 square at (100, 200) with two holes, so the nested call reads rings of
    // its own. The outer square at (-4, -3), side 2, must still come out as -4..-2 by -3..-1, and
    // the nested one as 100..130 by 200..230.
    const sim::Geometry Anderes =
        sim::MakeBoundary(Quadrat(100, 200, 30), {Quadrat(105, 205, 5), Quadrat(110, 210, 5)});
    auto Rufer = ole::Make<TZurueckRufer>(Quadrat(-4, -3, 2), Anderes);
    const Ausdehnung Aussen = MitMBR(ole::Dispatch(Rufer.Get()));
    ASSERT_FALSE(Aussen.Fehler.has_value()) << *Aussen.Fehler;
    ASSERT_TRUE(Aussen.Ergebnis);
    EXPECT_EQ(Aussen.RechtsMin, -4);
    EXPECT_EQ(Aussen.HochMin, -3);
    EXPECT_EQ(Aussen.RechtsMax, -2);
    EXPECT_EQ(Aussen.HochMax, -1);
    ASSERT_TRUE(Rufer->Innen.Ergebnis);
    EXPECT_EQ(Rufer->Innen.RechtsMin, 100);
    EXPECT_EQ(Rufer->Innen.HochMin, 200);
    EXPECT_EQ(Rufer->Innen.RechtsMax, 130);
    EXPECT_EQ(Rufer->Innen.HochMax, 230);
}

// Calls share one kept polygon array; calls that meet it in use (other threads here)
// take their own. Long vertex lists go past the prepared index arguments.
TEST(BerechneGeometrieMBR, CallsAtOnceAndLongVertexListsKeepTheirOwnExtent) {
    // n vertices on a curve near (x, 0), with radii varied by i % 7 and i % 5, closed by repeating
    // the first vertex.
    auto Vieleck = [](int n, double x) {
        std::vector<sim::Point3> p;
        for (int i = 0; i < n; ++i)
            p.push_back(
                {x + std::cos(i * 0.001) * (1 + i % 7), std::sin(i * 0.001) * (1 + i % 5), 0});
        p.push_back(p.front());
        return sim::MakePolygon(p);
    };
    auto Erwartet = [&](int n, double x) {
        return MitVollemLader(ole::Dispatch(sim::MakeGeometryObject(Vieleck(n, x))));
    };
    std::vector<std::thread> faeden;
    // Each thread counts mismatches in its own slot, so no locking is needed. The counts are read
    // only after every join.
    std::vector<int> fehler(4, 0);
    for (int t = 0; t < 4; ++t)
        faeden.emplace_back([&, t] {
            // Threads 0 to 3 use 40, 1040, 2040 and 3040 vertices at x offsets 0, 100, 200 and
            // 300, so short and long lists run at the same time.
            const int n = 40 + 1000 * t;
            // Each thread computes its expected extent with the full loader and builds its own
            // geometry object.
            const Ausdehnung soll = Erwartet(n, 100.0 * t);
            const ole::Dispatch g(sim::MakeGeometryObject(Vieleck(n, 100.0 * t)));
            // 300 calls per thread make overlapping calls likely.
            for (int k = 0; k < 300; ++k) {
                const Ausdehnung ist = MitMBR(g);
                if (!ist.Ergebnis || ist.RechtsMin != soll.RechtsMin ||
                    ist.HochMin != soll.HochMin || ist.RechtsMax != soll.RechtsMax ||
                    ist.HochMax != soll.HochMax)
                    ++fehler[static_cast<std::size_t>(t)];
            }
        });
    for (auto& f : faeden) f.join();
    EXPECT_EQ(fehler, std::vector<int>(4, 0));

    // 5000 vertices, more than any thread used, checked against the full loader once no other call
    // is running.
    const Ausdehnung lang = MitMBR(ole::Dispatch(sim::MakeGeometryObject(Vieleck(5000, 0))));
    const Ausdehnung voll = Erwartet(5000, 0);
    ASSERT_TRUE(lang.Ergebnis);
    EXPECT_EQ(lang.RechtsMin, voll.RechtsMin);
    EXPECT_EQ(lang.HochMin, voll.HochMin);
    EXPECT_EQ(lang.RechtsMax, voll.RechtsMax);
    EXPECT_EQ(lang.HochMax, voll.HochMax);
}

} // namespace
