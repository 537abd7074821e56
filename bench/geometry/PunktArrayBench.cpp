// Point array: inserting n distinct points in random order, and looking up n points.
#include "geometry/PunktArray.h"
#include "geometry/StrukturHeader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

struct Paar {
    double r, h;
};

// n distinct points of a national grid, in random order: one per square metre of
// a square field, moved by up to 0.3 m, so that no two lie within the snap tolerance.
const std::vector<Paar>& Punkte(std::size_t n) {
    static std::vector<Paar> punkte;
    if (punkte.size() == n) return punkte;
    std::mt19937 zufall(31);
    std::uniform_real_distribution<double> versatz(-0.3, 0.3);
    const auto seite = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n))));
    punkte.clear();
    for (std::size_t i = 0; i < n; ++i)
        punkte.push_back({450000.0 + static_cast<double>(i % seite) + versatz(zufall),
                          5200000.0 + static_cast<double>(i / seite) + versatz(zufall)});
    std::shuffle(punkte.begin(), punkte.end(), zufall);
    return punkte;
}

// Block size 1000, snap tolerance 0.01.
void Fuelle(kv::TPunktArray& a, const std::vector<Paar>& punkte) {
    for (const auto& p : punkte) a.InsertRechtsHoch(p.r, p.h);
}

void BM_PunktArrayInsert(benchmark::State& state) {
    const auto& punkte = Punkte(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        kv::TPunktArray a(sizeof(kv::TPunktArrayPunkt), 1000, 0.01);
        Fuelle(a, punkte);
        benchmark::DoNotOptimize(a.ArrayGr());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Looks up every stored point 0.003 m away from where it lies, so that each
// lookup snaps within the tolerance.
void BM_PunktArraySuche(benchmark::State& state) {
    const auto& punkte = Punkte(static_cast<std::size_t>(state.range(0)));
    kv::TPunktArray a(sizeof(kv::TPunktArrayPunkt), 1000, 0.01);
    Fuelle(a, punkte);
    std::vector<Paar> gesucht(punkte);
    std::shuffle(gesucht.begin(), gesucht.end(), std::mt19937(7));
    for (auto _ : state) {
        long long summe = 0;
        for (const auto& p : gesucht) summe += a.Suche(p.r + 0.003, p.h - 0.003);
        benchmark::DoNotOptimize(summe);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Easting index of a grid's segments: range(0) columns of range(1) entries with
// one easting each, filled in random order as during insertion; then every column
// is searched in random order (the run of equal keys found from both ends).
void BM_RechtsIndexSpalten(benchmark::State& state) {
    const auto spalten = static_cast<int>(state.range(0));
    const auto tiefe = static_cast<int>(state.range(1));
    std::vector<double> keys;
    for (int s = 0; s < spalten; ++s)
        for (int i = 0; i < tiefe; ++i) keys.push_back(450000.0 + 20.0 * s);
    std::mt19937 zufall(5);
    std::shuffle(keys.begin(), keys.end(), zufall);
    kv::TRechtsIndex index(1000);
    int naechster = 0;
    for (const double k : keys) {
        int unter = 0;
        index.InsertAtIndex(kv::TRechtsIndexEintrag{++naechster, k, 0},
                            std::abs(index.SucheDoubleUnter(k, unter)));
    }
    std::shuffle(keys.begin(), keys.end(), zufall);
    keys.resize(std::min<std::size_t>(keys.size(), 200000));
    for (auto _ : state) {
        long long summe = 0;
        for (const double k : keys) {
            int unter = 0;
            summe += index.SucheDoubleUnter(k, unter) + unter;
        }
        benchmark::DoNotOptimize(summe);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(keys.size()));
}

} // namespace

BENCHMARK(BM_PunktArrayInsert)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PunktArraySuche)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RechtsIndexSpalten)
    ->Args({300, 740})
    ->Args({1000, 740})
    ->Args({20000, 11})
    ->Unit(benchmark::kMillisecond);
