/*
 * Checks the free geometry helpers against hand-worked values: angles and rotations in degrees
 * counted counter-clockwise from the easting axis, cross products and equality under a tolerance
 * near 1e-7, point-to-line distance, line intersection, arc centres, bit helpers and changes
 * between coordinate codes. Quarter turns and axis directions must come out bit-exact, and bad
 * input (zero vector, NaN, bit numbers or codes out of range) must raise Error.
 */
#include "geometry/Geometrie.h"

#include "platform/base/Error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kv {
namespace {

// Winkel takes the start point, then the end point, and gives a direction in [0, 360); the zero
// vector gives 90, and (3, 4) gives atan2(4, 3) = 53.130... degrees.
TEST(Geometrie, WinkelPerQuadrantAndZeroVector) {
    struct Fall {
        double u, v, w;
    };
    const Fall faelle[] = {
        {1, 0, 0},    {0, 1, 90},    {-1, 0, 180}, {0, -1, 270}, {1, 1, 45},
        {-1, 1, 135}, {-1, -1, 225}, {1, -1, 315}, {0, 0, 90},   {3, 4, 53.13010235415598}};
    for (const Fall& f : faelle)
        EXPECT_NEAR(Winkel(10, 20, 10 + f.u, 20 + f.v), f.w, 1e-12) << f.u << "," << f.v;
    // Axis directions come out exactly.
    EXPECT_EQ(Winkel(0, 0, -5, 0), 180.0);
    EXPECT_EQ(Winkel(0, 0, 0, -5), 270.0);
}

TEST(Geometrie, KreuzProduktAndTolerance) {
    // The result is the cross product of the vectors from the first point to the second and to the
    // third: (1,0) x (0,1) = 1, and a third point below the line flips the sign.
    EXPECT_EQ(KreuzProdukt(0, 0, 1, 0, 0, 1), 1.0);
    EXPECT_EQ(KreuzProdukt(0, 0, 1, 0, 0, -1), -1.0);
    EXPECT_EQ(KreuzProdukt(0, 0, 1, 0, 2, 0), 0.0);
    // 1 * 5e-8 lies within the tolerance that Gleich shows below, so it is reported as exactly 0.
    EXPECT_EQ(KreuzProdukt(0, 0, 1, 0, 2, 5e-8), 0.0);
    EXPECT_TRUE(Gleich(0, 1e-7));
    EXPECT_TRUE(Gleich(5, 5 - 0.9e-7));
    EXPECT_FALSE(Gleich(5, 5 + 2e-7));
}

TEST(Geometrie, AbstandPunktLinie) {
    // The point comes first, then two points of the line: (0,5) lies 5 above the easting axis.
    EXPECT_DOUBLE_EQ(AbstandPunktLinie(0, 5, -3, 0, 7, 0), 5.0);
    EXPECT_DOUBLE_EQ(AbstandPunktLinie(1, 0, 0, 0, 1, 1), std::sqrt(0.5));
    // A line given by two equal points: 0, not a division by its zero length.
    EXPECT_EQ(AbstandPunktLinie(4, 4, 1, 1, 1, 1), 0.0);
    EXPECT_EQ(AbstandPunktLinie(2, 2, 0, 0, 1, 1), 0.0);
}

TEST(Geometrie, SchnittGerade) {
    double r = 0, h = 0;
    // Each line is a point and a direction: (0,0)+t(1,1) meets (0,2)+s(1,-1) at t = s = 1, that is
    // (1,1).
    EXPECT_TRUE(SchnittGerade(0, 0, 1, 1, 0, 2, 1, -1, r, h));
    EXPECT_DOUBLE_EQ(r, 1);
    EXPECT_DOUBLE_EQ(h, 1);
    // First line horizontal: its northing is taken as it is.
    EXPECT_TRUE(SchnittGerade(0, 3, 1, 0, 5, 0, 2, 1, r, h));
    EXPECT_EQ(h, 3);
    // The second line (5,0)+s(2,1) reaches northing 3 at s = 3, so the easting is 5 + 2*3 = 11.
    EXPECT_DOUBLE_EQ(r, 11);
    // Parallel and both-horizontal lines fail with the empty coordinate.
    EXPECT_FALSE(SchnittGerade(0, 0, 1, 1, 0, 2, 2, 2, r, h));
    EXPECT_EQ(r, 999999999.0);
    EXPECT_EQ(h, 999999999.0);
    r = h = 0;
    EXPECT_FALSE(SchnittGerade(0, 0, 1, 0, 0, 2, -3, 0, r, h));
    EXPECT_EQ(r, cLeereKoordinate);
    EXPECT_EQ(h, cLeereKoordinate);
}

TEST(Geometrie, DreheVektorExactQuartersAndGeneralAngles) {
    struct Fall {
        double x, y, w, xe, ye;
    };
    const Fall exakt[] = {{1, 0, 90, 0, 1},    {3, 2, 0, 3, 2},    {3, 2, 90, -2, 3},
                          {3, 2, 180, -3, -2}, {3, 2, 270, 2, -3}, {0, 0, 33, 0, 0}};
    for (const Fall& f : exakt) {
        double x, y;
        // DreheVektor turns counter-clockwise by degrees; (3,2) by 90 gives (-2,3) exactly.
        DreheVektor(f.x, f.y, f.w, x, y);
        EXPECT_EQ(x, f.xe) << f.w;
        EXPECT_EQ(y, f.ye) << f.w;
    }
    const double s = std::sqrt(0.5);
    double x, y;
    DreheVektor(1, 0, 45, x, y);
    EXPECT_NEAR(x, s, 1e-15);
    EXPECT_NEAR(y, s, 1e-15);
    // (0,-2) by 30: x = 2 sin 30 = 1, y = -2 cos 30 = -sqrt(3).
    DreheVektor(0, -2, 30, x, y);
    EXPECT_NEAR(x, 1, 1e-15);
    EXPECT_NEAR(y, -std::sqrt(3.0), 1e-15);
    // Crossing several quarters and a whole turn; compare with the plain rotation.
    for (double w : {100.0, 200.0, 359.0, 500.0, -45.0}) {
        DreheVektor(2, 1, w, x, y);
        const double b = w * std::numbers::pi / 180;
        EXPECT_NEAR(x, 2 * std::cos(b) - std::sin(b), 1e-12) << w;
        EXPECT_NEAR(y, 2 * std::sin(b) + std::cos(b), 1e-12) << w;
    }
}

TEST(Geometrie, SetzeLaengeAndZeroVector) {
    double x, y;
    SetzeLaenge(3, 4, 10, x, y);
    EXPECT_DOUBLE_EQ(x, 6);
    EXPECT_DOUBLE_EQ(y, 8);
    // Tiny but non-zero vectors keep their direction.
    SetzeLaenge(1e-200, 0, 2, x, y);
    // 1e-200 squared underflows to 0 in double, so a length taken from squared components would
    // vanish; the result must still be (2, 0).
    EXPECT_DOUBLE_EQ(x, 2);
    EXPECT_EQ(y, 0);
    // The zero vector has no direction: the caller's arithmetic guard must see a failure.
    x = y = 7;
    EXPECT_THROW(SetzeLaenge(0, 0, 1, x, y), Error);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 7);
}

TEST(Geometrie, PolarZuXY) {
    struct Fall {
        double w, l, x, y;
    };
    const Fall exakt[] = {{90, 2, 0, 2},   {-90, 1, 0, -1}, {0, 3, 3, 0},
                          {180, 1, -1, 0}, {270, 1, 0, -1}, {360, 1, 1, 0},
                          {-360, 1, 1, 0}, {450, 1, 0, 1},  {77, 0, 0, 0}};
    for (const Fall& f : exakt) {
        double x, y;
        // The angle comes first, then the length; 450 wraps to 90, -360 to 0, and a zero length
        // gives the origin for any angle.
        PolarZuXY(f.w, f.l, x, y);
        EXPECT_EQ(x, f.x) << f.w;
        EXPECT_EQ(y, f.y) << f.w;
    }
    double x, y;
    PolarZuXY(210, 2, x, y);
    EXPECT_NEAR(x, -std::sqrt(3.0), 1e-15);
    EXPECT_NEAR(y, -1, 1e-15);
    EXPECT_THROW(PolarZuXY(NAN, 1, x, y), Error);
}

TEST(Geometrie, BogenMittelpunkt) {
    double r = -1, h = -1;
    // The chord (0,0)-(2,0) has half-length 1; radius 1 matches it within tolerance 0.001, so the
    // one centre is the midpoint (1,0) and the result is 1.
    EXPECT_EQ(BogenMittelpunkt(0, 0, 2, 0, 1, 0.001, false, 1, r, h), 1);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(h, 0);
    r = h = -1;
    // Radius 0.9 falls short of the half chord by more than the tolerance: no centre, result 0.
    EXPECT_EQ(BogenMittelpunkt(0, 0, 2, 0, 0.9, 0.001, false, 1, r, h), 0);
    EXPECT_EQ(r, -1); // outputs unchanged
    EXPECT_EQ(h, -1);

    // Chord (0,0)-(2,0), radius 2: centre above the chord for a counter-clockwise arc of
    // at most a half circle; each of GreaterThanPi and a clockwise arc flips the side.
    const double hc = std::sqrt(3.0);
    struct Fall {
        bool gross;
        std::int8_t normal;
        double h;
    };
    const Fall faelle[] = {{false, 1, hc}, {true, 1, -hc}, {false, -1, -hc}, {true, -1, hc}};
    for (const Fall& f : faelle) {
        // Radius 2 over half chord 1 puts the centre sqrt(4 - 1) = sqrt(3) off the chord's
        // midpoint; the result 2 marks this general case.
        EXPECT_EQ(BogenMittelpunkt(0, 0, 2, 0, 2, 0.001, f.gross, f.normal, r, h), 2);
        EXPECT_NEAR(r, 1, 1e-12);
        EXPECT_NEAR(h, f.h, 1e-12);
        EXPECT_NEAR(Abstand(r, h, 2, 0), 2, 1e-12);
    }
    // Equal points with a negative tolerance would divide by the zero radius.
    EXPECT_THROW(BogenMittelpunkt(1, 1, 1, 1, 0, -1, false, 1, r, h), Error);
}

TEST(Geometrie, BitsAndAngleHelpers) {
    EXPECT_TRUE(IstBitGesetzt(16, 4));
    EXPECT_FALSE(IstBitGesetzt(15, 4));
    EXPECT_EQ(SetzeBit(0, 4), 16);
    EXPECT_EQ(SetzeBit(16, 4), 16);
    // Bit numbers count from 0: bit 30 on 1 gives 0x40000001, bit 31 is the sign bit of -1, and
    // numbers outside 0..31 throw.
    EXPECT_EQ(SetzeBit(1, 30), 0x40000001);
    EXPECT_TRUE(IstBitGesetzt(-1, 31));
    EXPECT_THROW(IstBitGesetzt(1, 32), Error);
    EXPECT_THROW(SetzeBit(1, -1), Error);

    EXPECT_DOUBLE_EQ(ArcCosGrad(0.5), 60);
    EXPECT_THROW(ArcCosGrad(1.0000001), Error);
    EXPECT_DOUBLE_EQ(ArcTanGrad(1), 45);
    EXPECT_DOUBLE_EQ(BogenZuGrad(GradZuBogen(123.25)), 123.25);
    EXPECT_NEAR(SinGrad(30), 0.5, 1e-15);
    EXPECT_NEAR(CosGrad(60), 0.5, 1e-15);
}

// Points in and around Austria in each system (easting, northing).
TEST(TransformiereKoordinate, StripChangesOnlyShiftTheEasting) {
    double r = 500123.456789, h = 340000.123456789;
    // From code 131 to 31 the easting loses 450000 (500123.456789 to 50123.456789), and the way
    // back adds it.
    TransformiereKoordinate(r, h, 131, 2, 31);
    EXPECT_DOUBLE_EQ(r, 50123.456789);
    EXPECT_EQ(h, 340000.123456789); // no rounding without a change of projection
    TransformiereKoordinate(r, h, 31, 2, 131);
    EXPECT_DOUBLE_EQ(r, 500123.456789);
    TransformiereKoordinate(r, h, 134, 2, 34);
    // From 134 to 34 the shift is 750000: 500123.456789 - 750000 = -249876.543211.
    EXPECT_DOUBLE_EQ(r, -249876.543211);
    TransformiereKoordinate(r, h, 34, 2, 34);
    EXPECT_DOUBLE_EQ(r, -249876.543211);
    EXPECT_EQ(h, 340000.123456789);
}

TEST(TransformiereKoordinate, RoundsToKommaDecimalsWhateverTheLocale) {
    double r = 100000.123456, h = 250000.987654;
    // The fourth argument is the number of decimals: with 2 both results are multiples of 0.01.
    TransformiereKoordinate(r, h, 31, 2, 34);
    EXPECT_NEAR(r * 100, std::round(r * 100), 1e-6);
    EXPECT_NEAR(h * 100, std::round(h * 100), 1e-6);
    double r0 = 100000.123456, h0 = 250000.987654;
    // With 0 decimals the easting is whole and within 0.5 of the value rounded to 2 decimals.
    TransformiereKoordinate(r0, h0, 31, 0, 34);
    EXPECT_EQ(r0, std::round(r0));
    EXPECT_NEAR(r0, r, 0.5);
}

TEST(TransformiereKoordinate, UnknownCodesAreRefused) {
    double r = 1000, h = 2000;
    // Unknown source or target codes throw before either coordinate is changed.
    EXPECT_THROW(TransformiereKoordinate(r, h, 29, 3, 31), Error);
    EXPECT_THROW(TransformiereKoordinate(r, h, 31, 3, 147), Error);
    EXPECT_THROW(TransformiereKoordinate(r, h, 0, 3, 31), Error);
    EXPECT_EQ(r, 1000);
    EXPECT_EQ(h, 2000);
    double n = NAN;
    EXPECT_THROW(TransformiereKoordinate(n, h, 31, 3, 34), Error);
}

} // namespace
} // namespace kv
