// Numbers and colours of SVG text: the fast writer of numbers gives, digit for digit, what
// the standard library's correctly rounded fixed form gives (two decimals, trailing zeros
// trimmed, no "-0"), ties and near-ties included; colours as "#rrggbb".
#include "simhost/data/MapStyle.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

// The form pictures have always used, from to_chars (beyond 1e28 the fixed form does not
// fit the buffer, and the shortest form is written).
std::string Reference(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    if (r.ec != std::errc()) r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

TEST(SvgNumbers, AreWrittenAsTheCorrectlyRoundedFixedForm) {
    struct Case {
        double V;
        const char* Text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {-0.004, "0"},
        {0.005, "0.01"},
        {0.125, "0.12"},
        {0.375, "0.38"},
        {-0.125, "-0.12"},
        {2.5, "2.5"},
        {1.005, "1"},
        {2.675, "2.67"},
        {1.015, "1.01"},
        {-1.5, "-1.5"},
        {100, "100"},
        {0.1, "0.1"},
        {-0.05, "-0.05"},
        {999.995, "1000"},
        {1234567.891, "1234567.89"},
        {-9876543.215, "-9876543.21"},
        {1e13, "10000000000000"},
        {1e30, "1e+30"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sim::SvgNumber(c.V), c.Text) << c.V;
        EXPECT_EQ(sim::SvgNumber(c.V), Reference(c.V)) << c.V;
    }
    EXPECT_EQ(sim::SvgNumber(std::numeric_limits<double>::infinity()), "inf");
}

TEST(SvgNumbers, AgreeWithTheReferenceOnPictureCoordinatesAndNearTies) {
    std::mt19937_64 random(20261215);
    std::uniform_real_distribution<double> picture(-30000, 30000);
    std::uniform_int_distribution<long long> cents(-5000000, 5000000);
    std::string text;
    for (int i = 0; i < 200000; ++i) {
        // Coordinates anywhere, and values at or a few units in the last place off a tie
        // (k + 0.5) / 100, where a rounding of the product would show.
        double v = picture(random);
        if (i % 2) {
            v = (static_cast<double>(cents(random)) + 0.5) / 100;
            for (int step = static_cast<int>(i % 7) - 3; step != 0; step += step < 0 ? 1 : -1)
                v = std::nextafter(v, step < 0 ? -HUGE_VAL : HUGE_VAL);
        }
        text.clear();
        sim::AppendSvgNumber(text, v);
        ASSERT_EQ(text, Reference(v)) << std::hexfloat << v;
    }
}

TEST(SvgNumbers, ColoursAreHashRedGreenBlue) {
    EXPECT_EQ(sim::SvgColour(sim::HostColour(0x12, 0xab, 0xff)), "#12abff");
    EXPECT_EQ(sim::SvgColour(0), "#000000");
    std::string s = "x";
    sim::AppendSvgColour(s, sim::HostColour(255, 0, 16));
    EXPECT_EQ(s, "x#ff0010");
}

} // namespace
