// The grid indexes against a plain scan: every rectangle or point a query can meet
// is visited, and what has no cell (NaN, infinite, too large) is handled without a cast.
#include "geometry/RechteckRaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

using namespace kv;

namespace {

bool Ueberlappt(const TRechteck& a, const TRechteck& b) {
    return a.RechtsMin <= b.RechtsMax && a.RechtsMax >= b.RechtsMin && a.HochMin <= b.HochMax &&
           a.HochMax >= b.HochMin;
}

} // namespace

// The stack of grids behind the segment array's rectangle search: rectangles from a
// point to far beyond the lowest cell, moved and removed as splitting segments
// are, and queries of every size meet every overlapping rectangle.
TEST(TStufenRaster, QueriesMeetEveryOverlappingRectangleOfAnySize) {
    std::mt19937 zufall(21);
    std::uniform_real_distribution<double> ort(-500, 500), eins(0, 1);
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    TStufenRaster raster(2);
    std::vector<TRechteck> rechtecke;
    std::vector<bool> drin;
    auto zufaellig = [&]() {
        const double r = ort(zufall), h = ort(zufall);
        // Sizes from 0 to 2000: most small, some over many levels.
        const double b = std::pow(eins(zufall), 6) * 2000, t = std::pow(eins(zufall), 6) * 300;
        return TRechteck{r, h, r + b, h + t};
    };
    for (int i = 0; i < 1500; ++i) {
        rechtecke.push_back(zufaellig());
        if (i == 7) rechtecke.back() = {nan, 0, 1, 1};
        if (i == 8) rechtecke.back() = {0, 0, inf, 1};
        raster.Einfuegen(i, rechtecke.back());
        drin.push_back(true);
    }
    auto pruefe = [&](const TRechteck& suche) {
        std::set<int> gefunden;
        ASSERT_TRUE(raster.Bereich(suche, [&](int id) { gefunden.insert(id); }));
        for (std::size_t i = 0; i < rechtecke.size(); ++i)
            if (drin[i] && Ueberlappt(rechtecke[i], suche)) {
                ASSERT_TRUE(gefunden.count(static_cast<int>(i))) << i;
            }
    };
    for (int q = 0; q < 400; ++q) {
        // Move, remove or put back a rectangle between the queries.
        const auto k = static_cast<std::size_t>(zufall() % rechtecke.size());
        if (drin[k]) raster.Entfernen(static_cast<int>(k), rechtecke[k]);
        drin[k] = q % 3 != 0;
        if (drin[k]) {
            rechtecke[k] = zufaellig();
            raster.Einfuegen(static_cast<int>(k), rechtecke[k]);
        }
        TRechteck suche = zufaellig();
        if (q % 50 == 0) suche = {-600, -600, 600, 600}; // the whole field
        if (q % 50 == 1) suche = {3, 3, 3, 3};           // a point
        pruefe(suche);
    }
    int anzahl = 0;
    for (bool b : drin) anzahl += b;
    EXPECT_EQ(raster.Anzahl(), anzahl);
    // An index, not a list: a small query visits a small part of many small rectangles.
    TStufenRaster klein(1);
    for (int i = 0; i < 10000; ++i) {
        const double r = (i % 100) * 3.0, h = (i / 100) * 3.0;
        klein.Einfuegen(i, {r, h, r + 1, h + 1});
    }
    klein.Einfuegen(10000, {0, 0, 290, 2}); // one long one, on a level of its own
    int besuche = 0;
    ASSERT_TRUE(klein.Bereich({150, 150, 151, 151}, [&](int) { ++besuche; }));
    EXPECT_LE(besuche, 20);
    int besucht = 0;
    EXPECT_FALSE(raster.Bereich({nan, 0, 1, 1}, [&](int) { ++besucht; }));
    EXPECT_EQ(besucht, 0);
    // Removing what is not there changes nothing.
    raster.Entfernen(99999, {0, 0, 1, 1});
    EXPECT_EQ(raster.Anzahl(), anzahl);
}

// The point grid behind snapping: every point inside a searched rectangle is
// visited, also after points moved; a rectangle without cells or over too many is refused.
TEST(TPunktRaster, VisitsEveryPointInsideTheRectangle) {
    std::mt19937 zufall(4);
    std::uniform_real_distribution<double> ort(-20, 20);
    TPunktRaster raster(0.5);
    std::vector<std::pair<double, double>> punkte(1);
    for (int i = 1; i <= 3000; ++i) {
        // Many points share an easting or a whole position.
        double r = ort(zufall), h = ort(zufall);
        if (i % 3 == 0) r = std::round(r);
        if (i % 10 == 0) {
            const auto gleich = punkte[static_cast<std::size_t>(i / 2)];
            punkte.push_back(gleich);
        } else {
            punkte.emplace_back(r, h);
        }
        ASSERT_TRUE(raster.Einfuegen(i, punkte.back().first, punkte.back().second));
    }
    for (int i = 1; i <= 3000; i += 7) {
        raster.Entfernen(i, punkte[static_cast<std::size_t>(i)].first,
                         punkte[static_cast<std::size_t>(i)].second);
        punkte[static_cast<std::size_t>(i)] = {ort(zufall), ort(zufall)};
        raster.Einfuegen(i, punkte[static_cast<std::size_t>(i)].first,
                         punkte[static_cast<std::size_t>(i)].second);
    }
    for (int q = 0; q < 500; ++q) {
        const double r = ort(zufall), h = ort(zufall), t = q % 2 == 0 ? 0.01 : 0.9;
        std::vector<int> gefunden;
        ASSERT_TRUE(raster.Bereich(r - t, h - t, r + t, h + t, 64,
                                   [&](int id) { gefunden.push_back(id); }));
        std::sort(gefunden.begin(), gefunden.end());
        EXPECT_TRUE(std::adjacent_find(gefunden.begin(), gefunden.end()) == gefunden.end());
        for (std::size_t i = 1; i < punkte.size(); ++i) {
            const auto [pr, ph] = punkte[i];
            if (std::abs(pr - r) <= t && std::abs(ph - h) <= t) {
                EXPECT_TRUE(
                    std::binary_search(gefunden.begin(), gefunden.end(), static_cast<int>(i)))
                    << q << " " << i;
            }
        }
    }
    const double nan = std::nan("");
    int besucht = 0;
    EXPECT_FALSE(raster.Bereich(nan, 0, 1, 1, 64, [&](int) { ++besucht; }));
    EXPECT_FALSE(raster.Bereich(-20, -20, 20, 20, 64, [&](int) { ++besucht; }));
    EXPECT_EQ(besucht, 0);
    EXPECT_FALSE(raster.Einfuegen(5000, nan, 1));
    EXPECT_FALSE(raster.Einfuegen(5001, 1e300, 1));
}
