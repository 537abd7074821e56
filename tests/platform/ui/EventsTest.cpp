// The event rules every window relies on: code never fires change events, the user's
// actions fire them in the platform's order, and handler exceptions are shown, not fatal.
#include "UiFixture.h"

#include <functional>
#include <string_view>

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

// Editing works on the UTF-8 text in place and remembers where the caret was: the text,
// caret and change events must be those of the plain rule "characters before the
// selection + typed + characters after", also with multi-byte characters, a text set
// anew between keys, a length limit and bytes that are no UTF-8.
TEST_F(EventsTest, EditingKeepsTextCaretAndChangesWithMultiByteCharacters) {
    struct Case {
        const char* Name;
        std::function<void(TEdit&)> Do;
        std::string Text;
        int SelStart;
        int Changes;
    };
    auto keys = [](TEdit& e, std::u32string_view k) {
        for (char32_t c : k) e.UserKey(c);
    };
    const Case cases[] = {
        {"typed at the end", [&](TEdit& e) { keys(e, U"Grünfläche €𝄞"); }, "Grünfläche €𝄞", 13, 13},
        {"typed in the middle",
         [&](TEdit& e) {
             e.SetText("Grünfläche");
             e.SetSelStart(3);
             keys(e, U"ßé");
         },
         "Grüßénfläche", 5, 2},
        {"backspace over four-byte and two-byte characters",
         [&](TEdit& e) {
             e.SetText("a𝄞ü€");
             keys(e, U"\b\b");
             e.SetSelStart(1);
             keys(e, U"\b\bx");
         },
         "x𝄞", 1, 4},
        {"a text of the same size set between keys",
         [&](TEdit& e) {
             keys(e, U"ää");
             e.SetText("abcd"); // four bytes as before, four characters instead of two
             keys(e, U"X");
             e.SetSelStart(2);
             keys(e, U"\b");
         },
         "acdX", 1, 4},
        {"selection replaced, cut and pasted",
         [&](TEdit& e) {
             e.SetText("Flächenwidmung");
             e.SetSelStart(2);
             e.SetSelLength(5);
             keys(e, U"\x18"); // ^X
             e.SetSelStart(7);
             keys(e, U"\x16"); // ^V
         },
         "Flwidmuächenng", 12, 2},
        {"the limit cuts what does not fit",
         [&](TEdit& e) {
             e.MaxLength = 4;
             keys(e, U"äöüßx");
             e.SetSelStart(1);
             e.SetSelLength(2);
             keys(e, U"\x16"); // ^V of "Fläche": two characters fit
         },
         "äFlß", 3, 5},
        {"bytes that are no UTF-8 become U+FFFD when edited, not before",
         [&](TEdit& e) {
             e.SetText("a\xff"
                       "b");
             keys(e, U"\x01"); // ^A changes nothing
             e.SetSelStart(3);
             keys(e, U"ü");
         },
         "a\xef\xbf\xbd"
         "bü",
         4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Clipboard().SetAsText("Fläche");
        Ptr<TEdit> e = Make<TEdit>(nullptr);
        int changes = 0;
        e->OnChange = [&](TObject*) { ++changes; };
        c.Do(*e);
        EXPECT_EQ(e->Text(), c.Text);
        EXPECT_EQ(e->SelStart(), c.SelStart);
        EXPECT_EQ(changes, c.Changes);
        EXPECT_EQ(e->SelText(), "");
    }
}

TEST_F(EventsTest, ComboEditPartTypesMultiByteCharactersInPlace) {
    form->cb->Items().Assign({"Grünland", "Bauland"});
    int changes = 0;
    form->cb->OnChange = [&](TObject*) { ++changes; };
    Act(*form).Type("cb", "Grün");
    form->cb->SetSelection(2, 0);
    for (char32_t c : std::u32string_view(U"\bü€")) form->cb->UserKey(c);
    EXPECT_EQ(form->cb->Text(), "Gü€ün");
    EXPECT_EQ(form->cb->SelStart(), 3);
    EXPECT_EQ(changes, 7);
    form->cb->SetItemIndex(1); // a text of its own: the edit starts afresh
    form->cb->UserKey(U'ß');
    EXPECT_EQ(form->cb->Text(), "Baulandß");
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
