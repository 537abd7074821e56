// The numeric decimal rounding against the rounding through text it replaced, and the fast
// grid transformation against the closed formulas rounded through text.
#include "geometry/Rundung.h"
#include "geometry/Geometrie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace kv {
namespace {

// The rounding as it was done before: a fixed-point text with Komma decimals (at most 18,
// at most 19 significant digits), read back.
double RundeUeberText(double x, int Komma) {
    const double betrag = std::fabs(x);
    const int ganzStellen = betrag >= 1 ? static_cast<int>(std::floor(std::log10(betrag))) + 1 : 0;
    int stellen = std::min(Komma, 18);
    stellen = std::max(0, std::min(stellen, 19 - ganzStellen));
    char text[400];
    const auto ende =
        std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, stellen).ptr;
    double wert = 0;
    std::from_chars(text, ende, wert);
    return wert;
}

// Bitwise, so that -0 and +0 differ.
::testing::AssertionResult GleichWieText(double x, int Komma) {
    const double neu = RundeDezimal(x, Komma), alt = RundeUeberText(x, Komma);
    if (std::bit_cast<std::uint64_t>(neu) == std::bit_cast<std::uint64_t>(alt))
        return ::testing::AssertionSuccess();
    char text[64];
    *std::to_chars(text, text + sizeof text - 1, x).ptr = 0;
    return ::testing::AssertionFailure()
           << "x=" << text << " Komma=" << Komma << " numerisch " << neu << " Text " << alt;
}

TEST(RundeDezimal, HardCasesReadLikeTheText) {
    std::vector<double> werte = {0.0,
                                 -0.0,
                                 0.5,
                                 1.5,
                                 2.5,
                                 -2.5,
                                 0.125,
                                 0.375,
                                 -0.125,
                                 1.0625,
                                 0.0005,
                                 -0.0005,
                                 0.0004999,
                                 -0.0001,
                                 123456.7885,
                                 123456.7895,
                                 -123456.7885,
                                 999999.9995,
                                 9.995,
                                 1e-300,
                                 5e-324,
                                 1e300,
                                 4503599627370495.5,
                                 9007199254740993.0};
    // Values nearest to a decimal halfway point, and their neighbours on both sides.
    for (int k = 0; k <= 6; ++k)
        for (double ganz : {0.0, 1.0, 7.0, 48123.0, 612345.0, 5293001.0})
            for (int ziffer : {5, 15, 25, 35, 45, 55, 95})
                for (double vorzeichen : {1.0, -1.0}) {
                    const double x = vorzeichen * (ganz + ziffer / std::pow(10.0, k + 1));
                    werte.insert(werte.end(),
                                 {x, std::nextafter(x, 1e300), std::nextafter(x, -1e300)});
                }
    // Powers of ten, where the number of integer digits changes.
    for (int m = -4; m <= 22; ++m)
        for (double vorzeichen : {1.0, -1.0}) {
            const double x = vorzeichen * std::pow(10.0, m);
            werte.insert(werte.end(),
                         {x, std::nextafter(x, 0.0), std::nextafter(x, 1e300 * vorzeichen)});
        }
    for (double x : werte)
        for (int komma : {0, 1, 2, 3, 4, 6, 9, 12, 17, 18, 19, 25})
            EXPECT_TRUE(GleichWieText(x, komma));
}

TEST(RundeDezimal, RandomValuesOfEveryMagnitudeReadLikeTheText) {
    std::mt19937_64 zufall(2026);
    std::uniform_real_distribution<double> exponent(-8, 20);
    std::uniform_int_distribution<int> komma(0, 20);
    int fehler = 0;
    for (int i = 0; i < 2000000 && fehler < 10; ++i) {
        double x = std::pow(10.0, exponent(zufall));
        if (i & 1) x = -x;
        const ::testing::AssertionResult r = GleichWieText(x, komma(zufall));
        if (!r) {
            ++fehler;
            ADD_FAILURE() << r.message();
        }
    }
    // Coordinates in metres with the decimals a transformation asks for.
    std::uniform_real_distribution<double> meter(-2e6, 6e6);
    for (int i = 0; i < 2000000 && fehler < 10; ++i) {
        const ::testing::AssertionResult r = GleichWieText(meter(zufall), i % 7);
        if (!r) {
            ++fehler;
            ADD_FAILURE() << r.message();
        }
    }
}

TEST(RundeDezimal, NonFiniteComesBackUnchanged) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(RundeDezimal(inf, 3), inf);
    EXPECT_EQ(RundeDezimal(-inf, 3), -inf);
    EXPECT_TRUE(std::isnan(RundeDezimal(std::nan(""), 3)));
    EXPECT_FALSE(RundetEindeutig(std::nan(""), 3, 0));
}

TEST(RundetEindeutig, FalseNearAHalfTrueElsewhere) {
    EXPECT_TRUE(RundetEindeutig(1.2344, 3, 1e-6));
    EXPECT_FALSE(RundetEindeutig(1.2345, 3, 1e-6));
    EXPECT_FALSE(RundetEindeutig(1.23449999, 3, 1e-6));
    EXPECT_TRUE(RundetEindeutig(1.23449, 3, 1e-6));
    EXPECT_FALSE(RundetEindeutig(-7.5, 0, 1e-9));
    EXPECT_FALSE(RundetEindeutig(1.2344, 3, 0.6e-3)); // a band wider than half a step
    EXPECT_FALSE(RundetEindeutig(1e300, 3, 0));
}

// The transformation must give exactly what the closed formulas rounded through text give,
// pair by pair, on random pairs over and around Austria and on every change of projection
// (single calls and the batch call over two threads).
TEST(TransformiereKoordinate, IdenticalToTheClosedFormulasRoundedThroughText) {
    struct Bereich {
        std::uint8_t code;
        double r0, r1, h0, h1;
    };
    const Bereich bereiche[] = {
        {28, -200000, 200000, -20000, 400000}, {31, -200000, 200000, -20000, 400000},
        {34, -200000, 200000, -20000, 400000}, {131, 250000, 650000, -20000, 400000},
        {47, 100000, 700000, 250000, 650000},
    };
    std::mt19937_64 zufall(31);
    constexpr int cAnzahl = 60000;
    for (const Bereich& von : bereiche)
        for (const Bereich& nach : bereiche) {
            if (von.code % 100 == nach.code % 100) continue;
            std::uniform_real_distribution<double> r(von.r0, von.r1), h(von.h0, von.h1);
            std::vector<double> rechts(cAnzahl), hoch(cAnzahl);
            for (int i = 0; i < cAnzahl; ++i) {
                rechts[i] = r(zufall);
                hoch[i] = h(zufall);
            }
            const int komma = (von.code + nach.code) % 5; // 0 to 4 decimals
            std::vector<double> rechtsNeu(cAnzahl), hochNeu(cAnzahl);
            TransformiereKoordinaten(rechts.data(), hoch.data(), rechtsNeu.data(), hochNeu.data(),
                                     cAnzahl, von.code, static_cast<std::uint8_t>(komma),
                                     nach.code);
            int abweichend = 0;
            for (int i = 0; i < cAnzahl; ++i) {
                // Rounded in the target's projection, before a strip's false easting.
                const auto projektion = static_cast<std::uint8_t>(nach.code % 100);
                double re = rechts[i], ho = hoch[i];
                TransformiereKoordinateUngerundet(re, ho, von.code, projektion);
                re = RundeUeberText(re, komma);
                ho = RundeUeberText(ho, komma);
                TransformiereKoordinate(re, ho, projektion, 0, nach.code);
                double einzelnR = rechts[i], einzelnH = hoch[i];
                TransformiereKoordinate(einzelnR, einzelnH, von.code,
                                        static_cast<std::uint8_t>(komma), nach.code);
                if (re != rechtsNeu[i] || ho != hochNeu[i] || re != einzelnR || ho != einzelnH)
                    ++abweichend;
            }
            EXPECT_EQ(abweichend, 0)
                << int(von.code) << " -> " << int(nach.code) << ", " << komma << " decimals";
        }
}

// Pairs whose exact result lies within a nanometre of a rounding boundary: the fast path
// must hand them to the closed formulas.
TEST(TransformiereKoordinate, ResultsOnARoundingBoundaryFollowTheClosedFormulas) {
    int gepruef = 0;
    std::mt19937_64 zufall(47);
    std::uniform_real_distribution<double> r(100000, 700000), h(250000, 650000);
    for (int i = 0; i < 300000; ++i) {
        double re = r(zufall), ho = h(zufall);
        double genauR = re, genauH = ho;
        TransformiereKoordinateUngerundet(genauR, genauH, 47, 31);
        // Shift the input so that the exact easting lands on a halfway point of 3 decimals.
        const double verschiebung = (std::floor(genauR * 1000) + 0.5) / 1000 - genauR;
        if (std::fabs(verschiebung) > 4e-4) continue;
        re += verschiebung; // the easting in 47 changes the easting in 31 about one to one
        genauR = re;
        genauH = ho;
        TransformiereKoordinateUngerundet(genauR, genauH, 47, 31);
        if (std::fabs(genauR * 1000 - std::floor(genauR * 1000) - 0.5) > 1e-5) continue;
        ++gepruef;
        double neuR = re, neuH = ho;
        TransformiereKoordinate(neuR, neuH, 47, 3, 31);
        EXPECT_EQ(neuR, RundeUeberText(genauR, 3)) << re << " " << ho;
        EXPECT_EQ(neuH, RundeUeberText(genauH, 3)) << re << " " << ho;
    }
    EXPECT_GT(gepruef, 100);
}

// Results of the transformation as it was before the fast path without library calls (3
// decimals, printed to 17 digits), among them pairs whose exact result lies within 2e-8 m of
// a rounding boundary.
TEST(TransformiereKoordinate, SameResultsAsBefore) {
    struct Fall {
        std::uint8_t von, nach;
        double r, h, rSoll, hSoll;
    };
    static const Fall faelle[] = {
        {31, 47, -52695.477, 84530.109, 347302.66700000002, 222274.95499999999},
        {31, 47, 32003.393, 252943.418, 431992.36499999999, 390647.98700000002},
        {31, 47, -149107.251, 233723.542, 250955.61799999999, 371442.538},
        {31, 47, -25476.546, 62041.355, 374519.70899999997,
         199779.59299999999}, // within 2e-8 m of a half millimetre
        {31, 47, 12514.575, 184811.083, 412511.22899999999,
         322536.99800000002},                                 // within 2e-8 m of a half millimetre
        {31, 47, 633.918, 42630.655, 400634.076, 180363.467}, // within 2e-8 m of a half millimetre
        {47, 31, 303619.683, 334156.785, -96411.641000000003, 196426.655},
        {47, 31, 482391.871, 430531.876, 82421.437999999995, 292843.43400000001},
        {47, 31, 326497.798, 498068.104, -73520.379000000001, 360403.09399999998},
        {47, 31, 449625.556, 466099.552, 49640.411999999997,
         328421.73599999998}, // within 2e-8 m of a half millimetre
        {47, 31, 501779.979, 407028.832, 101819.04399999999,
         269330.75900000002}, // within 2e-8 m of a half millimetre
        {47, 31, 396551.563, 357797.065, -3449.5369999999998,
         220081.70999999999}, // within 2e-8 m of a half millimetre
        {28, 31, 177827.515, 91292.923, -54789.936000000002, 88977.577000000005},
        {28, 31, 164177.596, 230887.239, -63119.930999999997, 228945.59400000001},
        {28, 31, 281774.698, 155156.104, 51428.413, 148826.56700000001},
        {28, 31, 40330.854, 291581.281, -184539.576,
         294377.30300000001}, // within 2e-8 m of a half millimetre
        {28, 31, 177077.401, 244795.015, -49699.165999999997,
         242342.799}, // within 2e-8 m of a half millimetre
        {28, 31, 199656.634, 117461.004, -31999.288,
         114293.637}, // within 2e-8 m of a half millimetre
        {131, 34, 579211.363, 99537.187, -103050.94100000001, 99044.217999999993},
        {131, 34, 521568.519, 229477.641, -155712.61799999999, 231094.40700000001},
        {131, 34, 306414.167, 149942.561, -373933.96999999997, 159779.28200000001},
        {131, 34, 457500.287, 56484.557, -226327.245,
         60582.811999999998}, // within 2e-8 m of a half millimetre
        {131, 34, 579597.968, 256427.414, -96684.747000000003,
         255792.647}, // within 2e-8 m of a half millimetre
        {131, 34, 529417.394, 297183.119, -145253.821,
         298460.462}, // within 2e-8 m of a half millimetre
        {34, 128, 84434.769, 193415.151, 691686.75699999998, 217403.62700000001},
        {34, 128, -142365.341, 236727.044, 461720.94300000003, 243245.85999999999},
        {34, 128, 68608.195, 164298.800, 678084.33799999999, 187058.95199999999},
        {34, 128, 54103.921, 45405.139, 672585.92500000005,
         67008.744999999995}, // within 2e-8 m of a half millimetre
        {34, 128, -126771.976, 147134.552, 484135.44300000003,
         155012.72500000001}, // within 2e-8 m of a half millimetre
        {34, 128, -63733.718, 43966.092, 554875.74099999992,
         56731.332999999999}, // within 2e-8 m of a half millimetre
        {128, 47, 148342.552, 287672.109, 173453.473, 429770.56},
        {128, 47, 309156.422, 14896.541, 323670.86700000003, 151096.133},
        {128, 47, 105347.733, 252986.031, 129167.322, 396781.31800000003},
        {128, 47, 358988.175, 279366.554, 383512.66999999998,
         413339.16800000001}, // within 2e-8 m of a half millimetre
        {128, 47, 361049.593, 46880.487, 376723.76500000001,
         181105.44200000001}, // within 2e-8 m of a half millimetre
        {128, 47, 149535.990, 280846.072, 174382.23800000001,
         422905.85399999999}, // within 2e-8 m of a half millimetre
        {47, 134, 528788.944, 557203.894, 658883.98399999994, 418829.17800000001},
        {47, 134, 598366.816, 369098.177, 721146.78899999999, 228112.166},
        {47, 134, 484891.352, 286724.294, 604546.48499999999, 150129.924},
        {47, 134, 508604.456, 422781.824, 633487.35400000005,
         285243.83399999997}, // within 2e-8 m of a half millimetre
        {47, 134, 512295.801, 384368.360, 635694.07299999997,
         246697.084}, // within 2e-8 m of a half millimetre
        {47, 134, 476734.049, 356538.228, 599067.245,
         220242.215}, // within 2e-8 m of a half millimetre
    };
    std::vector<double> rechts, hoch;
    for (const Fall& f : faelle) {
        double r = f.r, h = f.h;
        TransformiereKoordinate(r, h, f.von, 3, f.nach);
        EXPECT_EQ(r, f.rSoll) << int(f.von) << " -> " << int(f.nach) << " " << f.r << " " << f.h;
        EXPECT_EQ(h, f.hSoll) << int(f.von) << " -> " << int(f.nach) << " " << f.r << " " << f.h;
        // The batch call, two pairs at a time, in place.
        double r2[] = {f.r, f.r}, h2[] = {f.h, f.h};
        TransformiereKoordinaten(r2, h2, r2, h2, 2, f.von, 3, f.nach);
        EXPECT_EQ(r2[0], f.rSoll);
        EXPECT_EQ(h2[1], f.hSoll);
    }
}

// Within its region the fast path keeps the bound the rounding check relies on (a fiftieth
// of it), in every corner too; outside it declines.
TEST(TransformiereKoordinate, FastPathKeepsItsErrorBound) {
    const std::uint8_t projektionen[] = {28, 31, 34, 47};
    std::mt19937_64 zufall(1841);
    for (std::uint8_t von : projektionen)
        for (std::uint8_t nach : projektionen) {
            if (von == nach) continue;
            // The region: eastings and northings of the source's own (Lambert) or a strip's
            // (latitudes of about 42.3 to 52.7 degrees on the meridian).
            const bool lambert = von == 47;
            const double r0 = lambert ? -3e5 : -6.5e5, r1 = lambert ? 1.1e6 : 6.5e5;
            const double h0 = lambert ? -2e5 : -3.06e5, h1 = lambert ? 1e6 : 8.5e5;
            std::uniform_real_distribution<double> r(r0, r1), h(h0, h1);
            double groesste = 0;
            int imBereich = 0;
            for (int i = 0; i < 40000; ++i) {
                double re = r(zufall), ho = h(zufall);
                if (i < 16) { // corners and edge midpoints
                    re = i % 4 == 0 ? r0 : i % 4 == 1 ? r1 : (r0 + r1) / 2 + (i % 4 - 2.5) * 1e5;
                    ho = i / 4 == 0 ? h0 : i / 4 == 1 ? h1 : (h0 + h1) / 2 + (i / 4 - 2.5) * 2e5;
                }
                double schnellR = re, schnellH = ho, genauR = re, genauH = ho;
                if (!TransformiereKoordinateSchnell(schnellR, schnellH, von, nach)) {
                    EXPECT_TRUE(schnellR == re && schnellH == ho);
                    continue;
                }
                ++imBereich;
                TransformiereKoordinateUngerundet(genauR, genauH, von, nach);
                groesste = std::max(
                    {groesste, std::fabs(schnellR - genauR), std::fabs(schnellH - genauH)});
            }
            EXPECT_GT(imBereich, 30000) << int(von) << " -> " << int(nach);
            EXPECT_LE(groesste, 2e-8) << int(von) << " -> " << int(nach);
        }
    // Just outside: too far east of the meridian, too far north, not finite.
    const struct {
        std::uint8_t von;
        double r, h;
    } aussen[] = {{31, 6.6e5, 2e5}, {28, 0, 9e5},   {34, -1e5, -4e5},   {47, 1.2e6, 4e5},
                  {47, 4e5, 1.1e6}, {31, NAN, 2e5}, {47, 4e5, INFINITY}};
    for (const auto& a : aussen) {
        double r = a.r, h = a.h;
        EXPECT_FALSE(TransformiereKoordinateSchnell(r, h, a.von, a.von == 47 ? 31 : 47));
    }
}

// Pairs moved so that one coordinate of their exact result lies on a rounding boundary, or
// within a nanometre of it, in every direction and for several numbers of decimals: the fast
// path must hand them to the closed formulas, one by one and in the batch call.
TEST(TransformiereKoordinate, ResultsOnARoundingBoundaryFollowTheClosedFormulasEverywhere) {
    const struct {
        std::uint8_t von, nach;
        double r0, r1, h0, h1;
    } richtungen[] = {
        {31, 47, -150000, 150000, 0, 300000},      {47, 31, 150000, 650000, 270000, 560000},
        {28, 31, -100000, 450000, 0, 300000},      {31, 28, -250000, 150000, 0, 300000},
        {34, 131, -150000, 150000, 0, 300000},     {128, 47, 50000, 450000, 0, 300000},
        {47, 134, 450000, 650000, 270000, 560000}, {134, 28, 600000, 900000, 0, 300000},
    };
    std::mt19937_64 zufall(4711);
    for (const auto& d : richtungen)
        for (int komma : {0, 2, 3}) {
            const double schritt = std::pow(10.0, -komma);
            std::uniform_real_distribution<double> r(d.r0, d.r1), h(d.h0, d.h1);
            std::vector<double> rechts, hoch;
            for (int i = 0; rechts.size() < 60 && i < 2000; ++i) {
                double re = r(zufall), ho = h(zufall);
                const int k = i % 2; // which coordinate of the result to put on the boundary
                // Newton's method on the source coordinate of the same axis; the maps are
                // close to a rotation by a few degrees with scale 1.
                for (int schrittZahl = 0; schrittZahl < 4; ++schrittZahl) {
                    double a = re, b = ho;
                    TransformiereKoordinateUngerundet(a, b, d.von, d.nach);
                    const double wert = k == 0 ? a : b;
                    const double grenze = (std::floor(wert / schritt) + 0.5) * schritt;
                    (k == 0 ? re : ho) += grenze - wert;
                }
                double a = re, b = ho;
                TransformiereKoordinateUngerundet(a, b, d.von, d.nach % 100);
                const double wert = (k == 0 ? a : b) / schritt;
                if (std::fabs(wert - std::floor(wert) - 0.5) > 1e-9 / schritt) continue;
                rechts.push_back(re);
                hoch.push_back(ho);
            }
            EXPECT_GE(rechts.size(), 30u) << int(d.von) << " -> " << int(d.nach);
            std::vector<double> rechtsNeu(rechts.size()), hochNeu(rechts.size());
            TransformiereKoordinaten(rechts.data(), hoch.data(), rechtsNeu.data(), hochNeu.data(),
                                     rechts.size(), d.von, static_cast<std::uint8_t>(komma),
                                     d.nach);
            for (std::size_t i = 0; i < rechts.size(); ++i) {
                double genauR = rechts[i], genauH = hoch[i];
                const auto projektion = static_cast<std::uint8_t>(d.nach % 100);
                TransformiereKoordinateUngerundet(genauR, genauH, d.von, projektion);
                genauR = RundeUeberText(genauR, komma);
                genauH = RundeUeberText(genauH, komma);
                TransformiereKoordinate(genauR, genauH, projektion, 0, d.nach);
                double einzelnR = rechts[i], einzelnH = hoch[i];
                TransformiereKoordinate(einzelnR, einzelnH, d.von, static_cast<std::uint8_t>(komma),
                                        d.nach);
                EXPECT_TRUE(einzelnR == genauR && einzelnH == genauH && rechtsNeu[i] == genauR &&
                            hochNeu[i] == genauH)
                    << int(d.von) << " -> " << int(d.nach) << ", " << komma << " decimals, "
                    << rechts[i] << " " << hoch[i];
            }
        }
}

// The batch call gives what the single calls give, whatever the pairs next to each other
// are: in place, odd counts, one pair of two inside the fast region and one outside, codes
// that only shift or change nothing; a pair that is not finite throws after the pairs
// before it were written.
TEST(TransformiereKoordinaten, AsTheSingleCallsPairByPair) {
    const std::vector<double> rechts = {10000, 1.5e6, -20000, 30000, 40000, 1e5, -6e5, 7e5, 5000};
    const std::vector<double> hoch = {200000, 300000, 2e6, 250000, 260000, 9e5, 100000, 1e5, 0};
    const std::uint8_t paare[][2] = {{31, 47}, {28, 34}, {31, 131}, {134, 34}, {31, 31}};
    for (const auto& p : paare)
        for (std::size_t anzahl :
             {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{5}, rechts.size()}) {
            std::vector<double> r(rechts.begin(), rechts.begin() + anzahl);
            std::vector<double> h(hoch.begin(), hoch.begin() + anzahl);
            TransformiereKoordinaten(r.data(), h.data(), r.data(), h.data(), anzahl, p[0], 3, p[1]);
            for (std::size_t i = 0; i < anzahl; ++i) {
                double re = rechts[i], ho = hoch[i];
                TransformiereKoordinate(re, ho, p[0], 3, p[1]);
                EXPECT_EQ(r[i], re) << int(p[0]) << " -> " << int(p[1]) << " pair " << i;
                EXPECT_EQ(h[i], ho) << int(p[0]) << " -> " << int(p[1]) << " pair " << i;
            }
        }
    std::vector<double> r = {10000, 20000, NAN, 40000}, h = {200000, 210000, 220000, 230000};
    std::vector<double> rNeu(4, -1), hNeu(4, -1);
    EXPECT_THROW(
        TransformiereKoordinaten(r.data(), h.data(), rNeu.data(), hNeu.data(), 4, 31, 3, 47),
        RechenFehler);
    EXPECT_NE(rNeu[0], -1);
    EXPECT_NE(hNeu[1], -1);
    EXPECT_THROW(
        TransformiereKoordinaten(r.data(), h.data(), rNeu.data(), hNeu.data(), 4, 31, 3, 29),
        Error);
}

} // namespace
} // namespace kv
