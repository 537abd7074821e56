// kvdemo: shows that the stand-in window toolkit works. A small highlight-style form with
// validating edits and a colour button is shown modally; a scripted user types (one key is
// refused with a beep), gets the validation message, picks a colour and presses OK. The
// form's snapshot is written as SVG and everything the user saw is printed.
#include "controls/ColorButton.h"
#include "controls/EditQuill.h"
#include "platform/locale/Locale.h"
#include "platform/ui/Ui.h"

#include <cstring>
#include <filesystem>
#include <iostream>

namespace {

using namespace ui;

// The controls are member initialisers, so each is created and placed in declaration order before
// the constructor body runs. The script below addresses them by the names given here.
class TfrmDemo : public TForm {
public:
    TLabel* Label1 = Make<TLabel>("Label1", 8, 12);
    kv::TEditQuill* edWeight = Make<kv::TEditQuill>("edWeight", 110, 8);
    TLabel* Label3 = Make<TLabel>("Label3", 8, 42);
    kv::TEditQuill* edPattern = Make<kv::TEditQuill>("edPattern", 110, 38);
    TLabel* Label2 = Make<TLabel>("Label2", 8, 72);
    kv::TColorButton* cbColor = Make<kv::TColorButton>("cbColor", 110, 68);
    TLabel* Label4 = Make<TLabel>("Label4", 8, 104);
    TComboBox* cbKG = Make<TComboBox>("cbKG", 110, 100);
    TStringGrid* sgWerte = Make<TStringGrid>("sgWerte", 8, 132);
    TBitBtn* btOK = Make<TBitBtn>("btOK", 8, 222);
    TBitBtn* btCancel = Make<TBitBtn>("btCancel", 99, 222);

    // The form's values: FormShow copies them into the controls, and only btOKClick copies them
    // back. After a cancel, Run prints these initial values.
    int Weight = 50, Pattern = 2;
    TColor Color = clRed;

    explicit TfrmDemo(TComponent* owner) : TForm(owner) {
        SetName("frmDemo");
        SetCaption("Style");
        BorderStyle = TFormBorderStyle::bsDialog;
        BorderIcons = biSystemMenu;
        SetBorderWidth(4);
        AutoSize = true;
        Position = TPosition::poScreenCenter;
        Label1->SetCaption("Linienstärke:");
        // Integer edits refuse keys that cannot form a whole number, such as the scripted "x".
        edWeight->SetKind(kv::edkInteger);
        edWeight->SetText("50");
        edWeight->SetWidth(73);
        Label3->SetCaption("Füllmuster:");
        edPattern->SetKind(kv::edkInteger);
        edPattern->SetText("2");
        edPattern->SetWidth(73);
        Label2->SetCaption("Farbe:");
        // Sets the position again, now with a 25×25 size.
        cbColor->SetBounds(110, 68, 25, 25);
        Label4->SetCaption("KG:");
        cbKG->SetWidth(130);
        cbKG->Items().Assign({"63101 Graz", "63102 Andritz", "63103 Gösting"});
        // Selecting item 0 gives the grid a KG to show before the user chooses one.
        cbKG->SetItemIndex(0);
        sgWerte->SetBounds(8, 132, 176, 80);
        sgWerte->SetColCount(2);
        sgWerte->SetRowCount(3);
        // Two columns of 60 and 110 pixels fit inside the 176-pixel grid; with no fixed column,
        // both columns can hold values.
        sgWerte->FixedCols = 0;
        sgWerte->DefaultRowHeight = 20;
        sgWerte->SetColWidths(0, 60);
        sgWerte->SetColWidths(1, 110);
        btOK->SetKind(TBitBtnKind::bkOK);
        btOK->SetWidth(85);
        btCancel->SetKind(TBitBtnKind::bkCancel);
        btCancel->SetWidth(85);
        // Only OnShow, the OK click and the KG change are handled; Cancel needs no handler.
        OnShow = Handler(this, &TfrmDemo::FormShow);
        btOK->OnClick = Handler(this, &TfrmDemo::btOKClick);
        cbKG->OnChange = Handler(this, &TfrmDemo::cbKGChange);
    }

    void FormShow(TObject*) {
        edWeight->SetText(kv::IntToStr(Weight));
        edPattern->SetText(kv::IntToStr(Pattern));
        cbColor->SetColor(Color);
        // Called directly so the grid is filled on the first show, not only after a change.
        cbKGChange(nullptr);
    }
    void btOKClick(TObject*) {
        // Runs only when OK is clicked; StrToInt reads whatever the integer edits hold at that
        // moment.
        Weight = kv::StrToInt(edWeight->Text());
        Pattern = kv::StrToInt(edPattern->Text());
        Color = cbColor->Color();
    }
    void cbKGChange(TObject*) {
        // Splits at the first space: "63103 Gösting" gives "63103" and "Gösting". Text without a
        // space goes whole into column 0, with an empty name.
        const std::string& t = cbKG->Text();
        sgWerte->SetCells(0, 0, "KG");
        sgWerte->SetCells(1, 0, "Name");
        sgWerte->SetCells(0, 1, t.substr(0, t.find(' ')));
        sgWerte->SetCells(1, 1, t.find(' ') == std::string::npos ? "" : t.substr(t.find(' ') + 1));
        sgWerte->SetCells(0, 2, "Stil");
        // Reads the edits at the time of the change, so the row shows whatever was typed before
        // the KG was chosen.
        sgWerte->SetCells(1, 2, "Linie " + edWeight->Text() + ", Muster " + edPattern->Text());
    }

private:
    // Places each control on this form under its name and position.
    template <class T> T* Make(const char* name, int left, int top) {
        return Place<T>(this, name, left, top);
    }
};

int Run(const std::filesystem::path& out) {
    std::filesystem::create_directories(out);
    const std::string snapshot = (out / "kvdemo-style.svg").string();
    // Set before the form exists, so everything shown and parsed uses the German-Austrian locale.
    kv::SetUserLocale("de_AT.UTF-8");
    Application().Title = "kvdemo";

    ScriptedUser user;
    UserScope scope(user);
    // The answer the scripted user gives when the colour dialog opens on the second click.
    user.ChooseColor(0x9A572B); // a dark blue, as #2b579a
    // Keyed by the name set with SetName, so the script runs when that form goes modal.
    user.OnModal("frmDemo", [&](Actor& a) {
        a.Type("edWeight", "7x5"); // x is refused with a beep
        a.Type("edPattern", "+");  // not a whole number ...
        a.Click("cbColor");        // ... so leaving shows the message, the click is lost
        a.Type("edPattern", "3");
        a.Choose("cbKG", "63103 Gösting");
        a.Click("cbColor"); // the colour dialog
        a.Snapshot(snapshot);
        a.Click("btOK");
    });

    // A null owner, so the form object is held only by `form` here.
    auto form = ui::Make<TfrmDemo>(nullptr);
    TModalResult result = form->ShowModal();

    std::cout << "kvdemo: the window toolkit with a scripted user\n\n" << user.LogText() << "\n";
    std::cout << "modal result: " << ModalResultName(result) << "\n"
              << "values read:  weight " << form->Weight << ", pattern " << form->Pattern
              << ", colour " << ColorToHtml(form->Color) << "\n"
              << "snapshot:     " << std::filesystem::absolute(snapshot).string() << "\n";
    // A script that did not fit fails the run even when the form returned OK; the log is printed
    // first either way.
    if (!user.Problems().empty()) {
        std::cerr << "kvdemo: the script did not fit the form\n";
        return 1;
    }
    return result == mrOk ? 0 : 1;
}

} // namespace

// Parses its own arguments by hand. A "--out" with no value after it falls through to the
// unknown-argument branch and exits with 2.
int main(int argc, char** argv) {
    std::filesystem::path out = "out";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << "usage: kvdemo [--out DIR]\n"
                         "  runs a scripted session on a small style form and writes its SVG\n"
                         "  snapshot into DIR (default: out)\n";
            return 0;
        } else {
            std::cerr << "kvdemo: unknown argument '" << argv[i] << "' (try --help)\n";
            return 2;
        }
    }
    try {
        return Run(out);
    } catch (const std::exception& e) {
        std::cerr << "kvdemo: " << e.what() << "\n";
        return 1;
    }
}
