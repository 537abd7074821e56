/*
 * Stores polylines as records whose Anfang..Ende range indexes an inherited point table, where
 * each entry's Pkt refers to a point in a separately assigned point array, so PunktVon always
 * resolves a coordinate through two lookups. Each record caches its own bounding rectangle;
 * ErneuereSatzMBR recomputes it from the points and SetzeArrayMBR merges the cached rectangles
 * into the array's, so a record must be refreshed before the merge. Point searches walk
 * FRechtsIndexArray from a start position found by Rechts and test the cached rectangles before
 * the vertices. SucheMinMax must precede GetErgebnisItem, which shares the SuchPos cursor and
 * grows the result array lazily.
 */
#include "geometry/PolylineArray.h"

#include "geometry/Geometrie.h"
#include "platform/base/Error.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kv {

TPolylineArray::TPolylineArray(int ElementSize, int BlockSize)
    : TPunktTabArray(ElementSize, BlockSize) {
    // The base stores raw records of ElementSize bytes, so any other size would misread every
    // TPolylineArrayPolyline.
    if (ElementSize != static_cast<int>(sizeof(TPolylineArrayPolyline)))
        throw Error("Satzgröße passt nicht zum Array!");
}

const TPunktArrayPunkt& TPolylineArray::PunktVon(int Pos) const {
    if (FPunktArray == nullptr)
        throw Error("Dem Polylinien-Array ist kein Punkt-Array zugewiesen!");
    // Eintrag(Pos).Pkt is an index into FPunktArray, not a coordinate, so several table entries
    // may reference the same point.
    return FPunktArray->Punkt(Eintrag(Pos).Pkt);
}

void TPolylineArray::InsertItem(const TPolylineArrayPolyline& p) {
    FuegeSatzEin(p);
}

void TPolylineArray::SetItem(const TPolylineArrayPolyline& p, int Index) {
    ErsetzeSatz(p, Index);
}

void TPolylineArray::BerechneMBR(int Anfang, int Ende, double& RechtsMin, double& HochMin,
                                 double& RechtsMax, double& HochMax) const {
    // With Anfang > Ende the loop never runs and the outputs keep these starting values.
    RechtsMin = HochMin = cMBRLeer;
    RechtsMax = HochMax = -cMBRLeer;
    for (int pos = Anfang; pos <= Ende; ++pos) {
        const auto& p = PunktVon(pos);
        RechtsMin = std::min(RechtsMin, p.Rechts);
        HochMin = std::min(HochMin, p.Hoch);
        RechtsMax = std::max(RechtsMax, p.Rechts);
        HochMax = std::max(HochMax, p.Hoch);
    }
}

void TPolylineArray::BerechneZMBounds(int Anfang, int Ende, double& ZMin, double& ZMax,
                                      double& MMin, double& MMax) const {
    // An empty range leaves all four bounds at 0.
    ZMin = ZMax = MMin = MMax = 0;
    for (int pos = Anfang; pos <= Ende; ++pos) {
        const double z = PunktVon(pos).Z, m = Eintrag(pos).M;
        // The first position seeds the bounds, so negative Z or M values are not clamped by the
        // zero start.
        if (pos == Anfang) {
            ZMin = ZMax = z;
            MMin = MMax = m;
        }
        ZMin = std::min(ZMin, z);
        ZMax = std::max(ZMax, z);
        MMin = std::min(MMin, m);
        MMax = std::max(MMax, m);
    }
}

void TPolylineArray::SetzeArrayMBR() {
    // An empty array returns without touching the current MBR.
    if (FArrayGr == 0) return;
    LeereMBR();
    for (int i = 1; i <= FArrayGr; ++i) {
        const auto& p = Polyline(i);
        ErweitereMBR(p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax);
    }
}

double TPolylineArray::BerechneSegmentLaenge(int Anfang, int Ende) const {
    double summe = 0;
    // Sums planar segment lengths, ignoring Z; e.g. points (0,0), (3,4), (3,10) give 5 + 6 = 11,
    // and Anfang >= Ende gives 0.
    for (int pos = Anfang; pos < Ende; ++pos) {
        const auto& a = PunktVon(pos);
        const auto& b = PunktVon(pos + 1);
        summe += Abstand(a.Rechts, a.Hoch, b.Rechts, b.Hoch);
    }
    return summe;
}

void TPolylineArray::ErneuereSatzMBR(int Index) {
    // Copies the record, recomputes its rectangle into the copy and writes the copy back whole.
    TPolylineArrayPolyline p = Polyline(Index);
    BerechneMBR(p.Anfang, p.Ende, p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax);
    PolylineRef(Index) = p;
}

// ---------------------------------------------------------------- searches

int TPolylineArray::SuchStart(double k) const {
    int pos = FRechtsIndexArray.SucheDouble(false, k);
    // A negative result is negated and used directly as the start position.
    if (pos < 0) return -pos;
    while (pos > 1 && FRechtsIndexArray.GetItem(pos - 1).Rechts == k) --pos;
    // Steps back over entries equal to k and then one more, never below 1; a hit at 5 with equal
    // entries at 3 and 4 returns 2.
    return std::max(pos - 1, 1);
}

void TPolylineArray::SucheMinMax(double Rechts, double Hoch) {
    LoescheErgebnisArray();
    SuchRechts = Rechts;
    SuchHoch = Hoch;
    // Only stores the query; GetErgebnisItem performs the scan on demand.
    SuchPos = SuchStart(Rechts);
}

std::int32_t TPolylineArray::GetErgebnisItem(int pos) {
    // Results already found are served from the base array without rescanning.
    if (pos <= FErgebnisArrayGr) return TStrukturArray::GetErgebnisItem(pos);
    // SuchPos persists between calls, so each call resumes where the last one stopped and every
    // polyline is added at most once.
    while (SuchPos <= FRechtsIndexArray.NumItems()) {
        const int i = FRechtsIndexArray.GetItem(SuchPos).Index;
        ++SuchPos;
        const auto& p = Polyline(i);
        // Strict comparisons: a point exactly on a rectangle's border is not reported.
        if (p.RechtsMin < SuchRechts && SuchRechts < p.RechtsMax && p.HochMin < SuchHoch &&
            SuchHoch < p.HochMax) {
            InsertErgebnisItem(i);
            if (FErgebnisArrayGr >= pos) return i;
        }
    }
    // 0 means the index is exhausted before a pos-th match was found.
    return 0;
}

bool TPolylineArray::IstAufLinie(double Rechts, double Hoch, double MinAbstand, int PolyIndex,
                                 int& PktIndex) const {
    const auto& p = Polyline(PolyIndex);
    const TPunktArrayPunkt* vor = &PunktVon(p.Anfang);
    if (Abstand(Rechts, Hoch, vor->Rechts, vor->Hoch) <= MinAbstand) {
        PktIndex = p.Anfang;
        return true;
    }
    // A near vertex yields a positive PktIndex; a segment within MinAbstand yields -i, where i is
    // the segment's end position. The vertex test runs first, so a point near both reports the
    // vertex.
    for (int i = p.Anfang + 1; i <= p.Ende; ++i) {
        const TPunktArrayPunkt* v = &PunktVon(i);
        if (Abstand(Rechts, Hoch, v->Rechts, v->Hoch) <= MinAbstand) {
            PktIndex = i;
            return true;
        }
        if (AbstandPunktLinie(Rechts, Hoch, vor->Rechts, vor->Hoch, v->Rechts, v->Hoch) <=
            MinAbstand) {
            PktIndex = -i;
            return true;
        }
        vor = v;
    }
    return false;
}

int TPolylineArray::Suche(double Rechts, double Hoch, double MinAbstand, int Offset) {
    // The rectangles are widened by MinAbstand and include their border: a strictly
    // inner point would never lie on a horizontal or vertical line.
    const double d = std::max(MinAbstand, 0.0);
    // Offset is 1-based: the first matching polyline is returned for Offset 1, and Offset <= 0
    // never matches, giving -1.
    int gefunden = 0;
    for (int pos = SuchStart(Rechts - d); pos <= FRechtsIndexArray.NumItems(); ++pos) {
        const int i = FRechtsIndexArray.GetItem(pos).Index;
        const auto& p = Polyline(i);
        if (!(p.RechtsMin - d <= Rechts && Rechts <= p.RechtsMax + d && p.HochMin - d <= Hoch &&
              Hoch <= p.HochMax + d))
            continue;
        int pkt = 0;
        if (IstAufLinie(Rechts, Hoch, MinAbstand, i, pkt) && ++gefunden == Offset) return i;
    }
    return -1;
}

// Returns the midpoint of the segment from PunktIndex to PunktIndex + 1; e.g. (0,0) and (4,2) give
// (2,1).
void TPolylineArray::PunktAufFolgeLinie(int PunktIndex, double& Rechts, double& Hoch) const {
    const auto& a = PunktVon(PunktIndex);
    const auto& b = PunktVon(PunktIndex + 1);
    Rechts = (a.Rechts + b.Rechts) / 2;
    Hoch = (a.Hoch + b.Hoch) / 2;
}

// Needs at least two points, as it reads the position after Anfang.
void TPolylineArray::PunktAufLinie(int PolyIndex, double& Rechts, double& Hoch) const {
    PunktAufFolgeLinie(Polyline(PolyIndex).Anfang, Rechts, Hoch);
}

// ---------------------------------------------------------------- editing

bool TPolylineArray::CutLine(int Index, double Offset) {
    // Removes Offset of length from the line's start: whole first segments are dropped while they
    // are not longer than the remainder. With segments 3 and 5 and Offset 4, the first is dropped,
    // Offset becomes 1, and a new start point lies 1 unit along the second segment.
    for (;;) {
        const TPolylineArrayPolyline p = Polyline(Index);
        const TPunktArrayPunkt p0 = PunktVon(p.Anfang);
        const int pkt1 = Eintrag(p.Anfang + 1).Pkt;
        const TPunktArrayPunkt& p1 = PunktVon(p.Anfang + 1);
        const double a = Abstand(p0.Rechts, p0.Hoch, p1.Rechts, p1.Hoch);
        const bool kannKuerzen = p.Anfang + 1 < p.Ende;
        if (a > Offset) {
            double dr, dh;
            SetzeLaenge(p1.Rechts - p0.Rechts, p1.Hoch - p0.Hoch, Offset, dr, dh);
            TPunktArrayPunkt n = p0;
            n.Rechts += dr;
            n.Hoch += dh;
            n.StrukturFlag = 0;
            n.Zaehler = 1;
            // The absolute value of InsertItem's result is used as the new point's index.
            const int k = std::abs(FPunktArray->InsertItem(n));
            // If the new point resolves to the existing second point, the start entry is not
            // redirected; the first vertex is dropped instead.
            if (k != pkt1) {
                FPunktTab.ItemRef<TPunktTabEintrag>(p.Anfang).Pkt = k;
                return true;
            }
            // A line of only two vertices cannot lose its start, so false is returned and the
            // record is unchanged.
            if (!kannKuerzen) return false;
            PolylineRef(Index).Anfang = p.Anfang + 1;
            return true;
        }
        if (!kannKuerzen) return false;
        PolylineRef(Index).Anfang = p.Anfang + 1;
        // An exact match ends at an existing vertex, so no point is inserted.
        if (a == Offset) return true;
        Offset -= a;
    }
}

void TPolylineArray::PunktAusbauen(int PolyIndex, int PunktIndex) {
    TPolylineArrayPolyline& p = PolylineRef(PolyIndex);
    if (PunktIndex < p.Anfang || PunktIndex > p.Ende) IndexFehler();
    // Shifts later table entries down by one; the slot at the old Ende keeps its previous content.
    for (int pos = PunktIndex; pos < p.Ende; ++pos)
        FPunktTab.ItemRef<TPunktTabEintrag>(pos) = Eintrag(pos + 1);
    --p.Ende;
    p.GeomMod = true;
}

int TPolylineArray::DoReduzierePunkte(int Index, double MaxKnick) {
    int anzahl = 0;
    // After a removal only the vertex before it sees a new neighbour; the vertices
    // before that were checked with unchanged neighbours, so the walk resumes there.
    int ab = Polyline(Index).Anfang + 1;
    for (;;) {
        const TPolylineArrayPolyline p = Polyline(Index);
        int gefunden = 0;
        // Each pass removes at most the first qualifying vertex, then rescans from ab.
        for (int c = std::max(ab, p.Anfang + 1); c <= p.Ende - 1 && gefunden == 0; ++c) {
            // Vertices adjacent to an arc entry, on either side, are kept.
            if (Eintrag(c - 1).BogenIndex != 0 || Eintrag(c).BogenIndex != 0) continue;
            const auto& pc = PunktVon(c);
            // Points with a Zaehler above 2 are never removed.
            if (pc.Zaehler > 2) continue;
            const auto& pv = PunktVon(c - 1);
            const auto& pn = PunktVon(c + 1);
            if (AbstandPunktLinie(pc.Rechts, pc.Hoch, pv.Rechts, pv.Hoch, pn.Rechts, pn.Hoch) <=
                MaxKnick)
                gefunden = c;
        }
        if (gefunden == 0) break;
        ++anzahl;
        if (p.Ende - p.Anfang < 2) break;
        PunktAusbauen(Index, gefunden);
        ab = gefunden - 1;
    }
    return anzahl;
}

int TPolylineArray::ReduzierePunkte(double MaxKnick) {
    int summe = 0;
    // Records are 1-based, so this visits positions 1 through FArrayGr.
    for (int i = 1; i <= FArrayGr; ++i) summe += DoReduzierePunkte(i, MaxKnick);
    return summe;
}

// Passes the Laenge member and a predicate that accepts every record.
void TPolylineArray::BereinigeCollection() {
    FasseSammlungZusammen(&TPolylineArrayPolyline::Laenge,
                          [](const TPolylineArrayPolyline&) { return true; });
}

// ---------------------------------------------------------------- counts

void TPolylineArray::AnalysierePolylineStruktur(int Index, int& AnzahlPkt, int& AnzahlBogen) const {
    // Each entry with BogenIndex 0 counts as a point; a run of equal nonzero BogenIndex counts
    // once as a point and once as an arc. The sequence 0, 7, 7, 7, 0 gives 3 points and 1 arc,
    // while 7, 8 gives 2 arcs.
    AnzahlPkt = 0;
    AnzahlBogen = 0;
    const auto& p = Polyline(Index);
    std::int32_t vorher = 0;
    for (int pos = p.Anfang; pos <= p.Ende; ++pos) {
        const std::int32_t b = Eintrag(pos).BogenIndex;
        if (b == 0) {
            ++AnzahlPkt;
        } else if (b != vorher) {
            ++AnzahlPkt;
            ++AnzahlBogen;
        }
        vorher = b;
    }
}

int TPolylineArray::Anzahl_Elemente(int) const {
    return 1;
}

int TPolylineArray::Anzahl_ElementeUserFlag(int Index) const {
    const std::int32_t flag = Polyline(Index).UserFlag;
    if (flag <= 0) return 1;
    int anzahl = 0;
    // Counts the consecutive records from Index on that share a positive UserFlag, Index itself
    // included.
    for (int j = Index; j <= FArrayGr && Polyline(j).UserFlag == flag; ++j) ++anzahl;
    return anzahl;
}

int TPolylineArray::Anzahl_PunkteUserFlag(int Index) const {
    const auto& p = Polyline(Index);
    // Ende - Anfang is the number of segments; e.g. two records of 4 and 3 points sharing flag 5
    // give 3 + 2 = 5.
    int anzahl = p.Ende - p.Anfang;
    if (p.UserFlag <= 0) return anzahl;
    for (int j = Index + 1; j <= FArrayGr && Polyline(j).UserFlag == p.UserFlag; ++j)
        anzahl += Polyline(j).Ende - Polyline(j).Anfang;
    return anzahl;
}

} // namespace kv
