// kvdemogen: writes the demo municipality (three GeoPackages and demo.gws).
#include "demo/DemoGenerator.h"
#include "demo/DemoServer.h"

#include "platform/base/Error.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

const char* const kUsage =
    "usage: kvdemogen [--parcels N] [--out DIR] [--seed S] [--verbose]\n"
    "  Writes a synthetic municipality: dkm.gpkg (DKM_KAT_GEM, DKM_GST, AZ),\n"
    "  widmung.gpkg (WIDMUNG), adressen.gpkg (GWR_ADRESSEN, ETRS89 / Austria Lambert)\n"
    "  and the GeoWorkspace demo.gws into DIR (default: demo-data), with two map\n"
    "  windows, two named legends, entries and styles of every kind, and the symbol\n"
    "  files they use in DIR/C/Orvana/Symbols (\"C:\\Orvana\\Symbols\\\", for kvhost\n"
    "  --drive C=DIR/C) and DIR/D/Symbole. The legends are those of a host of version 5\n"
    "  (kvhost --host-version 06.01.00.01 shows them as generic entries).\n"
    "  --parcels N  about N parcels, 50 to 2000000 (default 2000)\n"
    "  --seed S     another municipality of the same size (default 4711)\n"
    "  --postgres CONNINFO  also load the cadastre and zoning into that PostgreSQL/PostGIS\n"
    "               server (schemas dkm, widmung) and make their connections server ones\n";

long long Number(const char* option, const char* text, long long min, long long max) {
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (!*text || *end || v < min || v > max)
        throw kv::Error(std::string(option) + " expects a whole number from " +
                        std::to_string(min) + " to " + std::to_string(max) + ", not '" + text +
                        "'");
    return v;
}

} // namespace

int main(int argc, char** argv) {
    try {
        demo::Options o;
        std::string server;
        for (int i = 1; i < argc; ++i) {
            std::string a = argv[i];
            auto value = [&]() -> const char* {
                if (i + 1 >= argc) throw kv::Error(a + " expects a value");
                return argv[++i];
            };
            if (a == "--help" || a == "-h") {
                std::fputs(kUsage, stdout);
                return 0;
            } else if (a == "--parcels") {
                o.Parcels = static_cast<int>(Number("--parcels", value(), 50, 2000000));
            } else if (a == "--out") {
                o.OutDir = value();
            } else if (a == "--seed") {
                o.Seed = static_cast<unsigned long long>(Number("--seed", value(), 0, 1LL << 62));
            } else if (a == "--postgres") {
                server = value();
            } else if (a == "--verbose") {
                o.Quiet = false;
            } else {
                throw kv::Error("unknown argument '" + a + "' (see kvdemogen --help)");
            }
        }
        auto t0 = std::chrono::steady_clock::now();
        demo::Summary s = demo::Generate(o);
        if (!server.empty()) demo::MoveToServer(s.WorkspaceFile, server);
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%s: %lld communities, %lld parcels, %lld zoning areas, %lld addresses "
                    "(%.1f s); e.g. KG %lld parcel %s\n",
                    s.WorkspaceFile.c_str(), s.Communities, s.Parcels, s.ZoningAreas, s.Addresses,
                    secs, s.SampleKg, s.SampleNummer.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kvdemogen: %s\n", e.what());
        return 1;
    }
}
