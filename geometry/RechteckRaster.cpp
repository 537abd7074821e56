/*
 * The two grids keep ids in chains that hang from the cells of open-addressed hash tables.
 * Einfuegen finds or claims a cell's slot and pushes the id onto the front of its chain. Entfernen
 * walks that chain and unlinks the id. Each table doubles before it would pass half full, and
 * rehashing drops every cell whose chain is empty. TStufenRaster also records where each id sits
 * in its level's member list, so removing it from that list takes constant time, and it recycles
 * chain nodes through a free list.
 */
#include "geometry/RechteckRaster.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace kv {

// ---------------------------------------------------------------- TPunktRaster

TPunktRaster::TPunktRaster(double Zelle) : FZelle(Zelle) {
    assert(Zelle > 0);
}

void TPunktRaster::Wachse() {
    // The size starts at 64 and only doubles, so it stays a power of two, which the mask in Slot
    // needs.
    const std::size_t neu = std::max<std::size_t>(64, 2 * FSlots.size());
    TGrossVektor<TZellSlot> alt(neu, TZellSlot{0, -1});
    alt.swap(FSlots);
    FVerschiebung = 64;
    // This sets 64 minus log2 of the size; for example, 128 slots loop seven times, which gives
    // 57.
    for (std::size_t n = neu; n > 1; n >>= 1) --FVerschiebung;
    // Cells emptied by Entfernen are left behind here.
    FZellen = 0;
    for (const TZellSlot& z : alt) {
        if (z.Kopf <= 0) continue;
        ++FZellen;
        FSlots[Slot(z.Schl)] = z;
    }
}

bool TPunktRaster::Einfuegen(int Id, double R, double H) {
    assert(Aktiv() && Id > 0);
    long long c, z;
    if (!Zelle(R, c) || !Zelle(H, z)) return false;
    // Cells emptied by Entfernen still count in FZellen, so growth also purges them and keeps a
    // free slot that ends every probe.
    if (2 * (FZellen + 1) > FSlots.size()) Wachse();
    // The array grows to at least Id + 1 and doubles to spread the cost; new entries 0 mean end of
    // chain.
    if (FNaechster.size() <= static_cast<std::size_t>(Id))
        FNaechster.resize(
            std::max<std::size_t>(2 * FNaechster.size(), static_cast<std::size_t>(Id) + 1), 0);
    const std::uint64_t k = Schluessel(c, z);
    const std::size_t i = Slot(k);
    if (FSlots[i].Kopf < 0) {
        FSlots[i].Schl = k;
        FSlots[i].Kopf = 0;
        ++FZellen;
    }
    // The id becomes the head and the old head becomes its successor.
    FNaechster[static_cast<std::size_t>(Id)] = FSlots[i].Kopf;
    FSlots[i].Kopf = Id;
    return true;
}

void TPunktRaster::Entfernen(int Id, double R, double H) {
    long long c, z;
    // An empty table means nothing was ever stored, and Slot cannot mask a table of zero size.
    if (FSlots.empty() || !Zelle(R, c) || !Zelle(H, z)) return;
    const std::size_t i = Slot(Schluessel(c, z));
    // A cell emptied keeps its slot (head 0), so that no probe sequence breaks.
    for (int* p = &FSlots[i].Kopf; *p > 0; p = &FNaechster[static_cast<std::size_t>(*p)])
        if (*p == Id) {
            *p = FNaechster[static_cast<std::size_t>(Id)];
            // The entry is cleared so that the id reads as an end of chain if it is inserted
            // again.
            FNaechster[static_cast<std::size_t>(Id)] = 0;
            return;
        }
}

// ---------------------------------------------------------------- TStufenRaster

TStufenRaster::TStufenRaster(double Zelle) : FZelle(Zelle) {
    assert(Zelle > 0);
}

std::size_t TStufenRaster::Stufe(const TRechteck& r) const {
    // The longer side picks the level.
    const double w = std::max(r.RechtsMax - r.RechtsMin, r.HochMax - r.HochMin);
    if (!(r.RechtsMin <= r.RechtsMax && r.HochMin <= r.HochMax) || !std::isfinite(w))
        return cMaxStufen;
    std::size_t s = 0;
    // The loop finds the smallest s with FZelle * 2^s >= w; for example, FZelle 1 and w 3 give s =
    // 2, with cells 4 wide.
    for (double zelle = FZelle; zelle < w; zelle *= 2)
        if (++s >= cMaxStufen) return cMaxStufen;
    return s;
}

void TStufenRaster::Wachse(TStufe& st) {
    const std::size_t neu = std::max<std::size_t>(64, 2 * st.Slots.size());
    TGrossVektor<TZellSlot> alt(neu, TZellSlot{0, -2});
    alt.swap(st.Slots);
    st.Verschiebung = 64;
    for (std::size_t n = neu; n > 1; n >>= 1) --st.Verschiebung;
    // Cells whose ids all left are dropped here.
    st.Belegt = 0;
    for (const TZellSlot& z : alt) {
        if (z.Kopf < 0) continue;
        st.Slots[Slot(st, z.Schl)] = z;
        ++st.Belegt;
    }
}

void TStufenRaster::Einfuegen(int Id, const TRechteck& r) {
    assert(Aktiv() && Id >= 0);
    std::size_t s = Stufe(r);
    TZellen z{};
    if (s < cMaxStufen) {
        // Missing levels are created up to s, and level n has cells of FZelle * 2^n.
        while (FStufen.size() <= s) {
            FStufen.emplace_back();
            FStufen.back().Zelle = std::ldexp(FZelle, static_cast<int>(FStufen.size()) - 1);
        }
        // A rectangle of the level meets at most two cells a side, three where
        // division rounds against it; without cell numbers it goes to the long list.
        if (!Zellen(FStufen[s].Zelle, r, z) || z.Anzahl() > 9) s = cMaxStufen;
    }
    if (FOrt.size() <= static_cast<std::size_t>(Id))
        FOrt.resize(std::max<std::size_t>(2 * FOrt.size(), static_cast<std::size_t>(Id) + 1),
                    {-1, -1});
    TGrossVektor<int>& liste = s < cMaxStufen ? FStufen[s].Mitglieder : FLang;
    // The place is the list's size before the push, which is the index the id lands at.
    FOrt[static_cast<std::size_t>(Id)] = {static_cast<int>(s), static_cast<int>(liste.size())};
    liste.push_back(Id);
    ++FAnzahl;
    if (s == cMaxStufen) return;
    TStufe& st = FStufen[s];
    for (long long zeile = z.z0; zeile <= z.z1; ++zeile)
        for (long long spalte = z.c0; spalte <= z.c1; ++spalte) {
            // Growth is checked once per cell, because one rectangle may claim up to nine new
            // slots.
            if (2 * (st.Belegt + 1) > st.Slots.size()) Wachse(st);
            const std::uint64_t k = Schluessel(spalte, zeile);
            const std::size_t i = Slot(st, k);
            // Kopf -2 marks a free slot; claiming it gives a cell with an empty chain (-1).
            if (st.Slots[i].Kopf == -2) {
                st.Slots[i].Schl = k;
                st.Slots[i].Kopf = -1;
                ++st.Belegt;
            }
            // A node from the free list is reused, otherwise a new one is appended.
            int knoten = FFrei;
            if (knoten >= 0) {
                FFrei = FKnoten[static_cast<std::size_t>(knoten)].Naechster;
            } else {
                knoten = static_cast<int>(FKnoten.size());
                FKnoten.emplace_back();
            }
            FKnoten[static_cast<std::size_t>(knoten)] = {Id, st.Slots[i].Kopf};
            st.Slots[i].Kopf = knoten;
        }
}

void TStufenRaster::Entfernen(int Id, const TRechteck& r) {
    if (Id < 0 || static_cast<std::size_t>(Id) >= FOrt.size()) return;
    auto& ort = FOrt[static_cast<std::size_t>(Id)];
    if (ort.first < 0) return;
    const auto s = static_cast<std::size_t>(ort.first);
    TGrossVektor<int>& liste = s < cMaxStufen ? FStufen[s].Mitglieder : FLang;
    // This is a swap removal: the last id fills the gap and its recorded place follows; if Id
    // itself is last, it assigns itself and is then popped.
    const int letzter = liste.back();
    liste[static_cast<std::size_t>(ort.second)] = letzter;
    FOrt[static_cast<std::size_t>(letzter)].second = ort.second;
    liste.pop_back();
    ort = {-1, -1};
    --FAnzahl;
    if (s == cMaxStufen) return;
    TStufe& st = FStufen[s];
    TZellen z{};
    // The cells come from r, so r must be the rectangle given to Einfuegen, or the nodes stay
    // linked.
    if (st.Slots.empty() || !Zellen(st.Zelle, r, z)) return;
    for (long long zeile = z.z0; zeile <= z.z1; ++zeile)
        for (long long spalte = z.c0; spalte <= z.c1; ++spalte) {
            const std::size_t i = Slot(st, Schluessel(spalte, zeile));
            for (int* k = &st.Slots[i].Kopf; *k >= 0;
                 k = &FKnoten[static_cast<std::size_t>(*k)].Naechster)
                if (FKnoten[static_cast<std::size_t>(*k)].Id == Id) {
                    const int weg = *k;
                    *k = FKnoten[static_cast<std::size_t>(weg)].Naechster;
                    // The unlinked node goes onto the front of the free list.
                    FKnoten[static_cast<std::size_t>(weg)].Naechster = FFrei;
                    FFrei = weg;
                    break;
                }
        }
}

} // namespace kv
