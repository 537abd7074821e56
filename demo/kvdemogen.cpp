// kvdemogen: writes the demo municipality (three GeoPackages and demo.gws).
#include "demo/DemoGenerator.h"
#include "demo/DemoServer.h"

#include "platform/base/Error.h"
#include "tools/cli/CommandLine.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

const kv::cli::Syntax kSyntax{
    "kvdemogen",
    "Writes a synthetic municipality: dkm.gpkg (DKM_KAT_GEM, DKM_GST, AZ), widmung.gpkg\n"
    "(WIDMUNG), adressen.gpkg (GWR_ADRESSEN, ETRS89 / Austria Lambert) and the GeoWorkspace\n"
    "demo.gws into DIR, with two map windows, two named legends, entries and styles of every\n"
    "kind, and the symbol files they use in DIR/C/Orvana/Symbols (\"C:\\Orvana\\Symbols\\\", for\n"
    "kvhost --drive C=DIR/C) and DIR/D/Symbole. The legends are those of a host of version 5\n"
    "(kvhost --host-version 06.01.00.01 shows them as generic entries). The summary line goes\n"
    "to standard output.",
    {},
    {{"-o,--out", "DIR", "the folder to write into, made when missing (default: demo-data)"},
     {"--parcels", "N", "about N parcels, 50 to 2000000 (default 2000)"},
     {"--seed", "S", "another municipality of the same size (default 4711)"},
     {"--postgres", "CONNINFO",
      "also load the cadastre and zoning into that PostgreSQL/PostGIS server (schemas\n"
      "dkm, widmung) and make their connections server ones"},
     {"-v,--verbose", "", "progress of each step on standard error", kv::cli::Option::Flag}},
    "kvdemogen --out out/demo\nkvdemogen --out /tmp/big --parcels 200000 --seed 1"};

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    kv::cli::Parsed a;
    try {
        if (auto code = kv::cli::Parse(kSyntax, args, a, std::cout, std::cerr)) return *code;
        demo::Options o;
        o.Parcels = static_cast<int>(a.Number("--parcels", o.Parcels, 50, 2000000));
        o.Seed = static_cast<unsigned long long>(
            a.Number("--seed", static_cast<long long>(o.Seed), 0, 1LL << 62));
        o.OutDir = a.Value("--out", o.OutDir);
        o.Quiet = !a.Has("--verbose") || a.Quiet;
        // A folder that cannot be made is named with the reason, not as a raw system error.
        std::error_code ec;
        std::filesystem::create_directories(o.OutDir, ec);
        if (ec || !std::filesystem::is_directory(o.OutDir, ec))
            throw kv::Error(o.OutDir + ": the output folder cannot be made (" +
                            (ec ? ec.message() : std::string("a file of that name exists")) + ")");
        const std::string server = a.Value("--postgres");
        auto t0 = std::chrono::steady_clock::now();
        demo::Summary s = demo::Generate(o);
        if (!server.empty()) demo::MoveToServer(s.WorkspaceFile, server);
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%s: %lld communities, %lld parcels, %lld zoning areas, %lld addresses "
                    "(%.1f s); e.g. KG %lld parcel %s\n",
                    s.WorkspaceFile.c_str(), s.Communities, s.Parcels, s.ZoningAreas, s.Addresses,
                    secs, s.SampleKg, s.SampleNummer.c_str());
        return kv::cli::ExitOk;
    } catch (const kv::cli::UsageError& e) {
        std::fprintf(stderr, "kvdemogen: %s (see kvdemogen --help)\n", e.what());
        return kv::cli::ExitUsage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kvdemogen: %s\n", e.what());
        return kv::cli::ExitFailed;
    }
}
