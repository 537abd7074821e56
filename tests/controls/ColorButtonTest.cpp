/*
 * Checks the owner-drawn colour button on a form beside an edit, with a scripted user answering
 * the colour dialog. TestButton runs DrawItem on a recording device context, and FindOp picks the
 * first recorded operation of a kind. Together they let each test read the swatch, frame, face,
 * text and focus rectangle that a given state draws.
 */
#include "controls/ColorButton.h"

#include "platform/ui/Ui.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

// Exposes the owner-draw request, so the painting of each state can be read.
struct TestButton : kv::TColorButton {
    using kv::TColorButton::TColorButton;
    // Builds a draw-item request over the client rectangle with the given state flags. It expects
    // DrawItem to handle the request and to leave the save level at 0, then returns the recorded
    // operations.
    std::vector<DrawOp> Draw(unsigned state) {
        TDeviceContext dc;
        TDrawItemStruct r{ClientRect(), state, &dc};
        EXPECT_TRUE(DrawItem(r));
        EXPECT_EQ(dc.SaveLevel(), 0); // device context restored
        return dc.Ops;
    }
};

// Later operations of the same kind are never seen; no match gives null.
const DrawOp* FindOp(const std::vector<DrawOp>& ops, DrawOp::Kind kind) {
    for (const auto& op : ops)
        if (op.What == kind) return &op;
    return nullptr;
}

class ColorButtonTest : public testing::Test {
protected:
    // Members are built in order: the scripted user, the scope that installs it, then the form
    // that owns the button and the edit.
    ScriptedUser user;
    UserScope scope{user};
    Ptr<TForm> form = Make<TForm>(nullptr);
    TestButton* bt = new TestButton(form.get());
    TEdit* ed = new TEdit(form.get());
    void SetUp() override {
        form->SetName("frmStyle");
        ed->SetName("ed");
        ed->SetParent(form.get());
        bt->SetName("cbColor");
        bt->SetParent(form.get());
        bt->SetBounds(100, 0, 25, 25);
        form->Show();
    }
    // Any problem the scripted user logged fails the test and prints the log.
    void TearDown() override { EXPECT_TRUE(user.Problems().empty()) << user.LogText(); }
};

TEST_F(ColorButtonTest, NewButtonIsOwnerDrawnAndShowsRed) {
    EXPECT_EQ(bt->Color(), clRed);
    EXPECT_FALSE(bt->FullSize());
    EXPECT_EQ(bt->ColorDialog(), nullptr);
    // The owner-draw style appears only once Handle has created the window.
    EXPECT_EQ(bt->CreationParams().Style & BS_TYPEMASK, 0u); // no handle yet
    bt->Handle();
    EXPECT_EQ(bt->CreationParams().Style & BS_TYPEMASK, BS_OWNERDRAW);
    auto ops = bt->Draw(0);
    const DrawOp* swatch = FindOp(ops, DrawOp::FillRect);
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->Fill, clRed);
    TMeasureItemStruct m = bt->Measure();
    EXPECT_EQ(m.itemWidth, 25);
    EXPECT_EQ(m.itemHeight, 25);
}

TEST_F(ColorButtonTest, SwatchGeometry) {
    struct Case {
        int w, h;
        bool full;
        TRect swatch;
    };
    const Case cases[] = {{25, 25, false, Rect(12, 12, 21, 22)},
                          {25, 25, true, Rect(3, 3, 20, 21)},
                          {75, 25, false, Rect(37, 12, 71, 22)},
                          {24, 23, false, Rect(12, 11, 20, 20)}};
    // The half-size cases fit left = width / 2 and top = height / 2 in integers, with right =
    // width - 4 and bottom = height - 3. For example, 24 x 23 gives (12, 11, 20, 20).
    for (const Case& c : cases) {
        bt->SetBounds(0, 0, c.w, c.h);
        bt->SetFullSize(c.full);
        EXPECT_EQ(bt->SwatchRect(), c.swatch);
        EXPECT_EQ(FindOp(bt->Draw(0), DrawOp::FillRect)->Area, c.swatch);
    }
}

TEST_F(ColorButtonTest, ClickPicksTheColourWithThePresetDialog) {
    bt->SetColor(clGreen);
    int clicks = 0;
    bt->OnClick = [&](TObject*) { ++clicks; };
    // OnClick and ModalResult are set so the checks below can show that the click does neither of
    // these and only opens the dialog.
    bt->ModalResult = mrOk;
    user.OnColorDialog([](TColorDialog& d) {
        EXPECT_EQ(d.Color, clGreen); // preset with the button's colour
        d.Color = clBlue;
        return true;
    });
    Act(*form).Click("cbColor");
    EXPECT_EQ(bt->Color(), clBlue);
    EXPECT_EQ(FindOp(bt->Drawing(), DrawOp::FillRect)->Fill, clBlue);
    EXPECT_EQ(clicks, 0);                   // the base click is replaced
    EXPECT_EQ(form->ModalResult(), mrNone); // so is its modal result
    // The dialog exists after first use and is owned by the button.
    ASSERT_NE(bt->ColorDialog(), nullptr);
    EXPECT_EQ(bt->ColorDialog()->Owner(), bt);
}

TEST_F(ColorButtonTest, CancelledDialogLeavesTheColour) {
    user.CancelColor();
    Act(*form).Click("cbColor");
    EXPECT_EQ(bt->Color(), clRed);
    // Exactly one colour dialog is logged for the click.
    EXPECT_EQ(user.Entries(LogKind::ColorDialog).size(), 1u);
}

TEST_F(ColorButtonTest, RepaintsOnlyOnChange) {
    int before = bt->PaintCount();
    bt->SetColor(clRed);
    EXPECT_EQ(bt->PaintCount(), before);
    bt->SetColor(clYellow);
    EXPECT_EQ(bt->PaintCount(), before + 1);
    // SetButtonStyle(false) repaints nothing here. SetButtonStyle(true) repaints once and makes
    // Focus() report true.
    bt->SetButtonStyle(false);
    EXPECT_EQ(bt->PaintCount(), before + 1);
    bt->SetButtonStyle(true);
    EXPECT_EQ(bt->PaintCount(), before + 2);
    EXPECT_TRUE(bt->Focus());
}

TEST_F(ColorButtonTest, DialogOptionsPassThroughTheDialog) {
    // Setting the options makes the dialog, which then carries them.
    bt->SetDialogOptions(cdFullOpen | cdAnyColor);
    ASSERT_NE(bt->ColorDialog(), nullptr);
    EXPECT_EQ(bt->ColorDialog()->Options, cdFullOpen | cdAnyColor);
    EXPECT_EQ(bt->DialogOptions(), cdFullOpen | cdAnyColor);
}

TEST_F(ColorButtonTest, FocusedPushedAndDisabledPainting) {
    Act(*form).Enter("cbColor"); // the focused button gets the default style
    EXPECT_TRUE(bt->Focus());
    auto focused = bt->Draw(odsFocus);
    // On a 25 x 25 focused button, the frame is a window-frame rectangle without fill, the face is
    // inset by 1 and the focus rectangle is inset by 4.
    ASSERT_NE(FindOp(focused, DrawOp::Rectangle), nullptr);
    EXPECT_EQ(FindOp(focused, DrawOp::Rectangle)->Pen, clWindowFrame);
    EXPECT_EQ(FindOp(focused, DrawOp::Rectangle)->Fill, clNone);
    ASSERT_NE(FindOp(focused, DrawOp::FocusRect), nullptr);
    EXPECT_EQ(FindOp(focused, DrawOp::FocusRect)->Area, Rect(4, 4, 21, 21));
    EXPECT_EQ(FindOp(focused, DrawOp::ButtonFace)->Area, Rect(1, 1, 24, 24));

    auto pushed = bt->Draw(odsSelected | odsFocus);
    // frame (window-frame colour), then the pushed face in shadow/face colours
    ASSERT_GE(pushed.size(), 2u);
    EXPECT_EQ(pushed[1].What, DrawOp::Rectangle);
    EXPECT_EQ(pushed[1].Pen, clBtnShadow);
    EXPECT_EQ(pushed[1].Fill, clBtnFace);
    EXPECT_EQ(FindOp(pushed, DrawOp::Text)->Area, Rect(3, 3, 24, 24));   // shrunk twice, moved by 1
    EXPECT_EQ(FindOp(pushed, DrawOp::FillRect)->Area, bt->SwatchRect()); // the swatch stays

    Act(*form).Enter("ed");
    EXPECT_FALSE(bt->Focus());
    // With focus gone and the disabled state, no frame or focus rectangle is drawn, and both face
    // and text carry inactive flags.
    auto disabled = bt->Draw(odsDisabled);
    EXPECT_EQ(FindOp(disabled, DrawOp::Rectangle), nullptr);
    EXPECT_TRUE(FindOp(disabled, DrawOp::ButtonFace)->Flags & dfcsInactive);
    EXPECT_TRUE(FindOp(disabled, DrawOp::Text)->Flags & dtDisabled);
    EXPECT_EQ(FindOp(disabled, DrawOp::FocusRect), nullptr);
}

} // namespace
