// Throughput of the grid transformation, in coordinate pairs per second.
#include "geometry/Geometrie.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

struct Paar {
    double r, h;
};

// Random points over Austria, given in system code.
std::vector<Paar> Punkte(std::uint8_t code, size_t n)
{
    std::mt19937 zufall(47);
    std::uniform_real_distribution<double> breite(46.4, 49.0), laenge(27.2, 34.8);
    std::vector<Paar> p(n);
    for (Paar& q : p)
        kv::GeographischZuSystem(breite(zufall), laenge(zufall), code, q.r, q.h);
    return p;
}

void BM_TransformiereKoordinate(benchmark::State& state)
{
    const auto von = static_cast<std::uint8_t>(state.range(0));
    const auto nach = static_cast<std::uint8_t>(state.range(1));
    const std::vector<Paar> punkte = Punkte(von, 4096);
    size_t i = 0;
    for (auto _ : state) {
        double r = punkte[i].r, h = punkte[i].h;
        kv::TransformiereKoordinate(r, h, von, 3, nach);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(h);
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TransformiereKoordinate)
    ->ArgNames({"von", "nach"})
    ->Args({31, 34})
    ->Args({31, 47})
    ->Args({47, 31})
    ->Args({131, 28})
    ->Args({131, 31});

} // namespace
