#pragma once
// The pictures of the host on a QPainter: the map window, PNG (QImage) and PDF
// (QPdfWriter) are drawn by the same routines as the SVG text.
#include "simhost/data/Painter.h"

#include <QBrush>
#include <QPen>
#include <QPolygonF>

#include <atomic>
#include <functional>

class QPainter;

namespace sim {

class QtPainter : public Painter {
public:
    // `cancel`, when given, is set by whoever no longer wants the picture.
    explicit QtPainter(QPainter& p, const std::atomic<bool>* cancel = nullptr);
    void Begin(double width, double height) override;
    void End() override {}
    void Path(const PathData& path, const Look& look) override;
    void Circle(double cx, double cy, double r, const Look& look) override;
    void Box(double x, double y, double w, double h, const Look& look,
             std::string_view id) override;
    void Poly(const std::vector<double>& xy, bool closed, const Look& look) override;
    void Text(double x, double y, std::string_view text, const TextLook& look) override;
    bool Cancelled() const override { return FCancel && FCancel->load(std::memory_order_relaxed); }

private:
    // Sets pen and brush for `look`, unless they are set for it already: a map draws
    // thousands of shapes in one look one after another. Whoever else draws on the
    // QPainter (a restore, a text) changes them; that is seen by comparing them.
    void Use(const Look& look);
    QPainter& FP;
    const std::atomic<bool>* FCancel;
    Look FLook;
    QPen FPen;
    QBrush FBrush;
    QPolygonF FRing; // reused for the single rings most shapes are
};

// Runs `paint` on a thread of Qt's global thread pool and waits for it (an exception it
// throws comes back here). Qt's raster engine hands every fill of more than a few dozen
// spans to that pool in pieces and waits for them, unless it paints on one of the pool's
// own threads: on a map of many thousand areas the hand-offs cost more than the filling.
// The pixels are the same either way. Without a free thread in the pool `paint` runs here.
void PaintOnPoolThread(const std::function<void()>& paint);

} // namespace sim
