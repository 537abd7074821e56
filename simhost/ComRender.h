#pragma once
// A map window of a document as an SVG picture: the feature classes its view
// shows, what edit services drew on it in their styles, and its zoom rectangle,
// drawn by the data layer's map renderer.
//
// This header names no host object type in full, so that the renderer's own
// declarations and the host's never meet in one source file.
#include "simhost/ComStyles.h"
#include "simhost/data/Geometry.h"
#include "simhost/data/MapStyle.h"
#include "simhost/data/Painter.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace sim {

class Connection;
class TGeoWorkspace;
class TWindow;

// Everything the picture of one map view needs, gathered from the host objects.
struct MapPicture {
    struct Layer {
        std::shared_ptr<Connection> Warehouse;
        std::string Table;
        int SrsId = 0; // the connection's system, for tables whose column gives none
    };
    struct Mark {
        Geometry Shape;
        StyleLook Look;
    };
    int Epsg = 0;
    std::string Title;
    // The legend of the map view as its own SVG picture ("" when it has no entries),
    // drawn beside the map.
    std::string LegendSvg;
    // Draws the same legend at (0, 0) on a painter (null: only measures) and returns
    // its height; unset when the legend has no entries.
    std::function<double(Painter*)> DrawLegend;
    static constexpr int LegendWidth = 380;
    // The feature classes drawn in styles chosen from their content; used only when
    // the view's legend has no entries.
    std::vector<Layer> Layers;
    // The visible entries of the view's legend in drawing order (its bottom entry
    // first), each with the styles of its classes.
    std::vector<EntryLayer> Entries;
    std::vector<Mark> Marks;
    Rect Zoom; // invalid: none
    // What the styles refer to but cannot be found (symbol files), each once: drawn as
    // "?", so a caller can say why. Drawing the picture adds what it left out (damaged
    // geometries by table and row), hence mutable: it is a record of the drawing.
    mutable std::vector<std::string> Problems;
};

// The picture of `window` (a map window of `ws`): the entries of its legend in their
// styles; without legend entries its layers, or every feature class of every open
// connection when it names none. Fails for a data window.
MapPicture PictureOf(const TGeoWorkspace& ws, const TWindow& window);
// The active window when it is a map window, else the first map window; fails when
// the document has none.
MapPicture PictureOfActiveMap(const TGeoWorkspace& ws);
// The SVG text: the map `widthPx` wide, and its legend, when it has one, to the right.
std::string RenderSvg(const MapPicture& picture, int widthPx = 1000);
// The same picture written to `out` as it is drawn.
void RenderSvg(const MapPicture& picture, std::ostream& out, int widthPx = 1000);
// The map of `picture` set up for drawing (its layers, entries, highlights, zoom).
class MapRenderer;
std::unique_ptr<MapRenderer> RendererOf(const MapPicture& picture);
// Adds what the renderer left out of `picture` to its problems, each once.
void TakeNotes(const MapPicture& picture, const MapRenderer& renderer);
// How a highlighted geometry is drawn: its style's colours, its width in pixels.
DrawStyle HighlightStyleOf(const MapPicture::Mark& mark);
// The view a map window opens with: its zoom rectangle, else everything.
Rect StartViewOf(const MapPicture& picture);

} // namespace sim
