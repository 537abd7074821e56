/*
 * Writes a map picture to a file in the format its extension asks for, and provides the GUI
 * application that Qt's text painting needs. SVG goes straight to RenderSvg; PNG and PDF prepare a
 * renderer, size the page to the map plus a legend column, and paint both through PaintPicture.
 */
#include "simhost/qt/PictureFile.h"

#include "platform/base/Error.h"
#include "platform/base/Text.h"
#include "simhost/ComRender.h"
#include "simhost/data/MapRender.h"
#include "simhost/qt/QtPainter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace sim {

void EnsureGuiApplication() {
    if (QCoreApplication::instance()) return;
    // With no X or Wayland display and no platform chosen, Qt is sent to the offscreen platform;
    // setenv's 0 keeps a value already set.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland) && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // argc and argv are static because Qt's application object keeps referring to them while it
    // lives.
    static int argc = 1;
    static char name[] = "kvhost";
    static char* argv[] = {name, nullptr};
    // Lives as long as the process: pictures may be painted at any time.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

namespace {

// The map, and the legend to its right, on one painter.
void PaintPicture(const MapPicture& picture, MapRenderer& r, QPainter& q, int mapWidth,
                  double height) {
    QtPainter p(q);
    // The painter's area covers the map and, when there is a legend, its column to the right.
    p.Begin(mapWidth + (picture.DrawLegend ? MapPicture::LegendWidth : 0), height);
    // Features reaching past the view end at the map's edge, as in the SVG picture.
    q.save();
    q.setClipRect(QRectF(0, 0, mapWidth, height));
    r.Paint(p);
    TakeNotes(picture, r);
    q.restore();
    if (picture.DrawLegend) {
        q.save();
        // The legend's origin is the map's right edge.
        q.translate(mapWidth, 0);
        picture.DrawLegend(&p);
        q.restore();
    }
}

} // namespace

void WritePicture(const MapPicture& picture, const std::string& path, int widthPx) {
    // The extension is matched on a lower-case copy, so .PNG and .Pdf count too.
    std::string lower = kv::LowerCase(path);
    auto endsWith = [&](const char* ext) {
        std::string e(ext);
        return lower.size() >= e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0;
    };
    if (!endsWith(".png") && !endsWith(".pdf")) {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file) throw kv::Error(path + ": cannot be written");
        RenderSvg(picture, file, widthPx);
        // The flush reports write errors the stream has not shown yet.
        if (!file.flush()) throw kv::Error(path + ": cannot be written");
        return;
    }
    EnsureGuiApplication();
    std::unique_ptr<MapRenderer> r = RendererOf(picture);
    MapRenderer::Size map = r->Prepare(widthPx);
    // DrawLegend with no painter only measures the legend's height.
    double legendHeight = picture.DrawLegend ? picture.DrawLegend(nullptr) : 0;
    const int width = map.Width + (picture.DrawLegend ? MapPicture::LegendWidth : 0);
    // The page is as tall as the taller of map and legend, rounded up.
    const int height = static_cast<int>(std::ceil(std::max<double>(map.Height, legendHeight)));
    const QString file = QString::fromStdString(path);
    if (endsWith(".png")) {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        PaintOnPoolThread([&] {
            QPainter q(&image);
            PaintPicture(picture, *r, q, map.Width, height);
        });
        if (!image.save(file, "PNG", MapPngQuality)) throw kv::Error(path + ": cannot be written");
        return;
    }
    QPdfWriter pdf(file);
    // One pixel of the picture is one pixel at 96 dpi on the page.
    pdf.setResolution(96);
    // Pixels become points at 72/96: a 1000 by 600 picture makes a page of 750 by 450 points.
    pdf.setPageSize(QPageSize(QSizeF(width * 72.0 / 96, height * 72.0 / 96), QPageSize::Point));
    // Zero margins let the picture fill the page edge to edge.
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter q;
    if (!q.begin(&pdf)) throw kv::Error(path + ": cannot be written");
    PaintPicture(picture, *r, q, map.Width, height);
    if (!q.end()) throw kv::Error(path + ": cannot be written");
}

} // namespace sim
