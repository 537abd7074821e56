/*
 * Builds message-box descriptions from three calling styles and sends each one through
 * ShowMessageBox. The three styles are typed message dialogs, bare text, and MB_* flag words.
 * ShowMessageBox asks the installed backend for an answer, or the current user when there is no
 * backend. It checks the answer against the box's buttons and records it in the user's log. The
 * open and color dialogs follow the same pattern: ask, then record the chosen file or color only
 * when the user confirms.
 */
#include "platform/ui/Dialogs.h"

#include "platform/ui/Backend.h"
#include "platform/ui/Forms.h"
#include "platform/ui/User.h"

#include <algorithm>

namespace ui {

std::string IconName(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Error: return "error";
    case MessageIcon::Warning: return "warning";
    case MessageIcon::Information: return "information";
    case MessageIcon::Question: return "question";
    // Values outside the four named icons, None among them, map to "none".
    default: return "none";
    }
}

TModalResult ShowMessageBox(const MessageBoxInfo& box) {
    Backend* backend = CurrentBackend();
    TModalResult answer =
        backend ? backend->ShowMessageBox(box, CurrentUser()) : CurrentUser().AnswerMessage(box);
    // An answer that is not one of the offered buttons is logged as a problem and replaced by
    // box.Default. The message entry then records that replacement as the result.
    if (std::find(box.Buttons.begin(), box.Buttons.end(), answer) == box.Buttons.end()) {
        LogEntry p;
        p.Kind = LogKind::Problem;
        p.Text = "answer " + ModalResultName(answer) + " is not a button of the message \"" +
                 box.Text + "\"; the default button is pressed";
        CurrentUser().Record(p);
        answer = box.Default;
    }
    LogEntry e;
    e.Kind = LogKind::Message;
    e.Text = box.Text;
    e.Title = box.Title;
    e.Icon = box.Icon;
    e.Buttons = box.Buttons;
    e.Result = answer;
    CurrentUser().Record(e);
    return answer;
}

TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                        int /*helpContext*/) {
    MessageBoxInfo box;
    box.Text = text;
    switch (type) {
    case TMsgDlgType::mtWarning:
        box.Title = "Warnung";
        box.Icon = MessageIcon::Warning;
        break;
    case TMsgDlgType::mtError:
        box.Title = "Fehler";
        box.Icon = MessageIcon::Error;
        break;
    case TMsgDlgType::mtInformation:
        box.Title = "Information";
        box.Icon = MessageIcon::Information;
        break;
    case TMsgDlgType::mtConfirmation:
        box.Title = "Bestätigung";
        box.Icon = MessageIcon::Question;
        break;
    case TMsgDlgType::mtCustom: box.Title = Application().Title; break;
    }
    // Button order of the platform's message dialog; the bit order of TMsgDlgBtn.
    const TModalResult results[] = {mrYes,    mrNo,  mrOk,      mrCancel,   mrAbort, mrRetry,
                                    mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrHelp,  mrClose};
    // Bit n of buttons selects results[n]. For example, mbYesNoCancel (bits 0, 1 and 3) yields
    // Yes, No, Cancel in that order. Bits above 11 are ignored.
    for (unsigned bit = 0; bit < 12; ++bit)
        if (buttons & (1u << bit)) box.Buttons.push_back(results[bit]);
    // A button set with none of the twelve bits still gets an OK button.
    if (box.Buttons.empty()) box.Buttons.push_back(mrOk);
    // OK wins over Yes. mbYesNoCancel defaults to Yes, and mbAbortRetryIgnore falls to its first
    // button, Abort.
    if (buttons & mbOK)
        box.Default = mrOk;
    else if (buttons & mbYes)
        box.Default = mrYes;
    else
        box.Default = box.Buttons.front();
    return ShowMessageBox(box);
}

void ShowMessage(const std::string& text) {
    MessageBoxInfo box;
    box.Text = text;
    // Icon and Default keep the MessageBoxInfo defaults, None and mrOk.
    box.Title = Application().Title;
    box.Buttons = {mrOk};
    ShowMessageBox(box);
}

MessageBoxInfo MessageBoxFromFlags(const std::string& text, const std::string& caption,
                                   unsigned flags) {
    MessageBoxInfo box;
    box.Text = text;
    box.Title = caption;
    // The low four bits choose the button set; MB_OK and any unlisted value give a single OK
    // button.
    switch (flags & 0xF) {
    case MB_OKCANCEL: box.Buttons = {mrOk, mrCancel}; break;
    case MB_ABORTRETRYIGNORE: box.Buttons = {mrAbort, mrRetry, mrIgnore}; break;
    case MB_YESNOCANCEL: box.Buttons = {mrYes, mrNo, mrCancel}; break;
    case MB_YESNO: box.Buttons = {mrYes, mrNo}; break;
    case MB_RETRYCANCEL: box.Buttons = {mrRetry, mrCancel}; break;
    default: box.Buttons = {mrOk}; break;
    }
    switch (flags & 0xF0) {
    // MB_ICONSTOP and MB_ICONEXCLAMATION share the values of MB_ICONERROR and MB_ICONWARNING, so
    // they land in the same cases.
    case MB_ICONERROR: box.Icon = MessageIcon::Error; break;
    case MB_ICONQUESTION: box.Icon = MessageIcon::Question; break;
    case MB_ICONWARNING: box.Icon = MessageIcon::Warning; break;
    case MB_ICONINFORMATION: box.Icon = MessageIcon::Information; break;
    default: box.Icon = MessageIcon::None; break;
    }
    // Bits 8 to 11 give a zero-based default index, clamped to the last button. MB_YESNOCANCEL |
    // MB_DEFBUTTON2 gives index 1, No. MB_DEFBUTTON3 on an MB_OK box clamps to index 0, OK. Every
    // case above leaves at least one button, so size() - 1 does not wrap.
    size_t def = (flags & 0xF00) >> 8;
    box.Default = box.Buttons[std::min(def, box.Buttons.size() - 1)];
    return box;
}

bool TOpenDialog::Execute() {
    Backend* backend = CurrentBackend();
    bool ok = backend ? backend->ExecuteOpenDialog(*this, CurrentUser())
                      : CurrentUser().AnswerOpenDialog(*this);
    LogEntry e;
    e.Kind = LogKind::FileDialog;
    e.Title = Title;
    // The file name is logged only for a confirmed dialog; a cancel logs empty text and result 0.
    e.Text = ok ? FileName : std::string();
    e.Result = ok ? 1 : 0;
    CurrentUser().Record(e);
    return ok;
}

bool TColorDialog::Execute() {
    Backend* backend = CurrentBackend();
    bool ok = backend ? backend->ExecuteColorDialog(*this, CurrentUser())
                      : CurrentUser().AnswerColorDialog(*this);
    LogEntry e;
    e.Kind = LogKind::ColorDialog;
    // A confirmed color is logged as the text ColorToHtml gives; a cancel logs empty text and
    // result 0.
    e.Text = ok ? ColorToHtml(Color) : std::string();
    e.Result = ok ? 1 : 0;
    CurrentUser().Record(e);
    return ok;
}

} // namespace ui
