#pragma once
// Forms, the application and the screen. ShowModal hands the form to the installed
// user (User.h) and returns the modal result; Show leaves a form open for later actions.
#include "platform/ui/Controls.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace ui {

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
enum class TPosition {
    poDesigned,
    poDefault,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum class TFormStyle { fsNormal, fsStayOnTop };

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    TFormBorderStyle BorderStyle = TFormBorderStyle::bsSizeable;
    unsigned BorderIcons = biSystemMenu | biMinimize | biMaximize;
    // Where the form opens; the centred positions are applied at every showing.
    TPosition Position = TPosition::poDesigned;
    TFormStyle FormStyle = TFormStyle::fsNormal;
    // Sized to its contents at every showing (and by AdjustSize).
    bool AutoSize = false;

    // The outer size includes the frame, the caption bar and the border width.
    int Width() const override;
    int Height() const override;
    void SetBounds(int left, int top, int width, int height) override;
    int ClientWidth() const override { return FClientWidth; }
    int ClientHeight() const override { return FClientHeight; }
    void SetClientWidth(int v) { FClientWidth = v; }
    void SetClientHeight(int v) { FClientHeight = v; }
    TPoint ClientOrigin() const override;
    int FrameWidth() const; // frame of the border style, one side
    int CaptionHeight() const;
    // Client size from the visible controls' extents.
    void AdjustSize();

    TModalResult ModalResult() const { return FModalResult; }
    // While the form is modal, a result other than mrNone ends the modal session.
    void SetModalResult(TModalResult r) { FModalResult = r; }
    bool Modal() const { return FModal; }
    bool Showing() const override { return FVisible; }
    bool Active() const { return FActive; }

    TWinControl* ActiveControl() const { return FActiveControl; }
    // Sets the focused control; on a shown form this moves the focus (exit/enter events).
    void SetActiveControl(TWinControl* c);
    // Moves the focus as the user's keyboard does: exit event of the old control (which may
    // give the focus back or elsewhere), then the enter event of the control that gets it.
    void FocusControl(TWinControl* target);
    // Tab: the next (or previous) focusable control.
    void SelectNext(bool forward = true);
    TButton* DefaultButton() const;
    TButton* CancelButton() const;

    TNotifyEvent OnCreate, OnShow, OnHide, OnActivate, OnDeactivate, OnDestroy;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    TModalResult ShowModal();
    void Show();
    void Hide();
    // Closes as the system menu does: a modal form ends with mrCancel (after OnCloseQuery and
    // OnClose), other forms are hidden (or freed, as OnClose decides).
    void Close();
    void BringToFront();
    // Frees the form once the running event has ended (the caFree close action).
    void Release();
    bool IsTopMost() const; // by the creation parameters or the form style
    HWND ParentWindow() const { return FParams.WndParent; }

    void AfterConstruction() override;

protected:
    void BeforeDestruction() override;
    void CreateParams(TCreateParams& params) override;
    virtual bool CloseQuery();
    virtual void DoClose(TCloseAction& action);

private:
    void ShowInternal();
    void HideInternal();
    void ApplyPosition();
    bool CloseModalStep();
    void UpdateButtonStyles();

    int FClientWidth = 0, FClientHeight = 0;
    TModalResult FModalResult = mrNone;
    bool FModal = false;
    bool FActive = false;
    bool FCreated = false;
    TWinControl* FActiveControl = nullptr;
    bool FFocusChanging = false;
    TWinControl* FPendingFocus = nullptr;
    bool FReleaseAfterModal = false;

    friend class TControl;
    friend class TWinControl;
    void ControlRemoved(TControl* c);
};

// The stand-in screen: a virtual desktop of a fixed size, the host's main-window rectangle,
// the cursor, and the forms in front-to-back order.
class TScreen {
public:
    int Width() const { return 1920; }
    int Height() const { return 1080; }
    TRect DesktopRect() const { return Rect(0, 0, Width(), Height()); }
    // The host's main window, for poMainFormCenter and for form owners that parent to it.
    TRect MainWindowRect() const { return FMainRect; }
    HWND MainWindowHandle() const { return FMainHandle; }
    void SetMainWindow(const TRect& r, HWND handle = 0);

    TCursor Cursor() const { return FCursor; }
    // Every change is shown to the user (recorded by the scripted user).
    void SetCursor(TCursor c);

    int FormCount() const { return static_cast<int>(FForms.size()); }
    TForm* Forms(int index) const { return FForms.at(index); }
    // Visible forms, front first (top-most forms in front of the others).
    std::vector<TForm*> ZOrder() const;
    TForm* FrontForm() const;
    TForm* ActiveForm() const;
    // The modal form the user can act on now (null when none is modal).
    TForm* ModalForm() const { return FModal.empty() ? nullptr : FModal.back(); }

private:
    friend class TForm;
    std::vector<TForm*> FForms; // creation order
    std::vector<TForm*> FZ;     // visible forms, back to front
    std::vector<TForm*> FModal;
    TRect FMainRect{0, 0, 1920, 1080};
    HWND FMainHandle = 0;
    TCursor FCursor = crDefault;
};
TScreen& Screen();

// Sets a cursor and restores the one in force before on every path.
class TCursorGuard {
public:
    explicit TCursorGuard(TCursor cursor = crHourGlass);
    ~TCursorGuard();
    TCursorGuard(const TCursorGuard&) = delete;
    TCursorGuard& operator=(const TCursorGuard&) = delete;

private:
    TCursor FSaved;
};

class TApplication {
public:
    // Title of the standard error message box and of ShowMessage.
    std::string Title = "KVTools";
    // Shows the exception in flight (call inside a catch block) in the standard error box.
    void HandleException();
    // The standard error message box: the title, the text, the error icon, an OK button.
    void ShowException(const std::string& text);
    // Message box with MB_* flags; returns the id of the pressed button (IDOK, IDYES, ...).
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
    void ProcessMessages() {}
    HWND Handle() const { return 1; }
};
TApplication& Application();

// Runs one event of the user's (a click, a key, a focus change) as the message loop does:
// an exception escaping it ends the handler and is shown in the standard error box.
void Deliver(const std::function<void()>& action);

// The platform's default beep (recorded by the user).
void Beep();

} // namespace ui
