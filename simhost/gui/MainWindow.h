#pragma once
// The stand-in host's main window: the GeoWorkspace's map windows as windows of
// their own, the active one's legend in a panel (each entry with its symbol and a
// visibility toggle), the mouse position in the GeoWorkspace's system in the status
// bar, and the commands to open and save a GeoWorkspace and to run the add-ins.
#include <QMainWindow>

#include <functional>
#include <string>
#include <vector>

class QMdiArea;
class QMdiSubWindow;
class QTreeWidget;
class QTreeWidgetItem;
class QMenu;

namespace sim {

class MapWidget;
class TGeoWorkspace;
class TWindow;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // What the program around the window does for it.
    struct Hooks {
        // Opens a GeoWorkspace file and returns it (throws kv::Error when it cannot).
        std::function<TGeoWorkspace&(const std::string& path)> Open;
        // Saves the GeoWorkspace that is shown (throws kv::Error when it cannot).
        std::function<void()> Save;
        // The registered add-ins' commands, by caption.
        std::vector<std::pair<std::string, std::function<void()>>> AddIns;
    };
    explicit MainWindow(Hooks hooks, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Shows a GeoWorkspace: one window per map window, the active one in front.
    void Show(TGeoWorkspace& ws);
    // The map window of `caption` becomes the active one.
    void Activate(const std::string& caption);
    // The map widget of the active map window (null when there is none).
    MapWidget* ActiveMap() const;
    QTreeWidget* LegendPanel() const { return FLegend; }

private:
    void OpenFile();
    void SaveFile();
    void FillLegend();
    void SubWindowActivated(QMdiSubWindow* w);
    void Detach();
    Hooks FHooks;
    TGeoWorkspace* FWs = nullptr;
    QMdiArea* FArea;
    QTreeWidget* FLegend;
    QMenu* FWindowMenu;
    struct MapWindow;
    std::vector<MapWindow> FMaps;
    bool FFilling = false;
};

} // namespace sim
