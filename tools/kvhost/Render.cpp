// kvhost render: the active map view of a GeoWorkspace as an SVG, PNG or PDF picture.
#include "tools/kvhost/KvHost.h"

#include "simhost/ComRender.h"
#include "simhost/qt/PictureFile.h"

#include <fstream>
#include <ostream>

namespace sim::kvhost {

namespace {

int Render(const kv::cli::Parsed& args, Streams& io) {
    // The width comes from --width, with a default of 1000 and bounds of 100 and 20000, so the
    // cast to int cannot overflow.
    const int width = static_cast<int>(args.Number("--width", 1000, 100, 20000));
    // The picture is built completely before any output is opened, so a workspace that fails to
    // open or draw leaves no partial output file.
    Session session(args.Arg(0));
    MapPicture picture = PictureOfActiveMap(session.Document());
    // Only "-" takes the streamed SVG path; any other OUT goes to WritePicture, which the help
    // says picks SVG, PNG or PDF by its extension.
    const bool toStdout = args.Arg(1) == "-";
    if (toStdout) {
        // Standard output gets the SVG text, streamed as it is drawn.
        OutputFile file(args.Arg(1), io);
        RenderSvg(picture, file.Stream(), width);
        file.Close();
    } else {
        // The parent folder of OUT is created first, so a path such as out/new/map.png can be
        // written into a folder that does not exist yet.
        MakeParentFolder(args.Arg(1));
        WritePicture(picture, args.Arg(1), width);
    }
    // Symbols that could not be found are drawn as "?", damaged geometries are left out:
    // say why, once each.
    for (const std::string& problem : picture.Problems)
        io.Status() << "kvhost render: " << problem
                    << (problem.find(":\\") != std::string::npos
                            ? " (kvhost --drive L=FOLDER names the folder of drive L:)"
                            : "")
                    << "\n";
    // The summary goes to the status stream, so when OUT is "-" standard output carries only the
    // SVG text.
    std::ostream& status = io.Status();
    status << (toStdout ? "standard output" : args.Arg(1)) << ": " << picture.Title << ", ";
    // The feature class count is reported only when the legend has no entries, which is the case
    // where the map view's feature classes are drawn instead.
    if (picture.Entries.empty())
        status << picture.Layers.size() << " feature classes, ";
    else
        status << picture.Entries.size() << " legend entries in their styles, ";
    // For example: "out/map.svg: Title, 12 legend entries in their styles, 3 highlighted
    // geometries, zoom rectangle, legend beside the map".
    status << picture.Marks.size() << " highlighted geometries"
           << (picture.Zoom.Valid ? ", zoom rectangle" : "")
           << (picture.LegendSvg.empty() ? "" : ", legend beside the map") << "\n";
    return ExitOk;
}

const bool registered = RegisterCommand(
    {"render",
     "draws the active map view into an SVG, PNG or PDF file",
     {"kvhost render",
      "Draws the active map window (or the first map window) of the GeoWorkspace: the\n"
      "visible entries of its map view's legend, bottom entry first, each with its style\n"
      "(range and unique-value entries per class; entries outside their display scale\n"
      "range and raster entries are left out), or, when its legend has no entries, the\n"
      "feature classes of the map view in styles chosen from their content; all\n"
      "transformed into the map's coordinate system, the geometries highlighted over it,\n"
      "and its zoom rectangle; to the right of it the map view's legend, each entry drawn\n"
      "with its style (line widths and colours, area fills and boundaries, point symbols\n"
      "from their symbol files, text sizes). A symbol file that cannot be found is drawn\n"
      "as \"?\" and named on standard error.",
      {WorkspaceArg(),
       {"OUT", "the picture to write, its kind by extension: .svg, .png or .pdf\n('-': SVG on "
               "standard output, nothing else goes there)"}},
      {{"--width", "PIXELS", "the map's width, 100 to 20000 (default 1000); the legend\nadds 380"}},
      "kvhost --drive C=out/demo/C --drive D=out/demo/D render out/demo/demo.gws out/map.svg\n"
      "kvhost render out/demo/demo.gws - --width 400 > map.svg",
      {},
      "Symbol paths such as C:\\Orvana\\Symbols\\x.fsm need their drive: kvhost --drive C=DIR.\n"},
     &Render});

} // namespace

} // namespace sim::kvhost
