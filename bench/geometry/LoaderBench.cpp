// Extent of a host geometry: BerechneGeometrieMBR on parcels of typical size, read
// from the stand-in host's geometry objects through their automation interfaces, side by
// side with GEOS reading the same parcel from WKB and taking its envelope.
#include "geometry/ComLoaderStruktur.h"
#include "simhost/ComGeometry.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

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

// The peer: the same parcel as WKB, read by GEOS, its extent taken, freed again.
void BM_GeosWkbEnvelope_Polygon(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    GEOSContextHandle_t ctx = GEOS_init_r();
    const std::vector<sim::Point3> p = Parzelle(n, -35210.0, 5262480.0, 25.0, 7);
    GEOSCoordSequence* folge = GEOSCoordSeq_create_r(ctx, static_cast<unsigned>(p.size()), 2);
    for (unsigned i = 0; i < p.size(); ++i) GEOSCoordSeq_setXY_r(ctx, folge, i, p[i].X, p[i].Y);
    GEOSGeometry* polygon =
        GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, folge), nullptr, 0);
    GEOSWKBWriter* schreiber = GEOSWKBWriter_create_r(ctx);
    size_t groesse = 0;
    unsigned char* wkb = GEOSWKBWriter_write_r(ctx, schreiber, polygon, &groesse);
    GEOSWKBReader* leser = GEOSWKBReader_create_r(ctx);
    double r0 = 0, h0 = 0, r1 = 0, h1 = 0;
    for (auto _ : state) {
        GEOSGeometry* g = GEOSWKBReader_read_r(ctx, leser, wkb, groesse);
        benchmark::DoNotOptimize(GEOSGeom_getExtent_r(ctx, g, &r0, &h0, &r1, &h1));
        GEOSGeom_destroy_r(ctx, g);
        benchmark::ClobberMemory();
    }
    GEOSWKBReader_destroy_r(ctx, leser);
    GEOSFree_r(ctx, wkb);
    GEOSWKBWriter_destroy_r(ctx, schreiber);
    GEOSGeom_destroy_r(ctx, polygon);
    GEOS_finish_r(ctx);
}
BENCHMARK(BM_GeosWkbEnvelope_Polygon)->Arg(5)->Arg(20)->Arg(50)->Unit(benchmark::kMicrosecond);

} // namespace
