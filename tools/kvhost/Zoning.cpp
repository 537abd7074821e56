// kvhost zoning: the zoning list of parcels ("zeige Widmung") and its copy ("copy Wi").
#include "tools/kvhost/ViewerSession.h"

#include "platform/ui/Clipboard.h"

#include <ostream>

namespace sim::kvhost {

namespace {

// The clipboard text with its tabs and line ends visible, one line per grid row.
std::vector<std::string> VisibleLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\t') {
            lines.back() += "\\t";
        } else if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            lines.back() += "\\r\\n";
            lines.emplace_back();
            ++i;
        } else {
            lines.back() += text[i];
        }
    }
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

int Zoning(const kv::cli::Parsed& args, Streams& io) {
    const ParcelArgs parcel = ParcelArgsOf(args);
    ViewerSession viewer(args.Arg(0), args.Value("--snapshots"));
    const size_t start = viewer.User().Log().size();
    viewer.WithSearchWindow([&](ui::Actor& window) {
        EnterParcel(window, parcel.Kg, parcel.Pattern);
        window.Click("btSucheWi");
        io.out << "Zoning: KG " << window.Get<ui::TComboBox>("cbKGNummern").Text() << " "
               << window.Get<ui::TComboBox>("cbKGNamen").Text() << ", GST \"" << parcel.Pattern
               << "\"\n";
        PrintGrid(io.out, window.Get<ui::TStringGrid>("sgWi"));

        window.Click("Button1");
        io.out << "\"copy Wi\" put on the clipboard (tabs shown as \\t, line ends as \\r\\n):\n";
        for (const std::string& line : VisibleLines(ui::Clipboard().AsText()))
            io.out << "  " << line << "\n";
    });
    viewer.Finish(io.out, start);
    return ExitOk;
}

const bool registered = RegisterCommand(
    {"zoning",
     "zoning list of parcels and what \"copy Wi\" copies",
     {"kvhost zoning",
      "Opens the search window of the registered viewer tools from the tool bar, picks the\n"
      "cadastral community, types the parcel number pattern and clicks \"zeige Widmung\":\n"
      "prints the zoning list (zoned area per parcel, designation and date), then clicks\n"
      "\"copy Wi\" and prints the clipboard text.",
      {WorkspaceArg()},
      Join(ParcelOptions(), {SnapshotsOption()}),
      "./kv run zoning --kg 45101 --gst 35/1"},
     &Zoning});

} // namespace

} // namespace sim::kvhost
