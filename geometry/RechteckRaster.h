#pragma once
// The grid indexes of the engine. TRechteckRaster, behind the polygon array's
// search series: one grid of rectangles. TStufenRaster, behind the segment array's
// rectangle search: rectangles of every size on levels of doubling cells.
// TPunktRaster, behind the point array's snapping: points. Cells are kept in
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
    // MaxZellen cells goes to the long list, a query over more than MaxZellenSuche
    // cells (default MaxZellen) is refused.
    TRechteckRaster(double ZellBreite, double ZellHoehe, long long MaxZellen,
                    long long MaxZellenSuche = 0);

    // Number of cells the rectangle meets; -1 when it has none (not finite, empty).
    long long ZellenAnzahl(const TRechteck& r) const {
        Zellen z;
        return Zellbereich(r, z) ? (z.c1 - z.c0 + 1) * (z.z1 - z.z0 + 1) : -1;
    }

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
    bool Zellbereich(const TRechteck& r, Zellen& z) const;
    bool Bereich(const TRechteck& r, Zellen& z) const {
        return Zellbereich(r, z) && (z.c1 - z.c0 + 1) * (z.z1 - z.z0 + 1) <= FMaxZellenSuche;
    }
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
    long long FMaxZellenSuche = 0;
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
        if (FKopf.empty()) return true;
        for (long long z = z0; z <= z1; ++z)
            for (long long c = c0; c <= c1; ++c)
                for (int id = FKopf[Slot(Schluessel(c, z))]; id > 0;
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
        const std::size_t maske = FSchluessel.size() - 1;
        std::size_t i =
            static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ULL) >> FVerschiebung) & maske;
        while (FKopf[i] >= 0 && FSchluessel[i] != k) i = (i + 1) & maske;
        return i;
    }
    void Wachse();

    double FZelle = 0;
    std::vector<std::uint64_t> FSchluessel; // open-addressed, at most half full
    std::vector<int> FKopf;                 // per slot: first id of the cell, 0 none, -1 slot free
    int FVerschiebung = 64;
    std::size_t FZellen = 0;     // cells in use
    std::vector<int> FNaechster; // per id: next id of its cell, 0 at the end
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
                        for (int k = st.Kopf[Slot(st, Schluessel(spalte, zeile))]; k >= 0;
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
        std::vector<std::uint64_t> Schl;
        std::vector<int> Kopf; // per slot: first node, -1 a cell without ids, -2 free
        int Verschiebung = 64;
        std::size_t Belegt = 0;
        std::vector<int> Mitglieder;
    };
    static std::size_t Slot(const TStufe& st, std::uint64_t k) {
        const std::size_t maske = st.Schl.size() - 1;
        std::size_t i =
            static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ULL) >> st.Verschiebung) & maske;
        while (st.Kopf[i] != -2 && st.Schl[i] != k) i = (i + 1) & maske;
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
    std::vector<int> FLang; // rectangles not finite, or too large for any level
    std::vector<TKnoten> FKnoten;
    int FFrei = -1; // chain of unused nodes
    // id -> (level, or cMaxStufen for the long list; place in its list)
    std::vector<std::pair<int, int>> FOrt;
};

} // namespace kv
