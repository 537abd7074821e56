#pragma once
// The surface every picture of the host is drawn on (the map view, the legend beside
// it): one drawing routine per picture paints on a Painter, and the backend decides
// where it lands. SvgPainter streams SVG text; the Qt backend (simhost/qt) paints on
// a QPainter for the map window, PNG and PDF. Coordinates are picture pixels, y down.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// One step of an outline: move, straight line, circular arc to (X, Y), close.
// Arcs carry their centre and radius and the SVG flags of their sweep.
struct PathStep {
    enum Kind : std::uint8_t { Move, Line, Arc, Close } What = Move;
    bool Large = false, Sweep = false; // Sweep: clockwise on the picture
    double X = 0, Y = 0;
    double CentreX = 0, CentreY = 0, Radius = 0;
};
using PathData = std::vector<PathStep>;

// How a shape is painted; colours are host colour values (0x00BBGGRR).
struct Look {
    bool Fill = false;
    std::uint32_t FillColour = 0xFFFFFF;
    double FillOpacity = 1;
    bool Stroke = false;
    std::uint32_t StrokeColour = 0;
    double StrokeWidth = 1;
    double StrokeOpacity = 1;
    double Dash = 0, Gap = 0; // Dash 0: solid
    bool RoundJoin = false;
    bool operator==(const Look&) const = default;
};

enum class TextAnchor { Start, Middle, End };

struct TextLook {
    double Size = 12; // pixels
    std::uint32_t Colour = 0;
    bool ColourSet = false; // false: the picture's default (black)
    bool Bold = false;
    TextAnchor Anchor = TextAnchor::Start;
    double Rotation = 0; // degrees, counter-clockwise
};

class Painter {
public:
    virtual ~Painter() = default;
    // The picture's size; called once before anything is drawn.
    virtual void Begin(double width, double height) = 0;
    virtual void End() = 0;
    // Named groups of shapes (a layer, a legend entry); only some backends keep them.
    virtual void BeginGroup(std::string_view id, std::string_view className = {},
                            std::string_view title = {}) {
        (void)id, (void)className, (void)title;
    }
    virtual void EndGroup() {}
    // Areas are filled even-odd, so that holes stay open.
    virtual void Path(const PathData& path, const Look& look) = 0;
    virtual void Circle(double cx, double cy, double r, const Look& look) = 0;
    virtual void Box(double x, double y, double w, double h, const Look& look,
                     std::string_view id = {}) = 0;
    // Points as x, y pairs.
    virtual void Poly(const std::vector<double>& xy, bool closed, const Look& look) = 0;
    virtual void Text(double x, double y, std::string_view text, const TextLook& look) = 0;
    // True when the picture is no longer wanted (a newer view replaced it): drawing
    // routines look at it between features and stop early.
    virtual bool Cancelled() const { return false; }
};

// SVG text written as it is drawn, so that a picture of any size needs no more
// memory than its largest shape.
class SvgPainter : public Painter {
public:
    // `rootAttributes` are added to the root element (e.g. ` x="10" y="0"` when nested).
    explicit SvgPainter(std::ostream& out, std::string rootAttributes = {});
    void Begin(double width, double height) override;
    void End() override;
    void BeginGroup(std::string_view id, std::string_view className,
                    std::string_view title) override;
    void EndGroup() override;
    void Path(const PathData& path, const Look& look) override;
    void Circle(double cx, double cy, double r, const Look& look) override;
    void Box(double x, double y, double w, double h, const Look& look,
             std::string_view id) override;
    void Poly(const std::vector<double>& xy, bool closed, const Look& look) override;
    void Text(double x, double y, std::string_view text, const TextLook& look) override;

    // The path data of an outline, as SVG writes it.
    static void PathText(const PathData& path, std::string& d);

private:
    void Paint(const Look& look, bool shape);
    std::ostream& FOut;
    std::string FRoot, FBuf;
};

} // namespace sim
