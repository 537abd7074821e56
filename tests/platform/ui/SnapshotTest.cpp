/*
 * Checks the SVG snapshot of a form, as a string from SnapshotSvg and as a file written by the
 * Actor or by WriteSnapshot. The snapshot holds the caption, control texts, list items and grid
 * cells, escaped for XML. Controls on a page that is not active are left out. Text too long for
 * its box gets a textLength that fits it into the box.
 */
#include "UiFixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace ui;
using uitest::TDemoForm;

namespace {

class SnapshotTest : public uitest::UiTest {};

TEST_F(SnapshotTest, ShowsCaptionControlsItemsCellsAndOnlyTheActivePage) {
    auto form = Make<TDemoForm>(nullptr);
    // The '<' and '>' of the caption, and the '&' of the edit text, must appear as XML entities.
    form->SetCaption("Grundstückssuche <1>");
    form->ed1->SetText("12 & 13");
    form->cb->Items().Assign({"Graz", "Wien"});
    form->cb->SetItemIndex(1);
    auto* lb = form->Add<TListBox>("lb", 200, 10);
    lb->Items().Assign({"Eintrag A", "Eintrag B"});
    lb->SetItemIndex(1);
    auto* pc = form->Add<TPageControl>("pc", 200, 120);
    auto* p1 = new TTabSheet(form.get());
    // The '&' in the caption marks an accelerator. The snapshot draws the caption without it, as
    // ">Kataster<".
    p1->SetCaption("&Kataster");
    p1->SetPageControl(pc);
    auto* p2 = new TTabSheet(form.get());
    p2->SetCaption("Adresse");
    p2->SetPageControl(pc);
    auto* g = new TStringGrid(form.get());
    g->SetParent(p1);
    g->SetCells(1, 0, "Widmungsart");
    // The first sheet attached is the active page, so this label on p2 starts out hidden.
    auto* hidden = new TLabel(form.get());
    hidden->SetParent(p2);
    hidden->SetCaption("Straße:");
    std::string svg = SnapshotSvg(*form);
    for (const char* expected : {"Grundstückssuche &lt;1&gt;", "12 &amp; 13", ">Wien<", "Eintrag B",
                                 ">Kataster<", ">Adresse<", "Widmungsart", ">OK<", "Abbrechen"})
        EXPECT_NE(svg.find(expected), std::string::npos) << expected;
    EXPECT_EQ(svg.find("Straße:"), std::string::npos); // the label of the hidden page
    pc->SetActivePageIndex(1);
    EXPECT_NE(SnapshotSvg(*form).find("Straße:"), std::string::npos);
}

TEST_F(SnapshotTest, ActorWritesTheFileAndRecordsIt) {
    auto form = Make<TDemoForm>(nullptr);
    form->Show();
    // The file goes into the system temp folder, and the test removes it again after checking it.
    auto path = (std::filesystem::temp_directory_path() / "kv_snapshot_test.svg").string();
    Act(*form).Snapshot(path);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // The file must start with the XML declaration and contain the closing svg tag.
    EXPECT_EQ(text.str().rfind("<?xml", 0), 0u);
    EXPECT_NE(text.str().find("</svg>"), std::string::npos);
    // The Actor logs a Snapshot entry whose text is the path it wrote.
    EXPECT_EQ(user.Entries(LogKind::Snapshot).at(0).Text, path);
    std::remove(path.c_str());
    // A folder that does not exist makes the write throw instead of failing silently.
    EXPECT_THROW(WriteSnapshot(*form, "/nonexistent-folder/x.svg"), kv::Error);
}

} // namespace

namespace {

// A viewer's fallback font runs wider than the toolkit's metrics: a caption or cell that
// would spill over is drawn narrower to fit its box, a short one as it is.
TEST(SnapshotFitTest, LongCaptionsAndCellsAreFittedShortOnesLeftAlone) {
    Ptr<TForm> form = Make<TForm>(nullptr);
    auto* longLabel = Place<TLabel>(form.get(), "lbGST", 8, 8);
    longLabel->SetCaption("GST Nummer:");
    auto* shortLabel = Place<TLabel>(form.get(), "lbKG", 8, 40);
    shortLabel->SetCaption("KG:");
    // This Place call also gives the grid a size of 300 x 100, while the labels take a position
    // only.
    auto* grid = Place<TStringGrid>(form.get(), "sg", 8, 70, 300, 100);
    grid->SetCells(1, 1, "15.03.2021");
    const std::string svg = SnapshotSvg(*form);
    // Finds the text element that ends with the given text. It returns the opening tag, from
    // "<text" up to the '>' in front of the text, where a textLength attribute would appear.
    auto textOf = [&](const std::string& text) {
        const size_t end = svg.find(">" + text + "</text>");
        EXPECT_NE(end, std::string::npos) << text;
        return svg.substr(svg.rfind("<text", end), end - svg.rfind("<text", end));
    };
    // The long caption is fitted to exactly the label's width.
    EXPECT_NE(
        textOf("GST Nummer:").find("textLength=\"" + std::to_string(longLabel->Width()) + "\""),
        std::string::npos);
    // The long date in the grid cell is fitted to a length of 60.
    EXPECT_NE(textOf("15.03.2021").find("textLength=\"60\""), std::string::npos);
    // The short caption fits its box, so it gets no textLength.
    EXPECT_EQ(textOf("KG:").find("textLength"), std::string::npos);
}

} // namespace
