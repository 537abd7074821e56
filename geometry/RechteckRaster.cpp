#include "geometry/RechteckRaster.h"

#include <algorithm>
#include <cassert>

namespace kv {

TRechteckRaster::TRechteckRaster(double ZellBreite, double ZellHoehe, long long MaxZellen)
    : FZB(ZellBreite), FZH(ZellHoehe), FMaxZellen(MaxZellen) {
    assert(ZellBreite > 0 && ZellHoehe > 0 && MaxZellen >= 1);
}

void TRechteckRaster::Verdichte() {
    std::size_t n = 0;
    for (const auto& l : FListen) n += l.size();
    FGepackt.clear();
    FGepackt.reserve(n);
    // The extent of the occupied cells (a key holds the column in its upper half and
    // the row in its lower one, both within 32 bits).
    long long c0 = 0, c1 = -1, z0 = 0, z1 = -1;
    for (std::size_t i = 0; i < FSchluessel.size(); ++i) {
        if (FListe[i] < 0) continue;
        const long long c = FSchluessel[i] >> 32;
        const long long z = static_cast<std::int32_t>(FSchluessel[i] & 0xffffffff);
        if (c1 < c0) c0 = c1 = c, z0 = z1 = z;
        c0 = std::min(c0, c), c1 = std::max(c1, c), z0 = std::min(z0, z), z1 = std::max(z1, z);
    }
    // Dense while the extent holds no more than a few empty cells per occupied one,
    // so that scattered data (two far-apart clusters) does not allocate the gap.
    const auto zellen = static_cast<double>(c1 - c0 + 1) * static_cast<double>(z1 - z0 + 1);
    if (!FListen.empty() && zellen <= 4.0 * static_cast<double>(FListen.size()) + 4096) {
        FDichtC0 = c0, FDichtZ0 = z0;
        FDichtSpalten = static_cast<std::uint64_t>(c1 - c0 + 1);
        FDichtZeilen = static_cast<std::uint64_t>(z1 - z0 + 1);
        // Cell by cell: per cell the index of its list (-1 none), then the runs.
        std::vector<int> liste(static_cast<std::size_t>(zellen), -1);
        for (std::size_t i = 0; i < FSchluessel.size(); ++i) {
            if (FListe[i] < 0) continue;
            const long long c = FSchluessel[i] >> 32;
            const long long z = static_cast<std::int32_t>(FSchluessel[i] & 0xffffffff);
            liste[static_cast<std::size_t>(z - z0) * FDichtSpalten +
                  static_cast<std::size_t>(c - c0)] = FListe[i];
        }
        FStart.assign(liste.size() + 1, 0);
        for (std::size_t i = 0; i < liste.size(); ++i) {
            if (liste[i] >= 0) {
                const auto& l = FListen[static_cast<std::size_t>(liste[i])];
                FGepackt.insert(FGepackt.end(), l.begin(), l.end());
            }
            FStart[i + 1] = static_cast<int>(FGepackt.size());
        }
    } else {
        FFaecher.assign(FSchluessel.size(), TFach{0, -1, -1});
        for (std::size_t i = 0; i < FSchluessel.size(); ++i) {
            if (FListe[i] < 0) continue;
            const auto& l = FListen[static_cast<std::size_t>(FListe[i])];
            // Same table size and hash, so every key keeps its slot.
            FFaecher[i] = TFach{FSchluessel[i], static_cast<int>(FGepackt.size()),
                                static_cast<int>(FGepackt.size() + l.size())};
            FGepackt.insert(FGepackt.end(), l.begin(), l.end());
        }
    }
    FSchluessel.clear();
    FListe.clear();
    FListen.clear();
}

void TRechteckRaster::Clear() {
    FFaecher.clear();
    FStart.clear();
    FDichtSpalten = FDichtZeilen = 0;
    FGepackt.clear();
    FSchluessel.clear();
    FListe.clear();
    FListen.clear();
    FVerschiebung = 64;
    FLang.clear();
}

std::vector<int>& TRechteckRaster::Hole(std::int64_t k) {
    if (2 * (FListen.size() + 1) > FSchluessel.size()) {
        // Double the table (at least 64 slots) and enter the cells again.
        const std::size_t neu = std::max<std::size_t>(64, 2 * FSchluessel.size());
        std::vector<std::int64_t> alteSchluessel(neu, 0);
        std::vector<int> alteListe(neu, -1);
        alteSchluessel.swap(FSchluessel);
        alteListe.swap(FListe);
        FVerschiebung = 64;
        for (std::size_t n = neu; n > 1; n >>= 1) --FVerschiebung;
        for (std::size_t i = 0; i < alteListe.size(); ++i) {
            if (alteListe[i] < 0) continue;
            const std::size_t j = Slot(alteSchluessel[i]);
            FSchluessel[j] = alteSchluessel[i];
            FListe[j] = alteListe[i];
        }
    }
    const std::size_t i = Slot(k);
    if (FListe[i] < 0) {
        FSchluessel[i] = k;
        FListe[i] = static_cast<int>(FListen.size());
        FListen.emplace_back();
    }
    return FListen[static_cast<std::size_t>(FListe[i])];
}

bool TRechteckRaster::Bereich(const TRechteck& r, Zellen& z) const {
    if (!(r.RechtsMin <= r.RechtsMax && r.HochMin <= r.HochMax)) return false;
    if (!Zelle(r.RechtsMin, FZB, z.c0) || !Zelle(r.RechtsMax, FZB, z.c1) ||
        !Zelle(r.HochMin, FZH, z.z0) || !Zelle(r.HochMax, FZH, z.z1))
        return false;
    return (z.c1 - z.c0 + 1) * (z.z1 - z.z0 + 1) <= FMaxZellen;
}

void TRechteckRaster::Einfuegen(int Id, const TRechteck& r) {
    assert(Aktiv() && !Verdichtet());
    Zellen z;
    if (!Bereich(r, z)) {
        FLang.push_back(Id);
        return;
    }
    for (long long zeile = z.z0; zeile <= z.z1; ++zeile)
        for (long long spalte = z.c0; spalte <= z.c1; ++spalte)
            Hole(Schluessel(spalte, zeile)).push_back(Id);
}

void TRechteckRaster::Entfernen(int Id, const TRechteck& r) {
    assert(!Verdichtet());
    auto weg = [Id](std::vector<int>& l) { l.erase(std::remove(l.begin(), l.end(), Id), l.end()); };
    Zellen z;
    if (!Bereich(r, z)) {
        weg(FLang);
        return;
    }
    for (long long zeile = z.z0; zeile <= z.z1; ++zeile)
        for (long long spalte = z.c0; spalte <= z.c1; ++spalte) {
            const std::int64_t k = Schluessel(spalte, zeile);
            if (Finde(k) != nullptr) weg(Hole(k));
        }
}

} // namespace kv
