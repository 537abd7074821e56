#pragma once
// A plan printed to scale: the sheet of a PlanLayout with its title, the map at the exact
// scale, the map window's legend, a scale bar, the scale, the north arrow, the coordinate
// system and the data status, written as a vector PDF (its text selectable) or as a PNG at
// a chosen resolution.
#include "simhost/data/PlanLayout.h"

#include <string>
#include <vector>

namespace sim {

struct MapPicture;

struct PlanSheet {
    PlanLayout Layout;
    std::string Title;
    std::string Subtitle;            // the community, the parcels shown
    std::string Date;                // the day it was printed, as the user writes dates
    std::string CoordinateSystem;    // "EPSG:31255 MGI / Austria GK Central"
    std::vector<std::string> Status; // the data status, one line each
    std::string Highlighted;         // what the highlight shows ("" : "Hervorgehoben")
    int Dpi = 300;                   // PNG only
};

// Writes the plan of `picture` to `path`: ".pdf" as a vector PDF of the paper's size,
// ".png" (any letter case) at `sheet.Dpi`. Throws kv::Error naming the file when it is of
// another kind or cannot be written.
void WritePlan(const MapPicture& picture, const PlanSheet& sheet, const std::string& path);

} // namespace sim
