// kvhost zoning: the zoning list of parcels ("zeige Widmung") and its copy ("copy Wi"), for
// one pattern or for each parcel of a list.
#include "tools/kvhost/ParcelQuery.h"
#include "tools/kvhost/ViewerSession.h"

#include "platform/base/ParcelOrder.h"
#include "platform/locale/Locale.h"
#include "platform/ui/Clipboard.h"

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>

namespace sim::kvhost {

namespace {

// The clipboard text with its tabs and line ends visible, one line per grid row.
std::vector<std::string> VisibleLines(const std::string& text) {
    // The list starts with one empty line, so text without any line end still yields one line.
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
    // Drops the empty line left after a final CR LF; an empty text yields no lines at all.
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

// Grid columns: 0 GStNr, 1 Widmungsart, 2 Fläche, 3 seit, 4 KG; the listing puts KG first,
// as "copy Wi" does.
std::vector<Value> ZoningRow(const std::vector<std::string>& cells) {
    // Cells are read up to index 4, so every grid row must have at least five cells. KG comes
    // first and is read back as a number, the area as a number and "seit" as a date.
    return {RegionalValue(cells[4], ColumnKind::Number), cells[0], cells[1],
            RegionalValue(cells[2], ColumnKind::Number), RegionalValue(cells[3], ColumnKind::Date)};
}

Listing ZoningListing() {
    Listing l;
    l.Name = "zoning";
    l.Columns = {{"KG", ColumnKind::Number},
                 {"GStNr"},
                 {"Widmungsart"},
                 {"Fläche", ColumnKind::Number, 2},
                 {"seit", ColumnKind::Date}};
    return l;
}

// The areas of each zoning class over all parcels of the list, and their total.
Listing Totals(const Listing& zoning) {
    std::map<std::string, double> byClass;
    double total = 0;
    for (const auto& row : zoning.Rows) {
        double a = 0;
        // A row whose area is not a number is skipped before its class is read.
        if (!AsNumber(row[3], a)) continue;
        // std::map keeps the classes sorted by name, and "Summe" comes last. For example, A 100, B
        // 50, A 25 gives A 125, B 50, Summe 175.
        byClass[std::get<std::string>(row[2])] += a;
        total += a;
    }
    Listing l;
    l.Name = "totals";
    l.Columns = {{"Widmungsart"}, {"Fläche", ColumnKind::Number, 2}};
    for (const auto& [name, area] : byClass) l.Rows.push_back({name, area});
    l.Rows.push_back({std::string("Summe"), total});
    return l;
}

// The text "copy Wi" puts on the clipboard, raw (tabs, CR LF, the regional numbers).
void WriteClipboard(const std::string& file, const std::string& text, Streams& io) {
    OutputFile out(file, io);
    out.Stream() << text;
    out.Close();
    // The status line is written only when the text did not go to standard output, so it never
    // mixes with the clipboard text there.
    if (!out.IsStdout()) io.Status() << "\"copy Wi\" written to " << file << "\n";
}

int Zoning(const kv::cli::Parsed& args, Streams& io) {
    const std::string list = args.Value("--list");
    // Option errors are raised here, before the workspace and add-in are opened.
    const ParcelArgs parcel = ParcelArgsOf(args);
    const std::string clipboard = args.Value("--clipboard");
    ListingOutput output(args, io);
    ViewerSession viewer(args.Arg(0), args.Value("--snapshots"));
    const size_t start = viewer.User().Log().size();
    // Changed only by a --list run; a single pattern always ends with ExitOk.
    int code = ExitOk;
    viewer.WithSearchWindow([&](ui::Actor& window) {
        std::ostream& report = output.Report();
        Listing zoning = ZoningListing();
        if (list.empty()) {
            EnterParcel(window, parcel.Kg, parcel.Pattern);
            window.Click("btSucheWi");
            // Both combo boxes are read after EnterParcel, so the community is reported by number
            // and by name whichever of the two was given.
            report << "Zoning: KG " << window.Get<ui::TComboBox>("cbKGNummern").Text() << " "
                   << window.Get<ui::TComboBox>("cbKGNamen").Text() << ", GST \"" << parcel.Pattern
                   << "\"\n";
            for (const auto& cells : FilledRows(window.Get<ui::TStringGrid>("sgWi")))
                zoning.Rows.push_back(ZoningRow(cells));
            if (!zoning.Rows.empty() || output.Format() != ListingFormat::Table)
                output.Show(zoning);
            report << "(" << zoning.Rows.size() << (zoning.Rows.size() == 1 ? " row" : " rows")
                   << ")\n";
            // Button1 is "copy Wi"; the clipboard is read straight after the click.
            window.Click("Button1");
            const std::string text = ui::Clipboard().AsText();
            if (!clipboard.empty()) {
                WriteClipboard(clipboard, text, io);
            } else {
                report << "\"copy Wi\" put on the clipboard (tabs shown as \\t, line ends as "
                          "\\r\\n):\n";
                for (const std::string& line : VisibleLines(text)) report << "  " << line << "\n";
            }
            // Ends the callback: a single pattern never reaches the list handling below.
            return;
        }

        ListRun run = PrepareList(window, list, io);
        report << "Zoning of the parcel list " << list << ", one block per parcel\n";
        // Each parcel's rows, in natural parcel order; the copies of "copy Wi" of each.
        std::vector<std::pair<const ListRun::Item*, std::vector<std::vector<Value>>>> blocks;
        std::string copied;
        for (const ListRun::Item& item : run.ToSearch) {
            EnterListed(window, item);
            window.Click("btSucheWi");
            std::vector<std::vector<Value>> rows;
            for (const auto& cells : FilledRows(window.Get<ui::TStringGrid>("sgWi")))
                rows.push_back(ZoningRow(cells));
            if (rows.empty()) {
                // A parcel without rows is counted as not found and is not copied to the
                // clipboard.
                run.NotFound.emplace_back(item.Entry, "no zoning for this parcel");
                continue;
            }
            blocks.emplace_back(&item, std::move(rows));
            window.Click("Button1");
            const std::string text = ui::Clipboard().AsText();
            // One header for the whole list: each later copy without its header line.
            copied +=
                copied.empty() ? text : text.substr(std::min(text.size(), text.find('\n') + 1));
        }
        // Blocks are ordered by community number, then by parcel number, both compared naturally;
        // stable_sort keeps equal keys in the order of the list.
        std::stable_sort(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) {
            if (int c = kv::CompareParcelNumbers(a.first->KgNumber, b.first->KgNumber))
                return c < 0;
            return kv::CompareParcelNumbers(a.first->Entry->Number, b.first->Entry->Number) < 0;
        });
        for (size_t i = 0; i < blocks.size(); ++i) {
            // In the text table a blank line between the blocks; data formats get rows only.
            if (i && output.Format() == ListingFormat::Table)
                zoning.Rows.push_back(std::vector<Value>(zoning.Columns.size()));
            for (auto& row : blocks[i].second) zoning.Rows.push_back(std::move(row));
        }
        // The totals are computed before `zoning` is moved into Show.
        Listing totals = Totals(zoning);
        output.Show(std::move(zoning));
        if (output.Format() == ListingFormat::Table) report << "\nAreas per zoning class\n";
        output.Show(std::move(totals));
        if (!clipboard.empty()) WriteClipboard(clipboard, copied, io);
        ReportList(report, run, blocks.size(), "with zoning");
        // The help text documents exit code 3 when a listed parcel has no zoning or a line is
        // malformed.
        code = ListExitCode(run);
    });
    // Called after the search window has closed, so the messages and snapshots follow the listings
    // in the report.
    viewer.Finish(output.Report(), start);
    output.Finish();
    return code;
}

const bool registered = RegisterCommand(
    {"zoning",
     "zoning list of parcels and what \"copy Wi\" copies",
     {"kvhost zoning",
      "Opens the search window of the registered viewer tools from the tool bar, picks the\n"
      "cadastral community, types the parcel number pattern and clicks \"zeige Widmung\":\n"
      "prints the zoning list (zoned area per parcel, designation and date), then clicks\n"
      "\"copy Wi\" and prints the clipboard text (or writes it raw with --clipboard FILE).\n"
      "With --list, each parcel of the list is listed so, one block per parcel in natural\n"
      "parcel order, followed by the areas summed per zoning class and in total.",
      {WorkspaceArg()},
      Join(Join(ParcelOptions(false),
                {ListOption(),
                 {"--clipboard", "FILE",
                  "write the clipboard text of \"copy Wi\" raw to FILE (tabs, CR LF)"},
                 SnapshotsOption()}),
           ListingOptions()),
      "./kv run zoning --kg 45101 --gst 35/1\n"
      "./kv run zoning --list parcels.txt --format csv --out zoning.csv",
      "3 when a parcel of the --list has no zoning or a line is malformed",
      ParcelListHelp()},
     &Zoning});

} // namespace

} // namespace sim::kvhost
