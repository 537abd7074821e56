#pragma once
// A walk through the stand-in host's real windows, made of the events a person's mouse and
// keyboard make: the viewer tools started from the Add-ins menu, their tool bar following
// the main window, a parcel search typed into the search window, and the legend manager
// copying a legend entry at scale factor 2. `kvhost gui --pictures DIR` runs it to take
// pictures of the windows (./kv run does); what it saw is printed so that a test can check
// it against the data.
#include <iosfwd>
#include <string>

namespace sim {
class MainWindow;
class TGeoWorkspace;
} // namespace sim

namespace sim::kvhost {

struct WalkSettings {
    std::string PictureDir; // receives main-window-search.png and main-window-legend.png
    std::string Kg, Gst;    // the parcel search: community (number or name), parcel pattern
    // The legend copy: the source legend and entry, and where the copy reads its rows.
    std::string Legend, Entry, Connection, Feature;
};

// Runs the walk in `window` (showing `doc`, inside the running event loop) and prints what
// it saw. Throws kv::Error when a window does not appear or does not do what it should.
void WalkThroughWindows(MainWindow& window, TGeoWorkspace& doc, const WalkSettings& walk,
                        std::ostream& out);

} // namespace sim::kvhost
