#pragma once
// The legend world for people: an indented text tree of every legend of a
// document (entries, kinds, styles and their symbol paths), and a legend as an
// SVG picture whose swatches follow the styles (line widths and colours, area
// fills and boundaries, point symbols drawn from their symbol files, text sizes).
#include "simhost/ComApplication.h"
#include "simhost/data/MapStyle.h"

#include <string>
#include <vector>

namespace sim {

// Map views' legends (by window caption), named legends, then the master legend.
std::string DescribeLegends(const TGeoWorkspace& doc);
// How features drawn in `style` (a style object or style definition; null: none)
// look, on the map and in the legend alike. A symbol that cannot be found is
// drawn as "?" and named in `problems` (once).
FeatureStyle ResolveStyle(ole::IDispatch* style, std::vector<std::string>* problems = nullptr);
// Draws one legend with a title, its top left corner at (0, 0), on `p` (null:
// nothing is drawn) and returns the height it needs.
double DrawLegend(const TLegend& legend, const std::string& title, Painter* p);
// One legend as a whole picture, `widthPx` wide, as tall as its entries need.
void PaintLegend(const TLegend& legend, const std::string& title, int widthPx, Painter& p);
std::string LegendSvg(const TLegend& legend, const std::string& title, int widthPx = 420);

} // namespace sim
