// kvhost legend: every legend of a GeoWorkspace as a tree, and as pictures.
#include "tools/kvhost/KvHost.h"

#include "platform/base/WinPath.h"
#include "simhost/LegendRender.h"

#include <filesystem>
#include <fstream>
#include <ostream>

namespace sim::kvhost {

namespace {

std::string FileNameOf(const std::string& title) {
    std::string out;
    for (char c : title) out += (std::isalnum(static_cast<unsigned char>(c)) || (c & 0x80)) ? c : '_';
    return out.empty() ? "legend" : out;
}

int Legend(const std::vector<std::string>& arguments, Streams& io) {
    std::vector<std::string> args = arguments;
    std::string svg = TakeOption(args, "--svg");
    bool save = TakeFlag(args, "--save");
    RequireArgs(args, 1, "a GeoWorkspace file");
    Session session(args[0]);
    TGeoWorkspace& doc = session.Document();
    io.out << "host version " << session.App->Version << "\n" << DescribeLegends(doc);
    if (save) {
        // The legends as this host shows them: converted when the host's model differs.
        session.Save();
        io.out << "saved: " << doc.Path << "\n";
    }
    if (svg.empty()) return ExitOk;
    std::filesystem::create_directories(svg);
    auto write = [&](const TLegend& legend, const std::string& title) {
        std::string path = (std::filesystem::path(svg) / (FileNameOf(title) + ".svg")).string();
        std::ofstream(path) << LegendSvg(legend, title);
        io.out << "written: " << path << "\n";
    };
    for (const auto& item : doc.Windows->Items())
        if (auto* w = HostImpl<TWindow>(item.Get()); w && w->MapView) write(*w->MapView->Legend, w->Caption);
    for (const auto& item : doc.Legends->Items())
        if (auto* l = HostImpl<TLegend>(item.Get())) write(*l, l->Name);
    write(*doc.MasterLegend, "Master Legend");
    return ExitOk;
}

const bool registered = RegisterCommand(
    {"legend", "every legend of a GeoWorkspace: entries, styles, symbol paths",
     std::string("usage: kvhost legend WORKSPACE.gws [--svg FOLDER] [--save]\n"
     "  Lists the legends of the map windows, the named legends and the master legend\n"
     "  with their entries, kinds and styles as an indented tree, with the symbol\n"
     "  files the styles use, in the legend model of the host's version\n"
     "  (kvhost --host-version).\n"
     "  --svg FOLDER     also draws each legend into FOLDER/<name>.svg\n") + SaveUsage +
     "  --drive L=DIR    (global) the folder that drive L: of symbol paths stands for\n",
     &Legend});

} // namespace

} // namespace sim::kvhost
