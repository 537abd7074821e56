/*
 * Stores structures as runs of entries in a vertex table, each entry naming a point of the shared
 * point array, with an optional arc table whose references sit on the entries. TPunktTabArray
 * keeps that table, a spatial index by maximum easting and the last applied transformation.
 * TPolyArray reads its records as polygons: Anfang..Ende is a closed ring whose entry at Ende
 * repeats the first point. Holes are reached from their outer polygon by following LochIndex
 * links. On that layout it computes boxes, signed areas with exact circular segments and counts,
 * and it reverses, rotates or thins rings in place.
 */
#include "geometry/PolyArray.h"

#include "geometry/Geometrie.h"
#include "platform/base/Error.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kv {

// The vertex table grows in blocks six times the record block size, and at least 6.
TPunktTabArray::TPunktTabArray(int ElementSize, int BlockSize)
    : TStrukturArray(ElementSize, BlockSize), FRechtsIndexArray(BlockSize),
      FPunktTab(sizeof(TPunktTabEintrag), 6 * std::max(BlockSize, 1)) {}

// Also clears the attached arc table and point array, not only this array's own records.
void TPunktTabArray::Clear() {
    TStrukturArray::Clear();
    FPunktTab.Clear();
    if (FBogenTab != nullptr) FBogenTab->Clear();
    if (FPunktArray != nullptr) FPunktArray->Clear();
    FRechtsIndexArray.Clear();
}

// Built from scratch with one entry per record, keyed by the record's maximum easting, so it goes
// stale whenever records or their boxes change.
void TPunktTabArray::BuildSpatialIndex() {
    FRechtsIndexArray = TRechtsIndex(FDatenArray.BlockSize());
    for (int i = 1; i <= FArrayGr; ++i)
        FRechtsIndexArray.Insert(TRechtsIndexEintrag{i, SatzRechtsMax(i), 0});
    FRechtsIndexArray.Sortiere(true);
    FSpatialIndex = true;
}

// The point array is transformed before the record boxes are recomputed, because ErneuereSatzMBR
// reads positions through it. Arc centres are stored outside the point array and are converted on
// their own; radii stay as they are.
void TPunktTabArray::Transform(std::uint8_t Ursprung, std::uint8_t Ziel, std::uint8_t Komma,
                               bool SpatialIndex) {
    if (Ursprung != FTransformationUrsprung || Ziel != FTransformationZiel) {
        if (FPunktArray != nullptr) FPunktArray->Transform(Ursprung, Ziel, Komma, SpatialIndex);
        for (int i = 1; i <= FArrayGr; ++i) ErneuereSatzMBR(i);
        SetzeArrayMBR();
        if (FBogenTab != nullptr) {
            for (int b = 1; b <= FBogenTab->NumItems(); ++b) {
                auto& bogen = FBogenTab->ItemRef<TBogenTabEintrag>(b);
                TransformierePunkt(bogen.MittelRechts, bogen.MittelHoch, Ursprung, Komma, Ziel);
            }
        }
        if (SpatialIndex) BuildSpatialIndex();
    }
    // Recorded even when nothing was converted, so a second call with the same pair is a no-op.
    FTransformationUrsprung = Ursprung;
    FTransformationZiel = Ziel;
}

// Every record is read as a TPolyArrayPoly, so a table of any other element size is refused here.
TPolyArray::TPolyArray(int ElementSize, int BlockSize) : TPunktTabArray(ElementSize, BlockSize) {
    if (ElementSize != static_cast<int>(sizeof(TPolyArrayPoly)))
        throw Error("Satzgröße passt nicht zum Array!");
}

// Pos is a position in the vertex table, not a point index.
const TPunktArrayPunkt& TPolyArray::PunktVon(int Pos) const {
    if (FPunktArray == nullptr) throw Error("Dem Polygon-Array ist kein Punkt-Array zugewiesen!");
    return FPunktArray->Punkt(Eintrag(Pos).Pkt);
}

// The chain starts at the LochIndex of record Index; the result lists hole indices in chain order
// and is empty when there is no chain.
std::vector<int> TPolyArray::Lochkette(int Index) const {
    std::vector<int> kette;
    int k = NaechstesLoch(Poly(Index).LochIndex);
    // A chain cannot be longer than the array; a damaged one must not loop forever.
    while (k != 0 && static_cast<int>(kette.size()) < FArrayGr) {
        kette.push_back(k);
        k = NaechstesLoch(Poly(k).LochIndex);
    }
    return kette;
}

void TPolyArray::InsertItem(const TPolyArrayPoly& p) {
    FuegeSatzEin(p);
    // An incremental search in progress finds nothing more.
    SuchPos = FArrayGr + 1;
    FKandidatenArt = 0;
}

void TPolyArray::SetItem(const TPolyArrayPoly& p, int Index) {
    ErsetzeSatz(p, Index);
}

// The closing entry is skipped because it repeats the first point. An empty range (Ende <= Anfang)
// leaves the inverted box cMBRLeer / -cMBRLeer.
void TPolyArray::BerechneMBR(int Anfang, int Ende, double& RechtsMin, double& HochMin,
                             double& RechtsMax, double& HochMax) const {
    RechtsMin = HochMin = cMBRLeer;
    RechtsMax = HochMax = -cMBRLeer;
    for (int pos = Anfang; pos <= Ende - 1; ++pos) {
        const auto& p = PunktVon(pos);
        RechtsMin = std::min(RechtsMin, p.Rechts);
        HochMin = std::min(HochMin, p.Hoch);
        RechtsMax = std::max(RechtsMax, p.Rechts);
        HochMax = std::max(HochMax, p.Hoch);
    }
}

// The first vertex seeds all four bounds, so 0 is not counted as a bound unless it occurs; an
// empty range gives all zeros. Z comes from the point, M from the vertex entry.
void TPolyArray::BerechneZMBounds(int Anfang, int Ende, double& ZMin, double& ZMax, double& MMin,
                                  double& MMax) const {
    ZMin = ZMax = MMin = MMax = 0;
    for (int pos = Anfang; pos <= Ende - 1; ++pos) {
        const double z = PunktVon(pos).Z, m = Eintrag(pos).M;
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

// An empty array leaves the previous box untouched.
void TPolyArray::SetzeArrayMBR() {
    if (FArrayGr == 0) return;
    const auto& erster = Poly(1);
    FRechtsMin = erster.RechtsMin;
    FHochMin = erster.HochMin;
    FRechtsMax = erster.RechtsMax;
    FHochMax = erster.HochMax;
    for (int i = 2; i <= FArrayGr; ++i) {
        const auto& p = Poly(i);
        ErweitereMBR(p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax);
    }
}

// Signed area, positive for a counter-clockwise ring. Because coordinates are taken relative to
// the first vertex, the shoelace terms of the first and closing vertex are 0 and can be left out.
// Example: (0,0),(1,0),(1,1),(0,1),(0,0) gives S = 1 + 1 + 0 = 2, so the area is 1.
double TPolyArray::BerechneFlaecheDrehung(int Anfang, int Ende, bool DoKreisbogen) const {
    if (Ende < Anfang) return 0;
    // Relative to the first vertex, so that products of national-grid coordinates stay small.
    const auto& p0 = PunktVon(Anfang);
    const double r0 = p0.Rechts, h0 = p0.Hoch;

    // Shoelace over the processed vertices: for the k-th (k >= 3) add x(k-1) * (y(k) - y(k-2)).
    int k = 0;
    double x1 = 0, y1 = 0, y2 = 0, S = 0;
    auto verarbeite = [&](double x, double y) {
        ++k;
        if (k >= 3) S += x1 * (y - y2);
        y2 = y1;
        x1 = x;
        y1 = y;
    };

    double A = 0, B = 0; // circular segments of arcs with and against the positive sense
    const bool mitBoegen = DoKreisbogen && FBogenTab != nullptr;
    int j = Anfang;
    while (j <= Ende) {
        const auto& s = PunktVon(j);
        verarbeite(s.Rechts - r0, s.Hoch - h0);
        if (j == Ende) break;
        const std::int32_t b = Eintrag(j).BogenIndex;
        if (!mitBoegen || b == 0) {
            ++j;
            continue;
        }
        // The arc runs over the following vertices with the same reference; the
        // first vertex with another one is its end point.
        int e = j + 1;
        while (e <= Ende && Eintrag(e).BogenIndex == b) ++e;
        // Arc references that run up to Ende are taken to end on the closing vertex.
        if (e > Ende) e = Ende;
        const auto& bogen = FBogenTab->Item<TBogenTabEintrag>(std::abs(b));
        const auto& end = PunktVon(e);
        const double r = bogen.Radius;
        // h is half the chord. When h >= r the arc is treated as a half circle (theta = pi).
        const double h = Abstand(s.Rechts, s.Hoch, end.Rechts, end.Hoch) / 2;
        double theta = std::numbers::pi;
        if (h < r) {
            theta = 2 * std::asin(h / r);
            if (bogen.GroesserPi) theta = 2 * std::numbers::pi - theta;
        }
        // The sector area, which becomes a segment below. Example: r = 1 and chord sqrt 2 give h =
        // 0.7071, theta = pi/2 and a sector of 0.785. Taking away the triangle h*sqrt(r*r - h*h) =
        // 0.5 leaves a segment of 0.285.
        double a = r * r * theta / 2;
        // More than a half circle: the polygon runs through the centre and the
        // whole sector is added on top of it.
        if (theta > std::numbers::pi) verarbeite(bogen.MittelRechts - r0, bogen.MittelHoch - h0);
        if (theta < std::numbers::pi && !Gleich(h, r)) a -= h * std::sqrt(r * r - h * h);
        // A negative reference marks an arc traversed against its stored direction.
        int richtung = bogen.Richtung;
        if (b < 0) richtung = -richtung;
        if (richtung > 0)
            A += a;
        else
            B += a;
        // The intermediate stroke vertices are skipped, because the segment already replaces them.
        j = e;
    }
    return S / 2 + A - B;
}

double TPolyArray::BerechneFlaeche(int Anfang, int Ende, bool DoKreisbogen) const {
    return std::abs(BerechneFlaecheDrehung(Anfang, Ende, DoKreisbogen));
}

void TPolyArray::SetzeFlaecheNurObjekt(int PolyIndex) {
    auto& p = PolyRef(PolyIndex);
    p.Flaeche = BerechneFlaeche(p.Anfang, p.Ende, true);
}

// Own areas are all computed first, so that every hole's full area is ready to be subtracted in
// the second pass.
void TPolyArray::SetzeFlaeche(bool DoKreisbogen) {
    for (int i = 1; i <= FArrayGr; ++i) {
        auto& p = PolyRef(i);
        p.Flaeche = BerechneFlaeche(p.Anfang, p.Ende, DoKreisbogen);
    }
    // Only outer polygons own a chain; a hole's link names its sibling, not a hole of its own.
    for (int i = 1; i <= FArrayGr; ++i) {
        if (Poly(i).LochIndex <= 0) continue;
        for (int loch : Lochkette(i)) PolyRef(i).Flaeche -= Poly(loch).Flaeche;
    }
}

// Reverses the entries between Anfang and Ende in place, including the closing entry.
void TPolyArray::AendereDrehrichtung(int Anfang, int Ende, bool HatArc) {
    for (int a = Anfang, e = Ende; a < e; ++a, --e) std::swap(EintragRef(a), EintragRef(e));
    if (!HatArc) return;
    // Each arc reference moves to the vertex that now starts the arc, negated
    // because the arc is now traversed the other way.
    std::int32_t c = 0;
    // Each entry takes the negated reference of the entry after it. Example: A(b), B(b), C(0)
    // reversed is C, B, A, and this turns it into C(-b), B(-b), A(0).
    for (int pos = Ende; pos >= Anfang; --pos) {
        auto& e = EintragRef(pos);
        const std::int32_t v = -e.BogenIndex;
        e.BogenIndex = c;
        c = v;
    }
}

void TPolyArray::SetzePolyRechtsdrehend(int Anfang, int Ende, bool HatArc) {
    if (BerechneFlaecheDrehung(Anfang, Ende, true) > 0) AendereDrehrichtung(Anfang, Ende, HatArc);
}

void TPolyArray::SetzePolyLinksdrehend(int Anfang, int Ende, bool HatArc) {
    if (BerechneFlaecheDrehung(Anfang, Ende, true) < 0) AendereDrehrichtung(Anfang, Ende, HatArc);
}

// Anzahl counts vertices moved from the front to the back. Example: A,B,C,D,A with Anzahl 1
// becomes B,C,D,A,B, appended as a new run.
void TPolyArray::DrehePoly(int Index, int Anzahl) {
    if (Anzahl <= 0) return;
    TPolyArrayPoly p = Poly(Index);
    const int n = p.Ende - p.Anfang; // distinct vertices of the ring
    if (n <= 0) return;
    // Turning by the whole ring (or more) is taken modulo its length.
    Anzahl %= n;
    if (Anzahl == 0) return;
    std::vector<TPunktTabEintrag> ring;
    ring.reserve(static_cast<std::size_t>(n) + 1);
    for (int pos = p.Anfang + Anzahl; pos <= p.Ende - 1; ++pos) ring.push_back(Eintrag(pos));
    for (int pos = p.Anfang; pos <= p.Anfang + Anzahl - 1; ++pos) ring.push_back(Eintrag(pos));
    TPunktTabEintrag schluss = ring.front();
    // The new closing copy carries no arc reference, like every closing entry.
    schluss.BogenIndex = 0;
    ring.push_back(schluss);
    // The old run stays in the table unused.
    p.Anfang = FPunktTab.NumItems() + 1;
    for (const auto& e : ring) FPunktTab.Add(e);
    p.Ende = FPunktTab.NumItems();
    PolyRef(Index) = p;
}

// Returns HatArc, and recomputes it only when a reference was dropped.
bool TPolyArray::ReduziereBoegen(int PolyIndex) {
    const TPolyArrayPoly p = Poly(PolyIndex);
    bool geaendert = false;
    for (int j = p.Anfang; j <= p.Ende;) {
        const std::int32_t b = Eintrag(j).BogenIndex;
        int k = j + 1;
        while (k <= p.Ende && Eintrag(k).BogenIndex == b) ++k;
        // An arc without an intermediate vertex is just a straight edge.
        if (b != 0 && k - j == 1) {
            EintragRef(j).BogenIndex = 0;
            geaendert = true;
        }
        j = k;
    }
    if (geaendert) {
        bool hatArc = false;
        for (int j = p.Anfang; j <= p.Ende && !hatArc; ++j) hatArc = Eintrag(j).BogenIndex != 0;
        PolyRef(PolyIndex).HatArc = hatArc;
    }
    return Poly(PolyIndex).HatArc;
}

// Sums straight chords between entries, so arcs count by their stroked vertices.
double TPolyArray::Umfang(int PolyIndex) const {
    const auto& p = Poly(PolyIndex);
    double summe = 0;
    for (int pos = p.Anfang; pos < p.Ende; ++pos) {
        const auto& a = PunktVon(pos);
        const auto& b = PunktVon(pos + 1);
        summe += Abstand(a.Rechts, a.Hoch, b.Rechts, b.Hoch);
    }
    return summe;
}

// A run of entries with the same nonzero reference counts as one vertex and one arc. Example:
// references 0,b,b,0,0 give 4 points and 1 arc; the closing entry is included.
void TPolyArray::AnalysierePolyStruktur(int Index, int& AnzahlPkt, int& AnzahlBogen) const {
    AnzahlPkt = 0;
    AnzahlBogen = 0;
    const auto& p = Poly(Index);
    for (int j = p.Anfang; j <= p.Ende;) {
        ++AnzahlPkt;
        const std::int32_t b = Eintrag(j).BogenIndex;
        ++j;
        if (b != 0) {
            ++AnzahlBogen;
            while (j <= p.Ende && Eintrag(j).BogenIndex == b) ++j;
        }
    }
}

// Distinct vertices of the ring and of its holes, without the closing entries.
int TPolyArray::Anzahl_Punkte(int Index) const {
    const auto& p = Poly(Index);
    int anzahl = p.Ende - p.Anfang;
    for (int loch : Lochkette(Index)) anzahl += Poly(loch).Ende - Poly(loch).Anfang;
    return anzahl;
}

// Adds following records with the same positive UserFlag and non-negative LochIndex, so the parts
// of one object must be adjacent.
int TPolyArray::Anzahl_PunkteUserFlag(int Index) const {
    int anzahl = Anzahl_Punkte(Index);
    const std::int32_t flag = Poly(Index).UserFlag;
    if (flag <= 0) return anzahl;
    for (int j = Index + 1; j <= FArrayGr && Poly(j).UserFlag == flag; ++j)
        if (Poly(j).LochIndex >= 0) anzahl += Anzahl_Punkte(j);
    return anzahl;
}

int TPolyArray::Anzahl_Elemente(int Index) const {
    return 1 + static_cast<int>(Lochkette(Index).size());
}

// Counts the consecutive records sharing the flag, holes included.
int TPolyArray::Anzahl_ElementeUserFlag(int Index) const {
    const std::int32_t flag = Poly(Index).UserFlag;
    if (flag <= 0) return Anzahl_Elemente(Index);
    int anzahl = 0;
    for (int j = Index; j <= FArrayGr && Poly(j).UserFlag == flag; ++j) ++anzahl;
    return anzahl;
}

// After the swap, the holes of both records must name their outer polygon's new position.
void TPolyArray::TauschePolys(int i, int j) {
    std::swap(PolyRef(i), PolyRef(j));
    for (int pos : {i, j})
        for (int loch : Lochkette(pos)) PolyRef(loch).MutterIndex = pos;
}

// Records with a negative LochIndex neither move nor serve as targets. The spatial index is
// rebuilt because positions changed.
void TPolyArray::SortiereNachUserFlag() {
    // Restarts after every exchange; meant for the few parts of one object.
    bool getauscht;
    do {
        getauscht = false;
        for (int i = 1; i <= FArrayGr - 1 && !getauscht; ++i) {
            if (Poly(i).LochIndex < 0) continue;
            for (int j = i + 1; j <= FArrayGr; ++j) {
                if (Poly(j).LochIndex >= 0 && Poly(j).UserFlag < Poly(i).UserFlag) {
                    TauschePolys(i, j);
                    getauscht = true;
                    break;
                }
            }
        }
    } while (getauscht);
    BuildSpatialIndex();
}

void TPolyArray::BereinigeCollection() {
    // Holes belong to their outer polygon's area already.
    FasseSammlungZusammen(&TPolyArrayPoly::Flaeche,
                          [](const TPolyArrayPoly& p) { return p.LochIndex >= 0; });
}

// Entries after Pos shift down by one and the ring shrinks by one entry. All adjacent records with
// the same UserFlag are marked changed as parts of one object.
void TPolyArray::EntfernePunkt(int PolyIndex, int Pos) {
    TPolyArrayPoly p = Poly(PolyIndex);
    for (int pos = Pos; pos <= p.Ende - 1; ++pos) EintragRef(pos) = Eintrag(pos + 1);
    --p.Ende;
    if (Pos == p.Anfang) {
        // The ring lost its first vertex: close it again on the new first one.
        TPunktTabEintrag schluss = Eintrag(p.Anfang);
        schluss.BogenIndex = 0;
        EintragRef(p.Ende) = schluss;
    }
    p.GeomMod = true;
    PolyRef(PolyIndex) = p;
    if (p.MutterIndex > 0) PolyRef(p.MutterIndex).GeomMod = true;
    if (p.UserFlag >= 0) {
        for (int j = PolyIndex + 1; j <= FArrayGr && Poly(j).UserFlag == p.UserFlag; ++j)
            PolyRef(j).GeomMod = true;
        for (int j = PolyIndex - 1; j >= 1 && Poly(j).UserFlag == p.UserFlag; --j)
            PolyRef(j).GeomMod = true;
    }
}

// A vertex whose distance from the line through its neighbours is at most MaxKnick is removed. The
// first vertex takes Ende-1 as its predecessor, and the scan restarts after each removal.
int TPolyArray::EntfernePunkteOhneKnick(int Index, double MaxKnick) {
    int anzahl = 0;
    for (;;) {
        const TPolyArrayPoly p = Poly(Index);
        const TPunktArrayPunkt* vor = &PunktVon(p.Ende - 1);
        const TPunktArrayPunkt* akt = &PunktVon(p.Anfang);
        int gefunden = 0;
        for (int i = p.Anfang; i <= p.Ende - 1; ++i) {
            const TPunktArrayPunkt* nach = &PunktVon(i + 1);
            if (AbstandPunktLinie(akt->Rechts, akt->Hoch, vor->Rechts, vor->Hoch, nach->Rechts,
                                  nach->Hoch) <= MaxKnick) {
                gefunden = i;
                break;
            }
            vor = akt;
            akt = nach;
        }
        if (gefunden == 0) break;
        ++anzahl;
        // Fewer than three distinct vertices: the ring is not thinned further.
        if (p.Ende - p.Anfang < 3) break;
        EntfernePunkt(Index, gefunden);
    }
    return anzahl;
}

// Removes vertices whose point has structure bit 4 set, one per scan, from every record not
// skipped by the LochIndex test.
int TPolyArray::EntfernePunkteOhneKnickStruktur() {
    int summe = 0;
    for (int i = 1; i <= FArrayGr; ++i) {
        if (Poly(i).LochIndex < cLochEnde) continue;
        for (;;) {
            const TPolyArrayPoly p = Poly(i);
            int gefunden = 0;
            for (int pos = p.Anfang; pos <= p.Ende - 1 && gefunden == 0; ++pos)
                if (IstBitGesetzt(PunktVon(pos).StrukturFlag, 4)) gefunden = pos;
            if (gefunden == 0) break;
            ++summe;
            if (p.Ende - p.Anfang < 3) break;
            EntfernePunkt(i, gefunden);
        }
    }
    return summe;
}

// Takes its box from the current point positions, so it must run after points move.
void TPolyArray::ErneuereSatzMBR(int Index) {
    TPolyArrayPoly p = Poly(Index);
    BerechneMBR(p.Anfang, p.Ende, p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax);
    PolyRef(Index) = p;
}

} // namespace kv
