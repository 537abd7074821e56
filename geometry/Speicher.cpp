#include "geometry/Speicher.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Under the address sanitizer every block comes from the heap, where it is checked.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_MIT_ASAN 1
#endif
#endif
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(KV_MIT_ASAN)
#define KV_EIGENE_BLOECKE 1
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace kv {

#ifdef KV_EIGENE_BLOECKE
namespace {

// Large blocks given back are held mapped, the pages they used already faulted
// and cleared, and handed out again: whole when one fits, or moved page table by
// page table (mremap) into a new block. Every range held starts on a large page
// and is a whole number of them long, so any part of one is a block of its own.

struct TBereich {
    std::uintptr_t Anfang;
    std::size_t Laenge;
};

std::size_t StandardGrenze() {
    // 4 GiB (the tables of a map of a few million parcels), and never more than an
    // eighth of the memory of the machine.
    const long seiten = sysconf(_SC_PHYS_PAGES);
    const long seite = sysconf(_SC_PAGESIZE);
    std::size_t grenze = std::size_t{4} << 30;
    if (seiten > 0 && seite > 0)
        grenze = std::min(grenze,
                          static_cast<std::size_t>(seiten) * static_cast<std::size_t>(seite) / 8);
    return grenze / cGrosseSeite * cGrosseSeite;
}

// Trivially destructible, so blocks given back by other static destructors at
// exit still find it intact.
struct TVorrat {
    std::mutex Sperre;
    TBereich Bereiche[cVorratBereiche] = {};
    int Anzahl = 0;
    std::size_t Gehalten = 0;
    std::size_t InGebrauch = 0;
    std::size_t Hochstand = 0; // most in use at once since nothing was in use
    std::size_t Grenze = 0;    // StandardGrenze() until set
    bool GrenzeGesetzt = false;

    std::size_t AktuelleGrenze() {
        if (!GrenzeGesetzt) {
            Grenze = StandardGrenze();
            GrenzeGesetzt = true;
        }
        return Grenze;
    }
    void Entferne(int i) {
        Gehalten -= Bereiche[i].Laenge;
        Bereiche[i] = Bereiche[--Anzahl];
    }
    // The first Laenge bytes of held range i, which it has, are no longer held.
    void NimmVorn(int i, std::size_t Laenge) {
        TBereich& b = Bereiche[i];
        if (Laenge == b.Laenge) {
            Entferne(i);
            return;
        }
        b.Anfang += Laenge;
        b.Laenge -= Laenge;
        Gehalten -= Laenge;
    }
    // Gives held pages back to the system until at most Bis bytes are held.
    void Kuerze(std::size_t Bis) {
        while (Gehalten > Bis && Anzahl > 0) {
            TBereich& b = Bereiche[Anzahl - 1];
            const std::size_t weg = std::min(b.Laenge, Gehalten - Bis);
            munmap(reinterpret_cast<void*>(b.Anfang + b.Laenge - weg), weg);
            b.Laenge -= weg;
            Gehalten -= weg;
            if (b.Laenge == 0) --Anzahl;
        }
    }
};

constinit TVorrat gVorrat;

// A fresh block of Laenge bytes (a whole number of large pages), aligned to a
// large page: mapped one large page longer than needed, then trimmed.
void* NeuerBlock(std::size_t laenge) {
    void* roh = mmap(nullptr, laenge + cGrosseSeite, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (roh == MAP_FAILED) throw std::bad_alloc();
    const auto anfang = reinterpret_cast<std::uintptr_t>(roh);
    const auto ausgerichtet = (anfang + cGrosseSeite - 1) & ~(cGrosseSeite - 1);
    if (ausgerichtet > anfang) munmap(roh, ausgerichtet - anfang);
    const std::uintptr_t ende = anfang + laenge + cGrosseSeite;
    if (ende > ausgerichtet + laenge)
        munmap(reinterpret_cast<void*>(ausgerichtet + laenge), ende - (ausgerichtet + laenge));
    void* p = reinterpret_cast<void*>(ausgerichtet);
    madvise(p, laenge, MADV_HUGEPAGE); // only advice: without large pages it still works
    return p;
}

// The smallest held range of at least Laenge bytes, or -1.
int KleinsterPassender(const TVorrat& v, std::size_t laenge) {
    int beste = -1;
    for (int i = 0; i < v.Anzahl; ++i)
        if (v.Bereiche[i].Laenge >= laenge &&
            (beste < 0 || v.Bereiche[i].Laenge < v.Bereiche[beste].Laenge))
            beste = i;
    return beste;
}

// Moves held pages over [Ziel + Von, Ziel + Bis), a part of a block mapped by
// us, as far as they reach. False if a move failed: the block is then given
// back whole (a failed move may have unmapped part of it).
bool FuelleAusVorrat(TVorrat& v, std::uintptr_t ziel, std::size_t von, std::size_t bis) {
    while (von < bis && v.Anzahl > 0) {
        const std::size_t rest = bis - von;
        int i = KleinsterPassender(v, rest);
        if (i < 0) { // none reaches: the largest, whole
            i = 0;
            for (int j = 1; j < v.Anzahl; ++j)
                if (v.Bereiche[j].Laenge > v.Bereiche[i].Laenge) i = j;
        }
        const TBereich& b = v.Bereiche[i];
        const std::size_t stueck = std::min(b.Laenge, rest);
        void* r = mremap(reinterpret_cast<void*>(b.Anfang), stueck, stueck,
                         MREMAP_MAYMOVE | MREMAP_FIXED, reinterpret_cast<void*>(ziel + von));
        if (r == MAP_FAILED) return false;
        v.NimmVorn(i, stueck);
        von += stueck;
    }
    return true;
}

// A block of Laenge bytes (a whole number of large pages), from held pages as
// far as they reach. The caller holds the lock.
void* BlockAusVorrat(TVorrat& v, std::size_t laenge) {
    const int i = KleinsterPassender(v, laenge);
    if (i >= 0) { // one held range holds it: its front, nothing to move
        void* p = reinterpret_cast<void*>(v.Bereiche[i].Anfang);
        v.NimmVorn(i, laenge);
        return p;
    }
    void* p = NeuerBlock(laenge);
    if (v.Anzahl > 0) {
        if (!FuelleAusVorrat(v, reinterpret_cast<std::uintptr_t>(p), 0, laenge)) {
            munmap(p, laenge);
            p = NeuerBlock(laenge);
        }
        madvise(p, laenge, MADV_HUGEPAGE);
    }
    return p;
}

void Vermerke(TVorrat& v, std::size_t dazu) {
    v.InGebrauch += dazu;
    v.Hochstand = std::max(v.Hochstand, v.InGebrauch);
}

} // namespace
#endif

std::size_t SpeicherKapazitaet(std::size_t Groesse) {
#ifdef KV_EIGENE_BLOECKE
    if (Groesse >= cGrosserBlock) return (Groesse + cGrosseSeite - 1) / cGrosseSeite * cGrosseSeite;
#endif
    return Groesse;
}

void* HoleSpeicher(std::size_t Groesse) {
#ifdef KV_EIGENE_BLOECKE
    if (Groesse >= cGrosserBlock) {
        const std::size_t laenge = SpeicherKapazitaet(Groesse);
        std::lock_guard<std::mutex> sperre(gVorrat.Sperre);
        void* p = BlockAusVorrat(gVorrat, laenge);
        Vermerke(gVorrat, laenge);
        return p;
    }
#endif
    void* p = std::malloc(Groesse == 0 ? 1 : Groesse);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void GibSpeicher(void* p, std::size_t Groesse) noexcept {
    if (p == nullptr) return;
#ifdef KV_EIGENE_BLOECKE
    if (Groesse >= cGrosserBlock) {
        const std::size_t laenge = SpeicherKapazitaet(Groesse);
        TVorrat& v = gVorrat;
        std::lock_guard<std::mutex> sperre(v.Sperre);
        // A block handed out by another copy of this code (a module of its own) was
        // not counted here.
        v.InGebrauch -= std::min(v.InGebrauch, laenge);
        const std::size_t grenze = v.AktuelleGrenze();
        std::size_t behalten = v.Gehalten < grenze ? std::min(laenge, grenze - v.Gehalten) : 0;
        if (behalten > 0 && v.Anzahl == cVorratBereiche) {
            // No room for one more range: the smallest held one makes room if it
            // is smaller than this block.
            int kleinster = 0;
            for (int i = 1; i < v.Anzahl; ++i)
                if (v.Bereiche[i].Laenge < v.Bereiche[kleinster].Laenge) kleinster = i;
            if (v.Bereiche[kleinster].Laenge < behalten) {
                munmap(reinterpret_cast<void*>(v.Bereiche[kleinster].Anfang),
                       v.Bereiche[kleinster].Laenge);
                v.Entferne(kleinster);
            } else {
                behalten = 0;
            }
        }
        const auto anfang = reinterpret_cast<std::uintptr_t>(p);
        if (behalten < laenge)
            munmap(reinterpret_cast<void*>(anfang + behalten), laenge - behalten);
        if (behalten > 0) {
#ifdef MADV_FREE
            // Held, not owned: when memory runs short the system may take the pages
            // back (they come back cleared); until then they are reused without a fault.
            madvise(p, behalten, MADV_FREE);
#endif
            v.Bereiche[v.Anzahl++] = TBereich{anfang, behalten};
            v.Gehalten += behalten;
        }
        if (v.InGebrauch == 0) {
            // A piece of work has given back all its tables: keep no more than it
            // had in use at once, so a smaller one after it lets the rest go.
            v.Kuerze(v.Hochstand);
            v.Hochstand = 0;
        }
        return;
    }
#else
    (void)Groesse;
#endif
    std::free(p);
}

void* WachseSpeicher(void* p, std::size_t Alt, std::size_t Neu, std::size_t Erhalten) {
#ifdef KV_EIGENE_BLOECKE
    if (p != nullptr && Alt >= cGrosserBlock) {
        // The old pages move into the front of a new block, the rest of it from
        // held pages: nothing is copied and no page is cleared a second time.
        const std::size_t alt = SpeicherKapazitaet(Alt);
        const std::size_t neu = SpeicherKapazitaet(Neu);
        std::lock_guard<std::mutex> sperre(gVorrat.Sperre);
        // Held pages first, so that p stays as it is until its pages move.
        auto* ziel = static_cast<unsigned char*>(NeuerBlock(neu));
        if (!FuelleAusVorrat(gVorrat, reinterpret_cast<std::uintptr_t>(ziel), alt, neu)) {
            munmap(ziel, neu); // part of it may be unmapped already
            ziel = static_cast<unsigned char*>(NeuerBlock(neu));
        }
        if (mremap(p, alt, alt, MREMAP_MAYMOVE | MREMAP_FIXED, ziel) == MAP_FAILED) {
            // The failed move may have unmapped part of the new block; p is as it
            // was. Its bytes are copied into a fresh one.
            munmap(ziel, neu);
            ziel = static_cast<unsigned char*>(NeuerBlock(neu));
            std::memcpy(ziel, p, std::min(Erhalten, Alt));
            munmap(p, alt);
        }
        madvise(ziel, neu, MADV_HUGEPAGE);
        Vermerke(gVorrat, neu - alt);
        return ziel;
    }
#endif
    void* neu = HoleSpeicher(Neu);
    if (Erhalten > 0) std::memcpy(neu, p, std::min(Erhalten, Alt));
    GibSpeicher(p, Alt);
    return neu;
}

TSpeicherVorrat SpeicherVorrat() {
    TSpeicherVorrat s;
#ifdef KV_EIGENE_BLOECKE
    std::lock_guard<std::mutex> sperre(gVorrat.Sperre);
    s.Gehalten = gVorrat.Gehalten;
    s.Bereiche = gVorrat.Anzahl;
    s.InGebrauch = gVorrat.InGebrauch;
    s.Grenze = gVorrat.AktuelleGrenze();
#endif
    return s;
}

std::size_t SetzeSpeicherVorratGrenze(std::size_t Grenze) {
#ifdef KV_EIGENE_BLOECKE
    std::lock_guard<std::mutex> sperre(gVorrat.Sperre);
    const std::size_t alt = gVorrat.AktuelleGrenze();
    gVorrat.Grenze = Grenze / cGrosseSeite * cGrosseSeite;
    gVorrat.Kuerze(gVorrat.Grenze);
    return alt;
#else
    (void)Grenze;
    return 0;
#endif
}

} // namespace kv
