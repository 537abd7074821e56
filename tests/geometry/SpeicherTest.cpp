#include "geometry/Speicher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>

using namespace kv;

// Blocks below, at and beyond the size from which they are mapped on their own:
// every byte can be written and read back, and each is given back as it was taken.
TEST(Speicher, BlocksOfEverySizeHoldTheirBytes) {
    for (const std::size_t groesse : {std::size_t{1}, std::size_t{4096}, cGrosserBlock - 1,
                                      cGrosserBlock, cGrosserBlock + 1, 3 * cGrosserBlock + 17}) {
        auto* p = static_cast<unsigned char*>(HoleSpeicher(groesse));
        ASSERT_NE(p, nullptr);
        EXPECT_GE(SpeicherKapazitaet(groesse), groesse);
        std::memset(p, 0xA5, groesse);
        EXPECT_EQ(p[0], 0xA5) << groesse;
        EXPECT_EQ(p[groesse - 1], 0xA5) << groesse;
        GibSpeicher(p, groesse);
    }
}

TEST(Speicher, LargeVectorsKeepTheirEntriesThroughGrowthAndSwap) {
    TGrossVektor<std::int64_t> a;
    for (std::int64_t i = 0; i < 1000000; ++i) a.push_back(i); // 8 MB, grown past the boundary
    TGrossVektor<std::int64_t> b(10, -1);
    a.swap(b);
    ASSERT_EQ(b.size(), 1000000u);
    EXPECT_EQ(std::accumulate(b.begin(), b.end(), std::int64_t{0}), 999999LL * 1000000 / 2);
    EXPECT_EQ(a, TGrossVektor<std::int64_t>(10, -1));
    b.resize(5);
    b.shrink_to_fit();
    EXPECT_EQ(b, (TGrossVektor<std::int64_t>{0, 1, 2, 3, 4}));
}

// Growing keeps the bytes asked for, from the heap into a large block and from one
// large block into a larger one.
TEST(Speicher, GrowingKeepsTheBytes) {
    std::size_t alt = 1000;
    auto* p = static_cast<unsigned char*>(HoleSpeicher(alt));
    for (std::size_t i = 0; i < alt; ++i) p[i] = static_cast<unsigned char>(i * 7);
    for (const std::size_t neu : {cGrosserBlock + 5, 3 * cGrosserBlock, 7 * cGrosserBlock + 1}) {
        p = static_cast<unsigned char*>(WachseSpeicher(p, alt, neu, alt));
        for (std::size_t i = 0; i < alt; i += 997)
            ASSERT_EQ(p[i], static_cast<unsigned char>(i * 7)) << neu << " " << i;
        ASSERT_EQ(p[alt - 1], static_cast<unsigned char>((alt - 1) * 7)) << neu;
        for (std::size_t i = alt; i < neu; ++i) p[i] = static_cast<unsigned char>(i * 7);
        alt = neu;
    }
    GibSpeicher(p, alt);
}
