// kvhost symbols: the symbol path updater of the viewer tools, run from the tool bar's
// legend button as a person runs it, answering its path window.
#include "tools/kvhost/LegendCommands.h"
#include "tools/kvhost/ViewerSession.h"

#include "simhost/LegendRender.h"

#include <ostream>

namespace sim::kvhost {

namespace {

int Symbols(const std::vector<std::string>& argsIn, Streams& io) {
    std::vector<std::string> args = argsIn;
    const std::string folder = TakeOption(args, "--path");
    const std::string map = TakeOption(args, "--map");
    const std::string snapshots = TakeOption(args, "--snapshots");
    const bool save = TakeFlag(args, "--save");
    if (folder.empty()) throw UsageError("--path FOLDER is required");
    RequireArgs(args, 1, "a GeoWorkspace file");

    ViewerSession viewer(args[0], snapshots);
    const TGeoWorkspace& doc = viewer.Host().Document();
    const size_t start = viewer.User().Log().size();
    const std::string before = DescribeLegends(doc);
    std::string asked;
    bool shown = false;
    viewer.User().OnModal("frmSelectPath", [&](ui::Actor& window) {
        shown = true;
        asked = window.Get<ui::TEdit>("edPath").Text();
        window.Type("edPath", folder);
        window.Click("btOK");
    });
    ui::Act(viewer.ToolBar()).Click("btLegende");
    if (!shown) {
        std::string text = "the symbol path window did not open";
        for (const std::string& m : viewer.MessagesSince(start)) text += "; " + m;
        throw kv::Error(text);
    }

    io.out << "Symbol path window: \"" << asked << "\" replaced by \"" << folder << "\", OK\n";
    // What the updater rewrote stays rewritten when it stops at a missing symbol, so the
    // changes are listed also when it failed.
    const auto changes = ChangedLegendLines(before, DescribeLegends(doc));
    io.out << changes.size() << (changes.size() == 1 ? " symbol reference" : " symbol references")
           << " re-pointed\n";
    for (const LegendChange& c : changes)
        io.out << "  " << c.Where << " / " << c.What << "\n      " << c.Before << "\n   -> "
               << c.After << "\n";
    if (!map.empty()) {
        WriteMapPicture(doc, map);
        io.out << "Map: " << map << "\n";
    }
    viewer.Finish(io.out, start);
    if (save) {
        viewer.Host().Save();
        io.out << "Saved: " << args[0] << "\n";
    }
    return ExitOk;
}

const bool registered = RegisterCommand(
    {"symbols", "symbol path updater of the viewer tools: re-points symbol files",
     std::string("usage: kvhost [--registry FILE] [--drive L=FOLDER] symbols WORKSPACE.gws\n"
                 "                    --path FOLDER [--save] [--map OUT.svg] [--snapshots DIR]\n"
                 "Opens the GeoWorkspace, creates the registered viewer tools\n"
                 "(KVViewerTools.KVManager), clicks the tool bar's legend button and answers its\n"
                 "path window with FOLDER and OK: every symbol file that the styles of the active\n"
                 "map view's legend refer to is looked up in FOLDER (a Windows-style folder such\n"
                 "as C:\\Orvana\\Symbols\\; a missing closing backslash is added). Prints each\n"
                 "reference that was re-pointed, before and after.\n") +
         SaveUsage +
         "  --map OUT.svg    the map window afterwards, as an SVG picture\n"
         "  --snapshots DIR  SVG snapshots of the tool bar and of the path window\n",
     &Symbols});

} // namespace

} // namespace sim::kvhost
