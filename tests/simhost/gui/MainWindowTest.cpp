// The main window under the offscreen platform: the map window draws the fixture's
// parcels from its legend, a highlight asked for through the map view shows at once,
// wheel and drag change the view as a person expects, and the legend panel's toggle
// hides an entry.
#include "simhost/gui/MainWindow.h"

#include "../LegendSamples.h"
#include "../RenderFixture.h"
#include "simhost/gui/MapWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QWheelEvent>

#include <cstdlib>

namespace {

using namespace simtest;

// Builds one QApplication on the first call and keeps it for the whole process. Without DISPLAY it
// selects the offscreen platform before construction. argc and argv are static because
// QApplication needs them to stay valid while it lives.
QApplication& GuiApp() {
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// An area style with fill type 1 and equal fore and back colours. The tests count 0x0000FF as red
// and 0xFF0000 as blue, so red sits in the low byte.
ole::Dispatch Filled(int colour) {
    ole::Dispatch s = NewHost("GeoMedia.AreaStyle");
    s.Put("ForeColor", colour);
    s.Put("FillType", 1);
    s.Put("BackColor", colour);
    return s;
}

class MainWindowTest : public RenderFixture {
protected:
    void SetUp() override {
        // The application must exist before any widget is built.
        GuiApp();
        RenderFixture::SetUp();
        ole::Dispatch e = NewHost("GeoMedia.RecordLegendEntry");
        e.Put("Title", "Parzellen");
        e.PutRef("RecordSet", ole::Dispatch(ConnDisp().Get("Database"))
                                  .Call("OpenRecordSet", "select * from DKM_GST"));
        e.Put("GeometryFieldName", "Geometry");
        e.PutRef("Style", Filled(0x0000FF));
        Legend().Entries->Add(e.Object());
        // The rect starts empty, and Widen grows it to cover each point, giving a 30 by 30 box
        // around the parcels.
        sim::Rect zoom;
        zoom.Widen(1995, 5995);
        zoom.Widen(2025, 6025);
        Map->MapView->ZoomRect = zoom;
        App->Document->ActiveWindow = Map;
        Window = std::make_unique<sim::MainWindow>(sim::MainWindow::Hooks{});
        Window->resize(1000, 700);
        Window->Show(*App->Document);
        Window->show();
        ASSERT_NE(Window->ActiveMap(), nullptr);
        Settle();
    }
    void TearDown() override {
        // The window goes first, reversing the order of SetUp.
        Window.reset();
        RenderFixture::TearDown();
    }
    // Lets the draws that run finish.
    void Settle() {
        // Pumps events in 50 ms slices for at least 100 ms and until the map stops drawing. It
        // gives up after 20 s, so a draw that never ends cannot hang the test.
        QElapsedTimer t;
        t.start();
        do QApplication::processEvents(QEventLoop::AllEvents, 50);
        while ((Window->ActiveMap()->Drawing() || t.elapsed() < 100) && t.elapsed() < 20000);
    }
    // Pixels of the map window that are the entry's red, and the translucent blue of
    // a highlight over it.
    std::pair<int, int> RedAndBlue() {
        QImage image = Window->ActiveMap()->grab().toImage();
        int red = 0, blue = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                QColor c = image.pixelColor(x, y);
                // A red pixel has almost no green or blue. A highlighted pixel is translucent blue
                // over red, so red stays above 120 and blue exceeds 60. Plain red never counts as
                // blue, because its blue is under 20.
                red += c.red() > 240 && c.green() < 20 && c.blue() < 20;
                blue += c.blue() > 60 && c.red() > 120 && c.green() < 20;
            }
        return {red, blue};
    }
    std::unique_ptr<sim::MainWindow> Window;
};

TEST_F(MainWindowTest, DrawsTheMapFromItsLegendAndShowsHighlightsAtOnce) {
    auto [red, blue] = RedAndBlue();
    EXPECT_GT(red, 5000);
    EXPECT_EQ(blue, 0);
    // The square at (2008, 6008) lies inside the zoomed box, over the parcels.
    Map->MapView->AddHighlight(Square(2008, 6008, 4), Filled(0xFF0000).Object(), this);
    Settle();
    EXPECT_GT(RedAndBlue().second, 500);
}

TEST_F(MainWindowTest, WheelZoomsAboutTheMouseAndDragPans) {
    sim::MapWidget& map = *Window->ActiveMap();
    const sim::Rect before = map.View();
    QPointF centre(map.width() / 2.0, (map.height() - 30) / 2.0);
    QPointF under = map.WorldAt(centre);
    // A delta of 120 is one wheel notch. The view must shrink by 1.25, so a width of 30 becomes
    // 24.
    QWheelEvent wheel(centre, map.mapToGlobal(centre), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&map, &wheel);
    EXPECT_NEAR(map.View().Width(), before.Width() / 1.25, before.Width() * 1e-9);
    EXPECT_NEAR(map.WorldAt(centre).x(), under.x(), 1e-6); // the point under the mouse stays put
    Settle();

    const sim::Rect zoomed = map.View();
    // World units per pixel after the zoom, used to turn the pixel drag into world offsets.
    const double perPixel = zoomed.Width() / map.width();
    QPointF from(100, 100), to(160, 80);
    QMouseEvent press(QEvent::MouseButtonPress, from, map.mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, to, map.mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, to, map.mapToGlobal(to), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&map, &press);
    QApplication::sendEvent(&map, &move);
    QApplication::sendEvent(&map, &release);
    // The map follows the mouse: 60 pixels right shows what lay 60 pixels to the left.
    EXPECT_NEAR(map.View().MinX, zoomed.MinX - 60 * perPixel, perPixel * 0.01);
    // Moving up 20 pixels (y 100 to 80) lowers MaxY by 20 pixels' worth, because screen y grows
    // downward while world y grows upward.
    EXPECT_NEAR(map.View().MaxY, zoomed.MaxY - 20 * perPixel, perPixel * 0.01);
    Settle();
}

TEST_F(MainWindowTest, TheLegendToggleHidesTheEntry) {
    QTreeWidget& legend = *Window->LegendPanel();
    // The only item is the entry added in SetUp, shown with its title and a style icon.
    ASSERT_EQ(legend.topLevelItemCount(), 1);
    EXPECT_EQ(legend.topLevelItem(0)->text(0), "Parzellen");
    EXPECT_FALSE(legend.topLevelItem(0)->icon(0).isNull());
    // Unchecking the item must remove the entry from the drawing, so after the redraw no red pixel
    // is left.
    legend.topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    Settle();
    EXPECT_EQ(RedAndBlue().first, 0);
}

} // namespace
