// The event rules every window relies on: code never fires change events, the user's
// actions fire them in the platform's order, and handler exceptions are shown, not fatal.
#include "UiFixture.h"

using namespace ui;
using uitest::TDemoForm;

namespace {

class EventsTest : public uitest::UiTest {
protected:
    Ptr<TDemoForm> form = Make<TDemoForm>(nullptr);
    std::vector<std::string> log;
    void SetUp() override { form->Show(); }
    TNotifyEvent Note(std::string what) {
        return [this, what](TObject*) { log.push_back(what); };
    }
};

TEST_F(EventsTest, CodeSettersFireNoChangeEvents) {
    form->ed1->OnChange = Note("ed1 change");
    form->cb->OnChange = Note("cb change");
    form->cb->Items().Assign({"a", "b"});
    form->ed1->SetText("x");
    form->cb->SetItemIndex(1);
    form->cb->SetText("a");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(form->cb->ItemIndex(), 0);
}

TEST_F(EventsTest, TypingRunsKeyPressPerCharacterThenChange) {
    form->ed1->OnKeyPress = [this](TObject*, char32_t& key) {
        log.push_back(std::string("key ") + char(key));
        if (key == 'x') key = 0;   // rejected
        if (key == 'b') key = 'B'; // changed
    };
    form->ed1->OnChange = [this](TObject*) { log.push_back("change " + form->ed1->Text()); };
    Act(*form).Type("ed1", "axb");
    EXPECT_EQ(log, (std::vector<std::string>{"key a", "change a", "key x", "key b", "change aB"}));
    EXPECT_EQ(form->ed1->Text(), "aB");
}

TEST_F(EventsTest, TypingReplacesTheTextAppendGoesToTheEnd) {
    form->ed1->SetText("old");
    Act(*form).Type("ed1", "neu");
    EXPECT_EQ(form->ed1->Text(), "neu");
    Act(*form).Append("ed1", "er");
    EXPECT_EQ(form->ed1->Text(), "neuer");
    Act(*form).Key("ed1", U'\b');
    EXPECT_EQ(form->ed1->Text(), "neue");
}

TEST_F(EventsTest, PasteAndReadOnly) {
    Act(*form).Paste("ed1", "1,5");
    EXPECT_EQ(form->ed1->Text(), "1,5");
    form->ed2->SetReadOnly(true);
    form->ed2->SetText("fix");
    Act(*form).Append("ed2", "zz");
    Act(*form).Key("ed2", U'\b');
    EXPECT_EQ(form->ed2->Text(), "fix");
}

TEST_F(EventsTest, ExceptionInHandlerIsShownAndTheFormStaysUsable) {
    Application().Title = "KVTools";
    int clicks = 0;
    form->btOK->ModalResult = mrNone;
    form->btOK->OnClick = [&](TObject*) {
        if (++clicks == 1) throw kv::Error("Kein MapWindow aktiv!");
    };
    Act(*form).Click("btOK");
    Act(*form).Click("btOK");
    EXPECT_EQ(clicks, 2);
    auto boxes = user.Messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Kein MapWindow aktiv!");
    EXPECT_EQ(boxes[0].Title, "KVTools");
    EXPECT_EQ(boxes[0].Icon, MessageIcon::Error);
    EXPECT_EQ(boxes[0].Buttons, std::vector<TModalResult>{mrOk});
}

TEST_F(EventsTest, ExitHandlerMayKeepTheFocusAndTheClickIsLost) {
    form->ed1->OnExit = [this](TObject*) {
        log.push_back("ed1 exit");
        form->ed1->SetFocus(); // give the focus back
    };
    form->ed2->OnEnter = Note("ed2 enter");
    form->btOK->ModalResult = mrNone;
    form->btOK->OnClick = Note("ok click");
    Act(*form).Enter("ed1");
    Act(*form).Enter("ed2");
    Act(*form).Click("btOK");
    EXPECT_EQ(log, (std::vector<std::string>{"ed1 exit", "ed1 exit"}));
    EXPECT_EQ(form->ActiveControl(), form->ed1);
}

TEST_F(EventsTest, FocusMovesWithExitThenEnterAndTabFollowsTabOrder) {
    form->ed1->OnExit = Note("ed1 exit");
    form->ed2->OnEnter = Note("ed2 enter");
    Act(*form).Enter("ed1");
    Act(*form).Leave("ed1");
    EXPECT_EQ(log, (std::vector<std::string>{"ed1 exit", "ed2 enter"}));
    EXPECT_EQ(form->ActiveControl(), form->ed2);
    form->cb->SetTabOrder(0);
    EXPECT_EQ(form->cb->TabOrder(), 0);
    form->SetActiveControl(form->btCancel);
    Act(*form).Tab(); // wraps to the first in tab order
    EXPECT_EQ(form->ActiveControl(), form->cb);
}

TEST_F(EventsTest, ComboPickFiresClickThenChangeTypingFiresChange) {
    form->cb->Items().Assign({"Graz", "Linz", "Wien"});
    form->cb->OnClick = Note("click");
    form->cb->OnChange = [this](TObject*) { log.push_back("change " + form->cb->Text()); };
    Act(*form).Choose("cb", "linz");
    EXPECT_EQ(form->cb->ItemIndex(), 1);
    Act(*form).Type("cb", "Wi");
    EXPECT_EQ(log, (std::vector<std::string>{"click", "change Linz", "change W", "change Wi"}));
    EXPECT_EQ(form->cb->ItemIndex(), -1); // a typed text is not a picked entry
    form->cb->OnSelect = Note("select");
    log.clear();
    Act(*form).Choose("cb", 2);
    EXPECT_EQ(log, (std::vector<std::string>{"click", "select"}));
    form->cb->Items().Clear(); // empties the text as well
    EXPECT_EQ(form->cb->Text(), "");
    EXPECT_THROW(Act(*form).Choose("cb", "Graz"), ScriptError);
}

TEST_F(EventsTest, ListBoxMultiSelectAndItemBookkeeping) {
    auto* lb = form->Add<TListBox>("lb", 200, 10);
    lb->MultiSelect = true;
    lb->Items().Assign({"a", "b", "c", "d", "e"});
    int clicks = 0;
    lb->OnClick = [&](TObject*) { ++clicks; };
    Act(*form).Select("lb", {1, 3});
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(lb->SelCount(), 2);
    EXPECT_TRUE(lb->Selected(1) && lb->Selected(3));
    lb->Items().Delete(0); // selections move with their items
    EXPECT_TRUE(lb->Selected(0) && lb->Selected(2));
    lb->SetSelected(2, false);
    EXPECT_EQ(lb->SelCount(), 1);
    EXPECT_THROW(lb->Selected(9), kv::Error);
}

TEST_F(EventsTest, PageChoiceRunsChangingThenChange) {
    auto* pc = form->Add<TPageControl>("pc", 300, 10);
    auto* p1 = new TTabSheet(form.get());
    p1->SetCaption("Kataster");
    p1->SetPageControl(pc);
    auto* p2 = new TTabSheet(form.get());
    p2->SetCaption("Adresse");
    p2->SetPageControl(pc);
    auto* onPage2 = new TEdit(form.get());
    onPage2->SetName("edStrasse");
    onPage2->SetParent(p2);
    EXPECT_EQ(pc->ActivePage(), p1);
    EXPECT_FALSE(onPage2->Showing());
    EXPECT_THROW(Act(*form).Type("edStrasse", "x"), ScriptError);
    bool allow = false;
    pc->OnChanging = [&](TObject*, bool& a) {
        log.push_back("changing");
        a = allow;
    };
    pc->OnChange = Note("change");
    Act(*form).ChoosePage("pc", "Adresse");
    EXPECT_EQ(pc->ActivePage(), p1);
    allow = true;
    Act(*form).ChoosePage("pc", "adresse");
    EXPECT_EQ(pc->ActivePageIndex(), 1);
    EXPECT_TRUE(onPage2->Showing());
    pc->SetActivePageIndex(0); // code: no events
    EXPECT_EQ(log, (std::vector<std::string>{"changing", "changing", "change"}));
}

TEST_F(EventsTest, GridCellsAndBounds) {
    auto* g = form->Add<TStringGrid>("sg", 10, 200);
    g->SetColCount(3);
    g->SetRowCount(3);
    g->SetCells(2, 2, "x");
    g->SetRowCount(2);
    g->SetRowCount(3);
    EXPECT_EQ(g->Cells(2, 2), ""); // shrinking dropped the row
    EXPECT_THROW(g->Cells(3, 0), kv::Error);
    g->SetColWidths(1, 134);
    EXPECT_EQ(g->ColWidths(1), 134);
    EXPECT_EQ(g->ColWidths(0), g->DefaultColWidth);
    g->OnSelectCell = [](TObject*, int col, int, bool& can) { can = col != 2; };
    Act(*form).SelectCell("sg", 2, 1);
    EXPECT_EQ(g->Col(), 1);
    Act(*form).SelectCell("sg", 1, 2);
    EXPECT_EQ(g->Row(), 2);
}

TEST_F(EventsTest, SpeedButtonsClickWithoutTakingTheFocus) {
    auto* sb = form->Add<TSpeedButton>("btGSTSuche", 26, 0);
    sb->OnClick = Note("speed click");
    form->ed1->OnExit = Note("ed1 exit");
    Act(*form).Click("btGSTSuche");
    EXPECT_EQ(log, std::vector<std::string>{"speed click"});
    EXPECT_EQ(form->ActiveControl(), form->ed1);
}

TEST_F(EventsTest, UnreachableControlsAreScriptErrors) {
    form->ed2->SetEnabled(false);
    EXPECT_THROW(Act(*form).Type("ed2", "x"), ScriptError);
    EXPECT_THROW(Act(*form).Click("nonesuch"), ScriptError);
    form->ed2->SetEnabled(true);
    form->SetEnabled(false); // a window that disabled itself during a long operation
    EXPECT_THROW(Act(*form).Click("btOK"), ScriptError);
}

} // namespace
