// kvhost gui: the GeoWorkspace in the stand-in host's main window, for a person.
#include "tools/kvhost/KvHost.h"

#include "simhost/ComApplication.h"
#include "simhost/gui/MainWindow.h"

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>

namespace sim::kvhost {

namespace {

bool HasDisplay() {
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(v);
        if (value && *value) return true;
    }
    return false;
}

int Gui(const kv::cli::Parsed& parsed, Streams& io) {
    const std::vector<std::string>& args = parsed.Args();
    if (!HasDisplay()) {
        io.err << "kvhost gui: no display; start it in a desktop session, under Xvfb (xvfb-run "
                  "kvhost gui ...), "
                  "or with QT_QPA_PLATFORM=offscreen\n";
        return ExitFailed;
    }
    std::unique_ptr<Session> session;
    if (!args.empty()) session = std::make_unique<Session>(args[0]);
    static int argc = 1;
    static char name[] = "kvhost";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    MainWindow::Hooks hooks;
    hooks.Open = [&session](const std::string& path) -> TGeoWorkspace& {
        auto opened = std::make_unique<Session>(path);
        session = std::move(opened);
        return session->Document();
    };
    hooks.Save = [&session] {
        if (!session) throw kv::Error("no GeoWorkspace is open");
        session->Save();
    };
    MainWindow window(std::move(hooks));
    // >>> Toolkit backend: the Qt backend of the window toolkit is installed here and
    // told the main window (ui::qt::SetHostMainWindow(&window)), so that the add-ins'
    // forms become real windows and the viewer tools' tool bar follows this window.
    if (session) window.Show(session->Document());
    window.show();
    return app.exec() == 0 ? ExitOk : ExitFailed;
}

const bool registered = RegisterCommand(
    {"gui",
     "opens a GeoWorkspace in the stand-in host's main window",
     {"kvhost gui",
      "Shows the GeoWorkspace's map windows, each drawn from its legend: drag to pan, the\n"
      "wheel to zoom, Shift-drag to zoom to a rectangle; the legend panel toggles entries.\n"
      "File > Save writes the GeoWorkspace back, keeping the previous file as NAME.gws.bak.\n"
      "Needs a display: a desktop session, Xvfb, or QT_QPA_PLATFORM=offscreen.",
      {{"WORKSPACE", "the GeoWorkspace file to open (none: an empty main window)", false}},
      {},
      "kvhost --drive C=out/demo/C gui out/demo/demo.gws"},
     &Gui});

} // namespace

} // namespace sim::kvhost
