/*
 * Checks how MessageDlg, Application().MessageBox and the file and colour dialogs turn into logged
 * message boxes and answers. The fixture's user object answers each dialog from queued answers or
 * handlers. When nothing is queued, the user answers with the default button or cancels. Each
 * dialog is logged with its title, icon and buttons, and an answer that the dialog does not offer
 * is recorded as a problem.
 */
#include "UiFixture.h"

using namespace ui;

namespace {

// Takes the user object from the fixture; that object answers dialogs and keeps the log the tests
// inspect.
class DialogsTest : public uitest::UiTest {};

TEST_F(DialogsTest, MessageDlgTitlesIconsButtonsAndDefault) {
    struct Case {
        TMsgDlgType type;
        TMsgDlgButtons buttons;
        const char* title;
        MessageIcon icon;
        std::vector<TModalResult> shown;
        TModalResult defaultAnswer;
    };
    // Only mtCustom has no title of its own, so that case expects the application title.
    Application().Title = "KVTools";
    const Case cases[] = {
        {TMsgDlgType::mtError, mbOK, "Fehler", MessageIcon::Error, {mrOk}, mrOk},
        {TMsgDlgType::mtWarning,
         mbOKCancel,
         "Warnung",
         MessageIcon::Warning,
         {mrOk, mrCancel},
         mrOk},
        {TMsgDlgType::mtConfirmation,
         mbYesNoCancel,
         "Bestätigung",
         MessageIcon::Question,
         {mrYes, mrNo, mrCancel},
         mrYes},
        {TMsgDlgType::mtInformation,
         mbAbortRetryIgnore,
         "Information",
         MessageIcon::Information,
         {mrAbort, mrRetry, mrIgnore},
         mrAbort},
        {TMsgDlgType::mtCustom, mbOK, "KVTools", MessageIcon::None, {mrOk}, mrOk},
    };
    // No answer is queued, so each MessageDlg returns its default answer. In every case that is
    // the first button offered, e.g. mrYes for mbYesNoCancel.
    for (const Case& c : cases) {
        // Clears the log so that each case sees exactly its own one message.
        user.ClearLog();
        EXPECT_EQ(MessageDlg("Text", c.type, c.buttons), c.defaultAnswer);
        auto m = user.Messages();
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].Title, c.title);
        EXPECT_EQ(m[0].Icon, c.icon);
        EXPECT_EQ(m[0].Buttons, c.shown);
    }
}

TEST_F(DialogsTest, QueuedAnswersInOrderAndAnswersNotOfferedAreProblems) {
    user.Answer(mrNo);
    // A function answer receives the box, so it can answer the second box with mrCancel and would
    // answer anything else with mrOk.
    user.Answer([](const MessageBoxInfo& box) { return box.Text == "2" ? mrCancel : mrOk; });
    EXPECT_EQ(MessageDlg("1", TMsgDlgType::mtConfirmation, mbYesNo), mrNo);
    EXPECT_EQ(MessageDlg("2", TMsgDlgType::mtConfirmation, mbYesNoCancel), mrCancel);
    // mbOK does not offer mrCancel. The queued answer is therefore logged as one problem, and the
    // box returns its default mrOk.
    user.Answer(mrCancel);
    EXPECT_EQ(MessageDlg("3", TMsgDlgType::mtError, mbOK), mrOk);
    EXPECT_EQ(user.Problems().size(), 1u);
    // Clears the log so that the recorded problem does not stay in it.
    user.ClearLog();
}

// MB_DEFBUTTON2 makes the second button the default. With no answer queued, the Yes/No box returns
// IDNO, the id of mrNo.
TEST_F(DialogsTest, ApplicationMessageBoxFlagsAndIds) {
    EXPECT_EQ(
        Application().MessageBox("Frage?", "Titel", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2),
        IDNO);
    auto m = user.Messages().back();
    EXPECT_EQ(m.Title, "Titel");
    EXPECT_EQ(m.Icon, MessageIcon::Question);
    EXPECT_EQ(m.Buttons, (std::vector<TModalResult>{mrYes, mrNo}));
    // A queued mrYes comes back as the id IDYES.
    user.Answer(mrYes);
    EXPECT_EQ(Application().MessageBox("Frage?", "Titel", MB_YESNO), IDYES);
    EXPECT_EQ(Application().MessageBox("Die Tabelle ...", "Fehler", MB_OK | MB_ICONWARNING), IDOK);
    EXPECT_EQ(user.Messages().back().Icon, MessageIcon::Warning);
    // Describe renders a logged box as one line with the title, icon, text, buttons offered, and
    // the answer given.
    EXPECT_EQ(Describe(user.Messages().back()),
              "message \"Fehler\" [warning] \"Die Tabelle ...\" {OK} -> OK");
}

TEST_F(DialogsTest, FileAndColourDialogsAreAnsweredOrCancelled) {
    TOpenDialog od(nullptr);
    od.Filter = "Symbol Dateien (*.fsm)|*.fsm|alle Dateien (*.*)|*.*";
    od.FileName = "Dummy.txt";
    // The handler sees the dialog as the code set it up and may change FileName; returning true
    // stands for OK.
    user.OnFileDialog([](TOpenDialog& d) {
        EXPECT_EQ(d.FileName, "Dummy.txt");
        d.FileName = "C:\\Symbole\\a.fsm";
        return true;
    });
    EXPECT_TRUE(od.Execute());
    EXPECT_EQ(od.FileName, "C:\\Symbole\\a.fsm");
    // The handler served only one Execute; with none left, the dialog reports a cancel.
    EXPECT_FALSE(od.Execute()); // nothing queued: the user cancels
    TColorDialog cd(nullptr);
    user.ChooseColor(clBlue);
    EXPECT_TRUE(cd.Execute());
    EXPECT_EQ(cd.Color, clBlue);
    user.CancelColor();
    EXPECT_FALSE(cd.Execute());
    // Both the chosen colour and the cancel are logged, which makes two entries. The first entry
    // holds clBlue as the hex text "#0000ff".
    auto colours = user.Entries(LogKind::ColorDialog);
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0].Text, "#0000ff");
}

} // namespace
