#pragma once
// The legend world for people: an indented text tree of every legend of a
// document (entries, kinds, styles and their symbol paths), and a legend as an
// SVG picture whose swatches follow the styles (line widths and colours, area
// fills and boundaries, point symbols drawn from their symbol files, text sizes).
#include "simhost/ComApplication.h"

#include <string>

namespace sim {

// Map views' legends (by window caption), named legends, then the master legend.
std::string DescribeLegends(const TGeoWorkspace& doc);
// One legend with a title; `widthPx` wide, as tall as its entries need.
std::string LegendSvg(const TLegend& legend, const std::string& title, int widthPx = 420);

} // namespace sim
