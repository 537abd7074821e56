#include "simhost/data/PlanLayout.h"

#include "platform/base/Text.h"

#include <utility>

namespace sim {

bool PaperSize(std::string_view name, bool landscape, double& widthMm, double& heightMm) {
    const std::string n = kv::UpperCase(std::string(name));
    if (n == "A4")
        widthMm = 210, heightMm = 297;
    else if (n == "A3")
        widthMm = 297, heightMm = 420;
    else
        return false;
    if (landscape) std::swap(widthMm, heightMm);
    return true;
}

PlanLayout LayOutPlan(double widthMm, double heightMm, double scale, double centreX,
                      double centreY) {
    constexpr double margin = 10, gap = 4, titleHeight = 16;
    PlanLayout l;
    l.PageWidth = widthMm;
    l.PageHeight = heightMm;
    l.Scale = scale;
    const double innerWidth = widthMm - 2 * margin, top = margin + titleHeight + gap;
    l.Title = {margin, margin, innerWidth, titleHeight};
    if (heightMm >= widthMm) {
        // Upright: the legend and the notes side by side in a band below the map.
        const double band = heightMm >= 400 ? 85 : 70;
        const double bandTop = heightMm - margin - band;
        l.Map = {margin, top, innerWidth, bandTop - gap - top};
        const double legendWidth = (innerWidth - gap) / 2;
        l.Legend = {margin, bandTop, legendWidth, band};
        l.Notes = {margin + legendWidth + gap, bandTop, innerWidth - legendWidth - gap, band};
    } else {
        // Landscape: a column to the right of the map, the legend above the notes.
        const double column = widthMm >= 400 ? 100 : 85, notes = 75;
        const double height = heightMm - margin - top;
        l.Map = {margin, top, innerWidth - column - gap, height};
        const double left = margin + l.Map.Width + gap;
        l.Legend = {left, top, column, height - notes - gap};
        l.Notes = {left, top + height - notes, column, notes};
    }
    // Millimetres on paper are scale / 1000 metres on the ground.
    const double halfWidth = l.Map.Width * scale / 1000 / 2,
                 halfHeight = l.Map.Height * scale / 1000 / 2;
    l.View.Widen(centreX - halfWidth, centreY - halfHeight);
    l.View.Widen(centreX + halfWidth, centreY + halfHeight);
    return l;
}

} // namespace sim
