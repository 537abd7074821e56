/*
 * Implements forms, the screen's form lists and the application object. Each show, close, modal
 * session, cursor change and beep is recorded with the current user and passed to the backend when
 * one is installed. Every user event runs through Deliver, which turns escaping exceptions into
 * the standard error box. Deliver also counts nesting, so forms released inside a handler are
 * freed only after the outermost event ends. TForm keeps the screen's creation, visibility and
 * modal lists current. Focus moves by an exit-then-enter sequence in which exit handlers may
 * redirect the focus.
 */
#include "platform/ui/Forms.h"

#include "platform/base/Error.h"
#include "platform/ui/Backend.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/User.h"

#include <algorithm>

namespace ui {

namespace {

// Nesting depth of running Deliver calls; Release frees at once only at depth zero.
int gDeliverDepth = 0;
// Components queued by Release, freed by FreePending last-queued first.
std::vector<TComponent*> gPendingFree;

void FreePending() {
    while (!gPendingFree.empty()) {
        // Each entry is popped before Free runs. A freed form's destructor then finds nothing of
        // itself left to erase, and anything queued during the free is still picked up by the
        // loop.
        TComponent* c = gPendingFree.back();
        gPendingFree.pop_back();
        c->Free();
    }
}

void Erase(std::vector<TForm*>& list, TForm* f) {
    list.erase(std::remove(list.begin(), list.end(), f), list.end());
}

// Runs a form event; like every event, an exception ends it and is shown.
void Fire(const TNotifyEvent& event, TObject* sender) {
    if (event) Deliver([&] { event(sender); });
}

} // namespace

void Deliver(const std::function<void()>& action) {
    ++gDeliverDepth;
    try {
        action();
    } catch (...) {
        Application().HandleException();
    }
    // The decrement sits after the catch, so it is balanced even when the action throws. Only the
    // outermost call drains the queue. For example, a click handler that releases its own form has
    // the form freed after the handler returns.
    if (--gDeliverDepth == 0) FreePending();
}

void Beep() {
    LogEntry e;
    e.Kind = LogKind::Beep;
    CurrentUser().Record(e);
    // The beep is logged before the backend plays it, and logged even without a backend.
    if (Backend* b = CurrentBackend()) b->Beep();
}

// --- TForm --------------------------------------------------------------------

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
    // New forms start hidden with a 300 by 200 client area and are listed in creation order
    // immediately.
    FVisible = false;
    FClientWidth = 300;
    FClientHeight = 200;
    Screen().FForms.push_back(this);
}

TForm::~TForm() {
    TScreen& s = Screen();
    Erase(s.FForms, this);
    Erase(s.FZ, this);
    Erase(s.FModal, this);
    // Leaving the pending queue keeps FreePending from freeing a form already destroyed by other
    // means.
    gPendingFree.erase(std::remove(gPendingFree.begin(), gPendingFree.end(), this),
                       gPendingFree.end());
}

void TForm::AfterConstruction() {
    // FCreated makes OnCreate fire at most once.
    if (FCreated) return;
    FCreated = true;
    Fire(OnCreate, this);
}

void TForm::BeforeDestruction() {
    // OnDestroy runs while the form is still in the visibility and modal lists; its creation-order
    // entry is removed by the destructor.
    Fire(OnDestroy, this);
    TScreen& s = Screen();
    Erase(s.FZ, this);
    Erase(s.FModal, this);
}

int TForm::FrameWidth() const {
    switch (BorderStyle) {
    case TFormBorderStyle::bsNone: return 0;
    case TFormBorderStyle::bsSizeable:
    case TFormBorderStyle::bsSizeToolWin: return 4;
    default: return 3;
    }
}

int TForm::CaptionHeight() const {
    switch (BorderStyle) {
    case TFormBorderStyle::bsNone: return 0;
    case TFormBorderStyle::bsToolWindow:
    case TFormBorderStyle::bsSizeToolWin: return 17;
    default: return 23;
    }
}

int TForm::Width() const {
    // Example: bsSizeable (frame 4) with border width 0 and a 300 by 200 client area gives an
    // outer size of 308 by 231 (200 + 23 + 8).
    return FClientWidth + 2 * (FrameWidth() + FBorderWidth);
}

int TForm::Height() const {
    return FClientHeight + CaptionHeight() + 2 * (FrameWidth() + FBorderWidth);
}

void TForm::SetBounds(int left, int top, int width, int height) {
    FLeft = left;
    FTop = top;
    // The inverse of Width and Height: SetBounds(x, y, 308, 231) on that form restores a 300 by
    // 200 client area.
    FClientWidth = width - 2 * (FrameWidth() + FBorderWidth);
    FClientHeight = height - CaptionHeight() - 2 * (FrameWidth() + FBorderWidth);
}

TPoint TForm::ClientOrigin() const {
    const int side = FrameWidth() + FBorderWidth;
    return TPoint{FLeft + side, FTop + side + CaptionHeight()};
}

void TForm::AdjustSize() {
    int w = 0, h = 0;
    for (TControl* c : FControls) {
        if (!c->Visible()) continue;
        w = std::max(w, c->Left() + c->Width());
        h = std::max(h, c->Top() + c->Height());
    }
    // The client size becomes the visible controls' right and bottom extents, so it can shrink as
    // well as grow. For example, a control at Left 10 with Width 80 gives width 90. Without
    // visible controls the size is kept.
    if (w > 0) FClientWidth = w;
    if (h > 0) FClientHeight = h;
}

void TForm::CreateParams(TCreateParams& params) {
    params.Caption = FText;
    params.Style = WS_POPUP;
    // bsNone drops the caption, border and system menu even when biSystemMenu is set.
    if (BorderStyle != TFormBorderStyle::bsNone) params.Style |= WS_CAPTION | WS_BORDER;
    if (BorderStyle != TFormBorderStyle::bsNone && (BorderIcons & biSystemMenu))
        params.Style |= WS_SYSMENU;
    if (BorderStyle == TFormBorderStyle::bsSizeable ||
        BorderStyle == TFormBorderStyle::bsSizeToolWin)
        params.Style |= WS_THICKFRAME;
    if (FormStyle == TFormStyle::fsStayOnTop) params.ExStyle |= WS_EX_TOPMOST;
    if (BorderStyle == TFormBorderStyle::bsToolWindow ||
        BorderStyle == TFormBorderStyle::bsSizeToolWin)
        params.ExStyle |= WS_EX_TOOLWINDOW;
    params.X = FLeft;
    params.Y = FTop;
    params.Width = Width();
    params.Height = Height();
    // Forms of an owning form sit over it; the others over the host's main window.
    if (auto* ownerForm = dynamic_cast<TForm*>(Owner()))
        params.WndParent = ownerForm->Handle();
    else
        params.WndParent = Screen().MainWindowHandle();
}

bool TForm::IsTopMost() const {
    // A form counts as top-most through fsStayOnTop or through WS_EX_TOPMOST in FParams.ExStyle.
    return FormStyle == TFormStyle::fsStayOnTop || (FParams.ExStyle & WS_EX_TOPMOST);
}

void TForm::ApplyPosition() {
    TRect area;
    switch (Position) {
    case TPosition::poScreenCenter:
    case TPosition::poDesktopCenter: area = Screen().DesktopRect(); break;
    case TPosition::poMainFormCenter: area = Screen().MainWindowRect(); break;
    case TPosition::poOwnerFormCenter:
        if (auto* o = dynamic_cast<TForm*>(Owner()))
            area = o->BoundsRect();
        else
            area = Screen().MainWindowRect();
        break;
    // poDesigned and poDefault keep FLeft and FTop.
    default: return;
    }
    // Integer centring: a 308 by 231 form on the 1920 by 1080 desktop opens at (806, 424).
    FLeft = area.Left + (area.Width() - Width()) / 2;
    FTop = area.Top + (area.Height() - Height()) / 2;
}

void TForm::ShowInternal() {
    Handle();
    // Auto-sizing runs before positioning so that centring uses the final size.
    if (AutoSize) AdjustSize();
    ApplyPosition();
    FVisible = true;
    // The form joins FZ before OnShow, so the handler already sees it as visible; a handler that
    // hides it skips activation, focus and logging.
    Screen().FZ.push_back(this);
    Fire(OnShow, this);
    if (!FVisible) return; // OnShow hid it again
    FActive = true;
    Fire(OnActivate, this);
    // Without a preset active control, the first tab stop gets the focus, with its enter event.
    if (!FActiveControl) {
        std::vector<TWinControl*> stops;
        CollectTabStops(stops);
        if (!stops.empty()) FocusControl(stops.front());
    }
    LogEntry e;
    e.Kind = LogKind::FormShown;
    e.Form = Name();
    e.Text = FText;
    e.Result = FModal ? 1 : 0;
    CurrentUser().Record(e);
    if (Backend* b = CurrentBackend()) b->FormShown(*this);
}

void TForm::HideInternal() {
    if (!FVisible) return;
    // OnDeactivate fires before the form leaves FZ. OnHide fires last, after the backend is told.
    if (FActive) {
        FActive = false;
        Fire(OnDeactivate, this);
    }
    FVisible = false;
    Erase(Screen().FZ, this);
    if (Backend* b = CurrentBackend()) b->FormHidden(*this);
    Fire(OnHide, this);
}

void TForm::Show() {
    if (FVisible) {
        BringToFront();
        return;
    }
    ShowInternal();
}

void TForm::Hide() {
    // On a modal form Hide sets mrCancel, unless a result is already set, and leaves hiding to the
    // session loop in ShowModal.
    if (FModal) {
        // Hiding a modal form ends its session as a cancel.
        if (FModalResult == mrNone) FModalResult = mrCancel;
        return;
    }
    HideInternal();
}

bool TForm::CloseQuery() {
    bool can = true;
    if (OnCloseQuery) Deliver([&] { OnCloseQuery(this, can); });
    return can;
}

void TForm::DoClose(TCloseAction& action) {
    if (OnClose) Deliver([&] { OnClose(this, action); });
}

void TForm::Close() {
    // Modal forms skip OnCloseQuery and OnClose here; ShowModal runs them through CloseModalStep
    // when it sees the result.
    if (FModal) {
        FModalResult = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = TCloseAction::caHide;
    DoClose(action);
    // caNone keeps the form open; caFree hides it and then queues it for freeing.
    if (action == TCloseAction::caNone) return;
    HideInternal();
    if (action == TCloseAction::caFree) Release();
}

void TForm::Release() {
    // No double queuing. Freeing waits while any delivered event runs, so a form can release
    // itself from its own handler.
    if (std::find(gPendingFree.begin(), gPendingFree.end(), this) == gPendingFree.end())
        gPendingFree.push_back(this);
    if (gDeliverDepth == 0) FreePending();
}

// One closing attempt of a modal session; false when OnCloseQuery/OnClose kept it open.
bool TForm::CloseModalStep() {
    if (!CloseQuery()) return false;
    TCloseAction action = TCloseAction::caHide;
    DoClose(action);
    if (action == TCloseAction::caNone) return false;
    // Freeing waits until ShowModal has hidden the form and logged the close.
    if (action == TCloseAction::caFree) FReleaseAfterModal = true;
    return true;
}

TModalResult TForm::ShowModal() {
    if (FVisible || FModal)
        throw kv::Error("Ein sichtbares Fenster kann nicht modal gemacht werden");
    TScreen& screen = Screen();
    FModal = true;
    FModalResult = mrNone;
    FReleaseAfterModal = false;
    screen.FModal.push_back(this);
    // Done's destructor clears the modal flag and pops the modal list on every exit path,
    // exceptions included.
    struct Done {
        TForm* F;
        ~Done() {
            F->FModal = false;
            Erase(Screen().FModal, F);
        }
    } done{this};
    ShowInternal();
    for (int attempt = 1;; ++attempt) {
        // The user acts only while the form is visible and unanswered. A form hidden by OnShow, or
        // already given a result, goes straight to the close attempt.
        if (FVisible && FModalResult == mrNone) {
            // With a window system the session runs in its nested event loop.
            if (Backend* b = CurrentBackend())
                b->RunModal(*this, CurrentUser());
            else
                CurrentUser().RunModal(*this);
        }
        // A user who walks away closes the form with the close box.
        if (FModalResult == mrNone) FModalResult = mrCancel;
        if (CloseModalStep()) break;
        // A refused close resets the result and runs the session again. After the third refusal a
        // problem is logged, and the session ends as mrCancel with the form hidden anyway.
        FModalResult = mrNone;
        if (attempt == 3) {
            LogEntry e;
            e.Kind = LogKind::Problem;
            e.Form = Name();
            e.Text = "the form '" + Name() + "' refuses to close; the session ends as Cancel";
            CurrentUser().Record(e);
            FModalResult = mrCancel;
            break;
        }
    }
    HideInternal();
    LogEntry e;
    e.Kind = LogKind::FormClosed;
    e.Form = Name();
    e.Text = FText;
    e.Result = FModalResult;
    CurrentUser().Record(e);
    // Release comes after the close is logged, since it can free the form at once when no event is
    // running.
    if (FReleaseAfterModal) Release();
    return FModalResult;
}

void TForm::BringToFront() {
    auto& z = Screen().FZ;
    // Hidden forms are not in FZ and are left alone. Otherwise the form moves to the end of FZ,
    // which is its front.
    if (std::find(z.begin(), z.end(), this) == z.end()) return;
    Erase(z, this);
    z.push_back(this);
}

void TForm::SetActiveControl(TWinControl* c) {
    if (FVisible)
        FocusControl(c);
    else
        FActiveControl = c;
}

void TForm::UpdateButtonStyles() {
    // While a button has the focus, only that button gets the default style; otherwise each button
    // shows its own Default flag. The whole tree is walked with an explicit stack.
    TButton* focused = FActiveControl ? FActiveControl->AsButton() : nullptr;
    std::vector<TControl*> todo(FControls.begin(), FControls.end());
    while (!todo.empty()) {
        TControl* c = todo.back();
        todo.pop_back();
        if (TButton* b = c->AsButton()) b->SetButtonStyle(focused ? b == focused : b->Default());
        if (TWinControl* w = c->AsWinControl())
            for (int i = 0; i < w->ControlCount(); ++i) todo.push_back(w->Controls(i));
    }
}

void TForm::FocusControl(TWinControl* target) {
    // A call made from within an exit handler only overwrites FPendingFocus, so the last target
    // requested during DoExit wins. For example, an exit handler that refocuses its own control
    // gives now == old: no enter event fires, and only the button styles are refreshed.
    if (FFocusChanging) {
        // An exit handler moved the focus (often back to itself): that wins.
        FPendingFocus = target;
        return;
    }
    if (target == FActiveControl) return;
    // On a hidden form the control is only remembered; no events run.
    if (!FVisible) {
        FActiveControl = target;
        return;
    }
    TWinControl* old = FActiveControl;
    FPendingFocus = target;
    if (old) {
        FFocusChanging = true;
        Deliver([&] { old->DoExit(); });
        FFocusChanging = false;
    }
    TWinControl* now = FPendingFocus;
    FPendingFocus = nullptr;
    if (now == old) {
        UpdateButtonStyles();
        return;
    }
    FActiveControl = now;
    UpdateButtonStyles();
    if (now) Deliver([&] { now->DoEnter(); });
}

void TForm::SelectNext(bool forward) {
    std::vector<TWinControl*> stops;
    CollectTabStops(stops);
    if (stops.empty()) return;
    auto it = std::find(stops.begin(), stops.end(), FActiveControl);
    int n = static_cast<int>(stops.size());
    // Wrap-around example with three stops and no active stop: forward gives index 0 and backward
    // gives 2. Backward from index 0 also gives 2, because adding n keeps the remainder
    // non-negative.
    int i = it == stops.end() ? (forward ? -1 : 0) : static_cast<int>(it - stops.begin());
    i = ((forward ? i + 1 : i - 1) % n + n) % n;
    FocusControl(stops[i]);
}

void TForm::ControlRemoved(TControl* c) {
    // Clears the focus pointers that refer to the removed control.
    if (FActiveControl == c) FActiveControl = nullptr;
    if (FPendingFocus == c) FPendingFocus = nullptr;
}

namespace {
TButton* FindButton(const TWinControl& root, bool cancel) {
    // Depth-first in child order. Returns the first button whose Showing and EnabledInChain hold
    // and whose Cancel or Default flag is set.
    for (int i = 0; i < root.ControlCount(); ++i) {
        TControl* c = root.Controls(i);
        if (auto* b = dynamic_cast<TButton*>(c))
            if (b->Showing() && b->EnabledInChain() && (cancel ? b->Cancel : b->Default()))
                return b;
        if (auto* w = dynamic_cast<TWinControl*>(c))
            if (TButton* b = FindButton(*w, cancel)) return b;
    }
    return nullptr;
}
} // namespace

TButton* TForm::DefaultButton() const {
    return FindButton(*this, false);
}
TButton* TForm::CancelButton() const {
    return FindButton(*this, true);
}

// --- TScreen --------------------------------------------------------------------

TScreen& Screen() {
    static TScreen screen;
    return screen;
}

void TScreen::SetMainWindow(const TRect& r, HWND handle) {
    FMainRect = r;
    FMainHandle = handle;
}

void TScreen::SetCursor(TCursor c) {
    if (c == FCursor) return;
    FCursor = c;
    // The change is logged only when the user records the Cursor kind; the backend is told in any
    // case.
    if (User& user = CurrentUser(); user.Records(LogKind::Cursor)) {
        LogEntry e;
        e.Kind = LogKind::Cursor;
        e.Text = CursorName(c);
        user.Record(std::move(e));
    }
    if (Backend* b = CurrentBackend()) b->CursorChanged(c);
}

std::vector<TForm*> TScreen::ZOrder() const {
    std::vector<TForm*> front(FZ.rbegin(), FZ.rend());
    // Reversing FZ puts the front first. The stable partition moves top-most forms ahead but keeps
    // the order within each group. For example, FZ [A, B, C] with only A top-most gives [A, C, B].
    std::stable_partition(front.begin(), front.end(), [](TForm* f) { return f->IsTopMost(); });
    return front;
}

TForm* TScreen::FrontForm() const {
    auto z = ZOrder();
    return z.empty() ? nullptr : z.front();
}

TForm* TScreen::ActiveForm() const {
    // The innermost modal form comes first. Otherwise the active form is the last-shown or
    // last-raised visible form, ignoring top-most style, unlike FrontForm.
    if (!FModal.empty()) return FModal.back();
    return FZ.empty() ? nullptr : FZ.back();
}

TCursorGuard::TCursorGuard(TCursor cursor) : FSaved(Screen().Cursor()) {
    Screen().SetCursor(cursor);
}

TCursorGuard::~TCursorGuard() {
    Screen().SetCursor(FSaved);
}

// --- TApplication ----------------------------------------------------------------

TApplication& Application() {
    static TApplication app;
    return app;
}

void TApplication::HandleException() {
    try {
        // Rethrows the exception in flight to classify it, so this must run inside a catch block.
        // std::exception text is shown as is; anything else gets a fixed text.
        throw;
    } catch (const std::exception& e) {
        ShowException(e.what());
    } catch (...) {
        ShowException("Unbekannter Fehler");
    }
}

void TApplication::ShowException(const std::string& text) {
    MessageBoxInfo box;
    box.Text = text;
    box.Title = Title;
    box.Icon = MessageIcon::Error;
    box.Buttons = {mrOk};
    box.Default = mrOk;
    ShowMessageBox(box);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    // The pressed button's modal result is returned unchanged as an int.
    return ShowMessageBox(MessageBoxFromFlags(text, caption, flags));
}

} // namespace ui
