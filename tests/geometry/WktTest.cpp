#include "geometry/Wkt.h"

#include "geometry/BogenSchritte.h"
#include "geometry/Geometrie.h"

#include "platform/base/Error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

using namespace kv;

namespace {

constexpr double pi = std::numbers::pi;

class WktTest : public ::testing::Test {
protected:
    TPunktArray punkte{sizeof(TPunktArrayPunkt), 10, 0};
    TArray boegen{sizeof(TBogenTabEintrag), 500};
    TPolyArray polys{sizeof(TPolyArrayPoly), 10};

    void SetUp() override {
        polys.SetPunktArray(&punkte);
        polys.SetBogenTab(&boegen);
    }
    int Lade(const std::string& wkt) { return LadeWktPolygon(LiesWktPolygon(wkt), polys, 1); }
    double Signiert(int i) const {
        return polys.BerechneFlaecheDrehung(polys.Poly(i).Anfang, polys.Poly(i).Ende, true);
    }
};

} // namespace

TEST_F(WktTest, RingsAndCurvesGiveTheirSignedArea) {
    struct Fall {
        const char* wkt;
        double signiert;
    };
    const Fall faelle[] = {
        {"POLYGON((0 0,0 1,1 1,1 0,0 0))", -1},
        {"polygon ( ( 0 0 , 1 0 , 1 1 , 0 1 , 0 0 ) )", 1},
        {"LINEARRING(0 0,0 2,2 2,2 0,0 0)", -4},
        {"(0 0,3 0,0 4,0 0)", 6},
        {"CURVEPOLYGON(COMPOUNDCURVE((-1 0,-1 -1,1 -1,1 0),CIRCULARSTRING(1 0,0 1,-1 0)))",
         2 + pi / 2},
        // A clockwise arc of radius 1.25 about (0, 0.75) cuts a circular segment off.
        {"CURVEPOLYGON(COMPOUNDCURVE((-1 0,-1 -1,1 -1,1 0),CIRCULARSTRING(1 0,0 -0.5,-1 0)))",
         2 - (1.5625 * std::asin(0.8) - 0.75)},
        {"CIRCULARSTRING(1 0,0 1,-1 0,0 -1,1 0)", pi},
        {"CIRCULARSTRING(1 0,0 -1,-1 0,0 1,1 0)", -pi},
        {"CIRCULARSTRING(1 0,-1 0,1 0)", pi}, // a whole circle in one arc
        // More than a half circle in one arc: three quarters of the disc plus a triangle.
        {"COMPOUNDCURVE((0 1,1 0),CIRCULARSTRING(1 0,-1 0,0 1))", -(0.5 + 3 * pi / 4)},
    };
    for (const auto& f : faelle) {
        polys.Clear();
        const int i = Lade(f.wkt);
        EXPECT_NEAR(Signiert(i), f.signiert, 1e-9) << f.wkt;
        EXPECT_NEAR(polys.Poly(i).Flaeche, std::abs(f.signiert), 1e-9) << f.wkt;
    }
}

TEST_F(WktTest, PolygonWithTwoHolesIsChainedLikeABoundary) {
    const int aussen = Lade("POLYGON((0 0,0 10,10 10,10 0,0 0),(1 1,3 1,3 3,1 3,1 1),"
                            "(5 5,8 5,8 8,5 8,5 5))");
    ASSERT_EQ(aussen, 1);
    ASSERT_EQ(polys.ArrayGr(), 3);
    EXPECT_EQ(polys.Poly(1).LochIndex, 2);
    EXPECT_EQ(polys.Poly(2).LochIndex, -3);
    EXPECT_EQ(polys.Poly(2).MutterIndex, 1);
    EXPECT_EQ(polys.Poly(3).LochIndex, cLochEnde);
    EXPECT_EQ(polys.Poly(3).MutterIndex, 1);
    EXPECT_DOUBLE_EQ(polys.Poly(1).Flaeche, 100 - 4 - 9);
    EXPECT_DOUBLE_EQ(polys.Poly(3).Flaeche, 9);
    EXPECT_EQ(polys.Poly(1).RechtsMax, 10);
    EXPECT_EQ(polys.Poly(2).HochMin, 1);
    // The closing vertex shares the first point, which is stored once.
    EXPECT_EQ(punkte.ArrayGr(), 12);
    EXPECT_EQ(punkte.Punkt(1).Zaehler, 2);
}

TEST_F(WktTest, QuarterArcOfRadiusTenIsStrokedInto78Vertices) {
    const int i = Lade("CURVEPOLYGON(COMPOUNDCURVE((0 0,10 0),"
                       "CIRCULARSTRING(10 0,7.0710678118654755 7.0710678118654755,0 10),"
                       "(0 10,0 0)))");
    const auto& p = polys.Poly(i);
    ASSERT_EQ(p.Ende - p.Anfang + 1, 2 + 78 + 2);
    for (int pos = p.Anfang; pos <= p.Ende; ++pos) {
        const int b = polys.PunktTab().Item<TPunktTabEintrag>(pos).BogenIndex;
        const bool imBogen = pos >= p.Anfang + 1 && pos <= p.Anfang + 79;
        EXPECT_EQ(b, imBogen ? 1 : 0) << pos;
    }
    EXPECT_TRUE(p.HatArc);
    const auto& bogen = boegen.Item<TBogenTabEintrag>(1);
    EXPECT_NEAR(bogen.Radius, 10, 1e-12);
    EXPECT_NEAR(bogen.MittelRechts, 0, 1e-12);
    EXPECT_EQ(bogen.Richtung, 1);
    EXPECT_FALSE(bogen.GroesserPi);
    EXPECT_NEAR(Signiert(i), 25 * pi, 1e-9);
}

// A closed CIRCULARSTRING (start = end) is deliberately the whole circle through its
// middle point; read literally its sweep would be 0 and its area 0.
TEST_F(WktTest, ClosedArcIsDeliberatelyAFullCircle) {
    const int i = Lade("CIRCULARSTRING (0 0, 0 20, 0 0)");
    EXPECT_NEAR(Signiert(i), 100 * pi, 1e-9);
    const auto& p = polys.Poly(i);
    EXPECT_EQ(p.Ende - p.Anfang + 1, 2 + 314); // trunc(360 / 1.146) stroke points
}

// Arcs that cannot be stroked are an arithmetic error, not a wrong area and not a
// hang: the step of a huge circle rounds to 0, and three nearly collinear points
// read the long way round, or a circle of radius 5e11, would need far more than
// cMaxBogenSchritte points.
TEST_F(WktTest, ArcsBeyondTheStrokeBoundAreArithmeticErrors) {
    const char* faelle[] = {
        "CIRCULARSTRING (0 0, 0 2e13, 0 0)",
        "CIRCULARSTRING (0 0, 0 1e12, 0 0)",
        "COMPOUNDCURVE (CIRCULARSTRING (0 0, 2000 0.000001, 1000 0), (1000 0, 0 0))",
    };
    for (const char* wkt : faelle) {
        polys.Clear();
        EXPECT_THROW(Lade(wkt), RechenFehler) << wkt;
        EXPECT_EQ(boegen.NumItems(), 0) << wkt;
    }
}

TEST(BogenSchritte, CountsStepsAndRefusesWhatCannotBeStroked) {
    struct Fall {
        double sweep, radius, toleranz;
        int n; // -1: RechenFehler
    };
    const Fall faelle[] = {
        {90, 10, 0.001, 78}, // the step is 2 acos(1 - t / 2r) = 1.146 degrees
        {360, 10, 0.001, 314},
        {0, 10, 0.001, 0},
        {360, 0.001, 0.01, 1}, // too small for the tolerance: steps of 360 degrees
        {360, 1e6, 0.001, 99345},
        {360, 5e11, 0.001, -1}, // about 8e6 points
        {360, 1e13, 0.001, -1}, // the step rounds to 0
        {360, 10, 0, -1},       // no tolerance: no step
        {std::nan(""), 10, 0.001, -1},
        {360, std::nan(""), 0.001, 1}, // no radius: steps of 360 degrees, as the loader always did
        {std::numeric_limits<double>::infinity(), 10, 0.001, -1},
    };
    for (const auto& f : faelle) {
        if (f.n < 0)
            EXPECT_THROW(BogenSchritte(f.sweep, f.radius, f.toleranz, "Test"), RechenFehler)
                << f.sweep << " " << f.radius << " " << f.toleranz;
        else
            EXPECT_EQ(BogenSchritte(f.sweep, f.radius, f.toleranz, "Test"), f.n)
                << f.sweep << " " << f.radius << " " << f.toleranz;
    }
}

TEST(Wkt, FaultsNameTheirColumn) {
    struct Fall {
        const char* wkt;
        const char* meldung;
    };
    const Fall faelle[] = {
        {"POLYGON((0 0,1 0,1 1))", "not closed"},
        {"POLYGON((0 0,1 0,1 1,0 0)", "expected ')' but the text ends"},
        {"POINT(1 2)", "unsupported geometry type 'POINT'"},
        {"POLYGON Z ((0 0 1,1 0 1,1 1 1,0 0 1))", "only two coordinates"},
        {"POLYGON((0 0 1,1 0 1,1 1 1,0 0 1))", "only two coordinates"},
        {"POLYGON EMPTY", "empty"},
        {"CIRCULARSTRING(0 0,1 1,2 0,0 0)", "odd number"},
        {"COMPOUNDCURVE((0 0,1 0),CIRCULARSTRING(2 0,3 1,0 0))", "does not start where"},
        {"POLYGON((0 0,1 0,1 1,0 0)) x", "unexpected text"},
        {"POLYGON((0 0,1 x,1 1,0 0))", "expected a number at column 16"},
        {"POLYGON((0 0,1 1e999,1 1,0 0))", "expected a number"},
        {"", "expected a geometry"},
    };
    for (const auto& f : faelle) {
        try {
            LiesWktPolygon(f.wkt);
            ADD_FAILURE() << "accepted: " << f.wkt;
        } catch (const Error& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(f.meldung), std::string::npos) << f.wkt << " -> " << text;
            EXPECT_NE(text.find("at column"), std::string::npos) << text;
        }
    }
}
