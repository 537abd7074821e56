// Warehouse speed on generated municipalities of 100,000 and 1,000,000 parcels:
// the parcel search (filter on KG and NUMMER) and reading geometries into the model.
// The warehouses are generated once into $KV_BENCH_DIR (default /tmp) and reused.
#include "bench/BenchData.h"
#include "demo/DemoGenerator.h"

#include "simhost/data/Warehouse.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>

namespace {

struct Warehouse {
    std::unique_ptr<sim::Connection> Dkm;
    std::vector<std::pair<long long, std::string>> Samples; // (KG, NUMMER) of random parcels
    std::vector<long long> Kgs;
};

Warehouse& Get(int parcels) {
    static std::map<int, Warehouse> cache;
    auto it = cache.find(parcels);
    if (it != cache.end()) return it->second;
    const std::filesystem::path dir = kvbench::Municipality(parcels);
    Warehouse& w = cache[parcels];
    w.Dkm = sim::Connection::Open((dir / "dkm.gpkg").string(), "KVGDO.Access", true);
    auto rs = w.Dkm->OpenRecordset(kvbench::SampleParcels(1000));
    for (; !rs->Eof(); rs->MoveNext())
        w.Samples.emplace_back(std::get<long long>(rs->GetValue(0)),
                               std::get<std::string>(rs->GetValue(1)));
    for (rs = w.Dkm->OpenRecordset("SELECT KG FROM DKM_KAT_GEM"); !rs->Eof(); rs->MoveNext())
        w.Kgs.push_back(std::get<long long>(rs->GetValue(0)));
    return w;
}

// One parcel search as the search window runs it: the originating pipe's query with
// the filter on community and number (a LIKE pattern), every row read.
void BM_ParcelSearch(benchmark::State& state) {
    Warehouse& w = Get(static_cast<int>(state.range(0)));
    size_t i = 0, found = 0;
    for (auto _ : state) {
        auto& [kg, nr] = w.Samples[i++ % w.Samples.size()];
        auto rs = w.Dkm->OpenTable("DKM_GST",
                                   "KG = " + std::to_string(kg) + " AND NUMMER LIKE '" + nr + "'");
        for (; !rs->Eof(); rs->MoveNext()) ++found;
    }
    state.counters["rows/search"] = static_cast<double>(found) / state.iterations();
}
BENCHMARK(BM_ParcelSearch)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// A pattern search ("12*") within one community.
void BM_ParcelPatternSearch(benchmark::State& state) {
    Warehouse& w = Get(static_cast<int>(state.range(0)));
    size_t i = 0, found = 0;
    for (auto _ : state) {
        long long kg = w.Kgs[i++ % w.Kgs.size()];
        auto rs =
            w.Dkm->OpenTable("DKM_GST", "KG = " + std::to_string(kg) + " AND NUMMER LIKE '12*'");
        for (; !rs->Eof(); rs->MoveNext()) ++found;
    }
    state.counters["rows/search"] = static_cast<double>(found) / state.iterations();
}
BENCHMARK(BM_ParcelPatternSearch)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Every geometry of a recordset (all parcels of one community) into the geometry model.
void BM_ReadGeometries(benchmark::State& state) {
    Warehouse& w = Get(static_cast<int>(state.range(0)));
    size_t i = 0, vertices = 0, rows = 0;
    for (auto _ : state) {
        long long kg = w.Kgs[i++ % w.Kgs.size()];
        auto rs = w.Dkm->OpenTable("DKM_GST", "KG = " + std::to_string(kg));
        int g = rs->GeometryFieldIndex();
        for (; !rs->Eof(); rs->MoveNext()) {
            auto geometry = rs->GetGeometry(g);
            vertices += geometry->Points.size();
            ++rows;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(rows));
    state.counters["rows/recordset"] = static_cast<double>(rows) / state.iterations();
}
BENCHMARK(BM_ReadGeometries)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
