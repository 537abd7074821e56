#include "geometry/StrukturHeader.h"

#include "platform/base/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace kv;

namespace {

struct Satz {
    std::int32_t A;
    double B;
};

TArray ArrayAus(const std::vector<std::int32_t>& werte, int blockSize = 10) {
    TArray a(sizeof(Satz), blockSize);
    for (auto w : werte) a.Add(Satz{w, w * 0.5});
    return a;
}

std::vector<std::int32_t> Inhalt(const TArray& a) {
    std::vector<std::int32_t> r;
    for (int i = 1; i <= a.NumItems(); ++i) r.push_back(a.Get<Satz>(i).A);
    return r;
}

void ErwarteIndexFehler(const std::function<void()>& f) {
    try {
        f();
        FAIL() << "no exception";
    } catch (const Error& e) {
        EXPECT_EQ(e.Text(), "Ungültiger Array-Index!");
    }
}

TArray IndexAus(const std::vector<double>& keys) {
    TArray a(sizeof(TRechtsIndexEintrag), 4);
    int i = 0;
    for (double k : keys) a.Add(TRechtsIndexEintrag{++i, k, 0});
    return a;
}

} // namespace

TEST(TArray, AccessOutsideTheRecordsRaisesAndChangesNothing) {
    TArray leer(sizeof(Satz), 10);
    EXPECT_EQ(leer.NumItems(), 0);
    Satz s{};
    ErwarteIndexFehler([&] { leer.GetItem(&s, 1); });

    TArray a = ArrayAus({1, 2, 3});
    Satz neu{99, 0};
    for (int index : {0, -1, 4}) {
        ErwarteIndexFehler([&] { a.GetItem(&s, index); });
        ErwarteIndexFehler([&] { a.SetItem(&neu, index); });
        // Deleting outside the records used to move memory outside the buffer.
        ErwarteIndexFehler([&] { a.DeleteItem(index); });
        EXPECT_EQ(Inhalt(a), (std::vector<std::int32_t>{1, 2, 3}));
    }
}

// A typed access with a record of another size raises and changes nothing.
TEST(TArray, TypedAccessOfAnotherRecordSizeRaises) {
    TArray a = ArrayAus({1, 2, 3});
    const std::int64_t gross = 7;
    const std::int16_t klein = 7;
    auto erwarteFehler = [](const std::function<void()>& f) {
        try {
            f();
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "Satzgröße passt nicht zum Array!");
        }
    };
    erwarteFehler([&] { a.Add(gross); });
    erwarteFehler([&] { a.Set(klein, 1); });
    erwarteFehler([&] { (void)a.Get<std::int64_t>(2); });
    erwarteFehler([&] { (void)a.Item<std::int16_t>(3); });
    EXPECT_EQ(Inhalt(a), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST(TArray, GrowsOneBlockAtATimeAndClearKeepsTheBuffer) {
    TArray a(sizeof(Satz), 10);
    EXPECT_EQ(a.Slots(), 0);
    std::vector<int> slotsNach;
    for (int i = 1; i <= 21; ++i) {
        a.Add(Satz{i, 0});
        slotsNach.push_back(a.Slots());
    }
    EXPECT_EQ(slotsNach[0], 10);
    EXPECT_EQ(slotsNach[9], 10);
    EXPECT_EQ(slotsNach[10], 20);
    EXPECT_EQ(slotsNach[19], 20);
    EXPECT_EQ(slotsNach[20], 30);

    a.Clear();
    EXPECT_EQ(a.NumItems(), 0);
    EXPECT_EQ(a.Slots(), 30);
    a.SetBlockSize(5);
    for (int i = 1; i <= 31; ++i) a.Add(Satz{i, 0});
    EXPECT_EQ(a.Slots(), 35);
}

TEST(TArray, InsertingARecordOfTheArrayItselfSurvivesGrowth) {
    TArray a(sizeof(Satz), 1);
    a.Add(Satz{7, 3.5});
    // The buffer is full, so this insertion moves it while the source lies inside.
    a.InsertAtIndex(&a.Item<Satz>(1), 1);
    ASSERT_EQ(a.NumItems(), 2);
    EXPECT_EQ(a.Get<Satz>(1).A, 7);
    EXPECT_EQ(a.Get<Satz>(2).B, 3.5);
}

// Past a few megabytes the buffer lives in a block of its own; the records must
// come through every growth across and beyond that point, through moves of the
// array, and through an insertion of one of its own records while it is full.
TEST(TArray, RecordsSurviveGrowthIntoLargeBlocks) {
    constexpr int n = 400000; // 6.4 MB of records: two growths beyond the first large block
    TArray a(sizeof(Satz), 1000);
    for (int i = 1; i <= n; ++i) a.Add(Satz{i, i * 0.25});
    a.InsertAtIndex(&a.Item<Satz>(n), 1);
    while (a.NumItems() < a.Slots()) a.Add(Satz{0, 0});
    a.InsertAtIndex(&a.Item<Satz>(2), 2); // full: grows while the source lies inside
    TArray b(sizeof(Satz), 1);
    b = std::move(a);
    ASSERT_GT(b.NumItems(), n + 2);
    EXPECT_EQ(b.Get<Satz>(1).A, n);
    EXPECT_EQ(b.Get<Satz>(2).A, 1);
    EXPECT_EQ(b.Get<Satz>(3).A, 1);
    bool alle = true;
    for (int i = 1; i <= n; ++i)
        alle = alle && b.Item<Satz>(i + 2).A == i && b.Item<Satz>(i + 2).B == i * 0.25;
    EXPECT_TRUE(alle);
    b.Clear();
    for (int i = 1; i <= n; ++i) b.Add(Satz{-i, 0});
    EXPECT_EQ(b.Get<Satz>(n).A, -n);
}

TEST(TArray, InsertAndDeletePositions) {
    struct Fall {
        const char* name;
        int einfuegen; // position for InsertAtIndex of 9, 0 = no insertion
        int loeschen;  // position to delete afterwards, 0 = none
        std::vector<std::int32_t> erwartet;
    };
    const Fall faelle[] = {
        {"at 0 is ignored", 0, 0, {1, 2, 3}},
        {"negative is ignored", -3, 0, {1, 2, 3}},
        {"at 1 goes first", 1, 0, {9, 1, 2, 3}},
        {"in the middle", 2, 0, {1, 9, 2, 3}},
        {"at NumItems + 1 appends", 4, 0, {1, 2, 3, 9}},
        {"far beyond the end appends", 8, 0, {1, 2, 3, 9}},
        {"delete first", 0, 1, {2, 3}},
        {"delete last", 0, 3, {1, 2}},
        {"delete middle", 0, 2, {1, 3}},
    };
    for (const auto& f : faelle) {
        TArray a = ArrayAus({1, 2, 3});
        Satz neun{9, 0};
        if (f.einfuegen != 0) a.InsertAtIndex(&neun, f.einfuegen);
        if (f.loeschen != 0) a.DeleteItem(f.loeschen);
        EXPECT_EQ(Inhalt(a), f.erwartet) << f.name;
    }
}

TEST(TArray, SucheDoubleGivesPositionOrNegativeInsertionPlace) {
    struct Fall {
        std::vector<double> keys;
        bool mitToleranz;
        double wert;
        int erwartet;
    };
    const Fall faelle[] = {
        {{1, 2, 3}, false, 2.0, 2},  {{1, 2, 3}, false, 0.5, -1},  {{1, 2, 3}, false, 1.5, -2},
        {{1, 2, 3}, false, 2.5, -3}, {{1, 2, 3}, false, 3.5, -4},  {{}, false, 1.0, -1},
        {{1, 2, 3}, true, 2.05, 2},  {{1, 2, 3}, false, 2.05, -3}, {{1, 2, 3}, false, 1.0, 1},
        {{1, 2, 3}, false, 3.0, 3},  {{5}, false, 4.0, -1},        {{5}, false, 6.0, -2},
        {{5}, false, 5.0, 1},        {{1, 2}, false, 1.5, -2},     {{1, 2}, false, 3.0, -3},
        {{1, 2, 3}, true, 0.95, 1},  {{1, 2, 3}, true, 3.09, 3},   {{1, 2, 3}, true, 3.11, -4},
    };
    for (const auto& f : faelle) {
        TArray a = IndexAus(f.keys);
        EXPECT_EQ(a.SucheDouble(f.mitToleranz, f.wert, 0.1), f.erwartet)
            << "Wert " << f.wert << " on " << f.keys.size() << " keys";
    }
}

TEST(TArray, SucheDoubleAgreesWithALinearScanOnRandomKeys) {
    std::mt19937 zufall(4711);
    for (int runde = 0; runde < 200; ++runde) {
        const int n = static_cast<int>(zufall() % 40);
        std::vector<double> keys;
        for (int i = 0; i < n; ++i) keys.push_back(static_cast<double>(zufall() % 30));
        std::sort(keys.begin(), keys.end());
        TArray a = IndexAus(keys);
        for (double wert = -1; wert <= 31; wert += 0.5) {
            const int r = a.SucheDouble(false, wert);
            if (r > 0) {
                EXPECT_EQ(keys[static_cast<std::size_t>(r - 1)], wert);
            } else {
                const auto unter = std::lower_bound(keys.begin(), keys.end(), wert) - keys.begin();
                ASSERT_EQ(-r, unter + 1) << "Wert " << wert;
                // No equal key exists when the result is negative.
                EXPECT_FALSE(std::binary_search(keys.begin(), keys.end(), wert));
            }
        }
    }
}

TEST(TArray, SucheIntegerSearchesTheSecondField) {
    struct Eintrag {
        std::int32_t Vektor, Pkt, Rest;
    };
    TArray a(sizeof(Eintrag), 3);
    for (std::int32_t pkt : {2, 4, 4, 8, 10}) a.Add(Eintrag{100 + pkt, pkt, -7});
    EXPECT_EQ(a.SucheInteger(8), 4);
    EXPECT_EQ(a.Get<Eintrag>(a.SucheInteger(4)).Pkt, 4);
    EXPECT_EQ(a.SucheInteger(1), -1);
    EXPECT_EQ(a.SucheInteger(5), -4);
    EXPECT_EQ(a.SucheInteger(11), -6);
    TArray leer(sizeof(Eintrag), 3);
    EXPECT_EQ(leer.SucheInteger(1), -1);
}

TEST(TArray, SortiereOrdersByRechtsThenIndexThenFolge) {
    TArray a(sizeof(TRechtsIndexEintrag), 2);
    const TRechtsIndexEintrag eintraege[] = {{5, 2.0, 0}, {3, 1.0, 0},  {9, 2.0, 0},
                                             {1, 2.0, 0}, {4, -1.0, 0}, {2, 1.0, 0}};
    for (const auto& e : eintraege) a.Add(e);
    a.Sortiere(true);
    const std::int32_t indexErwartet[] = {4, 2, 3, 1, 5, 9};
    const std::int32_t folgeErwartet[] = {5, 6, 2, 4, 1, 3};
    for (int i = 1; i <= 6; ++i) {
        const auto e = a.Get<TRechtsIndexEintrag>(i);
        EXPECT_EQ(e.Index, indexErwartet[i - 1]) << i;
        EXPECT_EQ(e.Folge, folgeErwartet[i - 1]) << i;
    }
    // Without numbering Folge decides between equal (Rechts, Index).
    TArray b(sizeof(TRechtsIndexEintrag), 2);
    b.Add(TRechtsIndexEintrag{1, 0.0, 7});
    b.Add(TRechtsIndexEintrag{1, 0.0, 3});
    b.Sortiere(false);
    EXPECT_EQ(b.Get<TRechtsIndexEintrag>(1).Folge, 3);
}

TEST(TArrayWithString, RecordsAndTextsStayInStep) {
    TArrayWithString a(sizeof(Satz), 2);
    Satz s{1, 0};
    a.Insert(&s, "eins");
    s.A = 3;
    a.Insert(&s, "drei");
    s.A = 2;
    a.InsertAtIndex(&s, "zwei", 2);
    // Beyond NumItems + 1 the record is appended and so is its text.
    s.A = 4;
    a.InsertAtIndex(&s, "vier", 10);
    s.A = 0;
    a.InsertAtIndex(&s, "null", 0); // ignored, like the record
    ASSERT_EQ(a.NumItems(), 4);
    for (int i = 1; i <= 4; ++i) {
        std::string text;
        a.GetItem(&s, text, i);
        EXPECT_EQ(s.A, i);
        EXPECT_EQ(text, (std::vector<std::string>{"eins", "zwei", "drei", "vier"})[i - 1]);
    }
    a.DeleteItem(2);
    EXPECT_EQ(a.Text(2), "drei");
    s.A = 33;
    a.SetItem(&s, "dreiunddreissig", 2);
    EXPECT_EQ(a.Get<Satz>(2).A, 33);
    EXPECT_EQ(a.Text(2), "dreiunddreissig");
    // Virtual dispatch through the base reaches the text-keeping delete.
    TArray& basis = a;
    basis.DeleteItem(1);
    EXPECT_EQ(a.Text(1), "dreiunddreissig");
    ErwarteIndexFehler([&] { a.DeleteItem(3); });
    ErwarteIndexFehler([&] { a.Text(3); });
    EXPECT_EQ(a.NumItems(), 2);
}

// The easting index must behave exactly like a sorted TArray of index entries.
TEST(TRechtsIndex, BehavesLikeASortedRecordArray) {
    std::mt19937 zufall(12345);
    TArray flach(sizeof(TRechtsIndexEintrag), 7);
    TRechtsIndex index(7);
    int naechster = 0;
    for (int schritt = 0; schritt < 6000; ++schritt) {
        const unsigned art = zufall() % 20;
        const int n = flach.NumItems();
        if (art < 14 || n == 0) {
            // Keys from a small range, so that equal keys are common.
            const TRechtsIndexEintrag e{++naechster, static_cast<double>(zufall() % 500) / 4, 0};
            const int pos = std::abs(flach.SucheDouble(false, e.Rechts));
            ASSERT_EQ(std::abs(index.SucheDouble(false, e.Rechts)), pos);
            flach.InsertAtIndex(&e, pos);
            index.InsertAtIndex(e, pos);
        } else if (art < 18) {
            const int pos = 1 + static_cast<int>(zufall() % static_cast<unsigned>(n));
            flach.DeleteItem(pos);
            index.DeleteItem(pos);
        } else if (art < 19) {
            const int pos = 1 + static_cast<int>(zufall() % static_cast<unsigned>(n));
            auto e = flach.Get<TRechtsIndexEintrag>(pos);
            e.Folge = schritt;
            flach.SetItem(&e, pos);
            index.SetItem(e, pos);
        } else if (schritt % 7 == 0) {
            flach.Sortiere(true);
            index.Sortiere(true);
        }
        ASSERT_EQ(index.NumItems(), flach.NumItems());
        const double wert = static_cast<double>(zufall() % 520) / 4;
        ASSERT_EQ(index.SucheDouble(true, wert, 0.3), flach.SucheDouble(true, wert, 0.3));
        ASSERT_EQ(index.SucheDouble(false, wert), flach.SucheDouble(false, wert));
        int unter = -2;
        ASSERT_EQ(index.SucheDoubleUnter(wert, unter), flach.SucheDouble(false, wert));
        if (index.Sortiert()) {
            int erwartet = 0;
            while (erwartet < flach.NumItems() &&
                   flach.Get<TRechtsIndexEintrag>(erwartet + 1).Rechts < wert)
                ++erwartet;
            ASSERT_EQ(unter, erwartet);
        }
    }
    // Entries put anywhere, out of order, and a key that compares with nothing:
    // the searches still probe exactly like the record array.
    for (int schritt = 0; schritt < 300; ++schritt) {
        const double key = schritt == 150 ? std::nan("") : static_cast<double>(zufall() % 500) / 4;
        const TRechtsIndexEintrag e{++naechster, key, 0};
        const int pos =
            1 + static_cast<int>(zufall() % static_cast<unsigned>(flach.NumItems() + 1));
        flach.InsertAtIndex(&e, pos);
        index.InsertAtIndex(e, pos);
        const double wert = static_cast<double>(zufall() % 520) / 4;
        ASSERT_EQ(index.SucheDouble(true, wert, 0.3), flach.SucheDouble(true, wert, 0.3));
        ASSERT_EQ(index.SucheDouble(false, wert), flach.SucheDouble(false, wert));
    }
    for (int i = 1; i <= flach.NumItems(); ++i) {
        const auto a = flach.Get<TRechtsIndexEintrag>(i);
        const auto b = index.GetItem(i);
        ASSERT_EQ(a.Index, b.Index);
        ASSERT_TRUE(a.Rechts == b.Rechts || (std::isnan(a.Rechts) && std::isnan(b.Rechts)));
        ASSERT_EQ(a.Folge, b.Folge);
    }
    ErwarteIndexFehler([&] { index.GetItem(0); });
    ErwarteIndexFehler([&] { index.DeleteItem(index.NumItems() + 1); });
    index.Clear();
    EXPECT_EQ(index.NumItems(), 0);
    EXPECT_EQ(index.SucheDouble(false, 1), -1);
}

// Whole blocks emptied by deletions in a row and filled again by insertions that
// split blocks: the storage of emptied blocks is reused, and every entry, search
// and position still matches the record array.
TEST(TRechtsIndex, BlocksEmptiedAndRefilledKeepTheOrder) {
    std::mt19937 zufall(777);
    TArray flach(sizeof(TRechtsIndexEintrag), 64);
    TRechtsIndex index(64);
    int naechster = 0;
    auto fuegeEin = [&](int anzahl, unsigned spanne) {
        for (int k = 0; k < anzahl; ++k) {
            const TRechtsIndexEintrag e{++naechster, static_cast<double>(zufall() % spanne) / 2, 0};
            const int pos = std::abs(flach.SucheDouble(false, e.Rechts));
            flach.InsertAtIndex(&e, pos);
            index.InsertAtIndex(e, pos);
        }
    };
    auto vergleiche = [&] {
        ASSERT_EQ(index.NumItems(), flach.NumItems());
        for (int i = 1; i <= flach.NumItems(); ++i) {
            const auto a = flach.Get<TRechtsIndexEintrag>(i);
            const auto b = index.GetItem(i);
            ASSERT_EQ(a.Index, b.Index) << i;
            ASSERT_EQ(a.Rechts, b.Rechts) << i;
        }
        for (unsigned w = 0; w <= 1000; w += 7) {
            const double wert = static_cast<double>(w) / 2;
            int unter = -2;
            ASSERT_EQ(index.SucheDoubleUnter(wert, unter), flach.SucheDouble(false, wert));
            ASSERT_EQ(index.SucheDouble(true, wert, 1.0), flach.SucheDouble(true, wert, 1.0));
        }
    };
    for (int runde = 0; runde < 3; ++runde) {
        fuegeEin(4000, 1000);
        vergleiche();
        // Delete a long stretch from the middle, then the front: many blocks run empty.
        const int von = flach.NumItems() / 3;
        for (int k = 0; k < flach.NumItems() / 2; ++k) {
            flach.DeleteItem(von);
            index.DeleteItem(von);
        }
        for (int k = 0; k < 600 && flach.NumItems() > 1; ++k) {
            flach.DeleteItem(1);
            index.DeleteItem(1);
        }
        vergleiche();
    }
    // Down to nothing and up again.
    while (flach.NumItems() > 0) {
        const int pos = 1 + static_cast<int>(zufall() % static_cast<unsigned>(flach.NumItems()));
        flach.DeleteItem(pos);
        index.DeleteItem(pos);
    }
    vergleiche();
    fuegeEin(3000, 200);
    vergleiche();
}

// Enough entries for hundreds of blocks in many groups: splits everywhere, long
// stretches of blocks emptied, one very long run of a key and a sort in between.
// Every position and search still matches a plain sorted model.
TEST(TRechtsIndex, PositionsAcrossManyBlocksMatchASortedModel) {
    std::mt19937 zufall(4242);
    TRechtsIndex index(64);
    std::vector<TRechtsIndexEintrag> modell;
    int naechster = 0;
    auto unterIm = [&](double w) {
        return static_cast<int>(std::partition_point(modell.begin(), modell.end(),
                                                     [&](const auto& e) { return e.Rechts < w; }) -
                                modell.begin());
    };
    auto gleichIm = [&](double w) {
        return static_cast<int>(std::partition_point(modell.begin(), modell.end(),
                                                     [&](const auto& e) { return e.Rechts <= w; }) -
                                modell.begin()) -
               unterIm(w);
    };
    auto fuegeEin = [&](int anzahl, auto&& schluessel) {
        for (int k = 0; k < anzahl; ++k) {
            const TRechtsIndexEintrag e{++naechster, schluessel(), 0};
            const int n = static_cast<int>(modell.size());
            const int pos = std::abs(BisektionsPosition(n, unterIm(e.Rechts), gleichIm(e.Rechts)));
            ASSERT_EQ(std::abs(index.SucheDouble(false, e.Rechts)), pos);
            index.InsertAtIndex(e, pos);
            modell.insert(modell.begin() + (pos - 1), e);
        }
    };
    auto loesche = [&](int pos) {
        index.DeleteItem(pos);
        modell.erase(modell.begin() + (pos - 1));
    };
    auto vergleiche = [&] {
        ASSERT_EQ(index.NumItems(), static_cast<int>(modell.size()));
        for (int i = 1; i <= index.NumItems(); ++i) {
            const auto e = index.GetItem(i);
            ASSERT_EQ(e.Index, modell[static_cast<std::size_t>(i - 1)].Index) << i;
            ASSERT_EQ(e.Folge, modell[static_cast<std::size_t>(i - 1)].Folge) << i;
        }
        for (unsigned w = 0; w <= 5000; w += 37) {
            const double wert = static_cast<double>(w) / 2;
            int unter = -2;
            ASSERT_EQ(index.SucheDoubleUnter(wert, unter),
                      BisektionsPosition(index.NumItems(), unterIm(wert), gleichIm(wert)));
            ASSERT_EQ(unter, unterIm(wert)) << wert;
        }
    };
    auto streuung = [&] { return static_cast<double>(zufall() % 5000) / 2; };
    fuegeEin(12000, streuung);
    vergleiche();
    // A long stretch from the middle, then entries anywhere.
    for (int k = 0; k < 4000; ++k) loesche(static_cast<int>(modell.size()) / 3);
    for (int k = 0; k < 1000; ++k)
        loesche(1 + static_cast<int>(zufall() % static_cast<unsigned>(modell.size())));
    vergleiche();
    // A third of the new entries share one key: a run over many blocks.
    fuegeEin(5000, [&] { return zufall() % 3 == 0 ? 700.0 : streuung(); });
    vergleiche();
    index.Sortiere(true);
    for (std::size_t i = 0; i < modell.size(); ++i) modell[i].Folge = static_cast<int>(i) + 1;
    std::sort(modell.begin(), modell.end(), [](const auto& a, const auto& b) {
        return a.Rechts < b.Rechts || (a.Rechts == b.Rechts && a.Index < b.Index);
    });
    vergleiche();
    // Keys moved in place, staying in order: searches for them see the new keys.
    for (int k = 0; k < 1500; ++k) {
        const int pos = 2 + static_cast<int>(zufall() % static_cast<unsigned>(modell.size() - 1));
        auto& e = modell[static_cast<std::size_t>(pos - 1)];
        const double neu = (modell[static_cast<std::size_t>(pos - 2)].Rechts + e.Rechts) / 2;
        e.Rechts = neu;
        index.SetItem(e, pos);
        ASSERT_TRUE(index.Sortiert());
        int unter = -2;
        ASSERT_EQ(index.SucheDoubleUnter(neu, unter),
                  BisektionsPosition(index.NumItems(), unterIm(neu), gleichIm(neu)));
        ASSERT_EQ(unter, unterIm(neu));
    }
    vergleiche();
    fuegeEin(2500, streuung);
    for (int k = 0; k < 1500; ++k) loesche(static_cast<int>(modell.size()));
    vergleiche();
}

// A search after Vormerken of the same value reuses the block found there, unless
// the entries changed in between; the results stay those of the record array.
TEST(TRechtsIndex, SearchAfterVormerkenMatchesTheRecordArray) {
    std::mt19937 zufall(99);
    TArray flach(sizeof(TRechtsIndexEintrag), 32);
    TRechtsIndex index(32);
    int naechster = 0;
    for (int schritt = 0; schritt < 8000; ++schritt) {
        const double wert = static_cast<double>(zufall() % 700) / 2;
        index.Vormerken(wert);
        const unsigned art = zufall() % 8;
        const int n = flach.NumItems();
        if (art < 4 || n == 0) {
            // Inserted between the hint and the search: the hint must not be used.
            const TRechtsIndexEintrag e{++naechster, static_cast<double>(zufall() % 700) / 2, 0};
            const int pos = std::abs(flach.SucheDouble(false, e.Rechts));
            flach.InsertAtIndex(&e, pos);
            index.InsertAtIndex(e, pos);
        } else if (art == 4) {
            const int pos = 1 + static_cast<int>(zufall() % static_cast<unsigned>(n));
            flach.DeleteItem(pos);
            index.DeleteItem(pos);
        }
        int unter = -2;
        ASSERT_EQ(index.SucheDoubleUnter(wert, unter), flach.SucheDouble(false, wert)) << schritt;
        int erwartet = 0;
        while (erwartet < flach.NumItems() &&
               flach.Get<TRechtsIndexEintrag>(erwartet + 1).Rechts < wert)
            ++erwartet;
        ASSERT_EQ(unter, erwartet) << schritt;
    }
}

// An insertion right after a search starts from the place the search found; here
// the insertion goes anywhere in the run of its key (long runs included) or after a
// search for another value, and the entries must stay those of the record array.
TEST(TRechtsIndex, InsertionsAfterSearchesGoToTheirPositions) {
    std::mt19937 zufall(777);
    TArray flach(sizeof(TRechtsIndexEintrag), 7);
    TRechtsIndex index(7);
    for (int i = 1; i <= 5000; ++i) {
        // A few keys get long runs, spread over many blocks.
        const double key = zufall() % 4 == 0 ? 7.0 : static_cast<double>(zufall() % 300);
        int unter = 0;
        const int pos = std::abs(index.SucheDoubleUnter(key, unter));
        ASSERT_EQ(pos, std::abs(flach.SucheDouble(false, key)));
        int gleich = 0;
        while (unter + gleich < flach.NumItems() &&
               flach.Get<TRechtsIndexEintrag>(unter + gleich + 1).Rechts == key)
            ++gleich;
        int ziel = unter + 1 + static_cast<int>(zufall() % static_cast<unsigned>(gleich + 1));
        if (i % 5 == 0) {
            // Another search in between: the place it found must not be used for ziel.
            (void)index.SucheDouble(false, static_cast<double>(zufall() % 300));
        } else if (i % 7 == 0) {
            ziel = pos;
        }
        const TRechtsIndexEintrag e{i, key, 0};
        flach.InsertAtIndex(&e, ziel);
        index.InsertAtIndex(e, ziel);
        ASSERT_TRUE(index.Sortiert());
    }
    for (int i = 1; i <= flach.NumItems(); ++i)
        ASSERT_EQ(index.GetItem(i).Index, flach.Get<TRechtsIndexEintrag>(i).Index) << i;
}

// Runs of one key from just past the short walk to many blocks long (as whole
// columns of a grid): the searches must find the run's end wherever it lies, in
// the block where the walk stopped, a few blocks on or far beyond.
TEST(TRechtsIndex, LongRunsOfOneKeyEndWhereTheRecordArraySaysSo) {
    for (const int lauf : {17, 130, 300, 1100, 2600, 6000}) {
        TArray flach(sizeof(TRechtsIndexEintrag), 7);
        TRechtsIndex index(7);
        std::mt19937 zufall(static_cast<unsigned>(lauf));
        int naechster = 0;
        // Keys 1, 2 and 3 in random order, 2 making up the long run; inserted where
        // the search puts them, so blocks split as during insertion.
        std::vector<double> keys(static_cast<std::size_t>(lauf), 2.0);
        for (int i = 0; i < 300; ++i) keys.push_back(i % 2 == 0 ? 1.0 : 3.0);
        std::shuffle(keys.begin(), keys.end(), zufall);
        for (const double k : keys) {
            const TRechtsIndexEintrag e{++naechster, k, 0};
            int unter = 0;
            const int pos = std::abs(index.SucheDoubleUnter(k, unter));
            ASSERT_EQ(pos, std::abs(flach.SucheDouble(false, k)));
            flach.InsertAtIndex(&e, pos);
            index.InsertAtIndex(e, pos);
        }
        for (const double wert : {0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5}) {
            SCOPED_TRACE(testing::Message() << "run " << lauf << ", value " << wert);
            EXPECT_EQ(index.SucheDouble(false, wert), flach.SucheDouble(false, wert));
            EXPECT_EQ(index.SucheDouble(true, wert, 0.5), flach.SucheDouble(true, wert, 0.5));
            int unter = -2;
            EXPECT_EQ(index.SucheDoubleUnter(wert, unter), flach.SucheDouble(false, wert));
            EXPECT_EQ(unter,
                      std::count_if(keys.begin(), keys.end(), [&](double k) { return k < wert; }));
        }
        // After sorting the blocks are half full: the run spans other blocks.
        flach.Sortiere(true);
        index.Sortiere(true);
        for (const double wert : {1.0, 2.0, 3.0}) {
            SCOPED_TRACE(testing::Message() << "sorted, run " << lauf << ", value " << wert);
            EXPECT_EQ(index.SucheDouble(false, wert), flach.SucheDouble(false, wert));
            int unter = -2;
            EXPECT_EQ(index.SucheDoubleUnter(wert, unter), flach.SucheDouble(false, wert));
        }
    }
}

TEST(TStrukturArray, ResultListIsReusedWithoutShrinking) {
    TStrukturArray s(sizeof(Satz), 10);
    EXPECT_EQ(s.ArrayGr(), 0);
    EXPECT_EQ(s.RechtsMin(), 999999999.0);
    EXPECT_EQ(s.HochMax(), -999999999.0);
    for (int i : {11, 12, 13, 14, 15}) s.InsertErgebnisItem(i);
    s.LoescheErgebnisArray();
    s.InsertErgebnisItem(21);
    s.InsertErgebnisItem(22);
    EXPECT_EQ(s.ErgebnisAnzahl(), 2);
    EXPECT_EQ(s.GetErgebnisItem(1), 21);
    EXPECT_EQ(s.GetErgebnisItem(2), 22);
    EXPECT_EQ(s.GetErgebnisItem(3), -1);
    EXPECT_TRUE(s.SucheErgebnisItem(22));
    // Entries of the earlier, longer search are no results any more.
    EXPECT_FALSE(s.SucheErgebnisItem(14));
    ErwarteIndexFehler([&] { s.GetErgebnisItem(0); });

    s.SetRechtsMin(1);
    s.Clear();
    EXPECT_EQ(s.ErgebnisAnzahl(), 0);
    EXPECT_EQ(s.RechtsMin(), 999999999.0);
}
