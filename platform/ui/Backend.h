#pragma once
// How the component model reaches a screen. The model (controls, forms, events) is the
// same everywhere; a backend, chosen once when the process starts, gives each control a
// peer on a real window system, pushes the model's properties to the peers and feeds the
// peers' native input back as the controls' own events. Without a backend the toolkit is
// headless: scripts act on the model directly and snapshots are SVG pictures.
#include "platform/ui/Dialogs.h"
#include "platform/ui/Types.h"

#include <string>

namespace ui {

class TComponent;
class TControl;
class TForm;
class User;

// One action of the scripted user that a backend delivers as a native input event.
struct UserInput {
    enum Kind { Press, Click, DoubleClick, Key, Choose, ClickItem, ChoosePage, SelectCell, Close };
    Kind What = Click;
    TControl* Target = nullptr;
    char32_t Char = 0;       // Key
    int Index = -1;          // Choose, ClickItem, ChoosePage; the column of SelectCell
    int Row = -1;            // SelectCell
    bool ControlKey = false; // ClickItem: the control key is held
};

class Backend {
public:
    virtual ~Backend() = default;
    // A form became visible or was hidden; its peers follow.
    virtual void FormShown(TForm& form) = 0;
    virtual void FormHidden(TForm& form) = 0;
    // Called by every component's destructor: a peer must not outlive its control.
    virtual void ComponentDestroyed(TComponent* component) = 0;
    // The modal session of a shown form: runs until the form has a modal result or the user
    // (a script, or the person at the screen) is done with it.
    virtual void RunModal(TForm& form, User& user) = 0;
    // Delivers a scripted action as native input; false when this backend cannot, and the
    // caller acts on the model itself.
    virtual bool Send(const UserInput& input) = 0;
    // Shows a message box and returns the button the user pressed.
    virtual TModalResult ShowMessageBox(const MessageBoxInfo& box, User& user) = 0;
    virtual bool ExecuteOpenDialog(TOpenDialog& dialog, User& user) = 0;
    virtual bool ExecuteColorDialog(TColorDialog& dialog, User& user) = 0;
    virtual void Beep() = 0;
    virtual void CursorChanged(TCursor cursor) = 0;
    virtual void ClipboardChanged(const std::string& text) = 0;
    // The text the window system's clipboard holds (another program may have put it there).
    virtual bool ClipboardText(std::string& text) = 0;
    // Writes a picture of the form as the screen shows it; false when this backend cannot.
    virtual bool Grab(TForm& form, const std::string& pngPath) = 0;
};

// The installed backend; null for the headless toolkit.
Backend* CurrentBackend();
// Installs a backend (null: headless again). Done once when the process starts.
void SetBackend(Backend* backend);

// Selects the backend from the environment: KV_UI=qt loads the Qt backend module beside
// this library (so only programs that want real windows pay for Qt); unset or "headless"
// keeps the headless toolkit. Throws kv::Error when the choice cannot be made.
void SelectBackend(int& argc, char** argv);

} // namespace ui
