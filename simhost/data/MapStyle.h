#pragma once
// How features look in a picture, and the one routine that draws them: the map
// draws each feature of a legend entry with its entry's style, and the legend
// beside it draws the same style on a small sample of each geometry class, so
// that what the legend shows is what the map shows.
//
// Sizes here are pixels; the host side turns a style's own units into them.
#include "simhost/data/Geometry.h"
#include "simhost/data/Painter.h"
#include "simhost/data/SymbolFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sim {

// Colours are host colour values: red = 255, i.e. 0x00BBGGRR.
struct DrawStyle {
    std::uint32_t LineColour = 0;
    double LineWidth = 1; // pixels; 0: no outline
    bool Filled = false;
    std::uint32_t FillColour = 0xFFFFFF;
    double FillOpacity = 0.35;
    double PointRadius = 3; // pixels
    bool Dashed = false;
};

inline constexpr std::uint32_t HostColour(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b) << 16;
}

// What is drawn at a point: a dot, a square, or a symbol of a symbol file.
struct PointMark {
    enum Kind { Dot, Square, Symbol } What = Dot;
    double SizePx = 6; // the symbol's design square, the dot's or square's width
    std::uint32_t Colour = 0;
    std::shared_ptr<const SymbolFile> File; // keeps `Drawing` alive
    const SymbolDrawing* Drawing = nullptr; // a Symbol without one is drawn as "?"
};

// A style resolved for every geometry class; a class the style does not cover
// borrows from the others (an area style outlines lines, a line style marks points).
struct FeatureStyle {
    bool HasArea = false, HasLine = false, HasPoint = false, HasText = false;
    DrawStyle Area; // fill and boundary (LineWidth 0: none)
    bool AreaSymbolOn = false;
    PointMark AreaSymbol; // a patterned area's symbol, at the middle of each area
    DrawStyle Line;
    PointMark Point;
    double TextPx = 10;
    std::uint32_t TextColour = 0;
    bool TextBoxOn = false;
    DrawStyle TextBox; // the box behind a text

    // Fills the classes the style does not cover from those it does; the Has flags
    // stay, so that a legend shows only what the style itself describes.
    void Complete();
    // The height a legend row needs for this style's swatch (symbols and texts grow
    // with their sizes, so that scaled copies stand out).
    double SwatchHeight() const;
};

class Recordset;

// The features of one legend entry and the styles of its classes. Each feature is
// drawn in the style of the first visible class its attribute value falls in;
// features of no class are left out.
struct EntryLayer {
    struct Class {
        enum Kind { All, Range, Unique } Match = All; // Range: Minimum <= v < Maximum
        double Minimum = 0, Maximum = 0;
        std::string Value; // Unique: compared with the value's text
        bool Visible = true;
        FeatureStyle Style;
    };
    std::string Title;
    std::function<std::unique_ptr<Recordset>()> Open; // a fresh pass over the entry's rows
    // The rows whose envelope may meet a box given in the system `epsg` (through the
    // warehouse's spatial index); unset when the entry's rows cannot be narrowed so.
    std::function<std::unique_ptr<Recordset>(const Rect& box, int epsg)> OpenInside;
    std::string GeometryField;         // "": the recordset's first geometry field
    std::string AttributeField;        // the value that Range and Value classes test
    int SrsId = 0;                     // for geometries whose blob and field name none
    double MinScale = 0, MaxScale = 0; // display scale range (denominators); 0: open
    std::vector<Class> Classes;
};

// Turns coordinates into picture pixels: `view` is shown `scale` pixels per unit,
// its top left corner at (`left`, `top`), y pointing up in the view and down in
// the picture.
class MapCanvas {
public:
    MapCanvas(const Rect& view, double scale, double left = 0, double top = 0);
    double Scale() const { return FScale; }
    double Px(double x) const { return FLeft + (x - FView.MinX) * FScale; }
    double Py(double y) const { return FTop + (FView.MaxY - y) * FScale; }

    // The outline of a geometry in picture pixels (arcs as arcs).
    void PathOf(const Geometry& g, PathData& d) const;
    // The outline of a shape read by ReadPlainShape, as PathOf gives it for the geometry
    // the blob decodes to; `box` gets its extent in map units, as Envelope gives it.
    void PathOfPlain(const std::vector<double>& xy, const std::vector<std::uint32_t>& rings,
                     bool areal, PathData& d, Rect& box) const;
    // An outline in picture pixels (an area's when `areal`) in a plain style, as Draw
    // draws the geometry it came from.
    void DrawOutline(const PathData& path, bool areal, const DrawStyle& s, Painter& out) const;
    // The same in its entry's style, as Draw draws the geometry of extent `box`.
    void DrawOutline(const PathData& path, bool areal, const Rect& box, const FeatureStyle& s,
                     Painter& out) const;
    // A geometry in a plain style (highlights, content-based layers).
    void Draw(const Geometry& g, const DrawStyle& s, Painter& out) const;
    // A highlighted geometry: its outline in the style's colour and weight over a light
    // halo, areas hatched in the fill colour instead of filled, so that the map beneath
    // stays readable and a highlight is never taken for a zoning class.
    void DrawHighlight(const Geometry& g, const DrawStyle& s, Painter& out) const;
    // A feature in its entry's style, chosen by the geometry's class.
    void Draw(const Geometry& g, const FeatureStyle& s, Painter& out) const;
    // A mark centred at the picture position (px, py).
    void DrawMark(const PointMark& m, double px, double py, Painter& out) const;
    // The legend swatch of `s`: samples of the classes it covers in a box of
    // 40 x `s.SwatchHeight()` pixels, whose top left corner is (left, top).
    static void Swatch(const FeatureStyle& s, double left, double top, Painter& out);

    // When set, the boxes (picture pixels) of the area symbols drawn are added to it, so
    // that labels can keep clear of them.
    std::vector<Rect>* AreaSymbols = nullptr;

private:
    void ArcTo(const Geometry& a, PathData& d) const;
    mutable PathData FPath; // reused: one outline after another, without allocations
    Rect FView;
    double FScale, FLeft, FTop;
};

// Hatch lines at 45 degrees, `spacing` pixels apart, inside the even-odd area of `path`
// (arcs taken as their chords), appended to `lines` as moves and lines; only lines that
// cross the picture box `width` x `height` are made.
void HatchLines(const PathData& path, double spacing, double width, double height, PathData& lines);
// Where a label of an area `path` goes: the centroid of its largest ring when that lies
// inside the area, else the middle of the widest inside stretch of the horizontal line
// through it; false when the area has none. With a picture size, a point off the picture
// (a road reaching far past the view) moves to the middle of the area's widest stretch on
// the picture, along the nearest row inside it.
bool LabelPoint(const PathData& path, double& x, double& y, double width = 0, double height = 0);

// Numbers for SVG: two decimals at most, no trailing zeros.
std::string SvgNumber(double v);
void AppendSvgNumber(std::string& out, double v);
// "#rrggbb" of a host colour.
std::string SvgColour(std::uint32_t hostColour);
void AppendSvgColour(std::string& out, std::uint32_t hostColour);
// Text escaped for XML content and attributes.
std::string SvgText(std::string_view s);

} // namespace sim
