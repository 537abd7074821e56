// kvhost render: the active map view of a GeoWorkspace as an SVG, PNG or PDF picture.
#include "tools/kvhost/KvHost.h"

#include "simhost/ComRender.h"
#include "simhost/qt/PictureFile.h"

#include <fstream>
#include <ostream>

namespace sim::kvhost {

namespace {

int Render(const std::vector<std::string>& argsIn, Streams& io) {
    std::vector<std::string> args = argsIn;
    std::string widthText = TakeOption(args, "--width");
    int width = widthText.empty() ? 1000 : static_cast<int>(WholeNumber("--width", widthText, 100, 20000));
    RequireArgs(args, 2, "a GeoWorkspace file and the picture file to write (.svg, .png or .pdf)");
    Session session(args[0]);
    MapPicture picture = PictureOfActiveMap(session.Document());
    WritePicture(picture, args[1], width);
    io.out << args[1] << ": " << picture.Title << ", ";
    if (picture.Entries.empty())
        io.out << picture.Layers.size() << " feature classes, ";
    else
        io.out << picture.Entries.size() << " legend entries in their styles, ";
    io.out
           << picture.Marks.size() << " highlighted geometries"
           << (picture.Zoom.Valid ? ", zoom rectangle" : "")
           << (picture.LegendSvg.empty() ? "" : ", legend beside the map") << "\n";
    return ExitOk;
}

const bool registered = RegisterCommand(
    {"render", "draws the active map view into an SVG, PNG or PDF file",
     "usage: kvhost render WORKSPACE.gws OUT.svg|OUT.png|OUT.pdf [--width PIXELS]\n"
     "Draws the active map window (or the first map window) of the GeoWorkspace: the\n"
     "visible entries of its map view's legend, bottom entry first, each with its style\n"
     "(range and unique-value entries per class; entries outside their display scale\n"
     "range and raster entries are left out), or, when its legend has no entries, the\n"
     "feature classes of the map view in styles chosen from their content; all\n"
     "transformed into the map's coordinate system, the geometries highlighted over it,\n"
     "and its zoom rectangle; to the right of it the\n"
     "map view's legend, each entry drawn with its style (line widths and colours, area\n"
     "fills and boundaries, point symbols from their symbol files, text sizes).\n"
     "--width PIXELS  the map's width, 100 to 20000 (default 1000); the legend adds 380\n"
     "Symbol paths such as C:\\Orvana\\Symbols\\x.fsm need their drive: kvhost --drive C=DIR.\n",
     &Render});

} // namespace

} // namespace sim::kvhost
