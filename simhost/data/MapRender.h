#pragma once
// Renders a map view to SVG: the feature classes of its connections inside the
// view's rectangle (or its legend entries in their styles), the highlight geometries that were
// added with a style, and the zoom rectangle, with a scale bar and a north arrow. Everything is
// drawn in the map's coordinate system; layers in other systems are transformed.
#include "simhost/data/Geometry.h"
#include "simhost/data/MapStyle.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace sim {

class Connection;
struct Workspace;

class MapRenderer {
public:
    explicit MapRenderer(int mapEpsg);
    ~MapRenderer();
    MapRenderer(const MapRenderer&) = delete;
    MapRenderer& operator=(const MapRenderer&) = delete;

    // A feature class of a connection, in the table's own system (`srsId` when the
    // GeoPackage gives it none). Without
    // a style one is chosen from the content: zoning (a "BEZ_LANG" field) tinted by
    // designation, cadastral communities as broad borders, other areas as thin
    // outlines, points as dots, text points as text. The connection must outlive the
    // renderer. Areas are drawn first, points and texts last.
    void AddLayer(Connection& connection, const std::string& table, int srsId = 0,
                  const DrawStyle* style = nullptr);
    // A legend entry's features in its styles. Entries are drawn in the order they
    // are added (the legend's bottom entry first), over the content-based layers;
    // each entry's rows are read once per picture. An entry whose display scale
    // range excludes the picture's scale is left out.
    void AddEntryLayer(EntryLayer layer);
    // Drawn over the layers, in the map's system.
    void AddHighlight(const Geometry& g, const DrawStyle& style);
    // What the view was zoomed to: the picture shows it unless a view is set.
    void SetZoomRect(const Rect& r);
    void SetViewRect(const Rect& r);
    void SetTitle(const std::string& title);
    // With decorations (the default) a band of 30 pixels below the map holds the scale
    // bar, the caption and the north arrow; a plan lays out its own.
    void SetDecorations(bool on);
    // Draws at this many pixels per map unit, the picture as large as the view needs
    // (a plan at a fixed scale); 0 (the default): the width given to Prepare decides.
    void SetPixelsPerUnit(double pixels);

    // Settles what the picture shows, `widthPx` wide, its height following the view's
    // proportions (and the band of decorations below). Without zoom and view rectangle
    // it shows the extent of all layers. Parcel numbers are written into parcels whose
    // box on the picture holds them with room to spare, so the overview has none.
    struct Size {
        int Width, Height;
    };
    Size Prepare(int widthPx = 1000);
    // What the picture Prepare settled shows, in the map's system.
    Rect Shown() const;
    // Draws the picture Prepare settled; stops early when the painter is cancelled.
    void Paint(Painter& out);
    // What the last Prepare and Paint left out and why, each once: damaged geometries by
    // their table and row ("map layer DKM_GST: table DKM_GST, row 17: ...").
    const std::vector<std::string>& Notes() const;
    // Prepare and Paint as SVG text.
    std::string RenderSvg(int widthPx = 1000);
    void RenderSvg(std::ostream& out, int widthPx = 1000);

private:
    struct Layer;
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

// The round length (1, 2 or 5 times a power of ten) at or below `target`, for scale bars.
double ScaleBarLength(double target);
// A north arrow `height` pixels high whose box's top left corner is (left, top).
void DrawNorthArrow(Painter& out, double left, double top, double height);

// The active map window of a GeoWorkspace file (or its first map window): opens its
// connections, adds the view's layers (all feature classes when it lists none), its
// zoom rectangle and the given highlights, and renders. Throws kv::Error when the
// workspace has no map window or a connection cannot be opened.
struct Highlight {
    Geometry G;
    DrawStyle Style;
};
std::string RenderWorkspaceMap(const std::string& workspaceFile,
                               const std::vector<Highlight>& highlights = {}, int widthPx = 1000);

} // namespace sim
