#pragma once
// The map window on screen: the map view drawn from its legend by the same routine
// as the pictures, off the UI thread (a newer view cancels the draw it replaces);
// pan by dragging, zoom by the wheel and by a rectangle dragged with Shift held.
#include "simhost/data/Geometry.h"

#include <QImage>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace sim {

struct MapPicture;

class MapWidget : public QWidget {
    Q_OBJECT
public:
    // `picture` gathers what the view shows from the host objects (UI thread).
    explicit MapWidget(std::function<MapPicture()> picture, QWidget* parent = nullptr);
    ~MapWidget() override;

    // The part of the map shown, in the GeoWorkspace's system; widened to the
    // window's proportions.
    void SetView(const Rect& view);
    const Rect& View() const { return FView; }
    // Draws again (the host objects changed).
    void Redraw();
    // True while a draw runs; tests wait for it.
    bool Drawing() const { return FPending > 0; }
    // The world position of a widget pixel.
    QPointF WorldAt(QPointF px) const;

signals:
    void MouseAt(double x, double y);
    void Drawn();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;

private:
    void Fit(); // the view to the widget's proportions
    void Finish(std::uint64_t generation, QImage image);
    void StopWorker();
    std::function<MapPicture()> FPicture;
    Rect FView;
    QImage FImage;
    std::thread FWorker;
    std::shared_ptr<std::atomic<bool>> FCancel;
    std::uint64_t FGeneration = 0;
    int FPending = 0;
    // Mouse state: a drag pans, a Shift-drag spans a zoom rectangle.
    bool FDragging = false, FSpanning = false;
    QPointF FPressAt, FMouseAt;
};

} // namespace sim
