#include "platform/base/ParcelOrder.h"

#include "platform/base/Text.h"

namespace kv {

namespace {

bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

std::string_view Blankless(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The run of digits or of other characters at the start of `s`, taken off it.
std::string_view TakeRun(std::string_view& s) {
    size_t n = 1;
    const bool digits = IsDigit(s[0]);
    while (n < s.size() && IsDigit(s[n]) == digits) ++n;
    std::string_view run = s.substr(0, n);
    s.remove_prefix(n);
    return run;
}

// Two runs of digits by value: without their leading zeros, the longer is larger, and
// runs of one length compare as text.
int CompareDigits(std::string_view a, std::string_view b) {
    while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
    while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0;
}

} // namespace

int CompareParcelNumbers(std::string_view a, std::string_view b) {
    const std::string_view wholeA = Blankless(a), wholeB = Blankless(b);
    std::string_view x = wholeA, y = wholeB;
    while (!x.empty() && !y.empty()) {
        const std::string_view rx = TakeRun(x), ry = TakeRun(y);
        const bool dx = IsDigit(rx[0]), dy = IsDigit(ry[0]);
        int c = 0;
        if (dx && dy)
            c = CompareDigits(rx, ry);
        else if (dx != dy)
            // A sign against a number: where the sign stands beside the digits in plain text.
            c = dx ? (ry[0] < '0' ? 1 : -1) : (rx[0] < '0' ? -1 : 1);
        else
            c = CompareText(rx, ry);
        if (c != 0) return c < 0 ? -1 : 1;
    }
    if (x.empty() != y.empty()) return x.empty() ? -1 : 1;
    const int c = wholeA.compare(wholeB);
    return c < 0 ? -1 : c > 0;
}

} // namespace kv
