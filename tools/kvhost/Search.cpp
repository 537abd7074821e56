// kvhost search: the parcel search of the viewer tools, clicked as a person clicks it, for
// one pattern or for each line of a list of parcels.
#include "tools/kvhost/HitsExport.h"
#include "tools/kvhost/ParcelQuery.h"
#include "tools/kvhost/ViewerSession.h"

#include "simhost/ComMap.h"

#include <optional>
#include <ostream>

namespace sim::kvhost {

namespace {

// The highlights of a list's searches shown together: each search of the window replaces
// the highlight of the one before, so the host puts back what the earlier ones drew (as
// drawn by the window's edit service, which removes them all when the window closes) and
// zooms to their joint box with the view's own members, as the window does for one search.
void ShowTogether(TMapView& view, const std::vector<Highlight>& drawn) {
    // With nothing drawn, the view is neither changed nor zoomed.
    if (drawn.empty()) return;
    // Every owner's highlights are removed before any is added back; removing inside the adding
    // loop would delete highlights already restored for the same owner.
    for (const Highlight& h : drawn) view.RemoveHighlights(h.Owner);
    Rect box;
    for (const Highlight& h : drawn) {
        view.AddHighlight(h.Shape, h.Style, h.Owner);
        // The box only grows with each shape's envelope.
        box.Widen(Envelope(*h.Shape));
    }
    // When no envelope made the box valid, the view is neither zoomed nor refreshed.
    if (!box.Valid) return;
    ole::Dispatch v(&view);
    // ZoomArea takes two corners with z coordinates, which are given as 0.0.
    v.Call("ZoomArea", box.MinX, box.MinY, 0.0, box.MaxX, box.MaxY, 0.0);
    v.Call("Refresh");
}

int Search(const kv::cli::Parsed& args, Streams& io) {
    const std::string list = args.Value("--list");
    const ParcelArgs parcel = ParcelArgsOf(args);
    const std::string map = args.Value("--map");
    const std::string exportFile = args.Value("--export");
    // The export path is checked before the workspace is opened, so a bad path fails without
    // starting a session.
    if (!exportFile.empty()) CheckExportPath(exportFile);
    ListingOutput output(args, io);
    ViewerSession viewer(args.Arg(0), args.Value("--snapshots"));
    // The log size at the start is kept so that Finish can tell this command's log entries from
    // those before it.
    const size_t start = viewer.User().Log().size();
    int code = ExitOk;
    viewer.WithSearchWindow([&](ui::Actor& window) {
        TMapView& view = viewer.MapView();
        // The refresh count before any click is handed to ReportMap.
        const int refreshes = view.RefreshCount;
        std::ostream& report = output.Report();
        ParcelHits hits;
        std::optional<ListRun> run;
        size_t linesFound = 0;
        if (list.empty()) {
            EnterParcel(window, parcel.Kg, parcel.Pattern);
            window.Click("btSucheGST");
            // The community number is read back from the combo box after the search, so it is the
            // number the window used, even when it was picked by name.
            const std::string kg = window.Get<ui::TComboBox>("cbKGNummern").Text();
            report << "Parcel search: KG " << kg << " "
                   << window.Get<ui::TComboBox>("cbKGNamen").Text() << ", GST \"" << parcel.Pattern
                   << "\"\n";
            FindParcels(viewer.Host(), kg, parcel.Pattern, hits);
        } else {
            run = PrepareList(window, list, io);
            report << "Parcel list " << list << ", each line searched in the search window\n";
            std::vector<Highlight> drawn;
            for (const ListRun::Item& item : run->ToSearch) {
                EnterListed(window, item);
                window.Click("btSucheGST");
                // The window's highlights after this click decide the line: a line with none is
                // recorded as not found and is not looked up in the parcel data.
                if (view.Highlights.empty()) {
                    run->NotFound.emplace_back(item.Entry, "no such parcel");
                    continue;
                }
                ++linesFound;
                // The highlights are copied because the next search in the window replaces them.
                drawn.insert(drawn.end(), view.Highlights.begin(), view.Highlights.end());
                FindParcels(viewer.Host(), item.KgNumber, item.Entry->Number, hits);
            }
            ShowTogether(view, drawn);
        }
        SortParcels(hits);
        // In table format an empty result prints nothing; every other format is always shown, even
        // with no rows.
        if (!hits.Rows.empty() || output.Format() != ListingFormat::Table)
            output.Show(ParcelListing(hits));
        if (!exportFile.empty()) {
            std::vector<std::string> zoning;
            // One zoning entry is built per row, after sorting, so the entries line up with the
            // rows that WriteHitsLayer writes.
            for (const ParcelHit& h : hits.Rows)
                zoning.push_back(ZoningClassesOf(viewer.Host(), h.Fields[0], h.Fields[1]));
            WriteHitsLayer(exportFile, hits, zoning);
            report << "Layer of the " << hits.Rows.size() << " parcels found: " << exportFile
                   << "\n";
        }
        if (run) {
            ReportList(report, *run, linesFound, "found");
            // Only a list run changes the exit code; a single search returns ExitOk even when it
            // finds no parcel.
            code = ListExitCode(*run);
        }
        const size_t n = hits.Rows.size();
        // For example "(1 parcel found, 1 highlighted in the map window)" or "(4 parcels found, 4
        // highlighted in the map window)".
        report << "(" << n << (n == 1 ? " parcel" : " parcels") << " found, "
               << view.Highlights.size() << " highlighted in the map window)\n";
        viewer.ReportMap(report, refreshes, map);
    });
    viewer.Finish(output.Report(), start);
    output.Finish();
    return code;
}

const bool registered = RegisterCommand(
    {"search",
     "parcel search of the viewer tools: highlight and zoom",
     {"kvhost search",
      "Opens the GeoWorkspace, creates the registered viewer tools (KVViewerTools.KVManager),\n"
      "clicks the tool bar's search button, picks the cadastral community by number or name,\n"
      "types the parcel number and clicks \"Suche\". Prints the parcels found (in natural\n"
      "parcel-number order, with area and extent), how many the map window highlights, and\n"
      "the rectangle it was zoomed to. With --list, each line of the list is searched so;\n"
      "all parcels found are highlighted together and the map is zoomed to their joint box.",
      {WorkspaceArg()},
      Join(Join(ParcelOptions(false),
                {ListOption(),
                 MapOption("with the highlight"),
                 SnapshotsOption(),
                 {"--export", "FILE",
                  "the parcels found as a layer: FILE.gpkg (GeoPackage, in the parcels'\n"
                  "coordinate system) or FILE.geojson (WGS 84), with KG, number, area and\n"
                  "their zoning classes"}}),
           ListingOptions()),
      "./kv run search --kg 45101 --gst '3?/*' --map out/search.svg\n"
      "./kv run search --list parcels.csv --format csv --out hits.csv\n"
      "./kv run search --kg 45101 --gst '3?/*' --export out/hits.gpkg",
      "3 when a line of the --list was not found or is malformed",
      ParcelListHelp()},
     &Search});

} // namespace

} // namespace sim::kvhost
