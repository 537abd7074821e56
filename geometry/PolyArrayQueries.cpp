// Queries of the polygon array: point in polygon with holes and boundary tolerance,
// the incremental candidate search over the easting index, the searches for the
// polygon under a point, hole assignment, crossings and label points.
#include "geometry/Geometrie.h"
#include "geometry/PolyArray.h"
#include "geometry/RechteckRaster.h" // TRechteck
#include "geometry/Speicher.h"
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

namespace {

// A vertex of a ring copied into a search series.
struct TEcke {
    double Rechts, Hoch;
};

// Answer of Umlauf that leaves the ring to the definition.
constexpr std::int32_t cDefinition = 0;

// The ring test by orientations over the vertices Ecke(0..n) of a closed ring (Ecke
// gives a vertex's easting and northing, or null for a vertex that cannot be read):
// the same walk and the same boundary answers as the angle sum, the inside decided
// by the winding number, counted from the sides on which the point lies of the edges
// that cross its northing. For a closed ring the angle sum is 360 times that number.
// Only what can decide a boundary answer is computed as the definition does: a
// vertex or a line that may lie within d (squared distances with a margin tell
// which) is tested with the definition's own distances and angles. Treffer is the
// vertex (positive) or the edge ending at the vertex (negative) of a boundary
// answer. cDefinition for what the definition must decide: a vertex that cannot be
// read or is not finite, and an edge crossing the northing so close to the point
// that the side is uncertain.
template <class Ecke>
std::int32_t Umlauf(int n, const Ecke& ecke, double Rechts, double Hoch, double d, int& Treffer) {
    const auto* vor = ecke(0);
    if (vor == nullptr) return cDefinition;
    // Squared distances up to this go to the definition's distance test.
    const double dd = d * d;
    const double ddGrenze = dd * (1 + 1e-6) + 1e-300;
    double ar = vor->Rechts - Rechts, ah = vor->Hoch - Hoch;
    double aa = ar * ar + ah * ah;
    int umlauf = 0;
    for (int j = 1; j <= n; ++j) {
        const auto* v = ecke(j);
        if (v == nullptr) return cDefinition;
        const double br = v->Rechts - Rechts, bh = v->Hoch - Hoch;
        const double bb = br * br + bh * bh;
        if (bb <= ddGrenze && Abstand(Rechts, Hoch, v->Rechts, v->Hoch) <= d) {
            Treffer = j;
            return cAufLinie;
        }
        // Twice the signed area of (T, P, V): positive when T lies left of P -> V.
        const double c = ar * bh - ah * br;
        if (!std::isfinite(c)) return cDefinition;
        // Bound of the rounding in c and in the definition's own cross product.
        const double fehler = 1e-12 * (aa + bb) + 1e-300;
        // The edge as the definition's line distance takes it.
        const double kr = v->Rechts - vor->Rechts, kh = v->Hoch - vor->Hoch;
        const double cRest = std::abs(c) - fehler;
        if ((cRest <= 1e-7 * (1 + 1e-6) ||
             cRest * cRest <= dd * (kr * kr + kh * kh) * (1 + 1e-6)) &&
            AufKante(Rechts, Hoch, vor->Rechts, vor->Hoch, v->Rechts, v->Hoch, d)) {
            Treffer = -j;
            return cAufLinie;
        }
        const bool vorUnten = ah <= 0, unten = bh <= 0;
        if (vorUnten != unten) {
            if (std::abs(c) <= fehler) return cDefinition;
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

} // namespace

// ---------------------------------------------------------------- search series

// Snapshot of the easting index and of the rectangles behind it, for a series of
// searches. Every index position becomes a slot; slots are numbered in the order of
// the grid cell of the rectangle's lower left corner, so that the slots a cell lists
// lie close together in memory. A slot holds its rectangle, position and polygon,
// and (with rings) where the polygon's ring was copied to. A rectangle that contains
// a point (with or without its border) meets the point's cell, so the cell's slots
// whose rectangle passes the test, ordered by position, are exactly the candidates
// of the scan in the scan's order.
class TPolyArray::TSuchRaster {
public:
    static constexpr std::uint32_t cKeinRing = 0xffffffffu;

    TSuchRaster(const TPolyArray& polys, bool MitRingen) : FArrayGr(polys.ArrayGr()) {
        const TRechtsIndex& index = polys.RechtsIndexArray();
        FAnzahl = index.NumItems();
        TGrossVektor<TSlot> nachPos(static_cast<std::size_t>(FAnzahl));
        double r0 = std::numeric_limits<double>::infinity(), h0 = r0, r1 = -r0, h1 = -r0;
        double vorher = -std::numeric_limits<double>::infinity();
        for (int pos = 1; pos <= FAnzahl; ++pos) {
            const TRechtsIndexEintrag eintrag = index.GetItem(pos);
            const TPolyArrayPoly& p = polys.Poly(eintrag.Index);
            nachPos[static_cast<std::size_t>(pos - 1)] = {
                {p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax}, pos, eintrag.Index, cKeinRing};
            // Keys ascending (NaN has no place in that order), none below its polygon's
            // RechtsMax.
            if (!(vorher <= eintrag.Rechts) || p.RechtsMax > eintrag.Rechts) FVonAnfang = false;
            vorher = eintrag.Rechts;
            if (Endlich(p)) {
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
        const double zb = breite / spalten, zh = hoehe / zeilen;

        // Slots by the cell of the lower left corner (a counting sort, positions
        // ascending within a cell); rectangles that are not finite come last.
        const std::size_t nZellen = static_cast<std::size_t>(spalten) * zeilen;
        auto zelle = [&](const TRechteck& r) -> std::size_t {
            if (!(std::isfinite(r.RechtsMin) && std::isfinite(r.HochMin))) return nZellen;
            const auto c = static_cast<std::size_t>(
                std::clamp((r.RechtsMin - r0) / zb, 0.0, static_cast<double>(spalten - 1)));
            const auto z = static_cast<std::size_t>(
                std::clamp((r.HochMin - h0) / zh, 0.0, static_cast<double>(zeilen - 1)));
            return z * static_cast<std::size_t>(spalten) + c;
        };
        TGrossVektor<int> start(nZellen + 2, 0);
        for (const TSlot& e : nachPos) ++start[zelle(e.Rechteck) + 1];
        for (std::size_t z = 1; z < start.size(); ++z) start[z] += start[z - 1];
        FSlot.resize(static_cast<std::size_t>(FAnzahl));
        for (const TSlot& e : nachPos)
            FSlot[static_cast<std::size_t>(start[zelle(e.Rechteck)]++)] = e;
        TGrossVektor<TSlot>().swap(nachPos);
        FSlotVon.assign(static_cast<std::size_t>(FArrayGr) + 1, -1);
        for (std::size_t k = 0; k < FSlot.size(); ++k) {
            const int i = FSlot[k].Poly;
            if (i >= 1 && i <= FArrayGr)
                FSlotVon[static_cast<std::size_t>(i)] = static_cast<int>(k);
        }
        if (MitRingen) KopiereRinge(polys);

        // The cells' lists of slots, packed (a counting sort again). Larger rectangles,
        // and empty or non-finite ones (they never pass a test, but the scan would
        // still look at them), go to the long list.
        FR0 = r0, FH0 = h0, FR1 = r1, FH1 = h1, FZB = zb, FZH = zh;
        FSpalten = spalten, FZeilen = zeilen;
        constexpr long long cMaxZellenPoly = 64;
        auto zellenVon = [&](const TRechteck& r, int& c0, int& c1, int& z0, int& z1) {
            if (!(r.RechtsMin >= r0 && r.RechtsMax <= r1 && r.HochMin >= h0 && r.HochMax <= h1 &&
                  r.RechtsMin <= r.RechtsMax && r.HochMin <= r.HochMax))
                return false;
            c0 = Spalte(r.RechtsMin), c1 = Spalte(r.RechtsMax);
            z0 = Zeile(r.HochMin), z1 = Zeile(r.HochMax);
            return static_cast<long long>(c1 - c0 + 1) * (z1 - z0 + 1) <= cMaxZellenPoly;
        };
        FStart.assign(nZellen + 1, 0);
        for (const TSlot& e : FSlot) {
            int c0, c1, z0, z1;
            if (!zellenVon(e.Rechteck, c0, c1, z0, z1)) continue;
            for (int z = z0; z <= z1; ++z)
                for (int c = c0; c <= c1; ++c)
                    ++FStart[static_cast<std::size_t>(z) * spalten + c + 1];
        }
        for (std::size_t z = 1; z < FStart.size(); ++z) FStart[z] += FStart[z - 1];
        FListe.resize(static_cast<std::size_t>(FStart.back()));
        std::vector<int> fuellung(FStart.begin(), FStart.end() - 1);
        for (std::size_t k = 0; k < FSlot.size(); ++k) {
            int c0, c1, z0, z1;
            if (!zellenVon(FSlot[k].Rechteck, c0, c1, z0, z1)) {
                FLang.push_back(static_cast<int>(k));
                continue;
            }
            for (int z = z0; z <= z1; ++z)
                for (int c = c0; c <= c1; ++c)
                    FListe[static_cast<std::size_t>(
                        fuellung[static_cast<std::size_t>(z) * spalten + c]++)] =
                        static_cast<int>(k);
        }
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

    // The candidates for (r, h) from position ab on whose rectangle passes the test,
    // ordered by position.
    template <class Rechteck>
    void Sammle(double r, double h, int ab, const Rechteck& rechteck,
                std::vector<TKandidat>& ziel) const {
        ziel.clear();
        auto pruefe = [&](int k) {
            const TSlot& e = FSlot[static_cast<std::size_t>(k)];
            if (e.Pos >= ab && rechteck(e.Rechteck.RechtsMin, e.Rechteck.HochMin,
                                        e.Rechteck.RechtsMax, e.Rechteck.HochMax))
                ziel.push_back({e.Pos, e.Poly, e.Ring});
        };
        // A point outside the extent (or not finite) has no cell: no rectangle of the
        // cells contains it.
        if (FR0 <= r && r <= FR1 && FH0 <= h && h <= FH1) {
            const std::size_t z = static_cast<std::size_t>(Zeile(h)) * FSpalten + Spalte(r);
            for (int i = FStart[z]; i < FStart[z + 1]; ++i)
                pruefe(FListe[static_cast<std::size_t>(i)]);
        }
        for (int k : FLang) pruefe(k);
        if (ziel.size() > 1) std::sort(ziel.begin(), ziel.end());
    }

    // The copy of polygon i's ring (vertices Anfang..Ende), or null without one. The
    // candidates of the running search know where theirs is.
    const TEcke* Ring(int i, const std::vector<TKandidat>& Kandidaten) const {
        if (FEcken.empty() || i < 1 || i > FArrayGr) return nullptr;
        for (const TKandidat& k : Kandidaten)
            if (k.Poly == i) return RingAn(k.Ring);
        const int k = FSlotVon[static_cast<std::size_t>(i)];
        return k < 0 ? nullptr : RingAn(FSlot[static_cast<std::size_t>(k)].Ring);
    }

private:
    const TEcke* RingAn(std::uint32_t a) const {
        return a == cKeinRing ? nullptr : FEcken.data() + a;
    }
    struct TSlot {
        TRechteck Rechteck;
        int Pos;
        int Poly;
        std::uint32_t Ring; // first vertex of the ring's copy in FEcken, cKeinRing: none
    };

    static bool Endlich(const TPolyArrayPoly& p) {
        return std::isfinite(p.RechtsMin) && std::isfinite(p.RechtsMax) &&
               std::isfinite(p.HochMin) && std::isfinite(p.HochMax) && p.RechtsMin <= p.RechtsMax &&
               p.HochMin <= p.HochMax;
    }

    // The rings that can be read throughout and are closed, copied in the order of the
    // polygons (which reads the vertex table front to back); the others keep no copy
    // and are read from the point array.
    void KopiereRinge(const TPolyArray& polys) {
        for (TSlot& e : FSlot) e.Ring = cKeinRing;
        const TPunktArray* punkte = polys.PunktArray();
        if (punkte == nullptr || punkte->ArrayGr() < 1) return;
        const TArray& tab = polys.PunktTab();
        const auto anzahlPunkte = static_cast<std::uint32_t>(punkte->ArrayGr());
        const TPunktArrayPunkt* pkt = &punkte->Punkt(1);
        auto ring = [&](const TPolyArrayPoly& p) {
            return p.Anfang >= 1 && p.Ende > p.Anfang && p.Ende <= tab.NumItems();
        };
        std::size_t gesamt = 0;
        for (int i = 1; i <= FArrayGr; ++i) {
            const TPolyArrayPoly& p = polys.Poly(i);
            if (FSlotVon[static_cast<std::size_t>(i)] >= 0 && ring(p))
                gesamt += static_cast<std::size_t>(p.Ende - p.Anfang) + 1;
        }
        if (gesamt >= cKeinRing) return;
        FEcken.reserve(gesamt);
        for (int i = 1; i <= FArrayGr; ++i) {
            const int k = FSlotVon[static_cast<std::size_t>(i)];
            const TPolyArrayPoly& p = polys.Poly(i);
            if (k < 0 || !ring(p)) continue;
            const TPunktTabEintrag* v = &tab.Item<TPunktTabEintrag>(p.Anfang);
            const std::size_t a = FEcken.size();
            bool lesbar = true;
            for (int j = 0; j <= p.Ende - p.Anfang && lesbar; ++j) {
                const std::int32_t n = v[j].Pkt;
                lesbar = static_cast<std::uint32_t>(n - 1) < anzahlPunkte;
                if (lesbar) FEcken.push_back({pkt[n - 1].Rechts, pkt[n - 1].Hoch});
            }
            if (lesbar && FEcken[a].Rechts == FEcken.back().Rechts &&
                FEcken[a].Hoch == FEcken.back().Hoch)
                FSlot[static_cast<std::size_t>(k)].Ring = static_cast<std::uint32_t>(a);
            else
                FEcken.resize(a);
        }
    }

    // The cell column and row of a coordinate within the extent: monotone, so a
    // rectangle containing a point meets the point's cell.
    int Spalte(double r) const {
        return static_cast<int>(std::clamp(std::floor((r - FR0) / FZB), 0.0, FSpalten - 1.0));
    }
    int Zeile(double h) const {
        return static_cast<int>(std::clamp(std::floor((h - FH0) / FZH), 0.0, FZeilen - 1.0));
    }

    int FArrayGr;
    int FAnzahl = 0;
    bool FVonAnfang = true;
    // The large tables come from geometry/Speicher.h: a series built again reuses
    // their pages.
    TGrossVektor<TSlot> FSlot;
    TGrossVektor<int> FSlotVon; // polygon -> its slot, -1 for none
    TGrossVektor<TEcke> FEcken; // the rings' copies
    // The grid over the extent of the finite rectangles: cell z lists the slots
    // FListe[FStart[z]..FStart[z + 1]); FLang the slots of no cell.
    double FR0 = 0, FH0 = 0, FR1 = 0, FH1 = 0, FZB = 1, FZH = 1;
    int FSpalten = 1, FZeilen = 1;
    TGrossVektor<int> FStart;
    TGrossVektor<int> FListe;
    std::vector<int> FLang;
};

TPolyArray::TSuchSerie::TSuchSerie(TPolyArray& Polys, bool MitRingen)
    : FPolys(Polys), FVorher(Polys.FSuchRaster),
      FRaster(std::make_unique<TSuchRaster>(Polys, MitRingen)) {
    FPolys.FSuchRaster = FRaster.get();
    FPolys.FKandidatenArt = 0;
    FPolys.FKandidaten.clear();
}

TPolyArray::TSuchSerie::~TSuchSerie() {
    FPolys.FSuchRaster = FVorher;
    FPolys.FKandidatenArt = 0;
    FPolys.FKandidaten.clear();
}

// The definition (RingTestWinkel) for a ring that is not closed, a point that is not
// finite or a negative d; Umlauf for the rest, over the ring's copy in a search
// series where there is one, else over the point array.
std::int32_t TPolyArray::RingTest(int PolyIndex, double Rechts, double Hoch, double d,
                                  int& PartIndex, int& PktIndex) const {
    const TPolyArrayPoly& p = Poly(PolyIndex);
    std::int32_t r = cDefinition;
    int treffer = 0;
    const int n = p.Ende - p.Anfang;
    if (FPunktArray == nullptr || !(d >= 0) || !std::isfinite(Rechts) || !std::isfinite(Hoch) ||
        p.Anfang < 1 || n < 1 || p.Ende > FPunktTab.NumItems() || FPunktArray->ArrayGr() < 1) {
        // the definition
    } else if (const TEcke* ring = FSuchRaster != nullptr && FSuchRaster->Gueltig(*this)
                                       ? FSuchRaster->Ring(PolyIndex, FKandidaten)
                                       : nullptr) {
        // A copied ring is closed and readable throughout.
        r = Umlauf(
            n, [ring](int j) { return ring + j; }, Rechts, Hoch, d, treffer);
    } else {
        const TPunktTabEintrag* e = &FPunktTab.Item<TPunktTabEintrag>(p.Anfang);
        const TPunktArrayPunkt* punkte = &FPunktArray->Punkt(1);
        const auto anzahlPunkte = static_cast<std::uint32_t>(FPunktArray->ArrayGr());
        auto ecke = [&](int j) -> const TPunktArrayPunkt* {
            const std::int32_t k = e[j].Pkt;
            return static_cast<std::uint32_t>(k - 1) < anzahlPunkte ? &punkte[k - 1] : nullptr;
        };
        const TPunktArrayPunkt* erster = ecke(0);
        const TPunktArrayPunkt* letzter = ecke(n);
        if (erster != nullptr && letzter != nullptr && erster->Rechts == letzter->Rechts &&
            erster->Hoch == letzter->Hoch)
            r = Umlauf(n, ecke, Rechts, Hoch, d, treffer);
    }
    if (r == cDefinition) return RingTestWinkel(PolyIndex, Rechts, Hoch, d, PartIndex, PktIndex);
    if (r == cAufLinie) {
        PktIndex = treffer > 0 ? p.Anfang + treffer : -(p.Anfang - treffer);
        PartIndex = PolyIndex;
    }
    return r;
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

void TPolyArray::SucheMinMax(double Rechts, double Hoch, double Toleranz) {
    LoescheErgebnisArray();
    SuchRechts = Rechts;
    SuchHoch = Hoch;
    SuchToleranz = Toleranz;
    // In a search series the grid cell lists the candidates; where the index is in
    // order, looking up the start position would change nothing.
    FKandidatenArt = 0;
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

template <class Rechteck, class Satz>
std::int32_t TPolyArray::Kandidat(int pos, int Art, const Rechteck& rechteck, const Satz& satz,
                                  bool MitRaster) {
    if (pos <= FErgebnisArrayGr) return TStrukturArray::GetErgebnisItem(pos);
    const int anzahl = FRechtsIndexArray.NumItems();
    if (MitRaster && FSuchRaster != nullptr && FSuchRaster->Gueltig(*this)) {
        // The cell's candidates from SuchPos on, gathered once per search (again if the
        // caller changes the test); each examined one advances SuchPos as the scan would.
        if (FKandidatenArt != Art) {
            FSuchRaster->Sammle(SuchRechts, SuchHoch, SuchPos, rechteck, FKandidaten);
            FKandidatNaechster = 0;
            FKandidatenArt = Art;
        }
        while (FKandidatNaechster < FKandidaten.size()) {
            const auto [q, i, ring] = FKandidaten[FKandidatNaechster++];
            SuchPos = q + 1;
            if (!satz(Poly(i))) continue;
            InsertErgebnisItem(i);
            if (FErgebnisArrayGr >= pos) return i;
        }
        SuchPos = std::max(SuchPos, anzahl + 1);
        return 0;
    }
    while (SuchPos <= anzahl) {
        const int i = FRechtsIndexArray.GetItem(SuchPos).Index;
        ++SuchPos;
        const TPolyArrayPoly& p = Poly(i);
        if (!satz(p) || !rechteck(p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax)) continue;
        InsertErgebnisItem(i);
        if (FErgebnisArrayGr >= pos) return i;
    }
    return 0;
}

std::int32_t TPolyArray::GetErgebnisItem(int pos) {
    const double r = SuchRechts, h = SuchHoch, t = SuchToleranz;
    return Kandidat(
        pos, 1,
        [&](double r0, double h0, double r1, double h1) {
            if (r0 < r && r < r1 && h0 < h && h < h1) return true;
            return t > 0 && r0 - t < r && r < r1 + t && h0 - t < h && h < h1 + t;
        },
        [](const TPolyArrayPoly& p) { return p.LochIndex > cLochAusgeschlossen; }, t <= 0);
}

std::int32_t TPolyArray::GetErgebnisItemNichtAussen(int pos) {
    const double r = SuchRechts, h = SuchHoch;
    return Kandidat(
        pos, 2,
        [&](double r0, double h0, double r1, double h1) {
            return r0 <= r && r <= r1 && h0 <= h && h <= h1;
        },
        [](const TPolyArrayPoly&) { return true; }, true);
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
