#pragma once
// What the legend commands (symbols, legend-copy) share: the add-in created by ProgID with
// a hint when it is not registered, the map picture, and what a run changed in the legends.
#include "tools/kvhost/KvHost.h"
#include "tools/kvhost/Listing.h"

#include "platform/automation/Dispatch.h"
#include "platform/ui/User.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace sim::kvhost {

inline constexpr char LegendManagerProgId[] = "KVLegendManager.LegendManager";

// The add-in object of `progId`; when it is not registered, an error naming the module
// file to register.
ole::Dispatch CreateRegisteredAddin(const std::string& progId, const std::string& moduleFile);

// The registered legend manager started as the host starts it: Initialize, Activate (which
// runs while its window is open), Terminate, also when Activate fails.
void RunLegendManager(Session& session);

// The active map window (the first map window when none is active).
TWindow& ActiveMapWindow(const TGeoWorkspace& doc);
// The active map window as an SVG picture (what `kvhost render` draws).
void WriteMapPicture(const TGeoWorkspace& doc, const std::string& path);

// One line of the legend tree (DescribeLegends) that a run changed in place.
struct LegendChange {
    std::string Where;  // the lines above it: legend / entry number and title / style ...
    std::string What;   // its label ("Symbol", "Source")
    std::string Before; // its value before and after, without their common leading words
    std::string After;
};
// The lines of `after` that differ from the same line of `before`; both must describe the
// same legends with the same objects (a kv::Error otherwise).
std::vector<LegendChange> ChangedLegendLines(const std::string& before, const std::string& after);

// A legend tree (DescribeLegends) as rows: the legend, the path of the lines above a
// line, its label and its value, for CSV and JSON.
Listing LegendListing(const std::string& tree);

// The sizes in the styles of entry `position` (not its title fonts) of the legend headed `heading`
// (e.g. `Map window "Karte"`) in a DescribeLegends text: "Size 6, font Arial 16 pt", each once.
std::string EntrySizes(const std::string& tree, const std::string& heading, int position);

// The message boxes a scripted user answered since log entry `from`, one line each.
std::vector<std::string> MessagesShown(const ui::ScriptedUser& user, size_t from);

// The items of a list, for an error message ("none" when it is empty).
std::string Listed(const ui::TStrings& items);
// The index of `text` in a list without regard to letter case, -1 when it is not there.
int IndexOfText(const ui::TStrings& items, const std::string& text);
// Picks `text` in a combo box of the window, or fails naming what the box offers.
void ChooseListed(ui::Actor& window, const char* box, const std::string& text, const char* what);

} // namespace sim::kvhost
