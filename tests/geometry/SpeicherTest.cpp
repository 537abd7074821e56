#include "geometry/Speicher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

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

// The blocks held for reuse: every test starts with none held and a bound of its
// own, and leaves the bound as it was.
class GehalteneBloecke : public ::testing::Test {
protected:
    static constexpr std::size_t S = cGrosseSeite;

    void SetUp() override {
        FAlteGrenze = SetzeSpeicherVorratGrenze(0);
        if (FAlteGrenze == 0) GTEST_SKIP() << "large blocks come from the heap in this build";
        SetzeSpeicherVorratGrenze(64 * S);
        ASSERT_EQ(SpeicherVorrat().Gehalten, 0u);
    }
    void TearDown() override {
        if (FAlteGrenze == 0) return;
        SetzeSpeicherVorratGrenze(0);
        SetzeSpeicherVorratGrenze(FAlteGrenze);
    }
    static unsigned char* Hole(std::size_t Seiten, unsigned char Muster) {
        auto* p = static_cast<unsigned char*>(HoleSpeicher(Seiten * S));
        std::memset(p, Muster, Seiten * S);
        return p;
    }
    // Whether every byte of [p, p + n) is one of the given.
    static bool NurAus(const unsigned char* p, std::size_t n, std::initializer_list<int> Werte) {
        for (std::size_t i = 0; i < n; ++i)
            if (std::find(Werte.begin(), Werte.end(), p[i]) == Werte.end()) return false;
        return true;
    }

    std::size_t FAlteGrenze = 0;
};

// A block given back is handed out again: whole for the same size, its front for
// a smaller one (the rest stays held), and moved together from several held ones
// for a larger one, fresh pages only where the held ones do not reach.
TEST_F(GehalteneBloecke, HandsOutHeldPagesAgain) {
    unsigned char* halter = Hole(1, 1); // keeps something in use throughout
    unsigned char* a = Hole(3, 0xA1);
    unsigned char* b = Hole(2, 0xB2);
    GibSpeicher(a, 3 * S);
    EXPECT_EQ(SpeicherVorrat().Gehalten, 3 * S);
    EXPECT_EQ(SpeicherVorrat().InGebrauch, 3 * S);

    auto* gleich = static_cast<unsigned char*>(HoleSpeicher(3 * S - 100));
    EXPECT_EQ(gleich, a);
    EXPECT_EQ(SpeicherVorrat().Gehalten, 0u);
    GibSpeicher(gleich, 3 * S - 100);

    auto* vorne = static_cast<unsigned char*>(HoleSpeicher(cGrosserBlock));
    EXPECT_EQ(vorne, a);
    EXPECT_EQ(SpeicherVorrat().Gehalten, 2 * S);
    auto* hinten = static_cast<unsigned char*>(HoleSpeicher(2 * S));
    EXPECT_EQ(hinten, a + S);
    EXPECT_TRUE(NurAus(hinten, 2 * S, {0xA1}));
    GibSpeicher(vorne, cGrosserBlock);
    GibSpeicher(hinten, 2 * S);

    // Held ranges of 1, 2 and 2 pages: 4 pages come together from two of them
    // (fresh pages would read 0), 2 pages take the last one and a fresh page.
    GibSpeicher(b, 2 * S);
    ASSERT_EQ(SpeicherVorrat().Gehalten, 5 * S);
    ASSERT_EQ(SpeicherVorrat().Bereiche, 3);
    auto* vier = static_cast<unsigned char*>(HoleSpeicher(4 * S));
    EXPECT_TRUE(NurAus(vier, 4 * S, {0xA1, 0xB2}));
    EXPECT_EQ(SpeicherVorrat().Gehalten, S);
    auto* zwei = static_cast<unsigned char*>(HoleSpeicher(2 * S));
    EXPECT_TRUE(NurAus(zwei, S, {0xA1, 0xB2}));
    EXPECT_TRUE(NurAus(zwei + S, S, {0}));
    EXPECT_EQ(SpeicherVorrat().Gehalten, 0u);
    std::memset(vier, 4, 4 * S);
    std::memset(zwei, 2, 2 * S);
    EXPECT_TRUE(NurAus(vier, 4 * S, {4}));
    EXPECT_TRUE(NurAus(zwei, 2 * S, {2}));
    GibSpeicher(vier, 4 * S);
    GibSpeicher(zwei, 2 * S);
    GibSpeicher(halter, S);
}

// Growing moves the old pages into the front of the new block and fills the rest
// from held pages.
TEST_F(GehalteneBloecke, GrowingTakesHeldPagesForTheNewPart) {
    unsigned char* p = Hole(2, 0);
    for (std::size_t i = 0; i < 2 * S; i += 4093) p[i] = static_cast<unsigned char>(i % 251 + 1);
    unsigned char* h = Hole(4, 0xC3);
    GibSpeicher(h, 4 * S);
    ASSERT_EQ(SpeicherVorrat().Gehalten, 4 * S);

    p = static_cast<unsigned char*>(WachseSpeicher(p, 2 * S, 5 * S, 2 * S));
    for (std::size_t i = 0; i < 2 * S; i += 4093)
        ASSERT_EQ(p[i], static_cast<unsigned char>(i % 251 + 1)) << i;
    EXPECT_TRUE(NurAus(p + 2 * S, 3 * S, {0xC3}));
    EXPECT_EQ(SpeicherVorrat().Gehalten, S);
    EXPECT_EQ(SpeicherVorrat().InGebrauch, 5 * S);
    std::memset(p, 7, 5 * S);
    GibSpeicher(p, 5 * S);
}

// The bound holds: no more than Grenze bytes, no more ranges than there is room
// for, and once all is given back no more than was in use at once since the
// last time nothing was.
TEST_F(GehalteneBloecke, HoldsNoMoreThanItsBounds) {
    SetzeSpeicherVorratGrenze(3 * S);
    unsigned char* halter = Hole(1, 1);
    unsigned char* a = Hole(2, 2);
    unsigned char* b = Hole(2, 3);
    GibSpeicher(a, 2 * S);
    GibSpeicher(b, 2 * S);
    EXPECT_EQ(SpeicherVorrat().Gehalten, 3 * S);
    GibSpeicher(halter, S);
    EXPECT_EQ(SpeicherVorrat().Gehalten, 3 * S);

    SetzeSpeicherVorratGrenze(64 * S);
    EXPECT_EQ(SpeicherVorrat().Gehalten, 3 * S);
    unsigned char* gross = Hole(10, 4);
    GibSpeicher(gross, 10 * S);
    EXPECT_EQ(SpeicherVorrat().Gehalten, 10 * S); // 3 held and 7 fresh pages, all in use once
    unsigned char* klein = Hole(2, 5);
    GibSpeicher(klein, 2 * S);
    EXPECT_EQ(SpeicherVorrat().Gehalten, 2 * S); // the smaller piece of work lets the rest go
    EXPECT_EQ(SpeicherVorrat().InGebrauch, 0u);

    // More blocks than ranges can be held: the smallest go.
    SetzeSpeicherVorratGrenze(100 * S);
    std::vector<unsigned char*> viele;
    for (int i = 0; i < 80; ++i) viele.push_back(static_cast<unsigned char*>(HoleSpeicher(S)));
    unsigned char* drei = Hole(3, 6);
    for (unsigned char* p : viele) GibSpeicher(p, S);
    GibSpeicher(drei, 3 * S);
    EXPECT_EQ(SpeicherVorrat().Bereiche, cVorratBereiche);
    EXPECT_EQ(SpeicherVorrat().Gehalten, (cVorratBereiche - 1 + 3) * S);
    auto* gehalten = static_cast<unsigned char*>(HoleSpeicher(3 * S));
    EXPECT_EQ(gehalten, drei);
    GibSpeicher(gehalten, 3 * S);

    SetzeSpeicherVorratGrenze(0);
    EXPECT_EQ(SpeicherVorrat().Gehalten, 0u);
    EXPECT_EQ(SpeicherVorrat().Bereiche, 0);
}

// Threads taking, growing and giving back blocks at once never share a page.
TEST_F(GehalteneBloecke, ThreadsNeverShareABlock) {
    SetzeSpeicherVorratGrenze(12 * S);
    std::vector<std::thread> threads;
    std::atomic<int> fehler{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &fehler] {
            std::mt19937 zufall(static_cast<unsigned>(t));
            for (int runde = 0; runde < 40; ++runde) {
                const auto muster = static_cast<unsigned char>(16 * t + runde % 16 + 1);
                std::size_t seiten = 1 + zufall() % 3;
                auto* p = static_cast<unsigned char*>(HoleSpeicher(seiten * S));
                for (std::size_t i = 0; i < seiten * S; i += 4096) p[i] = muster;
                if (runde % 3 == 0) {
                    p = static_cast<unsigned char*>(
                        WachseSpeicher(p, seiten * S, (seiten + 2) * S, seiten * S));
                    for (std::size_t i = seiten * S; i < (seiten + 2) * S; i += 4096) p[i] = muster;
                    seiten += 2;
                }
                std::this_thread::yield();
                for (std::size_t i = 0; i < seiten * S; i += 4096)
                    if (p[i] != muster) ++fehler;
                GibSpeicher(p, seiten * S);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(fehler.load(), 0);
    EXPECT_EQ(SpeicherVorrat().InGebrauch, 0u);
    EXPECT_LE(SpeicherVorrat().Gehalten, 12 * S);
}
