/*
 * Draws the host's Painter calls onto a QPainter, so the map window, PNG and PDF share one set of
 * drawing routines. Colours arrive as packed integers. Each look becomes a cached pen and brush
 * through Use, which touches the QPainter only when the look, or the painter's actual pen or
 * brush, differs from the cache. Paths become polygons when they are plain rings, otherwise
 * QPainterPaths with arcs turned into Qt's angle rules. Begin comes first, since it sets
 * antialiasing and whitens the page. PaintOnPoolThread runs a whole painting job on a thread of
 * Qt's global pool and waits for it.
 */
#include "simhost/qt/QtPainter.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <cmath>
#include <exception>
#include <numbers>

namespace sim {

namespace {

// The host packs red in the lowest byte, then green, then blue, and the top byte is not read:
// 0x0000FF gives red and 0xFF0000 gives blue. Opacity 0..1 becomes the alpha.
QColor ColourOf(std::uint32_t host, double opacity = 1) {
    QColor c(static_cast<int>(host & 0xFF), static_cast<int>((host >> 8) & 0xFF),
             static_cast<int>((host >> 16) & 0xFF));
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

// Degrees of the direction from the centre to (x, y), counter-clockwise on the screen
// as QPainterPath::arcTo counts them.
double AngleOf(double cx, double cy, double x, double y) {
    // The y difference is negated because screen y grows downwards. With the centre at (0, 0), the
    // point (0, -10), straight above on screen, gives atan2(10, 0) = 90 degrees, and (10, 0) gives
    // 0.
    return std::atan2(-(y - cy), x - cx) * 180 / std::numbers::pi;
}

} // namespace

QtPainter::QtPainter(QPainter& p, const std::atomic<bool>* cancel) : FP(p), FCancel(cancel) {}

void QtPainter::Begin(double width, double height) {
    FP.setRenderHint(QPainter::Antialiasing);
    FP.setRenderHint(QPainter::TextAntialiasing);
    FP.fillRect(QRectF(0, 0, width, height), Qt::white);
}

void QtPainter::Use(const Look& look) {
    // The painter's actual pen and brush are compared as well, because Text and a restore change
    // them behind the cache. The call is skipped only when all three match.
    if (look == FLook && FP.pen() == FPen && FP.brush() == FBrush) return;
    FLook = look;
    FPen = QPen(Qt::NoPen);
    if (look.Stroke) {
        FPen = QPen(ColourOf(look.StrokeColour, look.StrokeOpacity), look.StrokeWidth);
        FPen.setJoinStyle(look.RoundJoin ? Qt::RoundJoin : Qt::MiterJoin);
        // Qt counts dash lengths in multiples of the pen width, so the host's lengths are divided
        // by it: Dash 6 and Gap 3 at width 2 give {3, 1.5}. A zero width keeps a solid line
        // instead of dividing by zero.
        if (look.Dash > 0 && look.StrokeWidth > 0)
            FPen.setDashPattern({look.Dash / look.StrokeWidth, look.Gap / look.StrokeWidth});
    }
    FBrush = look.Fill ? QBrush(ColourOf(look.FillColour, look.FillOpacity)) : QBrush(Qt::NoBrush);
    FP.setPen(FPen);
    FP.setBrush(FBrush);
}

void QtPainter::Path(const PathData& path, const Look& look) {
    // One ring of straight lines (most parcels) goes as a polygon, without building a
    // path object; so does an open line that is not filled.
    bool ring = !path.empty() && path.front().What == PathStep::Move;
    // ring stays true only while every step after the first Move is a Line, with a Close allowed
    // only as the very last step. An Arc, a second Move or an inner Close sends the path to
    // QPainterPath, and so does an empty path.
    for (size_t i = 1; ring && i < path.size(); ++i)
        ring = path[i].What == PathStep::Line ||
               (path[i].What == PathStep::Close && i + 1 == path.size());
    const bool closed = ring && path.back().What == PathStep::Close;
    // An open ring that is filled goes to QPainterPath, which fills open subpaths; drawPolyline
    // would draw only the outline.
    if (ring && (closed || !look.Fill)) {
        // The Close step is left out of FRing because drawPolygon closes the shape itself.
        FRing.resize(0);
        for (const PathStep& s : path)
            if (s.What != PathStep::Close) FRing << QPointF(s.X, s.Y);
        Use(look);
        if (closed)
            FP.drawPolygon(FRing, Qt::OddEvenFill);
        else
            FP.drawPolyline(FRing);
        return;
    }
    QPainterPath q;
    q.setFillRule(Qt::OddEvenFill);
    for (const PathStep& s : path) {
        switch (s.What) {
        case PathStep::Move: q.moveTo(s.X, s.Y); break;
        case PathStep::Line: q.lineTo(s.X, s.Y); break;
        case PathStep::Close: q.closeSubpath(); break;
        case PathStep::Arc: {
            QPointF from = q.currentPosition();
            // An arc starts where the previous step ended, so it needs a Move or Line before it.
            // Both angles are taken about the arc's centre.
            double a0 = AngleOf(s.CentreX, s.CentreY, from.x(), from.y());
            double a1 = AngleOf(s.CentreX, s.CentreY, s.X, s.Y);
            // Sweep: clockwise on the picture, i.e. decreasing angles.
            double sweep = a1 - a0;
            // With s.Sweep set, the sweep is brought into [-360, 0), which is clockwise on screen;
            // without it, into (0, 360]. For example, a0 = 90 and a1 = 0 give -90 (a clockwise
            // quarter) with Sweep set and +270 without. Equal angles give a full turn.
            if (s.Sweep) {
                while (sweep >= 0) sweep -= 360;
            } else {
                while (sweep <= 0) sweep += 360;
            }
            if (std::abs(sweep) >= 360) sweep = s.Sweep ? -360 : 360;
            q.arcTo(QRectF(s.CentreX - s.Radius, s.CentreY - s.Radius, 2 * s.Radius, 2 * s.Radius),
                    a0, sweep);
            break;
        }
        }
    }
    Use(look);
    FP.drawPath(q);
}

void QtPainter::Circle(double cx, double cy, double r, const Look& look) {
    Use(look);
    FP.drawEllipse(QPointF(cx, cy), r, r);
}

void QtPainter::Box(double x, double y, double w, double h, const Look& look, std::string_view) {
    Use(look);
    FP.drawRect(QRectF(x, y, w, h));
}

void QtPainter::Poly(const std::vector<double>& xy, bool closed, const Look& look) {
    QPolygonF points;
    for (size_t i = 0; i + 1 < xy.size(); i += 2) points << QPointF(xy[i], xy[i + 1]);
    Use(look);
    if (closed)
        FP.drawPolygon(points, Qt::OddEvenFill);
    else
        FP.drawPolyline(points);
}

void QtPainter::Text(double x, double y, std::string_view text, const TextLook& look) {
    QFont font("sans-serif");
    // The size is in pixels, rounded and at least 1, so a Size of 0.4 still draws at 1 pixel.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(look.Size))));
    font.setBold(look.Bold);
    FP.setFont(font);
    // The pen is set directly here; the next Use sees the change and puts the look's pen back.
    FP.setPen(look.ColourSet ? ColourOf(look.Colour) : QColor(Qt::black));
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Only Middle and End need the advance: a 40-pixel label moves by -20 or -40, so (x, y) lands
    // at its centre or its end.
    double width = look.Anchor == TextAnchor::Start ? 0 : FP.fontMetrics().horizontalAdvance(s);
    double dx = look.Anchor == TextAnchor::Middle ? -width / 2
                : look.Anchor == TextAnchor::End  ? -width
                                                  : 0;
    FP.save();
    FP.translate(x, y);
    // The rotation is negated because QPainter turns positive degrees clockwise on screen. The
    // turn is about (x, y), since translate came first.
    if (look.Rotation != 0) FP.rotate(-look.Rotation);
    FP.drawText(QPointF(dx, 0), s);
    FP.restore();
}

void PaintOnPoolThread(const std::function<void()>& paint) {
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool->contains(QThread::currentThread())) {
        paint();
        return;
    }
    std::exception_ptr failure;
    QSemaphore done;
    // The task captures failure, done and paint by reference; they outlive it because this
    // function waits on done before returning, even when paint throws.
    const bool started = pool->tryStart([&] {
        try {
            paint();
        } catch (...) {
            // The exception is kept instead of leaving the pool thread, and it is rethrown on the
            // caller's thread after the wait.
            failure = std::current_exception();
        }
        done.release();
    });
    // tryStart does not queue: with no free thread it returns false, and the job runs on the
    // caller's thread.
    if (!started) {
        paint();
        return;
    }
    done.acquire();
    if (failure) std::rethrow_exception(failure);
}

} // namespace sim
