// The segment array's point indexes and the order of equal eastings against the
// plain sorted record arrays they stand for: the same entries in the same order
// after any mix of insertions and removals.
#include "geometry/VektorIndex.h"

#include "geometry/StrukturHeader.h"
#include "platform/base/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

using namespace kv;

namespace {

// The plain form: a TArray of TVektorPunktEintrag kept sorted by point, an entry
// inserted where SucheInteger puts it.
struct FlacherPunktIndex {
    TArray a{sizeof(TVektorPunktEintrag), 7};
    void Einfuegen(std::int32_t v, std::int32_t p) {
        const TVektorPunktEintrag e{v, p, 0};
        a.InsertAtIndex(&e, std::abs(a.SucheInteger(p)));
    }
    bool Entfernen(std::int32_t v, std::int32_t p) {
        for (int i = 1; i <= a.NumItems(); ++i) {
            const auto e = a.Get<TVektorPunktEintrag>(i);
            if (e.Vektor == v && e.Pkt == p) {
                a.DeleteItem(i);
                return true;
            }
        }
        return false;
    }
    std::vector<std::int32_t> Lauf(std::int32_t p) const {
        std::vector<std::int32_t> l;
        for (int i = 1; i <= a.NumItems(); ++i)
            if (a.Get<TVektorPunktEintrag>(i).Pkt == p)
                l.push_back(a.Get<TVektorPunktEintrag>(i).Vektor);
        return l;
    }
};

TEST(TPunktVektorIndex, KeepsTheOrderOfASortedRecordArray) {
    // Points from a dense range (as point numbers are), with some far beyond it and
    // some negative, which the index keeps apart; removals as SetItem makes them.
    std::mt19937 zufall(77);
    for (int runde = 0; runde < 3; ++runde) {
        SCOPED_TRACE(runde);
        FlacherPunktIndex flach;
        TPunktVektorIndex index;
        std::vector<std::pair<std::int32_t, std::int32_t>> drin;
        const int bereich = runde == 0 ? 40 : 3000; // few points: long runs
        for (int v = 1; v <= 4000; ++v) {
            std::int32_t p = 1 + static_cast<std::int32_t>(zufall() % bereich);
            const unsigned art = zufall() % 100;
            if (art == 0) p = -static_cast<std::int32_t>(zufall() % 5);
            if (art == 1) p = 100000000 + static_cast<std::int32_t>(zufall() % 3);
            if (art == 2) p = 0;
            flach.Einfuegen(v, p);
            index.Einfuegen(v, p);
            drin.emplace_back(v, p);
            if (zufall() % 4 == 0) {
                const std::size_t k = zufall() % drin.size();
                const auto [wv, wp] = drin[k];
                ASSERT_TRUE(index.Entfernen(wv, wp));
                ASSERT_TRUE(flach.Entfernen(wv, wp));
                drin.erase(drin.begin() + static_cast<std::ptrdiff_t>(k));
            }
            ASSERT_FALSE(index.Entfernen(v + 1, p));
            if (v % 97 == 0) {
                // A point that grows the dense range by more than doubling it goes
                // to the map, and is taken in when the range reaches it.
                const std::int32_t q = 2 * bereich + static_cast<std::int32_t>(v);
                flach.Einfuegen(-v, q);
                index.Einfuegen(-v, q);
                drin.emplace_back(-v, q);
            }
        }
        ASSERT_EQ(index.NumItems(), flach.a.NumItems());
        for (int i = 1; i <= flach.a.NumItems(); ++i) {
            const auto a = flach.a.Get<TVektorPunktEintrag>(i);
            const auto b = index.Eintrag(i);
            ASSERT_EQ(a.Vektor, b.Vektor) << i;
            ASSERT_EQ(a.Pkt, b.Pkt) << i;
        }
        for (std::int32_t p : {-3, -1, 0, 1, 2, 7, 39, 2999, 100000001}) {
            int n = 0;
            const std::int32_t* l = index.Lauf(p, n);
            ASSERT_EQ(std::vector<std::int32_t>(l, l + n), flach.Lauf(p)) << p;
        }
        EXPECT_THROW(index.Eintrag(0), Error);
        EXPECT_THROW(index.Eintrag(index.NumItems() + 1), Error);
        index.Clear();
        int n = 5;
        index.Lauf(7, n);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(index.NumItems(), 0);
    }
}

TEST(BisektionsPosition, IsTheBinarySearchOfTheRecordArrays) {
    for (int n = 0; n <= 40; ++n)
        for (int unter = 0; unter <= n; ++unter)
            for (int gleich = 0; unter + gleich <= n; ++gleich) {
                TArray a(sizeof(TRechtsIndexEintrag), 8);
                for (int i = 0; i < n; ++i) {
                    const double k = i < unter ? 1 : (i < unter + gleich ? 2 : 3);
                    a.Add(TRechtsIndexEintrag{i + 1, k, 0});
                }
                ASSERT_EQ(BisektionsPosition(n, unter, gleich), a.SucheDouble(false, 2))
                    << n << " " << unter << " " << gleich;
            }
}

// Marks must order every run like the positions in an easting index filled the
// same way, however often entries go in at the same place.
TEST(TGleichOrdnung, MarksFollowThePositionsInTheIndex) {
    std::mt19937 zufall(3);
    TRechtsIndex index(16);
    TGleichOrdnung ordnung;
    auto rang = [&](int pos, double k) { return pos - index.Unter(k) - 1; };
    // The run of a key holds as many entries as the index has with that key.
    auto anzahl = [&](double k) { return index.Unter(std::nextafter(k, 100)) - index.Unter(k); };
    for (int id = 1; id <= 6000; ++id) {
        // Few keys, and -0 beside 0; every eighth entry goes to the front of its run
        // and every eighth to the end, so that some runs are renumbered many times.
        double k = static_cast<double>(zufall() % 12) - 6;
        if (k == 0 && zufall() % 2 == 0) k = -0.0;
        int pos = std::abs(index.SucheDouble(false, k));
        if (id % 8 == 0) pos = index.Unter(k) + 1;
        if (id % 8 == 1) pos = index.Unter(std::nextafter(k, 100)) + 1;
        ordnung.Einfuegen(id, k, rang(pos, k));
        index.InsertAtIndex(TRechtsIndexEintrag{id, k, 0}, pos);
        ASSERT_EQ(ordnung.Anzahl(k), anzahl(k)) << id;
        if (zufall() % 5 == 0) {
            // Remove a random entry.
            const int p = 1 + static_cast<int>(zufall() % static_cast<unsigned>(index.NumItems()));
            const auto e = index.GetItem(p);
            ASSERT_EQ(ordnung.Rang(e.Index, e.Rechts), rang(p, e.Rechts));
            ASSERT_TRUE(ordnung.Entfernen(e.Index, e.Rechts));
            ASSERT_FALSE(ordnung.Entfernen(e.Index, e.Rechts));
            index.DeleteItem(p);
            ASSERT_EQ(ordnung.Anzahl(e.Rechts), anzahl(e.Rechts)) << id;
        }
    }
    for (int p = 1; p <= index.NumItems(); ++p) {
        const auto e = index.GetItem(p);
        ASSERT_EQ(ordnung.Rang(e.Index, e.Rechts), rang(p, e.Rechts)) << p;
        if (p > 1 && index.GetItem(p - 1).Rechts == e.Rechts) {
            ASSERT_LT(ordnung.Marke(index.GetItem(p - 1).Index), ordnung.Marke(e.Index)) << p;
        }
    }
    EXPECT_EQ(ordnung.Rang(1, 99), -1);
    EXPECT_EQ(ordnung.Anzahl(99), 0);
}

// One long run filled at one place over and over (the front, a fixed rank, the
// middle, the end, as a grid's column is filled): the marks there run out again
// and again and must be made anew without disturbing the order of the run.
TEST(TGleichOrdnung, OneRunFilledAtOnePlaceKeepsItsOrder) {
    for (const int art : {0, 1, 2, 3}) {
        SCOPED_TRACE(art);
        TGleichOrdnung ordnung;
        std::vector<std::int32_t> modell;
        for (std::int32_t id = 0; id < 3000; ++id) {
            const std::size_t n = modell.size();
            const std::size_t r = art == 0   ? 0
                                  : art == 1 ? std::min<std::size_t>(n, 5)
                                  : art == 2 ? n / 2
                                             : n;
            ordnung.Einfuegen(id, 4.5, static_cast<int>(r));
            modell.insert(modell.begin() + static_cast<std::ptrdiff_t>(r), id);
        }
        for (std::size_t i = 0; i < modell.size(); ++i) {
            ASSERT_EQ(ordnung.Rang(modell[i], 4.5), static_cast<int>(i)) << i;
            if (i > 0) {
                ASSERT_LT(ordnung.Marke(modell[i - 1]), ordnung.Marke(modell[i])) << i;
            }
        }
    }
}

// Runs of thousands of entries (longer than a piece of a run many times over),
// filled and emptied at random places, one of them emptied whole and filled anew:
// ranks, counts and the order of the marks against plain vectors after each step.
TEST(TGleichOrdnung, LongRunsChangedAtRandomKeepTheirOrder) {
    std::mt19937 zufall(17);
    TGleichOrdnung ordnung;
    constexpr int cSchluessel = 3;
    std::vector<std::int32_t> modell[cSchluessel];
    auto pruefe = [&](int k) {
        const auto& m = modell[k];
        ASSERT_EQ(ordnung.Anzahl(k), static_cast<int>(m.size()));
        for (std::size_t i = 0; i < m.size(); ++i) {
            ASSERT_EQ(ordnung.Rang(m[i], k), static_cast<int>(i)) << k << " " << i;
            if (i > 0) {
                ASSERT_LT(ordnung.Marke(m[i - 1]), ordnung.Marke(m[i])) << k << " " << i;
            }
        }
    };
    std::int32_t id = 0;
    for (int schritt = 0; schritt < 12000; ++schritt) {
        const int k = static_cast<int>(zufall() % cSchluessel);
        auto& m = modell[k];
        if (schritt == 9000) {
            // Key 0 loses every entry, from the back, then takes new ones.
            while (!modell[0].empty()) {
                ASSERT_TRUE(ordnung.Entfernen(modell[0].back(), 0));
                modell[0].pop_back();
            }
            ASSERT_EQ(ordnung.Anzahl(0), 0);
            // Key 1 loses its front half, from the front: its first pieces empty.
            for (std::size_t n = modell[1].size() / 2; n > 0; --n) {
                ASSERT_TRUE(ordnung.Entfernen(modell[1].front(), 1));
                modell[1].erase(modell[1].begin());
            }
            pruefe(1);
            // Key 2 loses 600 entries from its middle: pieces between others empty.
            ASSERT_GT(modell[2].size(), 1200u);
            for (int n = 0; n < 600; ++n) {
                const std::size_t r = modell[2].size() / 2;
                ASSERT_TRUE(ordnung.Entfernen(modell[2][r], 2));
                modell[2].erase(modell[2].begin() + static_cast<std::ptrdiff_t>(r));
            }
            pruefe(2);
        }
        if (!m.empty() && zufall() % 4 == 0) {
            const std::size_t r = zufall() % m.size();
            ASSERT_TRUE(ordnung.Entfernen(m[r], k));
            ASSERT_FALSE(ordnung.Entfernen(m[r], k));
            m.erase(m.begin() + static_cast<std::ptrdiff_t>(r));
        } else {
            // Mostly at random, else twenty times in a row at the same place.
            const std::size_t r = zufall() % (m.size() + 1);
            for (int j = 0; j < (zufall() % 16 == 0 ? 20 : 1); ++j) {
                ordnung.Einfuegen(id, k, static_cast<int>(r));
                m.insert(m.begin() + static_cast<std::ptrdiff_t>(r), id++);
            }
        }
        if (schritt % 500 == 0 || schritt == 9000) pruefe(k);
    }
    for (int k = 0; k < cSchluessel; ++k) pruefe(k);
    // An entry of one key is not found under another, nor one removed.
    ASSERT_FALSE(modell[1].empty());
    EXPECT_EQ(ordnung.Rang(modell[1][0], 2), -1);
    EXPECT_FALSE(ordnung.Entfernen(modell[1][0], 2));
    EXPECT_EQ(ordnung.Rang(id + 5, 1), -1);
}

} // namespace
