// kvhost symbols: the symbol path updater of the viewer tools, run from the tool bar's
// legend button as a person runs it, answering its path window.
#include "tools/kvhost/LegendCommands.h"
#include "tools/kvhost/ViewerSession.h"

#include "simhost/LegendRender.h"

#include <ostream>

namespace sim::kvhost {

namespace {

int Symbols(const kv::cli::Parsed& args, Streams& io) {
    const std::string folder = args.Value("--path");
    const std::string map = args.Value("--map");
    // Checked before the workspace and add-in are opened, so a usage error changes nothing.
    if (args.Has("--save") && args.Has("--save-as"))
        throw UsageError("give --save or --save-as FILE, not both");

    ViewerSession viewer(args.Arg(0), args.Value("--snapshots"));
    const TGeoWorkspace& doc = viewer.Host().Document();
    const size_t start = viewer.User().Log().size();
    // The legends are described before any click so they can be compared with their state after
    // the updater has run.
    const std::string before = DescribeLegends(doc);
    std::string asked;
    bool shown = false;
    // Registered before the legend button is clicked. It keeps the path the window proposed, types
    // the folder over it and confirms with OK.
    viewer.User().OnModal("frmSelectPath", [&](ui::Actor& window) {
        shown = true;
        asked = window.Get<ui::TEdit>("edPath").Text();
        window.Type("edPath", folder);
        window.Click("btOK");
    });
    ui::Act(viewer.ToolBar()).Click("btLegende");
    // When the path window never opened, the message boxes shown since `start` (for example an
    // error box in its place) are appended to the error text.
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
    // Finish comes before saving and throws when an error box was shown, so a run whose updater
    // reported an error is never saved.
    viewer.Finish(io.out, start);
    // The third argument tells SaveIfAsked whether any symbol reference was re-pointed.
    SaveIfAsked(args, viewer.Host(), !changes.empty(), io);
    return ExitOk;
}

const bool registered = RegisterCommand(
    {"symbols",
     "symbol path updater of the viewer tools: re-points symbol files",
     {"kvhost symbols",
      "Opens the GeoWorkspace, creates the registered viewer tools\n"
      "(KVViewerTools.KVManager), clicks the tool bar's legend button and answers its\n"
      "path window with FOLDER and OK: every symbol file that the styles of the active\n"
      "map view's legend refer to is looked up in FOLDER (a Windows-style folder such\n"
      "as C:\\Orvana\\Symbols\\; a missing closing backslash is added). Prints each\n"
      "reference that was re-pointed, before and after.",
      {WorkspaceArg()},
      Join({{"--path", "FOLDER", "the folder of the symbol files", {}, true},
            MapOption("afterwards"),
            SnapshotsOption()},
           SaveOptions()),
      "./kv run symbols --path 'D:\\Symbole\\' --save-as out/symbols.gws"},
     &Symbols});

} // namespace

} // namespace sim::kvhost
