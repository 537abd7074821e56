#pragma once
// Polygons as closed rings of vertices in a vertex table, with hole chains and
// circular arcs: areas, orientation, rectangles, counts, vertex removal, grouping
// of multi-part objects and transformation.
#include "geometry/PunktArray.h"
#include "geometry/StrukturHeader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace kv {

// LochIndex of a hole that ends its chain or whose outer polygon is not yet known.
constexpr std::int32_t cLochEnde = -999999990;
// LochIndex values at or below this exclude the polygon from all searches.
constexpr std::int32_t cLochAusgeschlossen = -999999991;

// Results of the point-in-polygon test.
constexpr std::int32_t cInnerhalb = 1, cAusserhalb = 2, cAufLinie = 3;

struct TPolyArrayPoly {
    std::int32_t Anfang; // position in PunktTab of the first vertex
    std::int32_t Ende;   // position of the last vertex, which repeats the first point
    double RechtsMin;
    double HochMin;
    double RechtsMax;
    double HochMax;
    double Flaeche;           // positive; holes subtracted from an outer polygon
    std::int32_t LochIndex;   // 0 outer; k > 0 outer, first hole k; -k next hole k; cLochEnde
    std::int32_t MutterIndex; // a hole's outer polygon, -1 if none or unknown
    bool HatArc;              // the ring carries arc references
    bool GeomMod;             // changed against its source
    std::int32_t UserFlag;    // source geometry; equal tags form one multi-part object
};

// One vertex of a ring or line.
struct TPunktTabEintrag {
    std::int32_t Pkt;        // point index in the point array
    std::int32_t BogenIndex; // 0 straight; +-k: arc k starts here (negative: traversed backwards)
    double M;
};

struct TBogenTabEintrag {
    double Radius;
    double MittelRechts;
    double MittelHoch;
    bool GroesserPi;      // spans more than a half circle
    bool Bearbeitet;      // produced by the segment array's arc clean-up
    std::int8_t Richtung; // +1 counter-clockwise, -1 clockwise
};

// Common ground of the polygon and the polyline array: records that each own a run
// of vertices in a vertex table over a shared point array, with optional arcs and an
// easting index on the records' RechtsMax.
class TPunktTabArray : public TStrukturArray {
public:
    TPunktArray* PunktArray() const { return FPunktArray; }
    void SetPunktArray(TPunktArray* a) { FPunktArray = a; }
    TArray* BogenTab() const { return FBogenTab; }
    void SetBogenTab(TArray* t) { FBogenTab = t; }
    TArray& PunktTab() { return FPunktTab; }
    const TArray& PunktTab() const { return FPunktTab; }
    bool SpatialIndex() const { return FSpatialIndex; }
    void SetSpatialIndex(bool v) { FSpatialIndex = v; }
    const TArray& DatenArray() const { return FDatenArray; }
    const TRechtsIndex& RechtsIndexArray() const { return FRechtsIndexArray; }

    // Also clears the vertex table, the arc table and the point array if assigned.
    void Clear() override;
    void BuildSpatialIndex();
    void Transform(std::uint8_t Ursprung, std::uint8_t Ziel, std::uint8_t Komma,
                   bool SpatialIndex) override;
    virtual void SetzeArrayMBR() = 0;

protected:
    TPunktTabArray(int ElementSize, int BlockSize);

    // RechtsMax of record Index: the key of the easting index.
    virtual double SatzRechtsMax(int Index) const = 0;
    // Recomputes the rectangle of record Index from its vertices.
    virtual void ErneuereSatzMBR(int Index) = 0;

    // Appends a record, entering it in the easting index while that is kept.
    template <class Satz> void FuegeSatzEin(const Satz& p) {
        FDatenArray.InsertAtIndex(&p, FArrayGr + 1);
        if (FSpatialIndex) {
            const int pos = std::abs(FRechtsIndexArray.SucheDouble(false, p.RechtsMax));
            FRechtsIndexArray.InsertAtIndex(TRechtsIndexEintrag{FArrayGr + 1, p.RechtsMax, 0}, pos);
        }
        if (FArrayGr == 0) {
            FRechtsMin = p.RechtsMin;
            FHochMin = p.HochMin;
            FRechtsMax = p.RechtsMax;
            FHochMax = p.HochMax;
        }
        ErweitereMBR(p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax);
        ++FArrayGr;
    }
    // Replaces record Index; ignored outside 1..ArrayGr; the easting index is not updated.
    template <class Satz> void ErsetzeSatz(const Satz& p, int Index) {
        if (Index < 1 || Index > FArrayGr) return;
        Satz& alt = FDatenArray.ItemRef<Satz>(Index);
        if (p.RechtsMax != alt.RechtsMax && p.RechtsMax > FRechtsMax) FRechtsMax = p.RechtsMax;
        if (p.HochMax != alt.HochMax && p.HochMax > FHochMax) FHochMax = p.HochMax;
        alt = p;
        FRechtsMin = std::min(FRechtsMin, p.RechtsMin);
        FHochMin = std::min(FHochMin, p.HochMin);
    }
    // Each run of consecutive records (among those Zaehlt accepts) with one UserFlag
    // becomes one object: its first record gets the sum of Mass and the joint
    // rectangle, the others Mass 0. Single records stay as they are.
    template <class Satz, class Zaehlt>
    void FasseSammlungZusammen(double Satz::*Mass, const Zaehlt& zaehlt) {
        int erster = 0, mitglieder = 0;
        double summe = 0, rMin = 0, hMin = 0, rMax = 0, hMax = 0;
        auto abschliessen = [&] {
            if (mitglieder <= 1) return;
            auto& f = FDatenArray.ItemRef<Satz>(erster);
            f.*Mass = summe;
            f.RechtsMin = rMin;
            f.HochMin = hMin;
            f.RechtsMax = rMax;
            f.HochMax = hMax;
        };
        for (int i = 1; i <= FArrayGr; ++i) {
            const Satz p = FDatenArray.Item<Satz>(i);
            if (!zaehlt(p)) continue;
            if (erster != 0 && p.UserFlag == FDatenArray.Item<Satz>(erster).UserFlag) {
                summe += p.*Mass;
                rMin = std::min(rMin, p.RechtsMin);
                hMin = std::min(hMin, p.HochMin);
                rMax = std::max(rMax, p.RechtsMax);
                hMax = std::max(hMax, p.HochMax);
                FDatenArray.ItemRef<Satz>(i).*Mass = 0;
                ++mitglieder;
            } else {
                abschliessen();
                erster = i;
                mitglieder = 1;
                summe = p.*Mass;
                rMin = p.RechtsMin;
                hMin = p.HochMin;
                rMax = p.RechtsMax;
                hMax = p.HochMax;
            }
        }
        abschliessen();
    }

    TRechtsIndex FRechtsIndexArray;
    TArray FPunktTab;
    TArray* FBogenTab = nullptr;
    TPunktArray* FPunktArray = nullptr;
    bool FSpatialIndex = true;
};

class TPolyArray : public TPunktTabArray {
public:
    // ElementSize must be sizeof(TPolyArrayPoly).
    TPolyArray(int ElementSize, int BlockSize);

    bool IstBereinigt() const { return FIstBereinigt; }
    void SetIstBereinigt(bool v) { FIstBereinigt = v; }
    bool Fehler() const { return FFehler; }
    void SetFehler(bool v) { FFehler = v; }

    // Polygon Index in place (checked); valid until the next insertion.
    const TPolyArrayPoly& Poly(int Index) const { return FDatenArray.Item<TPolyArrayPoly>(Index); }

    // Appends the polygon; enters it in the easting index while SpatialIndex, widens
    // the array's rectangle.
    void InsertItem(const TPolyArrayPoly& p);
    // Replaces polygon Index; ignored outside 1..ArrayGr. The easting index is not
    // updated: after changing RechtsMax call BuildSpatialIndex before searching.
    void SetItem(const TPolyArrayPoly& p, int Index);

    // Rectangle of the points of vertices Anfang..Ende - 1 (the closing vertex is skipped).
    void BerechneMBR(int Anfang, int Ende, double& RechtsMin, double& HochMin, double& RechtsMax,
                     double& HochMax) const;
    void BerechneZMBounds(int Anfang, int Ende, double& ZMin, double& ZMax, double& MMin,
                          double& MMax) const;
    // The array's rectangle := union of all polygons' rectangles (holes included).
    void SetzeArrayMBR() override;
    // Signed area of the ring, positive counter-clockwise; arcs exact with DoKreisbogen.
    double BerechneFlaecheDrehung(int Anfang, int Ende, bool DoKreisbogen) const;
    double BerechneFlaeche(int Anfang, int Ende, bool DoKreisbogen) const; // |signed area|
    // Flaeche of polygon PolyIndex alone (holes not subtracted), arcs exact.
    void SetzeFlaecheNurObjekt(int PolyIndex);
    // Every polygon's area, then each outer polygon less the holes of its chain.
    void SetzeFlaeche(bool DoKreisbogen);
    // Reverses the vertex run, moving arc references to the arcs' new start vertices
    // with their sign turned.
    void AendereDrehrichtung(int Anfang, int Ende, bool HatArc);
    // Reverse the run when it turns the other way (signed area, arcs included).
    void SetzePolyRechtsdrehend(int Anfang, int Ende, bool HatArc);
    void SetzePolyLinksdrehend(int Anfang, int Ende, bool HatArc);
    // Makes the ring start Anzahl vertices later (a rotated copy at the table's end).
    void DrehePoly(int Index, int Anzahl);
    // Drops arc references that no longer span a vertex; whether arcs remain.
    bool ReduziereBoegen(int PolyIndex);
    // Sum of the straight edges of the ring (holes not included).
    double Umfang(int PolyIndex) const;
    // Counts the ring's defining vertices and its arcs.
    void AnalysierePolyStruktur(int Index, int& AnzahlPkt, int& AnzahlBogen) const;
    // Vertices (Ende - Anfang) of the polygon and of its hole chain.
    int Anzahl_Punkte(int Index) const;
    // As Anzahl_Punkte, over the following parts with the same positive UserFlag too.
    int Anzahl_PunkteUserFlag(int Index) const;
    // 1 + the holes of the chain.
    int Anzahl_Elemente(int Index) const;
    // Consecutive polygons from Index with its positive UserFlag, else Anzahl_Elemente.
    int Anzahl_ElementeUserFlag(int Index) const;
    // Orders the outer polygons by UserFlag.
    void SortiereNachUserFlag();
    // Areas and rectangles of multi-part objects gathered in their first part.
    void BereinigeCollection();
    // Removes vertices within MaxKnick of the line through their neighbours; the count.
    int EntfernePunkteOhneKnick(int Index, double MaxKnick);
    // Removes, from every polygon not excluded, the vertices whose point carries
    // cBitOhneKnick; the total count.
    int EntfernePunkteOhneKnickStruktur();

    // Queries (PolyArrayQueries.cpp). MinAbstand 0 means 1e-7.
    // cInnerhalb, cAusserhalb or cAufLinie (within MinAbstand of the boundary) for
    // polygon PolyIndex with its holes; CanTouchHole: a hole's boundary counts as inside.
    std::int32_t Innerhalb(double Rechts, double Hoch, double MinAbstand, int PolyIndex,
                           bool CanTouchHole) const;
    // On the outer ring's boundary: PktIndex > 0 on that vertex, < 0 on the edge ending there.
    bool IstAufLinie(double Rechts, double Hoch, double MinAbstand, int PolyIndex, int& PartIndex,
                     int& PktIndex) const;
    // Starts an incremental candidate search (empties the result list); Toleranz > 0
    // widens the candidates' rectangles.
    void SucheMinMax(double Rechts, double Hoch, double Toleranz);
    // The pos-th polygon whose rectangle contains the searched point, 0 when exhausted.
    std::int32_t GetErgebnisItem(int pos);
    // As GetErgebnisItem with borders included, no tolerance, no polygon excluded.
    std::int32_t GetErgebnisItemNichtAussen(int pos);
    // The polygon containing the point (the first once holes are assigned, else the
    // smallest), or -1. Non-finite coordinates give -1.
    int Suche(double Rechts, double Hoch, bool CanTouchHole);
    // As Suche once holes are assigned (IstBereinigt), also polygons with ring error
    // codes; else -1.
    int SucheMitFehler(double Rechts, double Hoch, bool CanTouchHole);
    // A polygon containing the point or having it on its boundary, or -1.
    int SucheNichtAussen(double Rechts, double Hoch);
    // As Suche with the candidates' rectangles widened by Toleranz.
    int SucheToleranz(double Rechts, double Hoch, double Toleranz);
    // Assigns every unassigned hole to the outer polygon containing it (chained,
    // area subtracted); the array ends IstBereinigt.
    void BereinigeHoles();
    // Whether the segment crosses the boundary of the polygon or its holes; the
    // crossing nearest to (Rechts1, Hoch1) is returned.
    bool SucheSchnittpunkt(int PolyIndex, double Rechts1, double Hoch1, double Rechts2,
                           double Hoch2, double& Rechts, double& Hoch) const;
    // Whether the ring crosses itself; the first crossing found is returned.
    bool InnererSchnittpunkt(int PolyIndex, double& Rechts, double& Hoch) const;
    // A label point inside, at least MinAbstand from the boundary: next to an edge
    // (FindeZentrum) or by grids of growing density up to MaxTeiler (0: no limit).
    // False when none is found or on an arithmetic failure (RechenFehler); any
    // other fault (index, no point array) is thrown.
    bool FindeZentrum(int PolyIndex, double MinAbstand, double& ZentrumRechts,
                      double& ZentrumHoch) const;
    bool FindeZentrumOptimal(int PolyIndex, std::int32_t MaxTeiler, double MinAbstand,
                             double& ZentrumRechts, double& ZentrumHoch) const;

    class TSuchRaster;
    // While a TSuchSerie lives, the candidate searches without tolerance answer from a
    // snapshot of the rectangles and the easting index: the same candidates in the same
    // order, without scanning the index. With MitRingen the snapshot also holds a copy of
    // every ring's coordinates, which the point-in-polygon tests read instead of the
    // point array (16 bytes a vertex; worth it for many searches). Rectangles, and with
    // rings the rings' vertices, must not change meanwhile; an insertion makes the
    // searches fall back to the scan and the point array.
    class TSuchSerie {
    public:
        explicit TSuchSerie(TPolyArray& Polys, bool MitRingen = false);
        ~TSuchSerie();
        TSuchSerie(const TSuchSerie&) = delete;
        TSuchSerie& operator=(const TSuchSerie&) = delete;

    private:
        TPolyArray& FPolys;
        const TSuchRaster* FVorher;
        std::unique_ptr<TSuchRaster> FRaster;
    };

protected:
    double SatzRechtsMax(int Index) const override { return Poly(Index).RechtsMax; }
    void ErneuereSatzMBR(int Index) override;
    TPolyArrayPoly& PolyRef(int Index) { return FDatenArray.ItemRef<TPolyArrayPoly>(Index); }
    const TPunktTabEintrag& Eintrag(int Pos) const { return FPunktTab.Item<TPunktTabEintrag>(Pos); }
    TPunktTabEintrag& EintragRef(int Pos) { return FPunktTab.ItemRef<TPunktTabEintrag>(Pos); }
    // The point of vertex Pos; needs the point array.
    const TPunktArrayPunkt& PunktVon(int Pos) const;
    // Next polygon of a hole chain after LochIndex value l, or 0 at its end.
    static int NaechstesLoch(std::int32_t l) {
        return (l > 0 || (l < 0 && l > cLochEnde)) ? std::abs(l) : 0;
    }
    // The holes reached through the chain of polygon Index, in chain order.
    std::vector<int> Lochkette(int Index) const;
    void EntfernePunkt(int PolyIndex, int Pos);
    void TauschePolys(int i, int j);

    bool FIstBereinigt = false;
    bool FFehler = false;
    std::int32_t SuchPos = 1;
    double SuchRechts = 0;
    double SuchHoch = 0;
    double SuchToleranz = 0;
    const TSuchRaster* FSuchRaster = nullptr; // set by a TSuchSerie
    // A candidate of the running search in a series: its index position, polygon and
    // where the series keeps a copy of its ring.
    struct TKandidat {
        int Pos;
        int Poly;
        std::uint32_t Ring;
        bool operator<(const TKandidat& b) const { return Pos < b.Pos; }
    };
    // The candidates of the running search in a series, the next one to examine, and
    // the kind of rectangle test they passed (0: none yet).
    std::vector<TKandidat> FKandidaten;
    std::size_t FKandidatNaechster = 0;
    int FKandidatenArt = 0;

private:
    std::int32_t RingTest(int PolyIndex, double Rechts, double Hoch, double d, int& PartIndex,
                          int& PktIndex) const;
    std::int32_t RingTestWinkel(int PolyIndex, double Rechts, double Hoch, double d, int& PartIndex,
                                int& PktIndex) const;
    bool SucheZentrumRaster(int PolyIndex, int Teiler, double MinAbstand, std::int32_t MaxTeiler,
                            double& ZentrumRechts, double& ZentrumHoch) const;
    // The pos-th polygon that passes both tests (its rectangle, of kind Art, and the
    // rest of its record), continuing the scan or the series' candidates as needed.
    template <class Rechteck, class Satz>
    std::int32_t Kandidat(int pos, int Art, const Rechteck& rechteck, const Satz& satz,
                          bool MitRaster);
};

} // namespace kv
