#pragma once
// Message boxes and the common dialogs. All of them are answered by the installed user.
#include "platform/ui/Component.h"
#include "platform/ui/Types.h"

#include <string>
#include <vector>

namespace ui {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : unsigned {
    mbYes = 1 << 0,
    mbNo = 1 << 1,
    mbOK = 1 << 2,
    mbCancel = 1 << 3,
    mbAbort = 1 << 4,
    mbRetry = 1 << 5,
    mbIgnore = 1 << 6,
    mbAll = 1 << 7,
    mbNoToAll = 1 << 8,
    mbYesToAll = 1 << 9,
    mbHelp = 1 << 10,
    mbClose = 1 << 11,
};
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo, mbYesNoCancel = mbYes | mbNo | mbCancel,
                         mbOKCancel = mbOK | mbCancel,
                         mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;

enum class MessageIcon { None, Error, Warning, Information, Question };
std::string IconName(MessageIcon icon);

// What a message box shows; the user answers with one of Buttons.
struct MessageBoxInfo {
    std::string Text;
    std::string Title;
    MessageIcon Icon = MessageIcon::None;
    std::vector<TModalResult> Buttons;
    TModalResult Default = mrOk; // the button that Return presses
};
// Shows a message box to the user and returns the button pressed.
TModalResult ShowMessageBox(const MessageBoxInfo& box);

// Message dialog titled by its type ("Warnung", "Fehler", "Information", "Bestätigung";
// the application title for mtCustom); the default button is OK, else Yes, else the first.
TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                        int helpContext = 0);
// Message box with the application title, no icon and an OK button.
void ShowMessage(const std::string& text);

// Flags and results of TApplication::MessageBox.
constexpr unsigned MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
                   MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5, MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10,
                   MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONEXCLAMATION = 0x30,
                   MB_ICONINFORMATION = 0x40, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;
MessageBoxInfo MessageBoxFromFlags(const std::string& text, const std::string& caption,
                                   unsigned flags);

enum TOpenOption : unsigned {
    ofReadOnly = 1,
    ofOverwritePrompt = 2,
    ofHideReadOnly = 4,
    ofNoChangeDir = 8,
    ofAllowMultiSelect = 16,
    ofPathMustExist = 32,
    ofFileMustExist = 64,
};

// File-open dialog. Filter is "Description|pattern|Description|pattern...".
class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}
    std::string Filter;
    int FilterIndex = 1;
    std::string InitialDir;
    std::string FileName;
    std::string Title;
    std::string DefaultExt;
    unsigned Options = ofHideReadOnly;
    // Shows the dialog; true when the user confirmed (FileName then holds the choice).
    bool Execute();
};

enum TColorDialogOption : unsigned {
    cdFullOpen = 1,
    cdPreventFullOpen = 2,
    cdShowHelp = 4,
    cdSolidColor = 8,
    cdAnyColor = 16,
};

class TColorDialog : public TComponent {
public:
    explicit TColorDialog(TComponent* AOwner) : TComponent(AOwner) {}
    TColor Color = clBlack;
    unsigned Options = 0;
    std::vector<std::string> CustomColors;
    // Shows the dialog preset with Color; true when the user confirmed (Color holds the choice).
    bool Execute();
};

} // namespace ui
