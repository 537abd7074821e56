/*
 * Draws a map view into a widget on a worker thread and lets the mouse pan and zoom it. Redraw
 * takes a picture from the callback on the UI thread, stops the draw that runs, and starts a
 * thread that paints into an image and queues Finish back to the UI thread, where a generation
 * counter drops pictures a newer draw has replaced. FView is the world rectangle shown; Fit
 * stretches it to the proportions of the map area, the widget minus the FooterPx strip at the
 * bottom. Mouse events only change FView and call Redraw; paintEvent shows the last image.
 */
#include "simhost/gui/MapWidget.h"

#include "simhost/ComRender.h"
#include "simhost/data/MapRender.h"
#include "simhost/qt/QtPainter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace sim {

namespace {

// The renderer keeps 30 pixels below the map for the scale bar and caption.
constexpr int FooterPx = 30;

// The rectangle w by h centred on (cx, cy).
Rect Around(double cx, double cy, double w, double h) {
    Rect r;
    r.Widen(cx - w / 2, cy - h / 2);
    r.Widen(cx + w / 2, cy + h / 2);
    return r;
}

} // namespace

MapWidget::MapWidget(std::function<MapPicture()> picture, QWidget* parent)
    : QWidget(parent), FPicture(std::move(picture)) {
    // Mouse tracking reports positions with no button held, so the coordinates in the status bar
    // follow the pointer.
    setMouseTracking(true);
    setMinimumSize(200, 150);
    // paintEvent fills the whole widget itself, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

MapWidget::~MapWidget() {
    StopWorker();
}

void MapWidget::StopWorker() {
    // The flag is the one handed to the running worker's painter; the join must finish before
    // FWorker is reassigned or the widget goes, since the thread uses this.
    if (FCancel) FCancel->store(true);
    if (FWorker.joinable()) FWorker.join();
}

QPointF MapWidget::WorldAt(QPointF px) const {
    // The map fills the top height minus FooterPx pixels, and max(1, ...) keeps a tiny widget from
    // dividing by zero; screen y grows down and world y up, hence MaxY minus.
    const double mapH = std::max(1, height() - FooterPx);
    return {FView.MinX + px.x() / std::max(1, width()) * FView.Width(),
            FView.MaxY - px.y() / mapH * FView.Height()};
}

void MapWidget::Fit() {
    if (!FView.Valid || width() <= 0) return;
    const double mapH = std::max(1, height() - FooterPx);
    // The larger ratio keeps all of the view visible. Example: 800 by 630 pixels (600 of map) and
    // a view 1000 by 300 give max(1.25, 0.5) = 1.25, so a view 1000 by 750 about the same centre.
    double scale = std::max(FView.Width() / width(), FView.Height() / mapH); // units per pixel
    // A view of no extent gets 1 unit per pixel.
    if (scale <= 0) scale = 1;
    FView = Around((FView.MinX + FView.MaxX) / 2, (FView.MinY + FView.MaxY) / 2, scale * width(),
                   scale * mapH);
}

void MapWidget::SetView(const Rect& view) {
    FView = view;
    Fit();
    Redraw();
}

void MapWidget::Redraw() {
    // Nothing is drawn until there is a view and room for a map above the footer.
    if (!FView.Valid || width() <= 0 || height() <= FooterPx) return;
    MapPicture picture;
    try {
        picture = FPicture();
    } catch (const std::exception&) {
        return; // nothing to draw (no map window); the window shows the last picture
    }
    // A newer view replaces the draw that runs.
    StopWorker();
    FCancel = std::make_shared<std::atomic<bool>>(false);
    // Each draw gets a new generation and counts as pending; a cancelled draw never reaches
    // Finish, which is why Finish resets the count.
    const std::uint64_t generation = ++FGeneration;
    ++FPending;
    // Shared with the thread so the renderer lives as long as the paint does.
    auto renderer = std::shared_ptr<MapRenderer>(RendererOf(picture).release());
    renderer->SetViewRect(FView);
    const int w = width(), h = height();
    const qreal dpr = devicePixelRatioF();
    FWorker = std::thread([this, renderer, cancel = FCancel, generation, w, h, dpr] {
        // The image has device pixels; its ratio lets paintEvent draw it at widget size.
        QImage image(static_cast<int>(w * dpr), static_cast<int>(h * dpr),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::white);
        try {
            renderer->Prepare(w);
            PaintOnPoolThread([&] {
                QPainter q(&image);
                QtPainter p(q, cancel.get());
                renderer->Paint(p);
            });
        } catch (const std::exception&) {
            // A warehouse that fails to read leaves the picture as far as it came.
        }
        // A cancelled draw posts nothing.
        if (cancel->load()) return;
        // Queued, so Finish runs on the UI thread.
        QMetaObject::invokeMethod(
            this, [this, generation, image = std::move(image)] { Finish(generation, image); },
            Qt::QueuedConnection);
    });
}

void MapWidget::Finish(std::uint64_t generation, QImage image) {
    --FPending;
    if (generation != FGeneration) return; // an older picture that arrived late
    // The current picture ends every pending draw, older ones included.
    FPending = 0;
    FImage = std::move(image);
    update();
    emit Drawn();
}

void MapWidget::paintEvent(QPaintEvent*) {
    QPainter q(this);
    q.fillRect(rect(), Qt::white);
    if (!FImage.isNull()) {
        // While a drag pans, the last picture follows the mouse.
        QPointF shift = FDragging ? FMouseAt - FPressAt : QPointF();
        q.drawImage(shift, FImage);
    }
    if (FSpanning) {
        q.setPen(QPen(QColor(31, 95, 191), 1.5, Qt::DashLine));
        q.setBrush(QColor(31, 95, 191, 40));
        q.drawRect(QRectF(FPressAt, FMouseAt).normalized());
    }
}

void MapWidget::resizeEvent(QResizeEvent*) {
    Fit();
    Redraw();
}

void MapWidget::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    FPressAt = FMouseAt = e->position();
    // Shift at the press chooses the gesture for the whole drag.
    FSpanning = e->modifiers() & Qt::ShiftModifier;
    FDragging = !FSpanning;
}

void MapWidget::mouseMoveEvent(QMouseEvent* e) {
    FMouseAt = e->position();
    QPointF w = WorldAt(FMouseAt);
    emit MouseAt(w.x(), w.y());
    // Coordinates are reported on every move, but the widget repaints only during a gesture.
    if (FDragging || FSpanning) update();
}

void MapWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || (!FDragging && !FSpanning)) return;
    FMouseAt = e->position();
    QPointF a = WorldAt(FPressAt), b = WorldAt(FMouseAt);
    // A Shift-drag of 4 pixels or less in either direction is no zoom rectangle; it ends the
    // gesture without changing the view.
    if (FSpanning && std::abs(FMouseAt.x() - FPressAt.x()) > 4 &&
        std::abs(FMouseAt.y() - FPressAt.y()) > 4) {
        Rect r;
        r.Widen(a.x(), a.y());
        r.Widen(b.x(), b.y());
        FSpanning = false;
        SetView(r);
        return;
    }
    if (FDragging && (a != b)) {
        // The view moves by the world distance from release back to press, so the map follows the
        // mouse: dragging 100 pixels right at 1 unit per pixel moves the centre 100 units west.
        double dx = a.x() - b.x(), dy = a.y() - b.y();
        FView = Around((FView.MinX + FView.MaxX) / 2 + dx, (FView.MinY + FView.MaxY) / 2 + dy,
                       FView.Width(), FView.Height());
        FDragging = false;
        Redraw();
    }
    FDragging = FSpanning = false;
    update();
}

void MapWidget::wheelEvent(QWheelEvent* e) {
    if (!FView.Valid || e->angleDelta().y() == 0) return;
    // Each notch zooms by a quarter, about the point under the mouse, which stays put.
    double factor = std::pow(1.25, -e->angleDelta().y() / 120.0);
    QPointF at = WorldAt(e->position());
    double w = FView.Width() * factor, h = FView.Height() * factor;
    // fx and fy are the mouse's place within the view from its left and top; keeping them for the
    // new size keeps that world point under the mouse. Example: x 0 to 1000, mouse at 250, factor
    // 0.8: fx 0.25, new x 50 to 850, and 250 is still a quarter across.
    double fx = (at.x() - FView.MinX) / FView.Width(), fy = (FView.MaxY - at.y()) / FView.Height();
    Rect r;
    r.Widen(at.x() - fx * w, at.y() + fy * h - h);
    r.Widen(at.x() - fx * w + w, at.y() + fy * h);
    FView = r;
    Redraw();
}

} // namespace sim
