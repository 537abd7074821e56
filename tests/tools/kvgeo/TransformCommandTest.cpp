/*
 * Tests kvgeo's transform command, run in-process. It reads coordinate pairs line by line and
 * converts them between internal systems exactly as TransformiereKoordinate does. Comments and
 * blank lines are copied through, and fields after a pair are passed on. A bad line is reported by
 * number while the other lines are still converted. Bad command lines give cAufrufFehler and no
 * output.
 */
#include "geometry/Geometrie.h"
#include "tests/tools/kvgeo/KvGeoLauf.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kv::kvgeo {
namespace {

TEST(KvGeoTransform, ConvertsLinesLikeTheEngine) {
    // The test main runs with a decimal-comma locale: input and output keep the ".".
    const Lauf l = Starte({"transform", "--from", "131", "--to", "47", "--decimals", "2"},
                          "450000 300000\n# Vermessungspunkte\n\n\t512345.678\t-12.5\tP 17\r\n");
    EXPECT_EQ(l.code, cErfolg);
    EXPECT_EQ(l.err, "");
    double r1 = 450000, h1 = 300000, r2 = 512345.678, h2 = -12.5;
    // The expected numbers come from calling the engine directly, formatted with %.2f. The comment
    // line and the empty line appear unchanged between the two pairs, and the leading tab and "\r"
    // are dropped.
    TransformiereKoordinate(r1, h1, 131, 2, 47);
    TransformiereKoordinate(r2, h2, 131, 2, 47);
    char erwartet[200];
    std::snprintf(erwartet, sizeof erwartet, "%.2f %.2f\n# Vermessungspunkte\n\n%.2f %.2f P 17\n",
                  r1, h1, r2, h2);
    EXPECT_EQ(l.out, erwartet); // snprintf: the C locale, nothing here changes it
}

TEST(KvGeoTransform, BadLinesAreReportedByNumberAndTheRestConverted) {
    // From 31 to 131 these inputs come out with 450000 added to the first coordinate: 1 gives
    // 450001 and 3 gives 450003. The line "12,5 3" with a decimal comma, "abc", the lone "7" and
    // the overflowing "1e999" fail.
    const Lauf l = Starte({"transform", "--from", "31", "--to", "131", "--decimals", "1"},
                          "1 2\n12,5 3\nabc\n7\n3 4\n1e999 5\n");
    EXPECT_EQ(l.code, cEingabeFehler);
    EXPECT_EQ(l.out, "450001.0 2.0\n450003.0 4.0\n");
    for (const char* zeile : {"line 2:", "line 3:", "line 4:", "line 6:"})
        EXPECT_NE(l.err.find(zeile), std::string::npos) << zeile << "\n" << l.err;
    EXPECT_EQ(l.err.find("line 1:"), std::string::npos);
    EXPECT_EQ(l.err.find("line 5:"), std::string::npos);
}

TEST(KvGeoTransform, UsageErrors) {
    // The cases are: a missing --to, "47x" with trailing characters, 29 as a source, 19 decimals,
    // an unknown command, and no arguments at all.
    const std::vector<std::string> faelle[] = {
        {"transform", "--from", "31"},
        {"transform", "--from", "31", "--to", "47x"},
        {"transform", "--from", "29", "--to", "31"},
        {"transform", "--from", "31", "--to", "47", "--decimals", "19"},
        {"nosuchcommand"},
        {},
    };
    for (const auto& args : faelle) {
        const Lauf l = Starte(args, "1 2\n");
        EXPECT_EQ(l.code, cAufrufFehler) << (args.empty() ? "" : args.back());
        EXPECT_EQ(l.out, "");
        EXPECT_NE(l.err, "");
    }
}

TEST(KvGeoTransform, Help) {
    // The top-level --help must name the transform command.
    Lauf l = Starte({"--help"});
    EXPECT_EQ(l.code, cErfolg);
    EXPECT_NE(l.out.find("transform"), std::string::npos);
    l = Starte({"transform", "--help"});
    EXPECT_EQ(l.code, cErfolg);
    EXPECT_NE(l.out.find("usage: kvgeo transform"), std::string::npos);
}

} // namespace
} // namespace kv::kvgeo
