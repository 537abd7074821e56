/*
 * Tests the kv::TEditQuill edit box, which filters each typed key by its edit kind, beeps on a
 * rejected key and checks the whole text when focus leaves it. The fixture puts the box and a
 * plain TEdit named "other" on one shown form. A ScriptedUser records beeps, message boxes and
 * problems while Act drives key presses, pastes, clicks and focus changes by control name. Each
 * test starts under the de_AT locale and must end with no problems logged.
 */
#include "controls/EditQuill.h"

#include "platform/locale/Locale.h"
#include "platform/ui/Ui.h"

#include <gtest/gtest.h>

using namespace ui;
using kv::TEditKind;

namespace {

class EditQuillTest : public testing::Test {
protected:
    // Declared before scope, so the scope is built after the user and destroyed before it.
    ScriptedUser user;
    UserScope scope{user};
    Ptr<TForm> form = Make<TForm>(nullptr);
    kv::TEditQuill* ed = new kv::TEditQuill(form.get());
    TEdit* other = new TEdit(form.get());

    void SetUp() override {
        form->SetName("frm");
        ed->SetName("ed");
        ed->SetParent(form.get());
        other->SetName("other");
        other->SetParent(form.get());
        other->SetTop(30);
        // Show runs after both controls are named and parented, because Act finds them by the
        // names "ed" and "other".
        form->Show(); // the box has the focus now
    }
    void TearDown() override {
        // Switches the locale back to de_AT, which the case tables assume, because one test
        // changes it to en_US.
        kv::SetUserLocale("de_AT.UTF-8");
        EXPECT_TRUE(user.Problems().empty()) << user.LogText();
    }
    // Sends each character as one key press to the control named "ed", so that name must match the
    // one set in SetUp.
    void Keys(std::u32string keys) {
        for (char32_t k : keys) Act(*form).Key("ed", k);
    }
};

TEST_F(EditQuillTest, StartsAsDefaultKind) {
    EXPECT_EQ(ed->Kind(), kv::edkDefault);
}

TEST_F(EditQuillTest, KeyFiltersPerKind) {
    struct Case {
        TEditKind kind;
        std::u32string keys;
        const char* text;
        int beeps;
    };
    // de_AT: decimal comma, date point, time colon.
    const Case cases[] = {
        {kv::edkDefault, U"ä x!", "ä x!", 0},
        {kv::edkTableAccess, U"a b!", "a b!", 0},
        {kv::edkInteger, U"12a", "12", 1},
        {kv::edkInteger, U"+-5", "+-5", 0},
        {kv::edkReal, U"1,5", "1,5", 0},
        {kv::edkReal, U"1.5", "15", 1},
        {kv::edkDate, U"1,2,2020", "1.2.2020", 0},
        {kv::edkDate, U"1/2", "12", 1},
        {kv::edkTime, U"12,30", "12:30", 0},
        {kv::edkTableOracle, U"abc_1", "ABC_1", 0},
        {kv::edkTableOracle, U"äa.b-", "A.B", 2},
        {kv::edkNoEdit, U"a1 ", "", 3},
        {kv::edkHostOracle, U"srv-1/a:b\\c_d.", "SRV-1/A:B\\C_D.", 0},
        {kv::edkHostOracle, U"a bß", "AB", 2},
        {kv::edkUserOracle, U"scott:x\\y_z", "SCOTT:X\\Y_Z", 0},
        {kv::edkUserOracle, U"a.b-", "AB", 2},
    };
    // The text and the log are reset for each case, so the beep count covers only that case's
    // keys. For example, edkTableOracle with "äa.b-" rejects 'ä' and '-', giving two beeps and the
    // text "A.B".
    for (const Case& c : cases) {
        SCOPED_TRACE(kv::IntToStr(c.kind));
        ed->SetKind(c.kind);
        ed->SetText("");
        user.ClearLog();
        Keys(c.keys);
        std::string text;
        EXPECT_EQ(ed->Text(), c.text);
        EXPECT_EQ(user.Beeps(), c.beeps);
    }
}

// Under de_AT, '.' is rejected (beep 1) and the text is "1". Under en_US, ".5" is accepted and ','
// is rejected (beep 2), giving "1.5". The separator is therefore looked up at each press, not when
// the kind is set.
TEST_F(EditQuillTest, SeparatorsAreReadAtEachKeyPress) {
    ed->SetKind(kv::edkReal);
    Keys(U"1.");
    kv::SetUserLocale("en_US.UTF-8");
    Keys(U".5,");
    EXPECT_EQ(ed->Text(), "1.5");
    EXPECT_EQ(user.Beeps(), 2);
}

TEST_F(EditQuillTest, KeyPressEventSeesTheKeyBeforeTheFilter) {
    ed->SetKind(kv::edkTableOracle);
    std::u32string seen;
    ed->OnKeyPress = [&](TObject*, char32_t& key) {
        seen += key;
        // The handler sees the raw 'a' and 'q'. The 'z' it puts in place of 'q' still goes through
        // the table kind's uppercasing, so the text becomes "AZ".
        if (key == U'q') key = U'z'; // the handler's change is filtered too
    };
    Keys(U"aq");
    EXPECT_EQ(seen, U"aq");
    EXPECT_EQ(ed->Text(), "AZ");
}

TEST_F(EditQuillTest, NoEditStillTakesBackspaceAndClipboardKeys) {
    ed->SetKind(kv::edkNoEdit);
    ed->SetText("xy");
    Keys(U"\b");
    EXPECT_EQ(ed->Text(), "x");
    Act(*form).Paste("ed", "abc"); // ^V is a control key: it passes and is not filtered
    EXPECT_EQ(ed->Text(), "xabc");
    ed->SelectAll();
    Keys(U"\x03"); // ^C
    EXPECT_EQ(Clipboard().AsText(), "xabc");
    EXPECT_EQ(user.Beeps(), 0);
}

TEST_F(EditQuillTest, ExitChecksPerKind) {
    struct Case {
        TEditKind kind;
        const char* text;
        const char* message; // null: no message
    };
    const Case cases[] = {
        {kv::edkInteger, "+", "Ungültiger Integer-Wert!"},
        {kv::edkInteger, "-12", nullptr},
        {kv::edkInteger, "2147483648", "Ungültiger Integer-Wert!"},
        {kv::edkReal, "1,5", nullptr},
        {kv::edkReal, "1.5", "Ungültige Zahl!"},
        {kv::edkDate, "1.2.2020", nullptr},
        {kv::edkDate, "31.2.2020", "Ungültiger Datums-Wert!"},
        {kv::edkTime, "12:30", nullptr},
        {kv::edkTime, "25:00", "Ungültiger Zeit-Wert!"},
        {kv::edkTableOracle, "+", nullptr},
        {kv::edkDefault, "x", nullptr},
    };
    // Entering "ed" before clearing the log means only what happens on leaving it is counted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ed->SetKind(c.kind);
        ed->SetText(c.text);
        Act(*form).Enter("ed");
        user.ClearLog();
        Act(*form).Enter("other");
        auto boxes = user.Messages();
        // A valid text gives no message, and focus moves on. An invalid one, such as "2147483648"
        // (one above the largest 32-bit int) or "31.2.2020", gives exactly one error box with only
        // OK, and focus stays on the box.
        if (!c.message) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(form->ActiveControl(), other);
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Text, c.message);
        EXPECT_EQ(boxes[0].Icon, MessageIcon::Error);
        EXPECT_EQ(boxes[0].Buttons, std::vector<TModalResult>{mrOk});
        EXPECT_EQ(form->ActiveControl(), ed); // focus given back
        EXPECT_EQ(ed->Text(), c.text);        // text unchanged
    }
}

TEST_F(EditQuillTest, EmptyBoxIsNeverReported) {
    // This covers every kind only if the kinds run without gaps from edkDefault to edkUserOracle.
    for (int k = kv::edkDefault; k <= kv::edkUserOracle; ++k) {
        ed->SetKind(static_cast<TEditKind>(k));
        ed->SetText("");
        Act(*form).Enter("ed");
        Act(*form).Enter("other");
    }
    EXPECT_TRUE(user.Messages().empty());
}

TEST_F(EditQuillTest, PastedTextIsCheckedAtEveryExitAfterTheExitEvent) {
    ed->SetKind(kv::edkInteger);
    // 99 is a sentinel, so a handler that never fires fails the check below.
    size_t messagesAtExit = 99;
    ed->OnExit = [&](TObject*) { messagesAtExit = user.Messages().size(); };
    // A paste skips the key filter, so the invalid "1.5" lands in an integer box.
    Act(*form).Paste("ed", "1.5");
    EXPECT_EQ(ed->Text(), "1.5");
    Act(*form).Click("other");
    // OnExit sees no message yet, so the exit event runs before the check. The check then puts
    // focus back on the box.
    EXPECT_EQ(messagesAtExit, 0u);
    EXPECT_EQ(form->ActiveControl(), ed);
    Act(*form).Enter("other"); // the user may try again: checked again
    // The second attempt to leave is checked again, which makes two messages in total.
    EXPECT_EQ(user.Messages().size(), 2u);
    EXPECT_EQ(user.Messages()[1].Text, "Ungültiger Integer-Wert!");
}

} // namespace
