/*
 * Writes each drawing call straight to the stream as one SVG element, so nothing of a picture is
 * kept in memory. Every shape method builds its element in the reused buffer `FBuf`, lets `Paint`
 * append the fill and stroke attributes, and then writes the buffer out. `Begin` must come first,
 * since it opens the root element, and `End` must come last to close it. Groups nest as `<g>`
 * elements between them.
 */
#include "simhost/data/Painter.h"

#include "simhost/data/MapStyle.h"

namespace sim {

SvgPainter::SvgPainter(std::ostream& out, std::string rootAttributes)
    : FOut(out), FRoot(std::move(rootAttributes)) {}

// Width and height also make up the viewBox, so one SVG unit is one picture pixel; the white rect
// gives the picture an opaque background.
void SvgPainter::Begin(double width, double height) {
    const std::string w = SvgNumber(width), h = SvgNumber(height);
    FOut << "<svg xmlns=\"http://www.w3.org/2000/svg\"" << FRoot << " width=\"" << w
         << "\" height=\"" << h << "\" viewBox=\"0 0 " << w << " " << h
         << "\" font-family=\"sans-serif\">\n"
         << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
}

void SvgPainter::End() {
    FOut << "</svg>\n";
}

// Each attribute is written only when it is non-empty, and its text is escaped for XML.
void SvgPainter::BeginGroup(std::string_view id, std::string_view className,
                            std::string_view title) {
    FOut << "<g";
    if (!id.empty()) FOut << " id=\"" << SvgText(id) << "\"";
    if (!className.empty()) FOut << " class=\"" << SvgText(className) << "\"";
    if (!title.empty()) FOut << " data-title=\"" << SvgText(title) << "\"";
    FOut << ">\n";
}

void SvgPainter::EndGroup() {
    FOut << "</g>\n";
}

// Each step is its command letter followed by "X Y". An arc also gets equal radii, rotation 0 and
// its two flags, so Arc(r 5, large, sweep) to (3, 4) gives "A5 5 0 1 1 3 4". Close adds "Z" and
// skips the coordinates through `continue`.
void SvgPainter::PathText(const PathData& path, std::string& d) {
    for (const PathStep& s : path) {
        switch (s.What) {
        case PathStep::Move: d += 'M'; break;
        case PathStep::Line: d += 'L'; break;
        case PathStep::Arc:
            d += 'A';
            AppendSvgNumber(d, s.Radius);
            d += ' ';
            AppendSvgNumber(d, s.Radius);
            d.append(s.Large ? " 0 1 " : " 0 0 ").append(s.Sweep ? "1 " : "0 ");
            break;
        case PathStep::Close: d += 'Z'; continue;
        }
        AppendSvgNumber(d, s.X);
        d += ' ';
        AppendSvgNumber(d, s.Y);
    }
}

// The paint attributes: fill always, the stroke when there is one.
void SvgPainter::Paint(const Look& look, bool shape) {
    // Fill is always written because SVG fills black by default; for example, a circle filled at
    // opacity 1 with no stroke gets only ` fill="#rrggbb"`.
    FBuf.append(" fill=\"");
    if (look.Fill) {
        AppendSvgColour(FBuf, look.FillColour);
        // Non-path shapes leave out an opacity of 1, which is SVG's default, but paths always
        // carry one.
        if (shape || look.FillOpacity < 1) {
            FBuf.append("\" fill-opacity=\"");
            AppendSvgNumber(FBuf, look.FillOpacity);
        }
    } else {
        FBuf.append("none");
    }
    FBuf.append("\"");
    // Outlines of map shapes keep even-odd holes and round corners, also without a stroke.
    if (shape) {
        FBuf.append(" fill-rule=\"evenodd\" stroke=\"");
        if (look.Stroke)
            AppendSvgColour(FBuf, look.StrokeColour);
        else
            FBuf.append("none");
        FBuf.append("\"");
    } else if (look.Stroke) {
        FBuf.append(" stroke=\"");
        AppendSvgColour(FBuf, look.StrokeColour);
        FBuf.append("\"");
    }
    // Opacity, width and dash are written only with a stroke; width 1 is left out for non-path
    // shapes because it is SVG's default.
    if (look.Stroke && look.StrokeOpacity < 1) {
        FBuf.append(" stroke-opacity=\"");
        AppendSvgNumber(FBuf, look.StrokeOpacity);
        FBuf.append("\"");
    }
    if (look.Stroke && (shape || look.StrokeWidth != 1)) {
        FBuf.append(" stroke-width=\"");
        AppendSvgNumber(FBuf, look.StrokeWidth);
        FBuf.append("\"");
    }
    if (look.Stroke && look.Dash > 0) {
        FBuf.append(" stroke-dasharray=\"");
        AppendSvgNumber(FBuf, look.Dash);
        FBuf += ' ';
        AppendSvgNumber(FBuf, look.Gap);
        FBuf.append("\"");
    }
    if (shape || look.RoundJoin) FBuf.append(" stroke-linejoin=\"round\"");
}

void SvgPainter::Path(const PathData& path, const Look& look) {
    // The "d" attribute is closed before `Paint`, which appends after it.
    FBuf.assign("<path d=\"");
    PathText(path, FBuf);
    FBuf.append("\"");
    Paint(look, true);
    FOut << FBuf << "/>\n";
}

void SvgPainter::Circle(double cx, double cy, double r, const Look& look) {
    FBuf.assign("<circle cx=\"").append(SvgNumber(cx)).append("\" cy=\"").append(SvgNumber(cy));
    FBuf.append("\" r=\"").append(SvgNumber(r)).append("\"");
    Paint(look, false);
    FOut << FBuf << "/>\n";
}

void SvgPainter::Box(double x, double y, double w, double h, const Look& look,
                     std::string_view id) {
    FBuf.assign("<rect");
    if (!id.empty()) FBuf.append(" id=\"").append(SvgText(id)).append("\"");
    FBuf.append(" x=\"").append(SvgNumber(x)).append("\" y=\"").append(SvgNumber(y));
    FBuf.append("\" width=\"")
        .append(SvgNumber(w))
        .append("\" height=\"")
        .append(SvgNumber(h))
        .append("\"");
    Paint(look, false);
    FOut << FBuf << "/>\n";
}

void SvgPainter::Poly(const std::vector<double>& xy, bool closed, const Look& look) {
    FBuf.assign(closed ? "<polygon points=\"" : "<polyline points=\"");
    // Pairs are written as "x,y "; a trailing odd value is ignored because of the `i + 1 <` test.
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        AppendSvgNumber(FBuf, xy[i]);
        FBuf += ',';
        AppendSvgNumber(FBuf, xy[i + 1]);
        FBuf += ' ';
    }
    FBuf.append("\"");
    Paint(look, false);
    FOut << FBuf << "/>\n";
}

void SvgPainter::Text(double x, double y, std::string_view text, const TextLook& look) {
    const std::string px = SvgNumber(x), py = SvgNumber(y);
    FBuf.assign("<text x=\"")
        .append(px)
        .append("\" y=\"")
        .append(py)
        .append("\" font-size=\"")
        .append(SvgNumber(look.Size))
        .append("\"");
    if (look.ColourSet) FBuf.append(" fill=\"").append(SvgColour(look.Colour)).append("\"");
    if (look.Bold) FBuf.append(" font-weight=\"bold\"");
    // Start is SVG's default anchor, so it is left out.
    if (look.Anchor != TextAnchor::Start)
        FBuf.append(" text-anchor=\"")
            .append(look.Anchor == TextAnchor::Middle ? "middle" : "end")
            .append("\"");
    // The angle is negated because TextLook counts degrees counter-clockwise, while SVG's rotate
    // turns clockwise on a y-down picture. The text turns about its own anchor point (px, py).
    if (look.Rotation != 0)
        FBuf.append(" transform=\"rotate(")
            .append(SvgNumber(-look.Rotation))
            .append(" ")
            .append(px)
            .append(" ")
            .append(py)
            .append(")\"");
    FBuf.append(">").append(SvgText(text)).append("</text>\n");
    FOut << FBuf;
}

} // namespace sim
