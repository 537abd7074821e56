/*
 * Exercises TPolyArray on rings built by the fixture: each ring's vertices go into the shared
 * TPunktArray, their point indices and arc references into the polygon array's point table, and
 * each TPolyArrayPoly records its first and last table position, rectangle, area, hole chain and
 * UserFlag. Arc references point into a separate table of TBogenTabEintrag, so signed areas with
 * arcs come out exact whatever the stroking. The tests cover winding, reversal and turning, holes,
 * rectangles and the easting index, merging and sorting by UserFlag, vertex and arc removal,
 * transformation and Clear.
 */
#include "geometry/PolyArray.h"

#include "platform/base/Error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace kv;

namespace {

constexpr double pi = std::numbers::pi;

struct V {
    double r, h;
    std::int32_t b = 0;
};

class PolyArrayTest : public ::testing::Test {
protected:
    TPunktArray punkte{sizeof(TPunktArrayPunkt), 10, 0.01};
    TArray boegen{sizeof(TBogenTabEintrag), 500};
    TPolyArray polys{sizeof(TPolyArrayPoly), 10};

    // The polygon array is linked to both tables before any ring is added.
    void SetUp() override {
        polys.SetPunktArray(&punkte);
        polys.SetBogenTab(&boegen);
    }

    // Appends a ring (the last vertex repeats the first) and returns its polygon index.
    int Ring(const std::vector<V>& v, std::int32_t loch = 0, std::int32_t mutter = -1,
             std::int32_t userFlag = 0) {
        TPolyArrayPoly p{};
        // Table positions are 1-based and inclusive: Anfang is the next free position and Ende the
        // last one written, so a square of five entries (closing vertex included) spans
        // Anfang..Anfang+4.
        p.Anfang = polys.PunktTab().NumItems() + 1;
        for (const auto& e : v)
            polys.PunktTab().Add(
                TPunktTabEintrag{std::abs(punkte.InsertRechtsHoch(e.r, e.h)), e.b, 0});
        p.Ende = polys.PunktTab().NumItems();
        polys.BerechneMBR(p.Anfang, p.Ende, p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax);
        p.Flaeche = polys.BerechneFlaeche(p.Anfang, p.Ende, true);
        p.LochIndex = loch;
        p.MutterIndex = mutter;
        p.UserFlag = userFlag;
        // HatArc is set when any vertex carries a non-zero arc reference, of either sign.
        for (const auto& e : v) p.HatArc = p.HatArc || e.b != 0;
        polys.InsertItem(p);
        // The new polygon's 1-based index is the array size after insertion.
        return polys.ArrayGr();
    }

    static std::vector<V> Quadrat(double x, double y, double a) { // clockwise
        return {{x, y}, {x, y + a}, {x + a, y + a}, {x + a, y}, {x, y}};
    }

    // Appends an arc record with radius, centre, GreaterThanPi flag and direction 1 or -1, and
    // returns its 1-based index for use as a vertex's arc reference.
    std::int32_t Bogen(double radius, double mr, double mh, bool groesserPi, std::int8_t richtung) {
        boegen.Add(TBogenTabEintrag{radius, mr, mh, groesserPi, false, richtung});
        return boegen.NumItems();
    }

    // Signed area, positive for counter-clockwise rings; with mitBoegen false the arc records are
    // ignored and only the chords between stored vertices count.
    double Signiert(int i, bool mitBoegen = true) const {
        return polys.BerechneFlaecheDrehung(polys.Poly(i).Anfang, polys.Poly(i).Ende, mitBoegen);
    }

    std::vector<std::pair<double, double>> Ecken(int i) const {
        std::vector<std::pair<double, double>> r;
        for (int pos = polys.Poly(i).Anfang; pos <= polys.Poly(i).Ende; ++pos) {
            const auto& p = punkte.Punkt(polys.PunktTab().Item<TPunktTabEintrag>(pos).Pkt);
            r.emplace_back(p.Rechts, p.Hoch);
        }
        return r;
    }

    std::vector<std::int32_t> BogenIndizes(int i) const {
        std::vector<std::int32_t> r;
        for (int pos = polys.Poly(i).Anfang; pos <= polys.Poly(i).Ende; ++pos)
            r.push_back(polys.PunktTab().Item<TPunktTabEintrag>(pos).BogenIndex);
        return r;
    }

    // Ring (-1,0) (-1,-1) (1,-1) (1,0), then an arc of radius 1 about (0,0) back to
    // (-1,0) with n stroked vertices; upper half circle for counter-clockwise.
    int HalbkreisRing(int n, std::int8_t richtung, std::int32_t vorzeichen = 1) {
        // A negative vorzeichen stores the reference negated, running the arc against its stored
        // direction, so lauf picks the half actually traversed: 1 the upper, -1 the lower.
        const std::int32_t b = vorzeichen * Bogen(1, 0, 0, false, richtung);
        const int lauf = richtung * vorzeichen;
        std::vector<V> v{{-1, 0}, {-1, -1}, {1, -1}, {1, 0, b}};
        for (int k = 1; k <= n; ++k) {
            // The n stroked vertices split the half turn evenly, leaving out 0 and pi, which are
            // the arc's ends (1,0) and (-1,0).
            const double w = pi * k / (n + 1);
            v.push_back({std::cos(w), lauf * std::sin(w), b});
        }
        v.push_back({-1, 0});
        return Ring(v);
    }
};

} // namespace

TEST_F(PolyArrayTest, UnitSquareWindingAndArea) {
    const int i = Ring({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}});
    // The square runs (0,0) (0,1) (1,1) (1,0), clockwise, so its signed area is -1 while
    // BerechneFlaeche gives the magnitude 1.
    EXPECT_DOUBLE_EQ(Signiert(i), -1);
    EXPECT_DOUBLE_EQ(polys.BerechneFlaeche(polys.Poly(i).Anfang, polys.Poly(i).Ende, true), 1);
    polys.SetzePolyRechtsdrehend(polys.Poly(i).Anfang, polys.Poly(i).Ende, false);
    EXPECT_DOUBLE_EQ(Signiert(i), -1); // already clockwise
    polys.SetzePolyLinksdrehend(polys.Poly(i).Anfang, polys.Poly(i).Ende, false);
    EXPECT_DOUBLE_EQ(Signiert(i), 1);
    polys.AendereDrehrichtung(polys.Poly(i).Anfang, polys.Poly(i).Ende, false);
    EXPECT_DOUBLE_EQ(Signiert(i), -1);
    EXPECT_DOUBLE_EQ(polys.Umfang(i), 4);
    // Far from the origin the products stay small: the result is exact.
    const int fern = Ring(Quadrat(450123.25, 5234567.5, 1));
    EXPECT_EQ(Signiert(fern), -1);
    // Fewer than three vertices: no area.
    const auto& p = polys.Poly(i);
    // Two table entries span fewer than three vertices.
    EXPECT_EQ(polys.BerechneFlaecheDrehung(p.Anfang, p.Anfang + 1, true), 0);
}

TEST_F(PolyArrayTest, HalfCircleArcIsExactWhateverTheStroking) {
    struct Fall {
        int n;
        std::int8_t richtung;
        std::int32_t vorzeichen;
        double erwartet;
    };
    const Fall faelle[] = {
        {0, 1, 1, 2 + pi / 2},
        {1, 1, 1, 2 + pi / 2},
        {5, 1, 1, 2 + pi / 2},
        {50, 1, 1, 2 + pi / 2},
        {5, -1, 1, 2 - pi / 2},
        {50, -1, 1, 2 - pi / 2},
        // A negative reference runs the arc against its stored direction.
        {5, -1, -1, 2 + pi / 2},
        {5, 1, -1, 2 - pi / 2},
    };
    // n = 0 has no stroked vertex at all, yet the area is exact because the arc record supplies
    // the segment: rectangle 2 plus half disc pi/2, or minus it when the arc bulges into the
    // rectangle.
    for (const auto& f : faelle) {
        const int i = HalbkreisRing(f.n, f.richtung, f.vorzeichen);
        EXPECT_NEAR(Signiert(i), f.erwartet, 1e-12) << "n " << f.n;
    }
    // The stroked ring alone approaches the same area.
    const int fein = HalbkreisRing(400, 1);
    // 401 chords of pi/401 each together miss about pi^3 / (12 * 401^2), roughly 1.6e-5, of the
    // half disc.
    EXPECT_NEAR(Signiert(fein, false), 2 + pi / 2, 1e-4);
    EXPECT_NEAR(Signiert(fein, true), 2 + pi / 2, 1e-12);
}

TEST_F(PolyArrayTest, ArcBeyondAHalfCircleAddsTheSectorThroughTheCentre) {
    // From (1,0) clockwise round through (0,-1) and (-1,0) to (0,1): 270 degrees,
    // chord sqrt(2) < diameter. The ring is that three-quarter disc plus the
    // triangle (0,1) (1,0) (0,0), clockwise.
    const std::int32_t b = Bogen(1, 0, 0, true, -1);
    std::vector<V> v{{0, 1}, {1, 0, b}};
    for (int k = 1; k < 30; ++k) {
        // k runs 1..29 only, so the arc's ends (1,0) and (0,1) are not repeated.
        const double w = -pi / 2 * 3 * k / 30;
        v.push_back({std::cos(w), std::sin(w), b});
    }
    v.push_back({0, 1});
    const int i = Ring(v);
    EXPECT_NEAR(Signiert(i), -(0.5 + 3 * pi / 4), 1e-12);
    // Each 9 degree chord (theta = 0.157) misses about theta^3/12, some 3.2e-4, about 0.01 in all.
    EXPECT_NEAR(Signiert(i, false), -(0.5 + 3 * pi / 4), 0.02); // 30 chords of 9 degrees
}

TEST_F(PolyArrayTest, ReversingMovesArcReferencesAndTwiceRestoresThem) {
    const int i = HalbkreisRing(3, 1);
    const auto vorher = BogenIndizes(i);
    const double flaeche = Signiert(i);
    const auto& p = polys.Poly(i);
    polys.AendereDrehrichtung(p.Anfang, p.Ende, true);
    // The arc now starts at (-1,0), the new first vertex, and runs backwards to (1,0).
    EXPECT_EQ(BogenIndizes(i), (std::vector<std::int32_t>{-1, -1, -1, -1, 0, 0, 0, 0}));
    EXPECT_NEAR(Signiert(i), -flaeche, 1e-12);
    polys.AendereDrehrichtung(p.Anfang, p.Ende, true);
    EXPECT_EQ(BogenIndizes(i), vorher);
    EXPECT_NEAR(Signiert(i), flaeche, 1e-12);
}

TEST_F(PolyArrayTest, StrokedQuarterArcOfRadiusTen) {
    // The loader strokes a 90 degree arc of radius 10 with chord tolerance 0.001
    // into n = trunc(90 / delta) intermediate vertices, delta = 2 arccos(1 - 0.00005).
    const double delta = 2 * std::acos(1 - 0.001 / 20) * 180 / pi;
    // 0.001 / 20 is the tolerance over twice the radius; delta comes out near 1.146 degrees,
    // leaving 78 whole steps in 90.
    const int n = static_cast<int>(90 / delta);
    ASSERT_EQ(n, 78);
    const std::int32_t b = Bogen(10, 0, 0, false, 1);
    std::vector<V> v{{0, 0}, {10, 0, b}};
    // 79 equal steps place the 78 vertices strictly between (10,0) and (0,10).
    const double schritt = 90.0 / (n + 1);
    for (int k = 1; k <= n; ++k) {
        const double w = k * schritt * pi / 180;
        v.push_back({10 * std::cos(w), 10 * std::sin(w), b});
    }
    v.push_back({0, 10});
    v.push_back({0, 0});
    const int i = Ring(v);
    EXPECT_EQ(punkte.ArrayGr(), n + 3); // no stroked vertex snapped onto another
    // A quarter disc of radius 10 has area 100 pi / 4 = 25 pi, counter-clockwise.
    EXPECT_NEAR(Signiert(i), 25 * pi, 1e-10);
    // Every chord's sagitta is at most half the tolerance, so the stroked ring
    // misses at most (n + 1) * chord * sagitta of area.
    EXPECT_NEAR(Signiert(i, false), 25 * pi, (n + 1) * 0.2 * 0.0005);
    int pkt, bogen;
    // The 78 stroked vertices under the arc reference are not counted as points: 82 table entries
    // leave 4 points and the single arc.
    polys.AnalysierePolyStruktur(i, pkt, bogen);
    EXPECT_EQ(pkt, 4);
    EXPECT_EQ(bogen, 1);
}

TEST_F(PolyArrayTest, DrehePolyAppendsATurnedCopy) {
    const int i = Ring({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}});
    const int tabelleVorher = polys.PunktTab().NumItems();
    // Turning by 0 leaves the ring in place, so the table does not grow.
    polys.DrehePoly(i, 0);
    EXPECT_EQ(polys.PunktTab().NumItems(), tabelleVorher);
    // A turn by 1 writes a copy starting at the old second vertex (0,1) behind the existing
    // entries and points the polygon at it.
    polys.DrehePoly(i, 1);
    EXPECT_EQ(Ecken(i),
              (std::vector<std::pair<double, double>>{{0, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}}));
    EXPECT_EQ(polys.Poly(i).Anfang, tabelleVorher + 1);
    EXPECT_DOUBLE_EQ(Signiert(i), -1);
    // A whole turn (or more) counts modulo the ring.
    polys.DrehePoly(i, 5);
    EXPECT_EQ(Ecken(i).front(), (std::pair<double, double>{1, 1}));
}

TEST_F(PolyArrayTest, BoundaryWithTwoHoles) {
    // The outer square's LochIndex 2 starts the hole chain, the first hole's -3 refers on to
    // polygon 3, and cLochEnde ends the chain; each hole names the outer polygon as MutterIndex.
    const int aussen = Ring(Quadrat(0, 0, 10), 2);
    const auto loch = [](double x, double y, double a) { // counter-clockwise
        return std::vector<V>{{x, y}, {x + a, y}, {x + a, y + a}, {x, y + a}, {x, y}};
    };
    Ring(loch(1, 1, 2), -3, aussen);
    Ring(loch(5, 5, 3), cLochEnde, aussen);
    // The holes are subtracted from the outer area, 100 - 4 - 9 = 87, while each hole keeps its
    // own area.
    polys.SetzeFlaeche(true);
    EXPECT_DOUBLE_EQ(polys.Poly(1).Flaeche, 100 - 4 - 9);
    EXPECT_DOUBLE_EQ(polys.Poly(2).Flaeche, 4);
    EXPECT_DOUBLE_EQ(polys.Poly(3).Flaeche, 9);
    // Four distinct vertices in each of the three rings; closing repeats are not counted.
    EXPECT_EQ(polys.Anzahl_Punkte(1), 12);
    EXPECT_EQ(polys.Anzahl_Elemente(1), 3);
    EXPECT_EQ(polys.Anzahl_Elemente(2), 2); // a hole's chain goes on to its sibling
    EXPECT_EQ(polys.Umfang(1), 40);         // holes not included

    // One hole only: 96 and 4.
    TPolyArray zwei(sizeof(TPolyArrayPoly), 10);
    zwei.SetPunktArray(&punkte);
    for (const auto& ring : {Quadrat(0, 0, 10), loch(1, 1, 2)}) {
        TPolyArrayPoly p{};
        p.Anfang = zwei.PunktTab().NumItems() + 1;
        for (const auto& e : ring)
            zwei.PunktTab().Add(
                TPunktTabEintrag{std::abs(punkte.InsertRechtsHoch(e.r, e.h)), 0, 0});
        p.Ende = zwei.PunktTab().NumItems();
        // The first ring inserted, into the still empty array, becomes the outer polygon with hole
        // 2, the second its only hole.
        p.LochIndex = zwei.ArrayGr() == 0 ? 2 : cLochEnde;
        p.MutterIndex = zwei.ArrayGr() == 0 ? -1 : 1;
        zwei.InsertItem(p);
    }
    zwei.SetzeFlaeche(false);
    EXPECT_DOUBLE_EQ(zwei.Poly(1).Flaeche, 96);
    EXPECT_DOUBLE_EQ(zwei.Poly(2).Flaeche, 4);
}

TEST_F(PolyArrayTest, RectanglesIndexAndSetItem) {
    const int a = Ring(Quadrat(0, 0, 2));
    const int b = Ring(Quadrat(5, -1, 1));
    EXPECT_EQ(polys.Poly(a).RechtsMax, 2);
    // The array rectangle spans both polygons: eastings 0 to 6, northings -1 to 2.
    EXPECT_EQ(polys.RechtsMin(), 0);
    EXPECT_EQ(polys.HochMin(), -1);
    EXPECT_EQ(polys.RechtsMax(), 6);
    ASSERT_EQ(polys.RechtsIndexArray().NumItems(), 2);
    EXPECT_EQ(polys.RechtsIndexArray().GetItem(2).Index, b);

    TPolyArrayPoly p = polys.Poly(b);
    p.RechtsMax = 20;
    p.HochMin = -7;
    // SetItem with a valid index replaces the record and widens the array rectangle to easting 20
    // and northing -7.
    polys.SetItem(p, b);
    EXPECT_EQ(polys.RechtsMax(), 20);
    EXPECT_EQ(polys.HochMin(), -7);
    polys.SetItem(p, 0); // ignored
    // Index 3 lies beyond the two polygons and adds nothing.
    polys.SetItem(p, 3);
    EXPECT_EQ(polys.ArrayGr(), 2);
    // The rectangle only grows through SetItem.
    p.RechtsMax = 1;
    polys.SetItem(p, b);
    EXPECT_EQ(polys.RechtsMax(), 20);
    // SetzeArrayMBR recomputes the rectangle from the polygons: b now reaches only easting 1, so
    // a's 2 is the maximum.
    polys.SetzeArrayMBR();
    EXPECT_EQ(polys.RechtsMax(), 2);

    // With the index switched off, the new polygon is not entered; BuildSpatialIndex then builds
    // it from all three.
    polys.SetSpatialIndex(false);
    Ring(Quadrat(-5, 0, 1));
    EXPECT_EQ(polys.RechtsIndexArray().NumItems(), 2);
    polys.BuildSpatialIndex();
    EXPECT_TRUE(polys.SpatialIndex());
    // Polygon 3 spans eastings -5 to -4; its RechtsMax -4 is the smallest and takes the first
    // entry.
    EXPECT_EQ(polys.RechtsIndexArray().GetItem(1).Index, 3);
    EXPECT_EQ(polys.RechtsIndexArray().GetItem(1).Rechts, -4);

    // Polygon indices run from 1 to ArrayGr, so 4 and 0 are refused.
    EXPECT_THROW(polys.Umfang(4), Error);
    EXPECT_THROW(polys.Poly(0), Error);
}

TEST_F(PolyArrayTest, BereinigeCollectionMergesMultiPartObjects) {
    Ring(Quadrat(0, 0, 1), 0, -1, 7);
    Ring(Quadrat(0.2, 0.2, 0.1), cLochEnde, 1, 7); // a hole: skipped
    Ring(Quadrat(3, 4, 1), 0, -1, 7);
    Ring(Quadrat(9, 9, 1), 0, -1, 9);
    TPolyArrayPoly p = polys.Poly(1);
    p.Flaeche = 10;
    polys.SetItem(p, 1);
    p = polys.Poly(3);
    p.Flaeche = 5;
    polys.SetItem(p, 3);
    p = polys.Poly(4);
    p.Flaeche = 3;
    polys.SetItem(p, 4);
    // Areas of the outer parts sharing UserFlag 7 are summed into the first, 10 + 5 = 15, the
    // later part drops to 0, and the first part's rectangle grows to cover the square up to (4,5);
    // the hole keeps its own area.
    polys.BereinigeCollection();
    EXPECT_EQ(polys.Poly(1).Flaeche, 15);
    EXPECT_EQ(polys.Poly(3).Flaeche, 0);
    EXPECT_EQ(polys.Poly(4).Flaeche, 3);
    EXPECT_EQ(polys.Poly(1).RechtsMax, 4);
    EXPECT_EQ(polys.Poly(1).HochMax, 5);
    EXPECT_EQ(polys.Poly(2).Flaeche,
              polys.BerechneFlaeche(polys.Poly(2).Anfang, polys.Poly(2).Ende, true));

    // All three rings of flag 7 count as elements, but only the two outer ones, 4 vertices each,
    // contribute points.
    EXPECT_EQ(polys.Anzahl_ElementeUserFlag(1), 3);
    EXPECT_EQ(polys.Anzahl_PunkteUserFlag(1), 8); // the hole is not counted
    EXPECT_EQ(polys.Anzahl_ElementeUserFlag(4), 1);
}

TEST_F(PolyArrayTest, SortiereNachUserFlagKeepsHolesWithTheirOuterPolygon) {
    Ring(Quadrat(0, 0, 10), 3, -1, 5);
    Ring(Quadrat(20, 0, 1), 0, -1, 2);
    Ring({{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}}, cLochEnde, 1, 5);
    Ring(Quadrat(30, 0, 1), 0, -1, 1);
    // Outer polygons with flags 5, 2 and 1 are reordered by ascending UserFlag into positions 1, 2
    // and 4, while the hole stays at 3 and its links follow its outer polygon to position 4.
    polys.SortiereNachUserFlag();
    EXPECT_EQ(polys.Poly(1).UserFlag, 1);
    EXPECT_EQ(polys.Poly(2).UserFlag, 2);
    EXPECT_EQ(polys.Poly(3).LochIndex, cLochEnde); // holes keep their positions
    EXPECT_EQ(polys.Poly(4).UserFlag, 5);
    EXPECT_EQ(polys.Poly(4).LochIndex, 3);
    EXPECT_EQ(polys.Poly(3).MutterIndex, 4);
    const auto& index = polys.RechtsIndexArray();
    ASSERT_EQ(index.NumItems(), 4);
    for (int pos = 1; pos <= 4; ++pos)
        EXPECT_EQ(index.GetItem(pos).Rechts, polys.Poly(index.GetItem(pos).Index).RechtsMax);
}

TEST_F(PolyArrayTest, VerticesWithoutBendAreRemoved) {
    // Outer polygon 1 (UserFlag 4) with a hole 2; polygon 3 is another part of object 4.
    Ring({{5, 0}, {0, 0}, {0, 10}, {5, 10}, {10, 10}, {10, 0}, {5, 0}}, 2, -1, 4);
    Ring({{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1.5}, {1, 1}}, cLochEnde, 1, 4);
    Ring(Quadrat(20, 0, 1), 0, -1, 4);
    Ring(Quadrat(30, 0, 1), 0, -1, 8);
    // Two vertices are removed from polygon 1 alone, leaving the hole's (1,1.5), yet every part
    // with UserFlag 4 is marked GeomMod and polygon 4 (flag 8) is not.
    EXPECT_EQ(polys.EntfernePunkteOhneKnick(1, 0.001), 2);
    EXPECT_EQ(Ecken(1),
              (std::vector<std::pair<double, double>>{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}));
    EXPECT_DOUBLE_EQ(Signiert(1), -100);
    EXPECT_TRUE(polys.Poly(1).GeomMod);
    EXPECT_TRUE(polys.Poly(2).GeomMod);
    EXPECT_TRUE(polys.Poly(3).GeomMod);
    EXPECT_FALSE(polys.Poly(4).GeomMod);
    // Nothing left to remove; a square keeps its corners.
    EXPECT_EQ(polys.EntfernePunkteOhneKnick(1, 0.001), 0);
    EXPECT_EQ(polys.EntfernePunkteOhneKnick(4, 0.001), 0);
    // The hole loses its vertex (1, 1.5) and tells its outer polygon.
    TPolyArrayPoly p = polys.Poly(1);
    p.GeomMod = false;
    polys.SetItem(p, 1);
    // Removing from a hole returns 1 and marks its outer polygon again, whose GeomMod was cleared
    // just before.
    EXPECT_EQ(polys.EntfernePunkteOhneKnick(2, 0.001), 1);
    EXPECT_TRUE(polys.Poly(1).GeomMod);
    EXPECT_EQ(polys.Poly(2).Ende - polys.Poly(2).Anfang, 4);
}

TEST_F(PolyArrayTest, VerticesMarkedWithoutBendAreRemovedFromSearchablePolygons) {
    Ring({{0, 0}, {0, 5}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
    Ring({{20, 0}, {20, 5}, {20, 10}, {30, 10}, {30, 0}, {20, 0}}, -999999993);
    // Structure bit 4, value 16, marks the vertices (0,5) and (20,5).
    punkte.SetStrukturBit(punkte.Suche(0, 5), 4);
    punkte.SetStrukturBit(punkte.Suche(20, 5), 4);
    // InsertRechtsHoch stores all structure bits; clear them on the other points.
    for (int i = 1; i <= punkte.ArrayGr(); ++i) {
        TPunktArrayPunkt p = punkte.Punkt(i);
        if (!(p.Rechts == 0 && p.Hoch == 5) && !(p.Rechts == 20 && p.Hoch == 5))
            p.StrukturFlag = 0;
        else
            p.StrukturFlag = 16;
        punkte.SetItem(p, i);
    }
    // Only ring 1's marked vertex (0,5) is removed: its 6 entries become 5.
    EXPECT_EQ(polys.EntfernePunkteOhneKnickStruktur(), 1);
    EXPECT_EQ(polys.Poly(1).Ende - polys.Poly(1).Anfang, 4);
    EXPECT_EQ(polys.Poly(2).Ende - polys.Poly(2).Anfang, 5); // excluded ring untouched
}

TEST_F(PolyArrayTest, ReduziereBoegenDropsArcsWithoutIntermediateVertex) {
    const std::int32_t b1 = Bogen(5, 0, 0, false, 1);
    const std::int32_t b2 = Bogen(5, 0, 0, false, 1);
    // b1 sits on (0,1) only, with no following vertex under it; b2 runs from (1,0) through
    // (0.5,-0.1).
    const int i = Ring({{0, 0}, {0, 1, b1}, {1, 1}, {1, 0, b2}, {0.5, -0.1, b2}, {0, 0}});
    // b1 is dropped and b2 kept; true tells that an arc remains.
    EXPECT_TRUE(polys.ReduziereBoegen(i));
    EXPECT_EQ(BogenIndizes(i), (std::vector<std::int32_t>{0, 0, 0, b2, b2, 0}));
    const int j = Ring({{0, 0}, {0, 1, b1}, {1, 1}, {1, 0}, {0, 0}});
    // Here the only arc is dropped, so the result is false and HatArc is cleared.
    EXPECT_FALSE(polys.ReduziereBoegen(j));
    EXPECT_FALSE(polys.Poly(j).HatArc);
}

TEST_F(PolyArrayTest, TransformMovesPointsRectanglesAndArcCentres) {
    const std::int32_t b = Bogen(1, 450000, 0, false, 1);
    Ring({{450000 - 1, 0},
          {450000 - 1, -1},
          {450000 + 1, -1},
          {450000 + 1, 0, b},
          {450000, 1, b},
          {450000 - 1, 0}});
    const double vorher = Signiert(1);
    // From code 131 to 31 every easting loses 450000: the vertices move to -1..1 and the arc
    // centre to 0, leaving the area unchanged.
    polys.Transform(131, 31, 3, true);
    EXPECT_EQ(polys.Poly(1).RechtsMin, -1);
    EXPECT_EQ(polys.Poly(1).HochMax, 1);
    EXPECT_EQ(polys.RechtsMax(), 1);
    EXPECT_EQ(boegen.Item<TBogenTabEintrag>(b).MittelRechts, 0);
    EXPECT_EQ(polys.RechtsIndexArray().GetItem(1).Rechts, 1);
    EXPECT_EQ(punkte.Suche(1, 0), punkte.Suche(1, 0)); // index rebuilt: found
    EXPECT_GT(punkte.Suche(1, 0), 0);
    EXPECT_NEAR(Signiert(1), vorher, 1e-9);
    // The source code of the last transformation is kept.
    EXPECT_EQ(polys.TransformationUrsprung(), 131);

    // Clear also empties the shared point array and the arc table linked to the polygon array.
    polys.Clear();
    EXPECT_EQ(polys.ArrayGr(), 0);
    EXPECT_EQ(polys.PunktTab().NumItems(), 0);
    EXPECT_EQ(punkte.ArrayGr(), 0);
    EXPECT_EQ(boegen.NumItems(), 0);
}
