// Sequences of linear styles: copied as they are where the host's line styles
// have them, left out without an error where they do not.
#include "legend/LegendUtilities.h"
#include "tests/legend_utilities/CopyFixture.h"

using copytest::CopyFixture;
using copytest::Doubles;
using copytest::DoublesOf;

TEST_F(CopyFixture, LinearStyleSequencesAreCopiedAsTheyAreWhenTheHostHasThem) {
    ole::Dispatch line = Source("GeoMedia.LinearStyle");
    line.Put("Sequence", Doubles({3, 1}));
    line.Put("BackSequence", Doubles({1, 1}));
    line.Put("ForeSequence", Doubles({2, 2}));
    line.Put("Color", 0xFF0000);
    line.Put("Mode", 1);
    ole::Dispatch copy = CopyInContext(line);
    EXPECT_EQ(DoublesOf(copy.Get("Sequence")), (std::vector<double>{3, 1}));
    EXPECT_EQ(DoublesOf(copy.Get("BackSequence")), (std::vector<double>{1, 1}));
    EXPECT_EQ(DoublesOf(copy.Get("ForeSequence")), (std::vector<double>{2, 2}));
    EXPECT_EQ(copy.Get("Color").ToInt(), 0xFF0000);
    EXPECT_EQ(copy.Get("Mode").ToInt(), 1);

    // A target host whose line styles have no sequences: copied without them, no error.
    TargetApp->LinearStyleSequences = false;
    ole::Dispatch without = CopyInContext(line);
    ASSERT_TRUE(without);
    EXPECT_EQ(without.Get("Color").ToInt(), 0xFF0000);
    EXPECT_THROW(without.Get("Sequence"), ole::ComError);
}
