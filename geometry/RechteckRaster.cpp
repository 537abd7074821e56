#include "geometry/RechteckRaster.h"

#include <algorithm>
#include <cassert>

namespace kv {

TRechteckRaster::TRechteckRaster(double ZellBreite, double ZellHoehe, long long MaxZellen)
    : FZB(ZellBreite), FZH(ZellHoehe), FMaxZellen(MaxZellen) {
    assert(ZellBreite > 0 && ZellHoehe > 0 && MaxZellen >= 1);
}

void TRechteckRaster::Verdichte() {
    FFaecher.assign(FSchluessel.size(), TFach{0, -1, -1});
    std::size_t n = 0;
    for (const auto& l : FListen)
        n += l.size();
    FGepackt.clear();
    FGepackt.reserve(n);
    for (std::size_t i = 0; i < FSchluessel.size(); ++i) {
        if (FListe[i] < 0) continue;
        const auto& l = FListen[static_cast<std::size_t>(FListe[i])];
        // Same table size and hash, so every key keeps its slot.
        FFaecher[i] = TFach{FSchluessel[i], static_cast<int>(FGepackt.size()),
                            static_cast<int>(FGepackt.size() + l.size())};
        FGepackt.insert(FGepackt.end(), l.begin(), l.end());
    }
    FSchluessel.clear();
    FListe.clear();
    FListen.clear();
}

void TRechteckRaster::Clear() {
    FFaecher.clear();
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
        for (std::size_t n = neu; n > 1; n >>= 1)
            --FVerschiebung;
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
    assert(Aktiv() && FFaecher.empty());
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
