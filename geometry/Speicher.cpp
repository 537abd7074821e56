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
#include <sys/mman.h>
#endif

namespace kv {

std::size_t SpeicherKapazitaet(std::size_t Groesse) {
#ifdef KV_EIGENE_BLOECKE
    if (Groesse >= cGrosserBlock) return (Groesse + cGrosseSeite - 1) / cGrosseSeite * cGrosseSeite;
#endif
    return Groesse;
}

void* HoleSpeicher(std::size_t Groesse) {
#ifdef KV_EIGENE_BLOECKE
    if (Groesse >= cGrosserBlock) {
        // Mapped one large page longer than needed, then trimmed to an aligned block.
        const std::size_t laenge = SpeicherKapazitaet(Groesse);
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
#endif
    void* p = std::malloc(Groesse == 0 ? 1 : Groesse);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void GibSpeicher(void* p, std::size_t Groesse) noexcept {
    if (p == nullptr) return;
#ifdef KV_EIGENE_BLOECKE
    if (Groesse >= cGrosserBlock) {
        munmap(p, SpeicherKapazitaet(Groesse));
        return;
    }
#endif
    std::free(p);
}

void* WachseSpeicher(void* p, std::size_t Alt, std::size_t Neu, std::size_t Erhalten) {
    void* neu = HoleSpeicher(Neu);
#ifdef KV_EIGENE_BLOECKE
    if (p != nullptr && Alt >= cGrosserBlock) {
        // The old pages move into the front of the new, aligned block (which mremap
        // replaces): nothing is copied and no page is cleared a second time.
        void* r = mremap(p, SpeicherKapazitaet(Alt), SpeicherKapazitaet(Alt),
                         MREMAP_MAYMOVE | MREMAP_FIXED, neu);
        if (r != MAP_FAILED) {
            madvise(neu, SpeicherKapazitaet(Neu), MADV_HUGEPAGE);
            return neu;
        }
        // The failed move may have unmapped part of the new block: take a fresh one.
        GibSpeicher(neu, Neu);
        neu = HoleSpeicher(Neu);
    }
#endif
    if (Erhalten > 0) std::memcpy(neu, p, std::min(Erhalten, Alt));
    GibSpeicher(p, Alt);
    return neu;
}

} // namespace kv
