// kvhost stand: the data status window of the viewer tools.
#include "tools/kvhost/ViewerSession.h"

#include <ostream>

namespace sim::kvhost {

namespace {

int Stand(const kv::cli::Parsed& args, Streams& io) {
    ListingOutput output(args, io);
    std::ostream& report = output.Report();
    ViewerSession viewer(args.Arg(0), args.Value("--snapshots"));
    // The log length before anything is clicked, so Finish reports only the messages and snapshots
    // of this run.
    const size_t start = viewer.User().Log().size();
    bool shown = false;
    viewer.WithSearchWindow([&](ui::Actor& window) {
        // Registered inside the search window's callback but before the click on btStand, so it
        // runs when frmStand opens modally; `shown` records whether it ever did.
        viewer.User().OnModal("frmStand", [&](ui::Actor& stand) {
            shown = true;
            report << "Data status: table '" << stand.Get<ui::TComboBox>("cbAZ").Text()
                   << "' of connection '" << stand.Get<ui::TComboBox>("cbConnection").Text()
                   << "'\n";
            using K = ColumnKind;
            // Each grid's column kinds, used to read its cells back as values: the first column is
            // a date and the rest are text. GridListing treats any column beyond these as text.
            const struct {
                const char *Grid, *Name, *Title;
                std::vector<ColumnKind> Kinds;
            } grids[] = {
                {"sgWidmung",
                 "zoning",
                 "Widmung (zoning plan documents, newest first)",
                 {K::Date, K::Text, K::Text, K::Text, K::Text}},
                {"sgDKM",
                 "cadastre",
                 "DKM (cadastral map deliveries, newest first)",
                 {K::Date, K::Text, K::Text, K::Text}},
            };
            for (const auto& g : grids) {
                report << "\n" << g.Title << "\n";
                Listing l = GridListing(stand.Get<ui::TStringGrid>(g.Grid), g.Kinds, g.Name);
                const size_t n = l.Rows.size();
                // In the text table an empty grid prints only its row count. CSV and JSON still
                // receive every listing, even an empty one, so their output always holds both
                // lists.
                if (n || output.Format() != ListingFormat::Table) output.Show(std::move(l));
                report << "(" << n << (n == 1 ? " row" : " rows") << ")\n";
            }
        });
        window.Click("btStand");
    });
    // A window that never opened is reported, not thrown; Finish still fails the command if an
    // error box was shown instead.
    if (!shown) report << "The data status window did not open.\n";
    viewer.Finish(report, start);
    output.Finish();
    return ExitOk;
}

const bool registered = RegisterCommand(
    {"stand",
     "data status window of the viewer tools",
     {"kvhost stand",
      "Opens the search window of the registered viewer tools from the tool bar and clicks\n"
      "\"Stand\": prints the metadata table the window found and its two lists, the zoning\n"
      "plan documents and the cadastral map deliveries with their effective dates.",
      {WorkspaceArg()},
      Join({SnapshotsOption()}, ListingOptions()),
      "./kv run stand\n./kv run stand --format json --out stand.json"},
     &Stand});

} // namespace

} // namespace sim::kvhost
