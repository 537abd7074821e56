#include "geometry/PolyArray.h"
#include "platform/base/Error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

using namespace kv;

namespace {

struct P {
    double r, h;
};

class PolyQueriesTest : public ::testing::Test {
protected:
    TPunktArray punkte{sizeof(TPunktArrayPunkt), 10, 0};
    TPolyArray polys{sizeof(TPolyArrayPoly), 10};

    void SetUp() override { polys.SetPunktArray(&punkte); }

    // Appends a ring given without its closing vertex and returns its index.
    int Ring(const std::vector<P>& v, std::int32_t loch = 0, std::int32_t mutter = -1) {
        TPolyArrayPoly p{};
        p.Anfang = polys.PunktTab().NumItems() + 1;
        for (const auto& e : v)
            polys.PunktTab().Add(
                TPunktTabEintrag{std::abs(punkte.InsertRechtsHoch(e.r, e.h)), 0, 0});
        polys.PunktTab().Add(polys.PunktTab().Get<TPunktTabEintrag>(p.Anfang));
        p.Ende = polys.PunktTab().NumItems();
        polys.BerechneMBR(p.Anfang, p.Ende, p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax);
        p.Flaeche = polys.BerechneFlaeche(p.Anfang, p.Ende, false);
        p.LochIndex = loch;
        p.MutterIndex = mutter;
        polys.InsertItem(p);
        return polys.ArrayGr();
    }
    static std::vector<P> Quadrat(double x, double y, double a) { // clockwise
        return {{x, y}, {x, y + a}, {x + a, y + a}, {x + a, y}};
    }
    static std::vector<P> Links(std::vector<P> v) { return {v.rbegin(), v.rend()}; }

    // An outer square 0..10 with the hole 4..6 chained to it.
    int QuadratMitLoch() {
        const int aussen = Ring(Quadrat(0, 0, 10), 2);
        Ring(Links(Quadrat(4, 4, 2)), cLochEnde, aussen);
        return aussen;
    }
};

TEST_F(PolyQueriesTest, PointInSquareReportsSideVertexAndEdge) {
    const int q = Ring(Quadrat(0, 0, 10)); // vertices 1..4, closing vertex 5
    struct Fall {
        double r, h;
        std::int32_t ergebnis;
        int pkt; // expected PktIndex on the boundary
    } faelle[] = {
        {5, 5, cInnerhalb, 0},     {15, 5, cAusserhalb, 0},
        {-0.5, 5, cAusserhalb, 0}, {0, 10, cAufLinie, 2},
        {10, 0, cAufLinie, 4},     {0, 0, cAufLinie, 5}, // first vertex: closing one
        {0, 5, cAufLinie, -2},     {5, 10, cAufLinie, -3},
        {10, 5, cAufLinie, -4},    {5, 0, cAufLinie, -5},
        {5, 1e-8, cAufLinie, -5},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.r << " " << f.h);
        EXPECT_EQ(polys.Innerhalb(f.r, f.h, 0, q, false), f.ergebnis);
        int part = 0, pkt = 0;
        EXPECT_EQ(polys.IstAufLinie(f.r, f.h, 0, q, part, pkt), f.ergebnis == cAufLinie);
        if (f.ergebnis == cAufLinie) {
            EXPECT_EQ(part, q);
            EXPECT_EQ(pkt, f.pkt);
        }
    }
    // The minimum distance widens the boundary.
    EXPECT_EQ(polys.Innerhalb(5, 9.95, 0.1, q, false), cAufLinie);
    EXPECT_EQ(polys.Innerhalb(5, 10.05, 0.1, q, false), cAufLinie);
    EXPECT_EQ(polys.Innerhalb(5, 9.8, 0.1, q, false), cInnerhalb);
}

TEST_F(PolyQueriesTest, HolesTurnInsideToOutsideAndTheirBoundaryDependsOnCanTouchHole) {
    const int q = QuadratMitLoch();
    EXPECT_EQ(polys.Innerhalb(5, 5, 0, q, false), cAusserhalb);
    EXPECT_EQ(polys.Innerhalb(2, 2, 0, q, false), cInnerhalb);
    EXPECT_EQ(polys.Innerhalb(4, 5, 0, q, false), cAufLinie);
    EXPECT_EQ(polys.Innerhalb(4, 5, 0, q, true), cInnerhalb);
    int part = 0, pkt = 0;
    EXPECT_FALSE(polys.IstAufLinie(4, 5, 0, q, part, pkt));
    EXPECT_TRUE(polys.IstAufLinie(10, 5, 0, q, part, pkt));
    EXPECT_EQ(pkt, -4);

    polys.SetIstBereinigt(true);
    EXPECT_EQ(polys.Suche(5, 5, false), -1);
    EXPECT_EQ(polys.Suche(2, 2, false), q);
    EXPECT_EQ(polys.Suche(4, 5, true), q);
    EXPECT_EQ(polys.Suche(4, 5, false), -1);
}

TEST_F(PolyQueriesTest, NestedOuterRingsUntilTheInnerOneIsAssignedAsHole) {
    const int gross = Ring(Quadrat(0, 0, 10));
    const int klein = Ring(Quadrat(2, 2, 3));
    EXPECT_EQ(polys.Suche(3, 3, false), klein); // smallest containing one
    EXPECT_EQ(polys.Suche(8, 8, false), gross);

    TPolyArrayPoly p = polys.Poly(klein);
    p.LochIndex = cLochEnde; // a hole whose outer polygon is not yet known
    p.MutterIndex = -1;
    p.Flaeche = 9;
    polys.SetItem(p, klein);
    polys.BereinigeHoles();
    EXPECT_TRUE(polys.IstBereinigt());
    EXPECT_EQ(polys.Poly(gross).LochIndex, klein);
    EXPECT_EQ(polys.Poly(klein).MutterIndex, gross);
    EXPECT_EQ(polys.Poly(klein).LochIndex, cLochEnde);
    EXPECT_DOUBLE_EQ(polys.Poly(gross).Flaeche, 91);
    EXPECT_EQ(polys.Suche(3, 3, false), -1);
    EXPECT_EQ(polys.Suche(8, 8, false), gross);
}

TEST_F(PolyQueriesTest, BereinigeHolesAppendsToTheEndOfTheChain) {
    const int aussen = Ring(Quadrat(0, 0, 20));
    const int l1 = Ring(Links(Quadrat(2, 2, 2)), cLochEnde);
    const int l2 = Ring(Links(Quadrat(10, 10, 2)), cLochEnde);
    const int fremd = Ring(Links(Quadrat(30, 30, 2)), cLochEnde); // lies in nothing
    polys.BereinigeHoles();
    EXPECT_EQ(polys.Poly(aussen).LochIndex, l1);
    EXPECT_EQ(polys.Poly(l1).LochIndex, -l2);
    EXPECT_EQ(polys.Poly(l2).LochIndex, cLochEnde);
    EXPECT_EQ(polys.Poly(fremd).MutterIndex, -1);
    EXPECT_DOUBLE_EQ(polys.Poly(aussen).Flaeche, 400 - 8);
    EXPECT_EQ(polys.Innerhalb(11, 11, 0, aussen, false), cAusserhalb);
}

TEST_F(PolyQueriesTest, EmptyArrayAndBoundaryPoints) {
    polys.SucheMinMax(1, 1, 0);
    EXPECT_EQ(polys.GetErgebnisItem(1), 0);
    EXPECT_EQ(polys.Suche(1, 1, false), -1);
    EXPECT_EQ(polys.SucheNichtAussen(1, 1), -1);

    const int q = Ring(Quadrat(0, 0, 10));
    // On the rectangle's border: no strict candidate, but one for SucheNichtAussen.
    EXPECT_EQ(polys.Suche(5, 10, false), -1);
    EXPECT_EQ(polys.SucheNichtAussen(5, 10), q);
    EXPECT_EQ(polys.SucheNichtAussen(5, 11), -1);
    // Excluded rings are no candidates, except for SucheNichtAussen.
    TPolyArrayPoly p = polys.Poly(q);
    p.LochIndex = -999999993;
    polys.SetItem(p, q);
    polys.SucheMinMax(5, 5, 0);
    EXPECT_EQ(polys.GetErgebnisItem(1), 0);
    polys.SucheMinMax(5, 5, 0);
    EXPECT_EQ(polys.GetErgebnisItemNichtAussen(1), q);
    EXPECT_EQ(polys.SucheMitFehler(5, 5, false), -1); // not yet bereinigt
}

TEST_F(PolyQueriesTest, ToleranceWidensTheCandidateRectangles) {
    const int q = Ring(Quadrat(0, 0, 10));
    polys.SucheMinMax(10.05, 5, 0);
    EXPECT_EQ(polys.GetErgebnisItem(1), 0);
    polys.SucheMinMax(10.05, 5, 0.1);
    EXPECT_EQ(polys.GetErgebnisItem(1), q);
    EXPECT_EQ(polys.SucheToleranz(9.99, 5, 0.1), q); // not bereinigt: exact containment
    polys.SetIstBereinigt(true);
    EXPECT_EQ(polys.SucheToleranz(9.99, 5, 0.1), -1); // within the tolerance of the boundary
    EXPECT_EQ(polys.SucheToleranz(5, 5, 0.1), q);
}

// The snapshot of a search series must give the scan's candidates in the scan's order.
TEST_F(PolyQueriesTest, SearchSeriesMeetsTheSameCandidatesInTheSameOrder) {
    std::mt19937 zufall(7);
    std::uniform_real_distribution<double> ort(0, 100), groesse(0.5, 30);
    for (int i = 0; i < 300; ++i) {
        const double x = ort(zufall), y = ort(zufall);
        // A few equal eastings, so that runs of equal keys occur.
        const double a = (i % 7 == 0) ? 5 : groesse(zufall);
        Ring(Quadrat(i % 11 == 0 ? 20 : x, y, i % 50 == 0 ? 150 : a), i % 13 == 0 ? -999999993 : 0);
    }
    auto liste = [&](double r, double h, bool nichtAussen) {
        std::vector<int> l;
        polys.SucheMinMax(r, h, 0);
        for (int pos = 1;; ++pos) {
            const int c =
                nichtAussen ? polys.GetErgebnisItemNichtAussen(pos) : polys.GetErgebnisItem(pos);
            if (c == 0) break;
            l.push_back(c);
        }
        return l;
    };
    std::vector<P> orte;
    for (int i = 0; i < 400; ++i) orte.push_back({ort(zufall), ort(zufall)});
    orte.push_back({25, 50}); // on the easting of many rectangle borders
    orte.push_back({-5, 50});
    std::vector<std::vector<int>> ohne;
    for (const auto& o : orte)
        for (bool na : {false, true}) ohne.push_back(liste(o.r, o.h, na));
    std::vector<int> sucheOhne;
    for (const auto& o : orte) sucheOhne.push_back(polys.Suche(o.r, o.h, false));

    TPolyArray::TSuchSerie serie(polys);
    std::size_t k = 0;
    for (const auto& o : orte)
        for (bool na : {false, true})
            EXPECT_EQ(liste(o.r, o.h, na), ohne[k++]) << o.r << " " << o.h;
    for (std::size_t i = 0; i < orte.size(); ++i)
        EXPECT_EQ(polys.Suche(orte[i].r, orte[i].h, false), sucheOhne[i]);
    // Incremental reading stops early and continues where it stopped.
    polys.SucheMinMax(50, 50, 0);
    const int erster = polys.GetErgebnisItem(1);
    EXPECT_EQ(polys.GetErgebnisItem(1), erster);
    const int zweiter = polys.GetErgebnisItem(2);
    const auto voll = liste(50, 50, false);
    ASSERT_GE(voll.size(), 2u);
    EXPECT_EQ(erster, voll[0]);
    EXPECT_EQ(zweiter, voll[1]);
}

// NaN and infinite coordinates (the loader lets NaN vertices through, and the hole
// step of polygon building searches at them) answer in a series exactly as the scan
// does; a NaN must never be turned into a grid cell.
TEST_F(PolyQueriesTest, SearchSeriesAnswersNonFiniteCoordinatesLikeTheScan) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 80; ++i) Ring(Quadrat(i % 9 * 10, i / 9 * 10, 12));
    Ring({{5, 5}, {nan, 7}, {9, 9}});           // a rectangle of NaN
    Ring({{0, 0}, {inf, 0}, {inf, 5}, {0, 5}}); // a rectangle reaching infinity
    const P orte[] = {{nan, 5}, {5, nan},  {nan, nan}, {inf, 2},   {-inf, 2},
                      {2, inf}, {2, -inf}, {inf, inf}, {inf, nan}, {45, 45}};
    auto antworten = [&](const P& o) {
        std::vector<int> a;
        for (bool nichtAussen : {false, true}) {
            polys.SucheMinMax(o.r, o.h, 0);
            for (int pos = 1;; ++pos) {
                const int c = nichtAussen ? polys.GetErgebnisItemNichtAussen(pos)
                                          : polys.GetErgebnisItem(pos);
                a.push_back(c);
                if (c == 0) break;
            }
        }
        a.push_back(polys.Suche(o.r, o.h, false));
        a.push_back(polys.SucheNichtAussen(o.r, o.h));
        return a;
    };
    std::vector<std::vector<int>> scan;
    for (const auto& o : orte) scan.push_back(antworten(o));
    EXPECT_EQ(scan[0].back(), -1);
    TPolyArray::TSuchSerie serie(polys);
    for (std::size_t i = 0; i < std::size(orte); ++i)
        EXPECT_EQ(antworten(orte[i]), scan[i]) << orte[i].r << " " << orte[i].h;
}

TEST_F(PolyQueriesTest, InsertingEndsAnIncrementalSearch) {
    Ring(Quadrat(0, 0, 10));
    polys.SucheMinMax(5, 5, 0);
    Ring(Quadrat(1, 1, 8));
    EXPECT_EQ(polys.GetErgebnisItem(1), 0);
}

TEST_F(PolyQueriesTest, SegmentCrossingsWithBoundaryAndHoles) {
    const int q = QuadratMitLoch();
    double r = 0, h = 0;
    ASSERT_TRUE(polys.SucheSchnittpunkt(q, -5, 5, 15, 5, r, h));
    EXPECT_DOUBLE_EQ(r, 0);
    EXPECT_DOUBLE_EQ(h, 5);
    ASSERT_TRUE(polys.SucheSchnittpunkt(q, 15, 5, -5, 5, r, h));
    EXPECT_DOUBLE_EQ(r, 10);
    ASSERT_TRUE(polys.SucheSchnittpunkt(q, 5, 5, 5, 9, r, h)); // from inside the hole
    EXPECT_DOUBLE_EQ(h, 6);
    EXPECT_FALSE(polys.SucheSchnittpunkt(q, -5, 5, 0, 5, r, h)); // ends on the edge
    EXPECT_FALSE(polys.SucheSchnittpunkt(q, 1, 1, 3, 3, r, h));
    EXPECT_FALSE(polys.SucheSchnittpunkt(q, 0, -1, 0, 11, r, h)); // collinear with an edge
}

TEST_F(PolyQueriesTest, SelfCrossingRing) {
    const int fliege = Ring({{0, 0}, {0, 10}, {10, 0}, {10, 10}});
    double r = 0, h = 0;
    ASSERT_TRUE(polys.InnererSchnittpunkt(fliege, r, h));
    EXPECT_NEAR(r, 5, 1e-9);
    EXPECT_NEAR(h, 5, 1e-9);
    EXPECT_FALSE(polys.InnererSchnittpunkt(Ring(Quadrat(20, 0, 5)), r, h));
    // Touching at a shared point is no crossing.
    EXPECT_FALSE(
        polys.InnererSchnittpunkt(Ring({{0, 0}, {0, 4}, {2, 2}, {4, 4}, {4, 0}, {2, 2}}), r, h));
}

TEST_F(PolyQueriesTest, LabelPoints) {
    const int q = Ring(Quadrat(100, 200, 10));
    double r = 0, h = 0;
    ASSERT_TRUE(polys.FindeZentrumOptimal(q, 0, 1, r, h));
    EXPECT_DOUBLE_EQ(r, 106);
    EXPECT_DOUBLE_EQ(h, 206);
    EXPECT_FALSE(polys.FindeZentrumOptimal(q, 0, 17, r, h)); // 6 * 17 > 100
    EXPECT_FALSE(polys.FindeZentrumOptimal(q, 1, 1, r, h));  // MaxTeiler below the first pass

    ASSERT_TRUE(polys.FindeZentrum(q, 1, r, h));
    EXPECT_DOUBLE_EQ(r, 101.1); // next to the first edge, on its right
    EXPECT_DOUBLE_EQ(h, 205);
    EXPECT_FALSE(polys.FindeZentrum(q, 6, r, h)); // no point 6 from every edge

    // An L shape: the coarse grids miss it, a finer one finds a point in the arm.
    const int l = Ring({{0, 0}, {0, 10}, {1, 10}, {1, 1}, {10, 1}, {10, 0}});
    ASSERT_TRUE(polys.FindeZentrumOptimal(l, 0, 0.2, r, h));
    EXPECT_EQ(polys.Innerhalb(r, h, 0.2, l, false), cInnerhalb);
    // A ring with a repeated point has an edge of length 0: no point, no exception.
    const int doppelt = Ring({{0, 0}, {0, 0}, {0, 10}, {10, 10}, {10, 0}});
    EXPECT_FALSE(polys.FindeZentrum(doppelt, 1, r, h));
}

// Only arithmetic failures mean "no label point"; a wrong index or a missing point
// array is the caller's fault and is reported.
TEST_F(PolyQueriesTest, LabelPointSearchesPassOnFaultsOtherThanArithmetic) {
    const int q = Ring(Quadrat(0, 0, 10));
    double r = 0, h = 0;
    EXPECT_THROW(polys.FindeZentrum(q + 1, 1, r, h), Error);
    EXPECT_THROW(polys.FindeZentrumOptimal(q + 1, 0, 1, r, h), Error);
    polys.SetPunktArray(nullptr);
    EXPECT_THROW(polys.FindeZentrum(q, 1, r, h), Error);
    EXPECT_THROW(polys.FindeZentrumOptimal(q, 0, 1, r, h), Error);
}

} // namespace
