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

} // namespace
} // namespace kv
