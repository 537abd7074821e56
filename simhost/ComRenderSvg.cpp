// The half of the map picture that talks to the renderer (see ComRender.h).
#include "simhost/ComRender.h"

#include "simhost/data/MapRender.h"

#include <algorithm>

namespace sim {

namespace {

// Style widths above a few units are hundredths of a millimetre; the picture has 96 dpi.
double WidthPx(double width) {
    double px = width <= 10 ? width : width * 96.0 / 2540.0;
    return std::clamp(px, 1.0, 12.0);
}

} // namespace

std::string RenderSvg(const MapPicture& picture, int widthPx) {
    MapRenderer r(picture.Epsg);
    r.SetTitle(picture.Title);
    for (const MapPicture::Layer& l : picture.Layers) r.AddLayer(*l.Warehouse, l.Table, l.SrsId);
    for (const MapPicture::Mark& m : picture.Marks) {
        DrawStyle s;
        s.LineColour = static_cast<std::uint32_t>(m.Look.LineColor) & 0xFFFFFF;
        s.LineWidth = WidthPx(m.Look.LineWidth);
        s.Filled = m.Look.Fill;
        if (m.Look.Fill) s.FillColour = static_cast<std::uint32_t>(m.Look.FillColor) & 0xFFFFFF;
        s.PointRadius = 4;
        r.AddHighlight(m.Shape, s);
    }
    if (picture.Zoom.Valid) r.SetZoomRect(picture.Zoom);
    return r.RenderSvg(widthPx);
}

} // namespace sim
