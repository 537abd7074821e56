// The grid index for rectangles against a plain scan: every rectangle a query can
// meet is visited, point walks come in ascending order from the given start, and
// what has no cell (NaN, infinite, too large) is handled without a cast.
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

class RechteckRasterTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::mt19937 zufall(11);
        std::uniform_real_distribution<double> ort(-50, 150), groesse(0, 8);
        const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
        for (int i = 0; i < 400; ++i) {
            const double r = ort(zufall), h = ort(zufall);
            double b = groesse(zufall), t = groesse(zufall);
            if (i % 37 == 0) b = 120; // over many cells: the long list
            rechtecke.push_back({r, h, r + b, h + t});
        }
        rechtecke.push_back({nan, 0, 1, 1});
        rechtecke.push_back({0, 0, inf, 1});
        rechtecke.push_back({5, 5, 4, 6}); // empty
        for (std::size_t i = 0; i < rechtecke.size(); ++i)
            raster.Einfuegen(static_cast<int>(i) + 1, rechtecke[i]);
    }

    std::vector<TRechteck> rechtecke;
    TRechteckRaster raster{3, 2, 64};
};

} // namespace

TEST_F(RechteckRasterTest, RectangleQueriesMeetEveryOverlappingRectangle) {
    std::mt19937 zufall(5);
    std::uniform_real_distribution<double> ort(-60, 160), groesse(0, 10);
    for (int q = 0; q < 300; ++q) {
        const double r = ort(zufall), h = ort(zufall);
        const TRechteck suche{r, h, r + groesse(zufall), h + groesse(zufall)};
        std::set<int> gefunden;
        ASSERT_TRUE(raster.Bereich(suche, [&](int id) { gefunden.insert(id); }));
        for (std::size_t i = 0; i < rechtecke.size(); ++i)
            if (Ueberlappt(rechtecke[i], suche)) {
                EXPECT_TRUE(gefunden.count(static_cast<int>(i) + 1)) << q << " " << i;
            }
    }
    // No cells to visit: the caller scans instead.
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    for (const TRechteck& r :
         {TRechteck{nan, 0, 1, 1}, TRechteck{0, 0, inf, 1}, TRechteck{0, 0, 1000, 1000}}) {
        int besucht = 0;
        EXPECT_FALSE(raster.Bereich(r, [&](int) { ++besucht; }));
        EXPECT_EQ(besucht, 0);
    }
    // Removed rectangles are gone, the others stay.
    raster.Entfernen(1, rechtecke[0]);
    raster.Entfernen(static_cast<int>(rechtecke.size()), rechtecke.back());
    std::set<int> alle;
    raster.Bereich({-100, -100, 200, 200}, [&](int id) { alle.insert(id); }); // too large: nothing
    EXPECT_TRUE(alle.empty());
    raster.Bereich(rechtecke[0], [&](int id) { alle.insert(id); });
    EXPECT_FALSE(alle.count(1));
    EXPECT_FALSE(alle.count(static_cast<int>(rechtecke.size())));
}

// Point walks, before and after packing: the packed grid (dense over a compact
// extent, hashed where the data are scattered) walks exactly the ids, in the order,
// of the unpacked one.
TEST_F(RechteckRasterTest, PointWalksAreAscendingFromTheStartAndMissNoContainingRectangle) {
    std::mt19937 zufall(8);
    std::uniform_real_distribution<double> ort(-60, 160);
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    std::vector<std::pair<double, double>> punkte{{nan, 3},    {3, nan},  {inf, 0.5},
                                                  {-inf, 0.5}, {1e12, 3}, {3, -1e12}};
    for (int q = 0; q < 300; ++q) punkte.emplace_back(ort(zufall), ort(zufall));
    for (int verstreut = 0; verstreut < 2; ++verstreut) {
        TRechteckRaster r2{3, 2, 64};
        std::vector<TRechteck> rr = rechtecke;
        if (verstreut == 1) {
            // A second cluster far away: the extent is too sparse for the dense form.
            for (int i = 0; i < 50; ++i) {
                const TRechteck& q = rechtecke[static_cast<std::size_t>(i)];
                rr.push_back(
                    {q.RechtsMin + 1e6, q.HochMin - 1e6, q.RechtsMax + 1e6, q.HochMax - 1e6});
                punkte.emplace_back(q.RechtsMin + 1e6 + 0.5, q.HochMin - 1e6 + 0.5);
            }
        }
        for (std::size_t i = 0; i < rr.size(); ++i) r2.Einfuegen(static_cast<int>(i) + 1, rr[i]);
        std::vector<std::vector<int>> vorher;
        for (int verdichtet = 0; verdichtet < 2; ++verdichtet) {
            if (verdichtet == 1) r2.Verdichte();
            std::size_t n = 0;
            for (const auto& [r, h] : punkte) {
                for (int ab : {1, 150}) {
                    std::vector<int> weg;
                    r2.Punkt(r, h, ab, [&](int id) {
                        weg.push_back(id);
                        return false;
                    });
                    if (verdichtet == 0)
                        vorher.push_back(weg);
                    else
                        EXPECT_EQ(weg, vorher[n]) << verstreut << " " << r << " " << h << " " << ab;
                    ++n;
                    EXPECT_TRUE(std::is_sorted(weg.begin(), weg.end()));
                    EXPECT_TRUE(std::adjacent_find(weg.begin(), weg.end()) == weg.end());
                    EXPECT_TRUE(weg.empty() || weg.front() >= ab);
                    for (std::size_t i = static_cast<std::size_t>(ab) - 1; i < rr.size(); ++i) {
                        const TRechteck& q = rr[i];
                        if (q.RechtsMin <= r && r <= q.RechtsMax && q.HochMin <= h &&
                            h <= q.HochMax) {
                            EXPECT_TRUE(
                                std::binary_search(weg.begin(), weg.end(), static_cast<int>(i) + 1))
                                << r << " " << h << " " << i;
                        }
                    }
                    // Points without a cell meet only the long list.
                    if (!std::isfinite(r) || !std::isfinite(h) || std::abs(r) > 1e11 ||
                        std::abs(h) > 1e11) {
                        for (int id : weg) {
                            const TRechteck& q = rr[static_cast<std::size_t>(id) - 1];
                            EXPECT_FALSE(
                                q.RechtsMin <= q.RechtsMax && q.HochMin <= q.HochMax &&
                                q.RechtsMax - q.RechtsMin < 10 && q.HochMax - q.HochMin < 10 &&
                                std::isfinite(q.RechtsMin + q.RechtsMax + q.HochMin + q.HochMax))
                                << id;
                        }
                    }
                }
            }
        }
        // Rectangle queries answer the same from the packed grid.
        std::set<int> gefunden;
        ASSERT_TRUE(r2.Bereich({10, 10, 20, 14}, [&](int id) { gefunden.insert(id); }));
        for (std::size_t i = 0; i < rr.size(); ++i)
            if (Ueberlappt(rr[i], {10, 10, 20, 14})) {
                EXPECT_TRUE(gefunden.count(static_cast<int>(i) + 1)) << i;
            }
    }
    raster.Verdichte();
    // The walk stops when asked to.
    int besucht = 0;
    raster.Punkt(0.5, 0.5, 1, [&](int) { return ++besucht == 1; });
    EXPECT_EQ(besucht, 1);
}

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
