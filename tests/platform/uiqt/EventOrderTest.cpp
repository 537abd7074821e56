// One table of event-order cases, run on both backends: what a person's actions fire, and
// in which order, must not depend on whether a screen shows the window.
#include "QtFixture.h"

#include <QApplication>
#include <QLineEdit>

#include <functional>
#include <vector>

using namespace ui;

namespace {

// A form whose every event notes itself.
class TOrderForm : public TForm {
public:
    TEdit* ed1;
    TEdit* ed2;
    TComboBox* cb;
    TComboBox* cbList;
    TListBox* lb;
    TStringGrid* grid;
    TPageControl* pc;
    TButton* btOK;
    TButton* btCancel;
    // A reference to the test's own vector: it must outlive the form, which is why the test frees
    // the form before its `log` goes out of scope.
    std::vector<std::string>& Log;

    TOrderForm(TComponent* owner, std::vector<std::string>& log) : TForm(owner), Log(log) {
        SetName("frmOrder");
        SetCaption("Reihenfolge");
        SetClientWidth(520);
        SetClientHeight(300);
        ed1 = Place<TEdit>(this, "ed1", 10, 10);
        ed2 = Place<TEdit>(this, "ed2", 10, 40);
        cb = Place<TComboBox>(this, "cb", 10, 70);
        cb->Items().Assign({"Graz", "Linz", "Wien"});
        cbList = Place<TComboBox>(this, "cbList", 10, 100);
        cbList->Style = TComboBoxStyle::csDropDownList;
        cbList->Items().Assign({"Acker", "Bauland", "Grünland"});
        lb = Place<TListBox>(this, "lb", 170, 10, 100, 80);
        lb->Items().Assign({"eins", "zwei", "drei"});
        grid = Place<TStringGrid>(this, "grid", 170, 100, 200, 100);
        grid->SetColCount(3);
        grid->SetRowCount(3);
        grid->SetCells(1, 1, "01.02.2024");
        pc = Place<TPageControl>(this, "pc", 290, 10, 200, 80);
        for (const char* caption : {"Kataster", "Adresse"}) {
            auto* sheet = new TTabSheet(this);
            sheet->SetCaption(caption);
            sheet->SetPageControl(pc);
        }
        btOK = Place<TButton>(this, "btOK", 10, 260);
        btOK->SetCaption("OK");
        btOK->ModalResult = mrOk;
        btOK->SetDefault(true);
        btCancel = Place<TButton>(this, "btCancel", 100, 260);
        btCancel->SetCaption("Abbrechen");
        btCancel->ModalResult = mrCancel;
        btCancel->Cancel = true;

        OnShow = Note("show");
        OnActivate = Note("activate");
        OnDeactivate = Note("deactivate");
        OnHide = Note("hide");
        OnDestroy = Note("destroy");
        OnClose = [this](TObject*, TCloseAction&) { Log.push_back("close"); };
        OnCloseQuery = [this](TObject*, bool&) { Log.push_back("closequery"); };
        // Only these four controls note enter and exit, so moving the focus to the list, grid,
        // page control or pick-list logs nothing.
        for (TWinControl* w : {static_cast<TWinControl*>(ed1), static_cast<TWinControl*>(ed2),
                               static_cast<TWinControl*>(cb), static_cast<TWinControl*>(btOK)}) {
            w->OnEnter = Note(w->Name() + " enter");
            w->OnExit = Note(w->Name() + " exit");
        }
        // The second edit takes letters only and beeps at anything else.
        ed2->OnKeyPress = [this](TObject*, char32_t& key) {
            Log.push_back("ed2 key " + std::string(1, char(key)));
            if (key >= '0' && key <= '9') {
                key = 0;
                Beep();
            }
        };
        ed1->OnChange = [this](TObject*) { Log.push_back("ed1 change " + ed1->Text()); };
        ed2->OnChange = [this](TObject*) { Log.push_back("ed2 change " + ed2->Text()); };
        cb->OnClick = Note("cb click");
        cb->OnChange = [this](TObject*) { Log.push_back("cb change " + cb->Text()); };
        cbList->OnChange = [this](TObject*) { Log.push_back("cbList change " + cbList->Text()); };
        lb->OnClick = [this](TObject*) {
            Log.push_back("lb click " + std::to_string(lb->ItemIndex()));
        };
        grid->OnSelectCell = [this](TObject*, int c, int r, bool&) {
            Log.push_back("grid select " + std::to_string(c) + "," + std::to_string(r));
        };
        grid->OnClick = Note("grid click");
        pc->OnChanging = [this](TObject*, bool&) { Log.push_back("pc changing"); };
        pc->OnChange = Note("pc change");
        btOK->OnClick = Note("btOK click");
        btCancel->OnClick = Note("btCancel click");
    }
    // `what` is captured by value, so a temporary such as `w->Name() + " enter"` may be passed.
    TNotifyEvent Note(std::string what) {
        return [this, what](TObject*) { Log.push_back(what); };
    }
};

struct OrderCase {
    const char* Name;
    // When Prepare is empty, the test skips it (`if (tc.Prepare)`).
    std::function<void(TOrderForm&)> Prepare; // before the form shows (may be empty)
    std::function<void(Actor&)> Script;
    // The events before the script starts are checked separately against show, activate, ed1
    // enter.
    std::vector<std::string> Events; // from the script's start to the form's destruction
    TModalResult Result;
};

// The tail that every case expects after the script ends, unless a case changes the close
// handlers.
const std::vector<std::string> Closing = {"closequery", "close", "deactivate", "hide", "destroy"};

// `a` is taken by value, so the caller's list is extended in a copy and returned.
std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const OrderCase Cases[] = {
    {"TypingRunsKeyThenChangePerCharacter",
     {},
     [](Actor& a) { a.Type("ed2", "a1b"); },
     Then({"ed1 exit", "ed2 enter", "ed2 key a", "ed2 change a", "ed2 key 1", "ed2 key b",
           "ed2 change ab"},
          Closing),
     mrCancel},
    {"BackspaceAndPasteGoThroughTheKeyPath", [](TOrderForm& f) { f.ed1->SetText("xyz"); },
     [](Actor& a) {
         // ed1 already has the focus, so no exit or enter appears. "xyz" becomes "xyz!", backspace
         // gives "xyz", and the paste gives "xyz12", one change each.
         a.Append("ed1", "!");
         a.Key("ed1", U'\b');
         a.Paste("ed1", "12");
     },
     Then({"ed1 change xyz!", "ed1 change xyz", "ed1 change xyz12"}, Closing), mrCancel},
    {"ClickRunsExitThenEnterThenClick",
     {},
     [](Actor& a) { a.Click("btOK"); },
     {"ed1 exit", "btOK enter", "btOK click", "closequery", "close", "deactivate", "hide",
      "destroy"},
     mrOk},
    {"RefusedExitKeepsTheFocusAndLosesTheClick",
     [](TOrderForm& f) {
         // Every attempt to leave ed1 is refused. The click and the typing each try once, so "ed1
         // exit refused" appears twice, and neither "btCancel click" nor any ed2 event is logged.
         f.ed1->OnExit = [&f](TObject*) {
             f.Log.push_back("ed1 exit refused");
             f.ed1->SetFocus();
         };
     },
     [](Actor& a) {
         a.Click("btCancel");
         a.Type("ed2", "x");
         // Tag is set to 1 only when ed1 still holds the focus. The modal callback reads it to
         // check the Qt widget's focus.
         a.Form().Tag = a.Form().ActiveControl() == &a.Get<TEdit>("ed1") ? 1 : 0;
     },
     Then({"ed1 exit refused", "ed1 exit refused"}, Closing), mrCancel},
    {"ComboPickThenTyping",
     {},
     [](Actor& a) {
         // The expected log shows the lower-case "linz" picking "Linz", and the typed text
         // starting over from "W".
         a.Choose("cb", "linz");
         a.Type("cb", "Wi");
     },
     Then({"ed1 exit", "cb enter", "cb click", "cb change Linz", "cb change W", "cb change Wi"},
          Closing),
     mrCancel},
    {"PickListJumpsByLetter",
     {},
     [](Actor& a) {
         // The key 'g' jumps to "Grünland". Choosing index 1 then gives "Bauland", because indices
         // count from zero. No enter is logged because cbList has no enter handler.
         a.Key("cbList", U'g');
         a.Choose("cbList", 1);
     },
     Then({"ed1 exit", "cbList change Grünland", "cbList change Bauland"}, Closing),
     mrCancel},
    {"ListGridAndPages",
     {},
     [](Actor& a) {
         // List index 2 is "drei". The grid cell is column 2, row 1, as the select event reports.
         a.Choose("lb", 2);
         a.SelectCell("grid", 2, 1);
         a.ChoosePage("pc", "Adresse");
     },
     Then({"ed1 exit", "lb click 2", "grid select 2,1", "grid click", "pc changing", "pc change"},
          Closing),
     mrCancel},
    {"TabMovesTheFocusInTabOrder",
     {},
     [](Actor& a) {
         // Starting from ed1, two tabs go to ed2 and then to cb.
         a.Tab();
         a.Tab();
     },
     Then({"ed1 exit", "ed2 enter", "ed2 exit", "cb enter"}, Closing),
     mrCancel},
    {"ReturnPressesTheDefaultButton",
     {},
     [](Actor& a) {
         // Return clicks the default button without moving the focus, so no "btOK enter" appears.
         a.Type("ed1", "a");
         a.PressReturn();
     },
     {"ed1 change a", "btOK click", "closequery", "close", "deactivate", "hide", "destroy"},
     mrOk},
    {"EscapePressesTheCancelButton",
     {},
     [](Actor& a) { a.PressEscape(); },
     Then({"btCancel click"}, Closing),
     mrCancel},
    {"CloseBoxAsksTheForm",
     [](TOrderForm& f) {
         // The counter is shared on the heap by both handlers and freed in OnDestroy. The first
         // query raises it to 1, and 1 > 1 is false, so the close is refused. The second query
         // raises it to 2 and the close goes ahead.
         int* asked = new int(0);
         f.OnCloseQuery = [&f, asked](TObject*, bool& can) {
             f.Log.push_back("closequery");
             can = ++*asked > 1; // the first close is refused
             if (!can) f.Log.push_back("refused");
         };
         f.OnDestroy = [&f, asked](TObject*) {
             delete asked;
             f.Log.push_back("destroy");
         };
     },
     [](Actor& a) { a.Close(); },
     {"closequery", "refused", "closequery", "close", "deactivate", "hide", "destroy"},
     mrCancel},
};

// The parameter is the backend and an index into Cases.
class EventOrderTest : public testing::TestWithParam<std::tuple<uiqt::Kind, int>> {};

TEST_P(EventOrderTest, SameOrderOnBothBackends) {
    const auto [kind, index] = GetParam();
    const OrderCase& tc = Cases[index];
    // The backend is installed before the user, so the user's scope ends first.
    uiqt::BackendScope backend(kind);
    ScriptedUser user;
    UserScope scope(user);
    std::vector<std::string> log;
    // The form has no owner and is freed explicitly once ShowModal returns.
    auto* form = New<TOrderForm>(nullptr, log);
    if (tc.Prepare) tc.Prepare(*form);
    std::vector<std::string> shown;
    bool focusOnEd1Peer = false;
    // When frmOrder becomes modal, the events logged so far move to `shown`, so `log` holds only
    // what the script causes.
    user.OnModal("frmOrder", [&](Actor& a) {
        shown = log;
        log.clear();
        tc.Script(a);
        if (kind == uiqt::Kind::Qt && a.Form().Tag == 1) {
            // The refused exit put the focus back into the first edit's real widget too.
            ui::qt::Sync();
            // Sync comes first so that the focus read from the real window reflects the refused
            // exit.
            focusOnEd1Peer =
                ui::qt::PeerOf(*form->ed1)->window()->focusWidget() == ui::qt::PeerOf(*form->ed1);
        }
    });
    const TModalResult result = form->ShowModal();
    form->Free();
    // ed1 is first in tab order, so it gets the focus when the form shows.
    EXPECT_EQ(shown, (std::vector<std::string>{"show", "activate", "ed1 enter"}));
    EXPECT_EQ(log, tc.Events) << user.LogText();
    EXPECT_EQ(result, tc.Result);
    EXPECT_TRUE(user.Problems().empty()) << user.LogText();
    // Only this case types a digit into ed2, which beeps exactly once.
    if (std::string(tc.Name) == "TypingRunsKeyThenChangePerCharacter") {
        EXPECT_EQ(user.Beeps(), 1);
    }
    if (kind == uiqt::Kind::Qt &&
        std::string(tc.Name) == "RefusedExitKeepsTheFocusAndLosesTheClick") {
        EXPECT_TRUE(focusOnEd1Peer);
    }
}

// This gives two backends times eleven cases, 22 tests in all, named for example
// "Qt_ClickRunsExitThenEnterThenClick".
INSTANTIATE_TEST_SUITE_P(Backends, EventOrderTest,
                         testing::Combine(testing::Values(uiqt::Kind::Headless, uiqt::Kind::Qt),
                                          testing::Range(0, int(std::size(Cases)))),
                         [](const testing::TestParamInfo<std::tuple<uiqt::Kind, int>>& info) {
                             return uiqt::KindName(std::get<0>(info.param)) + "_" +
                                    Cases[std::get<1>(info.param)].Name;
                         });

} // namespace
