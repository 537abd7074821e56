/*
 * Implements the installed user and a script's hands on one form. A global pointer holds the
 * installed User: CurrentUser falls back to a static ScriptedUser with nothing queued, and
 * UserScope swaps the pointer for the length of a scope. Each Actor action first checks that a
 * person could reach the control and logs itself. It then moves the focus as a person would, and
 * only when the focus arrived does it hand the input to Perform. Perform prefers the window
 * system's Send and otherwise runs the model's own input path through Deliver. ScriptedUser
 * answers modal forms, message boxes and dialogs from first-in first-out queues, using each entry
 * once, and keeps LogEntry values unless their kind was left out.
 */
#include "platform/ui/User.h"

#include "platform/base/Text.h"
#include "platform/ui/Backend.h"
#include "platform/ui/Clipboard.h"

#include <filesystem>

namespace ui {

namespace {

// Null means no user is installed; CurrentUser then answers with its built-in ScriptedUser.
User* gUser = nullptr;

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// A scripted action reaches the model as native input when a window system runs, so that
// a script does what a person's mouse and keyboard do; headless it acts on the model.
void Perform(UserInput::Kind kind, TControl* target, const std::function<void()>& onModel,
             char32_t ch = 0, int index = -1, int row = -1, bool controlKey = false) {
    // Without a backend, or when Send declines the input (no visible peer, an input kind it cannot
    // play), the model's own input path runs instead.
    if (Backend* b = CurrentBackend()) {
        UserInput input;
        input.What = kind;
        input.Target = target;
        input.Char = ch;
        input.Index = index;
        input.Row = row;
        input.ControlKey = controlKey;
        if (b->Send(input)) return;
    }
    Deliver(onModel);
}

} // namespace

// The fallback user is a function-local static, so it exists on first use and is shared by every
// caller that finds no user installed.
User& CurrentUser() {
    static ScriptedUser nobody;
    return gUser ? *gUser : nobody;
}

void SetUser(User* user) {
    gUser = user;
}

// The previous pointer is kept, so nested scopes unwind in reverse order, each destructor
// restoring the user that was installed before its own scope began.
UserScope::UserScope(User& user) : FPrevious(gUser) {
    gUser = &user;
}

UserScope::~UserScope() {
    gUser = FPrevious;
}

std::string Describe(const LogEntry& e) {
    // Builds the location prefix. For Form "Main" and Control "Edit1" it is "Main.Edit1: "; for
    // Form "Main" alone it is "Main: "; with both empty it is empty.
    std::string where =
        e.Form.empty() ? "" : e.Form + (e.Control.empty() ? "" : "." + e.Control) + ": ";
    // A control with no form still gets a prefix, e.g. "Edit1: ", which the expression above would
    // have left empty.
    if (e.Form.empty() && !e.Control.empty()) where = e.Control + ": ";
    switch (e.Kind) {
    case LogKind::Action: return "user   " + where + e.Text;
    case LogKind::FormShown:
        // A nonzero Result on a FormShown entry marks a modal showing.
        return "shown  " + where + Quoted(e.Text) + (e.Result ? " (modal)" : "");
    case LogKind::FormClosed:
        return "closed " + where + Quoted(e.Text) + " -> " + ModalResultName(e.Result);
    case LogKind::Message: {
        std::string buttons;
        for (TModalResult b : e.Buttons)
            buttons += (buttons.empty() ? "" : ",") + ModalResultName(b);
        return "message " + Quoted(e.Title) + " [" + IconName(e.Icon) + "] " + Quoted(e.Text) +
               " {" + buttons + "} -> " + ModalResultName(e.Result);
    }
    case LogKind::Beep: return "beep";
    case LogKind::Cursor: return "cursor " + e.Text;
    case LogKind::FileDialog:
        // For dialogs a nonzero Result means confirmed, so the chosen file is shown; otherwise
        // "Cancel" is shown whatever Text holds.
        return "file dialog " + Quoted(e.Title) + " -> " + (e.Result ? Quoted(e.Text) : "Cancel");
    case LogKind::ColorDialog: return "colour dialog -> " + (e.Result ? e.Text : "Cancel");
    case LogKind::Snapshot: return "snapshot " + e.Text;
    case LogKind::Problem: return "PROBLEM " + where + e.Text;
    }
    // Reached only for a value outside the listed kinds.
    return "";
}

// --- Actor ----------------------------------------------------------------------

std::string Actor::FormName() const {
    // An unnamed form is identified by its caption in quotes, so messages still say which window
    // was meant.
    return FForm.Name().empty() ? Quoted(FForm.Caption()) : FForm.Name();
}

// Owned components are searched first, then the children; a component that is not a TControl falls
// through to the child search.
TControl* Actor::Find(std::string_view name) const {
    if (auto* c = dynamic_cast<TControl*>(FForm.FindComponent(name))) return c;
    return FForm.FindChild(name);
}

// The checks run from coarse to fine: the name must exist, then the form must be usable, then the
// control must sit on this form, be showing and be enabled along its parent chain. The first
// failure throws.
TControl& Actor::Reach(std::string_view name) const {
    TControl* c = Find(name);
    if (!c) throw ScriptError("no control '" + std::string(name) + "' on " + FormName());
    CheckForm();
    // A control found among the form's owned components may be parented to another form, so a
    // person looking at this form could not reach it.
    if (c->ParentForm() != &FForm)
        throw ScriptError("'" + std::string(name) + "' is not on " + FormName());
    if (!c->Showing()) throw ScriptError("'" + std::string(name) + "' is not visible");
    if (!c->EnabledInChain()) throw ScriptError("'" + std::string(name) + "' is disabled");
    return *c;
}

void Actor::CheckForm() const {
    if (!FForm.Showing()) throw ScriptError(FormName() + " is not shown");
    // Another form in front as the modal one blocks every action on this form, as the window
    // system would.
    if (TForm* modal = Screen().ModalForm(); modal && modal != &FForm)
        throw ScriptError(FormName() + " is behind the modal form " + modal->Name());
    // A modal form that already has a result has ended even if it is still showing, so no further
    // action may land on it.
    if (FForm.Modal() && FForm.ModalResult() != mrNone)
        throw ScriptError(FormName() + " has closed (" + ModalResultName(FForm.ModalResult()) +
                          ")");
    if (!FForm.Enabled()) throw ScriptError(FormName() + " is disabled");
}

void Actor::Log(const std::string& control, const std::string& text) const {
    // Nothing is built when the installed user does not keep actions, which keeps repeated actions
    // cheap.
    if (!CurrentUser().Records(LogKind::Action)) return;
    LogEntry e;
    e.Kind = LogKind::Action;
    e.Form = FForm.Name();
    e.Control = control;
    e.Text = text;
    CurrentUser().Record(std::move(e));
}

// Focus by keyboard (an edit selects all: SelectAll), by a click at the end of the text
// (CaretEnd), or leaving the caret where it is when the control has the focus already (Keep).
void Actor::Focus(TControl& c, Caret caret) {
    // Controls without a window (labels, speed buttons) take no focus; the action still goes
    // ahead, since Arrived treats them as reached.
    auto* w = dynamic_cast<TWinControl*>(&c);
    if (!w || !w->CanFocus()) return;
    FForm.FocusControl(w);
    // FocusControl can fail when an exit handler keeps the focus elsewhere; then the caret is not
    // touched, and Arrived reports the miss.
    if (!w->Focused() || caret == Caret::Keep) return;
    auto* e = dynamic_cast<TEdit*>(w);
    auto* cb = dynamic_cast<TComboBox*>(w);
    if (caret == Caret::SelectAll) {
        if (e) e->SelectAll();
        if (cb) cb->SelectAll();
    } else {
        if (e) e->SetSelStart(static_cast<int>(e->Text().size() + 1));
        if (cb) cb->SetCaretToEnd();
    }
}

// True when the focus is on c; otherwise records that the action did not reach it.
static bool Arrived(TForm& form, TControl& c, const std::string& action) {
    auto* w = dynamic_cast<TWinControl*>(&c);
    // Anything that cannot hold the focus, or already has it, counts as reached.
    if (!w || !w->CanFocus() || w->Focused()) return true;
    LogEntry e;
    e.Kind = LogKind::Action;
    e.Form = form.Name();
    e.Control = c.Name();
    e.Text = action + " did not happen: the focus stayed on " +
             (form.ActiveControl() ? form.ActiveControl()->Name() : std::string("nothing"));
    // The miss is recorded as an Action entry, so a script can see why its input had no effect
    // while the run goes on.
    CurrentUser().Record(e);
    return false;
}

void Actor::Click(std::string_view control) {
    TControl& c = Reach(control);
    Log(c.Name(), "click");
    Focus(c, Caret::CaretEnd);
    // A refused focus cancels the click, matching a person's click whose exit check gave the focus
    // back.
    if (!Arrived(FForm, c, "the click")) return;
    // Buttons go through their press path (the one Return and Space use); every other control gets
    // a plain Click event.
    if (auto* b = dynamic_cast<TButton*>(&c))
        Perform(UserInput::Press, b, [b] { b->UserPress(); });
    else
        Perform(UserInput::Click, &c, [&c] { c.Click(); });
}

void Actor::DoubleClick(std::string_view control) {
    TControl& c = Reach(control);
    Log(c.Name(), "double click");
    Focus(c, Caret::CaretEnd);
    if (!Arrived(FForm, c, "the double click")) return;
    // Without a window system the model sees Click and then DblClick, the order in which a real
    // double click reports them.
    Perform(UserInput::DoubleClick, &c, [&c] {
        c.Click();
        c.DblClick();
    });
}

void Actor::Enter(std::string_view control) {
    TControl& c = Reach(control);
    Log(c.Name(), "enter");
    Focus(c, Caret::SelectAll);
}

void Actor::Leave(std::string_view control) {
    TControl& c = Reach(control);
    Log(c.Name(), "leave");
    Focus(c, Caret::SelectAll);
    // Tabs away only when the focus actually arrived, so a refused Enter does not also move the
    // focus on.
    if (auto* w = dynamic_cast<TWinControl*>(&c); w && w->Focused()) FForm.SelectNext(true);
}

void Actor::Tab() {
    Log("", "tab");
    FForm.SelectNext(true);
}

// Each character goes to whatever control holds the focus at that moment. A key handler may move
// the focus in the middle of the text, and the rest then follows it there. The parameter c is not
// used for routing.
void Actor::TypeInto(TWinControl& c, std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
        // DecodeUtf8 has to move pos past one character, since the loop has no other step.
        char32_t ch = kv::DecodeUtf8(text, pos);
        TWinControl* target = FForm.ActiveControl();
        // Typing stops when no control has the focus.
        if (!target) return;
        Perform(
            UserInput::Key, target, [target, ch] { target->UserKey(ch); }, ch);
    }
    (void)c;
}

void Actor::Type(std::string_view control, std::string_view text) {
    // A dynamic_cast to a reference throws std::bad_cast when the named control has no window, so
    // only windowed controls can be typed into.
    auto& c = dynamic_cast<TWinControl&>(Reach(control));
    Log(c.Name(), "type " + Quoted(std::string(text)));
    Focus(c, Caret::SelectAll);
    if (!Arrived(FForm, c, "typing")) return;
    TypeInto(c, text);
}

void Actor::Append(std::string_view control, std::string_view text) {
    auto& c = dynamic_cast<TWinControl&>(Reach(control));
    Log(c.Name(), "append " + Quoted(std::string(text)));
    Focus(c, Caret::CaretEnd);
    if (!Arrived(FForm, c, "typing")) return;
    TypeInto(c, text);
}

void Actor::Key(std::string_view control, char32_t key) {
    auto& c = dynamic_cast<TWinControl&>(Reach(control));
    // The key is logged by its code, e.g. "key #8" for Backspace.
    Log(c.Name(), "key #" + std::to_string(static_cast<unsigned>(key)));
    Focus(c, Caret::Keep);
    if (!Arrived(FForm, c, "the key")) return;
    TWinControl* target = FForm.ActiveControl();
    if (target)
        Perform(
            UserInput::Key, target, [target, key] { target->UserKey(key); }, key);
}

void Actor::Paste(std::string_view control, std::string_view text) {
    // The clipboard is set before the control is checked, so it holds the text even when Reach
    // throws.
    Clipboard().SetAsText(std::string(text));
    auto& c = dynamic_cast<TWinControl&>(Reach(control));
    Log(c.Name(), "paste " + Quoted(std::string(text)));
    Focus(c, Caret::CaretEnd);
    if (!Arrived(FForm, c, "pasting")) return;
    TWinControl* target = FForm.ActiveControl();
    if (target)
        Perform(
            UserInput::Key, target, [target] { target->UserKey(22); }, 22);
}

void Actor::Choose(std::string_view control, std::string_view item) {
    TControl& c = Reach(control);
    int index = -1;
    if (auto* cb = dynamic_cast<TComboBox*>(&c))
        index = cb->Items().IndexOf(item);
    else if (auto* lb = dynamic_cast<TListBox*>(&c))
        index = lb->Items().IndexOf(item);
    else
        throw ScriptError("'" + c.Name() + "' has no entries to choose from");
    if (index < 0)
        throw ScriptError("'" + c.Name() + "' has no entry " + Quoted(std::string(item)));
    // The index overload checks the control again and does the logging and focusing, so both
    // overloads act the same way.
    Choose(control, index);
}

void Actor::Choose(std::string_view control, int index) {
    TControl& c = Reach(control);
    auto* cb = dynamic_cast<TComboBox*>(&c);
    auto* lb = dynamic_cast<TListBox*>(&c);
    const TStrings* items = cb ? &cb->Items() : lb ? &lb->Items() : nullptr;
    if (!items) throw ScriptError("'" + c.Name() + "' has no entries to choose from");
    // Negative and too-large indexes alike are a ScriptError, never a silent no-op.
    if (index < 0 || index >= items->Count())
        throw ScriptError("'" + c.Name() + "' has no entry " + std::to_string(index));
    Log(c.Name(), "choose " + Quoted((*items)[index]));
    Focus(c, Caret::CaretEnd);
    if (!Arrived(FForm, c, "choosing")) return;
    if (cb)
        Perform(
            UserInput::Choose, cb, [cb, index] { cb->UserChoose(index); }, 0, index);
    else
        Perform(
            UserInput::ClickItem, lb, [lb, index] { lb->UserClickItem(index, false); }, 0, index);
}

void Actor::Select(std::string_view listBox, std::initializer_list<int> indexes) {
    auto* lb = dynamic_cast<TListBox*>(&Reach(listBox));
    if (!lb) throw ScriptError("'" + std::string(listBox) + "' is not a list box");
    std::string text;
    // Every index is checked before anything is clicked, so a bad index throws with the selection
    // untouched.
    for (int i : indexes) {
        if (i < 0 || i >= lb->Items().Count())
            throw ScriptError("'" + lb->Name() + "' has no entry " + std::to_string(i));
        text += (text.empty() ? "" : ", ") + std::to_string(i);
    }
    Log(lb->Name(), "select " + text);
    Focus(*lb, Caret::Keep);
    if (!Arrived(FForm, *lb, "selecting")) return;
    bool first = true;
    for (int i : indexes) {
        // With {2, 5, 7} the list gets a click on 2, then control-clicks on 5 and 7. The value of
        // first is captured per call, so the model fallback still adds rather than replaces from
        // the second index on.
        Perform(
            UserInput::ClickItem, lb, [lb, i, first] { lb->UserClickItem(i, !first); }, 0, i, -1,
            !first);
        first = false;
    }
}

void Actor::ChoosePage(std::string_view pageControl, std::string_view caption) {
    auto* pc = dynamic_cast<TPageControl*>(&Reach(pageControl));
    if (!pc) throw ScriptError("'" + std::string(pageControl) + "' is not a page control");
    for (int i = 0; i < pc->PageCount(); ++i) {
        std::string c = pc->Pages(i)->Caption();
        // Mnemonic ampersands are dropped before comparing, so "File" finds a page captioned
        // "&File".
        std::erase(c, '&');
        if (kv::SameText(c, caption)) return ChoosePage(pageControl, i);
    }
    throw ScriptError("'" + pc->Name() + "' has no page " + Quoted(std::string(caption)));
}

void Actor::ChoosePage(std::string_view pageControl, int index) {
    auto* pc = dynamic_cast<TPageControl*>(&Reach(pageControl));
    if (!pc) throw ScriptError("'" + std::string(pageControl) + "' is not a page control");
    // A page whose tab is hidden cannot be chosen, as a person could not click it.
    if (index < 0 || index >= pc->PageCount() || !pc->Pages(index)->TabVisible)
        throw ScriptError("'" + pc->Name() + "' has no page " + std::to_string(index));
    Log(pc->Name(), "choose page " + Quoted(pc->Pages(index)->Caption()));
    Focus(*pc, Caret::Keep);
    if (!Arrived(FForm, *pc, "choosing the page")) return;
    Perform(
        UserInput::ChoosePage, pc, [pc, index] { pc->UserChoosePage(index); }, 0, index);
}

void Actor::SelectCell(std::string_view grid, int col, int row) {
    auto* g = dynamic_cast<TStringGrid*>(&Reach(grid));
    if (!g) throw ScriptError("'" + std::string(grid) + "' is not a grid");
    // Columns and rows are both checked against the grid's full counts, fixed cells included.
    if (col < 0 || col >= g->ColCount() || row < 0 || row >= g->RowCount())
        throw ScriptError("'" + g->Name() + "' has no cell " + std::to_string(col) + "," +
                          std::to_string(row));
    Log(g->Name(), "select cell " + std::to_string(col) + "," + std::to_string(row));
    Focus(*g, Caret::Keep);
    if (!Arrived(FForm, *g, "selecting")) return;
    Perform(
        UserInput::SelectCell, g, [g, col, row] { g->UserSelectCell(col, row); }, 0, col, row);
}

void Actor::PressReturn() {
    CheckForm();
    Log("", "press Return");
    // Return presses the focused control only if it is a button, else the form's default button;
    // with neither, only the log entry remains.
    auto* b = dynamic_cast<TButton*>(FForm.ActiveControl());
    if (!b) b = FForm.DefaultButton();
    if (b) Perform(UserInput::Press, b, [b] { b->UserPress(); });
}

void Actor::PressEscape() {
    CheckForm();
    Log("", "press Escape");
    // Escape does nothing but log when the form has no cancel button.
    if (TButton* b = FForm.CancelButton()) Perform(UserInput::Press, b, [b] { b->UserPress(); });
}

void Actor::Close() {
    CheckForm();
    Log("", "close the form");
    // Closing goes through Close on the form, so close queries and handlers decide whether it
    // really goes.
    Perform(UserInput::Close, &FForm, [this] { FForm.Close(); });
}

void Actor::Move(int left, int top) {
    Log("", "move to " + std::to_string(left) + "," + std::to_string(top));
    // Moving sets the model's bounds directly, with no reach check and no native input; the form
    // keeps its size.
    FForm.SetBounds(left, top, FForm.Width(), FForm.Height());
}

void Actor::Snapshot(const std::string& path) {
    // A PNG is a picture of the real window, which only a window system can take.
    const bool png = path.size() > 4 && kv::SameText(path.substr(path.size() - 4), ".png");
    if (png) {
        Backend* b = CurrentBackend();
        if (!b || !b->Grab(FForm, path))
            throw ScriptError("a PNG picture of " + FormName() +
                              " needs a window system (KV_UI=qt)");
    } else {
        // Any other name gets the SVG drawing of the model, which needs no window system.
        WriteSnapshot(FForm, path);
    }
    LogEntry e;
    e.Kind = LogKind::Snapshot;
    e.Form = FForm.Name();
    e.Text = path;
    CurrentUser().Record(e);
}

// --- ScriptedUser -------------------------------------------------------------------

ScriptedUser::ScriptedUser() = default;

ScriptedUser::~ScriptedUser() {
    // A destroyed user that is still installed is uninstalled, so CurrentUser falls back to the
    // built-in one rather than to a dangling pointer.
    if (gUser == this) gUser = nullptr;
}

void ScriptedUser::OnModal(std::string formName, Script script) {
    FScripts.push_back({std::move(formName), std::move(script)});
}

void ScriptedUser::Answer(TModalResult result) {
    // A fixed answer ignores the box it is given; a MessageAnswer can look at the box instead.
    FMessages.push_back([result](const MessageBoxInfo&) { return result; });
}

void ScriptedUser::Answer(MessageAnswer answer) {
    FMessages.push_back(std::move(answer));
}

void ScriptedUser::ChooseFile(std::string path) {
    FFiles.push_back([path](TOpenDialog& d) {
        d.FileName = path;
        return true;
    });
}

void ScriptedUser::CancelFile() {
    FFiles.push_back([](TOpenDialog&) { return false; });
}

void ScriptedUser::OnFileDialog(std::function<bool(TOpenDialog&)> answer) {
    FFiles.push_back(std::move(answer));
}

void ScriptedUser::ChooseColor(TColor color) {
    FColors.push_back([color](TColorDialog& d) {
        d.Color = color;
        return true;
    });
}

void ScriptedUser::OnColorDialog(std::function<bool(TColorDialog&)> answer) {
    FColors.push_back(std::move(answer));
}

void ScriptedUser::CancelColor() {
    FColors.push_back([](TColorDialog&) { return false; });
}

std::vector<LogEntry> ScriptedUser::Entries(LogKind kind) const {
    std::vector<LogEntry> out;
    for (const auto& e : FLog)
        if (e.Kind == kind) out.push_back(e);
    return out;
}

std::vector<std::string> ScriptedUser::Problems() const {
    std::vector<std::string> out;
    for (const auto& e : FLog)
        if (e.Kind == LogKind::Problem) out.push_back(e.Text);
    return out;
}

int ScriptedUser::Pending() const {
    // Counts queued items of all four kinds; a nonzero value after a test means some scripted
    // answer never got its turn.
    return static_cast<int>(FScripts.size() + FMessages.size() + FFiles.size() + FColors.size());
}

std::string ScriptedUser::LogText() const {
    std::string s;
    for (const auto& e : FLog) s += Describe(e) + "\n";
    return s;
}

void ScriptedUser::RunModal(TForm& form) {
    Actor actor(form);
    // Takes the first queued script whose form name matches (an empty name matches any form). It
    // is moved out and erased before it runs, so a modal form it opens cannot pick it up again.
    // The loop breaks at once, because erase invalidated the iterator.
    for (auto it = FScripts.begin(); it != FScripts.end(); ++it) {
        if (!it->FormName.empty() && !kv::SameText(it->FormName, form.Name())) continue;
        Script script = std::move(it->Run);
        FScripts.erase(it);
        // An exception from the script becomes a Problem entry and is not passed on; the form is
        // still snapshotted and closed below.
        try {
            script(actor);
        } catch (const std::exception& e) {
            LogEntry p;
            p.Kind = LogKind::Problem;
            p.Form = form.Name();
            p.Text = e.what();
            Record(p);
        }
        break;
    }
    // Snapshots are taken after the script and before the closing, and only when the form still
    // shows. The counter runs across all forms, e.g. "Main-1.svg" and then "Dialog-2.svg".
    if (!FSnapshotFolder.empty() && form.Showing()) {
        std::filesystem::create_directories(FSnapshotFolder);
        std::string name = form.Name().empty() ? "form" : form.Name();
        const auto base =
            std::filesystem::path(FSnapshotFolder) / (name + "-" + std::to_string(++FSnapshots));
        actor.Snapshot(base.string() + ".svg");
        // With a window system, the real window beside its drawing.
        if (CurrentBackend()) actor.Snapshot(base.string() + ".png");
    }
    // A form left open, whether by a missing script or by one that set no result, is closed the
    // way the close box would close it.
    if (form.Showing() && form.ModalResult() == mrNone) actor.Close();
}

TModalResult ScriptedUser::AnswerMessage(const MessageBoxInfo& box) {
    // With nothing queued, a message box gets its default button.
    if (FMessages.empty()) return box.Default;
    MessageAnswer answer = std::move(FMessages.front());
    FMessages.pop_front();
    return answer(box);
}

bool ScriptedUser::AnswerOpenDialog(TOpenDialog& dialog) {
    // With nothing queued, a file dialog counts as cancelled; colour dialogs below behave the
    // same.
    if (FFiles.empty()) return false;
    auto answer = std::move(FFiles.front());
    FFiles.pop_front();
    return answer(dialog);
}

bool ScriptedUser::AnswerColorDialog(TColorDialog& dialog) {
    if (FColors.empty()) return false;
    auto answer = std::move(FColors.front());
    FColors.pop_front();
    return answer(dialog);
}

void ScriptedUser::Record(LogEntry entry) {
    // Left-out kinds are dropped here as well, so callers that skip Records still keep the log
    // filtered.
    if (Records(entry.Kind)) FLog.push_back(std::move(entry));
}

bool ScriptedUser::Records(LogKind kind) const {
    // Bit k of FLeftOut stands for kind k. After LeaveOut({LogKind::Beep}) bit 4 is set, and
    // Records(Beep) shifts it down to bit 0, finds 1, and returns false.
    return (FLeftOut >> static_cast<unsigned>(kind) & 1u) == 0;
}

void ScriptedUser::LeaveOut(std::initializer_list<LogKind> kinds) {
    // Bits only accumulate; no member shown here clears them again.
    for (LogKind k : kinds) FLeftOut |= 1u << static_cast<unsigned>(k);
}

} // namespace ui
