// BerechneGeometrieMBR: the extent the parcel search takes from a found feature's geometry.
#include "geometry/ComLoaderStruktur.h"
#include "simhost/ComGeometry.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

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
    const double U = -1; // values left unchanged
    const MBRFall Faelle[] = {
        {"polygon", Quadrat(450000, 5200000, 20), true, 450000, 5200000, 450020, 5200020},
        {"rectangle", sim::MakeRectangle({10, 20}, 4, 3, 90), true, 7, 20, 10, 24},
        {"boundary: its exterior", sim::MakeBoundary(Quadrat(0, 0, 10), {Quadrat(2, 2, 1)}), true, 0,
         0, 10, 10},
        {"collection: its first ring",
         sim::MakeCollection({sim::MakePoint(-50, -50), Quadrat(0, 0, 1), Quadrat(5, 5, 1)}), true, 0,
         0, 1, 1},
        {"point: zero size", sim::MakePoint(3, 4, 9), true, 3, 4, 3, 4},
        {"points of a collection without rings",
         sim::MakeCollection({sim::MakePoint(3, 4), sim::MakeTextPoint({-1, 7}, "A", 0),
                              sim::MakeOrientedPoint({2, 0}, 1, 1)}),
         true, -1, 0, 3, 7},
        {"composite polygon with an arc bulging beyond its ends",
         sim::MakeCompositePolygon({sim::MakeArc({10, 0}, {-10, 0}, {0, 0}, false),
                                    sim::MakeLine({-10, 0}, {10, 0})}),
         true, -10, 0, 10, 10},
        {"polyline: lines do not count", sim::MakePolyline({{0, 0}, {1, 1}}), false, U, U, U, U},
        {"line", sim::MakeLine({0, 0}, {1, 1}), false, U, U, U, U},
        {"empty collection", sim::MakeCollection({}), false, U, U, U, U},
    };
    for (const MBRFall& f : Faelle) {
        double r0 = U, h0 = U, r1 = U, h1 = U;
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
    sim::Geometry kaputt;
    kaputt.Type = sim::GeometryType::Boundary; // without exterior
    double r0 = 0, h0 = 0, r1 = 0, h1 = 0;
    EXPECT_THROW(BerechneGeometrieMBR(ole::Dispatch(sim::MakeGeometryObject(kaputt)), r0, h0, r1, h1),
                 ole::ComError);
    EXPECT_THROW(BerechneGeometrieMBR(ole::Dispatch(), r0, h0, r1, h1), ole::ComError);
}

} // namespace
