// kvhost gui: the GeoWorkspace in the stand-in host's main window, for a person.
#include "tools/kvhost/KvHost.h"

#include "tools/kvhost/ViewerSession.h"

#include "platform/automation/ComServer.h"
#include "platform/ui/qt/QtBackend.h"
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
    // The add-ins' windows become real windows with the person at the screen as their
    // user (a backend chosen by KV_UI for the scripted commands is replaced).
    if (ui::qt::Installed()) ui::qt::UninstallBackend();
    ui::qt::InstallBackend(argc, argv);

    // The viewer tools, once started from the Add-ins menu: Initialize with the host
    // application and the first CanEnable poll, which puts the tool bar over the window.
    ole::Dispatch viewer;
    auto endViewer = [&viewer] {
        if (!viewer) return;
        ole::Dispatch ending = std::move(viewer);
        viewer = ole::Dispatch();
        ending.Call("Terminate");
    };
    MainWindow::Hooks hooks;
    hooks.Open = [&session, &endViewer](const std::string& path) -> TGeoWorkspace& {
        auto opened = std::make_unique<Session>(path);
        endViewer();
        session = std::move(opened);
        return session->Document();
    };
    hooks.Save = [&session] {
        if (!session) throw kv::Error("no GeoWorkspace is open");
        session->Save();
    };
    hooks.AddIns.push_back({"Viewer tools (KVViewerTools)", [&session, &viewer] {
                                if (!session) throw kv::Error("Open a GeoWorkspace first.");
                                if (viewer) return;
                                ole::Dispatch addin(ole::CreateOleObject(ViewerToolsProgId));
                                addin.Call("Initialize", session->AppDispatch(), ole::Nothing);
                                addin.Get("CanEnable");
                                viewer = std::move(addin);
                            }});
    MainWindow window(std::move(hooks));
    // The host's main window: the tool bar is parented to its handle and follows it; the
    // host polls its add-ins whenever the window moves, as it does while it runs.
    ui::qt::SetHostMainWindow(&window, session ? session->App->MainWindowHandle : 0,
                              [&session, &window, &viewer] {
                                  if (!session) return;
                                  session->App->Left = window.x();
                                  session->App->Top = window.y();
                                  if (viewer) viewer.Get("CanEnable");
                              });
    if (session) window.Show(session->Document());
    window.show();
    const int code = qApp->exec();
    try {
        endViewer();
    } catch (const std::exception& e) {
        io.err << "kvhost gui: " << e.what() << "\n";
    }
    ui::qt::SetHostMainWindow(nullptr, 0);
    return code == 0 ? ExitOk : ExitFailed;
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
