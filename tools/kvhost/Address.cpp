// kvhost address: the address search of the viewer tools.
#include "tools/kvhost/ParcelQuery.h"
#include "tools/kvhost/ViewerSession.h"

#include "simhost/ComMap.h"

#include <ostream>

namespace sim::kvhost {

namespace {

// Picks `value` from a list of the window; a value that is not listed fails naming the list.
void ChooseListed(ui::Actor& window, const char* box, const std::string& value,
                  const std::string& what) {
    // IndexOf needs an exact entry, so the value must be spelled as the window lists it.
    const ui::TStrings& items = window.Get<ui::TComboBox>(box).Items();
    if (items.IndexOf(value) >= 0) {
        window.Choose(box, value);
        return;
    }
    std::string listed;
    // At most ten entries are named; a list of 14 gives ten names and then ", ... (14 in all)".
    for (int i = 0; i < items.Count() && i < 10; ++i) listed += (i ? ", " : "") + items[i];
    if (items.Count() > 10) listed += ", ... (" + std::to_string(items.Count()) + " in all)";
    throw kv::Error("the search window lists no " + what + " '" + value + "'" +
                    (listed.empty() ? " (its list is empty)" : " (it lists " + listed + ")"));
}

// A boundary tolerance of a centimetre: address points and parcel corners are surveyed
// to the centimetre, so a point closer to a boundary than that is on it.
constexpr double BoundaryTolerance = 0.01;

// The parcel each address point lies on, and its zoning through the search window's
// cadastre page ("zeige Widmung"), as a person would look it up next.
int ParcelsOfAddresses(ViewerSession& viewer, ui::Actor& window,
                       const std::vector<std::pair<double, double>>& points,
                       ListingOutput& output) {
    std::ostream& report = output.Report();
    Listing parcels;
    parcels.Name = "parcels";
    parcels.Columns = {{"x", ColumnKind::Number, 2},
                       {"y", ColumnKind::Number, 2},
                       {"KG", ColumnKind::Number},
                       {"GStNr"},
                       {"lies"}};
    Listing zoning;
    zoning.Name = "zoning";
    // An empty point list already counts as not found.
    bool none = points.empty();
    // The page is chosen once, since every parcel is entered and searched on it.
    window.ChoosePage("PgSuche", "Kataster");
    for (const auto& [x, y] : points) {
        // A point within a centimetre of a boundary yields every parcel sharing it, each with its
        // own row and its own zoning search.
        const std::vector<ParcelAtPoint> found = ParcelsAt(viewer.Host(), x, y, BoundaryTolerance);
        if (found.empty()) {
            none = true;
            report << "The address at " << Coord(x) << " " << Coord(y) << " lies on no parcel.\n";
        }
        for (const ParcelAtPoint& p : found) {
            parcels.Rows.push_back({x, y, RegionalValue(p.Kg, ColumnKind::Number), p.Number,
                                    std::string(p.OnBoundary ? "on the boundary" : "inside")});
            EnterParcel(window, p.Kg, p.Number);
            window.Click("btSucheWi");
            Listing one = GridListing(window.Get<ui::TStringGrid>("sgWi"),
                                      {ColumnKind::Text, ColumnKind::Text, ColumnKind::Number,
                                       ColumnKind::Date, ColumnKind::Number},
                                      "zoning");
            // The columns come from the first grid read, and the rows of later grids are moved in
            // under them.
            if (zoning.Columns.empty()) zoning.Columns = one.Columns;
            for (auto& row : one.Rows) zoning.Rows.push_back(std::move(row));
        }
    }
    // Number columns other than KG get two decimals.
    for (ListingColumn& c : zoning.Columns)
        if (c.Kind == ColumnKind::Number && c.Name != "KG") c.Decimals = 2;
    report << "\nParcel" << (parcels.Rows.size() == 1 ? "" : "s") << " of the address\n";
    output.Show(std::move(parcels));
    report << "\nZoning\n";
    // In formats other than the table an empty zoning listing is still shown; the table prints a
    // note instead.
    if (!zoning.Rows.empty() || output.Format() != ListingFormat::Table)
        output.Show(std::move(zoning));
    else
        report << "(no zoning)\n";
    // ExitNotFound is returned when any address point, or every one when there are none, lies on
    // no parcel.
    return none ? ExitNotFound : ExitOk;
}

int Address(const kv::cli::Parsed& args, Streams& io) {
    const std::string street = args.Value("--street");
    const std::string number = args.Value("--number");
    const std::string map = args.Value("--map");
    const bool parcel = args.Has("--parcel");
    ListingOutput output(args, io);
    std::ostream& report = output.Report();
    ViewerSession viewer(args.Arg(0), args.Value("--snapshots"));
    // Passed to Finish to mark where this command's entries in the user's log begin.
    const size_t start = viewer.User().Log().size();
    int code = ExitOk;
    viewer.WithSearchWindow([&](ui::Actor& window) {
        TMapView& view = viewer.MapView();
        // The refresh count before the search is handed to ReportMap, which can then compare it
        // with the count after.
        const int refreshes = view.RefreshCount;
        window.ChoosePage("PgSuche", "Adresse");
        ChooseListed(window, "cbStrassen", street, "street");
        // Leaving the street box fills the house numbers of that street.
        window.Leave("cbStrassen");
        // Checked only after the leave, because the house number list is filled for the chosen
        // street then.
        ChooseListed(window, "cbHausnummern", number, "house number of " + street);
        window.Click("btSucheAdr");

        // The texts the boxes show after the search are reported, not the values given.
        const std::string shownStreet = window.Get<ui::TComboBox>("cbStrassen").Text();
        const std::string shownNumber = window.Get<ui::TComboBox>("cbHausnummern").Text();
        report << "Address search: " << shownStreet << " " << shownNumber << "\n"
               << view.Highlights.size()
               << (view.Highlights.size() == 1 ? " address marked" : " addresses marked")
               << " in the map window\n";
        Listing markers;
        markers.Name = "addresses";
        markers.Columns = {
            {"street"}, {"number"}, {"x", ColumnKind::Number, 2}, {"y", ColumnKind::Number, 2}};
        std::vector<std::pair<double, double>> points;
        for (const Highlight& h : view.Highlights) {
            const Rect r = Envelope(*h.Shape);
            // Highlights without a valid envelope are skipped, so the printed count can exceed the
            // rows.
            if (!r.Valid) continue;
            // The marker is a square centred on the address point.
            points.emplace_back((r.MinX + r.MaxX) / 2, (r.MinY + r.MaxY) / 2);
            // The marker lines are printed only for a table without --parcel; otherwise the
            // addresses listing is shown instead.
            if (output.Format() == ListingFormat::Table && !parcel)
                report << "  marker at " << Coord(points.back().first) << " "
                       << Coord(points.back().second) << "\n";
            markers.Rows.push_back(
                {shownStreet, shownNumber, points.back().first, points.back().second});
        }
        if (parcel || output.Format() != ListingFormat::Table) output.Show(markers);
        viewer.ReportMap(report, refreshes, map);
        // Without --parcel the code stays ExitOk.
        if (parcel) code = ParcelsOfAddresses(viewer, window, points, output);
    });
    // Runs after the search window's callback has returned.
    viewer.Finish(report, start);
    output.Finish();
    return code;
}

const bool registered = RegisterCommand(
    {"address",
     "address search of the viewer tools: marker and zoom",
     {"kvhost address",
      "Opens the search window of the registered viewer tools from the tool bar, chooses the\n"
      "page \"Adresse\", picks the street and the house number from the window's lists and\n"
      "clicks \"Suche\": prints how many addresses were marked and the zoom rectangle (the\n"
      "address with a margin of 50 map units). With --parcel also the parcel the address\n"
      "lies on (the geometry engine's point location on the parcels around it; an address\n"
      "within a centimetre of a boundary lies on every parcel of that boundary) and the\n"
      "zoning of that parcel, as \"zeige Widmung\" lists it.",
      {WorkspaceArg()},
      {{"--street", "S", "the street, as the window lists it", {}, true},
       {"--number", "N", "the house number, as the window lists it", {}, true},
       {"--parcel", "", "also the parcel the address lies on and its zoning",
        kv::cli::Option::Flag},
       MapOption("with the marker"),
       SnapshotsOption(),
       ListingOptions()[0],
       ListingOptions()[1]},
      "./kv run address --street Hauptstraße --number 1 --map out/address.svg\n"
      "./kv run address --street Hauptstraße --number 1 --parcel",
      "3 with --parcel when an address lies on no parcel"},
     &Address});

} // namespace

} // namespace sim::kvhost
