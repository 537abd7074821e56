// The legend manager on the Qt backend (offscreen): an entry copied at scale 2 through
// the real edit, combo box and button.
#include "tests/legend/LegendFixture.h"
#include "tests/qtwindows/QtInstall.h"

#include "controls/EditQuill.h"

#include <QLineEdit>

namespace {

using QtWindowsTest = qtwindows::QtWindowsTest<legendtest::LegendFixture>;

// The entry's style size is 1.5, so with the scale factor typed as 2 the copied entry is expected
// to carry 3.0 (1.5 × 2).
TEST_F(QtWindowsTest, LegendEntryCopiedAtScaleTwo) {
    ole::Dispatch entry = legendtest::NewHost("GeoMedia.RecordLegendEntry");
    entry.Put("Title", "DKM_GST");
    ole::Dispatch style = legendtest::NewHost("GeoMedia.HandleStyle");
    style.Put("Size", 1.5);
    entry.PutRef("Style", style);
    AddLegend("L1", {entry});
    Answer();
    QString scale;
    OpenWindow([&](ui::Actor& a) {
        a.Type("edScalefactor", "2");
        // Reads the text back from the Qt line edit behind the control, so the check covers what
        // reached the real widget and not only the control's own state.
        scale = qobject_cast<QLineEdit*>(ui::qt::PeerOf(*Window->edScalefactor))->text();
        a.Choose("cbLegende", "L1");
        a.Click("btHinzuAlle");
    });
    EXPECT_EQ(scale, "2");
    ASSERT_EQ(legendtest::Titles(Target()), (std::vector<std::string>{"DKM_GST"}))
        << User.LogText();
    // Target is asserted above to hold exactly one title, and that entry is fetched here with
    // index 1.
    ole::Dispatch copy(Target().Entries->At(1));
    EXPECT_DOUBLE_EQ(ole::Dispatch(copy.Get("Style")).Get("Size").ToDouble(), 3.0);
    EXPECT_TRUE(User.Problems().empty()) << User.LogText();
}

} // namespace
