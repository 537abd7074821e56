#include "geometry/Geometrie.h"
#include "geometry/PolyArray.h"
#include "platform/base/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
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

    for (bool ringe : {false, true}) {
        SCOPED_TRACE(ringe ? "with rings" : "rectangles only");
        TPolyArray::TSuchSerie serie(polys, ringe);
        std::size_t k = 0;
        for (const auto& o : orte)
            for (bool na : {false, true})
                EXPECT_EQ(liste(o.r, o.h, na), ohne[k++]) << o.r << " " << o.h;
        for (std::size_t i = 0; i < orte.size(); ++i)
            EXPECT_EQ(polys.Suche(orte[i].r, orte[i].h, false), sucheOhne[i]);
        // Incremental reading stops early and continues where it stopped, also when
        // the kind of candidate changes on the way.
        polys.SucheMinMax(50, 50, 0);
        const int erster = polys.GetErgebnisItem(1);
        EXPECT_EQ(polys.GetErgebnisItem(1), erster);
        const int zweiter = polys.GetErgebnisItem(2);
        const auto voll = liste(50, 50, false);
        ASSERT_GE(voll.size(), 2u);
        EXPECT_EQ(erster, voll[0]);
        EXPECT_EQ(zweiter, voll[1]);
        polys.SucheMinMax(50, 50, 0);
        EXPECT_EQ(polys.GetErgebnisItem(1), erster);
        const int dritter = polys.GetErgebnisItemNichtAussen(2);
        const auto nichtAussen = liste(50, 50, true);
        const auto nach = std::find(nichtAussen.begin(), nichtAussen.end(), erster);
        ASSERT_NE(nach, nichtAussen.end());
        EXPECT_EQ(dritter, nach + 1 == nichtAussen.end() ? 0 : *(nach + 1));
    }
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
    for (bool ringe : {false, true}) {
        TPolyArray::TSuchSerie serie(polys, ringe);
        for (std::size_t i = 0; i < std::size(orte); ++i)
            EXPECT_EQ(antworten(orte[i]), scan[i]) << orte[i].r << " " << orte[i].h << " " << ringe;
    }
}

TEST_F(PolyQueriesTest, InsertingEndsAnIncrementalSearch) {
    Ring(Quadrat(0, 0, 10));
    polys.SucheMinMax(5, 5, 0);
    Ring(Quadrat(1, 1, 8));
    EXPECT_EQ(polys.GetErgebnisItem(1), 0);
}

// ---------------------------------------------------------------- the ring test's definition

// The point-in-polygon test as it is defined: the turns of the direction from the
// point to the ring's vertices summed up, a vertex or an edge within d ending the
// walk on the boundary. Ring given closed; Anfang is its first position in the
// vertex table (for PktIndex).
std::int32_t RingNachDefinition(const std::vector<P>& ring, int Anfang, double r, double h,
                                double d, int& pkt) {
    double wVor = Winkel(r, h, ring[0].r, ring[0].h), summe = 0;
    for (std::size_t j = 1; j < ring.size(); ++j) {
        const P& vor = ring[j - 1];
        const P& v = ring[j];
        if (Abstand(r, h, v.r, v.h) <= d) {
            pkt = Anfang + static_cast<int>(j);
            return cAufLinie;
        }
        const double w = Winkel(r, h, v.r, v.h);
        double delta = w - wVor;
        if (w < wVor) {
            delta = w + 360 - wVor;
            if (delta > 180) delta = w - wVor;
        } else if (delta > 180) {
            delta = w - wVor - 360;
        }
        summe += delta;
        if (std::abs(delta) > 90 && AbstandPunktLinie(r, h, vor.r, vor.h, v.r, v.h) <= d) {
            pkt = -(Anfang + static_cast<int>(j));
            return cAufLinie;
        }
        wVor = w;
    }
    return std::lround(summe) != 0 ? cInnerhalb : cAusserhalb;
}

class RingTestDefinition : public PolyQueriesTest {
protected:
    struct TFlaeche {
        int Index;                  // the outer polygon
        std::vector<P> Aussen;      // closed
        std::vector<int> LochIndex; // its holes, in chain order
        std::vector<std::vector<P>> Loecher;
    };
    std::vector<TFlaeche> flaechen;
    std::vector<std::string> fehler;

    static std::vector<P> Geschlossen(std::vector<P> v) {
        v.push_back(v.front());
        return v;
    }
    // An outer ring with its holes chained behind it.
    void Flaeche(const std::vector<P>& aussen, const std::vector<std::vector<P>>& loecher = {}) {
        TFlaeche f;
        f.Index = Ring(aussen, loecher.empty() ? 0 : polys.ArrayGr() + 2);
        f.Aussen = Geschlossen(aussen);
        for (std::size_t k = 0; k < loecher.size(); ++k) {
            const bool letztes = k + 1 == loecher.size();
            f.LochIndex.push_back(
                Ring(loecher[k], letztes ? cLochEnde : -(polys.ArrayGr() + 2), f.Index));
            f.Loecher.push_back(Geschlossen(loecher[k]));
        }
        flaechen.push_back(std::move(f));
    }

    // Innerhalb and IstAufLinie against the definition, differences collected.
    void Vergleiche(const TFlaeche& f, double r, double h, double MinAbstand) {
        const double d = MinAbstand == 0 ? 1e-7 : MinAbstand;
        int pktAussen = 0;
        const std::int32_t aussen =
            RingNachDefinition(f.Aussen, polys.Poly(f.Index).Anfang, r, h, d, pktAussen);
        for (bool touch : {false, true}) {
            std::int32_t erwartet = aussen;
            if (aussen == cInnerhalb)
                for (std::size_t k = 0; k < f.Loecher.size(); ++k) {
                    int pkt = 0;
                    const std::int32_t l = RingNachDefinition(
                        f.Loecher[k], polys.Poly(f.LochIndex[k]).Anfang, r, h, d, pkt);
                    if (l == cInnerhalb) {
                        erwartet = cAusserhalb;
                        break;
                    }
                    if (l == cAufLinie && !touch) {
                        erwartet = cAufLinie;
                        break;
                    }
                }
            const std::int32_t ist = polys.Innerhalb(r, h, MinAbstand, f.Index, touch);
            if (ist != erwartet) Melde(f, r, h, MinAbstand, "Innerhalb", ist, erwartet);
        }
        int part = 0, pkt = 0;
        const bool auf = polys.IstAufLinie(r, h, MinAbstand, f.Index, part, pkt);
        if (auf != (aussen == cAufLinie) || (auf && (part != f.Index || pkt != pktAussen)))
            Melde(f, r, h, MinAbstand, "PktIndex", auf ? pkt : 0,
                  aussen == cAufLinie ? pktAussen : 0);
    }
    void Melde(const TFlaeche& f, double r, double h, double d, const char* was, int ist,
               int erwartet) {
        std::ostringstream s;
        s.precision(17);
        s << was << " of polygon " << f.Index << " at (" << r << ", " << h << ") d " << d << ": "
          << ist << ", defined " << erwartet;
        fehler.push_back(s.str());
    }
    // Points on, near and off every vertex and edge of a ring, and across its rectangle.
    void PruefeUmRing(const TFlaeche& f, const std::vector<P>& ring, double d, std::mt19937& z) {
        double r0 = ring[0].r, r1 = r0, h0 = ring[0].h, h1 = h0;
        for (const P& v : ring) {
            r0 = std::min(r0, v.r), r1 = std::max(r1, v.r);
            h0 = std::min(h0, v.h), h1 = std::max(h1, v.h);
        }
        const double rand = std::max({r1 - r0, h1 - h0, 1.0}) * 0.1;
        std::uniform_real_distribution<double> rr(r0 - rand, r1 + rand), hh(h0 - rand, h1 + rand),
            t(0, 1);
        for (int i = 0; i < 40; ++i) Vergleiche(f, rr(z), hh(z), d);
        const double dd = d == 0 ? 1e-7 : d;
        for (std::size_t j = 0; j + 1 < ring.size(); ++j) {
            const P a = ring[j], b = ring[j + 1];
            Vergleiche(f, a.r, a.h, d);
            for (double k : {-2.0, -1.01, -1.0, -0.99, -0.5, 0.5, 0.99, 1.0, 1.01, 2.0}) {
                Vergleiche(f, a.r + k * dd, a.h, d);
                Vergleiche(f, a.r, a.h + k * dd, d);
            }
            const double l = std::hypot(b.r - a.r, b.h - a.h);
            if (l == 0) continue;
            const double nr = -(b.h - a.h) / l, nh = (b.r - a.r) / l;
            for (double s : {0.5, t(z), -0.25, 1.25}) {
                const double mr = a.r + s * (b.r - a.r), mh = a.h + s * (b.h - a.h);
                for (double k : {0.0, -1.01, -1.0, -0.99, -0.5, 0.5, 0.99, 1.0, 1.01, 3.0})
                    Vergleiche(f, mr + k * dd * nr, mh + k * dd * nh, d);
            }
        }
    }
    // Every ring asked around itself, from the point array and from a search
    // series' copy of the rings.
    void PruefeAlle(std::mt19937& z) {
        for (bool serie : {false, true}) {
            std::optional<TPolyArray::TSuchSerie> s;
            if (serie) s.emplace(polys, true);
            for (const TFlaeche& f : flaechen)
                for (double d : {0.0, 1e-3, 0.4}) {
                    PruefeUmRing(f, f.Aussen, d, z);
                    for (const auto& l : f.Loecher) PruefeUmRing(f, l, d, z);
                }
        }
        std::ostringstream s;
        for (std::size_t i = 0; i < std::min<std::size_t>(fehler.size(), 10); ++i)
            s << fehler[i] << "\n";
        EXPECT_TRUE(fehler.empty()) << fehler.size() << " differences, first:\n" << s.str();
    }
};

// Irregular rings of national-grid size (some crossing themselves, some with
// collinear or repeated vertices, some with holes) asked at random points and at
// points on, just inside and just outside the tolerance of every vertex and edge.
TEST_F(RingTestDefinition, IrregularRingsAnswerAsTheAngleSum) {
    std::mt19937 z(20261215);
    std::uniform_real_distribution<double> ort(0, 2000), radius(0.3, 60), faktor(0.3, 1.0),
        eins(0, 1);
    for (int i = 0; i < 150; ++i) {
        const double mr = 500000 + ort(z), mh = 5300000 + ort(z), rad = radius(z);
        const int n = 3 + static_cast<int>(eins(z) * 30);
        auto stern = [&](double x, double y, double rMax, int m, bool rechts) {
            std::vector<P> v;
            for (int k = 0; k < m; ++k) {
                const double w = (rechts ? -1 : 1) * 2 * 3.141592653589793 * k / m;
                const double rk = rMax * faktor(z);
                // Surveyed coordinates: millimetres.
                v.push_back({std::round((x + rk * std::cos(w)) * 1000) / 1000,
                             std::round((y + rk * std::sin(w)) * 1000) / 1000});
            }
            return v;
        };
        std::vector<P> aussen;
        switch (i % 5) {
        case 0: // crossing itself: vertices anywhere in a square
            for (int k = 0; k < n; ++k) aussen.push_back({mr + rad * eins(z), mh + rad * eins(z)});
            break;
        case 1: { // collinear and repeated vertices
            aussen = stern(mr, mh, rad, n, true);
            std::vector<P> mehr;
            for (std::size_t k = 0; k < aussen.size(); ++k) {
                const P a = aussen[k], b = aussen[(k + 1) % aussen.size()];
                mehr.push_back(a);
                if (k % 3 == 0) mehr.push_back({(a.r + b.r) / 2, (a.h + b.h) / 2});
                if (k % 4 == 1) mehr.push_back(a);
            }
            aussen = mehr;
            break;
        }
        default: aussen = stern(mr, mh, rad, n, i % 2 == 0);
        }
        std::vector<std::vector<P>> loecher;
        if (i % 3 == 0) loecher.push_back(stern(mr, mh, rad * 0.25, 3 + n / 3, false));
        if (i % 6 == 0) loecher.push_back(stern(mr + rad * 0.6, mh, rad * 0.1, 4, false));
        Flaeche(aussen, loecher);
    }
    PruefeAlle(z);
}

// Small whole-number rings asked on a lattice of quarter units: points exactly on
// vertices (the first one included, whatever direction the ring leaves it in), on
// edges, on the lines of edges beyond their ends, and in between.
TEST_F(RingTestDefinition, LatticeRingsAnswerAsTheAngleSumOnEveryLatticePoint) {
    Flaeche(Quadrat(0, 0, 4));
    Flaeche(Links(Quadrat(10, 0, 4)));
    Flaeche({{4, 12}, {4, 10}, {0, 10}, {0, 14}, {2, 14}, {2, 12}}); // leaves its first vertex
                                                                     // downwards
    Flaeche({{20, 0}, {20, 2}, {22, 2}, {22, 4}, {24, 4}, {24, 0}, {22, 0}});
    Flaeche({{30, 0}, {34, 4}, {30, 4}, {34, 0}}); // a bow tie
    Flaeche({{10, 10}, {10, 14}, {14, 14}, {14, 10}}, {Links(Quadrat(11, 11, 2))});
    Flaeche({{20, 10}, {20, 12}, {20, 14}, {24, 14}, {24, 10}, {24, 10}}); // collinear, repeated
    for (bool serie : {false, true}) {
        std::optional<TPolyArray::TSuchSerie> s;
        if (serie) s.emplace(polys, true);
        for (const TFlaeche& f : flaechen)
            for (double d : {0.0, 0.25, 0.3})
                for (double r = -1; r <= 36; r += 0.25)
                    for (double h = -1; h <= 16; h += 0.25) Vergleiche(f, r, h, d);
    }
    std::ostringstream s;
    for (std::size_t i = 0; i < std::min<std::size_t>(fehler.size(), 10); ++i)
        s << fehler[i] << "\n";
    EXPECT_TRUE(fehler.empty()) << fehler.size() << " differences, first:\n" << s.str();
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
