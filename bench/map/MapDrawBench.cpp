// Map drawing speed: the demo map redrawn after a pan or a zoom, a warehouse of
// 1,000,000 parcels zoomed to a street block, and the full extent of 100,000
// parcels, each drawn as SVG text and through Qt's painter (the map window's
// drawing, and the PNG file's). The warehouses are generated once into $KV_BENCH_DIR
// (default /tmp) and reused; the SVG text is written to a stream that drops it, so
// that the drawing is measured and not the growth of a string or the disk.
#include "bench/BenchData.h"
#include "demo/DemoGenerator.h"

#include "simhost/data/MapRender.h"
#include "simhost/data/SpatialIndex.h"
#include "simhost/data/Warehouse.h"
#include "simhost/qt/PictureFile.h"
#include "simhost/qt/QtPainter.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>

namespace {

struct Municipality {
    std::unique_ptr<sim::Connection> Dkm, Widmung;
    sim::Rect Extent, Centre; // all parcels; a street block in the middle
};

Municipality& Get(int parcels) {
    static std::map<int, Municipality> cache;
    auto it = cache.find(parcels);
    if (it != cache.end()) return it->second;
    const std::filesystem::path dir =
        kvbench::Municipality(parcels, "kvbench-map-" + std::to_string(parcels));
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

// Counts what is written and keeps nothing.
class CountingBuffer : public std::streambuf {
public:
    size_t Count = 0;

protected:
    std::streamsize xsputn(const char*, std::streamsize n) override {
        Count += static_cast<size_t>(n);
        return n;
    }
    int_type overflow(int_type ch) override {
        ++Count;
        return traits_type::not_eof(ch);
    }
};

// The zoning and the parcels in the view.
void AddLayers(sim::MapRenderer& r, Municipality& m, const sim::Rect& view) {
    r.AddLayer(*m.Widmung, "WIDMUNG");
    r.AddLayer(*m.Dkm, "DKM_GST");
    r.SetViewRect(view);
}

// The picture as SVG text; its length.
size_t RenderSvg(Municipality& m, const sim::Rect& view) {
    sim::MapRenderer r(31255);
    AddLayers(r, m, view);
    CountingBuffer sink;
    std::ostream out(&sink);
    r.RenderSvg(out, 1000);
    return sink.Count;
}

// The picture painted through Qt on an image, as the map window and the PNG file
// paint it; with `png`, also encoded as PNG (in memory). The encoded size, else a
// pixel so that the painting is not optimised away.
size_t RenderQt(Municipality& m, const sim::Rect& view, bool png) {
    sim::EnsureGuiApplication();
    sim::MapRenderer r(31255);
    AddLayers(r, m, view);
    sim::MapRenderer::Size size = r.Prepare(1000);
    QImage image(size.Width, size.Height, QImage::Format_ARGB32_Premultiplied);
    sim::PaintOnPoolThread([&] {
        QPainter q(&image);
        sim::QtPainter p(q);
        r.Paint(p);
    });
    if (!png) return image.pixel(size.Width / 2, size.Height / 2);
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    image.save(&file, "PNG", sim::MapPngQuality);
    return static_cast<size_t>(file.size());
}

// Pictures of one case; `Kind` says how they are drawn.
enum Kind { Svg, Qt, Png };
size_t Render(Kind kind, Municipality& m, const sim::Rect& view) {
    return kind == Svg ? RenderSvg(m, view) : RenderQt(m, view, kind == Png);
}

// The demo map (2,000 parcels) around its centre, panned by a tenth and zoomed in
// and out by turns, as a person moving about the map does.
void BM_DemoPanZoom(benchmark::State& state, Kind kind) {
    Municipality& m = Get(2000);
    sim::Rect base = Shifted(m.Centre, 0, 0, 2);
    int step = 0;
    for (auto _ : state) {
        double d = (step % 4) * base.Width() / 10;
        benchmark::DoNotOptimize(Render(kind, m, Shifted(base, d, -d, step % 2 ? 1.25 : 1)));
        ++step;
    }
}

// A street block of a large municipality.
void BM_StreetBlock(benchmark::State& state, Kind kind) {
    Municipality& m = Get(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Render(kind, m, m.Centre));
}

// Every parcel of a municipality.
void BM_FullExtent(benchmark::State& state, Kind kind) {
    Municipality& m = Get(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Render(kind, m, m.Extent));
}

// Wall time is what a person waits for: a draw that sleeps or waits for the disk
// shows there, not in the CPU time. The CPU time is the whole process's: Qt fills on
// threads of its own. Names: BM_<case>/<Svg|Qt|Png>[/parcels].
const bool registered = [] {
    const std::pair<const char*, Kind> kinds[] = {{"Svg", Svg}, {"Qt", Qt}, {"Png", Png}};
    for (auto [name, kind] : kinds) {
        const std::string n(name);
        benchmark::RegisterBenchmark(("BM_DemoPanZoom/" + n).c_str(), BM_DemoPanZoom, kind)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
        benchmark::RegisterBenchmark(("BM_StreetBlock/" + n).c_str(), BM_StreetBlock, kind)
            ->Arg(1000000)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
        benchmark::RegisterBenchmark(("BM_FullExtent/" + n).c_str(), BM_FullExtent, kind)
            ->Arg(100000)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
    }
    return true;
}();

} // namespace
