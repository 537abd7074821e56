// kvhost address: the address search of the viewer tools.
#include "tools/kvhost/ViewerSession.h"

#include "simhost/ComMap.h"

#include <ostream>

namespace sim::kvhost {

namespace {

// Picks `value` from a list of the window; a value that is not listed fails naming the list.
void ChooseListed(ui::Actor& window, const char* box, const std::string& value,
                  const std::string& what) {
    const ui::TStrings& items = window.Get<ui::TComboBox>(box).Items();
    if (items.IndexOf(value) >= 0) {
        window.Choose(box, value);
        return;
    }
    std::string listed;
    for (int i = 0; i < items.Count() && i < 10; ++i) listed += (i ? ", " : "") + items[i];
    if (items.Count() > 10) listed += ", ... (" + std::to_string(items.Count()) + " in all)";
    throw kv::Error("the search window lists no " + what + " '" + value + "'" +
                    (listed.empty() ? " (its list is empty)" : " (it lists " + listed + ")"));
}

int Address(const kv::cli::Parsed& args, Streams& io) {
    const std::string street = args.Value("--street");
    const std::string number = args.Value("--number");
    const std::string map = args.Value("--map");
    ViewerSession viewer(args.Arg(0), args.Value("--snapshots"));
    const size_t start = viewer.User().Log().size();
    viewer.WithSearchWindow([&](ui::Actor& window) {
        TMapView& view = viewer.MapView();
        const int refreshes = view.RefreshCount;
        window.ChoosePage("PgSuche", "Adresse");
        ChooseListed(window, "cbStrassen", street, "street");
        // Leaving the street box fills the house numbers of that street.
        window.Leave("cbStrassen");
        ChooseListed(window, "cbHausnummern", number, "house number of " + street);
        window.Click("btSucheAdr");

        io.out << "Address search: " << window.Get<ui::TComboBox>("cbStrassen").Text() << " "
               << window.Get<ui::TComboBox>("cbHausnummern").Text() << "\n"
               << view.Highlights.size()
               << (view.Highlights.size() == 1 ? " address marked" : " addresses marked")
               << " in the map window\n";
        for (const Highlight& h : view.Highlights) {
            const Rect r = Envelope(h.Shape);
            if (r.Valid)
                io.out << "  marker at " << Coord((r.MinX + r.MaxX) / 2) << " "
                       << Coord((r.MinY + r.MaxY) / 2) << "\n";
        }
        viewer.ReportMap(io.out, refreshes, map);
    });
    viewer.Finish(io.out, start);
    return ExitOk;
}

const bool registered = RegisterCommand(
    {"address",
     "address search of the viewer tools: marker and zoom",
     {"kvhost address",
      "Opens the search window of the registered viewer tools from the tool bar, chooses the\n"
      "page \"Adresse\", picks the street and the house number from the window's lists and\n"
      "clicks \"Suche\": prints how many addresses were marked and the zoom rectangle (the\n"
      "address with a margin of 50 map units).",
      {WorkspaceArg()},
      {{"--street", "S", "the street, as the window lists it", {}, true},
       {"--number", "N", "the house number, as the window lists it", {}, true},
       MapOption("with the marker"),
       SnapshotsOption()},
      "./kv run address --street Hauptstraße --number 1 --map out/address.svg"},
     &Address});

} // namespace

} // namespace sim::kvhost
