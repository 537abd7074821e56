/*
 * Shows a GeoWorkspace's map windows as MDI sub-windows, each a MapWidget that draws from the host
 * objects through PictureOf, and keeps a legend panel in step with the active map window. Show
 * rebuilds everything for a workspace. Activate, SubWindowActivated and the legend's check boxes
 * all work through FWs, whose ActiveWindow is the one record of which map is active. Each map view
 * gets a Changed callback that redraws or re-zooms its widget, and Detach clears those callbacks
 * before the windows go. Opening, saving and add-in commands come from the Hooks, and their
 * exceptions end in a message box.
 */
#include "simhost/gui/MainWindow.h"

#include "platform/base/Error.h"
#include "simhost/ComApplication.h"
#include "simhost/ComLegend.h"
#include "simhost/ComMap.h"
#include "simhost/ComRender.h"
#include "simhost/LegendRender.h"
#include "simhost/gui/MapWidget.h"
#include "simhost/qt/QtPainter.h"

#include <QApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QStatusBar>
#include <QTreeWidget>

namespace sim {

// One shown map window: the host window, its widget and sub-window (both reparented into the MDI
// area), and the zoom rectangle last seen, which lets the Changed callback tell a new zoom from
// other changes.
struct MainWindow::MapWindow {
    ole::ComPtr<TWindow> Window;
    MapWidget* Widget;
    QMdiSubWindow* Sub;
    Rect LastZoom;
};

namespace {

// The legend symbol of a style, as the legend picture draws it.
QIcon SwatchIcon(ole::IDispatch* style) {
    FeatureStyle look = ResolveStyle(style);
    // The image is 40 pixels wide to match the legend panel's icon size, and as tall as the swatch
    // needs, rounded up.
    const int h = static_cast<int>(std::ceil(look.SwatchHeight()));
    QImage image(40, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painters live in their own block so painting has ended before the image is turned
        // into a pixmap.
        QPainter q(&image);
        QtPainter p(q);
        q.setRenderHint(QPainter::Antialiasing);
        MapCanvas::Swatch(look, 0, 0, p);
    }
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

MainWindow::MainWindow(Hooks hooks, QWidget* parent)
    : QMainWindow(parent), FHooks(std::move(hooks)), FArea(new QMdiArea(this)),
      FLegend(new QTreeWidget(this)) {
    setWindowTitle("KV Stand-in Host");
    setCentralWidget(FArea);
    FArea->setViewMode(QMdiArea::SubWindowView);
    connect(FArea, &QMdiArea::subWindowActivated, this, &MainWindow::SubWindowActivated);

    FLegend->setHeaderHidden(true);
    FLegend->setIconSize(QSize(40, 24));
    FLegend->setRootIsDecorated(false);
    auto* dock = new QDockWidget("Legende", this);
    dock->setObjectName("legend");
    dock->setWidget(FLegend);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    // Ticking an entry sets its Visible value and redraws the active map; FFilling keeps
    // FillLegend's own setCheckState calls from writing back.
    connect(FLegend, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        if (FFilling || !FWs || !FWs->ActiveWindow || !FWs->ActiveWindow->MapView) return;
        TLegend& legend = *FWs->ActiveWindow->MapView->Legend;
        // Legend entries are counted from 1 and tree rows from 0; an item not in the tree gives -1
        // and so 0, which the range check rejects.
        int index = FLegend->indexOfTopLevelItem(item) + 1;
        if (index < 1 || index > legend.Entries->Count()) return;
        if (auto* entry = HostImpl<TBagObject>(legend.Entries->At(index).Get()))
            entry->SetValue("Visible", item->checkState(0) == Qt::Checked);
        if (MapWidget* map = ActiveMap()) map->Redraw();
    });

    QMenu* file = menuBar()->addMenu("&Datei");
    file->addAction("GeoWorkspace &öffnen...", QKeySequence::Open, this, &MainWindow::OpenFile);
    file->addAction("GeoWorkspace &speichern", QKeySequence::Save, this, &MainWindow::SaveFile);
    file->addSeparator();
    file->addAction("&Beenden", QKeySequence::Quit, this, &QWidget::close);
    FWindowMenu = menuBar()->addMenu("&Fenster");
    QMenu* addins = menuBar()->addMenu("&Add-ins");
    // Each command gets its own copy of the function; an exception it throws is caught here and
    // shown in a message box.
    for (auto& [caption, run] : FHooks.AddIns)
        addins->addAction(QString::fromStdString(caption), this, [this, run = run] {
            try {
                run();
            } catch (const std::exception& e) {
                QMessageBox::critical(this, windowTitle(), QString::fromUtf8(e.what()));
            }
        });
    // With no add-ins registered the menu stays visible but greyed out.
    addins->setEnabled(!FHooks.AddIns.empty());
    statusBar()->showMessage("Bereit");
    resize(1280, 800);
}

MainWindow::~MainWindow() {
    Detach();
    // The map area and the legend outlive this part of the window while the base class
    // takes them down: their signals must no longer reach its members.
    FArea->disconnect(this);
    FLegend->disconnect(this);
}

void MainWindow::Detach() {
    // The host objects outlive this window: they must not call into it afterwards.
    for (MapWindow& m : FMaps)
        if (m.Window && m.Window->MapView) m.Window->MapView->Changed = nullptr;
}

void MainWindow::Show(TGeoWorkspace& ws) {
    // The previous workspace's callbacks go first, since they capture widgets that are deleted
    // just below.
    Detach();
    for (QMdiSubWindow* w : FArea->subWindowList()) {
        FArea->removeSubWindow(w);
        delete w;
    }
    FMaps.clear();
    FWindowMenu->clear();
    FWs = &ws;
    setWindowTitle(QString::fromStdString(ws.Name + " – KV Stand-in Host"));
    // Taken before the loop: showing sub-windows can fire SubWindowActivated, which overwrites
    // ws.ActiveWindow with whichever window came up last.
    ole::ComPtr<TWindow> active = ws.ActiveWindow;
    for (const auto& item : ws.Windows->Items()) {
        ole::ComPtr<TWindow> window(HostImpl<TWindow>(item.Get()));
        // Windows without a map view get no sub-window.
        if (!window || !window->MapView) continue;
        TGeoWorkspace* doc = &ws;
        TWindow* w = window.Get();
        // The picture function holds pointers to the workspace and window, so each redraw reads
        // their state at that moment.
        auto* map = new MapWidget([doc, w] { return PictureOf(*doc, *w); });
        auto* sub = FArea->addSubWindow(map);
        sub->setWindowTitle(QString::fromStdString(window->Caption));
        sub->resize(900, 650);
        connect(map, &MapWidget::MouseAt, this,
                [this, epsg = window->MapView->Epsg](double x, double y) {
                    statusBar()->showMessage(
                        QString("X %1   Y %2   EPSG:%3")
                            .arg(QLocale().toString(x, 'f', 2), QLocale().toString(y, 'f', 2))
                            .arg(epsg));
                });
        // LastZoom starts at the current zoom, so a later Changed call re-zooms only if the zoom
        // has moved since.
        FMaps.push_back({window, map, sub, window->MapView->ZoomRect});
        // Highlights and zooms the add-ins ask for show at once.
        window->MapView->Changed = [this, map, w] {
            for (MapWindow& m : FMaps) {
                if (m.Widget != map) continue;
                const Rect& z = w->MapView->ZoomRect;
                // A zoom counts as new when the rectangle is valid and either none was seen or any
                // corner differs; only then is the start view recomputed, otherwise the widget
                // keeps its own pan and zoom and just redraws.
                bool zoomed = z.Valid && (!m.LastZoom.Valid || z.MinX != m.LastZoom.MinX ||
                                          z.MinY != m.LastZoom.MinY || z.MaxX != m.LastZoom.MaxX ||
                                          z.MaxY != m.LastZoom.MaxY);
                m.LastZoom = z;
                if (zoomed)
                    map->SetView(StartViewOf(PictureOf(*FWs, *w)));
                else
                    map->Redraw();
            }
            // The legend may have changed too (an add-in copied entries into it).
            if (FWs && FWs->ActiveWindow.Get() == w) FillLegend();
        };
        FWindowMenu->addAction(QString::fromStdString(window->Caption), this,
                               [this, caption = window->Caption] { Activate(caption); });
        sub->show();
        // A map window whose picture cannot be built leaves its message in the status bar and
        // stays blank; the remaining windows are still shown.
        try {
            map->SetView(StartViewOf(PictureOf(ws, *window)));
        } catch (const std::exception& e) {
            statusBar()->showMessage(QString::fromUtf8(e.what()));
        }
    }
    // Activating by caption also sets ws.ActiveWindow back to the window saved before the loop.
    if (active && active->MapView) Activate(active->Caption);
    FillLegend();
}

void MainWindow::Activate(const std::string& caption) {
    // Captions are matched exactly; when several windows share one, each is activated in turn and
    // the last stays active.
    for (MapWindow& m : FMaps)
        if (m.Window->Caption == caption) {
            FArea->setActiveSubWindow(m.Sub);
            if (FWs) FWs->ActiveWindow = m.Window;
        }
    FillLegend();
}

MapWidget* MainWindow::ActiveMap() const {
    // Null before any Show, and when the active window has no map view and so no entry in FMaps.
    if (!FWs || !FWs->ActiveWindow) return nullptr;
    for (const MapWindow& m : FMaps)
        if (m.Window.Get() == FWs->ActiveWindow.Get()) return m.Widget;
    return nullptr;
}

void MainWindow::SubWindowActivated(QMdiSubWindow* w) {
    // A null sub-window, as Qt reports when no sub-window is active, leaves the workspace's active
    // window as it is.
    if (!w || !FWs) return;
    for (MapWindow& m : FMaps)
        if (m.Sub == w && FWs->ActiveWindow.Get() != m.Window.Get()) {
            FWs->ActiveWindow = m.Window;
            FillLegend();
        }
}

void MainWindow::FillLegend() {
    // FFilling stays set for the whole rebuild so the itemChanged handler ignores the check states
    // set here.
    FFilling = true;
    FLegend->clear();
    if (FWs && FWs->ActiveWindow && FWs->ActiveWindow->MapView) {
        TLegend& legend = *FWs->ActiveWindow->MapView->Legend;
        for (int i = 1; i <= legend.Entries->Count(); ++i) {
            auto* entry = HostImpl<TBagObject>(legend.Entries->At(i).Get());
            // Entries that are not bag objects get no row.
            if (!entry) continue;
            auto* item =
                new QTreeWidgetItem(FLegend, {QString::fromStdString(entry->Text("Title"))});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, entry->Value("Visible").ToBool() ? Qt::Checked : Qt::Unchecked);
            item->setIcon(0, SwatchIcon(entry->Obj("Style").Get()));
        }
    }
    FFilling = false;
}

void MainWindow::OpenFile() {
    QString path = QFileDialog::getOpenFileName(this, "GeoWorkspace öffnen", {},
                                                "GeoWorkspace (*.gws);;Alle Dateien (*)");
    // A cancelled dialog or a missing Open hook does nothing.
    if (path.isEmpty() || !FHooks.Open) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The wait cursor is restored on both paths before Show runs or a message box appears.
        TGeoWorkspace& ws = FHooks.Open(path.toStdString());
        QApplication::restoreOverrideCursor();
        Show(ws);
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        QMessageBox::critical(this, windowTitle(), QString::fromUtf8(e.what()));
    }
}

void MainWindow::SaveFile() {
    if (!FHooks.Save) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        FHooks.Save();
        QApplication::restoreOverrideCursor();
        // The message stays for 5000 ms.
        statusBar()->showMessage("GeoWorkspace gespeichert", 5000);
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        QMessageBox::critical(this, windowTitle(), QString::fromUtf8(e.what()));
    }
}

} // namespace sim
