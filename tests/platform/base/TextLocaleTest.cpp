/*
 * These tests check text case folding, ordering, splitting and trimming, and then the locale
 * layer: format settings from POSIX names and the conversion of integers, floats, dates and times.
 * The float test changes the process-wide user locale and leaves it at de_AT. The date strings
 * later in the file are written in that locale's day.month.year form, so the tests rely on that
 * state. CompareText is expected to give exactly -1, 0 or 1, not just any sign, and the same text
 * compared the other way round must give the opposite value.
 */
#include "platform/base/Error.h"
#include "platform/base/Text.h"
#include "platform/locale/Locale.h"

#include <gtest/gtest.h>

using namespace kv;

TEST(Text, FoldsUmlautsAndAscii) {
    // The umlauts fold to their capitals, but "ß" comes through unchanged in the upper-case
    // result.
    EXPECT_EQ(UpperCase("straße müller ärger öl"), "STRAßE MÜLLER ÄRGER ÖL");
    EXPECT_EQ(LowerCase("ÖROP Grünland"), "örop grünland");
    // Bytes that are no UTF-8 stay as they are, between letters that fold.
    EXPECT_EQ(UpperCase("a\xFF\xC3z\xE4"), "A\xFF\xC3Z\xE4");
    EXPECT_TRUE(SameText("Grünland", "GRÜNLAND"));
    EXPECT_FALSE(SameText("Grünland", "Grunland"));
    // "abc" against "ABD" folds to ABC against ABD, which is negative. "abcd" against "ABC" is
    // positive because the longer text wins once the shorter one is used up.
    EXPECT_LT(CompareText("abc", "ABD"), 0);
    EXPECT_GT(CompareText("abcd", "ABC"), 0);
    // The prefix test ignores case: "DKM_GST" starts with "dkm_".
    EXPECT_TRUE(StartsWithText("DKM_GST", "dkm_"));
}

// Comparison folds to upper case by code point, whether a character is plain ASCII or
// not: '_' and '[' sort after the letters, umlauts after 'Z', across mixed texts.
TEST(Text, ComparesFoldedCodePointsAcrossAsciiAndUmlauts) {
    // Worked orders: in "Z_" against "za", '_' (0x5F) comes after 'A' (0x41). 'ä' folds to 'Ä'
    // (U+00C4), which lies beyond 'a' folded to 'A'. 'é' folds to 'É' (U+00C9), which is past 'Z'
    // (0x5A).
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"Z_", "za", 1},
        {"[", "a", 1},
        {"a", "ä", -1},
        {"é", "z", 1},
        {"kg_Nr", "KG_NR", 0},
        {"Ärger", "ärger", 0},
        {"Grünland2", "GRÜNLAND1", 1},
        {"", "a", -1},
        {"ab", "", 1},
        {"aä", "AÄb", -1},
    };
    for (const Case& c : cases) {
        // The check compares for equality with c.order, so a result of 2 or -5 would fail even
        // when its sign is right.
        EXPECT_EQ(CompareText(c.a, c.b), c.order) << c.a << " / " << c.b;
        EXPECT_EQ(CompareText(c.b, c.a), -c.order) << c.b << " / " << c.a;
    }
}

TEST(Text, SplitAndTrim) {
    // Neighbouring separators give an empty field, which is kept.
    EXPECT_EQ(Split("a;;b", ';'), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(Trim("  x y \t"), "x y");
}

// "C" and the unknown "xx_YY" both get the same settings: a dot, a slash and MM/dd/yyyy. For de_AT
// the short format still holds '/' even though DateSeparator is '.'.
TEST(Locale, SettingsFromPosixName) {
    struct Case {
        const char* name;
        char dec, date;
        const char* shortDate;
    } cases[] = {
        {"de_AT.UTF-8", ',', '.', "dd/MM/yyyy"},
        {"en_US.UTF-8", '.', '/', "M/d/yyyy"},
        {"C", '.', '/', "MM/dd/yyyy"},
        {"xx_YY", '.', '/', "MM/dd/yyyy"},
    };
    for (const Case& c : cases) {
        FormatSettings fs = LocaleSettings(c.name);
        EXPECT_EQ(fs.DecimalSeparator, c.dec) << c.name;
        EXPECT_EQ(fs.DateSeparator, c.date) << c.name;
        EXPECT_EQ(fs.ShortDateFormat, c.shortDate) << c.name;
    }
}

TEST(Locale, IntegerConversions) {
    int v = 0;
    // A leading blank is allowed. "$1F" is read as hexadecimal, 1·16 + 15 = 31.
    EXPECT_TRUE(TryStrToInt(" -20", v));
    EXPECT_EQ(v, -20);
    EXPECT_TRUE(TryStrToInt("$1F", v));
    EXPECT_EQ(v, 31);
    // These texts are refused: empty text, a lone sign, letters, a fraction, 2147483648 (one past
    // the int maximum) and trailing garbage. The int minimum on the next line is still accepted.
    for (const char* bad : {"", "+", "abc", "1.5", "2147483648", "12a"})
        EXPECT_FALSE(TryStrToInt(bad, v)) << bad;
    EXPECT_TRUE(TryStrToInt("-2147483648", v));
    // The inner catch checks the message and then rethrows, so EXPECT_THROW still sees the Error
    // leave the block.
    EXPECT_THROW(
        {
            try {
                StrToInt("abc");
            } catch (const Error& e) {
                EXPECT_STREQ(e.what(), "'abc' ist kein gültiger Integerwert");
                throw;
            }
        },
        Error);
}

TEST(Locale, FloatsFollowTheDecimalSeparator) {
    SetUserLocale("de_AT");
    double d = 0;
    EXPECT_TRUE(TryStrToFloat("1,5", d));
    EXPECT_DOUBLE_EQ(d, 1.5);
    // Under de_AT a dot is no decimal separator, and a trailing comma makes "1,5," invalid as
    // well.
    EXPECT_FALSE(TryStrToFloat("1.5", d));
    EXPECT_FALSE(TryStrToFloat("1,5,", d));
    EXPECT_EQ(FloatToStr(1234.25), "1234,25");
    EXPECT_EQ(FloatToStr(0.1), "0,1");
    // Large values come out in exponent form, "1E20", not as 21 digits.
    EXPECT_EQ(FloatToStr(1e20), "1E20");
    SetUserLocale("en_US");
    EXPECT_TRUE(TryStrToFloat("1.5", d));
    EXPECT_EQ(FloatToStr(2.5), "2.5");
    SetUserLocale("de_AT");
}

TEST(Locale, DatesAreAutomationDates) {
    double d = 0;
    // Day 0 of the date serial is 30 December 1899, and 29 February 2024 is 45351. The same day in
    // 2023 is refused because that year has no leap day.
    ASSERT_TRUE(TryEncodeDate(1899, 12, 30, d));
    EXPECT_EQ(d, 0);
    ASSERT_TRUE(TryEncodeDate(2024, 2, 29, d));
    EXPECT_EQ(d, 45351);
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, d));
    ASSERT_TRUE(TryStrToDate("01.07.2023", d));
    EXPECT_EQ(DateToStr(d), "01.07.2023");
    // The two-digit year 23 is read as 2023, and the output pads the day and month to two digits.
    ASSERT_TRUE(TryStrToDate("1.7.23", d));
    EXPECT_EQ(DateToStr(d), "01.07.2023");
    EXPECT_FALSE(TryStrToDate("31.02.2023", d));
    EXPECT_FALSE(TryStrToDate("2023-07-01", d));
    double t = 0;
    ASSERT_TRUE(TryStrToTime("13:05", t));
    // The output adds the seconds, and hour 25 is refused.
    EXPECT_EQ(TimeToStr(t), "13:05:00");
    EXPECT_FALSE(TryStrToTime("25:00", t));
    // The fraction .5 is half a day, so the time part is 12:00:00.
    EXPECT_EQ(DateTimeToStr(45351.5), "29.02.2024 12:00:00");
}
