// Throughput of the grid transformation, in coordinate pairs per second: single calls, and
// 1M pairs through the batch call side by side with PROJ's proj_trans_generic on the same
// pairs (the same EPSG systems), the batch call on two threads and on one, and one call per
// pair. Compare CPU times: it is the process's CPU time, both threads of the batch call
// included.
#include "geometry/Geometrie.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

struct Paar {
    double r, h;
};

// Random points over Austria, given in system code.
std::vector<Paar> Punkte(std::uint8_t code, size_t n) {
    std::mt19937 zufall(47);
    std::uniform_real_distribution<double> breite(46.4, 49.0), laenge(27.2, 34.8);
    std::vector<Paar> p(n);
    for (Paar& q : p) kv::GeographischZuSystem(breite(zufall), laenge(zufall), code, q.r, q.h);
    return p;
}

void BM_TransformiereKoordinate(benchmark::State& state) {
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

constexpr std::size_t cMillion = 1000000;

// 1M random pairs over Austria in system code, made once per code.
const std::vector<Paar>& MillionPunkte(std::uint8_t code) {
    static std::map<int, std::vector<Paar>> punkte;
    auto [it, neu] = punkte.try_emplace(code);
    if (neu) it->second = Punkte(code, cMillion);
    return it->second;
}

// The EPSG system behind a Gauss-Krueger or Lambert code (their northings agree with ours).
const char* Epsg(std::uint8_t code) {
    switch (code) {
    case 28: return "EPSG:31254";
    case 31: return "EPSG:31255";
    case 34: return "EPSG:31256";
    default: return "EPSG:31287";
    }
}

struct Spalten {
    std::vector<double> r, h;
    explicit Spalten(const std::vector<Paar>& p) : r(p.size()), h(p.size()) {
        for (std::size_t i = 0; i < p.size(); ++i) {
            r[i] = p[i].r;
            h[i] = p[i].h;
        }
    }
};

void BM_Million_TransformiereKoordinaten(benchmark::State& state) {
    const auto von = static_cast<std::uint8_t>(state.range(0));
    const auto nach = static_cast<std::uint8_t>(state.range(1));
    const Spalten ein(MillionPunkte(von));
    std::vector<double> r(cMillion), h(cMillion);
    for (auto _ : state) {
        kv::TransformiereKoordinaten(ein.r.data(), ein.h.data(), r.data(), h.data(), cMillion, von,
                                     3, nach);
        benchmark::DoNotOptimize(r.data());
        benchmark::DoNotOptimize(h.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * cMillion);
}

// The batch call on one thread: the same pairs in pieces below the size at which it takes
// a second thread.
void BM_Million_TransformiereKoordinatenEinFaden(benchmark::State& state) {
    const auto von = static_cast<std::uint8_t>(state.range(0));
    const auto nach = static_cast<std::uint8_t>(state.range(1));
    const Spalten ein(MillionPunkte(von));
    std::vector<double> r(cMillion), h(cMillion);
    constexpr std::size_t cStueck = 10000;
    for (auto _ : state) {
        for (std::size_t i = 0; i < cMillion; i += cStueck)
            kv::TransformiereKoordinaten(ein.r.data() + i, ein.h.data() + i, r.data() + i,
                                         h.data() + i, std::min(cStueck, cMillion - i), von, 3,
                                         nach);
        benchmark::DoNotOptimize(r.data());
        benchmark::DoNotOptimize(h.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * cMillion);
}

// The same pairs one call at a time on one thread.
void BM_Million_TransformiereKoordinate(benchmark::State& state) {
    const auto von = static_cast<std::uint8_t>(state.range(0));
    const auto nach = static_cast<std::uint8_t>(state.range(1));
    const std::vector<Paar>& ein = MillionPunkte(von);
    std::vector<Paar> aus(cMillion);
    for (auto _ : state) {
        for (std::size_t i = 0; i < cMillion; ++i) {
            aus[i] = ein[i];
            kv::TransformiereKoordinate(aus[i].r, aus[i].h, von, 3, nach);
        }
        benchmark::DoNotOptimize(aus.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * cMillion);
}

void BM_Million_ProjTransGeneric(benchmark::State& state) {
    const auto von = static_cast<std::uint8_t>(state.range(0));
    const auto nach = static_cast<std::uint8_t>(state.range(1));
    const Spalten ein(MillionPunkte(von));
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* roh = proj_create_crs_to_crs(ctx, Epsg(von), Epsg(nach), nullptr);
    PJ* op = roh ? proj_normalize_for_visualization(ctx, roh) : nullptr;
    proj_destroy(roh);
    if (!op) {
        proj_context_destroy(ctx);
        state.SkipWithError("PROJ knows no such operation");
        return;
    }
    Spalten arbeit = ein;
    for (auto _ : state) {
        state.PauseTiming();
        arbeit = ein;
        state.ResumeTiming();
        proj_trans_generic(op, PJ_FWD, arbeit.r.data(), sizeof(double), cMillion, arbeit.h.data(),
                           sizeof(double), cMillion, nullptr, 0, 0, nullptr, 0, 0);
        benchmark::ClobberMemory();
    }
    // Like for like: PROJ and we compute the same pairs (the series differ by centimetres).
    double r = ein.r[0], h = ein.h[0];
    kv::TransformiereKoordinate(r, h, von, 3, nach);
    if (!(std::fabs(r - arbeit.r[0]) < 0.5 && std::fabs(h - arbeit.h[0]) < 0.5))
        state.SkipWithError("PROJ and TransformiereKoordinate disagree");
    proj_destroy(op);
    proj_context_destroy(ctx);
    state.SetItemsProcessed(state.iterations() * cMillion);
}

// Interleaved per direction, so that a change of the machine's load hits both sides.
void MillionArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"von", "nach"})->Args({31, 47})->Args({47, 31})->Args({28, 31});
    b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}
BENCHMARK(BM_Million_ProjTransGeneric)->Apply(MillionArgs);
BENCHMARK(BM_Million_TransformiereKoordinaten)->Apply(MillionArgs);
BENCHMARK(BM_Million_TransformiereKoordinatenEinFaden)->Apply(MillionArgs);
BENCHMARK(BM_Million_TransformiereKoordinate)->Apply(MillionArgs);

} // namespace
