// Map drawing speed: the demo map redrawn after a pan or a zoom, a warehouse of
// 1,000,000 parcels zoomed to a street block, and the full extent of 100,000
// parcels. The warehouses are generated once into $KV_BENCH_DIR (default /tmp) and
// reused; the pictures are written to a null stream, so that the drawing is measured
// and not the disk.
#include "demo/DemoGenerator.h"

#include "simhost/data/MapRender.h"
#include "simhost/data/SpatialIndex.h"
#include "simhost/data/Warehouse.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

namespace {

struct Municipality {
    std::unique_ptr<sim::Connection> Dkm, Widmung;
    sim::Rect Extent, Centre; // all parcels; a street block in the middle
};

Municipality& Get(int parcels) {
    static std::map<int, Municipality> cache;
    auto it = cache.find(parcels);
    if (it != cache.end()) return it->second;
    const char* base = std::getenv("KV_BENCH_DIR");
    std::filesystem::path dir =
        std::filesystem::path(base ? base : "/tmp") / ("kvbench-map-" + std::to_string(parcels));
    if (!std::filesystem::exists(dir / "demo.gws")) {
        demo::Options o;
        o.Parcels = parcels;
        o.OutDir = dir.string();
        demo::Generate(o);
    }
    Municipality& m = cache[parcels];
    m.Dkm = sim::Connection::Open((dir / "dkm.gpkg").string());
    m.Widmung = sim::Connection::Open((dir / "widmung.gpkg").string());
    // Warehouses of an older generator have no spatial index yet.
    sim::CreateSpatialIndex(*m.Dkm, "DKM_GST", "GEOMETRIE");
    sim::CreateSpatialIndex(*m.Widmung, "WIDMUNG", "GEOMETRIE");
    auto rs = m.Dkm->OpenRecordset(
        "SELECT min_x, min_y, max_x, max_y FROM gpkg_contents WHERE table_name = 'DKM_GST'");
    m.Extent.Widen(std::get<double>(rs->GetValue(0)), std::get<double>(rs->GetValue(1)));
    m.Extent.Widen(std::get<double>(rs->GetValue(2)), std::get<double>(rs->GetValue(3)));
    double cx = (m.Extent.MinX + m.Extent.MaxX) / 2, cy = (m.Extent.MinY + m.Extent.MaxY) / 2;
    m.Centre.Widen(cx - 150, cy - 100);
    m.Centre.Widen(cx + 150, cy + 100);
    return m;
}

sim::Rect Shifted(const sim::Rect& r, double dx, double dy, double grow = 1) {
    sim::Rect out;
    double cx = (r.MinX + r.MaxX) / 2 + dx, cy = (r.MinY + r.MaxY) / 2 + dy;
    out.Widen(cx - r.Width() * grow / 2, cy - r.Height() * grow / 2);
    out.Widen(cx + r.Width() * grow / 2, cy + r.Height() * grow / 2);
    return out;
}

// Today's picture: the SVG text of the zoning and the parcels in the view.
size_t RenderSvg(Municipality& m, const sim::Rect& view) {
    sim::MapRenderer r(31255);
    r.AddLayer(*m.Widmung, "WIDMUNG");
    r.AddLayer(*m.Dkm, "DKM_GST");
    r.SetViewRect(view);
    return r.RenderSvg(1000).size();
}

// The demo map (2,000 parcels) around its centre, panned by a tenth and zoomed in
// and out by turns, as a person moving about the map does.
void BM_SvgDemoPanZoom(benchmark::State& state) {
    Municipality& m = Get(2000);
    sim::Rect base = Shifted(m.Centre, 0, 0, 2);
    int step = 0;
    for (auto _ : state) {
        double d = (step % 4) * base.Width() / 10;
        benchmark::DoNotOptimize(RenderSvg(m, Shifted(base, d, -d, step % 2 ? 1.25 : 1)));
        ++step;
    }
}
BENCHMARK(BM_SvgDemoPanZoom)->Unit(benchmark::kMillisecond);

// A street block of a large municipality.
void BM_SvgStreetBlock(benchmark::State& state) {
    Municipality& m = Get(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(RenderSvg(m, m.Centre));
}
BENCHMARK(BM_SvgStreetBlock)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Every parcel of a municipality.
void BM_SvgFullExtent(benchmark::State& state) {
    Municipality& m = Get(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(RenderSvg(m, m.Extent));
}
BENCHMARK(BM_SvgFullExtent)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
