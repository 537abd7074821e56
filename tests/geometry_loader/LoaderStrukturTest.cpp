// The geometry loader on the stand-in host's geometries: rings, holes, snapping,
// composites, arcs, orientation, points and texts.
#include "geometry/ComLoaderStruktur.h"
#include "geometry/Geometrie.h"
#include "geometry/PolylineArray.h"
#include "geometry/VektorArray.h"
#include "simhost/ComGeometry.h"
#include "simhost/ComStyles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace kv;

namespace {

constexpr double cPi = std::numbers::pi;

sim::Geometry Quadrat(double x, double y, double a, bool Uhrzeigersinn = false) {
    if (Uhrzeigersinn)
        return sim::MakePolygon({{x, y}, {x, y + a}, {x + a, y + a}, {x + a, y}, {x, y}});
    return sim::MakePolygon({{x, y}, {x + a, y}, {x + a, y + a}, {x, y + a}, {x, y}});
}

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Polys.SetPunktArray(&Punkte);
        Polys.SetBogenTab(&Boegen);
        Loader.SetPunktArray(&Punkte);
        Loader.SetPolyArray(&Polys);
        Loader.SetBogenTab(&Boegen);
        Loader.SetOrientedPointTab(&Punktobjekte);
        Loader.SetTextTab(&Texte);
    }

    void Lade(const sim::Geometry& g, std::int32_t UserFlag = 7) {
        Loader.Load(ole::Dispatch(sim::MakeGeometryObject(g)), UserFlag);
    }

    // The vertex entries of polygon i.
    std::vector<TPunktTabEintrag> Ring(int i) const {
        std::vector<TPunktTabEintrag> r;
        const TPolyArrayPoly& p = Polys.Poly(i);
        for (int pos = p.Anfang; pos <= p.Ende; ++pos)
            r.push_back(Polys.PunktTab().Get<TPunktTabEintrag>(pos));
        return r;
    }
    int PunktBei(double Rechts, double Hoch) const {
        for (int i = 1; i <= Punkte.ArrayGr(); ++i)
            if (Punkte.Punkt(i).Rechts == Rechts && Punkte.Punkt(i).Hoch == Hoch) return i;
        return 0;
    }
    const TPunktArrayPunkt& PunktVon(const TPunktTabEintrag& e) const {
        return Punkte.Punkt(e.Pkt);
    }
    double Drehung(int i) const {
        return Polys.BerechneFlaecheDrehung(Polys.Poly(i).Anfang, Polys.Poly(i).Ende, true);
    }

    TPunktArray Punkte{sizeof(TPunktArrayPunkt), 10, 0.01};
    TPolyArray Polys{sizeof(TPolyArrayPoly), 10};
    TArray Boegen{sizeof(TBogenTabEintrag), 10};
    TArray Punktobjekte{sizeof(TOrientedPointEintrag), 10};
    TArrayWithString Texte{sizeof(TTextEintrag), 10};
    TComLoaderStruktur Loader{nullptr};
};

TEST_F(LoaderTest, CreationDefaults) {
    TLoaderStruktur l(nullptr);
    EXPECT_EQ(l.PunktArray(), nullptr);
    EXPECT_EQ(l.PolyArray(), nullptr);
    EXPECT_EQ(l.VektorArray(), nullptr);
    EXPECT_EQ(l.PolylineArray(), nullptr);
    EXPECT_EQ(l.BogenTab(), nullptr);
    EXPECT_TRUE(l.CanHole());
    EXPECT_FALSE(l.CanLine());
    EXPECT_FALSE(l.CheckHole());
    EXPECT_FALSE(l.CheckPunktSnap());
    EXPECT_TRUE(l.CheckDrehung());
    EXPECT_EQ(l.GrenzePunktGleich(), 1e-5);
    EXPECT_EQ(l.ToleranzBogen(), 0.001);
    EXPECT_EQ(l.VektorEinfuegeArt(), 0);
    // The entry points for database records exist only to be replaced.
    EXPECT_THROW(l.Load(), Error);
}

// A ring delivered counter-clockwise, closed or open: one clockwise polygon of five
// vertex entries over four points, each point counted once. Closing the open ring is
// deliberate (its source leaves it open, but an open ring has no inside).
TEST_F(LoaderTest, SquareBecomesOneClockwiseRingAndAnOpenRingIsDeliberatelyClosed) {
    const sim::Geometry Faelle[] = {
        Quadrat(0, 0, 10),
        sim::MakePolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), // the source leaves it open
    };
    for (const sim::Geometry& g : Faelle) {
        Punkte.Clear();
        Polys.Clear();
        Lade(g);
        ASSERT_EQ(Polys.ArrayGr(), 1);
        ASSERT_EQ(Punkte.ArrayGr(), 4);
        const TPolyArrayPoly& p = Polys.Poly(1);
        const auto r = Ring(1);
        ASSERT_EQ(r.size(), 5u);
        EXPECT_EQ(r.front().Pkt, r.back().Pkt);
        EXPECT_LT(Drehung(1), 0);
        EXPECT_DOUBLE_EQ(p.Flaeche, 100);
        EXPECT_EQ(p.LochIndex, 0);
        EXPECT_EQ(p.MutterIndex, -1);
        EXPECT_EQ(p.UserFlag, 7);
        EXPECT_FALSE(p.HatArc);
        EXPECT_FALSE(p.GeomMod);
        EXPECT_EQ(p.RechtsMin, 0);
        EXPECT_EQ(p.HochMin, 0);
        EXPECT_EQ(p.RechtsMax, 10);
        EXPECT_EQ(p.HochMax, 10);
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(Punkte.Punkt(i).Zaehler, 1) << i;
            EXPECT_EQ(Punkte.Punkt(i).UserFlag, 7);
        }
    }
}

TEST_F(LoaderTest, OrientationIsKeptWhenNotChecked) {
    Loader.SetCheckDrehung(false);
    Lade(Quadrat(0, 0, 10));
    EXPECT_GT(Drehung(1), 0);
    EXPECT_DOUBLE_EQ(Polys.Poly(1).Flaeche, 100);
}

// The outer ring chains its holes; each hole knows its outer polygon; the outer
// area is net of both holes; holes run counter-clockwise.
TEST_F(LoaderTest, BoundaryWithTwoHoles) {
    Lade(sim::MakeBoundary(Quadrat(0, 0, 10), {Quadrat(1, 1, 2, true), Quadrat(5, 5, 1)}));
    ASSERT_EQ(Polys.ArrayGr(), 3);
    EXPECT_EQ(Polys.Poly(1).LochIndex, 2);
    EXPECT_EQ(Polys.Poly(1).MutterIndex, -1);
    EXPECT_EQ(Polys.Poly(2).LochIndex, -3);
    EXPECT_EQ(Polys.Poly(2).MutterIndex, 1);
    EXPECT_EQ(Polys.Poly(3).LochIndex, cLochEnde);
    EXPECT_EQ(Polys.Poly(3).MutterIndex, 1);
    EXPECT_DOUBLE_EQ(Polys.Poly(1).Flaeche, 100 - 4 - 1);
    EXPECT_DOUBLE_EQ(Polys.Poly(2).Flaeche, 4);
    EXPECT_LT(Drehung(1), 0);
    EXPECT_GT(Drehung(2), 0);
    EXPECT_GT(Drehung(3), 0);

    // Without CanHole only the exterior is loaded.
    Polys.Clear();
    Loader.SetCanHole(false);
    Lade(sim::MakeBoundary(Quadrat(0, 0, 10), {Quadrat(1, 1, 2)}));
    EXPECT_EQ(Polys.ArrayGr(), 1);
    EXPECT_DOUBLE_EQ(Polys.Poly(1).Flaeche, 100);
}

// With CheckHole the orientation the source delivered decides, and nothing is turned.
TEST_F(LoaderTest, CheckHoleMarksCounterClockwiseRings) {
    Loader.SetCheckHole(true);
    Lade(Quadrat(0, 0, 10, true));
    Lade(Quadrat(20, 0, 10));
    EXPECT_EQ(Polys.Poly(1).LochIndex, 0);
    EXPECT_EQ(Polys.Poly(2).LochIndex, cLochEnde);
    EXPECT_EQ(Polys.Poly(2).MutterIndex, -1);
    EXPECT_GT(Drehung(2), 0);
}

TEST_F(LoaderTest, HoleWithoutAnyPolygonRaisesTheIndexError) {
    // The exterior is a line, which is not loaded without CanLine.
    try {
        Lade(sim::MakeBoundary(sim::MakeLine({0, 0}, {1, 1}), {Quadrat(1, 1, 2)}));
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Ungültiger Array-Index!");
    }
}

// Vertices within the snap tolerance of a stored point become that point: the
// second ring shares the first one's edge and counts its points twice.
TEST_F(LoaderTest, CoincidentVerticesAreSnappedAndCounted) {
    Lade(Quadrat(0, 0, 10));
    Lade(sim::MakePolygon({{10.004, 0}, {20, 0}, {20, 10}, {10, 10.003}, {10.004, 0}}), 8);
    EXPECT_EQ(Punkte.ArrayGr(), 6);
    const auto r = Ring(2);
    ASSERT_EQ(r.size(), 5u);
    int geteilt = 0;
    for (size_t i = 0; i + 1 < r.size(); ++i) {
        const auto& p = PunktVon(r[i]);
        if (p.Rechts == 10) {
            ++geteilt;
            EXPECT_EQ(p.Zaehler, 2);
            EXPECT_EQ(p.UserFlag, 7); // stored by the first ring
        }
    }
    EXPECT_EQ(geteilt, 2);
    // The ring's own rectangle takes the positions as delivered.
    EXPECT_EQ(Polys.Poly(2).RechtsMin, 10);
    EXPECT_EQ(Polys.Poly(2).UserFlag, 8);
    // Not checked: no point is marked as moved.
    EXPECT_FALSE(IstBitGesetzt(Punkte.Punkt(PunktBei(10, 0)).StrukturFlag, 0));
    EXPECT_FALSE(Polys.Poly(2).GeomMod);
}

TEST_F(LoaderTest, ConsecutiveVerticesWithinToleranceGiveOneEntry) {
    Lade(sim::MakePolygon({{0, 0}, {10, 0}, {10.005, 0.005}, {10, 10}, {0, 10}, {0, 0}}));
    EXPECT_EQ(Ring(1).size(), 5u);
    EXPECT_EQ(Punkte.ArrayGr(), 4);
}

TEST_F(LoaderTest, SnapCheckMarksMovedPoints) {
    Loader.SetCheckPunktSnap(true);
    Lade(Quadrat(0, 0, 10));
    EXPECT_FALSE(Punkte.DidSnap());
    Lade(sim::MakePolygon({{10.004, 0}, {20, 0}, {20, 10}, {10, 10}, {10.004, 0}}));
    EXPECT_TRUE(Punkte.DidSnap());
    EXPECT_TRUE(Polys.Poly(2).GeomMod);
    EXPECT_TRUE(IstBitGesetzt(Punkte.Punkt(PunktBei(10, 0)).StrukturFlag, 0));
    // Met exactly: counted, but not marked.
    EXPECT_FALSE(IstBitGesetzt(Punkte.Punkt(PunktBei(10, 10)).StrukturFlag, 0));
    EXPECT_EQ(Punkte.Punkt(PunktBei(10, 10)).Zaehler, 2);
}

// Rotation 90 about the origin, width 2, height 1: (0,0), (0,2), (-1,2), (-1,0), (0,0).
TEST_F(LoaderTest, RectangleCornersAreRotatedAboutTheOrigin) {
    Loader.SetCheckDrehung(false);
    Lade(sim::MakeRectangle({0, 0, 5}, 2, 1, 90));
    const auto r = Ring(1);
    ASSERT_EQ(r.size(), 5u);
    const double soll[5][2] = {{0, 0}, {0, 2}, {-1, 2}, {-1, 0}, {0, 0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(PunktVon(r[i]).Rechts, soll[i][0]) << i;
        EXPECT_EQ(PunktVon(r[i]).Hoch, soll[i][1]) << i;
        EXPECT_EQ(PunktVon(r[i]).Z, 0); // corners carry no height
    }
    const TPolyArrayPoly& p = Polys.Poly(1);
    EXPECT_EQ(p.RechtsMin, -1);
    EXPECT_EQ(p.HochMin, 0);
    EXPECT_EQ(p.RechtsMax, 0);
    EXPECT_EQ(p.HochMax, 2);
    EXPECT_DOUBLE_EQ(p.Flaeche, 2);
    EXPECT_EQ(Punkte.Punkt(r[0].Pkt).Zaehler, 1);
}

TEST_F(LoaderTest, CompositePolygonOfLinesIsOneRing) {
    Lade(sim::MakeCompositePolygon({sim::MakeLine({0, 0}, {4, 0}), sim::MakeLine({4, 0}, {0, 3}),
                                    sim::MakeLine({0, 3}, {0, 0})}));
    ASSERT_EQ(Polys.ArrayGr(), 1);
    EXPECT_EQ(Ring(1).size(), 4u);
    EXPECT_DOUBLE_EQ(Polys.Poly(1).Flaeche, 6);
    EXPECT_LT(Drehung(1), 0);
    EXPECT_EQ(Polys.Poly(1).RechtsMax, 4);
    EXPECT_EQ(Polys.Poly(1).HochMax, 3);
    EXPECT_FALSE(Loader.CanLine()); // lines were allowed only inside the composite
}

// A circular segment: an arc closed by its chord. The arc is stroked in steps whose
// sagitta stays within half of ToleranzBogen; the stroke points carry the arc's
// index, its end point 0; the area is exact through the arc table.
struct BogenFall {
    sim::Point3 Start, Ende;
    bool Uhrzeigersinn;
    int n;          // intermediate points
    double Flaeche; // of the segment
    bool GroesserPi;
};

class LoaderArcTest : public LoaderTest, public ::testing::WithParamInterface<BogenFall> {};

TEST_P(LoaderArcTest, ArcIsStrokedAndRecorded) {
    const BogenFall& f = GetParam();
    Loader.SetCheckDrehung(false);
    Lade(sim::MakeCompositePolygon(
        {sim::MakeArc(f.Start, f.Ende, {0, 0}, f.Uhrzeigersinn), sim::MakeLine(f.Ende, f.Start)}));
    ASSERT_EQ(Polys.ArrayGr(), 1);
    ASSERT_EQ(Boegen.NumItems(), 1);
    const auto& b = Boegen.Item<TBogenTabEintrag>(1);
    EXPECT_NEAR(b.Radius, 10, 1e-12);
    EXPECT_EQ(b.MittelRechts, 0);
    EXPECT_EQ(b.GroesserPi, f.GroesserPi);
    EXPECT_EQ(b.Richtung, f.Uhrzeigersinn ? -1 : 1);
    EXPECT_FALSE(b.Bearbeitet);
    EXPECT_TRUE(Polys.Poly(1).HatArc);

    const auto r = Ring(1);
    ASSERT_EQ(static_cast<int>(r.size()), f.n + 3); // start, stroke, end, closing start
    for (int i = 0; i <= f.n; ++i) EXPECT_EQ(r[i].BogenIndex, 1) << i;
    EXPECT_EQ(r[f.n + 1].BogenIndex, 0);
    EXPECT_EQ(PunktVon(r[f.n + 1]).Rechts, f.Ende.X);
    EXPECT_EQ(PunktVon(r[f.n + 1]).Hoch, f.Ende.Y);
    double Schritt = 0;
    for (int i = 1; i <= f.n + 1; ++i) {
        const auto& p = PunktVon(r[i]);
        const auto& q = PunktVon(r[i - 1]);
        EXPECT_NEAR(std::hypot(p.Rechts, p.Hoch), 10, 1e-9);
        // Equal steps, turning the way the arc runs.
        const double s = KreuzProdukt(0, 0, q.Rechts, q.Hoch, p.Rechts, p.Hoch);
        EXPECT_EQ(s > 0, !f.Uhrzeigersinn) << i;
        if (i == 1) Schritt = Abstand(q.Rechts, q.Hoch, p.Rechts, p.Hoch);
        EXPECT_NEAR(Abstand(q.Rechts, q.Hoch, p.Rechts, p.Hoch), Schritt, 1e-9);
    }
    // Half a step's chord: its sagitta is within half the tolerance.
    EXPECT_LE(10 - std::sqrt(100 - Schritt * Schritt / 4), 0.0005);
    EXPECT_NEAR(Polys.Poly(1).Flaeche, f.Flaeche, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Arcs, LoaderArcTest,
                         ::testing::Values(
                             // 90 degrees: n = trunc(90 / 1.146) = 78.
                             BogenFall{{10, 0}, {0, 10}, false, 78, 25 * cPi - 50, false},
                             // The same ends clockwise: 270 degrees.
                             BogenFall{{10, 0}, {0, 10}, true, 235, 75 * cPi + 50, true},
                             // Counter-clockwise across the easting axis.
                             BogenFall{{0, -10}, {10, 0}, false, 78, 25 * cPi - 50, false},
                             // Clockwise across it.
                             BogenFall{{10, 0}, {0, -10}, true, 78, 25 * cPi - 50, false}));

TEST_F(LoaderTest, ArcNotAboveToleranceIsOnlyStroked) {
    Loader.SetToleranzBogen(20); // the radius 10 is below it
    Loader.SetCheckDrehung(false);
    Lade(sim::MakeCompositePolygon(
        {sim::MakeArc({10, 0}, {0, 10}, {0, 0}, false), sim::MakeLine({0, 10}, {10, 0})}));
    EXPECT_EQ(Boegen.NumItems(), 0);
    EXPECT_FALSE(Polys.Poly(1).HatArc);
    EXPECT_EQ(Ring(1).size(), 3u); // no room for a step: start, end, closing start
}

TEST_F(LoaderTest, ArcWithoutArcTableIsStrokedOnly) {
    Loader.SetBogenTab(nullptr);
    Polys.SetBogenTab(nullptr);
    Lade(sim::MakeCompositePolygon(
        {sim::MakeArc({10, 0}, {0, 10}, {0, 0}, false), sim::MakeLine({0, 10}, {10, 0})}));
    EXPECT_FALSE(Polys.Poly(1).HatArc);
    const auto r = Ring(1);
    EXPECT_EQ(r.size(), 81u);
    for (const auto& e : r) EXPECT_EQ(e.BogenIndex, 0);
    // The stroke's area falls short of the segment by less than the tolerance allows.
    EXPECT_LT(Polys.Poly(1).Flaeche, 25 * cPi - 50);
    EXPECT_GT(Polys.Poly(1).Flaeche, 25 * cPi - 50 - 0.0005 * 5 * cPi);
}

// A closed arc (start = end) is deliberately the whole circle (read literally its
// sweep is 0), stroked but not recorded.
TEST_F(LoaderTest, ClosedArcIsDeliberatelyAFullCircle) {
    Lade(sim::MakeCompositePolygon({sim::MakeArc({10, 0}, {10, 0}, {0, 0}, false)}));
    ASSERT_EQ(Polys.ArrayGr(), 1);
    EXPECT_EQ(Boegen.NumItems(), 0);
    const auto r = Ring(1);
    EXPECT_EQ(r.size(), 316u); // trunc(360 / 1.146) = 314 stroke points
    EXPECT_EQ(r.front().Pkt, r.back().Pkt);
    EXPECT_NEAR(Polys.Poly(1).Flaeche, 100 * cPi, 0.0005 * 10 * 2 * cPi);
}

// An arc that would need more stroke points than the bound (a circle of radius
// 5e11 at a millimetre), or none at all (its step rounds to 0), ends the load with
// the arithmetic error before anything of it is stored.
TEST_F(LoaderTest, ArcBeyondTheStrokeBoundIsAnArithmeticError) {
    for (const double radius : {5e11, 2e13}) {
        Boegen.Clear();
        EXPECT_THROW(Lade(sim::MakeCompositePolygon(
                         {sim::MakeArc({radius, 0}, {radius, 0}, {0, 0}, false)})),
                     RechenFehler)
            << radius;
        EXPECT_EQ(Boegen.NumItems(), 0);
    }
}

// An arc member continuing a line marks the line's end as the arc's start.
TEST_F(LoaderTest, ArcAfterLineInCompositeStartsAtThePreviousEnd) {
    Loader.SetCheckDrehung(false);
    Lade(sim::MakeCompositePolygon({sim::MakeLine({0, 0}, {10, 0}),
                                    sim::MakeArc({10, 0}, {0, 10}, {0, 0}, false),
                                    sim::MakeLine({0, 10}, {0, 0})}));
    const auto r = Ring(1);
    ASSERT_EQ(r.size(), 82u);
    EXPECT_EQ(r[0].BogenIndex, 0);
    EXPECT_EQ(PunktVon(r[1]).Rechts, 10);
    EXPECT_EQ(r[1].BogenIndex, 1);
    EXPECT_EQ(r[80].BogenIndex, 0);
    EXPECT_NEAR(Polys.Poly(1).Flaeche, 25 * cPi, 1e-9);
    // Turning the ring keeps the exact area.
    Polys.Clear();
    Boegen.Clear();
    Loader.SetCheckDrehung(true);
    Lade(sim::MakeCompositePolygon({sim::MakeLine({0, 0}, {10, 0}),
                                    sim::MakeArc({10, 0}, {0, 10}, {0, 0}, false),
                                    sim::MakeLine({0, 10}, {0, 0})}));
    EXPECT_NEAR(Drehung(1), -25 * cPi, 1e-9);
}

TEST_F(LoaderTest, LinesNeedCanLine) {
    const sim::Geometry Linien[] = {
        sim::MakeLine({0, 0}, {1, 1}),
        sim::MakePolyline({{0, 0}, {1, 1}, {2, 0}}),
        sim::MakeArc({10, 0}, {0, 10}, {0, 0}, false),
        sim::MakeCompositePolyline({sim::MakeLine({0, 0}, {1, 0}), sim::MakeLine({1, 0}, {1, 1})}),
    };
    for (const auto& g : Linien) Lade(g);
    EXPECT_EQ(Punkte.ArrayGr(), 0);
    // With CanLine, but without a polyline array, only the points are stored.
    Loader.SetCanLine(true);
    for (const auto& g : Linien) Lade(g);
    EXPECT_EQ(Punkte.ArrayGr(), 2 + 1 + 80 + 1);
    EXPECT_EQ(Polys.ArrayGr(), 0);
}

TEST_F(LoaderTest, PointsOrientedPointsAndTexts) {
    Lade(Quadrat(0, 0, 10));
    Lade(sim::MakePoint(3, 4, 1), 21);
    Lade(sim::MakeOrientedPoint({5, 6}, -1, 0), 22);
    Lade(sim::MakeTextPoint({10.004, 9.997, 2}, "Grünland", 30.5, 3, 7), 23);

    ASSERT_EQ(Punktobjekte.NumItems(), 2);
    const auto p = Punktobjekte.Get<TOrientedPointEintrag>(1);
    EXPECT_EQ(p.UserFlag, 21);
    EXPECT_EQ(p.Winkel, 0);
    EXPECT_EQ(Punkte.Punkt(p.Pkt).Rechts, 3);
    EXPECT_EQ(Punkte.Punkt(p.Pkt).Z, 1);
    const auto o = Punktobjekte.Get<TOrientedPointEintrag>(2);
    EXPECT_EQ(o.UserFlag, 22);
    EXPECT_DOUBLE_EQ(o.Winkel, 180);

    ASSERT_EQ(Texte.NumItems(), 1);
    TTextEintrag t{};
    std::string Text;
    Texte.GetItem(&t, Text, 1);
    EXPECT_EQ(Text, "Grünland");
    EXPECT_EQ(t.UserFlag, 23);
    // The text sits on the square's corner; the record keeps the delivered origin.
    EXPECT_EQ(Punkte.Punkt(t.Pkt).Rechts, 10);
    EXPECT_EQ(Punkte.Punkt(t.Pkt).Zaehler, 2);
    EXPECT_EQ(t.Rechts, 10.004);
    EXPECT_EQ(t.Hoch, 9.997);
    EXPECT_EQ(t.Drehung, 30.5);
    EXPECT_EQ(t.Frei1, 0);
    EXPECT_EQ(t.Frei2, 0);
    EXPECT_EQ(t.Alignment, 3);
    EXPECT_EQ(t.Format, 7);
}

TEST_F(LoaderTest, CollectionLoadsEveryMember) {
    Lade(sim::MakeCollection({Quadrat(0, 0, 1), sim::MakePoint(5, 5), Quadrat(2, 0, 1)}), 3);
    EXPECT_EQ(Polys.ArrayGr(), 2);
    EXPECT_EQ(Punktobjekte.NumItems(), 1);
    EXPECT_EQ(Polys.Poly(2).UserFlag, 3);
}

TEST_F(LoaderTest, MissingStorageIsSkipped) {
    TComLoaderStruktur leer(nullptr);
    leer.Load(ole::Dispatch(sim::MakeGeometryObject(
                  sim::MakeBoundary(Quadrat(0, 0, 10), {Quadrat(1, 1, 2)}))),
              1);
    leer.Load(ole::Dispatch(sim::MakeGeometryObject(sim::MakeTextPoint({1, 2}, "x", 0))), 1);
    // Points only: a polygon array without its own point array gets rings without areas.
    TPolyArray ohne(sizeof(TPolyArrayPoly), 10);
    TComLoaderStruktur l(nullptr);
    l.SetPolyArray(&ohne);
    l.SetPunktArray(&Punkte);
    l.Load(ole::Dispatch(sim::MakeGeometryObject(Quadrat(0, 0, 10))), 1);
    EXPECT_EQ(ohne.ArrayGr(), 1);
    EXPECT_EQ(ohne.Poly(1).Flaeche, 0);
}

// A failing host call ends the load with the host's error; what was loaded stays,
// and the loader's own state is back to normal.
TEST_F(LoaderTest, HostErrorEndsTheLoad) {
    sim::Geometry kaputt;
    kaputt.Type = sim::GeometryType::Boundary; // without exterior
    EXPECT_THROW(Lade(sim::MakeCollection({Quadrat(0, 0, 10), kaputt})), ole::ComError);
    EXPECT_EQ(Polys.ArrayGr(), 1);

    EXPECT_THROW(Lade(sim::MakeCompositePolygon({sim::MakeLine({0, 0}, {1, 0}), kaputt})),
                 ole::ComError);
    EXPECT_FALSE(Loader.CanLine());
    Lade(sim::MakeLine({0, 0}, {5, 5}));
    EXPECT_EQ(Punkte.ArrayGr(), 4 + 1); // the line was skipped, not loaded as a member
}

TEST_F(LoaderTest, UnknownTypeIsIgnored) {
    Loader.Load(ole::Dispatch(ole::Make<sim::TAreaStyle>()), 1); // "Type" is "AreaStyle"
    EXPECT_EQ(Punkte.ArrayGr(), 0);
    // An object without "Type" is an error of the host.
    ole::Dispatch Punkt(sim::MakeGeometryObject(sim::MakePoint(1, 1)));
    EXPECT_THROW(Loader.Load(ole::Dispatch(Punkt.Get("Origin")), 1), ole::ComError);
}

// Open lines go into the polyline array, edges into the segment array.
class LoaderLinienTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        Linien.SetPunktArray(&Punkte);
        Linien.SetBogenTab(&Boegen);
        Vektoren.SetPunktArray(&Punkte);
        Loader.SetCanLine(true);
        Loader.SetPolylineArray(&Linien);
        Loader.SetVektorArray(&Vektoren);
    }
    std::vector<TPunktTabEintrag> Linie(int i) const {
        std::vector<TPunktTabEintrag> r;
        const TPolylineArrayPolyline& p = Linien.Polyline(i);
        for (int pos = p.Anfang; pos <= p.Ende; ++pos)
            r.push_back(Linien.PunktTab().Get<TPunktTabEintrag>(pos));
        return r;
    }
    // Segments with the given counter.
    int Segmente(int Zaehler) const {
        int n = 0;
        for (int i = 1; i <= Vektoren.ArrayGr(); ++i) n += Vektoren.Vektor(i).Zaehler == Zaehler;
        return n;
    }

    TPolylineArray Linien{sizeof(TPolylineArrayPolyline), 10};
    TVektorArray Vektoren{sizeof(TVektorArrayVektor), 10, 0.01, false};
};

struct LinienFall {
    const char* Name;
    sim::Geometry G;
    int Eintraege;
    double Laenge;
    bool HatArc;
    int SegmenteMitBogen;
};

TEST_F(LoaderLinienTest, EachLineTypeBecomesOnePolyline) {
    const LinienFall Faelle[] = {
        {"line", sim::MakeLine({0, 0}, {3, 0}), 2, 3, false, 0},
        {"polyline", sim::MakePolyline({{0, 0}, {3, 0}, {3, 0.004}, {3, 4}}), 3, 7, false, 0},
        {"arc", sim::MakeArc({10, 0}, {0, 10}, {0, 0}, false), 80, -1, true, 79},
        {"composite polyline",
         sim::MakeCompositePolyline({sim::MakeLine({20, 0}, {10, 0}),
                                     sim::MakeArc({10, 0}, {0, 10}, {0, 0}, false),
                                     sim::MakePolyline({{0, 10}, {0, 20}, {5, 20}})}),
         83, -1, true, 79},
    };
    int i = 0;
    for (const LinienFall& f : Faelle) {
        Punkte.Clear();
        Linien.Clear();
        Vektoren.Clear();
        Lade(f.G, 40 + i++);
        ASSERT_EQ(Linien.ArrayGr(), 1) << f.Name;
        const TPolylineArrayPolyline& p = Linien.Polyline(1);
        const auto r = Linie(1);
        EXPECT_EQ(static_cast<int>(r.size()), f.Eintraege) << f.Name;
        EXPECT_EQ(p.Links, -1);
        EXPECT_EQ(p.Rechts, -1);
        EXPECT_EQ(p.UserFlag, 40 + i - 1);
        EXPECT_EQ(p.HatArc, f.HatArc) << f.Name;
        EXPECT_DOUBLE_EQ(p.Laenge, Linien.BerechneSegmentLaenge(p.Anfang, p.Ende)) << f.Name;
        if (f.Laenge >= 0) {
            EXPECT_DOUBLE_EQ(p.Laenge, f.Laenge) << f.Name;
        }
        EXPECT_EQ(r.back().BogenIndex, 0);
        // One segment per edge; the stroke's edges refer to the arc.
        EXPECT_EQ(Vektoren.ArrayGr(), f.Eintraege - 1) << f.Name;
        int mitBogen = 0;
        for (int v = 1; v <= Vektoren.ArrayGr(); ++v) {
            mitBogen += Vektoren.Vektor(v).BogenIndex != 0;
            EXPECT_EQ(Vektoren.Vektor(v).UserFlag, p.UserFlag);
        }
        EXPECT_EQ(mitBogen, f.SegmenteMitBogen) << f.Name;
    }
    // The composite's arc starts at the end of the line before it.
    const auto r = Linie(1);
    EXPECT_EQ(r[0].BogenIndex, 0);
    EXPECT_EQ(r[1].BogenIndex, Boegen.NumItems());
    EXPECT_EQ(Linien.Polyline(1).RechtsMax, 20);
    EXPECT_EQ(Linien.Polyline(1).HochMax, 20);
}

// A shared edge is stored once and counted twice, whichever way the rings run.
TEST_F(LoaderLinienTest, SharedEdgesAreCounted) {
    Lade(Quadrat(0, 0, 10), 1);
    EXPECT_EQ(Vektoren.ArrayGr(), 4);
    Lade(Quadrat(10, 0, 10), 2);
    EXPECT_EQ(Vektoren.ArrayGr(), 7);
    EXPECT_EQ(Segmente(2), 1);
    Lade(sim::MakeRectangle({0, 10}, 10, 5), 3); // shares the first square's top edge
    EXPECT_EQ(Vektoren.ArrayGr(), 10);
    EXPECT_EQ(Segmente(2), 2);
    Lade(sim::MakeLine({10, 10}, {10, 0}), 4); // the middle edge once more
    EXPECT_EQ(Vektoren.ArrayGr(), 10);
    EXPECT_EQ(Segmente(3), 1);
}

// With an insertion mode the segment array builds the topology: crossing lines are
// split at their crossing, and a point on a segment splits it.
TEST_F(LoaderLinienTest, InsertionModeIsPassedOn) {
    Vektoren.SetKannSchneiden(true);
    Loader.SetVektorEinfuegeArt(2);
    Lade(sim::MakeLine({0, 0}, {10, 10}));
    Lade(sim::MakeLine({0, 10}, {10, 0}));
    EXPECT_EQ(Vektoren.ArrayGr(), 4);
    Lade(sim::MakePoint(2, 2.004));
    EXPECT_EQ(Vektoren.ArrayGr(), 5);
    EXPECT_EQ(Punktobjekte.NumItems(), 1);

    // Plain insertion leaves crossings alone.
    Punkte.Clear();
    Vektoren.Clear();
    Linien.Clear();
    Loader.SetVektorEinfuegeArt(0);
    Lade(sim::MakeLine({0, 0}, {10, 10}));
    Lade(sim::MakeLine({0, 10}, {10, 0}));
    Lade(sim::MakePoint(2, 2.004));
    EXPECT_EQ(Vektoren.ArrayGr(), 2);
}

} // namespace
