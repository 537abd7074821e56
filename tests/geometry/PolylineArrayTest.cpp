/*
 * Tests TPolylineArray against a point array and an arc table bound to it in SetUp. Each test
 * builds lines with Linie, which registers the vertices in the point array, appends them to the
 * vertex table and fills the line's rectangle and length before inserting it. The tests then read
 * the vertices back with Punkte and compare them with ErwartePunkte within 1e-9. They cover
 * length, cutting at an offset, point searches, vertex reduction and user-flag collections.
 */
#include "geometry/PolylineArray.h"

#include "platform/base/Error.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kv;

namespace {

// A vertex as easting r, northing h and arc entry b; a nonzero b marks an arc vertex and sets
// HatArc on its line.
struct V {
    double r, h;
    std::int32_t b = 0;
};

class PolylineArrayTest : public ::testing::Test {
protected:
    TPunktArray punkte{sizeof(TPunktArrayPunkt), 10, 0};
    TArray boegen{sizeof(TBogenTabEintrag), 10};
    TPolylineArray linien{sizeof(TPolylineArrayPolyline), 10};

    void SetUp() override {
        linien.SetPunktArray(&punkte);
        linien.SetBogenTab(&boegen);
    }

    // Anfang is the next free vertex-table position (NumItems() + 1) and Ende the last one
    // written; the value returned is ArrayGr() after the insert, used as the new line's index.
    int Linie(const std::vector<V>& v, std::int32_t userFlag = 0) {
        TPolylineArrayPolyline p{};
        p.Anfang = linien.PunktTab().NumItems() + 1;
        for (const auto& e : v)
            linien.PunktTab().Add(
                TPunktTabEintrag{std::abs(punkte.InsertRechtsHoch(e.r, e.h)), e.b, 0});
        p.Ende = linien.PunktTab().NumItems();
        p.Links = p.Rechts = -1;
        linien.BerechneMBR(p.Anfang, p.Ende, p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax);
        p.Laenge = linien.BerechneSegmentLaenge(p.Anfang, p.Ende);
        p.UserFlag = userFlag;
        for (const auto& e : v) p.HatArc = p.HatArc || e.b != 0;
        linien.InsertItem(p);
        return linien.ArrayGr();
    }

    // Walks the positions Anfang..Ende inclusive and looks up each entry's Pkt in the point array;
    // b is not read back and stays 0.
    std::vector<V> Punkte(int i) const {
        std::vector<V> v;
        const auto& p = linien.Polyline(i);
        for (int pos = p.Anfang; pos <= p.Ende; ++pos) {
            const auto& pt = punkte.Punkt(linien.PunktTab().Get<TPunktTabEintrag>(pos).Pkt);
            v.push_back({pt.Rechts, pt.Hoch});
        }
        return v;
    }
};

// A failed size check returns from this helper only, so the caller's later expectations still run.
void ErwartePunkte(const std::vector<V>& ist, const std::vector<V>& soll) {
    ASSERT_EQ(ist.size(), soll.size());
    for (std::size_t i = 0; i < ist.size(); ++i) {
        EXPECT_NEAR(ist[i].r, soll[i].r, 1e-9) << i;
        EXPECT_NEAR(ist[i].h, soll[i].h, 1e-9) << i;
    }
}

TEST_F(PolylineArrayTest, LengthRectangleAndArrayRectangle) {
    const int i = Linie({{0, 0}, {3, 0}, {3, 4}});
    const auto& p = linien.Polyline(i);
    // The two segments measure 3 and 4, so the length is 7.
    EXPECT_DOUBLE_EQ(p.Laenge, 7);
    EXPECT_DOUBLE_EQ(linien.BerechneSegmentLaenge(p.Anfang, p.Anfang), 0);
    EXPECT_DOUBLE_EQ(p.RechtsMax, 3);
    EXPECT_DOUBLE_EQ(p.HochMax, 4);
    Linie({{-2, 1}, {1, 9}});
    EXPECT_DOUBLE_EQ(linien.RechtsMin(), -2);
    EXPECT_DOUBLE_EQ(linien.HochMax(), 9);
    double r = 0, h = 0;
    // The expected point is the middle of the first segment, not half the total length, which
    // would lie at (3, 0.5).
    linien.PunktAufLinie(i, r, h);
    EXPECT_DOUBLE_EQ(r, 1.5);
    EXPECT_DOUBLE_EQ(h, 0);
    EXPECT_THROW(linien.Polyline(3), Error);
    linien.SetItem(linien.Polyline(1), 3); // ignored
    EXPECT_EQ(linien.ArrayGr(), 2);
    linien.Clear();
    EXPECT_EQ(linien.ArrayGr(), 0);
    // Clear also empties the shared point array and the vertex table.
    EXPECT_EQ(punkte.ArrayGr(), 0);
    EXPECT_EQ(linien.PunktTab().NumItems(), 0);
}

TEST_F(PolylineArrayTest, CutLineShortensAtTheStart) {
    // Along (0,0)-(3,0)-(3,4), which is 7 long, offset 5 lands 2 up the second segment at (3,2).
    // Offsets of 7 or more give false and leave only the last segment.
    struct Fall {
        double offset;
        bool ergebnis;
        std::vector<V> danach;
    } faelle[] = {
        {1, true, {{1, 0}, {3, 0}, {3, 4}}},
        {3, true, {{3, 0}, {3, 4}}},
        {5, true, {{3, 2}, {3, 4}}},
        {7, false, {{3, 0}, {3, 4}}}, // what remains is the last segment
        {9, false, {{3, 0}, {3, 4}}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.offset);
        linien.Clear();
        const int i = Linie({{0, 0}, {3, 0}, {3, 4}});
        EXPECT_EQ(linien.CutLine(i, f.offset), f.ergebnis);
        ErwartePunkte(Punkte(i), f.danach);
        // Only the vertices change; Laenge keeps the value computed by Linie.
        EXPECT_DOUBLE_EQ(linien.Polyline(i).Laenge, 7); // not recomputed
    }
    linien.Clear();
    const int kurz = Linie({{0, 0}, {2, 0}});
    // An offset equal to the whole length 2 is refused, while 0.5 moves the start to (0.5, 0).
    EXPECT_FALSE(linien.CutLine(kurz, 2));
    EXPECT_TRUE(linien.CutLine(kurz, 0.5));
    ErwartePunkte(Punkte(kurz), {{0.5, 0}, {2, 0}});
}

TEST_F(PolylineArrayTest, CutLineOntoTheNextVertexWithSnapping) {
    punkte.SetSnapToleranz(0.01);
    const int i = Linie({{0, 0}, {3, 0}, {3, 4}});
    // 2.995 lies within the snap tolerance 0.01 of (3, 0), so the cut point merges with that
    // vertex.
    EXPECT_TRUE(linien.CutLine(i, 2.995)); // snaps onto (3, 0): the first vertex goes
    ErwartePunkte(Punkte(i), {{3, 0}, {3, 4}});
}

TEST_F(PolylineArrayTest, SucheFindsHorizontalVerticalAndExtendedLines) {
    const int waag = Linie({{0, 0}, {10, 0}});
    const int senk = Linie({{5, -5}, {5, 5}});
    const int knick = Linie({{0, 0}, {2, 0}, {4, 4}});
    // The strict rectangle test finds nothing on an axis-parallel line ...
    linien.SucheMinMax(5, 0);
    EXPECT_EQ(linien.GetErgebnisItem(1), 0);
    // ... the search under a point does, counting hits in index order.
    EXPECT_EQ(linien.Suche(7, 0, 0.01, 1), waag);
    EXPECT_EQ(linien.Suche(7, 0, 0.01, 2), -1);
    EXPECT_EQ(linien.Suche(5, 0.005, 0.01, 1), senk); // index order: RechtsMax 5 before 10
    EXPECT_EQ(linien.Suche(5, 0.005, 0.01, 2), waag);
    EXPECT_EQ(linien.Suche(5, 0.005, 0.01, 3), -1);
    EXPECT_EQ(linien.Suche(5, 5.5, 0.01, 1), -1);
    // (5, 5.005) is 0.005 past the end of senk, inside its rectangle widened by 0.01.
    EXPECT_EQ(linien.Suche(5, 5.005, 0.01, 1), senk); // within the widened rectangle

    // On the extension of a segment beyond its end vertex, inside the rectangle.
    int pkt = 0;
    // (3, 0) lies on the line of the first segment beyond its end; the negative index names the
    // segment's end position.
    EXPECT_TRUE(linien.IstAufLinie(3, 0, 0.01, knick, pkt));
    EXPECT_EQ(pkt, -(linien.Polyline(knick).Anfang + 1));
    EXPECT_TRUE(linien.IstAufLinie(2, 0.001, 0.01, knick, pkt));
    // Within 0.01 of the vertex itself, the index is positive.
    EXPECT_EQ(pkt, linien.Polyline(knick).Anfang + 1);
    EXPECT_FALSE(linien.IstAufLinie(1, 1, 0.01, knick, pkt));
    linien.SucheMinMax(3, 1);
    EXPECT_EQ(linien.GetErgebnisItem(1), knick);
    EXPECT_EQ(linien.GetErgebnisItem(2), 0);
}

TEST_F(PolylineArrayTest, ReducingVerticesKeepsJunctionsAndArcs) {
    const int i = Linie({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 3}});
    // The collinear vertices (1,0) and (2,0) are dropped, giving 2.
    EXPECT_EQ(linien.DoReduzierePunkte(i, 0.001), 2);
    ErwartePunkte(Punkte(i), {{0, 0}, {3, 0}, {3, 3}});
    EXPECT_TRUE(linien.Polyline(i).GeomMod);

    const int j = Linie({{10, 0}, {11, 0}, {12, 0}, {13, 0}, {14, 0}});
    // A count of 3 at (12,0) makes it a junction, so only (11,0) and (13,0) go.
    punkte.ErhoeheZaehler(punkte.Suche(12, 0), 3); // a junction of three line ends
    EXPECT_EQ(linien.DoReduzierePunkte(j, 0.001), 2);
    ErwartePunkte(Punkte(j), {{10, 0}, {12, 0}, {14, 0}});

    boegen.Add(TBogenTabEintrag{5, 0, 0, false, false, 1});
    const int k = Linie({{20, 0}, {21, 0, 1}, {22, 0, 1}, {23, 0}, {24, 0}});
    // Vertices 2 and 3 start or continue the arc, vertex 4 follows an arc vertex.
    EXPECT_EQ(linien.DoReduzierePunkte(k, 0.001), 0);
    // After the earlier reductions, no line has a vertex left to remove.
    EXPECT_EQ(linien.ReduzierePunkte(0.001), 0);
}

TEST_F(PolylineArrayTest, CollectionsCountsAndStructure) {
    const int a = Linie({{0, 0}, {2, 0}}, 0);
    const int b = Linie({{0, 5}, {0, 8}}, 0);
    const int c = Linie({{9, 9}, {9, 13}}, 5);
    Linie({{20, 0}, {21, 0}, {22, 0}}, 5);
    EXPECT_EQ(linien.Anzahl_ElementeUserFlag(a), 1);
    EXPECT_EQ(linien.Anzahl_ElementeUserFlag(c), 2);
    EXPECT_EQ(linien.Anzahl_PunkteUserFlag(a), 1);
    EXPECT_EQ(linien.Anzahl_PunkteUserFlag(c), 3);
    EXPECT_EQ(linien.Anzahl_Elemente(c), 1);
    // a is then 5 long and reaches HochMax 8, c is 4 + 2 = 6 long and reaches RechtsMax 22.
    linien.BereinigeCollection();
    EXPECT_DOUBLE_EQ(linien.Polyline(a).Laenge, 5);
    EXPECT_DOUBLE_EQ(linien.Polyline(b).Laenge, 0);
    EXPECT_DOUBLE_EQ(linien.Polyline(a).HochMax, 8);
    EXPECT_DOUBLE_EQ(linien.Polyline(c).Laenge, 6);
    EXPECT_DOUBLE_EQ(linien.Polyline(c).RechtsMax, 22);

    boegen.Add(TBogenTabEintrag{5, 0, 0, false, false, 1});
    const int bogen = Linie({{0, 0}, {1, 1, 1}, {2, 1.5, 1}, {3, 1.5, 1}, {4, 1}, {5, 0}});
    int pkt = 0, arcs = 0;
    linien.AnalysierePolylineStruktur(bogen, pkt, arcs);
    EXPECT_EQ(pkt, 4); // start, arc start, arc end, end
    EXPECT_EQ(arcs, 1);
    // Ende + 1 lies outside the line, so PunktAusbauen throws.
    EXPECT_THROW(linien.PunktAusbauen(bogen, linien.Polyline(bogen).Ende + 1), Error);
}

} // namespace
