// kvhost legend: every legend of a GeoWorkspace as a tree, and as pictures.
#include "tools/kvhost/KvHost.h"
#include "tools/kvhost/LegendCommands.h"

#include "platform/base/WinPath.h"
#include "simhost/LegendRender.h"

#include <filesystem>
#include <fstream>
#include <ostream>

namespace sim::kvhost {

namespace {

std::string FileNameOf(const std::string& title) {
    std::string out;
    for (char c : title)
        out += (std::isalnum(static_cast<unsigned char>(c)) || (c & 0x80)) ? c : '_';
    return out.empty() ? "legend" : out;
}

int Legend(const kv::cli::Parsed& args, Streams& io) {
    const std::string svg = args.Value("--svg");
    ListingOutput output(args, io);
    Session session(args.Arg(0));
    TGeoWorkspace& doc = session.Document();
    const std::string tree = DescribeLegends(doc);
    output.Report() << "host version " << session.App->Version << "\n";
    // The tree reads best as it is; a spreadsheet or program gets its lines as rows.
    if (output.Format() == ListingFormat::Table && args.Value("--out").empty())
        io.out << tree;
    else
        output.Show(LegendListing(tree));
    output.Finish();
    // The legends as this host shows them: converted when the host's model differs, so
    // the GeoWorkspace changed in memory only when it was converted.
    SaveIfAsked(args, session, false, io);
    if (svg.empty()) return ExitOk;
    std::filesystem::create_directories(svg);
    auto write = [&](const TLegend& legend, const std::string& title) {
        std::string path = (std::filesystem::path(svg) / (FileNameOf(title) + ".svg")).string();
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file || !(file << LegendSvg(legend, title)) || !file.flush())
            throw kv::Error(path + ": cannot be written");
        io.Status() << "written: " << path << "\n";
    };
    for (const auto& item : doc.Windows->Items())
        if (auto* w = HostImpl<TWindow>(item.Get()); w && w->MapView)
            write(*w->MapView->Legend, w->Caption);
    for (const auto& item : doc.Legends->Items())
        if (auto* l = HostImpl<TLegend>(item.Get())) write(*l, l->Name);
    write(*doc.MasterLegend, "Master Legend");
    return ExitOk;
}

const bool registered = RegisterCommand(
    {"legend",
     "every legend of a GeoWorkspace: entries, styles, symbol paths",
     {"kvhost legend",
      "Lists the legends of the map windows, the named legends and the master legend with\n"
      "their entries, kinds and styles as an indented tree, with the symbol files the styles\n"
      "use, in the legend model of the host's version (kvhost --host-version); --save\n"
      "stores them in that model.",
      {WorkspaceArg()},
      Join(Join({{"--svg", "FOLDER", "also draw each legend into FOLDER/<name>.svg"}},
                SaveOptions()),
           ListingOptions()),
      "kvhost --drive C=out/demo/C legend out/demo/demo.gws --svg out/legends",
      {},
      "global: --drive L=DIR, the folder that drive L: of symbol paths stands for\n"},
     &Legend});

} // namespace

} // namespace sim::kvhost
