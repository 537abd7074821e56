/*
 * Checks forms shown modally and non-modally, driven by scripts that the user object runs against
 * named forms. A modal form takes the next script queued for its name, or any script queued under
 * "". The script acts through an Actor until a button, key or close ends the form. Without a
 * script the form is closed with mrCancel. The tests also pin down the order of form events, how
 * scripts fail on closed or blocked forms, window metrics, z-order, positions, the cursor guard,
 * what the log leaves out, and the bitmap button kinds.
 */
#include "UiFixture.h"

using namespace ui;
using uitest::TDemoForm;

namespace {

class FormsTest : public uitest::UiTest {};

TEST_F(FormsTest, ShowModalRunsTheEventsInOrderAndReturnsTheButtonsResult) {
    auto form = Make<TDemoForm>(nullptr);
    // This script is bound to the name "frmDemo" and runs while ShowModal waits.
    user.OnModal("frmDemo", [](Actor& a) {
        EXPECT_TRUE(a.Form().Modal());
        a.Type("ed1", "x");
        a.Click("btOK");
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    // Form events must come in this order, from creation to hiding, for a form closed by a modal
    // button.
    EXPECT_EQ(form->events, (std::vector<std::string>{"create", "show", "activate", "closequery",
                                                      "close", "deactivate", "hide"}));
    EXPECT_FALSE(form->Visible());
    EXPECT_EQ(form->ed1->Text(), "x");
    // The script was used up, so none is left pending.
    EXPECT_EQ(user.Pending(), 0);
}

TEST_F(FormsTest, NestedModalFormsTakeTheNextScriptsInTurn) {
    auto outer = Make<TDemoForm>(nullptr);
    auto* inner = New<TDemoForm>(outer.get()); // owned: the outer form destroys it
    inner->SetName("frmInner");
    TModalResult innerResult = mrNone;
    outer->btCancel->ModalResult = mrNone;
    // With ModalResult cleared, clicking btCancel opens the inner form without closing the outer
    // one.
    outer->btCancel->OnClick = [&](TObject*) { innerResult = inner->ShowModal(); };
    user.OnModal("frmDemo", [](Actor& a) {
        a.Click("btCancel"); // opens the inner form
        a.Click("btOK");
    });
    // The inner form takes the script queued under its own name, not the next "frmDemo" script.
    user.OnModal("frmInner", [](Actor& a) {
        a.Type("ed1", "innen");
        // Return presses the default button, which gives the inner form mrOk.
        a.PressReturn();
    });
    EXPECT_EQ(outer->ShowModal(), mrOk);
    EXPECT_EQ(innerResult, mrOk);
    EXPECT_EQ(inner->ed1->Text(), "innen");
    // An owned form shown modally gets its owner form's window as its parent window.
    EXPECT_EQ(inner->ParentWindow(), outer->Handle()); // parented to its owner form
}

TEST_F(FormsTest, ReturnAndEscapePressDefaultAndCancelButtons) {
    auto form = Make<TDemoForm>(nullptr);
    // A script queued under "" is taken by the form whatever its name.
    user.OnModal("", [](Actor& a) { a.PressReturn(); });
    EXPECT_EQ(form->ShowModal(), mrOk);
    user.OnModal("", [](Actor& a) { a.PressEscape(); });
    EXPECT_EQ(form->ShowModal(), mrCancel);
}

TEST_F(FormsTest, WithoutAScriptTheUserClosesTheForm) {
    auto form = Make<TDemoForm>(nullptr);
    // No script is queued, so the simulated user closes the form. The result is mrCancel, and a
    // FormClosed entry is logged.
    EXPECT_EQ(form->ShowModal(), mrCancel);
    auto closed = user.Entries(LogKind::FormClosed);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].Result, mrCancel);
}

TEST_F(FormsTest, OnCloseCanRefuseAndTheNextScriptGetsTheForm) {
    auto form = Make<TDemoForm>(nullptr);
    int closes = 0;
    form->OnClose = [&](TObject*, TCloseAction& action) {
        // Refusing only the first close keeps the form open after btOK. The second script then
        // gets the same form and closes it with btCancel, which is why the result is mrCancel.
        if (++closes == 1) action = TCloseAction::caNone;
    };
    user.OnModal("frmDemo", [](Actor& a) { a.Click("btOK"); });
    user.OnModal("frmDemo", [](Actor& a) { a.Click("btCancel"); });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_EQ(closes, 2);
}

TEST_F(FormsTest, ActingAfterTheFormClosedOrBehindAModalFormIsAScriptError) {
    auto tool = Make<TDemoForm>(nullptr);
    tool->SetName("frmTool");
    tool->Show();
    auto dialog = Make<TDemoForm>(nullptr);
    bool behind = false, closed = false;
    user.OnModal("frmDemo", [&](Actor& a) {
        try {
            // The non-modal tool form lies behind the modal dialog, so acting on it throws a
            // ScriptError.
            Act(*tool).Click("btOK");
        } catch (const ScriptError&) {
            behind = true;
        }
        a.Click("btOK");
        try {
            // btOK has already closed the dialog, so any further action on it throws a
            // ScriptError.
            a.Click("btCancel");
        } catch (const ScriptError&) {
            closed = true;
        }
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_TRUE(behind);
    EXPECT_TRUE(closed);
    Act(*tool).Type("ed1", "ok"); // non-modal forms are reachable again
    EXPECT_EQ(tool->ed1->Text(), "ok");
}

TEST_F(FormsTest, ScriptFailureIsRecordedAndTheFormCloses) {
    auto form = Make<TDemoForm>(nullptr);
    // The failing script is recorded as one problem, and the form is still closed with mrCancel.
    user.OnModal("frmDemo", [](Actor& a) { a.Click("btMissing"); });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    ASSERT_EQ(user.Problems().size(), 1u);
    // Clears the log so that the recorded problem does not stay in it.
    user.ClearLog();
}

TEST_F(FormsTest, ToolWindowMetricsCreationParamsAndZOrder) {
    // The floating tool bar of the add-in: no frame, border width 2, client height 22.
    struct TBar : TForm {
        HWND Parent = 0;
        using TForm::TForm;
        // Adds the top-most style and a caller-chosen parent window to the form's creation
        // parameters.
        void CreateParams(TCreateParams& p) override {
            TForm::CreateParams(p);
            p.ExStyle |= WS_EX_TOPMOST;
            p.WndParent = Parent;
        }
    };
    auto bar = Make<TBar>(nullptr);
    // The handle set here must come back from ParentWindow after Show.
    bar->Parent = 4711;
    bar->BorderStyle = TFormBorderStyle::bsNone;
    bar->BorderIcons = 0;
    bar->SetBorderWidth(2);
    bar->SetClientHeight(22);
    bar->SetWidth(54);
    EXPECT_EQ(bar->Width(), 54);
    // With no frame, the outer height is the client height 22 plus the border width 2 on each
    // side, which gives 26.
    EXPECT_EQ(bar->Height(), 26);
    bar->Show();
    EXPECT_TRUE(bar->IsTopMost());
    EXPECT_EQ(bar->ParentWindow(), 4711);
    auto other = Make<TDemoForm>(nullptr);
    other->Show();
    // The bar is top-most, so a form shown after it still stays behind it.
    EXPECT_EQ(Screen().FrontForm(), bar.get()); // top-most stays in front
    auto plain = Make<TDemoForm>(nullptr);
    plain->Show();
    // BringToFront puts other ahead of plain but not ahead of the top-most bar, so other is second
    // in the z-order list.
    other->BringToFront();
    auto z = Screen().ZOrder();
    ASSERT_EQ(z.size(), 3u);
    EXPECT_EQ(z[1], other.get());
}

TEST_F(FormsTest, PositionsAndAutoSize) {
    struct Case {
        TPosition position;
        int left, top;
    };
    // The host's main window is 800 x 600 at (100, 50), and its handle is 77.
    Screen().SetMainWindow(Rect(100, 50, 900, 650), 77);
    // Form of 300 x 200 client, single border: 306 x 229 outside.
    const Case cases[] = {
        {TPosition::poScreenCenter, (1920 - 306) / 2, (1080 - 229) / 2},
        {TPosition::poDesktopCenter, (1920 - 306) / 2, (1080 - 229) / 2},
        {TPosition::poMainFormCenter, 100 + (800 - 306) / 2, 50 + (600 - 229) / 2},
        {TPosition::poDesigned, -40, 10}};
    for (const Case& c : cases) {
        auto f = Make<TForm>(nullptr);
        f->BorderStyle = TFormBorderStyle::bsSingle;
        f->SetClientWidth(300);
        f->SetClientHeight(200);
        f->SetLeft(-40); // negative positions are kept
        f->SetTop(10);
        f->Position = c.position;
        f->Show();
        EXPECT_EQ(f->Left(), c.left);
        EXPECT_EQ(f->Top(), c.top);
        EXPECT_EQ(f->ParentWindow(), 77); // over the host's main window
    }
    // Restores the main window to the desktop with handle 0, so the remaining checks do not depend
    // on the host window.
    Screen().SetMainWindow(Screen().DesktopRect(), 0);
    auto f = Make<TDemoForm>(nullptr);
    f->AutoSize = true;
    f->SetBorderWidth(8);
    f->Show();
    EXPECT_EQ(f->ClientWidth(), 90 + 75);
    EXPECT_EQ(f->ClientHeight(), 100 + 25);
    EXPECT_EQ(f->ClientOrigin().X - f->Left(), 4 + 8);
}

TEST_F(FormsTest, NonModalCloseHidesOrFrees) {
    auto* f = New<TDemoForm>(nullptr);
    f->Show();
    // The default close action of a non-modal form only hides it, so f can be shown again.
    Act(*f).Close();
    EXPECT_FALSE(f->Visible());
    bool destroyed = false;
    f->OnDestroy = [&](TObject*) { destroyed = true; };
    // With caFree, closing destroys the form. That frees f, which came from New and is never
    // deleted by the test.
    f->OnClose = [](TObject*, TCloseAction& a) { a = TCloseAction::caFree; };
    f->Show();
    Act(*f).Close();
    EXPECT_TRUE(destroyed);
    // No form is left in front after the only form is destroyed.
    EXPECT_EQ(Screen().FrontForm(), nullptr);
}

TEST_F(FormsTest, CursorGuardRestoresOnEveryPathAndIsRecorded) {
    Screen().SetCursor(crDefault);
    try {
        // The guard shows the hourglass and must restore the earlier cursor when the exception
        // unwinds it.
        TCursorGuard wait;
        EXPECT_EQ(Screen().Cursor(), crHourGlass);
        throw kv::Error("x");
    } catch (const kv::Error&) {
    }
    EXPECT_EQ(Screen().Cursor(), crDefault);
    auto cursors = user.Entries(LogKind::Cursor);
    // Both the change to the hourglass and the restore are logged.
    ASSERT_EQ(cursors.size(), 2u);
    EXPECT_EQ(cursors[0].Text, "hourglass");
    Beep();
    EXPECT_EQ(user.Beeps(), 1);
}

TEST_F(FormsTest, LeftOutLogKindsAreNotKeptButTheCursorStillShows) {
    Screen().SetCursor(crDefault);
    // Left-out kinds are not logged, but their effect still happens.
    user.LeaveOut({LogKind::Cursor, LogKind::Action});
    EXPECT_FALSE(user.Records(LogKind::Cursor));
    EXPECT_TRUE(user.Records(LogKind::Message));
    {
        TCursorGuard wait;
        EXPECT_EQ(Screen().Cursor(), crHourGlass); // shown, only not logged
        ShowMessage("Fertig");
    }
    EXPECT_EQ(Screen().Cursor(), crDefault);
    EXPECT_TRUE(user.Entries(LogKind::Cursor).empty());
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].Text, "Fertig");
    // An entry of a left-out kind handed in anyway is not kept either.
    LogEntry e;
    e.Kind = LogKind::Action;
    user.Record(e);
    EXPECT_TRUE(user.Entries(LogKind::Action).empty());
}

TEST_F(FormsTest, BitmapButtonKinds) {
    struct Case {
        TBitBtnKind kind;
        const char* caption;
        TModalResult result;
        bool isDefault, isCancel;
    };
    // Each kind sets the caption, modal result, Default and Cancel. Only bkOK is the default
    // button, and bkCancel and bkAbort both answer Escape.
    const Case cases[] = {{TBitBtnKind::bkOK, "OK", mrOk, true, false},
                          {TBitBtnKind::bkCancel, "Cancel", mrCancel, false, true},
                          {TBitBtnKind::bkAbort, "Abort", mrAbort, false, true},
                          {TBitBtnKind::bkClose, "&Close", mrNone, false, false}};
    for (const Case& c : cases) {
        auto form = Make<TDemoForm>(nullptr);
        auto* b = form->Add<TBitBtn>("bb", 200, 200);
        b->SetKind(c.kind);
        EXPECT_EQ(b->Caption(), c.caption);
        EXPECT_EQ(b->ModalResult, c.result);
        EXPECT_EQ(b->Default(), c.isDefault);
        EXPECT_EQ(b->Cancel, c.isCancel);
        bool clicked = false;
        b->OnClick = [&](TObject*) { clicked = true; };
        user.OnModal("", [](Actor& a) { a.Click("bb"); });
        TModalResult r = form->ShowModal();
        // bkClose has no modal result, yet its click closes the form, so ShowModal returns
        // mrCancel.
        EXPECT_EQ(r, c.kind == TBitBtnKind::bkClose ? mrCancel : c.result);
        EXPECT_EQ(clicked, c.kind != TBitBtnKind::bkClose); // the close kind only closes
    }
}

} // namespace
