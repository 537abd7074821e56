/*
 * Reads a polygon from well-known text and loads it into a polygon array. Leser works on
 * TWktLeser's cursor pos over the text t. It accepts POLYGON, CURVEPOLYGON or one closed ring
 * given alone, and gives rings made of straight pieces and CIRCULARSTRING pieces. It refuses extra
 * dimensions, EMPTY, non-finite numbers, pieces that do not join and rings that do not close,
 * setting pos back to the offending spot before each error. LadeWktPolygon then uses RingBauer to
 * append each ring's vertices to the vertex table, stroking arcs into straight steps, and inserts
 * the first ring as the exterior followed by the rest as its holes.
 */
#include "geometry/Wkt.h"

#include "geometry/BogenSchritte.h"
#include "geometry/Geometrie.h"
#include "geometry/WktLeser.h"
#include "platform/base/Error.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>

namespace kv {

namespace {

// Exact comparison: ring closure and piece joins both need identical coordinates.
bool Gleich(const TWktPunkt& a, const TWktPunkt& b) {
    return a.Rechts == b.Rechts && a.Hoch == b.Hoch;
}

class Leser : TWktLeser {
public:
    explicit Leser(std::string_view text) : TWktLeser(text) {}

    TWktPolygon Polygon() {
        TWktPolygon p;
        // anfang lets the text be read again from its start when the first word is no polygon
        // keyword, so Kurve sees that word itself.
        const std::size_t anfang = Position();
        const std::string wort = Wort();
        if (wort == "POLYGON") {
            NurZweiDimensionen();
            Erwarte('(');
            do {
                p.Ringe.push_back(Ring(Gerade(Punkte())));
            } while (Zeichen(','));
            Erwarte(')');
        } else if (wort == "CURVEPOLYGON") {
            NurZweiDimensionen();
            Erwarte('(');
            do {
                p.Ringe.push_back(Kurve());
            } while (Zeichen(','));
            Erwarte(')');
        } else {
            pos = anfang;
            p.Ringe.push_back(Kurve());
        }
        Ende();
        return p;
    }

private:
    // After a keyword: EMPTY and Z/M/ZM are refused with their own message.
    void NurZweiDimensionen() {
        const std::size_t vorher = pos;
        const std::string w = Wort();
        if (w.empty()) return;
        // On a word after the keyword, pos goes back and whitespace is skipped so that the error
        // points at the word itself.
        pos = vorher;
        Leer();
        if (w == "EMPTY") Fehler("empty geometries have no area");
        Fehler("only two coordinates per point are supported, not '" + w + "'");
    }
    double Zahl() {
        Leer();
        std::size_t p = pos;
        // from_chars takes no leading '+', so it is skipped here; infinities and NaN, which
        // from_chars reads, and out-of-range values are refused.
        if (p < t.size() && t[p] == '+') ++p;
        double wert = 0;
        const auto [ende, fehler] = std::from_chars(t.data() + p, t.data() + t.size(), wert);
        if (fehler != std::errc{} || !std::isfinite(wert)) Fehler("expected a number");
        pos = static_cast<std::size_t>(ende - t.data());
        return wert;
    }
    TWktPunkt Punkt() {
        TWktPunkt p{};
        p.Rechts = Zahl();
        p.Hoch = Zahl();
        Leer();
        // Anything but ',' or ')' here would be a third coordinate; the end of text passes and is
        // left to the Erwarte that follows.
        if (pos < t.size() && t[pos] != ',' && t[pos] != ')')
            Fehler("only two coordinates per point are supported");
        return p;
    }
    std::vector<TWktPunkt> Punkte() {
        std::vector<TWktPunkt> v;
        Erwarte('(');
        do {
            v.push_back(Punkt());
        } while (Zeichen(','));
        Erwarte(')');
        return v;
    }
    static TWktStueck Gerade(std::vector<TWktPunkt> v) { return TWktStueck{false, std::move(v)}; }
    TWktStueck Boegen() {
        const std::size_t anfang = Position();
        TWktStueck s{true, Punkte()};
        // Consecutive arcs share their ends, so n arcs take 2n + 1 points (3, 5, 7, ...); pos goes
        // back to the list's start for the message.
        if (s.Punkte.size() < 3 || s.Punkte.size() % 2 == 0) {
            pos = anfang;
            Fehler("a CIRCULARSTRING needs an odd number of points, at least three");
        }
        return s;
    }
    // One member of a curve polygon or a ring on its own.
    TWktRing Kurve() {
        const std::size_t anfang = Position();
        // A bare point list is a straight ring.
        if (pos < t.size() && t[pos] == '(') return Ring(Gerade(Punkte()));
        const std::string wort = Wort();
        if (wort == "LINESTRING" || wort == "LINEARRING") {
            NurZweiDimensionen();
            return Ring(Gerade(Punkte()));
        }
        if (wort == "CIRCULARSTRING") {
            NurZweiDimensionen();
            return Ring(Boegen());
        }
        if (wort == "COMPOUNDCURVE") {
            NurZweiDimensionen();
            TWktRing r;
            Erwarte('(');
            do {
                const std::size_t teil = Position();
                TWktStueck s;
                if (pos < t.size() && t[pos] == '(') {
                    s = Gerade(Punkte());
                } else {
                    const std::string art = Wort();
                    if (art == "CIRCULARSTRING")
                        s = Boegen();
                    else if (art == "LINESTRING")
                        s = Gerade(Punkte());
                    else {
                        pos = teil;
                        Fehler("expected a point list or CIRCULARSTRING in COMPOUNDCURVE");
                    }
                }
                // Pieces must join exactly: each piece's first point equals the previous piece's
                // last.
                if (!r.Stuecke.empty() &&
                    !Gleich(r.Stuecke.back().Punkte.back(), s.Punkte.front())) {
                    pos = teil;
                    Fehler("this piece does not start where the previous one ends");
                }
                r.Stuecke.push_back(std::move(s));
            } while (Zeichen(','));
            Erwarte(')');
            // The closure error of a compound curve is reported at the curve's start.
            Geschlossen(r, anfang);
            return r;
        }
        pos = anfang;
        Fehler(wort.empty() ? "expected a geometry"
                            : "unsupported geometry type '" + wort +
                                  "' (POLYGON, CURVEPOLYGON or a closed ring)");
    }
    TWktRing Ring(TWktStueck s) {
        TWktRing r;
        r.Stuecke.push_back(std::move(s));
        // For a single piece the closure error is placed at the current position, just after its
        // point list.
        Geschlossen(r, pos);
        return r;
    }
    void Geschlossen(const TWktRing& r, std::size_t stelle) {
        const auto& erster = r.Stuecke.front().Punkte.front();
        const auto& letzter = r.Stuecke.back().Punkte.back();
        if (!Gleich(erster, letzter)) {
            pos = stelle;
            Fehler("the ring is not closed (its last point differs from its first)");
        }
    }
};

// Builds rings into the vertex table of a polygon array, the way the geometry
// loader does: consecutive vertices on one point give one entry, arcs are stroked
// and their start vertex carries the arc reference.
class RingBauer {
public:
    RingBauer(TPolyArray& polys, std::int32_t userFlag, double toleranz)
        : FPolys(polys), FPunkte(*polys.PunktArray()), FUserFlag(userFlag), FToleranz(toleranz) {}

    // Appends the ring's vertex run; returns (Anfang, Ende).
    std::pair<int, int> Ring(const TWktRing& r) {
        TArray& tab = FPolys.PunktTab();
        // FAnfang is the 1-based index this ring's first vertex gets; Ecke compares against it so
        // that only vertices of this ring are merged.
        FAnfang = tab.NumItems() + 1;
        Ecke(Punkt(r.Stuecke.front().Punkte.front()), 0);
        for (const auto& s : r.Stuecke) {
            if (!s.Bogen) {
                // Each straight piece starts where the last one ended, so its first point is
                // skipped.
                for (std::size_t i = 1; i < s.Punkte.size(); ++i) Ecke(Punkt(s.Punkte[i]), 0);
            } else {
                // Arcs go in steps of two, each sharing its start with the previous arc's end:
                // points 0-1-2, then 2-3-4, and so on.
                for (std::size_t i = 0; i + 2 < s.Punkte.size(); i += 2)
                    Bogen(s.Punkte[i], s.Punkte[i + 1], s.Punkte[i + 2]);
            }
        }
        return {FAnfang, tab.NumItems()};
    }

private:
    int Punkt(const TWktPunkt& p) {
        TPunktArrayPunkt q{};
        q.Rechts = p.Rechts;
        q.Hoch = p.Hoch;
        q.UserFlag = FUserFlag;
        q.Zaehler = 1;
        // A positive result also has its counter raised by one; the point index is the absolute
        // value in either case.
        const int r = FPunkte.InsertItem(q);
        if (r > 0) FPunkte.ErhoeheZaehler(r, 1);
        return std::abs(r);
    }
    void Ecke(int k, std::int32_t b) {
        TArray& tab = FPolys.PunktTab();
        // A repeat of the previous point adds no vertex, but only once this ring has one, so a
        // ring starting on the point where the last ring ended keeps its first vertex.
        if (tab.NumItems() >= FAnfang && k == FLetzter) return;
        tab.Add(TPunktTabEintrag{k, b, 0});
        FLetzter = k;
    }
    // The arc from S through M to E; S is the current last vertex.
    void Bogen(const TWktPunkt& S, const TWktPunkt& M, const TWktPunkt& E) {
        double mr, mh, r;
        std::int8_t richtung;
        double sweep;
        if (Gleich(S, E)) {
            // Deliberately a whole circle (read literally the sweep of a closed arc
            // is 0): the middle point lies opposite the start.
            mr = (S.Rechts + M.Rechts) / 2;
            mh = (S.Hoch + M.Hoch) / 2;
            r = Abstand(S.Rechts, S.Hoch, M.Rechts, M.Hoch) / 2;
            richtung = 1;
            sweep = 360;
        } else {
            const double bx = M.Rechts - S.Rechts, by = M.Hoch - S.Hoch;
            const double cx = E.Rechts - S.Rechts, cy = E.Hoch - S.Hoch;
            const double kreuz = KreuzProdukt(S.Rechts, S.Hoch, M.Rechts, M.Hoch, E.Rechts, E.Hoch);
            if (kreuz == 0) { // three points on a line: straight edges
                Ecke(Punkt(M), 0);
                Ecke(Punkt(E), 0);
                return;
            }
            // Circumcentre relative to S: with b = M - S and c = E - S, u is equally far from 0, b
            // and c, and d is twice the cross product of b and c, non-zero here.
            const double d = 2 * (bx * cy - by * cx);
            const double ux = (cy * (bx * bx + by * by) - by * (cx * cx + cy * cy)) / d;
            const double uy = (bx * (cx * cx + cy * cy) - cx * (bx * bx + by * by)) / d;
            mr = S.Rechts + ux;
            mh = S.Hoch + uy;
            r = std::hypot(ux, uy);
            // The direction follows the sign of the cross product of S, M, E.
            richtung = kreuz > 0 ? 1 : -1;
            double w0 = Winkel(mr, mh, S.Rechts, S.Hoch);
            sweep = BogenSweep(w0, Winkel(mr, mh, E.Rechts, E.Hoch), richtung, false);
        }
        // An arc whose radius does not exceed the tolerance is one straight step here.
        const int n = r > FToleranz ? BogenSchritte(sweep, r, FToleranz, "CIRCULARSTRING") : 0;
        std::int32_t b = 0;
        TArray* boegen = FPolys.BogenTab();
        // The arc is recorded only with an arc table and a radius above the tolerance; the entry
        // holds radius, centre, whether the sweep exceeds 180 degrees, and direction, and its
        // number goes on the arc's start S and on each intermediate vertex, while E gets 0.
        if (boegen != nullptr && r > FToleranz) {
            boegen->Add(TBogenTabEintrag{r, mr, mh, sweep > 180, false, richtung});
            b = boegen->NumItems();
            TArray& tab = FPolys.PunktTab();
            tab.ItemRef<TPunktTabEintrag>(tab.NumItems()).BogenIndex = b;
        }
        // The signed sweep is split into n + 1 equal steps in degrees: sweep 90 with n = 2 gives
        // 30 degree steps, points 30 and 60 degrees past S, then E.
        const double schritt = (richtung > 0 ? 1 : -1) * sweep / (n + 1);
        double w = Winkel(mr, mh, S.Rechts, S.Hoch);
        for (int j = 1; j <= n; ++j) {
            w += schritt;
            Ecke(Punkt(TWktPunkt{mr + r * CosGrad(w), mh + r * SinGrad(w)}), b);
        }
        // E is added from its own coordinates, not from a computed step, so the arc ends exactly
        // on it.
        Ecke(Punkt(E), 0);
    }

    TPolyArray& FPolys;
    TPunktArray& FPunkte;
    std::int32_t FUserFlag;
    double FToleranz;
    int FAnfang = 1;
    int FLetzter = 0;
};

} // namespace

TWktPolygon LiesWktPolygon(std::string_view text) {
    return Leser(text).Polygon();
}

int LadeWktPolygon(const TWktPolygon& Polygon, TPolyArray& polys, std::int32_t UserFlag,
                   double ToleranzBogen) {
    // Throws when no point array is assigned to the polygon array.
    if (polys.PunktArray() == nullptr)
        throw Error("Dem Polygon-Array ist kein Punkt-Array zugewiesen!");
    RingBauer bauer(polys, UserFlag, ToleranzBogen);
    std::vector<TPolyArrayPoly> ringe;
    for (const auto& r : Polygon.Ringe) {
        TPolyArrayPoly p{};
        std::tie(p.Anfang, p.Ende) = bauer.Ring(r);
        // Bounds, area and HatArc come from the ring's vertex range; the HatArc scan stops at the
        // first vertex that carries an arc reference.
        polys.BerechneMBR(p.Anfang, p.Ende, p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax);
        p.Flaeche = polys.BerechneFlaeche(p.Anfang, p.Ende, true);
        for (int pos = p.Anfang; pos <= p.Ende && !p.HatArc; ++pos)
            p.HatArc = polys.PunktTab().Item<TPunktTabEintrag>(pos).BogenIndex != 0;
        p.UserFlag = UserFlag;
        ringe.push_back(p);
    }
    // Exterior first, then its holes, chained and subtracted.
    const int aussen = polys.ArrayGr() + 1;
    const int loecher = static_cast<int>(ringe.size()) - 1;
    for (int j = 0; j <= loecher; ++j) {
        TPolyArrayPoly& p = ringe[static_cast<std::size_t>(j)];
        // Example: array size 4 and two holes give exterior 5 with LochIndex 6 and MutterIndex -1,
        // hole 6 with LochIndex -7, and hole 7 with cLochEnde, both holes pointing at 5; the
        // exterior's area loses the holes' areas.
        if (j == 0) {
            p.LochIndex = loecher > 0 ? aussen + 1 : 0;
            p.MutterIndex = -1;
            for (int h = 1; h <= loecher; ++h)
                p.Flaeche -= ringe[static_cast<std::size_t>(h)].Flaeche;
        } else {
            p.LochIndex = j < loecher ? -(aussen + j + 1) : cLochEnde;
            p.MutterIndex = aussen;
        }
        polys.InsertItem(p);
    }
    // With no rings nothing is inserted and aussen is still returned.
    return aussen;
}

} // namespace kv
