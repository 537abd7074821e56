#include "geometry/VektorArray.h"
#include "geometry/Geometrie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <vector>

using namespace kv;

namespace {

struct P {
    double r, h;
};

class VektorArrayTest : public ::testing::Test {
protected:
    TPunktArray punkte{sizeof(TPunktArrayPunkt), 10, 0.01};
    TVektorArray vektoren{sizeof(TVektorArrayVektor), 10, 0.01, true};
    TPolyArray polys{sizeof(TPolyArrayPoly), 10};
    TPolylineArray linien{sizeof(TPolylineArrayPolyline), 10};

    void SetUp() override { vektoren.SetPunktArray(&punkte); }

    void Linie(const std::vector<P>& v, std::int8_t art = 3) {
        for (std::size_t i = 1; i < v.size(); ++i)
            vektoren.VektorEinbauenRechtsHoch(v[i - 1].r, v[i - 1].h, v[i].r, v[i].h, 0, art);
    }
    void Quadrat(double x, double y, double a, std::int8_t art = 3) {
        Linie({{x, y}, {x, y + a}, {x + a, y + a}, {x + a, y}, {x, y}}, art);
    }
    // The segments overlapping the rectangle, in the order of the easting index: what
    // a plain scan of the index finds.
    std::vector<int> ScanDesIndex(double r0, double r1, double h0, double h1) const {
        std::vector<int> l;
        const auto& index = vektoren.RechtsIndexArray();
        for (int pos = 1; pos <= index.NumItems(); ++pos) {
            const auto& v = vektoren.Vektor(index.GetItem(pos).Index);
            if (v.RechtsMin <= r1 && v.RechtsMax >= r0 && v.HochMin <= h1 && v.HochMax >= h0)
                l.push_back(index.GetItem(pos).Index);
        }
        return l;
    }
    // The rectangle search's result, in its order.
    std::vector<int> Suche(double r0, double r1, double h0, double h1) {
        vektoren.SucheBereich(r0, r1, h0, h1);
        std::vector<int> ist;
        for (int pos = 1; pos <= vektoren.BereichErgebnisAnzahl(); ++pos)
            ist.push_back(vektoren.GetErgebnisItemSucheBereich(pos));
        return ist;
    }
    int PunktBei(double r, double h) { return punkte.Suche(r, h); }
    // The segment between the two positions (either direction), or 0.
    int VektorBei(P a, P b) {
        const int pa = PunktBei(a.r, a.h), pb = PunktBei(b.r, b.h);
        if (pa <= 0 || pb <= 0) return 0;
        const int v = vektoren.SucheUnd(pa, pb);
        return v > 0 ? v : std::max(vektoren.SucheUnd(pb, pa), 0);
    }
    int Bilde(std::int8_t fliegende = 0, bool openGIS = false, bool schnitt = false) {
        vektoren.BildePolygon(&polys, /*ResetFlag=*/true, /*BereinigeBogen=*/true, openGIS,
                              fliegende, schnitt);
        return polys.ArrayGr();
    }
    // Empties the polygon array but keeps the points and arcs it shares.
    void Verwerfen() {
        polys.SetPunktArray(nullptr);
        polys.SetBogenTab(nullptr);
        polys.Clear();
    }
    std::vector<std::int32_t> LochIndizes() const {
        std::vector<std::int32_t> l;
        for (int i = 1; i <= polys.ArrayGr(); ++i) l.push_back(polys.Poly(i).LochIndex);
        return l;
    }
};

TEST_F(VektorArrayTest, DuplicateSegmentsOnlyRaiseTheCounter) {
    for (std::int8_t art : {0, 3}) {
        SCOPED_TRACE(art);
        vektoren.Clear();
        punkte.Clear();
        vektoren.VektorEinbauenRechtsHoch(0, 0, 5, 0, 0, art);
        vektoren.VektorEinbauenRechtsHoch(0, 0, 5, 0, 0, art);
        ASSERT_EQ(vektoren.ArrayGr(), 1);
        EXPECT_EQ(vektoren.Vektor(1).Zaehler, 2);
        vektoren.VektorEinbauenRechtsHoch(5, 0, 0.004, 0, 0, art); // snaps onto (0, 0)
        EXPECT_EQ(vektoren.ArrayGr(), 1);
        EXPECT_EQ(vektoren.Vektor(1).Zaehler, 3);
        EXPECT_TRUE(vektoren.DidSnap());
        vektoren.VektorEinbauenRechtsHoch(1, 1, 1.005, 1, 0, art); // both ends one point
        EXPECT_EQ(vektoren.ArrayGr(), 1);
    }
}

TEST_F(VektorArrayTest, CrossingSegmentsMeetAtANewIntersectionPoint) {
    Linie({{0, 2}, {2, 0}}, 1);
    Linie({{0, 0}, {2, 2}}, 1);
    ASSERT_EQ(vektoren.ArrayGr(), 4);
    const int x = PunktBei(1, 1);
    ASSERT_GT(x, 0);
    EXPECT_TRUE(IstBitGesetzt(punkte.Punkt(x).StrukturFlag, cBitSchnitt));
    vektoren.SucheOder(x);
    EXPECT_EQ(vektoren.ErgebnisAnzahl(), 4);
    for (P ende : {P{0, 0}, P{2, 2}, P{0, 2}, P{2, 0}}) EXPECT_GT(VektorBei(ende, {1, 1}), 0);
    // Mode 0 leaves crossings alone, and so does an array that cannot intersect.
    TVektorArray ohne(sizeof(TVektorArrayVektor), 10, 0.01, false);
    ohne.SetPunktArray(&punkte);
    ohne.VektorEinbauenRechtsHoch(10, 2, 12, 0, 0, cEinbauTeilen);
    ohne.VektorEinbauenRechtsHoch(10, 0, 12, 2, 0, cEinbauTeilen);
    EXPECT_EQ(ohne.ArrayGr(), 2);
    ohne.SetKannSchneiden(true);
    EXPECT_TRUE(ohne.KannSchneiden());
    ohne.VektorEinbauenRechtsHoch(11, -1, 11, 3, 0, cEinbauSchneiden);
    EXPECT_EQ(ohne.ArrayGr(), 5); // the vertical one crosses the first at (11, 1) only
}

TEST_F(VektorArrayTest, Mode3SplitsTheNewSegmentAtExistingPoints) {
    Linie({{2, 0}, {2, 5}});
    Linie({{0, 0}, {4, 0}});
    EXPECT_EQ(vektoren.ArrayGr(), 3);
    EXPECT_GT(VektorBei({0, 0}, {2, 0}), 0);
    EXPECT_GT(VektorBei({2, 0}, {4, 0}), 0);
    EXPECT_EQ(VektorBei({0, 0}, {4, 0}), 0);
    EXPECT_TRUE(IstBitGesetzt(punkte.Punkt(PunktBei(2, 0)).StrukturFlag, cBitGeteilt));
    // Mode 1 does not split at points.
    Linie({{2, 5}, {2, 9}});
    Linie({{0, 7}, {5, 7}}, 1);
    EXPECT_GT(VektorBei({0, 7}, {2, 7}), 0); // but it intersects
}

TEST_F(VektorArrayTest, Mode2MovesANearEndPointOntoTheSegmentAndSplitsIt) {
    Linie({{0, 0}, {10, 0}});
    Linie({{5, 0.004}, {5, 5}}, 2);
    EXPECT_EQ(vektoren.ArrayGr(), 3);
    const int p = PunktBei(5, 0);
    ASSERT_GT(p, 0);
    EXPECT_DOUBLE_EQ(punkte.Punkt(p).Hoch, 0);
    EXPECT_TRUE(IstBitGesetzt(punkte.Punkt(p).StrukturFlag, cBitAufLinie));
    EXPECT_GT(VektorBei({0, 0}, {5, 0}), 0);
    EXPECT_GT(VektorBei({5, 0}, {10, 0}), 0);
    EXPECT_GT(VektorBei({5, 0}, {5, 5}), 0);
}

TEST_F(VektorArrayTest, SearchesAndFilters) {
    vektoren.SetUserFlag(3);
    Linie({{0, 0}, {1, 0}}, 0);
    vektoren.SetUserFlag(7);
    Linie({{1, 0}, {1, 1}}, 0);
    vektoren.SetUserFlag(4);
    Linie({{2, 2}, {1, 0}}, 0);
    const int p = PunktBei(1, 0);
    vektoren.SucheOder(p);
    ASSERT_EQ(vektoren.ErgebnisAnzahl(), 3);
    // Starts first; an entry for a point already indexed goes before the one found.
    EXPECT_EQ(vektoren.GetErgebnisItem(1), 2);
    EXPECT_EQ(vektoren.GetErgebnisItem(2), 3);
    EXPECT_EQ(vektoren.GetErgebnisItem(3), 1);
    EXPECT_EQ(vektoren.SucheUnd(PunktBei(0, 0), p), 1);
    EXPECT_EQ(vektoren.SucheUnd(p, PunktBei(0, 0)), -1);

    vektoren.SucheOder(p);
    vektoren.FilterErgebnisMengeUserFlagKleiner(5);
    ASSERT_EQ(vektoren.ErgebnisAnzahl(), 2);
    EXPECT_EQ(vektoren.Vektor(vektoren.GetErgebnisItem(1)).UserFlag, 4);
    EXPECT_EQ(vektoren.Vektor(vektoren.GetErgebnisItem(2)).UserFlag, 3);
    vektoren.SucheOder(p);
    vektoren.FilterErgebnisMengeUserFlagGroesser(3);
    ASSERT_EQ(vektoren.ErgebnisAnzahl(), 2);
    EXPECT_EQ(vektoren.GetErgebnisItem(1), 2);
    EXPECT_EQ(vektoren.GetErgebnisItem(2), 3);

    vektoren.SucheBereich(0.5, 0.6, -1, 1);
    ASSERT_EQ(vektoren.BereichErgebnisAnzahl(), 1);
    EXPECT_EQ(vektoren.GetErgebnisItemSucheBereich(1), 1);
    EXPECT_EQ(vektoren.GetErgebnisItemSucheBereich(0), 0);
    EXPECT_EQ(vektoren.GetErgebnisItemSucheBereich(2), 0);
    // While the search is open, overlapping new segments join it.
    TVektorArrayVektor v{};
    v.Pkt1 = std::abs(punkte.InsertRechtsHoch(0.55, -3));
    v.Pkt2 = std::abs(punkte.InsertRechtsHoch(0.55, 3));
    vektoren.InsertVektor(v);
    EXPECT_EQ(vektoren.BereichErgebnisAnzahl(), 2);
    EXPECT_DOUBLE_EQ(vektoren.Laenge(4), 6);
}

// On larger arrays the rectangle search answers from a grid; it must give the
// overlapping segments in the order of the easting index, as the scan does.
TEST_F(VektorArrayTest, RectangleSearchKeepsTheOrderOfTheEastingIndex) {
    std::mt19937 zufall(5);
    std::uniform_real_distribution<double> ort(0, 100), laenge(-6, 6);
    for (int i = 0; i < 400; ++i) {
        const double r = std::round(ort(zufall)), h = ort(zufall); // many equal eastings
        const double l = i % 40 == 0 ? 80 : laenge(zufall);
        vektoren.VektorEinbauenRechtsHoch(r, h, r + l, h + laenge(zufall), 0, cEinbauWieGegeben);
    }
    for (int k = 0; k < 200; ++k) {
        const double r = ort(zufall), h = ort(zufall),
                     w = k % 20 == 0 ? 300 : std::abs(laenge(zufall));
        ASSERT_EQ(Suche(r, r + w, h, h + w / 2), ScanDesIndex(r, r + w, h, h + w / 2)) << k;
    }
    // Split segments move in the grid.
    vektoren.VektorEinbauenRechtsHoch(50.5, -10, 50.5, 110, 0, cEinbauTeilen);
    EXPECT_EQ(Suche(40, 60, 40, 60), ScanDesIndex(40, 60, 40, 60));
}

// The grid behind the search is kept while the segments grow in number but not in
// size, and built anew when their size moves away from its cells; either way the
// search finds what the scan of the easting index finds, split segments included.
TEST_F(VektorArrayTest, RectangleSearchStaysCompleteWhileTheGridIsKeptOrRebuilt) {
    std::mt19937 zufall(11);
    std::uniform_real_distribution<double> ort(0, 200), eins(-1, 1);
    auto suche = [&](int runde) {
        for (int k = 0; k < 30; ++k) {
            const double r = ort(zufall), h = ort(zufall), w = 1 + 10 * std::abs(eins(zufall));
            ASSERT_EQ(Suche(r, r + w, h, h + w), ScanDesIndex(r, r + w, h, h + w))
                << runde << ' ' << k;
        }
    };
    // Short segments, many times the count the grid was first built for; then ones
    // twenty and four hundred times as long; crossing lines split what they meet.
    int runde = 0;
    for (const double laenge : {1.0, 1.0, 1.0, 20.0, 20.0, 400.0}) {
        for (int i = 0; i < 150; ++i) {
            const double r = ort(zufall), h = ort(zufall);
            vektoren.VektorEinbauenRechtsHoch(r, h, r + laenge * eins(zufall),
                                              h + laenge * eins(zufall), 0,
                                              i % 10 == 0 ? cEinbauTeilen : cEinbauWieGegeben);
        }
        suche(runde++);
    }
}

TEST_F(VektorArrayTest, SquareGivesItsFaceAndTheOuterRing) {
    Quadrat(0, 0, 10);
    ASSERT_EQ(Bilde(), 2);
    const auto& innen = polys.Poly(1);
    EXPECT_EQ(innen.LochIndex, 0);
    EXPECT_DOUBLE_EQ(innen.Flaeche, 100);
    EXPECT_LT(polys.BerechneFlaecheDrehung(innen.Anfang, innen.Ende, false), 0); // clockwise
    EXPECT_EQ(innen.Ende - innen.Anfang, 4);
    EXPECT_EQ(polys.Poly(2).LochIndex, cLochEnde);
    EXPECT_EQ(polys.Poly(2).MutterIndex, -1);
    EXPECT_TRUE(polys.IstBereinigt());
    EXPECT_FALSE(polys.Fehler());
    for (int i = 1; i <= 4; ++i) {
        const auto& v = vektoren.Vektor(i);
        EXPECT_EQ(std::set<int>({v.Links, v.Rechts}), std::set<int>({1, 2}));
        EXPECT_EQ(v.StrukturFlag, 0);
    }
    EXPECT_EQ(polys.Suche(5, 5, false), 1);
    vektoren.BereinigeLinksRechts();
    for (int i = 1; i <= 4; ++i) {
        const auto& v = vektoren.Vektor(i);
        EXPECT_EQ(std::set<int>({v.Links, v.Rechts}), std::set<int>({0, 1}));
    }
}

TEST_F(VektorArrayTest, DanglingSegmentWithEachCleanupMode) {
    Quadrat(0, 0, 10);
    Linie({{0, 0}, {3, 3}});
    Bilde(0);
    EXPECT_TRUE(polys.Fehler());
    EXPECT_EQ(polys.Poly(1).LochIndex, cRingSackgasse);
    EXPECT_DOUBLE_EQ(polys.Poly(polys.ArrayGr()).Flaeche, 100); // the outer ring is intact

    for (std::int8_t art : {1, 2}) {
        SCOPED_TRACE(static_cast<int>(art));
        Verwerfen();
        Bilde(art);
        EXPECT_FALSE(polys.Fehler());
        EXPECT_EQ(LochIndizes(), (std::vector<std::int32_t>{0, cLochEnde}));
        const auto& d = vektoren.Vektor(5);
        EXPECT_EQ(d.StrukturFlag, -1);
        EXPECT_EQ(d.Links, -2);
        EXPECT_EQ(d.Rechts, -2);
    }
}

TEST_F(VektorArrayTest, DanglingChainNeedsMode2) {
    Quadrat(0, 0, 10);
    Linie({{0, 0}, {3, 3}, {4, 3}}); // two segments
    Bilde(1);
    EXPECT_TRUE(polys.Fehler()); // only the outer one of the chain was excluded
    Verwerfen();
    Bilde(2);
    EXPECT_FALSE(polys.Fehler());
    EXPECT_EQ(vektoren.Vektor(5).StrukturFlag, -1);
    EXPECT_EQ(vektoren.Vektor(6).StrukturFlag, -1);
    EXPECT_NE(vektoren.Vektor(5).Links, vektoren.Vektor(6).Links);
}

TEST_F(VektorArrayTest, IslandBecomesHoleOfTheSurroundingFace) {
    Quadrat(0, 0, 10);
    Quadrat(4, 4, 2);
    Quadrat(10, 0, 10); // a neighbour sharing the edge x = 10
    ASSERT_EQ(Bilde(), 5);
    // Faces: big square, island, neighbour; rings: outer ring of the map, outer ring of the island.
    int gross = polys.Suche(1, 1, false), insel = polys.Suche(5, 5, false),
        nachbar = polys.Suche(15, 5, false);
    ASSERT_GT(gross, 0);
    ASSERT_GT(insel, 0);
    ASSERT_GT(nachbar, 0);
    EXPECT_DOUBLE_EQ(polys.Poly(gross).Flaeche, 96);
    EXPECT_DOUBLE_EQ(polys.Poly(insel).Flaeche, 4);
    EXPECT_DOUBLE_EQ(polys.Poly(nachbar).Flaeche, 100);
    const int loch = polys.Poly(gross).LochIndex;
    ASSERT_GT(loch, 0);
    EXPECT_EQ(polys.Poly(loch).MutterIndex, gross);
    EXPECT_EQ(polys.Poly(loch).LochIndex, cLochEnde);
    EXPECT_EQ(polys.Innerhalb(5, 5, 0, gross, false), cAusserhalb);
    const int shared =
        VektorBei({10, 2}, {10, 0}) ? VektorBei({10, 2}, {10, 0}) : VektorBei({10, 10}, {10, 0});
    ASSERT_GT(shared, 0);
    EXPECT_EQ(std::set<int>({vektoren.Vektor(shared).Links, vektoren.Vektor(shared).Rechts}),
              std::set<int>({gross, nachbar}));

    vektoren.BereinigeLinksRechts();
    const int inselKante = VektorBei({4, 4}, {4, 6});
    ASSERT_GT(inselKante, 0);
    EXPECT_EQ(
        std::set<int>({vektoren.Vektor(inselKante).Links, vektoren.Vektor(inselKante).Rechts}),
        std::set<int>({gross, insel}));
}

TEST_F(VektorArrayTest, PolygonsInIslandsAreMarkedInAnotherArray) {
    Quadrat(0, 0, 10);
    Quadrat(4, 4, 2);
    Bilde();
    const int insel = polys.Suche(5, 5, false);
    TPolyArray andere(sizeof(TPolyArrayPoly), 10);
    for (int i = 1; i <= polys.ArrayGr(); ++i) andere.InsertItem(polys.Poly(i));
    vektoren.BereinigePolygoneInInseln(&andere);
    for (int i = 1; i <= andere.ArrayGr(); ++i)
        EXPECT_EQ(andere.Poly(i).LochIndex == cPolygonInInsel, i == insel) << i;
}

TEST_F(VektorArrayTest, RingsThroughAPointTwiceAreSplitForOpenGIS) {
    Quadrat(0, 0, 1);
    Quadrat(1, 1, 1); // touches the first at (1, 1)
    EXPECT_EQ(Bilde(), 3);
    Verwerfen();
    EXPECT_EQ(Bilde(0, true), 4);
    EXPECT_EQ(LochIndizes(), (std::vector<std::int32_t>{0, cLochEnde, 0, cLochEnde}));
    for (int i = 1; i <= 4; ++i) EXPECT_DOUBLE_EQ(polys.Poly(i).Flaeche, 1) << i;
}

TEST_F(VektorArrayTest, SelfCrossingRingsAreFlagged) {
    Linie({{0, 0}, {0, 10}, {10, 0}, {10, 10}, {0, 0}}, 0); // not noded: a bow tie
    Bilde(0, false, true);
    EXPECT_TRUE(polys.Fehler());
    EXPECT_EQ(polys.Poly(1).LochIndex, cRingBeidseitig);
}

TEST_F(VektorArrayTest, ArcChainsKeepTheirExactArea) {
    // Half circle of radius 1 from (1, 0) to (-1, 0), counter-clockwise, closed by the diameter.
    vektoren.VektorEinbauenGMOracleBogen(1, 0, -1, 0, 1, /*GreaterThanPi=*/false, 1, cEinbauTeilen);
    Linie({{-1, 0}, {1, 0}});
    EXPECT_EQ(vektoren.BogenTab().NumItems(), 1);
    EXPECT_GT(vektoren.ArrayGr(), 10);
    Bilde();
    const int innen = polys.Suche(0, 0.5, false);
    ASSERT_GT(innen, 0);
    EXPECT_TRUE(polys.Poly(innen).HatArc);
    EXPECT_NEAR(polys.Poly(innen).Flaeche, std::numbers::pi / 2, 1e-9);
    EXPECT_TRUE(vektoren.BogenTab().Get<TBogenTabEintrag>(2).Bearbeitet);
    // A radius too small for the chord gives a straight segment.
    const int vorher = vektoren.ArrayGr();
    vektoren.VektorEinbauenGMOracleBogen(5, 5, 8, 5, 1, /*GreaterThanPi=*/false, 1, cEinbauTeilen);
    EXPECT_EQ(vektoren.ArrayGr(), vorher + 1);
}

TEST_F(VektorArrayTest, ChainsBecomePolylines) {
    Linie({{0, 0}, {1, 0}, {2, 0}, {3, 1}});
    Linie({{2, 0}, {2, -3}}); // a junction at (2, 0)
    vektoren.BildePolyline(&linien, /*UserFlag=*/false, /*LinksRechts=*/false, /*ResetFlag=*/true);
    ASSERT_EQ(linien.ArrayGr(), 3);
    EXPECT_DOUBLE_EQ(linien.Polyline(1).Laenge, 2);
    EXPECT_EQ(linien.Polyline(1).Ende - linien.Polyline(1).Anfang, 2);
    EXPECT_NEAR(linien.Polyline(2).Laenge, std::sqrt(2.0), 1e-12);
    EXPECT_DOUBLE_EQ(linien.Polyline(3).Laenge, 3);
    EXPECT_EQ(linien.Polyline(1).Links, -1);

    // By UserFlag the chain breaks where the tag changes.
    linien.SetPunktArray(nullptr); // keep the shared points and arcs
    linien.SetBogenTab(nullptr);
    linien.Clear();
    vektoren.VektorRef(1).UserFlag = 9;
    vektoren.BildePolyline(&linien, /*UserFlag=*/true, /*LinksRechts=*/false, /*ResetFlag=*/true);
    EXPECT_EQ(linien.ArrayGr(), 4);
    EXPECT_EQ(linien.Polyline(1).UserFlag, 9);
}

TEST_F(VektorArrayTest, PointsWithoutBendGetTheirBit) {
    Linie({{0, 0}, {1, 0}, {2, 0}, {2, 2}});
    vektoren.SetzeStrukturBitFuerPunkteOhneKnick(0.001, /*CheckStrukturBit=*/false);
    EXPECT_TRUE(IstBitGesetzt(punkte.Punkt(PunktBei(1, 0)).StrukturFlag, cBitOhneKnick));
    EXPECT_FALSE(IstBitGesetzt(punkte.Punkt(PunktBei(2, 0)).StrukturFlag, cBitOhneKnick));
    EXPECT_FALSE(IstBitGesetzt(punkte.Punkt(PunktBei(0, 0)).StrukturFlag, cBitOhneKnick));
}

} // namespace

// The between test decides clear cases from a dot product; it must agree with the
// decision from the angles everywhere, above all at and near right angles, on the
// axes, at coincident points and with coordinates far from 1.
TEST(ZwischenTest, AgreesWithTheAngleDecisionEverywhere) {
    auto pt = [](double r, double h) {
        TPunktArrayPunkt p{};
        p.Rechts = r;
        p.Hoch = h;
        return p;
    };
    std::mt19937_64 zufall(7);
    std::uniform_real_distribution<double> gleich(-1, 1);
    std::uniform_int_distribution<int> ulps(-4, 4), exponent(-40, 40);
    const double inf = std::numeric_limits<double>::infinity();
    int geprueft = 0, zwischen = 0;
    auto pruefe = [&](const TPunktArrayPunkt& p, const TPunktArrayPunkt& a,
                      const TPunktArrayPunkt& b) {
        const bool erwartet = ZwischenNachWinkel(p, a, b);
        ASSERT_EQ(Zwischen(p, a, b), erwartet)
            << std::hexfloat << p.Rechts << ' ' << p.Hoch << " / " << a.Rechts << ' ' << a.Hoch
            << " / " << b.Rechts << ' ' << b.Hoch;
        ++geprueft;
        zwischen += erwartet;
    };
    auto wackle = [&](double x) {
        for (int k = ulps(zufall); k != 0; k += k > 0 ? -1 : 1)
            x = std::nextafter(x, k > 0 ? inf : -inf);
        return x;
    };
    for (int i = 0; i < 200000; ++i) {
        const double s = std::ldexp(1.0, exponent(zufall));
        const double pr = gleich(zufall) * s * 1e3, ph = gleich(zufall) * s * 1e3;
        const double ur = gleich(zufall) * s, uh = gleich(zufall) * s;
        const double f = std::ldexp(gleich(zufall), exponent(zufall) / 8);
        double vr, vh;
        switch (i % 5) {
        case 0: // anywhere
            vr = gleich(zufall) * s;
            vh = gleich(zufall) * s;
            break;
        case 1: // at right angles, up to a few units in the last place
        case 2:
            vr = wackle(-uh * f);
            vh = wackle(ur * f);
            break;
        case 3: // on the axes, or on a line through P
            vr = i % 2 ? 0.0 : -ur * f;
            vh = i % 2 ? uh * f : -uh * f;
            break;
        default: // just off a right angle by a tiny turn
            vr = -uh * f + ur * f * 1e-9 * gleich(zufall);
            vh = ur * f + uh * f * 1e-9 * gleich(zufall);
            break;
        }
        const auto p = pt(pr, ph);
        pruefe(p, pt(wackle(pr + ur), wackle(ph + uh)), pt(pr + vr, ph + vh));
    }
    // Coincident points, zero and non-finite differences.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<TPunktArrayPunkt> besondere = {
        pt(0, 0),      pt(1, 0),     pt(0, 1),          pt(-1, 0),  pt(0, -1),  pt(-0.0, -0.0),
        pt(1e-310, 0), pt(0, 1e300), pt(1e300, -1e300), pt(inf, 0), pt(nan, 1), pt(1, 1)};
    for (const auto& p : besondere)
        for (const auto& a : besondere)
            for (const auto& b : besondere) pruefe(p, a, b);
    // Both decisions must have been met often.
    EXPECT_GT(zwischen, geprueft / 10);
    EXPECT_LT(zwischen, geprueft - geprueft / 10);
}
