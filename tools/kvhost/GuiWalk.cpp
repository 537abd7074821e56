#include "tools/kvhost/GuiWalk.h"

#include "tools/kvhost/LegendCommands.h"
#include "tools/kvhost/ViewerSession.h"

#include "platform/base/Error.h"
#include "platform/ui/Forms.h"
#include "platform/ui/qt/QtBackend.h"
#include "simhost/ComApplication.h"
#include "simhost/ComLegend.h"
#include "simhost/ComMap.h"
#include "simhost/LegendRender.h"
#include "simhost/gui/MainWindow.h"
#include "simhost/gui/MapWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QTreeWidget>

#include <exception>
#include <filesystem>
#include <functional>
#include <ostream>
#include <vector>

namespace sim::kvhost {

namespace {

// How long a window may take to appear or a map to draw before the walk gives up.
constexpr int kPatienceMs = 30000;

// Lets the event loop run until `done` holds (or the patience is spent).
bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > kPatienceMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Lets the map's draws finish (a draw runs off the UI thread and may start another).
void Settle(MapWidget* map) {
    QElapsedTimer t;
    t.start();
    WaitFor([&] { return (!map || !map->Drawing()) && t.elapsed() > 150; });
}

// A left click as the mouse makes it: press and release at `at` (widget pixels).
void ClickAt(QWidget* w, QPoint at) {
    const QPointF local(at), global(w->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

QString Plain(QString caption) {
    return caption.remove('&');
}

// Opens a menu of the menu bar with the mouse and clicks one of its commands.
void RunMenu(MainWindow& window, const QString& menuCaption, const QString& command) {
    QMenuBar* bar = window.menuBar();
    QAction* heading = nullptr;
    for (QAction* a : bar->actions())
        if (Plain(a->text()) == menuCaption) heading = a;
    if (!heading || !heading->menu())
        throw kv::Error("the main window has no menu \"" + menuCaption.toStdString() + "\"");
    QMenu* menu = heading->menu();
    ClickAt(bar, bar->actionGeometry(heading).center());
    if (!WaitFor([menu] { return menu->isVisible(); }))
        throw kv::Error("the menu \"" + menuCaption.toStdString() + "\" did not open");
    for (QAction* a : menu->actions())
        if (Plain(a->text()) == command) {
            ClickAt(menu, menu->actionGeometry(a).center());
            return;
        }
    menu->hide();
    throw kv::Error("the menu \"" + menuCaption.toStdString() + "\" has no command \"" +
                    command.toStdString() + "\"");
}

// Runs `act` on the form `name` once its window shows (from the event loop, so also inside
// the modal loop of the window that opens it). Whatever `act` throws is kept in `failure`,
// and the window is closed so that its opener goes on.
void WhenShown(const std::string& name, std::function<void(ui::Actor&)> act,
               std::exception_ptr& failure) {
    auto* timer = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, started, name, act, &failure] {
        ui::TForm* form = ViewerSession::FindForm(name);
        QWidget* peer = form ? ui::qt::PeerOf(*form) : nullptr;
        if (!(form && form->Showing() && peer && peer->isVisible())) {
            if (started->elapsed() < kPatienceMs) return;
            timer->deleteLater();
            timer->stop();
            failure = std::make_exception_ptr(kv::Error("the window " + name + " did not appear"));
            return;
        }
        timer->stop();
        timer->deleteLater();
        ui::Actor window(*form);
        try {
            act(window);
        } catch (...) {
            failure = std::current_exception();
            try {
                window.Close();
            } catch (...) {
            }
        }
    });
    timer->start();
}

// Message boxes that appear during the walk: nobody at the screen answers them, so each is
// noted and closed (as Escape would), and the walk reports them as what went wrong.
class MessageWatch {
public:
    MessageWatch() {
        FTimer.setInterval(50);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                FSeen.push_back(box->text().toStdString());
                box->reject();
            }
        });
        FTimer.start();
    }
    // Throws kv::Error naming the messages shown since the last call during `what`.
    void Check(const std::string& what) {
        if (FSeen.empty()) return;
        std::string text;
        for (const std::string& m : FSeen) text += (text.empty() ? "\"" : "; \"") + m + "\"";
        FSeen.clear();
        throw kv::Error(what + ": the windows said " + text);
    }

private:
    QTimer FTimer;
    std::vector<std::string> FSeen;
};

// The main window with the windows over it (tool windows, dialogs) where they stand, as
// the screen shows them, the top-most ones last; the picture reaches as far as they do.
void Picture(MainWindow& window, const std::string& path) {
    ui::qt::Sync();
    QApplication::processEvents();
    std::vector<QWidget*> over;
    for (bool topMost : {false, true})
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &window && w->isVisible() && !qobject_cast<QMenu*>(w) &&
                bool(w->windowFlags() & Qt::WindowStaysOnTopHint) == topMost)
                over.push_back(w);
    const QPoint origin = window.mapToGlobal(QPoint(0, 0));
    QRect all(QPoint(0, 0), window.size());
    for (QWidget* w : over) all |= QRect(w->mapToGlobal(QPoint(0, 0)) - origin, w->size());
    QImage image(all.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x6b, 0x7b, 0x8c)); // the desktop around the windows
    QPainter p(&image);
    p.translate(-all.topLeft());
    p.drawPixmap(0, 0, window.grab());
    for (QWidget* w : over) p.drawPixmap(w->mapToGlobal(QPoint(0, 0)) - origin, w->grab());
    p.end();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (!image.save(QString::fromStdString(path), "PNG"))
        throw kv::Error(path + ": cannot be written");
}

std::string Text(const Rect& r) {
    return r.Valid ? RectText(r.MinX, r.MinY, r.MaxX, r.MaxY) : "none";
}

bool Holds(const Rect& outer, const Rect& inner) {
    return outer.Valid && inner.Valid && outer.MinX <= inner.MinX && outer.MinY <= inner.MinY &&
           outer.MaxX >= inner.MaxX && outer.MaxY >= inner.MaxY;
}

} // namespace

void WalkThroughWindows(MainWindow& window, TGeoWorkspace& doc, const WalkSettings& walk,
                        std::ostream& out) {
    const std::filesystem::path dir(walk.PictureDir);
    TWindow& mapWindow = ActiveMapWindow(doc);
    TMapView& view = *mapWindow.MapView;
    MapWidget* map = window.ActiveMap();
    if (!map) throw kv::Error("the main window shows no map window");
    MessageWatch messages;
    int draws = 0;
    struct Link {
        QMetaObject::Connection C;
        ~Link() { QObject::disconnect(C); }
    } counting{QObject::connect(map, &MapWidget::Drawn, map, [&draws] { ++draws; })};
    Settle(map);

    // The viewer tools from the Add-ins menu: their tool bar over the main window.
    RunMenu(window, "Add-ins", "Viewer tools (KVViewerTools)");
    messages.Check("the viewer tools");
    ui::TForm* bar = nullptr;
    if (!WaitFor([&bar] {
            bar = ViewerSession::FindForm("frmManager");
            return bar && bar->Showing() && ui::qt::PeerOf(*bar);
        }))
        throw kv::Error("the viewer tools showed no tool bar");
    ui::qt::Sync();
    QWidget* barPeer = ui::qt::PeerOf(*bar);
    const QPoint offset = barPeer->pos() - window.pos();
    window.move(window.pos() + QPoint(40, 30));
    QApplication::processEvents();
    const QPoint moved = barPeer->pos() - window.pos();
    out << "Tool bar: at (" << offset.x() << ", " << offset.y() << ") from the main window's corner"
        << (moved == offset ? ", and there again after the main window moved"
                            : ", but at (" + std::to_string(moved.x()) + ", " +
                                  std::to_string(moved.y()) + ") after it moved")
        << "\n";

    // A parcel search typed into the search window; the map shows the parcels' box.
    std::exception_ptr failure;
    size_t highlighted = 0;
    Rect zoom, shown;
    WhenShown(
        "frmGSTSuche",
        [&](ui::Actor& search) {
            EnterParcel(search, walk.Kg, walk.Gst);
            search.Click("btSucheGST");
            Settle(map);
            highlighted = view.Highlights.size();
            zoom = view.ZoomRect;
            shown = map->View();
            Picture(window, (dir / "main-window-search.png").string());
            search.Click("btClose");
        },
        failure);
    ui::Act(*bar).Click("btGSTSuche");
    messages.Check("the parcel search");
    if (failure) std::rethrow_exception(failure);
    out << "Parcel search: KG " << walk.Kg << ", GST \"" << walk.Gst << "\": " << highlighted
        << " highlighted, zoomed to " << Text(zoom) << "; the map window showed " << Text(shown)
        << (Holds(shown, zoom) ? " (the whole box)" : " (not the whole box)") << "\n";

    // The legend manager from the Add-ins menu copies one entry at scale factor 2 into
    // the map window's legend; the map draws it at once.
    const std::string heading = "Map window \"" + mapWindow.Caption + "\"";
    const int entriesBefore = view.Legend->Entries->Count();
    int drawsBefore = 0, drawsAfter = 0, panelRows = 0, source = 0;
    WhenShown(
        "frmLMHaupt",
        [&](ui::Actor& manager) {
            ChooseListed(manager, "cbLegende", walk.Legend, "legend");
            manager.Type("edScalefactor", "2");
            const int i = IndexOfText(manager.Get<ui::TListBox>("lbLeQuelle").Items(), walk.Entry);
            if (i < 0)
                throw kv::Error("the legend '" + walk.Legend + "' has no entry '" + walk.Entry +
                                "'");
            manager.Choose("lbLeQuelle", i);
            source = i + 1;
            WhenShown(
                "frmLMNeu",
                [&](ui::Actor& entry) {
                    ChooseListed(entry, "cbConnection", walk.Connection, "connection");
                    ChooseListed(entry, "cbFeature", walk.Feature, "feature class");
                    entry.Click("btOK");
                },
                failure);
            Settle(map);
            drawsBefore = draws;
            manager.Click("btHinzuEins");
            if (failure) std::rethrow_exception(failure);
            Settle(map);
            drawsAfter = draws;
            panelRows = window.LegendPanel()->topLevelItemCount();
            Picture(window, (dir / "main-window-legend.png").string());
            manager.Click("btOK");
        },
        failure);
    RunMenu(window, "Add-ins", "Legend manager (KVLegendManager)");
    messages.Check("the legend copy");
    if (failure) std::rethrow_exception(failure);
    const int entriesAfter = view.Legend->Entries->Count();
    if (entriesAfter == entriesBefore)
        throw kv::Error("the legend manager copied nothing into the map window's legend");
    const std::string tree = DescribeLegends(doc);
    const ole::Dispatch copy(view.Legend->Entries->At(1).Get());
    out << "Legend copy: \"" << walk.Entry << "\" of legend \"" << walk.Legend
        << "\" at scale factor 2 became entry 1 \"" << copy.Get("Title").ToText()
        << "\" of the map window (" << entriesBefore << " entries before, " << entriesAfter
        << " after; " << EntrySizes(tree, "Legend \"" + walk.Legend + "\"", source) << " -> "
        << EntrySizes(tree, heading, 1) << "); the map was drawn " << drawsAfter - drawsBefore
        << " times after the copy; the legend panel lists " << panelRows << " entries\n";
    out << "Pictures: " << (dir / "main-window-search.png").string() << "  "
        << (dir / "main-window-legend.png").string() << "\n";
}

} // namespace sim::kvhost
