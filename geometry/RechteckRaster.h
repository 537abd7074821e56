#pragma once
// The grid indexes of the segment and point arrays. TStufenRaster, behind the
// segment array's rectangle search: rectangles of every size on levels of doubling
// cells. TPunktRaster, behind the point array's snapping: points. Cells are kept in
// an open-addressed hash table, so the grid has no extent and grows with the data;
// a rectangle over too many cells (or not finite, or empty) goes to one shared long
// list instead.
#include "geometry/Speicher.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace kv {

struct TRechteck {
    double RechtsMin, HochMin, RechtsMax, HochMax;
};

// A slot of the grids' hash tables: a cell's key and the head of its chain.
struct TZellSlot {
    std::uint64_t Schl;
    int Kopf;
};

// Home slot of cell key k (column in the high, row in the low half) in a table of
// maske + 1 >= 64 slots, Verschiebung = 64 - log2 of it. The cells of a 4 x 4
// tile share 16 slots side by side, a row of them one cache line, so that
// neighbouring cells (a search over a few, points inserted along a line) are
// found in the same few lines.
inline std::size_t HeimSlot(std::uint64_t k, int Verschiebung, std::size_t maske) {
    const auto c = static_cast<std::uint32_t>(k >> 32);
    const auto z = static_cast<std::uint32_t>(k);
    const std::uint64_t kachel = (std::uint64_t{c >> 2} << 32) | (z >> 2);
    const auto basis =
        static_cast<std::size_t>((kachel * 0x9E3779B97F4A7C15ULL) >> (Verschiebung + 4));
    return ((basis << 4) | ((z & 3u) << 2) | (c & 3u)) & maske;
}

// Points in a hashed grid of square cells, each cell a chain of ids: the
// two-dimensional index behind snapping, where an easting index would meet a whole
// column of points sharing one easting.
class TPunktRaster {
public:
    TPunktRaster() = default;
    explicit TPunktRaster(double Zelle); // Zelle > 0

    bool Aktiv() const { return FZelle > 0; }
    double Zelle() const { return FZelle; }
    // Id >= 1, at most once. False (nothing stored) where the point has no cell:
    // not finite, or too far out for this cell size.
    bool Einfuegen(int Id, double R, double H);
    // Removes Id, entered at (R, H); nothing if it is not there.
    void Entfernen(int Id, double R, double H);

    // Visits (f(id)) the ids of the cells that the rectangle meets: every point
    // inside it, and some outside. False, visiting nothing, when the rectangle is not
    // finite or meets more than MaxZellen cells.
    template <class F>
    bool Bereich(double R0, double H0, double R1, double H1, long long MaxZellen,
                 const F& f) const {
        long long c0, c1, z0, z1;
        if (!(R0 <= R1 && H0 <= H1) || !Zelle(R0, c0) || !Zelle(R1, c1) || !Zelle(H0, z0) ||
            !Zelle(H1, z1) || (c1 - c0 + 1) * (z1 - z0 + 1) > MaxZellen)
            return false;
        if (FSlots.empty()) return true;
        for (long long z = z0; z <= z1; ++z)
            for (long long c = c0; c <= c1; ++c)
                for (int id = FSlots[Slot(Schluessel(c, z))].Kopf; id > 0;
                     id = FNaechster[static_cast<std::size_t>(id)])
                    f(id);
        return true;
    }

private:
    bool Zelle(double x, long long& n) const {
        const double c = std::floor(x / FZelle);
        if (!(std::abs(c) <= 1e9)) return false;
        n = static_cast<long long>(c);
        return true;
    }
    static std::uint64_t Schluessel(long long c, long long z) {
        return (static_cast<std::uint64_t>(c) << 32) ^
               (static_cast<std::uint64_t>(z) & 0xffffffffULL);
    }
    // Slot of key k: where it is, or the free slot where it belongs.
    std::size_t Slot(std::uint64_t k) const {
        const std::size_t maske = FSlots.size() - 1;
        std::size_t i = HeimSlot(k, FVerschiebung, maske);
        while (FSlots[i].Kopf >= 0 && FSlots[i].Schl != k) i = (i + 1) & maske;
        return i;
    }
    void Wachse();

    double FZelle = 0;
    // Open-addressed, at most half full; key and head side by side, so that a probe
    // reads one cache line. Head: first id of the cell, 0 none, -1 slot free.
    TGrossVektor<TZellSlot> FSlots;
    int FVerschiebung = 64;
    std::size_t FZellen = 0;      // cells in use
    TGrossVektor<int> FNaechster; // per id: next id of its cell, 0 at the end
};

// Rectangles of every size in a stack of grids whose cells double from level to
// level: a rectangle goes to the lowest level whose cells are at least as large as
// it, so it meets at most a few cells however long it is, and a query visits on
// each level either the cells it meets or, where that is less, all ids of the level.
// The rectangles of different sizes that a map being noded holds (long lines not
// yet cut beside the short pieces) then cost no more than the pieces do.
class TStufenRaster {
public:
    TStufenRaster() = default;
    // Cells of the lowest level: Zelle x Zelle (> 0).
    explicit TStufenRaster(double Zelle);

    bool Aktiv() const { return FZelle > 0; }
    double Zelle() const { return FZelle; }
    int Anzahl() const { return FAnzahl; }
    // Id >= 0; each id at most once.
    void Einfuegen(int Id, const TRechteck& r);
    // Removes Id, entered with rectangle r; nothing if absent.
    void Entfernen(int Id, const TRechteck& r);

    // Visits (f(id)) every id whose rectangle meets r (border included), each at
    // least once, and some others. False, visiting nothing, when r is not finite.
    template <class F> bool Bereich(const TRechteck& r, const F& f) const {
        if (!(std::isfinite(r.RechtsMin) && std::isfinite(r.RechtsMax) &&
              std::isfinite(r.HochMin) && std::isfinite(r.HochMax)))
            return false;
        for (const TStufe& st : FStufen) {
            if (st.Mitglieder.empty()) continue;
            TZellen z;
            if (Zellen(st.Zelle, r, z) &&
                z.Anzahl() <= static_cast<long long>(st.Mitglieder.size())) {
                for (long long zeile = z.z0; zeile <= z.z1; ++zeile)
                    for (long long spalte = z.c0; spalte <= z.c1; ++spalte)
                        for (int k = st.Slots[Slot(st, Schluessel(spalte, zeile))].Kopf; k >= 0;
                             k = FKnoten[static_cast<std::size_t>(k)].Naechster)
                            f(FKnoten[static_cast<std::size_t>(k)].Id);
            } else {
                for (int id : st.Mitglieder) f(id);
            }
        }
        for (int id : FLang) f(id);
        return true;
    }

private:
    struct TZellen {
        long long c0, c1, z0, z1;
        long long Anzahl() const { return (c1 - c0 + 1) * (z1 - z0 + 1); }
    };
    // The cells of r on a level; false where r is empty or has no cell numbers.
    static bool Zellen(double Zelle, const TRechteck& r, TZellen& z) {
        auto zelle = [Zelle](double x, long long& n) {
            const double c = std::floor(x / Zelle);
            if (!(std::abs(c) <= 1e9)) return false;
            n = static_cast<long long>(c);
            return true;
        };
        return r.RechtsMin <= r.RechtsMax && r.HochMin <= r.HochMax && zelle(r.RechtsMin, z.c0) &&
               zelle(r.RechtsMax, z.c1) && zelle(r.HochMin, z.z0) && zelle(r.HochMax, z.z1);
    }
    static std::uint64_t Schluessel(long long c, long long z) {
        return (static_cast<std::uint64_t>(c) << 32) ^
               (static_cast<std::uint64_t>(z) & 0xffffffffULL);
    }
    // A level: an open-addressed table of its cells (at most half full), each the
    // head of a chain of nodes, and the ids it holds.
    struct TStufe {
        double Zelle = 0;
        // Head: first node, -1 a cell without ids, -2 free.
        TGrossVektor<TZellSlot> Slots;
        int Verschiebung = 64;
        std::size_t Belegt = 0;
        TGrossVektor<int> Mitglieder;
    };
    static std::size_t Slot(const TStufe& st, std::uint64_t k) {
        const std::size_t maske = st.Slots.size() - 1;
        std::size_t i = HeimSlot(k, st.Verschiebung, maske);
        while (st.Slots[i].Kopf != -2 && st.Slots[i].Schl != k) i = (i + 1) & maske;
        return i;
    }
    static void Wachse(TStufe& st);
    struct TKnoten {
        int Id;
        int Naechster;
    };
    // Level of a rectangle; cMaxStufen (the long list) when none fits.
    std::size_t Stufe(const TRechteck& r) const;
    static constexpr std::size_t cMaxStufen = 48;

    double FZelle = 0;
    int FAnzahl = 0;
    std::vector<TStufe> FStufen;
    TGrossVektor<int> FLang; // rectangles not finite, or too large for any level
    TGrossVektor<TKnoten> FKnoten;
    int FFrei = -1; // chain of unused nodes
    // id -> (level, or cMaxStufen for the long list; place in its list)
    TGrossVektor<std::pair<int, int>> FOrt;
};

} // namespace kv
