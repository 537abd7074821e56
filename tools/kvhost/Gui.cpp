// kvhost gui: the GeoWorkspace in the stand-in host's main window, for a person.
#include "tools/kvhost/KvHost.h"

#include "tools/kvhost/GuiWalk.h"
#include "tools/kvhost/LegendCommands.h"
#include "tools/kvhost/ViewerSession.h"

#include "platform/automation/ComServer.h"
#include "platform/ui/qt/QtBackend.h"
#include "simhost/ComApplication.h"
#include "simhost/gui/MainWindow.h"

#include <QApplication>
#include <QTimer>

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
    if (!parsed.Value("--pictures").empty() && args.empty())
        throw UsageError("--pictures needs a GeoWorkspace to walk through");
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
    QWidget* mainWindow = nullptr;
    hooks.AddIns.push_back({"Viewer tools (KVViewerTools)", [&session, &viewer, &mainWindow] {
                                if (!session) throw kv::Error("Open a GeoWorkspace first.");
                                if (viewer) return;
                                // The tool bar is placed from where the host says its
                                // window stands.
                                if (mainWindow) {
                                    session->App->Left = mainWindow->x();
                                    session->App->Top = mainWindow->y();
                                }
                                ole::Dispatch addin(ole::CreateOleObject(ViewerToolsProgId));
                                addin.Call("Initialize", session->AppDispatch(), ole::Nothing);
                                addin.Get("CanEnable");
                                viewer = std::move(addin);
                            }});
    // The legend manager runs while its window is open, as the host runs it from its menu.
    hooks.AddIns.push_back({"Legend manager (KVLegendManager)", [&session] {
                                if (!session) throw kv::Error("Open a GeoWorkspace first.");
                                RunLegendManager(*session);
                            }});
    MainWindow window(std::move(hooks));
    mainWindow = &window;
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
    // With --pictures the walk runs once the event loop does, and ends the program.
    const std::string pictures = parsed.Value("--pictures");
    bool walked = true;
    WalkSettings walk{pictures,      parsed.Value("--kg"), parsed.Value("--gst"),
                      "Kataster",    "Vermessungspunkte",  "Adressen",
                      "GWR_ADRESSEN"};
    if (walk.Kg.empty()) walk.Kg = "45101";
    if (walk.Gst.empty()) walk.Gst = "3?/*";
    if (!pictures.empty()) {
        QTimer::singleShot(0, &window, [&] {
            try {
                WalkThroughWindows(window, session->Document(), walk, io.out);
            } catch (const std::exception& e) {
                io.err << "kvhost gui: " << e.what() << "\n";
                walked = false;
            }
            window.close();
            QCoreApplication::quit(); // the tool bar may still show
        });
    }
    const int code = qApp->exec();
    try {
        endViewer();
    } catch (const std::exception& e) {
        io.err << "kvhost gui: " << e.what() << "\n";
    }
    ui::qt::SetHostMainWindow(nullptr, 0);
    return code == 0 && walked ? ExitOk : ExitFailed;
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
      {{"--pictures", "DIR",
        "walk through the windows with mouse and keyboard events and end: the viewer\n"
        "tools from the Add-ins menu, a parcel search, the legend manager copying\n"
        "\"Vermessungspunkte\" of legend \"Kataster\" at scale factor 2; PNG pictures\n"
        "of the windows go to DIR"},
       {"--kg", "NUMBER|NAME", "the walk's cadastral community (default 45101)"},
       {"--gst", "PATTERN", "the walk's parcel numbers (default 3?/*)"}},
      "kvhost --drive C=out/demo/C gui out/demo/demo.gws"},
     &Gui});

} // namespace

} // namespace sim::kvhost
