/*
 * UiTest gives each test a ScriptedUser that is installed through a UserScope for as long as the
 * fixture lives, and it fails the test at tear-down if that user noted any problem, printing its
 * log. TDemoForm builds a fixed form in which OK is the default button and returns mrOk, and
 * Cancel returns mrCancel. Each form event it handles appends its name to `events` in the order
 * the events fire.
 */
#pragma once
// A scripted user installed for each test, and a small form to act on.
#include "platform/ui/Ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace uitest {

class UiTest : public testing::Test {
protected:
    ui::ScriptedUser user;
    // Declared after `user`, so the scope is built after the user exists and is destroyed before
    // it.
    ui::UserScope scope{user};
    void TearDown() override { EXPECT_TRUE(user.Problems().empty()) << user.LogText(); }
};

// A form with an edit, a second edit, a combo box, and OK/Cancel buttons.
class TDemoForm : public ui::TForm {
public:
    ui::TEdit* ed1;
    ui::TEdit* ed2;
    ui::TComboBox* cb;
    ui::TButton* btOK;
    ui::TButton* btCancel;
    std::vector<std::string> events;

    explicit TDemoForm(ui::TComponent* owner) : ui::TForm(owner) {
        SetName("frmDemo");
        SetCaption("Demo");
        ed1 = Add<ui::TEdit>("ed1", 10, 10);
        ed2 = Add<ui::TEdit>("ed2", 10, 40);
        cb = Add<ui::TComboBox>("cb", 10, 70);
        btOK = Add<ui::TButton>("btOK", 10, 100);
        btOK->SetCaption("OK");
        btOK->ModalResult = ui::mrOk;
        btOK->SetDefault(true);
        btCancel = Add<ui::TButton>("btCancel", 90, 100);
        btCancel->SetCaption("Abbrechen");
        btCancel->ModalResult = ui::mrCancel;
        btCancel->Cancel = true;
        // The handler keeps only the pointer to each string literal, which stays valid for the
        // whole program.
        auto note = [this](const char* what) {
            return [this, what](ui::TObject*) { events.push_back(what); };
        };
        OnCreate = note("create");
        OnShow = note("show");
        OnActivate = note("activate");
        OnDeactivate = note("deactivate");
        OnHide = note("hide");
        // Close and close-query handlers take an extra by-reference argument, so they cannot reuse
        // `note`.
        OnClose = [this](ui::TObject*, ui::TCloseAction&) { events.push_back("close"); };
        OnCloseQuery = [this](ui::TObject*, bool&) { events.push_back("closequery"); };
    }

    template <class T> T* Add(const char* name, int left, int top) {
        return ui::Place<T>(this, name, left, top);
    }
};

} // namespace uitest
