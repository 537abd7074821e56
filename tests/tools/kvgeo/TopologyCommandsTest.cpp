// kvgeo polygonize, locate and centre.
#include "tests/tools/kvgeo/KvGeoLauf.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kv::kvgeo {
namespace {

// The square is given as a closed line and the building as a polygon whose boundary joins the
// lines. In the expected rows, face 1 has area 100 - 4 = 96, face 1's third field is 3 and face
// 3's fourth field is 1. The MULTILINESTRING pieces are dangling, so no face uses them.
TEST(KvGeoPolygonize, FacesWithHoleLinksAndAreas) {
    const Lauf l =
        Starte({"polygonize", "--decimals", "1"}, "LINESTRING(0 0,0 10,10 10,10 0,0 0)\n"
                                                  "# a building\n"
                                                  "POLYGON((4 4,6 4,6 6,4 6,4 4))\n"
                                                  "MULTILINESTRING((0 0,2 2),(10 10,20 10))\n");
    EXPECT_EQ(l.code, cErfolg);
    EXPECT_EQ(l.err, "");
    EXPECT_EQ(
        l.out,
        "1\t96.0\t3\t-1\touter\tPOLYGON((0.0 0.0,0.0 10.0,10.0 10.0,10.0 0.0,0.0 0.0),"
        "(4.0 4.0,6.0 4.0,6.0 6.0,4.0 6.0,4.0 4.0))\n"
        "2\t100.0\t-999999990\t-1\thole\tPOLYGON((10.0 10.0,0.0 10.0,0.0 0.0,10.0 0.0,10.0 10.0))\n"
        "3\t4.0\t-999999990\t1\thole\tPOLYGON((4.0 4.0,6.0 4.0,6.0 6.0,4.0 6.0,4.0 4.0))\n"
        "4\t4.0\t0\t-1\touter\tPOLYGON((6.0 6.0,6.0 4.0,4.0 4.0,4.0 6.0,6.0 6.0))\n");
}

TEST(KvGeoPolygonize, DanglingLinesKeptGiveRingErrorsAndBadLinesAreNamed) {
    const Lauf l = Starte({"polygonize", "--dangles", "0", "--decimals", "0"},
                          "LINESTRING(0 0,0 10,10 10,10 0,0 0)\nLINESTRING(0 0,3 3)\nPOINT(1 1)\n"
                          "LINESTRING(1 1)\n");
    EXPECT_EQ(l.code, cEingabeFehler);
    EXPECT_NE(l.err.find("line 3: unsupported geometry type 'POINT'"), std::string::npos) << l.err;
    EXPECT_NE(l.err.find("line 4: a line needs at least two points"), std::string::npos) << l.err;
    EXPECT_NE(l.out.find("\t-999999992\t-1\terror\tLINESTRING(3 3,0 0,0 10,10 10,10 0,0 0,3 3)\n"),
              std::string::npos)
        << l.out;
}

TEST(KvGeoPolygonize, CrossingLinesAreIntersectedUnlessModeZero) {
    const std::string kreuz =
        "LINESTRING(0 0,10 10)\nLINESTRING(0 10,10 0)\nLINESTRING(0 0,0 10,10 10,10 0,0 0)\n";
    // The two diagonals are cut at 5 5, splitting the square into four triangles of 100 / 4 = 25
    // each. With the outer ring that makes five lines.
    const Lauf mit = Starte({"polygonize", "--decimals", "2"}, kreuz);
    EXPECT_EQ(std::count(mit.out.begin(), mit.out.end(), '\n'), 5)
        << mit.out; // four triangles, one outer ring
    EXPECT_NE(mit.out.find("\t25.00\t0\t"), std::string::npos);
    // --mode 5 is rejected as a usage error.
    EXPECT_EQ(Starte({"polygonize", "--mode", "5"}, kreuz).code, cAufrufFehler);
}

TEST(KvGeoLocate, ContainingPolygonHolesAndTolerance) {
    const std::string polygone = "POLYGON((0 0,0 10,10 10,10 0,0 0),(4 4,6 4,6 6,4 6,4 4))\n"
                                 "POLYGON((10 0,10 10,20 10,20 0,10 0))\n";
    const Lauf l =
        Starte({"locate", "--decimals", "2"}, polygone + "POINT(1 1)\n5 5\n15 5\n10 5\n30 30\n");
    EXPECT_EQ(l.code, cErfolg);
    // 10 5 lies on the edge that both polygons share. Without a tolerance it counts as outside.
    EXPECT_EQ(l.out, "1.00\t1.00\t1\tinside\n"
                     "5.00\t5.00\t-1\toutside\n"
                     "15.00\t5.00\t2\tinside\n"
                     "10.00\t5.00\t-1\toutside\n"
                     "30.00\t30.00\t-1\toutside\n");
    const Lauf t = Starte({"locate", "--tolerance", "0.1", "--decimals", "2"},
                          polygone + "10 5\n20.05 5\n4.05 5\n20.5 5\n");
    // With tolerance 0.1, the shared edge goes to polygon 1, the first one read. 20.05 lies 0.05
    // from polygon 2's edge at x = 20, and 4.05 lies 0.05 from the hole's edge at x = 4, so both
    // are boundary points. 20.5 is 0.5 away and outside.
    EXPECT_EQ(t.out, "10.00\t5.00\t1\tboundary\n"
                     "20.05\t5.00\t2\tboundary\n"
                     "4.05\t5.00\t1\tboundary\n"
                     "20.50\t5.00\t-1\toutside\n");
}

TEST(KvGeoLocate, BadLinesAndPolygonsAfterPoints) {
    const Lauf l = Starte({"locate"}, "POLYGON((0 0,0 1,1 1))\n1 1\nPOLYGON((0 0,0 1,1 1,0 0))\n");
    EXPECT_EQ(l.code, cEingabeFehler);
    EXPECT_NE(l.err.find("line 1:"), std::string::npos);
    EXPECT_NE(l.err.find("line 3: polygons must come before the points"), std::string::npos);
    EXPECT_EQ(l.out, "1.000\t1.000\t-1\toutside\n");
    // A negative tolerance is a usage error.
    EXPECT_EQ(Starte({"locate", "--tolerance", "-1"}, "").code, cAufrufFehler);
}

TEST(KvGeoCentre, GridPointEdgePointOrNone) {
    const Lauf l = Starte({"centre", "--distance", "1", "--decimals", "1"},
                          "POLYGON((0 0,0 10,10 10,10 0,0 0))\n"
                          "POLYGON((0 0,10 0,10 3,0 3,0 0))\n" // counter-clockwise, narrow
                          "POLYGON((0 0,0 1,1 1,1 0,0 0))\n"
                          "POLYGON((0 0,1 0))\n");
    EXPECT_EQ(l.code, cEingabeFehler);
    EXPECT_EQ(l.out, "6.0\t6.0\tgrid\n"
                     "1.1\t1.5\tedge\n" // too narrow for the grid
                     "-\t-\tnone\n");
    EXPECT_NE(l.err.find("line 4:"), std::string::npos);
}

// Fields after a geometry (an identifier, a name) come back at the end of its result line,
// as transform passes on the fields after a pair; in locate a polygon's fields name it in K.
TEST(KvGeoCommands, FieldsAfterTheGeometryArePassedOn) {
    const std::string quadrat = "POLYGON((0 0,10 0,10 10,0 10,0 0),(4 4,4 6,6 6,6 4,4 4))";
    struct Fall {
        std::vector<std::string> args;
        std::string eingabe, aus;
    };
    // Fields may follow after a tab or spaces. The separating run and a trailing "\r" are dropped,
    // spaces inside the field are kept, and a line without fields ends after its usual columns.
    const Fall faelle[] = {
        {{"area", "--decimals", "1"},
         quadrat + "\t4711/2 Hauptplatz\r\n" + quadrat + "\n",
         "96.0\t96.0\tcounter-clockwise\t4711/2 Hauptplatz\n96.0\t96.0\tcounter-clockwise\n"},
        {{"area", "--decimals", "0"},
         "CURVEPOLYGON(COMPOUNDCURVE((0 0,2 0),CIRCULARSTRING(2 0,1 1,0 0))) 7\n",
         "2\t2\tcounter-clockwise\t7\n"},
        {{"centre", "--decimals", "1"},
         "POLYGON((0 0,0 10,10 10,10 0,0 0))  A 1\nPOLYGON((0 0,0 1,1 1,1 0,0 0)) B\n",
         "6.0\t6.0\tgrid\tA 1\n-\t-\tnone\tB\n"},
        {{"locate", "--decimals", "0"},
         "POLYGON((0 0,0 10,10 10,10 0,0 0))\t35/1\nPOLYGON((10 0,10 10,20 10,20 0,10 0))\n"
         "POINT(1 1) Kirchgasse 3\n15 5\tSchulweg 1\n30 30\n",
         "1\t1\t35/1\tinside\tKirchgasse 3\n15\t5\t2\tinside\tSchulweg 1\n30\t30\t-1\toutside\n"},
    };
    for (const Fall& f : faelle) {
        const Lauf l = Starte(f.args, f.eingabe);
        EXPECT_EQ(l.code, cErfolg) << f.args[0] << ": " << l.err;
        EXPECT_EQ(l.out, f.aus) << f.args[0];
    }
    // A geometry whose parentheses never close is still named as the bad line.
    const Lauf kaputt = Starte({"area"}, "POLYGON((0 0,1 0,1 1,0 0) 4711\n");
    EXPECT_EQ(kaputt.code, cEingabeFehler);
    EXPECT_NE(kaputt.err.find("line 1:"), std::string::npos);
}

} // namespace
} // namespace kv::kvgeo
