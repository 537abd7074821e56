/*
 * Checks ownership and a few helper types of the ui toolkit. An owner frees its owned components
 * and forgets any that are freed first. A form's OnDestroy still sees its owned controls, and a
 * parent window frees its child windows whoever owns them. TStrings sorts and checks its indexes,
 * and the clipboard returns plain text unchanged. These tests use plain TEST rather than the UI
 * fixture.
 */
#include "UiFixture.h"

#include <memory>

using namespace ui;

namespace {

// Counts its destructions, so ownership faults show as wrong counts (or as sanitizer reports).
struct Tracked : TComponent {
    // Points at a counter owned by the test. The counter must outlive every Tracked, because each
    // destructor writes through this pointer.
    int* Counter;
    Tracked(TComponent* owner, int* counter) : TComponent(owner), Counter(counter) {}
    ~Tracked() override { ++*Counter; }
};

// The second Tracked is never named and never kept, so it is reached only through its owner.
TEST(ComponentTest, OwnerDestroysOwnedAndForgetsFreedOnes) {
    int destroyed = 0;
    auto* owner = new TComponent(nullptr);
    auto* a = new Tracked(owner, &destroyed);
    a->SetName("Alpha");
    new Tracked(owner, &destroyed);
    EXPECT_EQ(owner->ComponentCount(), 2);
    // FindComponent matches names without regard to case, so "ALPHA" finds the component named
    // "Alpha".
    EXPECT_EQ(owner->FindComponent("ALPHA"), a);
    // The unnamed second component is not found by the empty name.
    EXPECT_EQ(owner->FindComponent(""), nullptr);
    // Freeing an owned component on its own must also remove it from the owner's list. Otherwise
    // the owner's Free below would destroy it a second time, and the count would read 3.
    a->Free();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(owner->ComponentCount(), 1);
    owner->Free();
    EXPECT_EQ(destroyed, 2);
}

// The form's Ptr goes out of scope at the end of the inner block. OnDestroy must run there before
// the form destroys the edit it owns, or the handler would read a freed TEdit.
TEST(ComponentTest, FormOnDestroyRunsWhileOwnedComponentsStillExist) {
    std::string seen;
    {
        auto form = Make<TForm>(nullptr);
        auto* ed = new TEdit(form.get());
        ed->SetParent(form.get());
        ed->SetText("still here");
        form->OnDestroy = [&](TObject*) { seen = ed->Text(); };
    }
    EXPECT_EQ(seen, "still here");
}

// Ownership and parenting differ here: the form owns both controls, but inner is shown on the
// panel.
TEST(ComponentTest, ParentTakesChildWindowsWithItWhoeverOwnsThem) {
    auto form = Make<TForm>(nullptr);
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    auto* inner = new TEdit(form.get()); // owned by the form, shown on the panel
    inner->SetParent(panel);
    form->SetActiveControl(inner);
    EXPECT_EQ(form->ComponentCount(), 2);
    // Freeing the panel also frees inner, because inner is its child window. The form's count
    // therefore drops from 2 to 0 rather than 1.
    panel->Free();
    EXPECT_EQ(form->ComponentCount(), 0);
    // The focused control was freed, so the form must clear ActiveControl.
    EXPECT_EQ(form->ActiveControl(), nullptr); // no dangling focus
}

// Sorting is switched on after two unsorted Adds, so SetSorted must re-sort the existing "b", "A".
// After that, Add returns the position where it inserted, which is 1 for "a2" between "A" and "b".
TEST(ComponentTest, StringListSortsCaseInsensitiveAndChecksIndexes) {
    TStrings s;
    s.Add("b");
    s.Add("A");
    s.SetSorted(true);
    EXPECT_EQ(s.Add("a2"), 1);
    EXPECT_EQ(s.Items(), (std::vector<std::string>{"A", "a2", "b"}));
    // IndexOf ignores case, so "B" finds "b" at index 2.
    EXPECT_EQ(s.IndexOf("B"), 2);
    EXPECT_EQ(s.IndexOf("c"), -1);
    // The list has 3 items, so index 3 and index -1 both fall outside it and throw.
    EXPECT_THROW(s[3], kv::Error);
    EXPECT_THROW(s.Delete(-1), kv::Error);
    // Text ends every line, including the last, with CR LF.
    EXPECT_EQ(s.Text(), "A\r\na2\r\nb\r\n");
}

TEST(ComponentTest, ClipboardHoldsPlainText) {
    // The clipboard is shared state, so it is cleared first so that HasText starts false.
    Clipboard().Clear();
    EXPECT_FALSE(Clipboard().HasText());
    Clipboard().SetAsText("a\tb\r\n");
    EXPECT_EQ(Clipboard().AsText(), "a\tb\r\n");
}

} // namespace
