#pragma once
// The segment array's indexes in the form its insertions need: the segments at
// each point (the start and end point indexes) and the order of segments with
// equal eastings in the easting index. Both keep exactly the orders the sorted
// record arrays of the engine would have (an entry goes where the binary search
// finds its key), without shifting records on insertion and without binary
// searches over keys stored as doubles.
#include "geometry/Speicher.h"
#include "geometry/StrukturHeader.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace kv {

// Entry of the point indexes: segment Vektor starts (or ends) at point Pkt.
struct TVektorPunktEintrag {
    std::int32_t Vektor;
    std::int32_t Pkt;
    std::int32_t Frei;
};

// Entries (segment, point) ordered by point, each run of one point in the order a
// sorted TArray searched with SucheInteger would give it: a new entry goes before
// the entry of its point that the binary search meets first. The runs of points
// 0 .. a growing bound live in an array with a Fenwick tree of their lengths;
// other point numbers (negative, or far beyond every other) in an ordered map.
class TPunktVektorIndex {
public:
    void Clear();
    int NumItems() const { return FAnzahl; }
    // Inserts (Vektor, Pkt) where SucheInteger(Pkt) on the sorted entries puts it.
    void Einfuegen(std::int32_t Vektor, std::int32_t Pkt);
    // Removes the entry (Vektor, Pkt); false (nothing changed) if there is none.
    bool Entfernen(std::int32_t Vektor, std::int32_t Pkt);
    // The segments of point Pkt in index order: Anzahl entries from the result.
    const std::int32_t* Lauf(std::int32_t Pkt, int& Anzahl) const;
    // Entry Pos (1-based) in index order; throws the index exception outside 1..NumItems.
    TVektorPunktEintrag Eintrag(int Pos) const;

private:
    // A run of segment numbers: up to cInnen in place, more in FUeberlauf.
    static constexpr int cInnen = 2;
    struct TLauf {
        std::int32_t Anzahl = 0;
        std::int32_t Ueberlauf = -1;
        std::int32_t Innen[cInnen] = {};
    };
    const std::int32_t* Daten(const TLauf& l) const {
        return l.Ueberlauf < 0 ? l.Innen : FUeberlauf[static_cast<std::size_t>(l.Ueberlauf)].data();
    }
    void FuegeEin(TLauf& l, int Rang, std::int32_t Vektor);
    bool Normal(std::int64_t Pkt) const { return Pkt >= 0 && Pkt < FGrenze; }
    // Makes points 0 .. Pkt normal if that at most doubles the array; false if not.
    bool Erweitere(std::int64_t Pkt);
    // Number of entries whose point is below Pkt.
    int Unter(std::int32_t Pkt) const;
    void AddiereBaum(std::int64_t Pkt, int delta);

    int FAnzahl = 0;
    std::int64_t FGrenze = 0;         // points 0 .. FGrenze - 1 are in FLaeufe
    TGrossVektor<TLauf> FLaeufe;      // per point
    TGrossVektor<std::int32_t> FBaum; // Fenwick tree over run lengths, 1-based
    std::vector<std::vector<std::int32_t>> FUeberlauf;
    std::vector<std::int32_t> FFrei;                           // unused runs of FUeberlauf
    std::map<std::int32_t, std::vector<std::int32_t>> FSonder; // other points
};

// The order of the entries of an easting index within each run of equal keys, as
// marks that compare like the entries' positions: a segment's mark is fixed until
// its run runs out of room between two marks and is renumbered. Keys are compared
// exactly (-0 equals 0); only finite keys belong here.
class TGleichOrdnung {
public:
    void Clear();
    // Entry Id (>= 0) with key Rechts goes to position Rang (0-based) of its run.
    void Einfuegen(std::int32_t Id, double Rechts, int Rang);
    // Removes entry Id with key Rechts; false if it is not there.
    bool Entfernen(std::int32_t Id, double Rechts);
    // Position (0-based) of entry Id in the run of Rechts, -1 if not there.
    int Rang(std::int32_t Id, double Rechts) const;
    // Number of entries with key Rechts: the length of its run.
    int Anzahl(double Rechts) const;
    // Orders the entries of one run like their positions.
    std::uint64_t Marke(std::int32_t Id) const { return FMarke[static_cast<std::size_t>(Id)]; }
    // Requests the table slot where the run of Rechts starts, ahead of an Einfuegen,
    // so that its cache miss overlaps the work before it. Only a hint.
    void Vormerken(double Rechts) const {
        if (FSlots.empty()) return;
        __builtin_prefetch(&FSlots[Heim(RechtsBits(Rechts))]);
    }

private:
    // A key's run: cLeer, a single entry -(Id + 1), or an index into FLaeufe. Most
    // eastings have one segment, which then costs no run of its own.
    static constexpr std::int32_t cLeer = INT32_MIN;
    std::int32_t* Wert(double Rechts, bool Anlegen);
    const std::int32_t* Wert(double Rechts) const {
        return const_cast<TGleichOrdnung*>(this)->Wert(Rechts, false);
    }
    void Wachse();
    // Home slot of key k.
    std::size_t Heim(std::uint64_t k) const {
        return static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ULL) >> FVerschiebung) &
               (FSlots.size() - 1);
    }
    // A run of two or more entries in index order, in pieces of at most cStueck
    // entries: an insertion into a run of thousands (a grid's column) moves one
    // piece, not half the run.
    static constexpr std::size_t cStueck = 256;
    // The first piece is held in place, so that the many short runs cost one
    // allocation each, as a plain list would.
    struct TLauf {
        std::vector<std::int32_t> Erstes;
        std::vector<std::vector<std::int32_t>> Weitere; // none empty while in use
        std::size_t Anzahl = 0;
        std::size_t Stuecke() const { return 1 + Weitere.size(); }
        std::vector<std::int32_t>& Stueck(std::size_t k) {
            return k == 0 ? Erstes : Weitere[k - 1];
        }
        const std::vector<std::int32_t>& Stueck(std::size_t k) const {
            return k == 0 ? Erstes : Weitere[k - 1];
        }
    };
    // Piece and place in it of entry Id of run l; Stueck -1 if not there.
    struct TOrt {
        std::ptrdiff_t Stueck;
        std::size_t Stelle;
    };
    TOrt Finde(const TLauf& l, std::int32_t Id) const;
    void Nummeriere(const TLauf& lauf);
    // Makes room around position r of a run whose marks there ran out.
    void NummeriereUm(const TLauf& lauf, std::size_t r);

    // Open-addressed table of keys (bit patterns of the eastings, -0 as 0).
    // Key, value and whether the slot is taken side by side, so that a probe reads
    // one cache line; the value is cLeer also in a free slot.
    struct TSlot {
        std::uint64_t Schluessel;
        std::int32_t Wert;
        bool Belegt;
    };
    TGrossVektor<TSlot> FSlots;
    std::size_t FBelegtAnzahl = 0;
    int FVerschiebung = 64;
    std::vector<TLauf> FLaeufe;
    std::vector<std::int32_t> FFreieLaeufe;
    TGrossVektor<std::uint64_t> FMarke; // per Id
};

} // namespace kv
