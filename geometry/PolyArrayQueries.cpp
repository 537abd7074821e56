// Queries of the polygon array: point in polygon with holes and boundary tolerance,
// the incremental candidate search over the easting index, the searches for the
// polygon under a point, hole assignment, crossings and label points.
#include "geometry/Geometrie.h"
#include "geometry/PolyArray.h"
#include "geometry/RechteckRaster.h"
#include "platform/base/Error.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kv {

namespace {

constexpr double cMinAbstandNull = 1e-7;
constexpr double cKeinAbstand = 999999999999.99;

} // namespace

// ---------------------------------------------------------------- point in polygon

namespace {

// The turn from direction angle wVor to w, brought into (-180, 180].
double Drehung(double wVor, double w) {
    double delta;
    if (w < wVor) {
        delta = w + 360 - wVor;
        if (delta > 180) delta = w - wVor;
    } else {
        delta = w - wVor;
        if (delta > 180) delta = w - wVor - 360;
    }
    return delta;
}

// Whether the edge P -> V passes the point T within d: it sweeps a wide angle as
// seen from T, and T lies within d of its line.
bool AufKante(double r, double h, double pr, double ph, double vr, double vh, double d) {
    return std::abs(Drehung(Winkel(r, h, pr, ph), Winkel(r, h, vr, vh))) > 90 &&
           AbstandPunktLinie(r, h, pr, ph, vr, vh) <= d;
}

} // namespace

// Winding sum of the direction angles from the point to the ring's vertices; a
// vertex or an edge within d ends the walk on the boundary. This is the
// definition; RingTest answers the same without an angle per vertex.
std::int32_t TPolyArray::RingTestWinkel(int PolyIndex, double Rechts, double Hoch, double d,
                                        int& PartIndex, int& PktIndex) const {
    const TPolyArrayPoly& p = Poly(PolyIndex);
    const TPunktArrayPunkt* vor = &PunktVon(p.Anfang);
    double wVor = Winkel(Rechts, Hoch, vor->Rechts, vor->Hoch);
    double summe = 0;
    for (int i = p.Anfang + 1; i <= p.Ende; ++i) {
        const TPunktArrayPunkt* v = &PunktVon(i);
        if (Abstand(Rechts, Hoch, v->Rechts, v->Hoch) <= d) {
            PktIndex = i;
            PartIndex = PolyIndex;
            return cAufLinie;
        }
        const double w = Winkel(Rechts, Hoch, v->Rechts, v->Hoch);
        const double delta = Drehung(wVor, w);
        summe += delta;
        // Only an edge that sweeps a wide angle can pass close by the point.
        if (std::abs(delta) > 90 &&
            AbstandPunktLinie(Rechts, Hoch, vor->Rechts, vor->Hoch, v->Rechts, v->Hoch) <= d) {
            PktIndex = -i;
            PartIndex = PolyIndex;
            return cAufLinie;
        }
        wVor = w;
        vor = v;
    }
    return std::lround(summe) != 0 ? cInnerhalb : cAusserhalb;
}

// The ring test by orientations: the same walk and the same boundary answers as
// RingTestWinkel, the inside decided by the winding number, counted from the sides
// on which the point lies of the edges that cross its northing. For a closed ring
// the angle sum is 360 times that number. Only what can decide a boundary answer
// is computed as the definition does: a vertex or a line that may lie within d
// (squared distances with a margin tell which) is tested with the definition's own
// distances and angles. A ring that is not closed, a point or vertex that is not
// finite, a negative d, and an edge crossing the northing so close to the point that
// the side is uncertain go to the definition.
std::int32_t TPolyArray::RingTest(int PolyIndex, double Rechts, double Hoch, double d,
                                  int& PartIndex, int& PktIndex) const {
    auto definition = [&] {
        return RingTestWinkel(PolyIndex, Rechts, Hoch, d, PartIndex, PktIndex);
    };
    const TPolyArrayPoly& p = Poly(PolyIndex);
    if (FPunktArray == nullptr || !(d >= 0) || !std::isfinite(Rechts) || !std::isfinite(Hoch) ||
        p.Anfang < 1 || p.Ende <= p.Anfang || p.Ende > FPunktTab.NumItems() ||
        FPunktArray->ArrayGr() < 1)
        return definition();
    const TPunktTabEintrag* e = &FPunktTab.Item<TPunktTabEintrag>(p.Anfang);
    const TPunktArrayPunkt* punkte = &FPunktArray->Punkt(1);
    const auto anzahlPunkte = static_cast<std::uint32_t>(FPunktArray->ArrayGr());
    const int n = p.Ende - p.Anfang;
    auto gueltig = [&](std::int32_t k) { return static_cast<std::uint32_t>(k - 1) < anzahlPunkte; };
    if (!gueltig(e[0].Pkt) || !gueltig(e[n].Pkt)) return definition();
    const TPunktArrayPunkt* vor = &punkte[e[0].Pkt - 1];
    const TPunktArrayPunkt& letzter = punkte[e[n].Pkt - 1];
    if (letzter.Rechts != vor->Rechts || letzter.Hoch != vor->Hoch) return definition();

    // Squared distances up to this go to the definition's distance test.
    const double dd = d * d;
    const double ddGrenze = dd * (1 + 1e-6) + 1e-300;
    double ar = vor->Rechts - Rechts, ah = vor->Hoch - Hoch;
    double aa = ar * ar + ah * ah;
    int umlauf = 0;
    for (int j = 1; j <= n; ++j) {
        const std::int32_t k = e[j].Pkt;
        if (!gueltig(k)) return definition();
        const TPunktArrayPunkt* v = &punkte[k - 1];
        const double br = v->Rechts - Rechts, bh = v->Hoch - Hoch;
        const double bb = br * br + bh * bh;
        if (bb <= ddGrenze && Abstand(Rechts, Hoch, v->Rechts, v->Hoch) <= d) {
            PktIndex = p.Anfang + j;
            PartIndex = PolyIndex;
            return cAufLinie;
        }
        // Twice the signed area of (T, P, V): positive when T lies left of P -> V.
        const double c = ar * bh - ah * br;
        if (!std::isfinite(c)) return definition();
        // Bound of the rounding in c and in the definition's own cross product.
        const double fehler = 1e-12 * (aa + bb) + 1e-300;
        // The edge as the definition's line distance takes it.
        const double kr = v->Rechts - vor->Rechts, kh = v->Hoch - vor->Hoch;
        const double cRest = std::abs(c) - fehler;
        if ((cRest <= 1e-7 * (1 + 1e-6) ||
             cRest * cRest <= dd * (kr * kr + kh * kh) * (1 + 1e-6)) &&
            AufKante(Rechts, Hoch, vor->Rechts, vor->Hoch, v->Rechts, v->Hoch, d)) {
            PktIndex = -(p.Anfang + j);
            PartIndex = PolyIndex;
            return cAufLinie;
        }
        const bool vorUnten = ah <= 0, unten = bh <= 0;
        if (vorUnten != unten) {
            if (std::abs(c) <= fehler) return definition();
            if (vorUnten && c > 0)
                ++umlauf;
            else if (!vorUnten && c < 0)
                --umlauf;
        }
        ar = br;
        ah = bh;
        aa = bb;
        vor = v;
    }
    return umlauf != 0 ? cInnerhalb : cAusserhalb;
}

std::int32_t TPolyArray::Innerhalb(double Rechts, double Hoch, double MinAbstand, int PolyIndex,
                                   bool CanTouchHole) const {
    if (MinAbstand == 0) MinAbstand = cMinAbstandNull;
    int part = 0, pkt = 0;
    const std::int32_t r = RingTest(PolyIndex, Rechts, Hoch, MinAbstand, part, pkt);
    if (r != cInnerhalb || Poly(PolyIndex).LochIndex <= 0) return r;
    // The hole chain as Lochkette walks it, without building the list.
    int loch = NaechstesLoch(Poly(PolyIndex).LochIndex);
    for (int gelaufen = 0; loch != 0 && gelaufen < FArrayGr; ++gelaufen) {
        const std::int32_t h = RingTest(loch, Rechts, Hoch, MinAbstand, part, pkt);
        if (h == cInnerhalb) return cAusserhalb;
        if (h == cAufLinie && !CanTouchHole) return cAufLinie;
        loch = NaechstesLoch(Poly(loch).LochIndex);
    }
    return cInnerhalb;
}

bool TPolyArray::IstAufLinie(double Rechts, double Hoch, double MinAbstand, int PolyIndex,
                             int& PartIndex, int& PktIndex) const {
    if (MinAbstand == 0) MinAbstand = cMinAbstandNull;
    // The holes may only turn inside into outside (a hole's boundary counts as
    // inside here), so the outer ring alone decides.
    return RingTest(PolyIndex, Rechts, Hoch, MinAbstand, PartIndex, PktIndex) == cAufLinie;
}

// ---------------------------------------------------------------- candidate search

// Snapshot of the easting index and of the rectangles behind it: a grid whose cells
// list, in index order, the positions of the polygons whose rectangle meets the cell.
// A rectangle that contains a point (with or without its border) meets the point's
// cell, so walking the cell's list from SuchPos visits exactly the positions of the
// scan that can pass the rectangle test, in the scan's order.
class TPolyArray::TSuchRaster {
public:
    explicit TSuchRaster(const TPolyArray& polys) : FArrayGr(polys.ArrayGr()) {
        const TRechtsIndex& index = polys.RechtsIndexArray();
        FAnzahl = index.NumItems();
        FPoly.resize(static_cast<std::size_t>(FAnzahl) + 1, 0);
        double r0 = std::numeric_limits<double>::infinity(), h0 = r0, r1 = -r0, h1 = -r0;
        double vorher = -std::numeric_limits<double>::infinity();
        for (int pos = 1; pos <= FAnzahl; ++pos) {
            const TRechtsIndexEintrag eintrag = index.GetItem(pos);
            const int i = eintrag.Index;
            FPoly[static_cast<std::size_t>(pos)] = i;
            const TPolyArrayPoly& p = polys.Poly(i);
            // Keys ascending (NaN has no place in that order), none below its polygon's
            // RechtsMax.
            if (!(vorher <= eintrag.Rechts) || p.RechtsMax > eintrag.Rechts) FVonAnfang = false;
            vorher = eintrag.Rechts;
            if (std::isfinite(p.RechtsMin) && std::isfinite(p.RechtsMax) &&
                std::isfinite(p.HochMin) && std::isfinite(p.HochMax) &&
                p.RechtsMin <= p.RechtsMax && p.HochMin <= p.HochMax) {
                r0 = std::min(r0, p.RechtsMin);
                h0 = std::min(h0, p.HochMin);
                r1 = std::max(r1, p.RechtsMax);
                h1 = std::max(h1, p.HochMax);
            }
        }
        // About one cell per polygon over the extent of the finite rectangles.
        if (!(r0 <= r1 && h0 <= h1)) r0 = h0 = 0, r1 = h1 = 1;
        const double breite = std::max(r1 - r0, 1e-9), hoehe = std::max(h1 - h0, 1e-9);
        const double zellen = std::max(1.0, static_cast<double>(FAnzahl));
        const int spalten =
            std::clamp(static_cast<int>(std::ceil(std::sqrt(zellen * breite / hoehe))), 1, 4096);
        const int zeilen = std::clamp(static_cast<int>(std::ceil(zellen / spalten)), 1, 4096);
        // Larger rectangles, and empty or non-finite ones (they never pass a test, but
        // the scan would still look at them), go to the grid's long list.
        constexpr long long cMaxZellenPoly = 64;
        FRaster = TRechteckRaster(breite / spalten, hoehe / zeilen, cMaxZellenPoly);
        for (int pos = 1; pos <= FAnzahl; ++pos) {
            const TPolyArrayPoly& p = polys.Poly(FPoly[static_cast<std::size_t>(pos)]);
            FRaster.Einfuegen(pos, {p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax});
        }
        FRaster.Verdichte();
    }

    // Whether the snapshot still describes the array's index.
    bool Gueltig(const TPolyArray& polys) const {
        return polys.ArrayGr() == FArrayGr && polys.RechtsIndexArray().NumItems() == FAnzahl;
    }
    int Anzahl() const { return FAnzahl; }
    // Whether a search without tolerance may start at the first position: the
    // positions the scan would skip (keys below the searched easting) hold
    // polygons lying west of it, which never pass the rectangle test.
    bool VonAnfang() const { return FVonAnfang; }
    int PolyAn(int pos) const { return FPoly[static_cast<std::size_t>(pos)]; }

    // Positions from ab on that may pass the rectangle test for (r, h), in order;
    // Besuche returns true to stop.
    template <class Besuche>
    void Durchlaufe(double r, double h, int ab, const Besuche& besuche) const {
        FRaster.Punkt(r, h, ab, besuche);
    }

private:
    int FArrayGr;
    int FAnzahl = 0;
    bool FVonAnfang = true;
    std::vector<int> FPoly;  // index position -> polygon
    TRechteckRaster FRaster; // of index positions
};

TPolyArray::TSuchSerie::TSuchSerie(TPolyArray& Polys)
    : FPolys(Polys), FVorher(Polys.FSuchRaster), FRaster(std::make_unique<TSuchRaster>(Polys)) {
    FPolys.FSuchRaster = FRaster.get();
}

TPolyArray::TSuchSerie::~TSuchSerie() {
    FPolys.FSuchRaster = FVorher;
}

void TPolyArray::SucheMinMax(double Rechts, double Hoch, double Toleranz) {
    LoescheErgebnisArray();
    SuchRechts = Rechts;
    SuchHoch = Hoch;
    SuchToleranz = Toleranz;
    // In a search series the grid cell lists the candidates; where the index is in
    // order, looking up the start position would change nothing.
    if (Toleranz <= 0 && FSuchRaster != nullptr && FSuchRaster->VonAnfang() &&
        FSuchRaster->Gueltig(*this)) {
        SuchPos = 1;
        return;
    }
    const double k = Toleranz > 0 ? Rechts - Toleranz : Rechts;
    int pos = FRechtsIndexArray.SucheDouble(false, k);
    if (pos < 0) {
        pos = -pos;
    } else {
        // An exact key: start just before the run of equal keys.
        while (pos > 1 && FRechtsIndexArray.GetItem(pos - 1).Rechts == k) --pos;
        pos = std::max(pos - 1, 1);
    }
    SuchPos = pos;
}

template <class Test> std::int32_t TPolyArray::Kandidat(int pos, const Test& test, bool MitRaster) {
    if (pos <= FErgebnisArrayGr) return TStrukturArray::GetErgebnisItem(pos);
    const int anzahl = FRechtsIndexArray.NumItems();
    if (MitRaster && FSuchRaster != nullptr && FSuchRaster->Gueltig(*this)) {
        std::int32_t gefunden = 0;
        if (SuchPos <= anzahl)
            FSuchRaster->Durchlaufe(SuchRechts, SuchHoch, SuchPos, [&](int q) {
                SuchPos = q + 1;
                const int i = FSuchRaster->PolyAn(q);
                if (!test(Poly(i))) return false;
                InsertErgebnisItem(i);
                if (FErgebnisArrayGr < pos) return false;
                gefunden = i;
                return true;
            });
        if (gefunden != 0) return gefunden;
        SuchPos = std::max(SuchPos, anzahl + 1);
        return 0;
    }
    while (SuchPos <= anzahl) {
        const int i = FRechtsIndexArray.GetItem(SuchPos).Index;
        ++SuchPos;
        if (!test(Poly(i))) continue;
        InsertErgebnisItem(i);
        if (FErgebnisArrayGr >= pos) return i;
    }
    return 0;
}

std::int32_t TPolyArray::GetErgebnisItem(int pos) {
    const double r = SuchRechts, h = SuchHoch, t = SuchToleranz;
    return Kandidat(
        pos,
        [&](const TPolyArrayPoly& p) {
            if (p.LochIndex <= cLochAusgeschlossen) return false;
            if (p.RechtsMin < r && r < p.RechtsMax && p.HochMin < h && h < p.HochMax) return true;
            return t > 0 && p.RechtsMin - t < r && r < p.RechtsMax + t && p.HochMin - t < h &&
                   h < p.HochMax + t;
        },
        t <= 0);
}

std::int32_t TPolyArray::GetErgebnisItemNichtAussen(int pos) {
    const double r = SuchRechts, h = SuchHoch;
    return Kandidat(
        pos,
        [&](const TPolyArrayPoly& p) {
            return p.RechtsMin <= r && r <= p.RechtsMax && p.HochMin <= h && h <= p.HochMax;
        },
        true);
}

// ---------------------------------------------------------------- polygon under a point

namespace {

// The first accepted candidate when holes are assigned; otherwise the accepted
// candidate of smallest area (the first of equal ones), which is the innermost of
// nested outer rings.
template <class Naechster, class Nimmt>
int WaehleKandidat(const TPolyArray& polys, bool ersterGenuegt, const Naechster& naechster,
                   const Nimmt& nimmt) {
    int bester = -1;
    double besteFlaeche = 0;
    for (int pos = 1;; ++pos) {
        const int c = naechster(pos);
        if (c == 0) break;
        const TPolyArrayPoly& p = polys.Poly(c);
        if (p.LochIndex < 0) continue;
        if (ersterGenuegt) {
            if (nimmt(c)) return c;
        } else if ((bester == -1 || p.Flaeche < besteFlaeche) && nimmt(c)) {
            bester = c;
            besteFlaeche = p.Flaeche;
        }
    }
    return bester;
}

} // namespace

int TPolyArray::Suche(double Rechts, double Hoch, bool CanTouchHole) {
    SucheMinMax(Rechts, Hoch, 0);
    return WaehleKandidat(
        *this, FIstBereinigt, [this](int pos) { return GetErgebnisItem(pos); },
        [&](int c) { return Innerhalb(Rechts, Hoch, 0, c, CanTouchHole) == cInnerhalb; });
}

int TPolyArray::SucheToleranz(double Rechts, double Hoch, double Toleranz) {
    SucheMinMax(Rechts, Hoch, Toleranz);
    const double d = FIstBereinigt ? Toleranz : 0;
    return WaehleKandidat(
        *this, FIstBereinigt, [this](int pos) { return GetErgebnisItem(pos); },
        [&](int c) { return Innerhalb(Rechts, Hoch, d, c, false) == cInnerhalb; });
}

int TPolyArray::SucheNichtAussen(double Rechts, double Hoch) {
    SucheMinMax(Rechts, Hoch, 0);
    return WaehleKandidat(
        *this, FIstBereinigt, [this](int pos) { return GetErgebnisItemNichtAussen(pos); },
        [&](int c) { return Innerhalb(Rechts, Hoch, 0, c, false) != cAusserhalb; });
}

int TPolyArray::SucheMitFehler(double Rechts, double Hoch, bool CanTouchHole) {
    if (!FIstBereinigt) return -1;
    SucheMinMax(Rechts, Hoch, 0);
    for (int pos = 1;; ++pos) {
        const int c = GetErgebnisItem(pos);
        if (c == 0) return -1;
        const std::int32_t l = Poly(c).LochIndex;
        if ((l >= 0 || l <= cLochAusgeschlossen) &&
            Innerhalb(Rechts, Hoch, 0, c, CanTouchHole) == cInnerhalb)
            return c;
    }
}

void TPolyArray::BereinigeHoles() {
    if (!FSpatialIndex) BuildSpatialIndex();
    // Nothing below changes a rectangle, so one snapshot serves every search.
    TSuchSerie serie(*this);
    for (int h = 1; h <= FArrayGr; ++h) {
        const TPolyArrayPoly loch = Poly(h);
        if (loch.LochIndex != cLochEnde || loch.MutterIndex != -1) continue;
        const TPunktArrayPunkt& zweiter = PunktVon(loch.Anfang + 1);
        int c = Suche(zweiter.Rechts, zweiter.Hoch, true);
        if (c == -1) {
            const TPunktArrayPunkt& erster = PunktVon(loch.Anfang);
            c = Suche(erster.Rechts, erster.Hoch, true);
        }
        if (c <= 0) continue;
        PolyRef(h).MutterIndex = c;
        PolyRef(c).Flaeche -= loch.Flaeche;
        const std::vector<int> kette = Lochkette(c);
        if (kette.empty())
            PolyRef(c).LochIndex = h;
        else
            PolyRef(kette.back()).LochIndex = -h;
    }
    FIstBereinigt = true;
}

// ---------------------------------------------------------------- crossings

namespace {

// Proper crossing of the segments a-b and p-v: each pair of ends strictly on
// opposite sides of the other segment's line.
bool Kreuzen(double ar, double ah, double br, double bh, double pr, double ph, double vr,
             double vh) {
    const double o1 = KreuzProdukt(ar, ah, pr, ph, vr, vh);
    const double o2 = KreuzProdukt(br, bh, pr, ph, vr, vh);
    if (!(o1 * o2 < 0)) return false;
    const double o3 = KreuzProdukt(pr, ph, ar, ah, br, bh);
    const double o4 = KreuzProdukt(vr, vh, ar, ah, br, bh);
    return o3 * o4 < 0;
}

} // namespace

bool TPolyArray::SucheSchnittpunkt(int PolyIndex, double Rechts1, double Hoch1, double Rechts2,
                                   double Hoch2, double& Rechts, double& Hoch) const {
    double best = cKeinAbstand;
    bool gefunden = false;
    std::vector<int> ringe{PolyIndex};
    for (int loch : Lochkette(PolyIndex)) ringe.push_back(loch);
    for (int ring : ringe) {
        const TPolyArrayPoly& p = Poly(ring);
        for (int pos = p.Anfang; pos < p.Ende; ++pos) {
            const TPunktArrayPunkt& a = PunktVon(pos);
            const TPunktArrayPunkt& b = PunktVon(pos + 1);
            if (!Kreuzen(Rechts1, Hoch1, Rechts2, Hoch2, a.Rechts, a.Hoch, b.Rechts, b.Hoch))
                continue;
            gefunden = true;
            double xr, xh;
            if (!SchnittGerade(Rechts1, Hoch1, Rechts2 - Rechts1, Hoch2 - Hoch1, a.Rechts, a.Hoch,
                               b.Rechts - a.Rechts, b.Hoch - a.Hoch, xr, xh))
                continue;
            const double d = Abstand(Rechts1, Hoch1, xr, xh);
            if (d < best) {
                best = d;
                Rechts = xr;
                Hoch = xh;
            }
        }
    }
    return gefunden;
}

bool TPolyArray::InnererSchnittpunkt(int PolyIndex, double& Rechts, double& Hoch) const {
    const TPolyArrayPoly& p = Poly(PolyIndex);
    for (int i = p.Anfang; i <= p.Ende - 3; ++i) {
        const int pi1 = Eintrag(i).Pkt, pi2 = Eintrag(i + 1).Pkt;
        const TPunktArrayPunkt& a = PunktVon(i);
        const TPunktArrayPunkt& b = PunktVon(i + 1);
        const double rMin = std::min(a.Rechts, b.Rechts), rMax = std::max(a.Rechts, b.Rechts);
        const double hMin = std::min(a.Hoch, b.Hoch), hMax = std::max(a.Hoch, b.Hoch);
        for (int j = i + 2; j <= p.Ende - 1; ++j) {
            const int pj1 = Eintrag(j).Pkt, pj2 = Eintrag(j + 1).Pkt;
            if (pj1 == pi1 || pj1 == pi2 || pj2 == pi1 || pj2 == pi2) continue;
            const TPunktArrayPunkt& c = PunktVon(j);
            const TPunktArrayPunkt& d = PunktVon(j + 1);
            // Edges whose rectangles are apart cannot cross; skipping them changes no answer.
            if (std::max(c.Rechts, d.Rechts) < rMin || std::min(c.Rechts, d.Rechts) > rMax ||
                std::max(c.Hoch, d.Hoch) < hMin || std::min(c.Hoch, d.Hoch) > hMax)
                continue;
            if (!Kreuzen(a.Rechts, a.Hoch, b.Rechts, b.Hoch, c.Rechts, c.Hoch, d.Rechts, d.Hoch))
                continue;
            if (SchnittGerade(a.Rechts, a.Hoch, b.Rechts - a.Rechts, b.Hoch - a.Hoch, c.Rechts,
                              c.Hoch, d.Rechts - c.Rechts, d.Hoch - c.Hoch, Rechts, Hoch))
                return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- label points

bool TPolyArray::FindeZentrum(int PolyIndex, double MinAbstand, double& ZentrumRechts,
                              double& ZentrumHoch) const {
    try {
        const TPolyArrayPoly& p = Poly(PolyIndex);
        for (int j = p.Anfang + 1; j <= p.Ende; ++j) {
            const TPunktArrayPunkt& a = PunktVon(j - 1);
            const TPunktArrayPunkt& b = PunktVon(j);
            const double halbR = (b.Rechts - a.Rechts) / 2, halbH = (b.Hoch - a.Hoch) / 2;
            double nR, nH;
            // Outer rings run clockwise: the right of an edge is the inside.
            DreheVektor(halbR, halbH, 270, nR, nH);
            SetzeLaenge(nR, nH, 1.1 * MinAbstand, nR, nH);
            const double r = a.Rechts + halbR + nR, h = a.Hoch + halbH + nH;
            if (Innerhalb(r, h, MinAbstand, PolyIndex, false) == cInnerhalb) {
                ZentrumRechts = r;
                ZentrumHoch = h;
                return true;
            }
        }
    } catch (const RechenFehler&) {
        // An edge of length 0 has no direction: the search ends without a point.
        // Anything else (an index out of range, no point array) is the caller's fault.
    }
    return false;
}

bool TPolyArray::FindeZentrumOptimal(int PolyIndex, std::int32_t MaxTeiler, double MinAbstand,
                                     double& ZentrumRechts, double& ZentrumHoch) const {
    if (6 * MinAbstand > Poly(PolyIndex).Flaeche) return false;
    try {
        return SucheZentrumRaster(PolyIndex, 2, MinAbstand, MaxTeiler, ZentrumRechts, ZentrumHoch);
    } catch (const RechenFehler&) {
        return false;
    }
}

// Grids of growing density over the polygon's rectangle; the first grid point
// inside the polygon at least MinAbstand from its boundary wins.
bool TPolyArray::SucheZentrumRaster(int PolyIndex, int Teiler, double MinAbstand,
                                    std::int32_t MaxTeiler, double& ZentrumRechts,
                                    double& ZentrumHoch) const {
    const TPolyArrayPoly& p = Poly(PolyIndex);
    for (;; ++Teiler) {
        double stepR = (p.RechtsMax - p.RechtsMin) / Teiler;
        double stepH = (p.HochMax - p.HochMin) / Teiler;
        if ((MaxTeiler > 0 && Teiler > MaxTeiler) || stepH < MinAbstand || stepR < MinAbstand)
            return false;
        const bool letzter = Teiler > 50;
        if (letzter) stepR = stepH = MinAbstand;
        // A grid step of 0 would never leave the rectangle.
        if (!(stepR > 0) || !(stepH > 0)) throw RechenFehler("Rasterweite 0 in SucheZentrumRaster");
        for (double x = p.RechtsMin + stepR + MinAbstand; x < p.RechtsMax; x += stepR)
            for (double y = p.HochMin + stepH + MinAbstand; y < p.HochMax; y += stepH)
                if (Innerhalb(x, y, MinAbstand, PolyIndex, false) == cInnerhalb) {
                    ZentrumRechts = x;
                    ZentrumHoch = y;
                    return true;
                }
        if (letzter) return false;
    }
}

} // namespace kv
