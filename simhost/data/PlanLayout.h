#pragma once
// The sheet of a plan printed to scale: the paper, its margins, where the title, the map,
// the legend and the notes go, and which part of the map the map box shows at the scale.
// Lengths on the sheet are millimetres from its top left corner. Free of any window
// toolkit, so that a print preview can lay out the same sheet.
#include "simhost/data/Geometry.h"

#include <string_view>

namespace sim {

struct SheetBox {
    double X = 0, Y = 0, Width = 0, Height = 0;
};

struct PlanLayout {
    double PageWidth = 0, PageHeight = 0; // mm
    SheetBox Title, Map, Legend, Notes;
    double Scale = 0; // the denominator: 1000 for 1:1000
    Rect View;        // the map coordinates (metres) the map box shows
    // Where a map coordinate lies on the sheet, in millimetres.
    double SheetX(double x) const { return Map.X + (x - View.MinX) * 1000 / Scale; }
    double SheetY(double y) const { return Map.Y + (View.MaxY - y) * 1000 / Scale; }
};

// The size of paper "A4" or "A3" (any letter case), upright or landscape, in
// millimetres; false for any other name.
bool PaperSize(std::string_view name, bool landscape, double& widthMm, double& heightMm);

// A sheet with margins of 10 mm, a title band at the top, the map box, and the legend and
// the notes below the map (upright paper) or to its right (landscape). The map box shows
// the map at 1:`scale` centred on (centreX, centreY); the map's unit is the metre.
PlanLayout LayOutPlan(double widthMm, double heightMm, double scale, double centreX,
                      double centreY);

} // namespace sim
