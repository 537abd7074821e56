#include "geometry/PunktArray.h"

#include "geometry/Geometrie.h"

#include "platform/base/Error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <utility>

using namespace kv;

namespace {

struct P {
    double r, h;
};

TPunktArray NeuesArray(double toleranz) {
    return TPunktArray(sizeof(TPunktArrayPunkt), 10, toleranz);
}

// Every point has exactly one index entry with its easting, and the entries are
// sorted by easting.
void PruefeIndex(const TPunktArray& a) {
    const auto& index = a.RechtsIndexArray();
    ASSERT_EQ(index.NumItems(), a.ArrayGr());
    std::vector<int> gesehen(static_cast<std::size_t>(a.ArrayGr()) + 1, 0);
    for (int pos = 1; pos <= index.NumItems(); ++pos) {
        const auto e = index.GetItem(pos);
        ASSERT_EQ(e.Rechts, a.Punkt(e.Index).Rechts);
        ++gesehen[static_cast<std::size_t>(e.Index)];
        if (pos > 1) {
            ASSERT_LE(index.GetItem(pos - 1).Rechts, e.Rechts);
        }
    }
    for (int i = 1; i <= a.ArrayGr(); ++i) ASSERT_EQ(gesehen[static_cast<std::size_t>(i)], 1);
}

} // namespace

TEST(TPunktArray, SnapsOntoTheNearestPointWithinTheTolerance) {
    TPunktArray a = NeuesArray(0.01);
    EXPECT_EQ(a.InsertRechtsHoch(100, 200), -1);
    EXPECT_FALSE(a.DidSnap());
    EXPECT_EQ(a.InsertRechtsHoch(100.005, 200.005), 1);
    EXPECT_TRUE(a.DidSnap());
    a.SetDidSnap(false);
    EXPECT_EQ(a.InsertRechtsHoch(100, 200), 1);
    EXPECT_FALSE(a.DidSnap()); // an identical point is no snap
    EXPECT_EQ(a.ArrayGr(), 1);
    // The stored point keeps its own coordinates; the rectangle still grew.
    EXPECT_EQ(a.Punkt(1).Rechts, 100);
    EXPECT_EQ(a.RechtsMax(), 100.005);

    // Each coordinate within 0.01 but the distance is about 0.0127: a new point.
    EXPECT_EQ(a.InsertRechtsHoch(100.009, 200.009), -2);
    EXPECT_EQ(a.ArrayGr(), 2);
    // Nearest wins: (100.008, 200.008) is 0.0014 from point 2 and 0.0113 from point 1.
    EXPECT_EQ(a.Suche(100.008, 200.008), 2);
    PruefeIndex(a);
}

TEST(TPunktArray, WithoutToleranceOnlyIdenticalCoordinatesMatch) {
    TPunktArray a = NeuesArray(0);
    EXPECT_EQ(a.InsertRechtsHoch(5, 5), -1);
    EXPECT_EQ(a.InsertRechtsHoch(5, 5.0000001), -2);
    EXPECT_EQ(a.InsertRechtsHoch(5.0000001, 5), -3);
    EXPECT_EQ(a.InsertRechtsHoch(5, 5.0000001), 2);
    EXPECT_FALSE(a.DidSnap());
    // Not found: minus the index position where an entry for the easting belongs.
    EXPECT_EQ(a.Suche(4, 0), -1);
    EXPECT_EQ(a.Suche(6, 0), -4);
    TPunktArray leer = NeuesArray(0.01);
    EXPECT_EQ(leer.Suche(1, 1), -1);
}

TEST(TPunktArray, EquallyNearPointsTheFirstMetDownwardsWins) {
    // Tolerance 0.5; A = (0, 0) and B = (0.5, 0.5) are 0.707 apart, so both are
    // stored, and (0.25, 0.25) is equally near to both. The bisection on the
    // five eastings probes position 3 (B) first, so the downward scan meets B
    // before A although A lies lower in the index.
    TPunktArray a = NeuesArray(0.5);
    a.InsertRechtsHoch(-10, 0);
    const int pa = -a.InsertRechtsHoch(0, 0);
    const int pb = -a.InsertRechtsHoch(0.5, 0.5);
    a.InsertRechtsHoch(9, 0);
    a.InsertRechtsHoch(10, 0);
    EXPECT_EQ(a.Suche(0.25, 0.25), pb);
    EXPECT_NE(pa, pb);
    // With only A and B the bisection stops on A, which then wins.
    TPunktArray b = NeuesArray(0.5);
    b.InsertRechtsHoch(0, 0);
    b.InsertRechtsHoch(0.5, 0.5);
    EXPECT_EQ(b.Suche(0.25, 0.25), 1);
}

TEST(TPunktArray, SucheBereichFindsPointsInEastingOrder) {
    TPunktArray a = NeuesArray(0);
    a.InsertRechtsHoch(10, 5); // 1
    a.InsertRechtsHoch(0, 5);  // 2
    a.InsertRechtsHoch(5, 50); // 3: easting inside, northing outside
    a.InsertRechtsHoch(5, 10); // 4
    a.InsertRechtsHoch(20, 5); // 5
    a.SucheBereich(0, 0, 10, 10);
    ASSERT_EQ(a.ErgebnisAnzahl(), 3);
    EXPECT_EQ(a.GetErgebnisItem(1), 2);
    EXPECT_EQ(a.GetErgebnisItem(2), 4);
    EXPECT_EQ(a.GetErgebnisItem(3), 1);

    // No easting inside, although northings are: nothing.
    a.SucheBereich(11, 0, 19, 100);
    EXPECT_EQ(a.ErgebnisAnzahl(), 0);
    a.SucheBereich(21, 0, 30, 100);
    EXPECT_EQ(a.ErgebnisAnzahl(), 0);

    // The tolerance widens the rectangle on every side.
    TPunktArray b = NeuesArray(0.5);
    b.InsertRechtsHoch(10.4, -0.4);
    b.InsertRechtsHoch(10.6, 0);
    b.SucheBereich(0, 0, 10, 10);
    ASSERT_EQ(b.ErgebnisAnzahl(), 1);
    EXPECT_EQ(b.GetErgebnisItem(1), 1);
    TPunktArray leer = NeuesArray(0);
    leer.SucheBereich(0, 0, 1, 1);
    EXPECT_EQ(leer.ErgebnisAnzahl(), 0);
}

TEST(TPunktArray, PointFieldsCountersAndBits) {
    TPunktArray a = NeuesArray(0.01);
    a.InsertRechtsHoch(1, 1);
    EXPECT_EQ(a.Punkt(1).UserFlag, -1);
    EXPECT_EQ(a.Punkt(1).StrukturFlag, -1);
    EXPECT_EQ(a.Punkt(1).Zaehler, 0);

    TPunktArrayPunkt p{2, 2, 7, 0, 1, 5, 0.5};
    a.InsertItem(p);
    a.ErhoeheZaehler(2, 255); // counts down by one
    EXPECT_EQ(a.Punkt(2).Zaehler, 0);
    a.ErhoeheZaehler(2, 255);
    EXPECT_EQ(a.Punkt(2).Zaehler, 255);
    a.SetStrukturBit(2, 4);
    a.SetStrukturBit(2, 0);
    EXPECT_EQ(a.Punkt(2).StrukturFlag, 17);

    p = {3, 3, 7, 0, 1, 1, -2};
    a.InsertItem(p);
    p = {4, 4, 8, 0, 1, 9, 3};
    a.InsertItem(p);
    double zmin, zmax, mmin, mmax;
    a.BerechneZMBounds(zmin, zmax, mmin, mmax);
    EXPECT_EQ(zmin, 0); // point 1 from InsertRechtsHoch has Z 0
    EXPECT_EQ(zmax, 9);
    EXPECT_EQ(mmin, -2);
    EXPECT_EQ(mmax, 3);

    EXPECT_EQ(a.Anzahl_ElementeUserFlag(1), 1); // UserFlag -1
    EXPECT_EQ(a.Anzahl_ElementeUserFlag(2), 2); // 7, 7, then 8
    EXPECT_EQ(a.Anzahl_ElementeUserFlag(4), 1);
    EXPECT_EQ(a.Anzahl_Elemente(3), 1);

    for (int falsch : {0, 5}) {
        EXPECT_THROW(a.ErhoeheZaehler(falsch, 1), Error);
        EXPECT_THROW(a.SetStrukturBit(falsch, 1), Error);
        EXPECT_THROW(a.SetItem(p, falsch), Error);
        EXPECT_THROW(a.Anzahl_ElementeUserFlag(falsch), Error);
    }
    PruefeIndex(a);

    TPunktArray leer = NeuesArray(0);
    leer.BerechneZMBounds(zmin, zmax, mmin, mmax);
    EXPECT_EQ(zmin, 0);
    EXPECT_EQ(mmax, 0);
}

TEST(TPunktArray, SetItemMovesTheIndexEntryOfThatPoint) {
    TPunktArray a = NeuesArray(0);
    for (double h : {1, 2, 3, 4}) a.InsertRechtsHoch(5, h);
    a.InsertRechtsHoch(6, 0);
    TPunktArrayPunkt p = a.Punkt(2);
    p.Rechts = 7;
    a.SetItem(p, 2);
    PruefeIndex(a);
    EXPECT_EQ(a.Suche(7, 2), 2);
    EXPECT_LT(a.Suche(5, 2), 0);
    for (int i : {1, 3, 4}) EXPECT_EQ(a.Suche(5, i), i);
    EXPECT_EQ(a.RechtsMax(), 7);
    // A northing-only change keeps the entry where it is.
    p.Hoch = -3;
    a.SetItem(p, 2);
    EXPECT_EQ(a.HochMin(), -3);
    EXPECT_EQ(a.Suche(7, -3), 2);
    PruefeIndex(a);
}

TEST(TPunktArray, TransformAndIndexRebuild) {
    TPunktArray a = NeuesArray(0);
    a.InsertRechtsHoch(450100, 200);
    a.InsertRechtsHoch(450050, 300);
    a.Transform(131, 31, 3, false);
    EXPECT_EQ(a.Punkt(1).Rechts, 100);
    EXPECT_EQ(a.Punkt(2).Hoch, 300);
    EXPECT_EQ(a.RechtsMax(), 450100); // the rectangle keeps its values
    EXPECT_EQ(a.TransformationZiel(), 31);
    a.BuildSpatialIndex();
    EXPECT_EQ(a.Suche(50, 300), 2);
    PruefeIndex(a);

    // The same codes again change nothing.
    a.Transform(131, 31, 3, true);
    EXPECT_EQ(a.Punkt(1).Rechts, 100);
    a.Transform(31, 131, 3, true);
    EXPECT_EQ(a.Suche(450100, 200), 1);
    PruefeIndex(a);

    a.Clear();
    EXPECT_EQ(a.ArrayGr(), 0);
    EXPECT_EQ(a.RechtsIndexArray().NumItems(), 0);
    EXPECT_EQ(a.TransformationUrsprung(), 0);
    EXPECT_EQ(a.InsertRechtsHoch(1, 1), -1);
}

// A point without coordinates must not stop a conversion half-way (the points
// before it converted, those after not, the codes not stored, a retry converting
// the first ones twice): every finite point is converted, the others stay as they
// are, and the codes are stored.
TEST(TPunktArray, TransformConvertsEveryFinitePointAndLeavesNaNAlone) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    const P punkte[] = {{-20000, 5250000}, {nan, nan},     {15000, 5300000},
                        {nan, 5300000},    {inf, 5300000}, {0, 5200000}};
    TPunktArray a = NeuesArray(0);
    for (const auto& p : punkte) a.InsertRechtsHoch(p.r, p.h);
    a.Transform(31, 47, 3, true);
    EXPECT_EQ(a.TransformationUrsprung(), 31);
    EXPECT_EQ(a.TransformationZiel(), 47);
    auto pruefe = [&] {
        for (int i = 1; i <= a.ArrayGr(); ++i) {
            P erwartet = punkte[i - 1];
            if (std::isfinite(erwartet.r) && std::isfinite(erwartet.h))
                TransformiereKoordinate(erwartet.r, erwartet.h, 31, 3, 47);
            const auto& p = a.Punkt(i);
            EXPECT_TRUE(p.Rechts == erwartet.r || (std::isnan(p.Rechts) && std::isnan(erwartet.r)))
                << i;
            EXPECT_TRUE(p.Hoch == erwartet.h || (std::isnan(p.Hoch) && std::isnan(erwartet.h)))
                << i;
        }
    };
    pruefe();
    a.Transform(31, 47, 3, true); // stored codes: nothing converted twice
    pruefe();
    // An unknown code changes nothing.
    EXPECT_THROW(a.Transform(47, 99, 3, true), Error);
    pruefe();
    EXPECT_EQ(a.TransformationZiel(), 47);
}

TEST(TPunktArray, ManyPointsWithSharedEastingsAreStoredOnce) {
    std::mt19937 zufall(99);
    TPunktArray a = NeuesArray(0);
    std::map<std::pair<int, int>, int> gespeichert;
    for (int i = 0; i < 5000; ++i) {
        const int r = static_cast<int>(zufall() % 60), h = static_cast<int>(zufall() % 60);
        const int ergebnis = a.InsertRechtsHoch(r, h);
        const auto it = gespeichert.find({r, h});
        if (it == gespeichert.end()) {
            ASSERT_EQ(ergebnis, -(static_cast<int>(gespeichert.size()) + 1));
            gespeichert[{r, h}] = -ergebnis;
        } else {
            ASSERT_EQ(ergebnis, it->second);
        }
    }
    PruefeIndex(a);
    EXPECT_THROW(TPunktArray(sizeof(TPunktArrayPunkt) + 8, 10, 0), Error);
}

namespace {

// The search by coordinate as the easting index's scan does it: the nearest point
// within the tolerance, ties to the first met downwards from the position the
// bisection finds, then upwards; an identical point at once.
int SucheImIndex(const TPunktArray& a, double R, double H, bool& snap) {
    const auto& index = a.RechtsIndexArray();
    const double t = a.SnapToleranz();
    auto punkt = [&](int pos) { return a.Punkt(index.GetItem(pos).Index); };
    if (t == 0) {
        const int n = index.SucheDouble(false, R);
        if (n < 0) return n;
        for (int p = n; p >= 1 && index.GetItem(p).Rechts == R; --p)
            if (punkt(p).Rechts == R && punkt(p).Hoch == H) return index.GetItem(p).Index;
        for (int p = n + 1; p <= index.NumItems() && index.GetItem(p).Rechts == R; ++p)
            if (punkt(p).Rechts == R && punkt(p).Hoch == H) return index.GetItem(p).Index;
        return -n;
    }
    const int i = index.SucheDouble(true, R, t);
    if (i < 0) return i;
    double best = 2 * t;
    int ergebnis = 0;
    auto pruefe = [&](int pos) {
        const auto p = punkt(pos);
        if (p.Rechts == R && p.Hoch == H) {
            best = 0;
            ergebnis = index.GetItem(pos).Index;
            return true;
        }
        if (std::abs(p.Rechts - R) <= t && std::abs(p.Hoch - H) <= t) {
            const double d = Abstand(p.Rechts, p.Hoch, R, H);
            if (d <= t && d < best) best = d, ergebnis = index.GetItem(pos).Index;
        }
        return false;
    };
    bool fertig = false;
    for (int p = i; p >= 1 && !fertig && std::abs(index.GetItem(p).Rechts - R) <= t; --p)
        fertig = pruefe(p);
    if (best > 0)
        for (int p = i + 1;
             p <= index.NumItems() && !fertig && std::abs(index.GetItem(p).Rechts - R) <= t; ++p)
            fertig = pruefe(p);
    if (best > t) return -std::abs(index.SucheDouble(false, R));
    if (best > 0) snap = true;
    return ergebnis;
}

} // namespace

namespace {

// A search's result and DidSnap against the scan of the easting index.
void VergleicheMitScan(TPunktArray& a, double r, double h) {
    bool snap = false;
    const int erwartet = SucheImIndex(a, r, h, snap);
    a.SetDidSnap(false);
    ASSERT_EQ(a.Suche(r, h), erwartet) << r << " " << h;
    ASSERT_EQ(a.DidSnap(), snap) << r << " " << h;
}

} // namespace

// Large arrays answer searches from a grid of the points; results, ties between
// equally near points, DidSnap and the insertion positions must be those of the scan.
TEST(TPunktArray, GridSearchesAgreeWithTheScanOfTheEastingIndex) {
    std::mt19937 zufall(123);
    std::uniform_int_distribution<int> gitter(0, 80);
    std::uniform_real_distribution<double> versatz(-0.4, 0.4);
    for (double toleranz : {0.0, 0.25}) {
        SCOPED_TRACE(toleranz);
        TPunktArray a = NeuesArray(toleranz);
        auto vergleiche = [&](double r, double h) { VergleicheMitScan(a, r, h); };
        for (int i = 0; i < 4000; ++i) {
            // A 0.5 m lattice (whole columns share an easting), some points off it.
            double r = 1000 + gitter(zufall) * 0.5, h = 2000 + gitter(zufall) * 0.5;
            if (i % 4 == 0) r += versatz(zufall), h += versatz(zufall);
            vergleiche(r, h);
            a.InsertRechtsHoch(r, h);
            if (i % 500 == 499) {
                // Identical coordinates stored twice, which only SetItem can do.
                TPunktArrayPunkt p = a.Punkt(1 + static_cast<int>(zufall() % 50));
                a.SetItem(p, 60 + static_cast<int>(zufall() % 50));
            }
            // Midpoints between lattice points are equally near to two or four of them.
            const double mr = 1000 + gitter(zufall) * 0.5 + 0.25, mh = 2000 + gitter(zufall) * 0.5;
            vergleiche(mr, mh);
            vergleiche(mr, mh + 0.25);
            vergleiche(r + versatz(zufall) / 2, h + versatz(zufall) / 2);
        }
        PruefeIndex(a);
        vergleiche(std::nan(""), 2000);
        vergleiche(1e300, 2000);
    }
}

// Long runs of one easting (columns of points) whose lengths the array keeps beside
// the index: points moved from column to column by SetItem, so that columns shrink
// below and grow beyond the length from which it is kept, the index rebuilt and the
// array cleared and filled again. Every search, the position of a new point
// included, must be the scan's.
TEST(TPunktArray, SearchesAgreeWithTheScanWhilePointsMoveBetweenLongColumns) {
    std::mt19937 zufall(7);
    for (double toleranz : {0.0, 0.25}) {
        SCOPED_TRACE(toleranz);
        TPunktArray a = NeuesArray(toleranz);
        auto vergleiche = [&](double r, double h) { VergleicheMitScan(a, r, h); };
        // Columns of about 15 points on average; -0 and 0 are one easting.
        auto spalte = [&](unsigned anzahl) {
            const unsigned s = zufall() % anzahl;
            return s == 0 ? (zufall() % 2 == 0 ? -0.0 : 0.0) : s * 3.0;
        };
        for (int runde = 0; runde < 2; ++runde) {
            for (int i = 0; i < 3000; ++i) {
                const double r = spalte(200), h = static_cast<double>(zufall() % 4000);
                vergleiche(r, h);
                a.InsertRechtsHoch(r, h);
                if (i % 2 == 0 && a.ArrayGr() > 1) {
                    // A point changes column: for a while into a few columns only.
                    const auto k =
                        1 + static_cast<int>(zufall() % static_cast<unsigned>(a.ArrayGr()));
                    TPunktArrayPunkt p = a.Punkt(k);
                    p.Rechts = spalte(i % 1000 < 400 ? 5 : 200);
                    p.Hoch = 5000 + i + runde * 10000;
                    a.SetItem(p, k);
                }
                vergleiche(spalte(200), static_cast<double>(zufall() % 4000));
                if (i == 1500) {
                    a.BuildSpatialIndex();
                    PruefeIndex(a);
                }
            }
            PruefeIndex(a);
            a.Clear();
        }
    }
}
