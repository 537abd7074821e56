// GeoPackage against PostgreSQL/PostGIS on the same generated municipality: one parcel by
// KG and number (read, decoded and its extent taken, as the zoom needs it), a wildcard
// search, the zoning list of a pattern, the map of a street block, and 8 searching
// sessions at once against one server (throughput and 99th percentile).
// Needs KV_PG_CONNINFO (./kv bench starts a private server); the municipality is generated
// once into $KV_BENCH_DIR (default /tmp) and loaded once into schemas kvbench_<n>_*.
// KV_BENCH_PARCELS chooses the size (default 1000000).
#include "bench/BenchData.h"
#include "demo/DemoGenerator.h"
#include "demo/DemoServer.h"

#include "simhost/data/PgWarehouse.h"
#include "simhost/data/WorkspaceFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

namespace {

namespace fs = std::filesystem;

int Parcels() {
    const char* n = std::getenv("KV_BENCH_PARCELS");
    return n ? std::atoi(n) : 1000000;
}

struct Municipality {
    std::string Server, Prefix;
    fs::path Dir;
    std::vector<std::pair<long long, std::string>> Samples; // (KG, NUMMER)
    std::vector<sim::Rect> Blocks;                          // street blocks around them
};

const Municipality& Get() {
    static Municipality m = [] {
        Municipality m;
        const char* server = std::getenv("KV_PG_CONNINFO");
        if (!server) throw std::runtime_error("KV_PG_CONNINFO is not set (./kv bench sets it)");
        m.Server = server;
        m.Dir = kvbench::Municipality(Parcels());
        m.Prefix = "kvbench_" + std::to_string(Parcels()) + "_";
        const fs::path server_ws = m.Dir / "server.gws";
        auto pg = sim::OpenServer(m.Server, "KVGDO.OracleR");
        bool loaded = pg->HasTable(m.Prefix + "dkm.DKM_GST") && fs::exists(server_ws);
        if (!loaded) {
            fs::copy_file(m.Dir / "demo.gws", server_ws, fs::copy_options::overwrite_existing);
            demo::MoveToServer(server_ws.string(), m.Server, m.Prefix);
        }
        auto file = sim::Connection::Open((m.Dir / "dkm.gpkg").string(), "KVGDO.OracleR", true);
        auto rs = file->OpenRecordset("SELECT KG, NUMMER, GEOMETRIE FROM DKM_GST WHERE fid % "
                                      "(SELECT max(fid) / 200 FROM DKM_GST) = 0");
        for (; !rs->Eof(); rs->MoveNext()) {
            m.Samples.emplace_back(std::get<long long>(rs->GetValue(0)),
                                   std::get<std::string>(rs->GetValue(1)));
            sim::Rect r = sim::Envelope(*rs->GetGeometry(2));
            sim::Rect block;
            block.Widen(r.MinX - 100, r.MinY - 100);
            block.Widen(r.MaxX + 100, r.MaxY + 100);
            m.Blocks.push_back(block);
        }
        return m;
    }();
    return m;
}

std::unique_ptr<sim::Connection> Open(bool server, const char* what) {
    const Municipality& m = Get();
    if (server) return sim::OpenServer(m.Server, "KVGDO.OracleR", m.Prefix + what);
    return sim::Connection::Open((m.Dir / (std::string(what) + ".gpkg")).string(), "KVGDO.OracleR",
                                 true);
}

// Reads every row with its geometry and takes the joint extent, as the zoom does.
size_t ReadAll(sim::Recordset& rs, sim::Rect& extent) {
    size_t n = 0;
    int g = rs.GeometryFieldIndex();
    for (; !rs.Eof(); rs.MoveNext(), ++n)
        if (g >= 0)
            if (auto geo = rs.GetGeometry(g)) extent.Widen(sim::Envelope(*geo));
    return n;
}

// Runs `query(kg, nummer)` for the sample parcels in turn, every row read, geometries
// decoded and their extent taken, as the zoom needs them.
template <class Query> void Searches(benchmark::State& state, const char* what, Query query) {
    auto c = Open(state.range(0), what);
    const auto& s = Get().Samples;
    size_t i = 0, rows = 0;
    for (auto _ : state) {
        auto& [kg, nr] = s[i++ % s.size()];
        sim::Rect r;
        auto rs = c->OpenRecordset(query(*c, std::to_string(kg), nr));
        rows += ReadAll(*rs, r);
        benchmark::DoNotOptimize(r);
    }
    state.counters["rows"] = double(rows) / state.iterations();
    state.SetLabel(state.range(0) ? "PostgreSQL" : "GeoPackage");
}

void BM_OneParcel(benchmark::State& state) {
    Searches(state, "dkm", [](sim::Connection& c, const std::string& kg, const std::string& nr) {
        return "SELECT * FROM " + c.QuoteName("DKM_GST") + " WHERE KG = " + kg +
               " AND NUMMER LIKE '" + nr + "'";
    });
}
BENCHMARK(BM_OneParcel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A wildcard on the first two digits of the number within a community.
void BM_Wildcard(benchmark::State& state) {
    Searches(state, "dkm", [](sim::Connection& c, const std::string& kg, const std::string& nr) {
        return "SELECT * FROM " + c.QuoteName("DKM_GST") + " WHERE KG = " + kg +
               " AND NUMMER LIKE '" + nr.substr(0, 2) + "%'";
    });
}
BENCHMARK(BM_Wildcard)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The zoning list of the same pattern, grouped by the server or the file.
void BM_ZoningList(benchmark::State& state) {
    Searches(state, "widmung", [](sim::Connection&, const std::string& kg, const std::string& nr) {
        return "SELECT NUMMER, BEZ_LANG, SUM(FLAECHE) FROM WIDMUNG WHERE KG = " + kg +
               " AND NUMMER LIKE '" + nr.substr(0, 2) + "%' GROUP BY NUMMER, BEZ_LANG";
    });
}
BENCHMARK(BM_ZoningList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The parcels of a street block (200 m around a parcel) as the map drawing reads them.
void BM_StreetBlockMap(benchmark::State& state) {
    auto c = Open(state.range(0), "dkm");
    const auto& b = Get().Blocks;
    size_t i = 0, rows = 0;
    for (auto _ : state) {
        c->ForEachGeometry("DKM_GST", "GEOMETRIE", "", b[i++ % b.size()],
                           [&](const std::uint8_t* p, size_t n, std::string_view) {
                               benchmark::DoNotOptimize(sim::DecodeGeometryBlob(p, n));
                               ++rows;
                           });
    }
    state.counters["rows"] = double(rows) / state.iterations();
    state.SetLabel(state.range(0) ? "PostgreSQL" : "GeoPackage");
}
BENCHMARK(BM_StreetBlockMap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Eight sessions searching one warehouse at once, each with a connection of its own.
void BM_ConcurrentSearch(benchmark::State& state) {
    auto c = Open(state.range(0), "dkm");
    const auto& s = Get().Samples;
    size_t i = static_cast<size_t>(state.thread_index()) * 17;
    std::vector<double> ms;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto& [kg, nr] = s[i++ % s.size()];
        sim::Rect r;
        auto rs =
            c->OpenTable("DKM_GST", "KG = " + std::to_string(kg) + " AND NUMMER LIKE '" + nr + "'");
        ReadAll(*rs, r);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["p99_ms"] = benchmark::Counter(ms.empty() ? 0 : ms[ms.size() * 99 / 100],
                                                  benchmark::Counter::kAvgThreads);
    state.counters["searches/s"] =
        benchmark::Counter(double(ms.size()), benchmark::Counter::kIsRate);
    state.SetLabel(state.range(0) ? "PostgreSQL" : "GeoPackage");
}
BENCHMARK(BM_ConcurrentSearch)
    ->Arg(0)
    ->Arg(1)
    ->Threads(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
