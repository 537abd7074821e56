#include "geometry/RechteckRaster.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace kv {

TRechteckRaster::TRechteckRaster(double ZellBreite, double ZellHoehe, long long MaxZellen,
                                 long long MaxZellenSuche)
    : FZB(ZellBreite), FZH(ZellHoehe), FMaxZellen(MaxZellen),
      FMaxZellenSuche(MaxZellenSuche > 0 ? MaxZellenSuche : MaxZellen) {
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

bool TRechteckRaster::Zellbereich(const TRechteck& r, Zellen& z) const {
    if (!(r.RechtsMin <= r.RechtsMax && r.HochMin <= r.HochMax)) return false;
    return Zelle(r.RechtsMin, FZB, z.c0) && Zelle(r.RechtsMax, FZB, z.c1) &&
           Zelle(r.HochMin, FZH, z.z0) && Zelle(r.HochMax, FZH, z.z1);
}

void TRechteckRaster::Einfuegen(int Id, const TRechteck& r) {
    assert(Aktiv() && !Verdichtet());
    Zellen z;
    if (!Zellbereich(r, z) || (z.c1 - z.c0 + 1) * (z.z1 - z.z0 + 1) > FMaxZellen) {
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
    if (!Zellbereich(r, z) || (z.c1 - z.c0 + 1) * (z.z1 - z.z0 + 1) > FMaxZellen) {
        weg(FLang);
        return;
    }
    for (long long zeile = z.z0; zeile <= z.z1; ++zeile)
        for (long long spalte = z.c0; spalte <= z.c1; ++spalte) {
            const std::int64_t k = Schluessel(spalte, zeile);
            if (Finde(k) != nullptr) weg(Hole(k));
        }
}

// ---------------------------------------------------------------- TPunktRaster

TPunktRaster::TPunktRaster(double Zelle) : FZelle(Zelle) {
    assert(Zelle > 0);
}

void TPunktRaster::Wachse() {
    const std::size_t neu = std::max<std::size_t>(64, 2 * FSchluessel.size());
    std::vector<std::uint64_t> schluessel(neu, 0);
    std::vector<int> kopf(neu, -1);
    schluessel.swap(FSchluessel);
    kopf.swap(FKopf);
    FVerschiebung = 64;
    for (std::size_t n = neu; n > 1; n >>= 1) --FVerschiebung;
    // Cells emptied by Entfernen are left behind here.
    FZellen = 0;
    for (std::size_t i = 0; i < kopf.size(); ++i) {
        if (kopf[i] <= 0) continue;
        ++FZellen;
        const std::size_t j = Slot(schluessel[i]);
        FSchluessel[j] = schluessel[i];
        FKopf[j] = kopf[i];
    }
}

bool TPunktRaster::Einfuegen(int Id, double R, double H) {
    assert(Aktiv() && Id > 0);
    long long c, z;
    if (!Zelle(R, c) || !Zelle(H, z)) return false;
    if (2 * (FZellen + 1) > FSchluessel.size()) Wachse();
    if (FNaechster.size() <= static_cast<std::size_t>(Id))
        FNaechster.resize(
            std::max<std::size_t>(2 * FNaechster.size(), static_cast<std::size_t>(Id) + 1), 0);
    const std::uint64_t k = Schluessel(c, z);
    const std::size_t i = Slot(k);
    if (FKopf[i] < 0) {
        FSchluessel[i] = k;
        FKopf[i] = 0;
        ++FZellen;
    }
    FNaechster[static_cast<std::size_t>(Id)] = FKopf[i];
    FKopf[i] = Id;
    return true;
}

void TPunktRaster::Entfernen(int Id, double R, double H) {
    long long c, z;
    if (FKopf.empty() || !Zelle(R, c) || !Zelle(H, z)) return;
    const std::size_t i = Slot(Schluessel(c, z));
    // A cell emptied keeps its slot (head 0), so that no probe sequence breaks.
    for (int* p = &FKopf[i]; *p > 0; p = &FNaechster[static_cast<std::size_t>(*p)])
        if (*p == Id) {
            *p = FNaechster[static_cast<std::size_t>(Id)];
            FNaechster[static_cast<std::size_t>(Id)] = 0;
            return;
        }
}

// ---------------------------------------------------------------- TStufenRaster

TStufenRaster::TStufenRaster(double Zelle) : FZelle(Zelle) {
    assert(Zelle > 0);
}

std::size_t TStufenRaster::Stufe(const TRechteck& r) const {
    const double w = std::max(r.RechtsMax - r.RechtsMin, r.HochMax - r.HochMin);
    if (!(r.RechtsMin <= r.RechtsMax && r.HochMin <= r.HochMax) || !std::isfinite(w))
        return cMaxStufen;
    std::size_t s = 0;
    for (double zelle = FZelle; zelle < w; zelle *= 2)
        if (++s >= cMaxStufen) return cMaxStufen;
    return s;
}

void TStufenRaster::Wachse(TStufe& st) {
    const std::size_t neu = std::max<std::size_t>(64, 2 * st.Schl.size());
    std::vector<std::uint64_t> schl(neu, 0);
    std::vector<int> kopf(neu, -2);
    schl.swap(st.Schl);
    kopf.swap(st.Kopf);
    st.Verschiebung = 64;
    for (std::size_t n = neu; n > 1; n >>= 1) --st.Verschiebung;
    // Cells whose ids all left are dropped here.
    st.Belegt = 0;
    for (std::size_t i = 0; i < kopf.size(); ++i) {
        if (kopf[i] < 0) continue;
        const std::size_t j = Slot(st, schl[i]);
        st.Schl[j] = schl[i];
        st.Kopf[j] = kopf[i];
        ++st.Belegt;
    }
}

void TStufenRaster::Einfuegen(int Id, const TRechteck& r) {
    assert(Aktiv() && Id >= 0);
    std::size_t s = Stufe(r);
    TZellen z{};
    if (s < cMaxStufen) {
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
    std::vector<int>& liste = s < cMaxStufen ? FStufen[s].Mitglieder : FLang;
    FOrt[static_cast<std::size_t>(Id)] = {static_cast<int>(s), static_cast<int>(liste.size())};
    liste.push_back(Id);
    ++FAnzahl;
    if (s == cMaxStufen) return;
    TStufe& st = FStufen[s];
    for (long long zeile = z.z0; zeile <= z.z1; ++zeile)
        for (long long spalte = z.c0; spalte <= z.c1; ++spalte) {
            if (2 * (st.Belegt + 1) > st.Schl.size()) Wachse(st);
            const std::uint64_t k = Schluessel(spalte, zeile);
            const std::size_t i = Slot(st, k);
            if (st.Kopf[i] == -2) {
                st.Schl[i] = k;
                st.Kopf[i] = -1;
                ++st.Belegt;
            }
            int knoten = FFrei;
            if (knoten >= 0) {
                FFrei = FKnoten[static_cast<std::size_t>(knoten)].Naechster;
            } else {
                knoten = static_cast<int>(FKnoten.size());
                FKnoten.emplace_back();
            }
            FKnoten[static_cast<std::size_t>(knoten)] = {Id, st.Kopf[i]};
            st.Kopf[i] = knoten;
        }
}

void TStufenRaster::Entfernen(int Id, const TRechteck& r) {
    if (Id < 0 || static_cast<std::size_t>(Id) >= FOrt.size()) return;
    auto& ort = FOrt[static_cast<std::size_t>(Id)];
    if (ort.first < 0) return;
    const auto s = static_cast<std::size_t>(ort.first);
    std::vector<int>& liste = s < cMaxStufen ? FStufen[s].Mitglieder : FLang;
    const int letzter = liste.back();
    liste[static_cast<std::size_t>(ort.second)] = letzter;
    FOrt[static_cast<std::size_t>(letzter)].second = ort.second;
    liste.pop_back();
    ort = {-1, -1};
    --FAnzahl;
    if (s == cMaxStufen) return;
    TStufe& st = FStufen[s];
    TZellen z{};
    if (st.Schl.empty() || !Zellen(st.Zelle, r, z)) return;
    for (long long zeile = z.z0; zeile <= z.z1; ++zeile)
        for (long long spalte = z.c0; spalte <= z.c1; ++spalte) {
            const std::size_t i = Slot(st, Schluessel(spalte, zeile));
            for (int* k = &st.Kopf[i]; *k >= 0;
                 k = &FKnoten[static_cast<std::size_t>(*k)].Naechster)
                if (FKnoten[static_cast<std::size_t>(*k)].Id == Id) {
                    const int weg = *k;
                    *k = FKnoten[static_cast<std::size_t>(weg)].Naechster;
                    FKnoten[static_cast<std::size_t>(weg)].Naechster = FFrei;
                    FFrei = weg;
                    break;
                }
        }
}

} // namespace kv
