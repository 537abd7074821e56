#pragma once
// The point store of the geometry engine: every vertex is stored once, a point
// within the snap tolerance of a stored one is resolved to that point.
#include "geometry/RechteckRaster.h"
#include "geometry/StrukturHeader.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kv {

struct TPunktArrayPunkt {
    double Rechts;
    double Hoch;
    std::int32_t UserFlag;     // caller's tag; -1 from InsertRechtsHoch
    std::int32_t StrukturFlag; // structure bits, bit n = 2^n
    std::uint8_t Zaehler;      // how many vertices use the point, modulo 256
    double Z;
    double M;
};

// Converts one pair like TransformiereKoordinate, for the arrays' batch conversions,
// which must convert everything or nothing and never stop half-way: a pair that is
// not finite stays as it is, and a finite pair without an image in the target
// system becomes NaN. Unknown codes throw kv::Error (before anything is changed).
void TransformierePunkt(double& Rechts, double& Hoch, std::uint8_t Ursprung, std::uint8_t Komma,
                        std::uint8_t Ziel);

class TPunktArray : public TStrukturArray {
public:
    // ElementSize must be sizeof(TPunktArrayPunkt); Toleranz is stored as given.
    TPunktArray(int ElementSize, int BlockSize, double Toleranz);

    double SnapToleranz() const { return FSnapToleranz; }
    void SetSnapToleranz(double Toleranz); // stores the absolute value
    bool DidSnap() const { return FDidSnap; }
    void SetDidSnap(bool v) { FDidSnap = v; }
    bool CheckZ() const { return FCheckZ; }
    void SetCheckZ(bool v) { FCheckZ = v; }
    const TArray& DatenArray() const { return FDatenArray; }
    const TRechtsIndex& RechtsIndexArray() const { return FRechtsIndexArray; }

    // Point Index in place (checked); valid until the next insertion.
    const TPunktArrayPunkt& Punkt(int Index) const {
        return FDatenArray.Item<TPunktArrayPunkt>(Index);
    }

    void Clear() override;
    // Converts every point (TransformierePunkt) and stores the codes; a repeated call
    // with the same codes changes nothing.
    void Transform(std::uint8_t Ursprung, std::uint8_t Ziel, std::uint8_t Komma,
                   bool SpatialIndex) override;
    // The index of the stored point that matches p (positive), or, if none does,
    // -(the index of the new copy of p).
    virtual int InsertItem(const TPunktArrayPunkt& p);
    // A point with UserFlag -1, StrukturFlag -1 and all other fields 0, through InsertItem.
    int InsertRechtsHoch(double Rechts, double Hoch);
    // Replaces point Index (no coincidence check); keeps the index sorted, widens the rectangle.
    void SetItem(const TPunktArrayPunkt& p, int Index);
    // Index of the matching point, or minus the easting-index position where an
    // entry for Rechts belongs. Tolerant if SnapToleranz != 0.
    int Suche(double Rechts, double Hoch);
    // Result list := points inside the rectangle widened by SnapToleranz, in easting order.
    void SucheBereich(double RechtsMin, double HochMin, double RechtsMax, double HochMax);
    void ErhoeheZaehler(int Index, std::uint8_t Wert);
    void SetStrukturBit(int Index, std::uint8_t Bit);
    void BerechneZMBounds(double& ZMin, double& ZMax, double& MMin, double& MMax) const;
    int Anzahl_Elemente(int Index) const;
    int Anzahl_ElementeUserFlag(int Index) const;
    void BuildSpatialIndex();

private:
    int SucheExakt(double Rechts, double Hoch);
    int SucheToleranz(double Rechts, double Hoch);
    // The same searches answered from the grid; false where the grid cannot decide
    // (points tied for nearest, no grid yet, coordinates without a cell), and the
    // easting index's scan has to.
    bool RasterSuche(double Rechts, double Hoch, int& Ergebnis);
    bool RasterBereit();
    void BaueRaster();
    int SucheIndexPosition(bool Obergrenze, double Rechts) const;
    // SucheDouble(false, Rechts) on the easting index, the length of a long run of
    // equal eastings (a column of a grid) taken from FLangeLaeufe where known.
    int IndexPosition(double Rechts);
    // An index entry with easting Rechts came (Delta 1) or went (-1).
    void ZaehleLauf(double Rechts, int Delta);
    TPunktArrayPunkt& PunktRef(int Index) { return FDatenArray.ItemRef<TPunktArrayPunkt>(Index); }

    TRechtsIndex FRechtsIndexArray;
    // Runs of at least cLangerLauf equal eastings in the index: their lengths, by the
    // bits of the easting (-0 as 0), kept exact from the search that found one on.
    // Finding the end of such a run in the index took a second search.
    static constexpr int cLangerLauf = 16;
    std::unordered_map<std::uint64_t, int> FLangeLaeufe;
    double FSnapToleranz;
    bool FDidSnap = false;
    bool FCheckZ = false;
    std::vector<TRechtsIndexEintrag> FKandidaten; // reused by the tolerant search
    // Grid of the points for the searches by coordinate, built again whenever the
    // number of points has doubled; not valid after Transform until the index is rebuilt.
    TPunktRaster FRaster;
    int FRasterGebautBei = 0;
    bool FRasterGueltig = true;
};

} // namespace kv
