#pragma once
// The viewer tools driven as a person drives them: the add-in created by its ProgID through
// the registry, Initialize with the host application, the tool bar's search button, and the
// search window acted on by control names through a scripted user. The commands search,
// zoning, address, stand and script are built on it.
//
//     ViewerSession s(workspace, snapshotDir);
//     s.WithSearchWindow([&](ui::Actor& window) { window.Click("btSucheGST"); ... });
//
// The highlight of a search belongs to the open search window (it is dropped when the window
// closes), so whatever reads the map reads it inside the callback.
#include "tools/kvhost/KvHost.h"
#include "tools/kvhost/Listing.h"

#include "platform/ui/User.h"

#include <functional>
#include <string>
#include <vector>

namespace sim {
class TMapView;
}

namespace sim::kvhost {

inline constexpr char ViewerToolsProgId[] = "KVViewerTools.KVManager";

class ViewerSession {
public:
    // Opens the GeoWorkspace, creates the add-in by ProgID (a clear error naming
    // 'kvhost register' when it is not registered), Initialize and one CanEnable, which
    // places the tool bar. With a snapshot folder, every modal window is written there as
    // it closes (name-N.svg) and the tool bar as frmManager.svg.
    ViewerSession(const std::string& workspaceFile, std::string snapshotDir = {});
    // Terminate, as the host does when it ends.
    ~ViewerSession();
    ViewerSession(const ViewerSession&) = delete;
    ViewerSession& operator=(const ViewerSession&) = delete;

    Session& Host() { return FSession; }
    ui::ScriptedUser& User() { return FUser; }
    // The tool bar on the screen; fails when the add-in shows none.
    ui::TForm& ToolBar() const;
    // Clicks the tool bar's search button and runs `work` while the search window is open.
    // An error thrown by `work` is thrown again once the window has closed; a window that
    // never opened (the add-in showed an error instead) fails with the messages shown.
    void WithSearchWindow(const std::function<void(ui::Actor&)>& work);
    // A form that exists on the screen (shown or not), e.g. the settings window.
    static ui::TForm* FindForm(const std::string& name);

    // The map view the searches draw on: the active map window's.
    TMapView& MapView() const;
    // Writes the active map window as an SVG picture (what `kvhost render` draws).
    void WriteMap(const std::string& path) const;
    // The zoom rectangle when the map view was zoomed since it had `refreshesBefore`
    // refreshes (else that it was not), and the map picture when `mapFile` is given.
    void ReportMap(std::ostream& out, int refreshesBefore, const std::string& mapFile) const;
    // Snapshot files written so far, in order.
    std::vector<std::string> Snapshots() const;
    // Message boxes since entry `from` of the log, one line each ("[Fehler] text").
    std::vector<std::string> MessagesSince(size_t from) const;
    // True when one of them carried the error icon.
    bool ErrorShownSince(size_t from) const;
    // The end of a command: Terminate (which stores the search settings), then the
    // message boxes shown since `from` and the snapshots written; throws kv::Error when a
    // window showed an error (also settings that could not be stored), so the command fails.
    void Finish(std::ostream& out, size_t from);
    // The text of a combo box of a form on the screen ("" when there is none).
    static std::string ComboText(const std::string& form, const std::string& control);

private:
    Session FSession;
    ui::ScriptedUser FUser;
    ui::UserScope FScope;
    ole::Dispatch FAddin;
    std::string FSnapshotDir;
    bool FTerminated = false;
    void Terminate();
};

// On the cadastre page of the search window: picks the community by number (digits) or
// by name from the window's lists and types the parcel number pattern. A community that
// is not listed fails with the first entries of the list.
void EnterParcel(ui::Actor& window, const std::string& kg, const std::string& pattern);
// The options --kg and --gst of the parcel commands: both required, or (for commands
// that also take --list FILE) both left out when the list is given.
struct ParcelArgs {
    std::string Kg, Pattern;
};
std::vector<kv::cli::Option> ParcelOptions(bool required = true);
kv::cli::Option ListOption(); // --list FILE
std::string ParcelListHelp(); // what a list may hold, for --help
// A usage error when neither --kg/--gst nor --list (where the syntax has it) or both are given.
ParcelArgs ParcelArgsOf(const kv::cli::Parsed& args);

// "8634,12" (two decimals, the regional decimal mark: one mark for everything a run prints).
std::string Coord(double value);
// "minX minY - maxX maxY" of a rectangle.
std::string RectText(double minX, double minY, double maxX, double maxY);
// The grid's rows below the header that have any text.
std::vector<std::vector<std::string>> FilledRows(const ui::TStringGrid& grid);
// The header and the filled rows as a listing, each cell read back to the value it shows
// (`kinds` per column; missing kinds are text).
Listing GridListing(const ui::TStringGrid& grid, const std::vector<ColumnKind>& kinds,
                    std::string name);
// Writes `lines` under a title, or nothing when there are none.
void PrintList(std::ostream& out, const std::string& title, const std::vector<std::string>& lines);

} // namespace sim::kvhost
