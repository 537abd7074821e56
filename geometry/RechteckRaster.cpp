#include "geometry/RechteckRaster.h"

#include <algorithm>
#include <cassert>

namespace kv {

TRechteckRaster::TRechteckRaster(double ZellBreite, double ZellHoehe, long long MaxZellen)
    : FZB(ZellBreite), FZH(ZellHoehe), FMaxZellen(MaxZellen) {
    assert(ZellBreite > 0 && ZellHoehe > 0 && MaxZellen >= 1);
}

void TRechteckRaster::Clear() {
    FZellen.clear();
    FLang.clear();
}

bool TRechteckRaster::Bereich(const TRechteck& r, Zellen& z) const {
    if (!(r.RechtsMin <= r.RechtsMax && r.HochMin <= r.HochMax)) return false;
    if (!Zelle(r.RechtsMin, FZB, z.c0) || !Zelle(r.RechtsMax, FZB, z.c1) ||
        !Zelle(r.HochMin, FZH, z.z0) || !Zelle(r.HochMax, FZH, z.z1))
        return false;
    return (z.c1 - z.c0 + 1) * (z.z1 - z.z0 + 1) <= FMaxZellen;
}

void TRechteckRaster::Einfuegen(int Id, const TRechteck& r) {
    assert(Aktiv());
    Zellen z;
    if (!Bereich(r, z)) {
        FLang.push_back(Id);
        return;
    }
    for (long long zeile = z.z0; zeile <= z.z1; ++zeile)
        for (long long spalte = z.c0; spalte <= z.c1; ++spalte)
            FZellen[Schluessel(spalte, zeile)].push_back(Id);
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
            const auto it = FZellen.find(Schluessel(spalte, zeile));
            if (it != FZellen.end()) weg(it->second);
        }
}

} // namespace kv
