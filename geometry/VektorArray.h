#pragma once
// Straight segments between points of a shared point array, turned into a planar
// topology: new segments snap onto existing points and lines and are intersected
// with crossing segments, so that every crossing becomes a shared point. From the
// resulting graph all faces are built as polygons (holes assigned to their outer
// polygons) and chains of segments as polylines.
#include "geometry/PolyArray.h"
#include "geometry/PolylineArray.h"
#include "geometry/PunktArray.h"
#include "geometry/RechteckRaster.h"
#include "geometry/StrukturHeader.h"
#include "geometry/VektorIndex.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kv {

struct TVektorArrayVektor {
    std::int32_t Pkt1;        // start point
    std::int32_t Pkt2;        // end point
    std::int32_t BogenIndex;  // 0, or the arc-table entry (negative: against the arc's direction)
    std::int32_t Links;       // polygon left of Pkt1 -> Pkt2 (0 none, negative: dangling marks)
    std::int32_t Rechts;      // polygon on the right
    std::int8_t StrukturFlag; // face building state: cSeitenFrei .. cKeineFlaeche
    std::uint8_t Zaehler;     // how many inputs produced this segment
    double RechtsMin;
    double HochMin;
    double RechtsMax;
    double HochMax;
    std::int32_t UserFlag;
};

// Ring error codes written into a built polygon's LochIndex.
constexpr std::int32_t cRingOhneFortsetzung = -999999991; // no continuation at a node
constexpr std::int32_t cRingSackgasse = -999999992;       // a dangling end
constexpr std::int32_t cRingBeidseitig = -999999993; // same ring on both sides, or crossing itself
// Marks, in another polygon array, polygons lying in islands.
constexpr std::int32_t cPolygonInInsel = -999999999;

// Structure bits set on points.
constexpr int cBitAufLinie = 1, cBitGeteilt = 2, cBitSchnitt = 3, cBitOhneKnick = 4;

// Insertion modes (cArt) of VektorEinbauen and its relatives; each includes the ones
// before it. Without KannSchneiden every mode acts as cEinbauWieGegeben.
constexpr std::int8_t cEinbauWieGegeben = 0; // stored as given (only duplicates merged)
constexpr std::int8_t cEinbauSchneiden = 1;  // crossings become shared points
constexpr std::int8_t cEinbauFangen = 2;     // end points near a segment snap onto it
constexpr std::int8_t cEinbauTeilen = 3;     // split at existing points on the segment

// Structure states of a segment (StrukturFlag) while faces are built: which sides
// still wait for a face.
constexpr std::int8_t cSeitenFrei = 3;     // both sides
constexpr std::int8_t cRechtsFrei = 2;     // the right side only
constexpr std::int8_t cLinksFrei = 1;      // the left side only
constexpr std::int8_t cKeineSeiteFrei = 0; // both sides have their face
constexpr std::int8_t cKeineFlaeche = -1;  // takes part in no face (dangling, length 0)

// Whether P lies between A and B: the directions from P to A and from P to B differ
// by more than 90 and less than 270 degrees, as their angles (Winkel) give them.
// ZwischenNachWinkel compares the two angles; Zwischen decides the clear cases from
// the sign of the two directions' dot product and leaves only those near 90 degrees
// to the angles, with the same decision in every case.
bool Zwischen(const TPunktArrayPunkt& P, const TPunktArrayPunkt& A, const TPunktArrayPunkt& B);
bool ZwischenNachWinkel(const TPunktArrayPunkt& P, const TPunktArrayPunkt& A,
                        const TPunktArrayPunkt& B);

class TVektorArray : public TStrukturArray {
public:
    // ElementSize must be sizeof(TVektorArrayVektor).
    TVektorArray(int ElementSize, int BlockSize, double SnapToleranz, bool KannSchneiden);
    ~TVektorArray() override;

    std::int32_t UserFlag() const { return FUserFlag; }
    void SetUserFlag(std::int32_t v) { FUserFlag = v; }
    bool DidSnap() const { return FDidSnap; }
    void SetDidSnap(bool v) { FDidSnap = v; }
    bool KannSchneiden() const { return FKannSchneiden; }
    // Only true has an effect: the rectangles are recomputed and the easting index built.
    void SetKannSchneiden(bool v);
    double SnapToleranz() const { return FSnapToleranz; }
    void SetSnapToleranz(double v) { FSnapToleranz = v; }
    TPunktArray* PunktArray() const { return FPunktArray; }
    // Also gives the point array this array's snap tolerance.
    void SetPunktArray(TPunktArray* a);
    TArray& BogenTab() { return FBogenTab; }
    const TArray& BogenTab() const { return FBogenTab; }
    TPolyArray* PolyArray() const { return FPolyArray; }
    void SetPolyArray(TPolyArray* a) { FPolyArray = a; }
    const TArray& DatenArray() const { return FDatenArray; }
    bool NurSchneiden() const { return FNurSchneiden; }
    void SetNurSchneiden(bool v) { FNurSchneiden = v; }
    double LaengeMax() const { return FLaengeMax; }
    // Whether a segment split during insertion hands its search result on to its
    // longer piece (the default) instead of each piece searching anew. Both give the
    // same results in the same order; handing on saves the searches that would find
    // the same crossings again.
    bool ErgebnisWeitergeben() const { return FErgebnisWeitergeben; }
    void SetErgebnisWeitergeben(bool v) { FErgebnisWeitergeben = v; }
    // Easting index keyed by each segment's RechtsMin (while KannSchneiden).
    const TRechtsIndex& RechtsIndexArray() const { return FRechtsIndexArray; }

    // Segment Index in place (checked); valid until the next insertion. Writing
    // through VektorRef changes the data only, no index.
    const TVektorArrayVektor& Vektor(int Index) const {
        return FDatenArray.Item<TVektorArrayVektor>(Index);
    }
    TVektorArrayVektor& VektorRef(int Index) {
        return FDatenArray.ItemRef<TVektorArrayVektor>(Index);
    }
    // Entry Pos (1-based) of the start or end point index, in index order.
    TVektorPunktEintrag Pkt1Eintrag(int Pos) const;
    TVektorPunktEintrag Pkt2Eintrag(int Pos) const;

    void Clear() override;
    void SetzeMBR();
    void ErzeugeMaxIndex();
    void InsertItem(const TVektorArrayVektor& s);
    void SetItem(const TVektorArrayVektor& s, int Index);
    // The rectangle is computed from the two points first.
    void InsertVektor(TVektorArrayVektor Daten);
    void SetVektor(TVektorArrayVektor Daten, int Index);

    // Result list := segments starting at PktIndex, then those ending there.
    void SucheOder(std::int32_t PktIndex);
    void SucheOderStruktur(std::int32_t PktIndex);
    // The segment PktIndex1 -> PktIndex2 (this direction only), or -1.
    int SucheUnd(std::int32_t PktIndex1, std::int32_t PktIndex2) const;
    void SuchePolyVektoren(std::int32_t PolyIndex);
    void FilterErgebnisMengeUserFlagGroesser(std::int32_t Wert);
    void FilterErgebnisMengeUserFlagKleiner(std::int32_t Wert);

    // Opens a rectangle search: segments overlapping the rectangle, and later ones
    // that are inserted while it is open.
    void SucheBereich(double RechtsMin, double RechtsMax, double HochMin, double HochMax);
    int BereichErgebnisAnzahl() const { return FBereichErgebnisArrayGr; }
    // 0 if pos <= 0 or beyond the count.
    std::int32_t GetErgebnisItemSucheBereich(int pos) const;
    double Laenge(int Index) const;

    // Inserts segment V in insertion mode cArt (cEinbau...): a segment of length 0 is
    // dropped, one already stored (either direction) only raises its Zaehler; else V
    // is snapped, split and intersected as the mode says and stored in pieces.
    // DidSnap is set whenever a point moved or a segment was split or merged.
    void VektorEinbauen(TVektorArrayVektor V, std::int8_t cArt);
    // The segment Pkt1 -> Pkt2 with StrukturFlag cSeitenFrei, Zaehler 1 and this
    // array's UserFlag, through VektorEinbauen.
    void VektorEinbauenPkt(std::int32_t Pkt1, std::int32_t Pkt2, std::int32_t BogenIndex,
                           std::int8_t cArt);
    // As VektorEinbauenPkt, the two points first entered in the point array (snapped).
    void VektorEinbauenRechtsHoch(double Rechts1, double Hoch1, double Rechts2, double Hoch2,
                                  std::int32_t BogenIndex, std::int8_t cArt);
    // An arc given by its ends, radius, side (GreaterThanPi) and direction (Normal3
    // >= 0 counter-clockwise): recorded in the arc table and stroked into segments
    // within the snap tolerance; a radius not above half the tolerance or without a
    // centre gives one straight segment. An arc that cannot be stroked (the count of
    // steps not finite or above cMaxBogenSchritte) throws RechenFehler, nothing stored.
    void VektorEinbauenGMOracleBogen(double Rechts1, double Hoch1, double Rechts2, double Hoch2,
                                     double Radius, bool GreaterThanPi, std::int8_t Normal3,
                                     std::int8_t cArt);
    // From cEinbauFangen on: a point without segments that lies on a segment within the
    // snap tolerance moves onto it and splits it.
    void PunktEinbauen(std::int32_t Pkt, std::int8_t cArt);
    // Snaps both ends of VektorNeu as PunktEinbauen does; bNochmalsPruefen is set
    // when one moved (the segment must be looked up again).
    void PunktZuLinie(TVektorArrayVektor& VektorNeu, std::int8_t cArt, bool& bNochmalsPruefen);
    // False when the new segment was split at an existing point (and so inserted).
    bool LinieZuPunkt(const TVektorArrayVektor& VektorNeu, std::int8_t cArt);
    // False when the new segment was split at a crossing (and so inserted).
    bool Verschneiden(const TVektorArrayVektor& VektorNeu, std::int8_t cArt);
    // Sets cBitOhneKnick on every point with two straight segments (of StrukturFlag
    // >= 0 with CheckStrukturBit) that lies within MaxKnick of the line between the
    // ends of its chain of such points.
    void SetzeStrukturBitFuerPunkteOhneKnick(double MaxKnick, bool CheckStrukturBit);

    // Builds all faces as polygons into PolyArray (appended; ignored when null).
    // ResetFlag: every segment starts with both sides free (else the states are used
    // as they stand). BereinigeBogen: chains of one arc get a fresh arc entry each.
    // OpenGIS: rings through one point twice are split into simple rings.
    // BereinigeFliegende: 1 drops segments with a loose end, 2 whole dangling chains,
    // 0 none. PruefeAufSchnittPunkt: self-crossing rings get cRingBeidseitig.
    // Outer rings come clockwise with LochIndex 0 or their first hole; holes carry
    // cLochEnde or -(next hole) and their MutterIndex (-1 when none contains them);
    // broken rings carry cRingOhneFortsetzung, cRingSackgasse or cRingBeidseitig and
    // set the polygon array's Fehler. The array ends IstBereinigt.
    void BildePolygon(TPolyArray* PolyArray, bool ResetFlag, bool BereinigeBogen, bool OpenGIS,
                      std::int8_t BereinigeFliegende, bool PruefeAufSchnittPunkt);
    // Chains of segments between nodes become polylines (appended): UserFlag keeps
    // chains to one UserFlag (and records it), LinksRechts to one pair of faces
    // (recorded), ResetFlag first frees every segment. Used segments end
    // cKeineSeiteFrei.
    void BildePolyline(TPolylineArray* PolylineArray, bool UserFlag, bool LinksRechts,
                       bool ResetFlag);
    // A segment's face that is a hole becomes the hole's outer polygon, an outer
    // hole without one becomes 0.
    void BereinigeLinksRechts();
    // Marks with cPolygonInInsel, in PolyArray, the faces next to a hole of this
    // array's faces.
    void BereinigePolygoneInInseln(TPolyArray* PolyArray);

private:
    const TPunktArrayPunkt& Punkt(std::int32_t Pkt) const {
        if (FPunktArray == nullptr) OhnePunktArray();
        return FPunktArray->Punkt(Pkt);
    }
    [[noreturn]] static void OhnePunktArray();
    void Rechteck(TVektorArrayVektor& v) const;
    // The segments at a point in index order (starts first), optionally only those
    // with StrukturFlag >= 0.
    void Nachbarn(std::int32_t Pkt, bool NurStruktur, std::vector<int>& ziel) const;
    // Whether any segment starts or ends at Pkt.
    bool HatVektoren(std::int32_t Pkt) const;
    int VorhandenerVektor(std::int32_t Pkt1, std::int32_t Pkt2) const;
    // VektorEinbauen; Erbe, when given, is the search result of the segment V was
    // split from, from which V's own result is taken instead of a new search.
    struct TErbListe;
    void Einbauen(TVektorArrayVektor V, std::int8_t cArt, TErbListe* Erbe);
    void DoPunktZuLinie(std::int32_t Pkt, bool& bNochmalsPruefen);
    // Segment s becomes (Pkt1, k), and (k, Pkt2) is appended with its other fields.
    void Teile(int s, std::int32_t k);
    // V inserted as (Pkt1, k) and (k, Pkt2) in mode cArt.
    void BaueTeileEin(const TVektorArrayVektor& V, std::int32_t k, std::int8_t cArt);
    void NeuesBereichErgebnis(std::int32_t Index);
    std::int32_t NeuerPunkt(double Rechts, double Hoch);
    void ResetStruktur();
    void BereinigeBoegen();
    void MarkiereFliegende(std::int8_t Art);
    // One face walk from segment Start; appends the ring to FPolyArray.
    void BildeRing(int Start, std::int32_t RingNr);
    void TeileRingeOpenGIS();
    // The two steps of BildePolygon after the rings: outer polygons of the new holes
    // (from polygon ErstesNeues on), then the holes chained behind them.
    void SucheMuetter(int ErstesNeues);
    void KetteLoecher(int ErstesNeues);
    void FuegeRingEin(const std::vector<TPunktTabEintrag>& Ring, std::int32_t LochIndex);

    TPunktVektorIndex FPkt1Array;
    TPunktVektorIndex FPkt2Array;
    TArray FBogenTab;
    TRechtsIndex FRechtsIndexArray;
    // The order of equal keys in FRechtsIndexArray, so that results can be put in
    // index order without walking runs of equal eastings; FOrdnungGueltig while the
    // index has held finite keys in order since it was built.
    TGleichOrdnung FOrdnung;
    bool FOrdnungGueltig = false;
    void RechtsIndexEinfuegen(std::int32_t Index, double Rechts);
    // Position of segment Index with key Rechts in the easting index, 0 if absent.
    int RechtsIndexPosition(std::int32_t Index, double Rechts) const;
    void BaueOrdnung();
    double FSnapToleranz;
    TPunktArray* FPunktArray = nullptr;
    TPolyArray* FPolyArray = nullptr;
    std::vector<std::int32_t> FBereichErgebnisArray;
    int FBereichErgebnisArrayGr = 0;
    bool FKannSchneiden = false;
    double FLaengeMax = 0;
    std::int32_t FUserFlag = -1;
    bool FDidSnap = false;
    double FSuRechtsMin = 0, FSuRechtsMax = 0, FSuHochMin = 0, FSuHochMax = 0;
    bool FSuBereichOffen = false;
    bool FNurSchneiden = false;
    // Grid of the segments' rectangles behind the rectangle search: the overlapping
    // segments are found in their cells and put into easting-index order, so the
    // result is that of the index scan without walking a strip of the whole map.
    // Its cell size follows the data: the grid is built again whenever the number
    // of segments has doubled since it was built.
    static TRechteck RechteckVon(const TVektorArrayVektor& v) {
        return {v.RechtsMin, v.HochMin, v.RechtsMax, v.HochMax};
    }
    bool RasterBereich(double RechtsMin, double RechtsMax, double HochMin, double HochMax);
    void BaueRaster();
    TStufenRaster FRaster;    // not active until the first search after 64 segments
    int FRasterGebautBei = 0; // ArrayGr when the grid's cell size was last chosen
    TGrossVektor<int> FMarke; // per segment: the query that met it last
    int FAbfrage = 0;
    struct TTreffer {
        double Rechts;
        std::uint64_t Rang; // position, or mark within the run of equal eastings
        int Vektor;
        bool operator<(const TTreffer& b) const {
            return Rechts < b.Rechts || (Rechts == b.Rechts && Rang < b.Rang);
        }
    };
    std::vector<TTreffer> FTreffer;

    std::vector<int> FNachbarn; // reused by the face walk

    // Search results handed on from a split segment to one of its pieces. A piece
    // lies inside its segment's search rectangle, so its own result is the part of
    // the segment's result that overlaps its rectangle, plus the segments inserted
    // or changed since; the piece walks that list only as far as it needs, dropping
    // what no longer overlaps, instead of searching again. On a line with many
    // crossings, split at one end after the other, each piece would otherwise search
    // and sort all crossings that are left. Every change of a segment during an
    // insertion is stamped (FStand) and logged (FProtokoll).
    bool FErgebnisWeitergeben = true;
    TErbListe* FErbe = nullptr; // the open search's result when handed on, else the array above
    std::vector<std::unique_ptr<TErbListe>> FErbListen; // storage kept for reuse
    std::size_t FErbListenBelegt = 0;
    std::uint64_t FZeit = 0;            // counts the changes of segments
    TGrossVektor<std::uint64_t> FStand; // per segment: FZeit of its last change
    struct TAenderung {
        std::uint64_t Zeit;
        std::int32_t Vektor;
    };
    std::vector<TAenderung> FProtokoll;
    int FProtokollTiefe = 0;          // insertions running; the log is kept while > 0
    bool FSucheProtokolliert = false; // the open search began while the log was kept
    int FSucheAnzahl = 0;             // results of the open search when it was made
    std::uint64_t FSucheZeit = 0;
    std::size_t FSucheProtokoll = 0;
    std::uint64_t FAbleitungen = 0; // counts the handings-on
    struct TErgebnisLauf {
        int Pos = 0;            // the plain result list: last position read
        int Vor = -1, Akt = -2; // a handed-on list: last node read, next node (-2 start)
        std::size_t Angehaengt = 0;
    };
    // The next segment of the open search's result, 0 after the last.
    std::int32_t NaechstesErgebnis(TErgebnisLauf& Lauf) {
        if (FErbe != nullptr) return NaechstesErbe(*FErbe, Lauf);
        if (Lauf.Pos >= FBereichErgebnisArrayGr) return 0;
        return FBereichErgebnisArray[static_cast<std::size_t>(Lauf.Pos++)];
    }
    std::int32_t NaechstesErbe(TErbListe& L, TErgebnisLauf& Lauf);
    // Stamps and logs a change made during an insertion; a change outside one comes
    // before any search a result could be handed on from.
    void Geaendert(std::int32_t Index) {
        if (FProtokollTiefe == 0) return;
        const auto i = static_cast<std::size_t>(Index);
        if (i >= FStand.size()) WeiterStand(i);
        FStand[i] = ++FZeit;
        FProtokoll.push_back({FZeit, Index});
    }
    void WeiterStand(std::size_t Index);
    // An insertion ends: with the outermost one the log of its changes goes.
    void ProtokollEnde() noexcept {
        if (--FProtokollTiefe == 0) {
            FProtokoll.clear();
            FSucheProtokolliert = false;
        }
    }
    bool VorInIndex(std::int32_t a, std::int32_t b) const;
    TErbListe* NeueErbListe();
    void GibErbListe(TErbListe* L);
    // Makes L, narrowed to R, the open search's result; false (nothing changed) when
    // R does not lie within L's rectangle or the index order cannot be compared.
    bool ErbeAntreten(TErbListe& L, const TRechteck& R);
    std::uint64_t Stand(std::int32_t Index) const {
        return static_cast<std::size_t>(Index) < FStand.size()
                   ? FStand[static_cast<std::size_t>(Index)]
                   : 0;
    }
};

} // namespace kv
