#pragma once
// Text helpers for UTF-8 strings. Case folding covers ASCII and the Latin-1
// letters (Ä Ö Ü ä ö ü ß stay what a German user expects); other code points
// are compared as they are.
#include <string>
#include <string_view>
#include <vector>

namespace kv {

std::string UpperCase(std::string_view s);
// A byte of plain ASCII folded as UpperCase folds it: a..z to A..Z, every other byte as it is.
constexpr char32_t UpperAscii(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char32_t>(c - 32) : c;
}
std::string LowerCase(std::string_view s);
// Compares without regard to letter case.
bool SameText(std::string_view a, std::string_view b);
// <0, 0, >0 like strcmp, without regard to letter case (by folded code points).
int CompareText(std::string_view a, std::string_view b);
std::string Trim(std::string_view s);
std::vector<std::string> Split(std::string_view s, char sep);
bool StartsWithText(std::string_view s, std::string_view prefix);
// Encodes/decodes one code point; Decode advances `pos` and yields U+FFFD on bad bytes.
void AppendUtf8(std::string& out, char32_t cp);
char32_t DecodeUtf8(std::string_view s, size_t& pos);

} // namespace kv
