// kvdemogen's command line: the demo municipality (three GeoPackages and demo.gws), and
// optionally its cadastre and zoning on a server.
#include "demo/DemoCommand.h"
#include "demo/DemoGenerator.h"
#include "demo/DemoServer.h"

#include "platform/base/Error.h"
#include "tools/cli/CommandLine.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <iomanip>
#include <ostream>
#include <string>

namespace demo {

namespace {

// The program name, the description, the options with their value names and help, and usage
// examples, all handed to Parse with the arguments.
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

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    kv::cli::Parsed a;
    try {
        // A returned code ends the run at once with that status; an empty result means the
        // arguments were parsed into a and the run goes on.
        if (auto code = kv::cli::Parse(kSyntax, args, a, out, err)) return *code;
        demo::Options o;
        // The default is the one Options already holds, and the call is given the bounds 50 and
        // 2000000 that the help text names.
        o.Parcels = static_cast<int>(a.Number("--parcels", o.Parcels, 50, 2000000));
        o.Seed = static_cast<unsigned long long>(
            a.Number("--seed", static_cast<long long>(o.Seed), 0, 1LL << 62));
        o.OutDir = a.Value("--out", o.OutDir);
        // Progress is shown only with --verbose, and a.Quiet suppresses it even then.
        o.Quiet = !a.Has("--verbose") || a.Quiet;
        // A folder that cannot be made is named with the reason, not as a raw system error.
        std::error_code ec;
        // The error_code overload reports failure instead of throwing; the is_directory test also
        // catches a path that exists but is not a folder.
        std::filesystem::create_directories(o.OutDir, ec);
        if (ec || !std::filesystem::is_directory(o.OutDir, ec))
            throw kv::Error(o.OutDir + ": the output folder cannot be made (" +
                            (ec ? ec.message() : std::string("a file of that name exists")) + ")");
        const std::string server = a.Value("--postgres");
        // The measured time covers generation and the optional server load, not argument parsing.
        auto t0 = std::chrono::steady_clock::now();
        demo::Summary s = demo::Generate(o);
        // The server load runs only with a non-empty --postgres value, and only after all files
        // are written.
        if (!server.empty()) demo::MoveToServer(s.WorkspaceFile, server);
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        out << s.WorkspaceFile << ": " << s.Communities << " communities, " << s.Parcels
            << " parcels, " << s.ZoningAreas << " zoning areas, " << s.Addresses << " addresses ("
            << std::fixed << std::setprecision(1) << secs << " s); e.g. KG " << s.SampleKg
            << " parcel " << s.SampleNummer << "\n";
        return kv::cli::ExitOk;
    } catch (const kv::cli::UsageError& e) {
        err << "kvdemogen: " << e.what() << " (see kvdemogen --help)\n";
        return kv::cli::ExitUsage;
    } catch (const std::exception& e) {
        err << "kvdemogen: " << e.what() << "\n";
        return kv::cli::ExitFailed;
    }
}

} // namespace demo
