#include "simhost/qt/PlanFile.h"

#include "platform/base/Error.h"
#include "platform/base/Text.h"
#include "simhost/ComRender.h"
#include "simhost/data/MapRender.h"
#include "simhost/qt/PictureFile.h"
#include "simhost/qt/QtPainter.h"

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// The sheet is drawn in pixels of 96 to the inch, the unit of the map's styles and texts;
// the painter's transform takes them to the device's resolution.
constexpr double PxPerMm = 96 / 25.4;

TextLook Font(double size, bool bold = false, TextAnchor anchor = TextAnchor::Start) {
    TextLook t;
    t.Size = size;
    t.Bold = bold;
    t.Anchor = anchor;
    return t;
}

// A scale bar of four alternating black and white fields, `length` metres at 1:`scale`,
// its left end at (x, y) in sheet pixels; returns its height.
double DrawScaleBar(Painter& out, double x, double y, double length, double scale) {
    const double width = length * 1000 / scale * PxPerMm, field = width / 4, h = 6;
    Look black, white;
    black.Fill = true;
    black.FillColour = 0;
    white.Fill = true;
    white.FillColour = HostColour(255, 255, 255);
    white.Stroke = black.Stroke = true;
    white.StrokeWidth = black.StrokeWidth = 0.75;
    for (int i = 0; i < 4; ++i) out.Box(x + i * field, y, field, h, i % 2 ? white : black);
    const TextLook t = Font(8, false, TextAnchor::Middle);
    out.Text(x, y + h + 10, "0", t);
    out.Text(x + width / 2, y + h + 10, SvgNumber(length / 2), t);
    out.Text(x + width, y + h + 10, SvgNumber(length) + " m", t);
    return h + 12;
}

void PaintSheet(const MapPicture& picture, const PlanSheet& sheet, QPainter& q) {
    const PlanLayout& l = sheet.Layout;
    auto px = [](double mm) { return mm * PxPerMm; };
    QtPainter qp(q);
    Painter& p = qp;
    p.Begin(px(l.PageWidth), px(l.PageHeight));

    // Title band.
    const SheetBox& tb = l.Title;
    p.Text(px(tb.X), px(tb.Y) + 18, sheet.Title, Font(18, true));
    p.Text(px(tb.X), px(tb.Y + tb.Height) - 4, sheet.Subtitle, Font(11));
    p.Text(px(tb.X + tb.Width), px(tb.Y) + 18, "Maßstab 1:" + std::to_string(std::lround(l.Scale)),
           Font(14, true, TextAnchor::End));
    p.Text(px(tb.X + tb.Width), px(tb.Y + tb.Height) - 4, sheet.Date,
           Font(11, false, TextAnchor::End));

    // The map at the exact scale, cut at its box.
    std::unique_ptr<MapRenderer> r = RendererOf(picture);
    r->SetViewRect(l.View);
    r->SetDecorations(false);
    r->SetPixelsPerUnit(PxPerMm * 1000 / l.Scale);
    r->Prepare(0);
    const SheetBox& mb = l.Map;
    q.save();
    q.translate(px(mb.X), px(mb.Y));
    q.setClipRect(QRectF(0, 0, px(mb.Width), px(mb.Height)));
    r->Paint(p);
    q.restore();
    Look frame;
    frame.Stroke = true;
    frame.StrokeWidth = 1;
    p.Box(px(mb.X), px(mb.Y), px(mb.Width), px(mb.Height), frame);
    // The north arrow in a box of its own at the map's top right corner: the map's north is
    // the sheet's up, and the box keeps the arrow readable over any fill.
    Look backing;
    backing.Fill = backing.Stroke = true;
    backing.FillColour = HostColour(255, 255, 255);
    backing.StrokeWidth = 0.75;
    const double nx = px(mb.X + mb.Width) - 34, ny = px(mb.Y) + 6;
    p.Box(nx, ny, 28, 44, backing);
    DrawNorthArrow(p, nx + 6, ny + 4, 22);
    p.Text(nx + 14, ny + 40, "N", Font(11, true, TextAnchor::Middle));

    // The legend of the map window, made smaller when its box is smaller.
    const SheetBox& lb = l.Legend;
    if (picture.DrawLegend) {
        const double height = picture.DrawLegend(nullptr);
        const double f = std::min({1.0, px(lb.Width) / MapPicture::LegendWidth,
                                   height > 0 ? px(lb.Height) / height : 1.0});
        q.save();
        q.translate(px(lb.X), px(lb.Y));
        q.setClipRect(QRectF(0, 0, px(lb.Width), px(lb.Height)));
        q.scale(f, f);
        picture.DrawLegend(&p);
        q.restore();
    }

    // The notes: scale bar and scale, coordinate system, data status.
    const SheetBox& nb = l.Notes;
    double y = px(nb.Y) + 4;
    const double left = px(nb.X) + 4;
    const double bar = ScaleBarLength(nb.Width * 0.6 * l.Scale / 1000);
    y += DrawScaleBar(p, left + 4, y, bar, l.Scale) + 4;
    p.Text(left, y += 12, "Maßstab 1:" + std::to_string(std::lround(l.Scale)), Font(10, true));
    p.Text(left, y += 16, "Koordinatensystem", Font(9, true));
    p.Text(left, y += 12, sheet.CoordinateSystem, Font(9));
    p.Text(left, y += 16, "Datenstand", Font(9, true));
    for (const std::string& line : sheet.Status) p.Text(left, y += 12, line, Font(9));
    // The highlight is no legend entry of the map window: its sample stands here.
    if (!picture.Marks.empty()) {
        y += 10;
        Rect unit;
        unit.Widen(0, 0);
        unit.Widen(1, 1);
        const MapCanvas sample(unit, 24, left, y);
        sample.DrawHighlight(MakeRectangle({0, 0}, 1, 0.6), HighlightStyleOf(picture.Marks.front()),
                             p);
        p.Text(left + 32, y + 20, sheet.Highlighted.empty() ? "Hervorgehoben" : sheet.Highlighted,
               Font(9));
    }
    p.Box(px(nb.X), px(nb.Y), px(nb.Width), px(nb.Height), frame);
    p.End();
}

bool EndsWith(const std::string& lower, const char* ext) {
    const std::string e(ext);
    return lower.size() >= e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0;
}

} // namespace

void WritePlan(const MapPicture& picture, const PlanSheet& sheet, const std::string& path) {
    const std::string lower = kv::LowerCase(path);
    const bool png = EndsWith(lower, ".png");
    if (!png && !EndsWith(lower, ".pdf"))
        throw kv::Error(path + ": a plan is written as .pdf or .png");
    EnsureGuiApplication();
    const PlanLayout& l = sheet.Layout;
    const QString file = QString::fromStdString(path);
    if (png) {
        const double dotsPerMm = sheet.Dpi / 25.4;
        QImage image(static_cast<int>(std::lround(l.PageWidth * dotsPerMm)),
                     static_cast<int>(std::lround(l.PageHeight * dotsPerMm)), QImage::Format_RGB32);
        if (image.isNull()) throw kv::Error(path + ": the picture is too large at this resolution");
        image.setDotsPerMeterX(static_cast<int>(std::lround(dotsPerMm * 1000)));
        image.setDotsPerMeterY(static_cast<int>(std::lround(dotsPerMm * 1000)));
        image.fill(Qt::white);
        {
            QPainter q(&image);
            q.scale(sheet.Dpi / 96.0, sheet.Dpi / 96.0);
            PaintSheet(picture, sheet, q);
        }
        if (!image.save(file, "PNG")) throw kv::Error(path + ": cannot be written");
        return;
    }
    // Vector output: a fine device grid only places the shapes, it rasterises nothing.
    constexpr int resolution = 1200;
    QPdfWriter pdf(file);
    pdf.setResolution(resolution);
    pdf.setPageSize(QPageSize(QSizeF(l.PageWidth, l.PageHeight), QPageSize::Millimeter));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setTitle(QString::fromStdString(sheet.Title));
    pdf.setCreator("kvhost");
    QPainter q;
    if (!q.begin(&pdf)) throw kv::Error(path + ": cannot be written");
    q.scale(resolution / 96.0, resolution / 96.0);
    PaintSheet(picture, sheet, q);
    if (!q.end()) throw kv::Error(path + ": cannot be written");
}

} // namespace sim
