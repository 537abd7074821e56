// Polygon building, point location and insertion with intersection on generated
// parcel maps, side by side with GEOS on the same input. The 1,000,000-parcel cases
// take minutes; leave them out with --benchmark_filter=-/1000000.
#include "tests/geometry_geos/ParzellenKarte.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <random>

using namespace kv;
using namespace kv::geostest;

namespace {

// One map per size for the whole run.
const TParzellenKarte& Karte(std::int64_t parzellen) {
    static std::map<std::int64_t, TParzellenKarte> karten;
    auto it = karten.find(parzellen);
    if (it == karten.end()) {
        const int n = static_cast<int>(std::lround(std::sqrt(static_cast<double>(parzellen))));
        it = karten.emplace(parzellen, ErzeugeParzellenKarte(n, n)).first;
    }
    return it->second;
}

void Groessen(benchmark::internal::Benchmark* b) {
    b->Arg(10000)
        ->Arg(90000)
        ->Arg(1000000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(1);
}

void BM_BildePolygon(benchmark::State& state) {
    const TParzellenKarte& karte = Karte(state.range(0));
    TPunktArray punkte(sizeof(TPunktArrayPunkt), 10000, 0.001);
    auto vektoren = LadeStrecken(karte, punkte, 0);
    for (auto _ : state) {
        TPolyArray polys(sizeof(TPolyArrayPoly), 10000);
        vektoren->BildePolygon(&polys, /*ResetFlag=*/true, /*BereinigeBogen=*/false,
                               /*OpenGIS=*/false,
                               /*BereinigeFliegende=*/2, /*PruefeAufSchnittPunkt=*/false);
        state.counters["faces"] = polys.ArrayGr();
        polys.SetPunktArray(nullptr);
        polys.SetBogenTab(nullptr);
    }
    state.counters["segments"] = vektoren->ArrayGr();
}
BENCHMARK(BM_BildePolygon)->Apply(Groessen);

void BM_GeosPolygonize(benchmark::State& state) {
    const TParzellenKarte& karte = Karte(state.range(0));
    TGeos geos;
    std::vector<GEOSGeometry*> linien;
    for (const auto& s : karte.Strecken) linien.push_back(geos.Linie(s));
    for (auto _ : state) {
        GEOSGeometry* faces =
            GEOSPolygonize_r(*geos, linien.data(), static_cast<unsigned>(linien.size()));
        state.counters["faces"] = GEOSGetNumGeometries_r(*geos, faces);
        GEOSGeom_destroy_r(*geos, faces);
    }
    for (auto* l : linien) GEOSGeom_destroy_r(*geos, l);
}
BENCHMARK(BM_GeosPolygonize)->Apply(Groessen);

// Inserting the map's segments with snapping, splitting and intersection (mode 3).
void BM_VektorEinbauenArt3(benchmark::State& state) {
    const TParzellenKarte& karte = Karte(state.range(0));
    for (auto _ : state) {
        TPunktArray punkte(sizeof(TPunktArrayPunkt), 10000, 0.001);
        auto vektoren = LadeStrecken(karte, punkte, 3);
        state.counters["segments"] = vektoren->ArrayGr();
    }
}
BENCHMARK(BM_VektorEinbauenArt3)->Apply(Groessen);

void BM_GeosNode(benchmark::State& state) {
    const TParzellenKarte& karte = Karte(state.range(0));
    TGeos geos;
    for (auto _ : state) {
        GEOSGeometry* geknotet = geos.Knote(karte);
        state.counters["lines"] = GEOSGetNumGeometries_r(*geos, geknotet);
        GEOSGeom_destroy_r(*geos, geknotet);
    }
}
BENCHMARK(BM_GeosNode)->Apply(Groessen);

// Locating 1,000,000 random points in the 90,000-parcel map.
constexpr int cOrte = 1000000;

std::vector<std::pair<double, double>> Orte(const TParzellenKarte& karte) {
    std::mt19937 zufall(11);
    std::uniform_real_distribution<double> r(karte.RechtsMin, karte.RechtsMax),
        h(karte.HochMin, karte.HochMax);
    std::vector<std::pair<double, double>> orte(cOrte);
    for (auto& o : orte) o = {r(zufall), h(zufall)};
    return orte;
}

void BM_Suche(benchmark::State& state) {
    const TParzellenKarte& karte = Karte(90000);
    const auto orte = Orte(karte);
    TPunktArray punkte(sizeof(TPunktArrayPunkt), 10000, 0.001);
    auto vektoren = LadeStrecken(karte, punkte, 0);
    TPolyArray polys(sizeof(TPolyArrayPoly), 10000);
    vektoren->BildePolygon(&polys, /*ResetFlag=*/true, /*BereinigeBogen=*/false, /*OpenGIS=*/false,
                           /*BereinigeFliegende=*/2, /*PruefeAufSchnittPunkt=*/false);
    const bool serie = state.range(0) != 0;
    for (auto _ : state) {
        std::unique_ptr<TPolyArray::TSuchSerie> s;
        if (serie) s = std::make_unique<TPolyArray::TSuchSerie>(polys);
        long treffer = 0;
        for (const auto& [r, h] : orte) treffer += polys.Suche(r, h, false) > 0;
        state.counters["found"] = static_cast<double>(treffer);
    }
    polys.SetPunktArray(nullptr);
    polys.SetBogenTab(nullptr);
}
// 0: the scan of the easting index; 1: inside a search series.
BENCHMARK(BM_Suche)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GeosSTRtreeSuche(benchmark::State& state) {
    const TParzellenKarte& karte = Karte(90000);
    const auto orte = Orte(karte);
    TGeos geos;
    GEOSGeometry* faces = geos.Polygonisiere(karte);
    {
        TGeosSuche suche(geos, faces);
        for (auto _ : state) {
            long treffer = 0;
            for (const auto& [r, h] : orte) treffer += suche.Suche(r, h) >= 0;
            state.counters["found"] = static_cast<double>(treffer);
        }
    }
    GEOSGeom_destroy_r(*geos, faces);
}
BENCHMARK(BM_GeosSTRtreeSuche)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
