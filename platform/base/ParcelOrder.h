#pragma once
// Natural order of parcel numbers, the one order every list of parcels is shown in (the
// search window's grid, kvhost's listings and exports): "2" before "10", "10" before
// "10/1", "10/2" before "10/10", ".5" (a building parcel) before "5".
//
// The texts are compared piece by piece, a piece being a run of digits or a run of other
// characters: runs of digits by their value (any length, no overflow), other runs without
// regard to letter case, a run of digits against another sign by that sign's place before
// or after the digits in plain text ('.' and '/' before, letters after), and a text that
// ends where the other goes on first. Texts that are equal so (e.g. "010" and "10") are
// ordered by their bytes, so the order is strict and a sort is repeatable.
#include <string_view>

namespace kv {

// <0, 0, >0 like strcmp, in natural parcel-number order; blanks around a text are ignored.
int CompareParcelNumbers(std::string_view a, std::string_view b);

// For std::sort and ordered containers.
struct ParcelNumberLess {
    bool operator()(std::string_view a, std::string_view b) const {
        return CompareParcelNumbers(a, b) < 0;
    }
};

} // namespace kv
