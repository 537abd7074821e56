#pragma once
// The one grid index for rectangles of the engine: behind the segment array's
// rectangle search and behind the polygon array's search series. Cells are kept in
// a hash map, so the grid has no extent and grows with the data; a rectangle over
// too many cells (or not finite, or empty) goes to one shared long list instead.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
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
                const auto it = FZellen.find(Schluessel(spalte, zeile));
                if (it != FZellen.end())
                    for (int id : it->second)
                        f(id);
            }
        for (int id : FLang)
            f(id);
        return true;
    }

    // The ids of the cell of (R, H) and of the long list from Ab on, ascending and
    // merged; Besuche(id) returns true to stop. Needs the ids entered in ascending
    // order and none removed. Every rectangle containing the point (border
    // included) is among them. A point without a cell (NaN, infinite) meets only the
    // long list: no finite rectangle contains it.
    template <class F> void Punkt(double R, double H, int Ab, const F& Besuche) const {
        static const std::vector<int> leer;
        const std::vector<int>* zelle = &leer;
        long long c = 0, z = 0;
        if (Zelle(R, FZB, c) && Zelle(H, FZH, z)) {
            const auto it = FZellen.find(Schluessel(c, z));
            if (it != FZellen.end()) zelle = &it->second;
        }
        auto a = std::lower_bound(zelle->begin(), zelle->end(), Ab);
        auto g = std::lower_bound(FLang.begin(), FLang.end(), Ab);
        while (a != zelle->end() || g != FLang.end()) {
            const int id = (g == FLang.end() || (a != zelle->end() && *a < *g)) ? *a++ : *g++;
            if (Besuche(id)) return;
        }
    }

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

    double FZB = 0, FZH = 0;
    long long FMaxZellen = 0;
    std::unordered_map<std::int64_t, std::vector<int>> FZellen;
    std::vector<int> FLang; // rectangles over many cells, not finite or empty
};

} // namespace kv
