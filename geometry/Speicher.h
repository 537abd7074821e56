#pragma once
// Memory for the large tables of the geometry engine. A block from cGrosserBlock
// bytes on is mapped on its own, aligned to the system's large pages and advised
// to use them, so that filling a table of millions of entries costs a few page
// faults instead of one per small page; smaller blocks come from the heap.
// Large blocks given back are held for the next ones (up to a bound, see
// SpeicherVorrat), so that a table built again does not fault and clear its
// pages again.
#include <cstddef>
#include <new>
#include <vector>

namespace kv {

// From this size on a block is mapped on its own, in whole large pages.
constexpr std::size_t cGrosserBlock = std::size_t{512} << 10;
constexpr std::size_t cGrosseSeite = std::size_t{2} << 20;

// Bytes, at least Groesse; throws std::bad_alloc. Give it back with
// GibSpeicher(p, Groesse), with the same Groesse.
void* HoleSpeicher(std::size_t Groesse);
void GibSpeicher(void* p, std::size_t Groesse) noexcept;
// Bytes a block of Groesse actually takes (its mapping, for a large one).
std::size_t SpeicherKapazitaet(std::size_t Groesse);
// Block p of Alt bytes (from HoleSpeicher, or null with Alt 0) grown to Neu > Alt
// bytes, its first Erhalten bytes kept; p is given back. A large block moves its
// pages instead of copying them. Throws std::bad_alloc, p then unchanged.
void* WachseSpeicher(void* p, std::size_t Alt, std::size_t Neu, std::size_t Erhalten);

// The large blocks held for reuse. A process holds at most Grenze bytes, and once
// every large block is given back, no more than were in use at once since the
// last time none was. Under the address sanitizer and off Linux nothing is held
// (every field 0).
struct TSpeicherVorrat {
    std::size_t Gehalten = 0;   // bytes held, mapped and ready
    int Bereiche = 0;           // in so many ranges
    std::size_t InGebrauch = 0; // bytes of large blocks handed out
    std::size_t Grenze = 0;
};
TSpeicherVorrat SpeicherVorrat();
// At most so many ranges are held; the smallest go first.
constexpr int cVorratBereiche = 64;
// Sets the most bytes held (whole large pages) and lets go of what is beyond it;
// returns the former bound. 0 holds nothing.
std::size_t SetzeSpeicherVorratGrenze(std::size_t Grenze);

// Allocator of the engine's large std::vectors.
template <class T> struct TSpeicherAllokator {
    using value_type = T;
    TSpeicherAllokator() = default;
    template <class U> TSpeicherAllokator(const TSpeicherAllokator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(HoleSpeicher(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { GibSpeicher(p, n * sizeof(T)); }
    template <class U> bool operator==(const TSpeicherAllokator<U>&) const noexcept { return true; }
};

template <class T> using TGrossVektor = std::vector<T, TSpeicherAllokator<T>>;

} // namespace kv
