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

} // namespace kvbench
