#pragma once
// Where the benchmarks keep what they generate: below $KV_BENCH_DIR (default /tmp), so that a
// municipality is generated once and read again by later runs.
#include "demo/DemoGenerator.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kvbench {

inline std::filesystem::path BenchDir(const std::string& name) {
    const char* base = std::getenv("KV_BENCH_DIR");
    return std::filesystem::path(base ? base : "/tmp") / name;
}

// The folder of the demo municipality of about `parcels` parcels (default name
// "kvbench-<parcels>"), generated first when it is not there or not whole.
inline std::filesystem::path Municipality(int parcels, std::string name = {}) {
    if (name.empty()) name = "kvbench-" + std::to_string(parcels);
    const std::filesystem::path dir = BenchDir(name);
    if (!std::filesystem::exists(dir / "demo.gws") ||
        !std::filesystem::exists(dir / "widmung.gpkg")) {
        demo::Options o;
        o.Parcels = parcels;
        o.OutDir = dir.string();
        demo::Generate(o);
    }
    return dir;
}

// A query for "KG, NUMMER" of `count` parcels spread evenly over a municipality's parcel
// table: the same ones in every run, so that runs (and instruction counts) compare.
inline std::string SampleParcels(int count) {
    const std::string n = std::to_string(count);
    return "SELECT KG, NUMMER FROM DKM_GST WHERE fid % max(1, (SELECT max(fid) FROM DKM_GST) / " +
           n + ") = 1 LIMIT " + n;
}

} // namespace kvbench
