/*
 * Encodes and decodes UTF-8 one code point at a time, and builds on that to change letter case and
 * to compare text case-insensitively. Folding covers ASCII and the Latin-1 letters only. Bytes
 * below 0x80 are handled directly without decoding. Bytes that do not decode are kept as they are
 * when mapping. Trim and Split work on plain bytes.
 */
#include "platform/base/Text.h"

namespace kv {

void AppendUtf8(std::string& out, char32_t cp) {
    // Chooses 1 to 4 bytes by range. For example, U+00E9 gives 0xC3 0xA9.
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

char32_t DecodeUtf8(std::string_view s, size_t& pos) {
    const auto b0 = static_cast<unsigned char>(s[pos++]);
    if (b0 < 0x80) return b0;
    // A lead byte of 0x80..0xBF is a stray continuation byte: extra is -1, and only that byte is
    // consumed.
    int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
    if (extra < 0 || pos + extra > s.size()) return 0xFFFD;
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for 1, 2 or 3 extra bytes.
    // For 0xC3 0xA9 this gives (0x03 << 6) | 0x29 = 0xE9.
    char32_t cp = b0 & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        const auto b = static_cast<unsigned char>(s[pos]);
        // On a bad continuation byte, pos stays on that byte, so the next decode starts there.
        if ((b & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (b & 0x3F);
        ++pos;
    }
    return cp;
}

namespace {

char32_t FoldUpper(char32_t c) {
    if (c < 0x80) return UpperAscii(static_cast<unsigned char>(c));
    // Latin-1 lower-case letters à..þ except ÷ map 32 down; ß and ÿ stay.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    return c;
}

char32_t FoldLower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    return c;
}

template <class F> std::string Map(std::string_view s, F f) {
    std::string out;
    out.reserve(s.size());
    for (size_t pos = 0; pos < s.size();) {
        // Plain ASCII, the common case for names, maps byte by byte.
        if (const auto b = static_cast<unsigned char>(s[pos]); b < 0x80) {
            out.push_back(static_cast<char>(f(b)));
            ++pos;
            continue;
        }
        const size_t start = pos;
        const char32_t cp = DecodeUtf8(s, pos);
        // A literal U+FFFD in the input also takes this path and is copied unchanged, with the
        // same result.
        if (cp == 0xFFFD)
            out.append(s.substr(start, pos - start)); // keep undecodable bytes as they are
        else
            AppendUtf8(out, f(cp));
    }
    return out;
}

} // namespace

std::string UpperCase(std::string_view s) {
    return Map(s, FoldUpper);
}
std::string LowerCase(std::string_view s) {
    return Map(s, FoldLower);
}

int CompareText(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // Plain ASCII on both sides, the common case for names, folds byte by byte.
        const auto p = static_cast<unsigned char>(a[i]), q = static_cast<unsigned char>(b[j]);
        // If either byte is non-ASCII, both sides are decoded, because their sequences may differ
        // in length.
        if ((p | q) < 0x80) {
            const char32_t x = UpperAscii(p), y = UpperAscii(q);
            if (x != y) return x < y ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        const char32_t x = FoldUpper(DecodeUtf8(a, i));
        const char32_t y = FoldUpper(DecodeUtf8(b, j));
        // Folded code points are compared by number, so Ä (0xC4) sorts after Z.
        if (x != y) return x < y ? -1 : 1;
    }
    // When one text is a prefix of the other, the shorter one sorts first.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool SameText(std::string_view a, std::string_view b) {
    return CompareText(a, b) == 0;
}

bool StartsWithText(std::string_view s, std::string_view prefix) {
    size_t i = 0, j = 0;
    while (j < prefix.size()) {
        if (i >= s.size()) return false;
        // Indices advance separately, so a prefix matches even where folded letters take different
        // byte counts.
        if (FoldUpper(DecodeUtf8(s, i)) != FoldUpper(DecodeUtf8(prefix, j))) return false;
    }
    return true;
}

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

std::vector<std::string> Split(std::string_view s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t p = s.find(sep, start);
        // There are always separators plus one parts: "a,,b" gives "a", "", "b", and an empty text
        // gives one empty part.
        parts.emplace_back(s.substr(start, p == std::string_view::npos ? s.npos : p - start));
        if (p == std::string_view::npos) break;
        start = p + 1;
    }
    return parts;
}

} // namespace kv
