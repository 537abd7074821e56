// kvhost print: a plan of the active map window printed to scale, as PDF or PNG.
#include "tools/kvhost/ViewerSession.h"

#include "platform/base/Text.h"
#include "platform/locale/Locale.h"
#include "simhost/ComMap.h"
#include "simhost/ComRender.h"
#include "simhost/data/CoordSystem.h"
#include "simhost/qt/PlanFile.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <ostream>

namespace sim::kvhost {

namespace {

// "1:1000" or "1000": the scale's denominator.
double ScaleOf(const std::string& text) {
    // Only a leading "1:" is removed: "1:2000" and "2000" both give 2000. The digits then go to
    // WholeNumber with the bounds 100 and 1000000 under the name --scale.
    const std::string digits = text.rfind("1:", 0) == 0 ? text.substr(2) : text;
    return static_cast<double>(WholeNumber("--scale", digits, 100, 1000000));
}

// "X,Y" with decimal points: coordinates on a command line never follow the locale.
bool ParsePoint(const std::string& text, double& x, double& y) {
    // The first comma splits the text, so the y part must hold no further comma.
    const size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    auto number = [](std::string_view s, double& v) {
        while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
        // from_chars ignores the locale, so a decimal comma is never accepted; "inf" and "nan" are
        // rejected by the finiteness test.
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        return ec == std::errc() && end == s.data() + s.size() && std::isfinite(v);
    };
    return number(std::string_view(text).substr(0, comma), x) &&
           number(std::string_view(text).substr(comma + 1), y);
}

// The value of a grid's column named `header` in `row` ("" when there is no such column).
std::string Column(const ui::TStringGrid& grid, const std::vector<std::string>& row,
                   const std::string& header) {
    // The headers are grid row 0 and must match exactly; columns beyond the shorter of header and
    // row are not searched.
    const std::vector<std::string> names = grid.Rows(0);
    for (size_t i = 0; i < names.size() && i < row.size(); ++i)
        if (names[i] == header) return row[i];
    return {};
}

// The legal dates of the newest zoning plan document and cadastral map delivery, as the
// data status window lists them (newest first; rows without a date are pending).
std::vector<std::string> StatusLines(const ui::TStringGrid& zoning, const ui::TStringGrid& dkm) {
    std::vector<std::string> lines;
    auto newest = [](const ui::TStringGrid& grid,
                     const std::string& dateColumn) -> std::optional<std::vector<std::string>> {
        // The first filled row with a date wins, since the window lists the newest first; rows
        // without a date are passed over.
        for (auto& row : FilledRows(grid))
            if (!Column(grid, row, dateColumn).empty()) return row;
        return std::nullopt;
    };
    // Joins the non-empty parts with " · ".
    auto joined = [](std::initializer_list<std::string> parts) {
        std::string text;
        for (const std::string& p : parts)
            if (!p.empty()) text += (text.empty() ? "" : " · ") + p;
        return text;
    };
    if (auto row = newest(zoning, "Rechtskraft")) {
        lines.push_back("Flächenwidmungsplan rechtskräftig seit " +
                        Column(zoning, *row, "Rechtskraft"));
        lines.push_back(
            "  " + joined({Column(zoning, *row, "Subtyp"), "AZ " + Column(zoning, *row, "AZ")}));
    } else {
        lines.push_back("Flächenwidmungsplan: kein Stand verzeichnet");
    }
    if (auto row = newest(dkm, "Stichtag")) {
        lines.push_back("DKM Stand " + Column(dkm, *row, "Stichtag"));
        lines.push_back("  " + joined({Column(dkm, *row, "Subtyp"), Column(dkm, *row, "AZ")}));
    } else {
        lines.push_back("DKM: kein Stand verzeichnet");
    }
    return lines;
}

std::string Today() {
    // Flooring system_clock to whole days gives the UTC calendar date.
    const auto days = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    const std::chrono::year_month_day d{days};
    double date = 0;
    // chrono's month and day convert explicitly only to unsigned, hence the double cast.
    kv::TryEncodeDate(static_cast<int>(d.year()), static_cast<int>(unsigned(d.month())),
                      static_cast<int>(unsigned(d.day())), date);
    return kv::DateToStr(date);
}

int Print(const kv::cli::Parsed& args, Streams& io) {
    // Everything the command line says is checked before the GeoWorkspace is opened.
    const double scale = ScaleOf(args.Value("--scale", "1:1000"));
    const std::string paper = args.Value("--paper", "A4");
    double pageWidth = 0, pageHeight = 0;
    if (!PaperSize(paper, args.Has("--landscape"), pageWidth, pageHeight))
        throw UsageError("--paper: '" + paper + "' is not A4 or A3");
    // The resolution is bounded to 50 to 1200, 300 by default.
    const int dpi = static_cast<int>(args.Number("--dpi", 300, 50, 1200));
    const std::string out = args.Value("--out");
    double cx = 0, cy = 0;
    const bool centred = args.Has("--center");
    if (centred && !ParsePoint(args.Value("--center"), cx, cy))
        throw UsageError("--center: '" + args.Value("--center") +
                         "' is not X,Y (numbers with a decimal point)");
    std::string kg, pattern;
    const bool parcels = args.Has("--parcels-from-search");
    if (parcels) {
        // The community may be a name with blanks; the pattern has none.
        const std::string v = args.Value("--parcels-from-search");
        const size_t blank = v.find_last_of(" \t");
        if (blank == std::string::npos || blank == 0)
            throw UsageError("--parcels-from-search: '" + v +
                             "' is not \"KG GST\" (community and parcel number pattern)");
        // Blanks before the pattern are dropped: "45101   35" gives the community "45101".
        kg = v.substr(0, v.find_last_not_of(" \t", blank) + 1);
        pattern = v.substr(blank + 1);
    }
    if (centred && parcels)
        throw UsageError("--center and --parcels-from-search: give one of them");

    ViewerSession viewer(args.Arg(0));
    // The log position is remembered so that Finish reports only entries written by this command.
    const size_t start = viewer.User().Log().size();
    int status = ExitOk;
    viewer.WithSearchWindow([&](ui::Actor& window) {
        PlanSheet sheet;
        sheet.Dpi = dpi;
        sheet.Date = Today();
        // The handler is registered before the click that opens the data status window, and reads
        // both grids while that window is open.
        viewer.User().OnModal("frmStand", [&](ui::Actor& stand) {
            sheet.Status = StatusLines(stand.Get<ui::TStringGrid>("sgWidmung"),
                                       stand.Get<ui::TStringGrid>("sgDKM"));
        });
        window.Click("btStand");
        // Stays empty when the status window did not open or the handler never ran.
        if (sheet.Status.empty()) sheet.Status.push_back("Datenstand nicht verfügbar");

        TMapView& view = viewer.MapView();
        const TGeoWorkspace& ws = viewer.Host().Document();
        sheet.Subtitle = ws.Name;
        if (parcels) {
            // The search runs through the window's own controls, so the map's highlights are those
            // a user would see.
            EnterParcel(window, kg, pattern);
            window.Click("btSucheGST");
            if (view.Highlights.empty()) {
                io.err << "kvhost print: no parcel of KG " << kg << " matches \"" << pattern
                       << "\"; no plan written\n";
                status = ExitNotFound;
                // Leaves only the callback; Finish still runs and the command returns
                // ExitNotFound.
                return;
            }
            // The combo texts after the search give both the number and the name, whichever form
            // was passed.
            sheet.Subtitle += " · KG " + window.Get<ui::TComboBox>("cbKGNummern").Text() + " " +
                              window.Get<ui::TComboBox>("cbKGNamen").Text() + " · GST " + pattern;
            sheet.Highlighted = "Suchergebnis GST " + pattern + " (" +
                                std::to_string(view.Highlights.size()) +
                                (view.Highlights.size() == 1 ? " Grundstück)" : " Grundstücke)");
        }
        MapPicture picture = PictureOfActiveMap(ws);
        // A scale needs map units in metres, so a coordinate system in degrees stops the command
        // before anything is written.
        if (picture.Epsg > 0 && IsGeographic(picture.Epsg))
            throw kv::Error(
                "the map window's coordinate system EPSG:" + std::to_string(picture.Epsg) +
                " is in degrees: a plan to scale needs one in metres");
        if (!centred) {
            // The parcels found (the search zoomed to them), else what the window shows.
            const Rect shown = StartViewOf(picture);
            // With no --center, the centre is that of the start view.
            cx = (shown.MinX + shown.MaxX) / 2, cy = (shown.MinY + shown.MaxY) / 2;
        }
        sheet.Layout = LayOutPlan(pageWidth, pageHeight, scale, cx, cy);
        sheet.Title = args.Value("--title", picture.Title);
        sheet.CoordinateSystem = picture.Epsg > 0 ? "EPSG:" + std::to_string(picture.Epsg) + " " +
                                                        CoordinateSystemName(picture.Epsg)
                                                  : "ohne Angabe";
        // Only a warning: the plan is still written, with parts of the parcels outside the frame.
        if (parcels && picture.Zoom.Valid &&
            (picture.Zoom.Width() > sheet.Layout.View.Width() ||
             picture.Zoom.Height() > sheet.Layout.View.Height()))
            io.Status() << "kvhost print: the parcels span " << Coord(picture.Zoom.Width()) << " x "
                        << Coord(picture.Zoom.Height()) << " m, more than the map shows ("
                        << Coord(sheet.Layout.View.Width()) << " x "
                        << Coord(sheet.Layout.View.Height())
                        << " m): a smaller scale or larger paper shows them all\n";
        MakeParentFolder(out);
        // The timing covers WritePlan alone.
        const auto began = std::chrono::steady_clock::now();
        WritePlan(picture, sheet, out);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - began)
                            .count();
        const Rect& v = sheet.Layout.View;
        io.Status() << out << ": " << kv::UpperCase(paper)
                    << (args.Has("--landscape") ? " landscape" : " upright")
                    << " at 1:" << static_cast<long long>(scale) << ", map "
                    << RectText(v.MinX, v.MinY, v.MaxX, v.MaxY) << ", " << picture.Marks.size()
                    << " highlighted, drawn in " << ms << " ms\n";
    });
    // Runs after the search window callback, including when no plan was written.
    viewer.Finish(io.out, start);
    return status;
}

// The command is registered during static initialization; the help text and options shown there
// describe what Print reads.
const bool registered = RegisterCommand(
    {"print",
     "a plan of the active map window printed to scale (PDF or PNG)",
     {"kvhost print",
      "Prints the active map window (or the first map window) on paper at an exact scale:\n"
      "title, community and date, the map in a frame with a north arrow, the map window's\n"
      "legend, a scale bar and the scale, the coordinate system, and the data status (the\n"
      "legal dates of the zoning plan and of the cadastral map, as the viewer tools' data\n"
      "status window lists them). The map is centred on --center, on the parcels a search\n"
      "of the viewer tools finds and highlights (--parcels-from-search), or on what the map\n"
      "window shows. A PDF is vector graphics with selectable text; a PNG has the paper's\n"
      "size at --dpi.",
      {WorkspaceArg()},
      {{"--out", "FILE", "the plan: .pdf or .png", {}, true},
       {"--scale", "1:N", "the scale, 1:100 to 1:1000000 (default 1:1000)"},
       {"--paper", "A4|A3", "the paper (default A4)"},
       {"--landscape", "", "landscape instead of upright", kv::cli::Option::Flag},
       {"--center", "X,Y", "the map's centre in the map's coordinate system (decimal points)"},
       {"--parcels-from-search", "\"KG GST\"",
        "search and highlight the parcels of community KG (number or name) whose\nnumber "
        "matches GST, and centre the plan on them"},
       {"--dpi", "N", "the PNG's resolution, 50 to 1200 dots per inch (default 300)"},
       {"--title", "TEXT", "the plan's title (default: GeoWorkspace and window)"}},
      "./kv run print --scale 1:1000 --paper A4 --out out/plan.pdf\n"
      "./kv run print --scale 1:2000 --paper A3 --landscape --parcels-from-search \"45101 3?/*\" "
      "--dpi 150 --out out/plan.png",
      "3 when the search finds no parcel (no plan is written)."},
     &Print});

} // namespace

} // namespace sim::kvhost
