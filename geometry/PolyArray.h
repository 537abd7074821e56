#pragma once
// Polygons as closed rings of vertices in a vertex table, with hole chains and
// circular arcs: areas, orientation, rectangles, counts, vertex removal, grouping
// of multi-part objects and transformation.
#include "geometry/PunktArray.h"
#include "geometry/StrukturHeader.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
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
    double Flaeche;            // positive; holes subtracted from an outer polygon
    std::int32_t LochIndex;    // 0 outer; k > 0 outer, first hole k; -k next hole k; cLochEnde
    std::int32_t MutterIndex;  // a hole's outer polygon, -1 if none or unknown
    bool HatArc;               // the ring carries arc references
    bool GeomMod;              // changed against its source
    std::int32_t UserFlag;     // source geometry; equal tags form one multi-part object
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
    bool GroesserPi;     // spans more than a half circle
    bool Bearbeitet;     // produced by the segment array's arc clean-up
    std::int8_t Richtung; // +1 counter-clockwise, -1 clockwise
};

class TPolyArray : public TStrukturArray {
public:
    // ElementSize must be sizeof(TPolyArrayPoly).
    TPolyArray(int ElementSize, int BlockSize);

    TPunktArray* PunktArray() const { return FPunktArray; }
    void SetPunktArray(TPunktArray* a) { FPunktArray = a; }
    TArray* BogenTab() const { return FBogenTab; }
    void SetBogenTab(TArray* t) { FBogenTab = t; }
    TArray& PunktTab() { return FPunktTab; }
    const TArray& PunktTab() const { return FPunktTab; }
    bool IstBereinigt() const { return FIstBereinigt; }
    void SetIstBereinigt(bool v) { FIstBereinigt = v; }
    bool Fehler() const { return FFehler; }
    void SetFehler(bool v) { FFehler = v; }
    bool SpatialIndex() const { return FSpatialIndex; }
    void SetSpatialIndex(bool v) { FSpatialIndex = v; }
    const TArray& DatenArray() const { return FDatenArray; }
    const TRechtsIndex& RechtsIndexArray() const { return FRechtsIndexArray; }

    // Polygon Index in place (checked); valid until the next insertion.
    const TPolyArrayPoly& Poly(int Index) const { return FDatenArray.Item<TPolyArrayPoly>(Index); }

    // Also clears the vertex table, the arc table and the point array if assigned.
    void Clear() override;
    void InsertItem(const TPolyArrayPoly& p);
    // Replaces polygon Index; ignored outside 1..ArrayGr. The easting index is not
    // updated: after changing RechtsMax call BuildSpatialIndex before searching.
    void SetItem(const TPolyArrayPoly& p, int Index);

    // Rectangle of the points of vertices Anfang..Ende - 1 (the closing vertex is skipped).
    void BerechneMBR(int Anfang, int Ende, double& RechtsMin, double& HochMin, double& RechtsMax,
                     double& HochMax) const;
    void BerechneZMBounds(int Anfang, int Ende, double& ZMin, double& ZMax, double& MMin,
                          double& MMax) const;
    void SetzeArrayMBR();
    // Signed area of the ring, positive counter-clockwise; arcs exact with DoKreisbogen.
    double BerechneFlaecheDrehung(int Anfang, int Ende, bool DoKreisbogen) const;
    double BerechneFlaeche(int Anfang, int Ende, bool DoKreisbogen) const;
    void SetzeFlaecheNurObjekt(int PolyIndex);
    // Every polygon's area, then each outer polygon less the holes of its chain.
    void SetzeFlaeche(bool DoKreisbogen);
    void AendereDrehrichtung(int Anfang, int Ende, bool HatArc);
    void SetzePolyRechtsdrehend(int Anfang, int Ende, bool HatArc);
    void SetzePolyLinksdrehend(int Anfang, int Ende, bool HatArc);
    // Makes the ring start Anzahl vertices later (a rotated copy at the table's end).
    void DrehePoly(int Index, int Anzahl);
    bool ReduziereBoegen(int PolyIndex);
    double Umfang(int PolyIndex) const;
    void AnalysierePolyStruktur(int Index, int& AnzahlPkt, int& AnzahlBogen) const;
    int Anzahl_Punkte(int Index) const;
    int Anzahl_PunkteUserFlag(int Index) const;
    int Anzahl_Elemente(int Index) const;
    int Anzahl_ElementeUserFlag(int Index) const;
    void SortiereNachUserFlag();
    void BereinigeCollection();
    int EntfernePunkteOhneKnick(int Index, double MaxKnick);
    int EntfernePunkteOhneKnickStruktur();
    void BuildSpatialIndex();
    void Transform(std::uint8_t Ursprung, std::uint8_t Ziel, std::uint8_t Komma,
                   bool SpatialIndex) override;

    // Queries (PolyArrayQueries.cpp). MinAbstand 0 means 1e-7.
    std::int32_t Innerhalb(double Rechts, double Hoch, double MinAbstand, int PolyIndex,
                           bool CanTouchHole) const;
    // On the outer ring's boundary: PktIndex > 0 on that vertex, < 0 on the edge ending there.
    bool IstAufLinie(double Rechts, double Hoch, double MinAbstand, int PolyIndex, int& PartIndex,
                     int& PktIndex) const;
    void SucheMinMax(double Rechts, double Hoch, double Toleranz);
    // The pos-th polygon whose rectangle contains the searched point, 0 when exhausted.
    std::int32_t GetErgebnisItem(int pos);
    std::int32_t GetErgebnisItemNichtAussen(int pos);
    int Suche(double Rechts, double Hoch, bool CanTouchHole);
    int SucheMitFehler(double Rechts, double Hoch, bool CanTouchHole);
    int SucheNichtAussen(double Rechts, double Hoch);
    int SucheToleranz(double Rechts, double Hoch, double Toleranz);
    void BereinigeHoles();
    bool SucheSchnittpunkt(int PolyIndex, double Rechts1, double Hoch1, double Rechts2,
                           double Hoch2, double& Rechts, double& Hoch) const;
    bool InnererSchnittpunkt(int PolyIndex, double& Rechts, double& Hoch) const;
    bool FindeZentrum(int PolyIndex, double MinAbstand, double& ZentrumRechts,
                      double& ZentrumHoch) const;
    bool FindeZentrumOptimal(int PolyIndex, std::int32_t MaxTeiler, double MinAbstand,
                             double& ZentrumRechts, double& ZentrumHoch) const;

    class TSuchRaster;
    // While a TSuchSerie lives, the candidate searches without tolerance answer from a
    // snapshot of the rectangles and the easting index: the same candidates in the same
    // order, without scanning the index. Rectangles must not change meanwhile; an
    // insertion makes the searches fall back to the scan.
    class TSuchSerie {
    public:
        explicit TSuchSerie(TPolyArray& Polys);
        ~TSuchSerie();
        TSuchSerie(const TSuchSerie&) = delete;
        TSuchSerie& operator=(const TSuchSerie&) = delete;

    private:
        TPolyArray& FPolys;
        const TSuchRaster* FVorher;
        std::unique_ptr<TSuchRaster> FRaster;
    };

protected:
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

    TRechtsIndex FRechtsIndexArray;
    TArray FPunktTab;
    TArray* FBogenTab = nullptr;
    TPunktArray* FPunktArray = nullptr;
    bool FIstBereinigt = false;
    bool FFehler = false;
    std::int32_t SuchPos = 1;
    double SuchRechts = 0;
    double SuchHoch = 0;
    double SuchToleranz = 0;
    bool FSpatialIndex = true;
    const TSuchRaster* FSuchRaster = nullptr; // set by a TSuchSerie

private:
    std::int32_t RingTest(int PolyIndex, double Rechts, double Hoch, double d, int& PartIndex,
                          int& PktIndex) const;
    bool SucheZentrumRaster(int PolyIndex, int Teiler, double MinAbstand, std::int32_t MaxTeiler,
                            double& ZentrumRechts, double& ZentrumHoch) const;
    template <class Test> std::int32_t Kandidat(int pos, const Test& test, bool MitRaster);
};

} // namespace kv
