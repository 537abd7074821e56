/*
 * Tests kvgeo's area command, run in-process through Starte. Each geometry line gives its signed
 * area, its absolute area and its orientation, tab-separated. Comment lines and blank lines give
 * no output, and a CRLF line reads like an LF line. --rings adds one line per ring. A bad line is
 * reported by number on err while the other lines still print, and a bad option value ends the run
 * with cAufrufFehler.
 */
#include "tests/tools/kvgeo/KvGeoLauf.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kv::kvgeo {
namespace {

// Puts the command name first, so each test passes only its options and input.
Lauf Area(const std::vector<std::string>& args, const std::string& eingabe) {
    std::vector<std::string> alle{"area"};
    alle.insert(alle.end(), args.begin(), args.end());
    return Starte(alle, eingabe);
}

TEST(KvGeoArea, PrintsSignedAreaAreaAndOrientationPerLine) {
    // The test main runs with a decimal-comma locale: output keeps the ".".
    const Lauf e =
        Area({"--decimals", "4"}, "POLYGON((0 0,0 1,1 1,1 0,0 0))\n"
                                  "# Kommentar\n\n"
                                  "POLYGON((0 0,10 0,10 10,0 10,0 0),(1 1,1 3,3 3,3 1,1 1))\r\n"
                                  "CIRCULARSTRING(1 0,-1 0,1 0)\n"
                                  "LINESTRING(0 0,1 0,2 0,0 0)\n");
    // The first square runs up the y axis first, so it is clockwise with -1. The second is an
    // outer 100 minus a hole of 4, giving 96. The circular string makes a full circle of radius 1,
    // so its area is π. The collinear closed line has zero area.
    EXPECT_EQ(e.code, cErfolg);
    EXPECT_EQ(e.err, "");
    EXPECT_EQ(e.out, "-1.0000\t1.0000\tclockwise\n"
                     "96.0000\t96.0000\tcounter-clockwise\n"
                     "3.1416\t3.1416\tcounter-clockwise\n"
                     "0.0000\t0.0000\tdegenerate\n");
}

TEST(KvGeoArea, RingsOptionListsEveryRing) {
    const Lauf e = Area({"--rings", "--decimals", "1"},
                        "POLYGON((0 0,0 10,10 10,10 0,0 0),(1 1,3 1,3 3,1 3,1 1))\n");
    // The whole polygon's sign is the sum of its signed rings: -100 + 4 = -96. Rings are numbered
    // from 1 in input order.
    EXPECT_EQ(e.out, "-96.0\t96.0\tclockwise\n"
                     "ring\t1\t-100.0\t100.0\tclockwise\n"
                     "ring\t2\t4.0\t4.0\tcounter-clockwise\n");
}

TEST(KvGeoArea, BadLinesAreReportedByNumber) {
    const Lauf e = Area({}, "POLYGON((0 0,1 0,1 1))\nPOLYGON((0 0,0 2,2 2,2 0,0 0))\nPOINT(1 2)\n");
    EXPECT_EQ(e.code, cEingabeFehler);
    EXPECT_EQ(e.out, "-4.000000\t4.000000\tclockwise\n");
    EXPECT_NE(e.err.find("line 1: the ring is not closed"), std::string::npos) << e.err;
    EXPECT_NE(e.err.find("line 3: unsupported geometry type 'POINT'"), std::string::npos) << e.err;
    EXPECT_EQ(e.err.find("line 2"), std::string::npos);
}

TEST(KvGeoArea, UsageErrors) {
    // Each case has one bad value: a non-number, 19 decimals, a negative snap and a zero arc
    // tolerance.
    const std::vector<std::string> faelle[] = {
        {"--decimals", "x"},
        {"--decimals", "19"},
        {"--snap", "-1"},
        {"--arc-tolerance", "0"},
    };
    for (const auto& args : faelle) {
        const Lauf e = Area(args, "");
        EXPECT_EQ(e.code, cAufrufFehler) << args[0];
        EXPECT_NE(e.err.find("kvgeo area"), std::string::npos);
    }
}

} // namespace
} // namespace kv::kvgeo
