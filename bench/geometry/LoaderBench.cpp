// Extent of a host geometry: BerechneGeometrieMBR on parcels of typical size, read
// from the stand-in host's geometry objects through their automation interfaces.
#include "geometry/ComLoaderStruktur.h"
#include "simhost/ComGeometry.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

// An irregular parcel of n vertices (first repeated) in national grid coordinates.
std::vector<sim::Point3> Parzelle(int n, double x, double y, double r, unsigned Saat) {
    std::mt19937 zufall(Saat);
    std::uniform_real_distribution<double> faktor(0.7, 1.0);
    std::vector<sim::Point3> p;
    for (int i = 0; i < n; ++i) {
        const double w = 2 * std::numbers::pi * i / n;
        const double ri = r * faktor(zufall);
        p.push_back({x + ri * std::cos(w), y + ri * std::sin(w), 0});
    }
    p.push_back(p.front());
    return p;
}

void Miss(benchmark::State& state, const sim::Geometry& g) {
    const ole::Dispatch Objekt(sim::MakeGeometryObject(g));
    double r0 = 0, h0 = 0, r1 = 0, h1 = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kv::BerechneGeometrieMBR(Objekt, r0, h0, r1, h1));
        benchmark::ClobberMemory();
    }
}

void BM_BerechneGeometrieMBR_Polygon(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Miss(state, sim::MakePolygon(Parzelle(n, -35210.0, 5262480.0, 25.0, 7)));
}
BENCHMARK(BM_BerechneGeometrieMBR_Polygon)->Arg(5)->Arg(20)->Arg(50)->Unit(benchmark::kMicrosecond);

// A parcel with a building cut out: 30 outer and 8 hole vertices.
void BM_BerechneGeometrieMBR_BoundaryMitLoch(benchmark::State& state) {
    Miss(state, sim::MakeBoundary(sim::MakePolygon(Parzelle(30, -35210.0, 5262480.0, 25.0, 7)),
                                  {sim::MakePolygon(Parzelle(8, -35210.0, 5262480.0, 5.0, 8))}));
}
BENCHMARK(BM_BerechneGeometrieMBR_BoundaryMitLoch)->Unit(benchmark::kMicrosecond);

} // namespace
