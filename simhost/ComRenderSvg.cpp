// The half of the map picture that talks to the renderer (see ComRender.h).
#include "simhost/ComRender.h"

#include "simhost/data/MapRender.h"

#include "platform/base/Error.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace sim {

namespace {

// Style widths above a few units are hundredths of a millimetre; the picture has 96 dpi.
double WidthPx(double width) {
    double px = width <= 10 ? width : width * 96.0 / 2540.0;
    return std::clamp(px, 1.0, 12.0);
}

} // namespace

DrawStyle HighlightStyleOf(const MapPicture::Mark& m) {
    DrawStyle s;
    s.LineColour = static_cast<std::uint32_t>(m.Look.LineColor) & 0xFFFFFF;
    s.LineWidth = WidthPx(m.Look.LineWidth);
    s.Filled = m.Look.Fill;
    if (m.Look.Fill) s.FillColour = static_cast<std::uint32_t>(m.Look.FillColor) & 0xFFFFFF;
    s.PointRadius = 4;
    return s;
}

std::unique_ptr<MapRenderer> RendererOf(const MapPicture& picture) {
    auto r = std::make_unique<MapRenderer>(picture.Epsg);
    r->SetTitle(picture.Title);
    for (const MapPicture::Layer& l : picture.Layers) r->AddLayer(*l.Warehouse, l.Table, l.SrsId);
    for (const EntryLayer& e : picture.Entries) r->AddEntryLayer(e);
    for (const MapPicture::Mark& m : picture.Marks) r->AddHighlight(m.Shape, HighlightStyleOf(m));
    if (picture.Zoom.Valid) r->SetZoomRect(picture.Zoom);
    return r;
}

void TakeNotes(const MapPicture& picture, const MapRenderer& renderer) {
    for (const std::string& note : renderer.Notes())
        if (std::find(picture.Problems.begin(), picture.Problems.end(), note) ==
            picture.Problems.end())
            picture.Problems.push_back(note);
}

Rect StartViewOf(const MapPicture& picture) {
    if (picture.Zoom.Valid) return picture.Zoom;
    auto r = RendererOf(picture);
    r->Prepare(1000);
    return r->Shown();
}

std::string RenderSvg(const MapPicture& picture, int widthPx) {
    std::ostringstream out;
    RenderSvg(picture, out, widthPx);
    return out.str();
}

void RenderSvg(const MapPicture& picture, std::ostream& out, int widthPx) {
    std::unique_ptr<MapRenderer> r = RendererOf(picture);
    MapRenderer::Size map = r->Prepare(widthPx);
    if (picture.LegendSvg.empty()) {
        SvgPainter p(out);
        r->Paint(p);
        TakeNotes(picture, *r);
        return;
    }
    // The map is streamed into place beside the legend: only the legend is held.
    std::string legend = picture.LegendSvg;
    std::ostringstream frame;
    SvgPainter outer(frame);
    double legendHeight = picture.DrawLegend ? picture.DrawLegend(nullptr) : 0;
    outer.Begin(map.Width + MapPicture::LegendWidth, std::max<double>(map.Height, legendHeight));
    out << frame.str();
    SvgPainter inner(out, " x=\"0\" y=\"0\"");
    r->Paint(inner);
    TakeNotes(picture, *r);
    size_t after = legend.find("<svg") + 4;
    out.write(legend.data(), static_cast<std::streamsize>(after));
    out << " x=\"" << map.Width << "\" y=\"0\"";
    out.write(legend.data() + after, static_cast<std::streamsize>(legend.size() - after));
    out << "</svg>\n";
}

} // namespace sim
