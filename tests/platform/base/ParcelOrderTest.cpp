// Natural order of parcel numbers: numbers by value, sub-numbers after their main number.
#include "platform/base/ParcelOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(ParcelOrder, PairsOfTrickyNumbers) {
    struct Case {
        const char* Smaller;
        const char* Larger;
    } cases[] = {
        {"2", "10"},       // by value, not as text
        {"99", "985"},     // storage order of a large community had "985" first
        {"10", "10/1"},    // the main number before its sub-numbers
        {"10/1", "10/2"},  //
        {"10/2", "10/10"}, // sub-numbers by value too
        {"10/10", "11"},   // all of 10 before 11
        {"9/99", "10"},    //
        {".5", "5"},       // building parcels before land parcels of one number
        {".5", ".12"},     // and among themselves by value
        {".999", "1"},     //
        {"10/1", "10a"},   // '/' stands before letters, as in plain text
        {"10a", "10b"},    //
        {"10A", "10b"},    // letters without regard to case
        {"10", "10a"},     //
        {"123456789012345678901", "123456789012345678902"}, // longer than 64 bits
        {"99999999999999999999", "100000000000000000000"},  //
        {"010", "10"}, // equal by value: the bytes decide, so the order is strict
        {"", "1"},     // an empty text first
    };
    for (const Case& c : cases) {
        EXPECT_LT(kv::CompareParcelNumbers(c.Smaller, c.Larger), 0)
            << c.Smaller << " < " << c.Larger;
        EXPECT_GT(kv::CompareParcelNumbers(c.Larger, c.Smaller), 0)
            << c.Larger << " > " << c.Smaller;
    }
    EXPECT_EQ(kv::CompareParcelNumbers("10/1", "10/1"), 0);
    EXPECT_EQ(kv::CompareParcelNumbers(" 10/1\t", "10/1"), 0); // blanks around do not count
}

TEST(ParcelOrder, SortsAShuffledListIntoTheOneOrder) {
    const std::vector<std::string> expected = {".1",    ".2",    ".10", "1",   "2",    "2/1",
                                               "2/2",   "2/10",  "9",   "10",  "10/1", "10/2",
                                               "10/10", "10/11", "99",  "985", "1000"};
    std::vector<std::string> list = expected;
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::shuffle(list.begin(), list.end(), random);
        std::sort(list.begin(), list.end(), kv::ParcelNumberLess{});
        ASSERT_EQ(list, expected);
    }
}

} // namespace
