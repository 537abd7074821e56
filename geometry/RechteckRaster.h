#pragma once
// The one grid index for rectangles of the engine: behind the segment array's
// rectangle search and behind the polygon array's search series. Cells are kept in
// an open-addressed hash table, so the grid has no extent and grows with the data;
// a rectangle over too many cells (or not finite, or empty) goes to one shared long
// list instead. The packed form for searching only (Verdichte) lays the cells out as
// a dense grid over the occupied extent where that is compact: a point lookup then
// reads two adjacent ints from a small array instead of probing a large table.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kv {

struct TRechteck {
    double RechtsMin, HochMin, RechtsMax, HochMax;
};

class TRechteckRaster {
public:
    TRechteckRaster() = default;
    // Cells of ZellBreite x ZellHoehe (both > 0); a rectangle meeting more than
    // MaxZellen cells goes to the long list.
    TRechteckRaster(double ZellBreite, double ZellHoehe, long long MaxZellen);

    // Whether the grid has cells (a default-constructed grid has none and is unused).
    bool Aktiv() const { return FZB > 0; }
    void Clear();
    void Einfuegen(int Id, const TRechteck& r);
    // Removes Id, entered with the same rectangle r.
    void Entfernen(int Id, const TRechteck& r);

    // Visits (f(id)) the ids of every cell the rectangle meets, then the long list;
    // an id may come more than once. False, visiting nothing, when the rectangle is
    // not finite or meets more than MaxZellen cells: a scan serves it as well.
    template <class F> bool Bereich(const TRechteck& r, const F& f) const {
        Zellen z;
        if (!Bereich(r, z)) return false;
        for (long long zeile = z.z0; zeile <= z.z1; ++zeile)
            for (long long spalte = z.c0; spalte <= z.c1; ++spalte) {
                const int* a = nullptr;
                const int* aEnde = nullptr;
                Lauf(spalte, zeile, a, aEnde);
                for (; a != aEnde; ++a) f(*a);
            }
        for (int id : FLang) f(id);
        return true;
    }

    // The ids of the cell of (R, H) and of the long list from Ab on, ascending and
    // merged; Besuche(id) returns true to stop. Needs the ids entered in ascending
    // order and none removed. Every rectangle containing the point (border
    // included) is among them. A point without a cell (NaN, infinite) meets only the
    // long list: no finite rectangle contains it.
    template <class F> void Punkt(double R, double H, int Ab, const F& Besuche) const {
        const int* a = nullptr;
        const int* aEnde = nullptr;
        long long c = 0, z = 0;
        if (Zelle(R, FZB, c) && Zelle(H, FZH, z)) Lauf(c, z, a, aEnde);
        a = std::lower_bound(a, aEnde, Ab);
        const int* g = std::lower_bound(FLang.data(), FLang.data() + FLang.size(), Ab);
        const int* gEnde = FLang.data() + FLang.size();
        while (a != aEnde || g != gEnde) {
            const int id = (g == gEnde || (a != aEnde && *a < *g)) ? *a++ : *g++;
            if (Besuche(id)) return;
        }
    }

    // Packs the cells' lists into one array, so that a point walk reads one slot and
    // one run: for a grid filled once and then only searched (no Einfuegen or
    // Entfernen afterwards). Where the occupied cells fill their extent well enough
    // the slots are a dense grid over that extent (a few bytes a cell, read without
    // probing); sparse data keeps the hashed slots.
    void Verdichte();

private:
    struct Zellen {
        long long c0, c1, z0, z1;
    };
    // floor(x / Weite) as a cell number; false where x has none (NaN, too far out).
    static bool Zelle(double x, double Weite, long long& n) {
        const double c = std::floor(x / Weite);
        if (!(std::abs(c) <= 1e9)) return false;
        n = static_cast<long long>(c);
        return true;
    }
    static std::int64_t Schluessel(long long c, long long z) {
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(c) << 32) ^
                                         (static_cast<std::uint64_t>(z) & 0xffffffffULL));
    }
    bool Bereich(const TRechteck& r, Zellen& z) const;
    bool Verdichtet() const { return !FFaecher.empty() || !FStart.empty(); }
    // The ids of cell (c, z) as the run [a, aEnde), whichever form the grid is in
    // (left alone for a cell without ids).
    void Lauf(long long c, long long z, const int*& a, const int*& aEnde) const {
        if (!FStart.empty()) {
            // Unsigned, so that a cell left or below the extent is out as well.
            const auto dc = static_cast<std::uint64_t>(c - FDichtC0);
            const auto dz = static_cast<std::uint64_t>(z - FDichtZ0);
            if (dc >= FDichtSpalten || dz >= FDichtZeilen) return;
            const std::size_t i = dz * FDichtSpalten + dc;
            a = FGepackt.data() + FStart[i];
            aEnde = FGepackt.data() + FStart[i + 1];
        } else if (!FFaecher.empty()) {
            const TFach& f = FFaecher[FachSlot(Schluessel(c, z))];
            if (f.Anfang >= 0) a = FGepackt.data() + f.Anfang, aEnde = FGepackt.data() + f.Ende;
        } else if (const std::vector<int>* l = Finde(Schluessel(c, z))) {
            a = l->data(), aEnde = l->data() + l->size();
        }
    }
    // Slot of cell key k in the open-addressed table (the empty slot where it belongs
    // when absent). The table is at most half full, so the probe ends.
    std::size_t Slot(std::int64_t k) const {
        return Sonde(k, FSchluessel.size(),
                     [&](std::size_t i) { return FListe[i] < 0 || FSchluessel[i] == k; });
    }
    // The first slot from k's hash in a table of Groesse slots (a power of two, at
    // most half full) for which Passt (free, or holding k) holds.
    template <class P>
    std::size_t Sonde(std::int64_t k, std::size_t Groesse, const P& Passt) const {
        const std::size_t maske = Groesse - 1;
        std::size_t i =
            static_cast<std::size_t>((static_cast<std::uint64_t>(k) * 0x9E3779B97F4A7C15ULL) >>
                                     FVerschiebung) &
            maske;
        while (!Passt(i)) i = (i + 1) & maske;
        return i;
    }
    const std::vector<int>* Finde(std::int64_t k) const {
        if (FSchluessel.empty()) return nullptr;
        const int l = FListe[Slot(k)];
        return l < 0 ? nullptr : &FListen[static_cast<std::size_t>(l)];
    }
    std::vector<int>& Hole(std::int64_t k);
    // A slot of the packed table: the cell's key and its run in FGepackt (Anfang -1: empty).
    struct TFach {
        std::int64_t Schluessel;
        int Anfang, Ende;
    };
    std::size_t FachSlot(std::int64_t k) const {
        return Sonde(k, FFaecher.size(), [&](std::size_t i) {
            return FFaecher[i].Anfang < 0 || FFaecher[i].Schluessel == k;
        });
    }

    double FZB = 0, FZH = 0;
    long long FMaxZellen = 0;
    // Cells: an open-addressed table of keys (a flat array, one probe for the usual
    // lookup) pointing into the cells' lists.
    std::vector<std::int64_t> FSchluessel;
    std::vector<int> FListe; // per slot: index into FListen, -1 empty
    int FVerschiebung = 64;
    std::vector<std::vector<int>> FListen;
    std::vector<TFach> FFaecher; // after Verdichte, in place of the three above
    // ... or the dense form: per cell of the extent its run's start (one more at the end).
    std::vector<int> FStart;
    long long FDichtC0 = 0, FDichtZ0 = 0;
    std::uint64_t FDichtSpalten = 0, FDichtZeilen = 0;
    std::vector<int> FGepackt; // the runs of either packed form
    std::vector<int> FLang;    // rectangles over many cells, not finite or empty
};

} // namespace kv
