// kvhost address: the address search of the viewer tools.
#include "tools/kvhost/ViewerSession.h"

#include "simhost/ComMap.h"

#include <ostream>

namespace sim::kvhost {

namespace {

// Picks `value` from a list of the window; a value that is not listed fails naming the list.
void ChooseListed(ui::Actor& window, const char* box, const std::string& value, const std::string& what) {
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

int Address(const std::vector<std::string>& argsIn, Streams& io) {
    std::vector<std::string> args = argsIn;
    const std::string street = TakeOption(args, "--street");
    const std::string number = TakeOption(args, "--number");
    const std::string map = TakeOption(args, "--map");
    const std::string snapshots = TakeOption(args, "--snapshots");
    if (street.empty()) throw UsageError("--street S is required");
    if (number.empty()) throw UsageError("--number N is required");
    RequireArgs(args, 1, "a GeoWorkspace file");
    ViewerSession viewer(args[0], snapshots);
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
    {"address", "address search of the viewer tools: marker and zoom",
     "usage: kvhost [--registry FILE] address WORKSPACE.gws --street S --number N\n"
     "                                 [--map OUT.svg] [--snapshots DIR]\n"
     "Opens the search window of the registered viewer tools from the tool bar, chooses the\n"
     "page \"Adresse\", picks the street and the house number from the window's lists and\n"
     "clicks \"Suche\": prints how many addresses were marked and the zoom rectangle (the\n"
     "address with a margin of 50 map units).\n"
     "--map OUT.svg     the map window with the marker, as an SVG picture\n"
     "--snapshots DIR   SVG snapshots of the tool bar and of each window as it closes\n",
     &Address});

} // namespace

} // namespace sim::kvhost
