// Pictures painted on a thread of Qt's pool: the paint runs there (so that Qt fills its
// areas itself), the caller waits for it, and an error of the paint comes back to the
// caller; the pixels are those of a paint on the caller's thread.
#include "simhost/qt/QtPainter.h"
#include "simhost/qt/PictureFile.h"

#include "platform/base/Error.h"
#include "simhost/data/MapStyle.h"

#include <QImage>
#include <QPainter>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// Many areas of several looks, some large enough for Qt to fill them in pieces.
void PaintAreas(QImage& image) {
    QPainter q(&image);
    sim::QtPainter p(q);
    p.Begin(image.width(), image.height());
    for (int i = 0; i < 400; ++i) {
        sim::Look look;
        look.Fill = true;
        look.FillColour = sim::HostColour(40 * (i % 6), 255 - i % 200, 90);
        look.FillOpacity = 0.85;
        look.Stroke = i % 3 == 0;
        look.StrokeWidth = 0.4;
        const double x = (i * 37) % 300, y = (i * 53) % 200, s = i % 10 == 0 ? 150 : 4;
        p.Path({{sim::PathStep::Move, false, false, x, y},
                {sim::PathStep::Line, false, false, x + s, y + 1},
                {sim::PathStep::Line, false, false, x + s / 2, y + s},
                {sim::PathStep::Close}},
               look);
    }
    p.End();
}

TEST(PaintOnPoolThread, PaintsThereWithTheSamePixelsAndBringsBackErrors) {
    sim::EnsureGuiApplication();
    QImage here(320, 240, QImage::Format_ARGB32_Premultiplied), pooled = here;
    PaintAreas(here);
    // The fills just painted may still hold the pool's threads for a moment; with none
    // free the painting runs right here, which is right too but not what is tested.
    QThreadPool::globalInstance()->waitForDone();
    bool onPoolThread = false;
    sim::PaintOnPoolThread([&] {
        onPoolThread = QThreadPool::globalInstance()->contains(QThread::currentThread());
        PaintAreas(pooled);
    });
    EXPECT_TRUE(onPoolThread);
    EXPECT_TRUE(here == pooled);

    EXPECT_THROW(sim::PaintOnPoolThread([] { throw kv::Error("the warehouse failed"); }),
                 kv::Error);
    // Called on a pool thread, it paints right there.
    bool nested = false;
    sim::PaintOnPoolThread([&] {
        const QThread* outer = QThread::currentThread();
        sim::PaintOnPoolThread([&] { nested = QThread::currentThread() == outer; });
    });
    EXPECT_TRUE(nested);
}

} // namespace
