// Polygon building, point location and insertion with intersection on generated
// parcel maps, side by side with GEOS on the same input. The 1,000,000-parcel cases
// take minutes; leave them out with --benchmark_filter=-/1000000.
//
// Map kinds (second argument where there is one): 0 axis-aligned squares (whole
// columns share one easting), 1 jittered squares, 2 a real-looking map of blocks
// along streets. Compare BM_Einbau3UndFlaechen with BM_GeosPolygonizeKarte
// (GEOSPolygonize nodes and builds faces, so insertion is counted on our side),
// BM_Einbau3Karte with BM_GeosNodeKarte, BM_BildePolygon (faces of the noded
// jittered map) with BM_GeosPolygonizeKarte/N/1, and BM_KreuzendeLinien with
// BM_GeosNodeKreuzendeLinien (n lines each way, n * n crossings).
#include "tests/geometry_geos/ParzellenKarte.h"

#include "geometry/Speicher.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <random>

#include <sys/resource.h>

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

// One map per size and kind for the whole run.
const TParzellenKarte& Karte(std::int64_t parzellen, std::int64_t art) {
    if (art == 1) return Karte(parzellen);
    static std::map<std::pair<std::int64_t, std::int64_t>, TParzellenKarte> karten;
    auto it = karten.find({parzellen, art});
    if (it == karten.end()) {
        const int n = static_cast<int>(std::lround(std::sqrt(static_cast<double>(parzellen))));
        it = karten
                 .emplace(std::pair{parzellen, art},
                          art == 0 ? ErzeugeParzellenKarte(n, n, 42, 0)
                                   : ErzeugeStadtKarte(static_cast<int>(parzellen)))
                 .first;
    }
    return it->second;
}

// Minor page faults and system CPU time of one benchmark run, as counters: the
// pages a run takes fresh from the kernel (and clears) show here, not in user time.
// With interleaved repetitions, "run" is the place of this one among the runs of
// the process, so that a slow repetition can be matched with what ran before it.
class TSeitenZaehler {
public:
    explicit TSeitenZaehler(benchmark::State& state) : FState(state) {
        static int laeufe = 0;
        FState.counters["run"] = ++laeufe;
        getrusage(RUSAGE_SELF, &FAnfang);
    }
    ~TSeitenZaehler() {
        rusage ende{};
        getrusage(RUSAGE_SELF, &ende);
        const auto sekunden = [](const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; };
        FState.counters["minflt"] = static_cast<double>(ende.ru_minflt - FAnfang.ru_minflt);
        FState.counters["sys_s"] = sekunden(ende.ru_stime) - sekunden(FAnfang.ru_stime);
        FState.counters["held_MB"] = static_cast<double>(SpeicherVorrat().Gehalten >> 20);
    }

private:
    benchmark::State& FState;
    rusage FAnfang{};
};

void GroessenUndArten(benchmark::internal::Benchmark* b) {
    for (std::int64_t art : {0, 1, 2})
        for (std::int64_t n : {10000, 90000, 1000000}) b->Args({n, art});
    b->Unit(benchmark::kMillisecond)->Iterations(1);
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

// Insertion in mode 3 and the faces built from it: what GEOSPolygonize does.
void BM_Einbau3UndFlaechen(benchmark::State& state) {
    const TParzellenKarte& karte = Karte(state.range(0), state.range(1));
    TSeitenZaehler zaehler(state);
    for (auto _ : state) {
        TPunktArray punkte(sizeof(TPunktArrayPunkt), 10000, 0.001);
        auto vektoren = LadeStrecken(karte, punkte, 3);
        TPolyArray polys(sizeof(TPolyArrayPoly), 10000);
        vektoren->BildePolygon(&polys, /*ResetFlag=*/true, /*BereinigeBogen=*/false,
                               /*OpenGIS=*/false,
                               /*BereinigeFliegende=*/2, /*PruefeAufSchnittPunkt=*/false);
        state.counters["faces"] = polys.ArrayGr();
        state.counters["segments"] = vektoren->ArrayGr();
        polys.SetPunktArray(nullptr);
        polys.SetBogenTab(nullptr);
    }
}
BENCHMARK(BM_Einbau3UndFlaechen)->Apply(GroessenUndArten);

void BM_GeosPolygonizeKarte(benchmark::State& state) {
    const TParzellenKarte& karte = Karte(state.range(0), state.range(1));
    TGeos geos;
    std::vector<GEOSGeometry*> linien;
    for (const auto& s : karte.Strecken) linien.push_back(geos.Linie(s));
    {
        TSeitenZaehler zaehler(state);
        for (auto _ : state) {
            GEOSGeometry* faces =
                GEOSPolygonize_r(*geos, linien.data(), static_cast<unsigned>(linien.size()));
            state.counters["faces"] = GEOSGetNumGeometries_r(*geos, faces);
            GEOSGeom_destroy_r(*geos, faces);
        }
    }
    for (auto* l : linien) GEOSGeom_destroy_r(*geos, l);
}
BENCHMARK(BM_GeosPolygonizeKarte)->Apply(GroessenUndArten);

// Inserting the given linework in the given mode, and the peer's noding of it.
void Einbau(benchmark::State& state, const std::vector<TStrecke>& strecken, int Art) {
    for (auto _ : state) {
        TPunktArray punkte(sizeof(TPunktArrayPunkt), 10000, 0.001);
        auto vektoren = LadeStrecken(strecken, punkte, Art);
        state.counters["segments"] = vektoren->ArrayGr();
    }
}
void GeosKnoten(benchmark::State& state, const std::vector<TStrecke>& strecken) {
    TGeos geos;
    for (auto _ : state) {
        GEOSGeometry* geknotet = geos.Knote(strecken);
        state.counters["lines"] = GEOSGetNumGeometries_r(*geos, geknotet);
        GEOSGeom_destroy_r(*geos, geknotet);
    }
}

void BM_Einbau3Karte(benchmark::State& state) {
    Einbau(state, Karte(state.range(0), state.range(1)).Strecken, 3);
}
BENCHMARK(BM_Einbau3Karte)->Apply(GroessenUndArten);

void BM_GeosNodeKarte(benchmark::State& state) {
    GeosKnoten(state, Karte(state.range(0), state.range(1)).Strecken);
}
BENCHMARK(BM_GeosNodeKarte)->Apply(GroessenUndArten);

// n long lines each way: 50 x 50 = 2,500 crossings up to 300 x 300 = 90,000.
// Second argument 1: every line slightly tilted. The first crossing in the order of
// the easting index then lies at an end of each new line, every split leaves all
// other crossings to the next search, and the work grows with n^3 by the rule that
// fixes the order of splitting.
void Linien2(benchmark::internal::Benchmark* b) {
    for (std::int64_t schraeg : {0, 1})
        for (std::int64_t n : {50, 100, 200, 300}) b->Args({n, schraeg});
    b->Unit(benchmark::kMillisecond);
}

// The crossing lines of one case.
std::vector<TStrecke> Linien(const benchmark::State& state) {
    return ErzeugeKreuzendeLinien(static_cast<int>(state.range(0)), 5, state.range(1) != 0);
}

void BM_KreuzendeLinien(benchmark::State& state) {
    Einbau(state, Linien(state), 1);
}
BENCHMARK(BM_KreuzendeLinien)->Apply(Linien2);

void BM_GeosNodeKreuzendeLinien(benchmark::State& state) {
    GeosKnoten(state, Linien(state));
}
BENCHMARK(BM_GeosNodeKreuzendeLinien)->Apply(Linien2);

// Locating 1,000,000 random points in the maps of 90,000 and 1,000,000 parcels.
constexpr int cOrte = 1000000;

std::vector<std::pair<double, double>> Orte(const TParzellenKarte& karte) {
    std::mt19937 zufall(11);
    std::uniform_real_distribution<double> r(karte.RechtsMin, karte.RechtsMax),
        h(karte.HochMin, karte.HochMax);
    std::vector<std::pair<double, double>> orte(cOrte);
    for (auto& o : orte) o = {r(zufall), h(zufall)};
    return orte;
}

// The faces of one map, built once per size for the whole run.
const TPolyArray& Flaechen(std::int64_t parzellen) {
    struct TFlaechen {
        TPunktArray Punkte{sizeof(TPunktArrayPunkt), 10000, 0.001};
        std::unique_ptr<TVektorArray> Vektoren;
        TPolyArray Polys{sizeof(TPolyArrayPoly), 10000};
    };
    static std::map<std::int64_t, std::unique_ptr<TFlaechen>> alle;
    auto& f = alle[parzellen];
    if (!f) {
        f = std::make_unique<TFlaechen>();
        f->Vektoren = LadeStrecken(Karte(parzellen), f->Punkte, 0);
        f->Vektoren->BildePolygon(&f->Polys, /*ResetFlag=*/true, /*BereinigeBogen=*/false,
                                  /*OpenGIS=*/false, /*BereinigeFliegende=*/2,
                                  /*PruefeAufSchnittPunkt=*/false);
    }
    return f->Polys;
}

// Arguments: parcels; 0 the scan of the easting index, 1 inside a search series, 2 inside
// a search series with the rings copied. Warm, as the peer: the series is made before
// the measured pass (its making is reported as series_ms).
void BM_Suche(benchmark::State& state) {
    const auto orte = Orte(Karte(state.range(0)));
    auto& polys = const_cast<TPolyArray&>(Flaechen(state.range(0)));
    const int art = static_cast<int>(state.range(1));
    const auto anfang = std::chrono::steady_clock::now();
    std::unique_ptr<TPolyArray::TSuchSerie> s;
    if (art > 0) s = std::make_unique<TPolyArray::TSuchSerie>(polys, art == 2);
    const double serieMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - anfang)
            .count();
    for (auto _ : state) {
        long treffer = 0;
        for (const auto& [r, h] : orte) treffer += polys.Suche(r, h, false) > 0;
        state.counters["found"] = static_cast<double>(treffer);
    }
    state.counters["series_ms"] = serieMs;
}
// The scan visits every index entry east of the point: only the smaller map.
BENCHMARK(BM_Suche)
    ->Args({90000, 0})
    ->Args({90000, 1})
    ->Args({90000, 2})
    ->Args({1000000, 1})
    ->Args({1000000, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The peer: prepared polygons in an STR tree. Warm: one pass over the points before
// the measured one builds the tree and every polygon's prepared index.
void BM_GeosSTRtreeSuche(benchmark::State& state) {
    const TParzellenKarte& karte = Karte(state.range(0));
    const auto orte = Orte(karte);
    TGeos geos;
    GEOSGeometry* faces = geos.Polygonisiere(karte);
    {
        TGeosSuche suche(geos, faces);
        for (const auto& [r, h] : orte) benchmark::DoNotOptimize(suche.Suche(r, h));
        for (auto _ : state) {
            long treffer = 0;
            for (const auto& [r, h] : orte) treffer += suche.Suche(r, h) >= 0;
            state.counters["found"] = static_cast<double>(treffer);
        }
    }
    GEOSGeom_destroy_r(*geos, faces);
}
BENCHMARK(BM_GeosSTRtreeSuche)
    ->Arg(90000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
