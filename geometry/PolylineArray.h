#pragma once
// Open lines as runs of vertices in a vertex table over a shared point array, with
// optional arc references: lengths, rectangles, search under a point, shortening at
// the start and removal of vertices without a bend.
#include "geometry/PolyArray.h"
#include "geometry/PunktArray.h"
#include "geometry/StrukturHeader.h"

#include <cstdint>

namespace kv {

struct TPolylineArrayPolyline {
    std::int32_t Anfang; // position in PunktTab of the first vertex
    std::int32_t Ende;   // position of the last vertex
    std::int32_t Links;  // polygon to the left of the line, -1 if unknown
    std::int32_t Rechts; // polygon to the right, -1 if unknown
    double RechtsMin;
    double HochMin;
    double RechtsMax;
    double HochMax;
    double Laenge;         // sum of the straight distances between consecutive vertices
    bool HatArc;           // the line carries arc references
    bool GeomMod;          // changed against its source
    std::int32_t UserFlag; // source geometry; consecutive equal tags form one multi-part object
};

class TPolylineArray : public TPunktTabArray {
public:
    // ElementSize must be sizeof(TPolylineArrayPolyline).
    TPolylineArray(int ElementSize, int BlockSize);

    // Polyline Index in place (checked); valid until the next insertion.
    const TPolylineArrayPolyline& Polyline(int Index) const {
        return FDatenArray.Item<TPolylineArrayPolyline>(Index);
    }

    void InsertItem(const TPolylineArrayPolyline& p);
    // Replaces polyline Index; ignored outside 1..ArrayGr; the index is not updated.
    void SetItem(const TPolylineArrayPolyline& p, int Index);
    // Rectangle of the points of vertices Anfang..Ende.
    void BerechneMBR(int Anfang, int Ende, double& RechtsMin, double& HochMin, double& RechtsMax,
                     double& HochMax) const;
    void BerechneZMBounds(int Anfang, int Ende, double& ZMin, double& ZMax, double& MMin,
                          double& MMax) const;
    void SetzeArrayMBR() override;
    // Sum of the distances between consecutive vertices Anfang..Ende; 0 if Ende <= Anfang.
    double BerechneSegmentLaenge(int Anfang, int Ende) const;

    void SucheMinMax(double Rechts, double Hoch);
    // The pos-th polyline whose rectangle contains the point strictly; 0 when exhausted.
    std::int32_t GetErgebnisItem(int pos);
    // Within MinAbstand of a vertex (PktIndex its position) or of the line through two
    // consecutive vertices (PktIndex minus the position of the second).
    bool IstAufLinie(double Rechts, double Hoch, double MinAbstand, int PolyIndex,
                     int& PktIndex) const;
    // The Offset-th (from 1) polyline in index order under the point, or -1.
    int Suche(double Rechts, double Hoch, double MinAbstand, int Offset);
    void PunktAufFolgeLinie(int PunktIndex, double& Rechts, double& Hoch) const;
    void PunktAufLinie(int PolyIndex, double& Rechts, double& Hoch) const;
    // Shortens the line at its start by Offset; false if it is too short for that.
    bool CutLine(int Index, double Offset);
    void PunktAusbauen(int PolyIndex, int PunktIndex);
    int DoReduzierePunkte(int Index, double MaxKnick);
    int ReduzierePunkte(double MaxKnick);
    void BereinigeCollection();
    void AnalysierePolylineStruktur(int Index, int& AnzahlPkt, int& AnzahlBogen) const;
    int Anzahl_Elemente(int Index) const;
    int Anzahl_ElementeUserFlag(int Index) const;
    int Anzahl_PunkteUserFlag(int Index) const;

private:
    double SatzRechtsMax(int Index) const override { return Polyline(Index).RechtsMax; }
    void ErneuereSatzMBR(int Index) override;
    TPolylineArrayPolyline& PolylineRef(int Index) {
        return FDatenArray.ItemRef<TPolylineArrayPolyline>(Index);
    }
    const TPunktTabEintrag& Eintrag(int Pos) const { return FPunktTab.Item<TPunktTabEintrag>(Pos); }
    const TPunktArrayPunkt& PunktVon(int Pos) const;
    // First index position of a scan for keys not below k (for an exact key, the
    // entry before the run of equal keys).
    int SuchStart(double k) const;

    std::int32_t SuchPos = 1;
    double SuchRechts = 0;
    double SuchHoch = 0;
};

} // namespace kv
