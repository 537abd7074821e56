// kvhost stand: the data status window of the viewer tools.
#include "tools/kvhost/ViewerSession.h"

#include <ostream>

namespace sim::kvhost {

namespace {

int Stand(const kv::cli::Parsed& args, Streams& io) {
    ViewerSession viewer(args.Arg(0), args.Value("--snapshots"));
    const size_t start = viewer.User().Log().size();
    bool shown = false;
    viewer.WithSearchWindow([&](ui::Actor& window) {
        viewer.User().OnModal("frmStand", [&](ui::Actor& stand) {
            shown = true;
            io.out << "Data status: table '" << stand.Get<ui::TComboBox>("cbAZ").Text()
                   << "' of connection '" << stand.Get<ui::TComboBox>("cbConnection").Text()
                   << "'\n";
            io.out << "\nWidmung (zoning plan documents, newest first)\n";
            PrintGrid(io.out, stand.Get<ui::TStringGrid>("sgWidmung"));
            io.out << "\nDKM (cadastral map deliveries, newest first)\n";
            PrintGrid(io.out, stand.Get<ui::TStringGrid>("sgDKM"));
        });
        window.Click("btStand");
    });
    if (!shown) io.out << "The data status window did not open.\n";
    viewer.Finish(io.out, start);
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
      {SnapshotsOption()},
      "./kv run stand"},
     &Stand});

} // namespace

} // namespace sim::kvhost
