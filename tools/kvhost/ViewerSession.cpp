/*
 * Drives the registered viewer tools add-in as a person would, through a scripted user. The
 * constructor opens the session, creates the add-in by its ProgID, calls Initialize with the
 * host's application object and polls CanEnable once so the tool bar appears. Commands click tool
 * bar buttons and act on modal windows by control name, inside callbacks they register with
 * OnModal before the click, as WithSearchWindow does. The scripted user's log is the shared
 * record: callers take its size as a start index, and MessagesSince, ErrorShownSince and Snapshots
 * read from there. Finish ends a command by terminating the add-in once, printing what was shown
 * and throwing when an error box appeared.
 */
#include "tools/kvhost/ViewerSession.h"
#include "tools/kvhost/LegendCommands.h"
#include "tools/kvhost/Listing.h"

#include "platform/automation/ComServer.h"
#include "platform/registry/Registry.h"
#include "simhost/ComMap.h"
#include "simhost/ComRender.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <ostream>

namespace sim::kvhost {

namespace {

ole::Dispatch CreateViewerTools() {
    try {
        return ole::Dispatch(ole::CreateOleObject(ViewerToolsProgId));
    } catch (const ole::ComError& e) {
        // Only the class-not-registered code becomes the message that points to registration;
        // every other COM error propagates unchanged.
        if (e.Code() != ole::REGDB_E_CLASSNOTREG) throw;
        throw kv::Error(std::string(ViewerToolsProgId) + " is not registered in " +
                        reg::RegistryFile() +
                        " (register the module first: kvhost register libKVViewerTools.so)");
    }
}

// The window's caption and the text, without line breaks of their own.
std::string OneLine(std::string text) {
    // Each CR and each LF becomes a space, so "a\r\nb" turns into "a  b", with two spaces.
    for (char& ch : text)
        if (ch == '\r' || ch == '\n') ch = ' ';
    return text;
}

} // namespace

ViewerSession::ViewerSession(const std::string& workspaceFile, std::string snapshotDir)
    : FSession(workspaceFile), FScope(FUser), FSnapshotDir(std::move(snapshotDir)) {
    if (!FSnapshotDir.empty()) {
        std::error_code ec;
        // The error_code overload turns a failure into kv::Error rather than a filesystem
        // exception; a folder that already exists is not an error.
        std::filesystem::create_directories(FSnapshotDir, ec);
        if (ec) throw kv::Error(FSnapshotDir + ": the snapshot folder cannot be made");
        // Enabled before the add-in is created, so modal windows shown during Initialize are
        // captured as well.
        FUser.SnapshotEachModal(FSnapshotDir);
    }
    FAddin = CreateViewerTools();
    FAddin.Call("Initialize", FSession.AppDispatch(), ole::Nothing);
    // The host polls CanEnable as it runs; the first poll puts the tool bar in place.
    FAddin.Get("CanEnable");
    if (!FSnapshotDir.empty())
        ui::Act(ToolBar()).Snapshot(
            (std::filesystem::path(FSnapshotDir) / "frmManager.svg").string());
}

ViewerSession::~ViewerSession() {
    // A command that failed before Finish: its own error is the one to report.
    try {
        // After Finish this call does nothing, because of FTerminated. Errors are swallowed
        // because the destructor may run while a command's own exception is unwinding.
        Terminate();
    } catch (...) {
    }
}

void ViewerSession::Terminate() {
    if (FTerminated) return;
    // The flag is set before the call, so if Terminate throws, the destructor will not call it a
    // second time.
    FTerminated = true;
    FAddin.Call("Terminate");
}

ui::TForm* ViewerSession::FindForm(const std::string& name) {
    // A linear scan of all forms on the screen returns the first one with that name, whether it is
    // showing or not.
    for (int i = 0; i < ui::Screen().FormCount(); ++i)
        if (ui::Screen().Forms(i)->Name() == name) return ui::Screen().Forms(i);
    return nullptr;
}

ui::TForm& ViewerSession::ToolBar() const {
    ui::TForm* bar = FindForm("frmManager");
    // Unlike FindForm, the tool bar must exist and also be showing.
    if (!bar || !bar->Showing()) throw kv::Error("the viewer tools show no tool bar");
    return *bar;
}

void ViewerSession::WithSearchWindow(const std::function<void(ui::Actor&)>& work) {
    const size_t start = FUser.Log().size();
    bool opened = false;
    std::exception_ptr failure;
    FUser.OnModal("frmGSTSuche", [&](ui::Actor& window) {
        opened = true;
        // The error is caught inside the modal callback so it does not escape through the window's
        // modal run; it is stored and rethrown after Click returns, once the window has closed.
        try {
            work(window);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    ui::Act(ToolBar()).Click("btGSTSuche");
    // An error from `work` takes precedence over the check for whether the window opened.
    if (failure) std::rethrow_exception(failure);
    if (!opened) {
        std::string text = "the search window did not open";
        for (const std::string& m : MessagesSince(start)) text += "; " + m;
        throw kv::Error(text);
    }
}

TMapView& ViewerSession::MapView() const {
    TGeoWorkspace& ws = FSession.Document();
    // The active window's map view is preferred; otherwise the first window in the Windows
    // collection that has a map view is used.
    if (ws.ActiveWindow && ws.ActiveWindow->MapView) return *ws.ActiveWindow->MapView;
    for (const auto& item : ws.Windows->Items())
        if (auto* w = HostImpl<TWindow>(item.Get()); w && w->MapView) return *w->MapView;
    throw kv::Error("the GeoWorkspace has no map window");
}

void ViewerSession::WriteMap(const std::string& path) const {
    WriteMapPicture(FSession.Document(), path);
}

void ViewerSession::ReportMap(std::ostream& out, int refreshesBefore,
                              const std::string& mapFile) const {
    const TMapView& view = MapView();
    // A zoom is reported only when the refresh count has moved and the zoom rectangle is valid.
    // For example, refreshesBefore 3, RefreshCount 4 and a valid rectangle print the rectangle; a
    // count still at 3 prints "not zoomed".
    if (view.RefreshCount != refreshesBefore && view.ZoomRect.Valid)
        out << "Zoom rectangle: "
            << RectText(view.ZoomRect.MinX, view.ZoomRect.MinY, view.ZoomRect.MaxX,
                        view.ZoomRect.MaxY)
            << "\n";
    else
        out << "The map was not zoomed.\n";
    if (!mapFile.empty()) {
        WriteMap(mapFile);
        out << "Map: " << mapFile << "\n";
    }
}

std::vector<std::string> ViewerSession::Snapshots() const {
    std::vector<std::string> out;
    for (const ui::LogEntry& e : FUser.Log())
        if (e.Kind == ui::LogKind::Snapshot) out.push_back(e.Text);
    return out;
}

std::vector<std::string> ViewerSession::MessagesSince(size_t from) const {
    std::vector<std::string> out;
    const auto& log = FUser.Log();
    for (size_t i = from; i < log.size(); ++i)
        if (log[i].Kind == ui::LogKind::Message)
            out.push_back("[" + OneLine(log[i].Title) + "] " + OneLine(log[i].Text));
    return out;
}

bool ViewerSession::ErrorShownSince(size_t from) const {
    const auto& log = FUser.Log();
    for (size_t i = from; i < log.size(); ++i)
        if (log[i].Kind == ui::LogKind::Message && log[i].Icon == ui::MessageIcon::Error)
            return true;
    return false;
}

void EnterParcel(ui::Actor& window, const std::string& kg, const std::string& pattern) {
    // Digits only select the number list: "45101" goes to cbKGNummern. "Wien", "45a" or an empty
    // kg select cbKGNamen.
    const bool byNumber = !kg.empty() && kg.find_first_not_of("0123456789") == std::string::npos;
    const char* box = byNumber ? "cbKGNummern" : "cbKGNamen";
    const ui::TStrings& items = window.Get<ui::TComboBox>(box).Items();
    // Checked before Choose so that an unknown community fails with a description of what the list
    // does hold.
    if (items.IndexOf(kg) < 0) {
        std::string listed;
        // At most the first 8 entries are shown. A list of 10 prints 8 of them followed by ",
        // ...", while a list of 8 prints all 8 without it.
        for (int i = 0; i < items.Count() && i < 8; ++i) listed += (i ? ", " : "") + items[i];
        if (items.Count() > 8) listed += ", ...";
        throw kv::Error("the search window lists no cadastral community " +
                        std::string(byNumber ? "number" : "named") + " '" + kg + "'" +
                        (listed.empty() ? " (its list is empty: are the settings complete?)"
                                        : " (it lists " + listed + ")"));
    }
    window.Choose(box, kg);
    window.Type("edQueryGST", pattern);
}

std::vector<kv::cli::Option> ParcelOptions(bool required) {
    return {
        {"--kg", "NUMBER|NAME", "the cadastral community, by number or by name", {}, required},
        {"--gst",
         "PATTERN",
         "the parcel number, a pattern in the connection's wildcards\n(* and ? on file warehouses)",
         {},
         required}};
}

kv::cli::Option ListOption() {
    return {"--list", "FILE",
            "a list of parcels, one \"KG GST\" a line ('-': standard input), instead of\n"
            "--kg and --gst"};
}

std::string ParcelListHelp() {
    return "A parcel list (--list) holds one parcel a line: the cadastral community by number\n"
           "or name, then the parcel number (35, 35/1, .12; no wildcards), separated by blanks,\n"
           "a tab, ';' or ','. A header line, '#' comments and blank lines are allowed, and CSV\n"
           "as a spreadsheet saves it (quotes, further columns when the header names KG and\n"
           "GST). Lines not found, duplicates and malformed lines are reported with their\n"
           "line numbers.\n";
}

ParcelArgs ParcelArgsOf(const kv::cli::Parsed& args) {
    // --list excludes both --kg and --gst, and without --list both are required, so --kg alone
    // fails. With --list the returned Kg and Pattern come from unset options.
    const bool one = args.Has("--kg") || args.Has("--gst");
    if (args.Has("--list") && one)
        throw UsageError("--list takes the parcels from the file: give it without --kg and --gst");
    if (!args.Has("--list") && !(args.Has("--kg") && args.Has("--gst")))
        throw UsageError("give --kg and --gst, or --list FILE");
    return {args.Value("--kg"), args.Value("--gst")};
}

void ViewerSession::Finish(std::ostream& out, size_t from) {
    // Terminate stores the search settings; settings that cannot be stored are shown as
    // an error there and must fail the command, not vanish after it reported success.
    Terminate();
    const std::vector<std::string> messages = MessagesSince(from);
    PrintList(out, "Messages shown:", messages);
    PrintList(out, "Window snapshots:", Snapshots());
    // The messages and snapshots are printed before the throw, so the output shows them even when
    // the command fails.
    if (ErrorShownSince(from)) {
        std::string text = "the viewer tools reported an error";
        for (const std::string& m : messages) text += "; " + m;
        throw kv::Error(text);
    }
}

std::string ViewerSession::ComboText(const std::string& form, const std::string& control) {
    ui::TForm* f = FindForm(form);
    // A missing form gives an empty text, and so does a ScriptError from looking up the control.
    if (!f) return {};
    try {
        return ui::Act(*f).Get<ui::TComboBox>(control).Text();
    } catch (const ui::ScriptError&) {
        return {};
    }
}

std::string Coord(double value) {
    // Two decimals, in the regional format that NumberText applies.
    return NumberText(value, 2);
}

std::string RectText(double minX, double minY, double maxX, double maxY) {
    return Coord(minX) + " " + Coord(minY) + " - " + Coord(maxX) + " " + Coord(maxY);
}

std::vector<std::vector<std::string>> FilledRows(const ui::TStringGrid& grid) {
    std::vector<std::vector<std::string>> rows;
    // Row 0 is the header and is skipped.
    for (int r = 1; r < grid.RowCount(); ++r) {
        std::vector<std::string> row = grid.Rows(r);
        bool empty = true;
        // A row is kept as soon as any of its cells holds text; rows with only empty cells are
        // dropped.
        for (const std::string& cell : row) empty = empty && cell.empty();
        if (!empty) rows.push_back(std::move(row));
    }
    return rows;
}

Listing GridListing(const ui::TStringGrid& grid, const std::vector<ColumnKind>& kinds,
                    std::string name) {
    Listing l;
    l.Name = std::move(name);
    const std::vector<std::string> header = grid.Rows(0);
    for (size_t c = 0; c < header.size(); ++c)
        l.Columns.push_back({header[c], c < kinds.size() ? kinds[c] : ColumnKind::Text});
    for (const auto& cells : FilledRows(grid)) {
        std::vector<Value> row;
        for (size_t c = 0; c < cells.size(); ++c)
            row.push_back(RegionalValue(cells[c], l.Columns[c].Kind));
        l.Rows.push_back(std::move(row));
    }
    return l;
}

void PrintList(std::ostream& out, const std::string& title, const std::vector<std::string>& lines) {
    // With no lines, the title is not written either.
    if (lines.empty()) return;
    out << title << "\n";
    for (const std::string& l : lines) out << "  " << l << "\n";
}

} // namespace sim::kvhost
