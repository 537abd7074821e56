// The half of the map picture that talks to the renderer (see ComRender.h).
#include "simhost/ComRender.h"

#include "simhost/data/MapRender.h"

#include "platform/base/Error.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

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
    for (const EntryLayer& e : picture.Entries) r.AddEntryLayer(e);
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
    std::string map = r.RenderSvg(widthPx);
    return picture.LegendSvg.empty() ? map : SideBySideSvg(map, picture.LegendSvg);
}

std::string SideBySideSvg(const std::string& left, const std::string& right) {
    // The pictures' own sizes, from the attributes of their root elements.
    auto size = [](const std::string& svg, const char* attribute) {
        size_t root = svg.find("<svg"), end = svg.find('>', root);
        size_t at = svg.find(std::string(" ") + attribute + "=\"", root);
        if (root == std::string::npos || at == std::string::npos || at > end)
            throw kv::Error(std::string("an SVG picture without ") + attribute);
        return std::strtod(svg.c_str() + at + std::strlen(attribute) + 3, nullptr); // no copy of the rest
    };
    double width = size(left, "width") + size(right, "width");
    double height = std::max(size(left, "height"), size(right, "height"));
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(static_cast<int>(width)) +
                      "\" height=\"" + std::to_string(static_cast<int>(height)) + "\">\n" +
                      "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    // Maps run to many megabytes: each picture is copied once, straight into place.
    out.reserve(out.size() + left.size() + right.size() + 64);
    auto place = [&out](const std::string& svg, double x) {
        size_t after = svg.find("<svg") + 4;
        out.append(svg, 0, after);
        out.append(" x=\"").append(std::to_string(static_cast<int>(x))).append("\" y=\"0\"");
        out.append(svg, after, std::string::npos);
    };
    place(left, 0);
    place(right, size(left, "width"));
    return out.append("</svg>\n");
}

} // namespace sim
