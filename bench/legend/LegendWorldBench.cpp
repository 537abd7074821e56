// The legend world of a GeoWorkspace file: saving it (SaveLegendWorld) and opening
// the .gws by the host's member 21, with the demo's legends and with a generated named
// legend of 100, 1,000 and 4,000 entries (the demo's entries over and over). Opening
// by a host of version 6 converts the classic entries into generic ones on the way.
// The demo is generated once into $KV_BENCH_DIR/kvbench-legend/demo.
#include "bench/legend/LegendDesk.h"
#include "simhost/ComLegend.h"
#include "simhost/ComWorkspaceFile.h"
#include "simhost/LegendStore.h"
#include "simhost/data/Warehouse.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {

using namespace legendbench;

// The GeoWorkspace with `entries` more entries in a named legend "Generiert" (0: the
// demo itself), written next to the demo's warehouses.
std::string Workspace(int entries) {
    static std::map<int, std::string> files;
    if (auto it = files.find(entries); it != files.end()) return it->second;
    const fs::path demo = DemoWorkspace();
    std::string path = demo.string();
    if (entries > 0) {
        path = (DemoDir() / ("generiert-" + std::to_string(entries) + ".gws")).string();
        ole::ComPtr<sim::TGeoWorkspace> doc = sim::LoadGeoWorkspaceFile(demo.string());
        std::vector<ole::ComPtr<ole::IDispatch>> samples;
        for (const auto& item : doc->Legends->Items())
            for (const auto& e : sim::HostImpl<sim::TLegend>(item.Get())->Entries->Items())
                samples.push_back(e);
        doc->Legends->Add(sim::AsDispatch(RepeatedLegend("Generiert", samples, entries, *doc)));
        sim::SaveLegendWorld(*doc, path);
    }
    return files[entries] = path;
}

int EntryCount(const sim::TGeoWorkspace& doc) {
    int count = doc.MasterLegend->Entries->Count();
    for (const auto& item : doc.Legends->Items())
        count += sim::HostImpl<sim::TLegend>(item.Get())->Entries->Count();
    for (const auto& item : doc.Windows->Items())
        if (auto* w = sim::HostImpl<sim::TWindow>(item.Get()); w && w->MapView)
            count += w->MapView->Legend->Entries->Count();
    return count;
}

void BM_SaveLegendWorld(benchmark::State& state) {
    const std::string path = Workspace(static_cast<int>(state.range(0)));
    ole::ComPtr<sim::TGeoWorkspace> doc = sim::LoadGeoWorkspaceFile(path);
    const std::string out = (DemoDir() / "gespeichert.gws").string();
    for (auto _ : state) sim::SaveLegendWorld(*doc, out);
    state.counters["entries"] = EntryCount(*doc);
    state.counters["bytes"] = static_cast<double>(fs::file_size(out));
}
BENCHMARK(BM_SaveLegendWorld)
    ->Arg(0)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond);

// Opening the file by the host (warehouses, windows, queries, legends), the host of
// version 5 or 6 (arg 2).
void BM_OpenGeoWorkspace(benchmark::State& state) {
    const std::string path = Workspace(static_cast<int>(state.range(0)));
    auto app = ole::Make<sim::TApplication>();
    app->Version = state.range(1) == 5 ? "05.01.00.00" : "06.01.00.01";
    for (auto _ : state) app->OpenGeoWorkspace(path);
    state.counters["entries"] = EntryCount(*app->Document);
    state.SetLabel("host " + app->Version);
}
BENCHMARK(BM_OpenGeoWorkspace)
    ->ArgsProduct({{0, 100, 1000, 4000}, {5, 6}})
    ->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// What makes the legend world grow faster than its entries: every recordset an entry
// holds keeps its statement open on the first row, and SQLite walks all open cursors
// of the database each time it opens another. Opening one table of the demo beside
// 0 .. 4,000 recordsets that are still open.
void BM_OpenTableBesideOpenRecordsets(benchmark::State& state) {
    DemoWorkspace();
    auto dkm = sim::Connection::Open((DemoDir() / "dkm.gpkg").string(), "KVGDO.Access", true);
    std::vector<std::unique_ptr<sim::Recordset>> open;
    for (int i = 0; i < state.range(0); ++i) open.push_back(dkm->OpenTable("DKM_GST"));
    for (auto _ : state) benchmark::DoNotOptimize(dkm->OpenTable("DKM_GST"));
}
BENCHMARK(BM_OpenTableBesideOpenRecordsets)
    ->Arg(0)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMicrosecond);

} // namespace
