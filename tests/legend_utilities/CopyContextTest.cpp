// The copy context: which host makes the copy's objects, the scale factor, and
// closing it; the feature-class part of entry titles.
#include "legend/LegendUtilities.h"
#include "tests/legend_utilities/CopyFixture.h"

#include <cmath>
#include <limits>

using copytest::CopyFixture;

TEST(CopyContext, ReleasingWithNothingOpenOrTwiceDoesNothing) {
    kv::ReleaseCopyContext();
    kv::ReleaseCopyContext();
    EXPECT_DOUBLE_EQ(kv::CopyScaleFactor(), 1.0);
}

TEST_F(CopyFixture, WhileOpenTheContextsHostMakesEveryObject) {
    kv::OpenCopyContext(Host(), 2.5);
    EXPECT_DOUBLE_EQ(kv::CopyScaleFactor(), 2.5);
    ole::Dispatch range = kv::CreateHostObject("GeoMedia.Range");
    EXPECT_EQ(Target->Created, std::vector<std::string>{"GeoMedia.Range"});
    EXPECT_TRUE(Target->Made(range));
    // The host's own refusal comes through.
    EXPECT_THROW(kv::CreateHostObject("GeoMedia.NoSuchThing"), ole::ComError);

    kv::ReleaseCopyContext();
    kv::ReleaseCopyContext();
    EXPECT_DOUBLE_EQ(kv::CopyScaleFactor(), 1.0);
    // Closed: plain creation through the registry (the fixture registered the
    // host's classes), the former host is not asked.
    ole::Dispatch plain = kv::CreateHostObject("GeoMedia.Range");
    EXPECT_EQ(plain.Get("Type").ToText(), "Range");
    EXPECT_EQ(Target->Created.size(), 2u);
    try {
        kv::CreateHostObject("GeoMedia.NoSuchThing");
        ADD_FAILURE() << "an unknown class was created";
    } catch (const ole::ComError& e) {
        EXPECT_NE(std::string(e.what()).find("Class not registered"), std::string::npos)
            << e.what();
    }
}

TEST_F(CopyFixture, OpeningAgainTakesTheNewHost) {
    auto otherApp = ole::Make<sim::TApplication>();
    auto other = ole::Make<copytest::TCountingHost>(otherApp);
    kv::OpenCopyContext(Host(), 2);
    kv::OpenCopyContext(kv::TGMApplication(static_cast<host::DGMApplication*>(other.Get())), 3);
    kv::CreateHostObject("GeoMedia.UniqueValue");
    EXPECT_TRUE(Target->Created.empty());
    EXPECT_EQ(other->Created.size(), 1u);
    EXPECT_DOUBLE_EQ(kv::CopyScaleFactor(), 3.0);
}

TEST_F(CopyFixture, OpeningRefusesAMissingHostAndSenselessScaleFactors) {
    EXPECT_THROW(kv::OpenCopyContext(kv::TGMApplication(), 1.0), kv::Error);
    for (double scale : {0.0, -2.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(kv::OpenCopyContext(Host(), scale), kv::Error) << scale;
        EXPECT_DOUBLE_EQ(kv::CopyScaleFactor(), 1.0) << scale;
    }
    // A refused opening leaves nothing open, not even an earlier context.
    kv::OpenCopyContext(Host(), 2.0);
    EXPECT_THROW(kv::OpenCopyContext(Host(), 0.0), kv::Error);
    EXPECT_DOUBLE_EQ(kv::CopyScaleFactor(), 1.0);
}

TEST(GetFeatureClassFromTitle, TakesTheTextBeforeTheFirstSeparatorFound) {
    struct Case {
        const char* Title;
        const char* Expected;
    } cases[] = {
        {"Parzellen by Nutzung", "Parzellen"},
        {"Parzellen By Nutzung", "Parzellen"},
        {"Parzellen BY Nutzung", "Parzellen"},
        {"Parzellen nach Nutzung", "Parzellen"},
        {"Parzellen über Nutzung", "Parzellen"},
        {"Parzellen bY Nutzung", "Parzellen bY Nutzung"}, // case-sensitive
        {"Parzellen", "Parzellen"},
        {"by Nutzung", "by Nutzung"},
        {" by Nutzung", ""},
        {"", ""},
        // " by " is looked for first, wherever it stands.
        {"Widmung nach Plan by Fläche", "Widmung nach Plan"},
        {"A by B by C", "A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv::GetFeatureClassFromTitle(c.Title), c.Expected) << c.Title;
}
