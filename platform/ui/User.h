#pragma once
// The person at the screen. The toolkit hands every modal form, message box and dialog to
// the installed User and tells it what the screen shows (beeps, cursors, forms). Tests and
// the command-line host install a ScriptedUser; an Actor makes that person's actions on
// one form, by control name, through the same paths the platform's input would take.
#include "platform/base/Error.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

enum class LogKind {
    Action,     // what the user did (Text), on which control
    FormShown,  // a form became visible (Text: caption; Result: 1 when modal)
    FormClosed, // a modal form ended (Result: the modal result)
    Message,    // a message box (Text, Title, Icon, Buttons) and the answer (Result)
    Beep,
    Cursor,      // the screen cursor changed (Text: its name)
    FileDialog,  // Title, Text: the chosen file or empty when cancelled; Result: 1 confirmed
    ColorDialog, // Text: the chosen colour as #rrggbb or empty; Result: 1 confirmed
    Snapshot,    // Text: the file written
    Problem,     // the script did not fit the screen (unknown control, no answer offered, ...)
};

struct LogEntry {
    LogKind Kind = LogKind::Action;
    std::string Form;    // name of the form concerned, if any
    std::string Control; // name of the control concerned, if any
    std::string Text;
    std::string Title;
    MessageIcon Icon = MessageIcon::None;
    std::vector<TModalResult> Buttons;
    TModalResult Result = mrNone;
};
// One readable line, e.g. `message "Fehler" [error] "Ungültige Zahl!" {OK} -> OK`.
std::string Describe(const LogEntry& entry);

class User {
public:
    virtual ~User() = default;
    // The user works with a modal form; returning with no modal result closes it.
    virtual void RunModal(TForm& form) = 0;
    // Returns one of box.Buttons.
    virtual TModalResult AnswerMessage(const MessageBoxInfo& box) = 0;
    // Return true to confirm (after setting dialog.FileName / dialog.Color).
    virtual bool AnswerOpenDialog(TOpenDialog& dialog) = 0;
    virtual bool AnswerColorDialog(TColorDialog& dialog) = 0;
    // What the screen showed or the user did.
    virtual void Record(LogEntry entry) = 0;
    // Whether entries of `kind` are kept: when not, the toolkit does not build them (a
    // cursor change on every search would otherwise format an entry nobody reads).
    virtual bool Records(LogKind /*kind*/) const { return true; }
};
// The installed user; a built-in ScriptedUser with nothing queued when none is installed.
User& CurrentUser();
void SetUser(User* user);
// Installs a user for a scope and puts the previous one back.
class UserScope {
public:
    explicit UserScope(User& user);
    ~UserScope();
    UserScope(const UserScope&) = delete;
    UserScope& operator=(const UserScope&) = delete;

private:
    User* FPrevious;
};

// A script did something a person could not do (unknown or disabled control, ...).
class ScriptError : public kv::Error {
public:
    using kv::Error::Error;
};

// The user's hands on one form. Every action is recorded, runs the events the platform
// would run, and shows exceptions from handlers in the standard error box. Acting on a
// control that a person could not reach (unknown, hidden, disabled, or a form behind a
// modal one) throws ScriptError.
class Actor {
public:
    explicit Actor(TForm& form) : FForm(form) {}
    TForm& Form() const { return FForm; }
    // A control of the form by name (owned components first, then the children); throws
    // ScriptError when there is none or it is not a T.
    template <class T = TControl> T& Get(std::string_view name) const {
        auto* c = dynamic_cast<T*>(Find(name));
        if (!c)
            throw ScriptError("no control '" + std::string(name) + "' of that kind on " +
                              FormName());
        return *c;
    }

    // Mouse click: focus moves to a focusable control first (exit events run); when the
    // focus does not arrive there (an exit check gave it back) the click does not happen.
    void Click(std::string_view control);
    void DoubleClick(std::string_view control);
    // Focus into a control (by keyboard: an edit selects all), or Tab away from it.
    void Enter(std::string_view control);
    void Leave(std::string_view control);
    void Tab();
    // Enter the control and type each character through the key-press path; the typed text
    // replaces the selection (all of it after entering).
    void Type(std::string_view control, std::string_view text);
    // The same, with the caret at the end of the present text.
    void Append(std::string_view control, std::string_view text);
    // One key (e.g. U'\b', 3 for ^C, 22 for ^V) into the control; entering it first if
    // needed, else the caret and selection stay as they are.
    void Key(std::string_view control, char32_t key);
    // Puts text on the clipboard and pastes it with ^V.
    void Paste(std::string_view control, std::string_view text);
    // Picks an entry of a combo box or list box by its text (case-insensitive) or index.
    void Choose(std::string_view control, std::string_view item);
    void Choose(std::string_view control, int index);
    // List box: clicks the first index, control-clicks the others.
    void Select(std::string_view listBox, std::initializer_list<int> indexes);
    void ChoosePage(std::string_view pageControl, std::string_view caption);
    void ChoosePage(std::string_view pageControl, int index);
    void SelectCell(std::string_view grid, int col, int row);
    // Return presses the focused button or else the default button; Escape the cancel button.
    void PressReturn();
    void PressEscape();
    // The close box of the caption bar.
    void Close();
    void Move(int left, int top);
    // Writes the form's SVG snapshot and records it.
    void Snapshot(const std::string& path);

private:
    TControl* Find(std::string_view name) const;
    std::string FormName() const;
    TControl& Reach(std::string_view name) const; // exists, showing, enabled, form reachable
    void CheckForm() const;                       // shown, in front, not closed, enabled
    void Log(const std::string& control, const std::string& text) const;
    enum class Caret { SelectAll, CaretEnd, Keep };
    void Focus(TControl& c, Caret caret);
    void TypeInto(TWinControl& c, std::string_view text);
    TForm& FForm;
};
inline Actor Act(TForm& form) {
    return Actor(form);
}

// A scripted person: queued scripts for modal forms, queued answers for message boxes and
// dialogs (a default when none is queued: the default button, Cancel for dialogs, and
// closing a modal form with no script), and a log of everything.
class ScriptedUser : public User {
public:
    using Script = std::function<void(Actor&)>;
    using MessageAnswer = std::function<TModalResult(const MessageBoxInfo&)>;

    ScriptedUser();
    ~ScriptedUser() override;

    // The next modal showing of the form named formName (empty: of any form) runs the
    // script; when it returns without a modal result, the user closes the form.
    void OnModal(std::string formName, Script script);
    void Answer(TModalResult result);
    void Answer(MessageAnswer answer);
    void ChooseFile(std::string path);
    void CancelFile();
    void OnFileDialog(std::function<bool(TOpenDialog&)> answer);
    void ChooseColor(TColor color);
    void CancelColor();
    void OnColorDialog(std::function<bool(TColorDialog&)> answer);
    // Writes a snapshot of every modal form when its script has run (before it closes).
    void SnapshotEachModal(std::string folder) { FSnapshotFolder = std::move(folder); }

    const std::vector<LogEntry>& Log() const { return FLog; }
    std::vector<LogEntry> Entries(LogKind kind) const;
    std::vector<LogEntry> Messages() const { return Entries(LogKind::Message); }
    std::vector<std::string> Problems() const;
    int Beeps() const { return static_cast<int>(Entries(LogKind::Beep).size()); }
    // Queued scripts and answers that nothing used yet.
    int Pending() const;
    std::string LogText() const; // Describe() of each entry, one per line
    void ClearLog() { FLog.clear(); }
    // Entries of these kinds are no longer kept (none is left out at first); a script that
    // repeats one action many times keeps the log to what it asserts on.
    void LeaveOut(std::initializer_list<LogKind> kinds);

    void RunModal(TForm& form) override;
    TModalResult AnswerMessage(const MessageBoxInfo& box) override;
    bool AnswerOpenDialog(TOpenDialog& dialog) override;
    bool AnswerColorDialog(TColorDialog& dialog) override;
    void Record(LogEntry entry) override;
    bool Records(LogKind kind) const override;

private:
    struct ModalScript {
        std::string FormName;
        Script Run;
    };
    std::deque<ModalScript> FScripts;
    std::deque<MessageAnswer> FMessages;
    std::deque<std::function<bool(TOpenDialog&)>> FFiles;
    std::deque<std::function<bool(TColorDialog&)>> FColors;
    std::vector<LogEntry> FLog;
    unsigned FLeftOut = 0; // bit k: kind k is not kept
    std::string FSnapshotFolder;
    int FSnapshots = 0;
};

// SVG picture of a form: frame, caption, and every visible control with its texts.
std::string SnapshotSvg(TForm& form);
void WriteSnapshot(TForm& form, const std::string& path);

} // namespace ui
