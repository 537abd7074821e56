// The parcel search of the search window, from the click on "Suche" to the zoomed map:
// the filtered query, each geometry read and highlighted, the joint extent and the zoom.
// On generated municipalities of 100,000 and 1,000,000 parcels, generated once into
// $KV_BENCH_DIR (default /tmp, shared with the warehouse benchmark) and reused.
#include "bench/BenchData.h"
#include "demo/DemoGenerator.h"
#include "host/HostIds.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Ui.h"
#include "search/FormGSTSuche.h"
#include "simhost/ComApplication.h"
#include "simhost/ComMap.h"
#include "simhost/data/GeometryBlob.h"
#include "simhost/data/Warehouse.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One open search window on one generated GeoWorkspace.
struct Desk {
    ole::ComPtr<sim::TApplication> App;
    ui::Ptr<kv::TfrmGSTSuche> Form;
    std::vector<std::pair<std::string, std::string>> Samples; // (KG, NUMMER) of random parcels
    std::string WildKg, Wildcard;                             // a pattern of about 50 parcels
    int WildCount = 0;
};

// The person at the screen: like the desktop's own, it keeps no log of clicks and cursor
// changes (messages and problems are still kept, to be reported).
ui::ScriptedUser& User() {
    static ui::ScriptedUser user;
    static ui::UserScope scope(user);
    static const bool quiet = (user.LeaveOut({ui::LogKind::Action, ui::LogKind::Cursor}), true);
    (void)quiet;
    return user;
}

// The open desks, newest last. Never destroyed as a static: a static made before the
// first desk would be destroyed after the registry its windows save into and the host they
// talk to (both set up while a desk is made), and crash the run at exit.
std::vector<std::pair<int, std::unique_ptr<Desk>>>& Desks() {
    static auto* desks = new std::vector<std::pair<int, std::unique_ptr<Desk>>>;
    return *desks;
}

// Registered right after each desk is made, so it runs before the destructors of every
// static the making set up: exit handlers and static destructors run in reverse order.
void CloseNewestDesk() {
    Desks().pop_back();
}

Desk& Get(int parcels) {
    for (auto& [n, desk] : Desks())
        if (n == parcels) return *desk;
    const fs::path dir = kvbench::Municipality(parcels);
    auto& d = *Desks().emplace_back(parcels, std::make_unique<Desk>()).second;
    User();
    reg::UseMemoryRegistry();
    sim::RegisterHostClasses();
    d.App = ole::Make<sim::TApplication>();
    ole::Dispatch(static_cast<ole::IDispatch*>(d.App.Get()))
        .Call(host::AppDispId::OpenGeoWorkspace, (dir / "demo.gws").string(), false);

    auto dkm = sim::Connection::Open((dir / "dkm.gpkg").string(), "KVGDO.SQLServer", true);
    auto rs = dkm->OpenRecordset(kvbench::SampleParcels(200));
    for (; !rs->Eof(); rs->MoveNext())
        d.Samples.emplace_back(sim::ValueToText(rs->GetValue(0)),
                               sim::ValueToText(rs->GetValue(1)));
    // The pattern nearest to 50 parcels in the first sample's community.
    d.WildKg = d.Samples.front().first;
    for (const char* pattern : {"1??", "2??", "3??", "1?/*", "2?/*", "1?\?/*", "1?*", "5?*"}) {
        std::string glob = pattern;
        auto n = dkm->OpenRecordset("SELECT count(*) FROM DKM_GST WHERE KG = " + d.WildKg +
                                    " AND NUMMER GLOB '" + glob + "'");
        int count = static_cast<int>(std::get<long long>(n->GetValue(0)));
        if (d.Wildcard.empty() || std::abs(count - 50) < std::abs(d.WildCount - 50)) {
            d.Wildcard = pattern;
            d.WildCount = count;
        }
    }

    d.Form = ui::Make<kv::TfrmGSTSuche>(nullptr);
    d.Form->SetGeoMedia(
        ole::ComPtr<host::DGMApplication>(static_cast<host::DGMApplication*>(d.App.Get())));
    d.Form->Show();
    std::atexit(CloseNewestDesk);
    return d;
}

void Search(benchmark::State& state, Desk& d, const std::string& kg, const std::string& pattern) {
    state.PauseTiming();
    ui::Actor window = ui::Act(*d.Form);
    window.Choose("cbKGNummern", kg);
    window.Type("edQueryGST", pattern);
    state.ResumeTiming();
    window.Click("btSucheGST");
}

void BM_SearchOneParcel(benchmark::State& state) {
    Desk& d = Get(static_cast<int>(state.range(0)));
    size_t i = 0, marked = 0;
    sim::TMapView& view = *d.App->Document->ActiveWindow->MapView;
    for (auto _ : state) {
        auto& [kg, nr] = d.Samples[i++ % d.Samples.size()];
        Search(state, d, kg, nr);
        marked += view.Highlights.size();
    }
    state.counters["parcels/search"] = static_cast<double>(marked) / state.iterations();
    if (!User().Messages().empty())
        state.SkipWithError(ui::Describe(User().Messages().back()).c_str());
}
BENCHMARK(BM_SearchOneParcel)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same community and pattern every time: chosen and typed once, so that the loop times
// the clicks alone, as the peer's loop times its searches alone (pausing the clock around the
// typing costs two clock reads inside every timed click).
void BM_SearchWildcard(benchmark::State& state) {
    Desk& d = Get(static_cast<int>(state.range(0)));
    size_t marked = 0;
    sim::TMapView& view = *d.App->Document->ActiveWindow->MapView;
    ui::Actor window = ui::Act(*d.Form);
    window.Choose("cbKGNummern", d.WildKg);
    window.Type("edQueryGST", d.Wildcard);
    for (auto _ : state) {
        window.Click("btSucheGST");
        marked += view.Highlights.size();
    }
    state.counters["parcels/search"] = static_cast<double>(marked) / state.iterations();
    state.SetLabel("\"" + d.Wildcard + "\"");
    if (!User().Messages().empty())
        state.SkipWithError(ui::Describe(User().Messages().back()).c_str());
}
BENCHMARK(BM_SearchWildcard)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The peer: the same search straight on SQLite, like for like: one statement on the
// (KG, NUMMER) index with SQLite's own GLOB (the desktop '*' and '?' are its wildcards),
// every row's geometry decoded and the joint extent taken, as the zoom needs it.
struct Straight {
    sqlite3* Db = nullptr;
    sqlite3_stmt* Stmt = nullptr;
    explicit Straight(const fs::path& file) {
        sqlite3_open_v2(file.c_str(), &Db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_prepare_v2(Db, "SELECT * FROM DKM_GST WHERE KG = ?1 AND NUMMER GLOB ?2", -1, &Stmt,
                           nullptr);
    }
    ~Straight() {
        sqlite3_finalize(Stmt);
        sqlite3_close(Db);
    }
    // The number of parcels found; their extent is kept away from the optimiser.
    size_t Search(const std::string& kg, const std::string& pattern) {
        sqlite3_bind_int64(Stmt, 1, std::stoll(kg));
        sqlite3_bind_text(Stmt, 2, pattern.c_str(), -1, SQLITE_TRANSIENT);
        sim::Rect extent;
        size_t found = 0;
        int geometry = -1;
        while (sqlite3_step(Stmt) == SQLITE_ROW) {
            if (geometry < 0)
                for (int i = 0; i < sqlite3_column_count(Stmt); ++i)
                    if (sqlite3_column_type(Stmt, i) == SQLITE_BLOB) geometry = i;
            const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(Stmt, geometry));
            auto g = sim::DecodeGeometryBlob(
                p, static_cast<size_t>(sqlite3_column_bytes(Stmt, geometry)));
            extent.Widen(sim::Envelope(g));
            ++found;
        }
        sqlite3_reset(Stmt);
        benchmark::DoNotOptimize(extent);
        return found;
    }
};

void StraightSearch(benchmark::State& state, bool wildcard) {
    Desk& d = Get(static_cast<int>(state.range(0)));
    Straight peer(kvbench::BenchDir("kvbench-" + std::to_string(state.range(0))) / "dkm.gpkg");
    size_t i = 0, found = 0;
    for (auto _ : state) {
        auto& [kg, nr] = d.Samples[i++ % d.Samples.size()];
        found += wildcard ? peer.Search(d.WildKg, d.Wildcard) : peer.Search(kg, nr);
    }
    state.counters["parcels/search"] = static_cast<double>(found) / state.iterations();
}
void BM_StraightSqliteOneParcel(benchmark::State& state) {
    StraightSearch(state, false);
}
BENCHMARK(BM_StraightSqliteOneParcel)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
void BM_StraightSqliteWildcard(benchmark::State& state) {
    StraightSearch(state, true);
}
BENCHMARK(BM_StraightSqliteWildcard)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
