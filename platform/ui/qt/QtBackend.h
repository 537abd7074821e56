#pragma once
// The Qt 6 Widgets backend of the window toolkit. Only programs that show real windows
// include this header and link kvuiqt; the add-ins never do (they see the toolkit only).
//
// A program selects the backend once when it starts, before it makes any form:
//   ui::qt::InstallBackend(argc, argv);   // or KV_UI=qt with ui::SelectBackend(argc, argv)
// The host's main window hooks in with SetHostMainWindow, so that tool windows parented to
// the host's window handle sit over it and follow it.
#include "platform/ui/Types.h"

#include <functional>
#include <string>

class QWidget;

namespace ui {
class TControl;
class TForm;
} // namespace ui

namespace ui::qt {

// Makes the QApplication unless the program made one, installs the backend and the person
// at the screen as the user. Throws kv::Error naming the way out when there is no display.
// argc and argv must outlive the application (pass main's).
void InstallBackend(int& argc, char** argv);
bool Installed();
// Removes the backend again (tests); peers of live forms are deleted.
void UninstallBackend();

// The host's main window: forms parented to `handle` (the window handle the host reports
// to the add-ins) become tool windows of `window`; every move or resize of it updates the
// screen's main-window rectangle and then runs `moved` (where the host lets its add-ins
// follow, as it does when it polls them). Null detaches it.
void SetHostMainWindow(QWidget* window, HWND handle, std::function<void()> moved = {});

// The peer widget of a control (null while it has none: its form was never shown).
QWidget* PeerOf(const TControl& control);
// Pushes the model's properties to the peers now (the backend does it whenever the event
// loop falls idle and after every input).
void Sync();
// A PNG picture of the form's real window.
bool GrabForm(TForm& form, const std::string& path);

} // namespace ui::qt

// Entry point for ui::SelectBackend, which loads this library by path.
extern "C" void KvUiQtInstall(int* argc, char** argv);
