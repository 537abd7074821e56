#pragma once
// Globally unique identifiers of classes, interfaces and type libraries,
// written as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
//
// A Guid can be made at compile time from its text, which is how interfaces
// carry their identifier (see Unknown.h):
//     static constexpr ole::Guid IID{"{D8172C2C-6296-11D1-BC6B-080036D10B03}"};
// A malformed text is a compile error there, and an ole::ComError
// (CO_E_CLASSSTRING) when parsed at run time with Guid::Parse.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ole {

[[noreturn]] void ThrowBadGuidText(std::string_view text);

struct Guid {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::array<std::uint8_t, 8> Data4{};

    constexpr Guid() = default;
    // Text with braces; letters in either case. Throws on anything else.
    constexpr explicit Guid(std::string_view text) {
        if (!TryParseInto(text, *this)) ThrowBadGuidText(text);
    }

    static Guid Parse(std::string_view text) { return Guid(text); }
    static constexpr bool TryParse(std::string_view text, Guid& out) {
        return TryParseInto(text, out);
    }
    // A new random identifier.
    static Guid Create();

    // Upper-case text with braces.
    std::string ToString() const;
    constexpr bool IsNull() const { return *this == Guid(); }

    friend constexpr bool operator==(const Guid&, const Guid&) = default;
    friend constexpr bool operator<(const Guid& a, const Guid& b) {
        if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
        if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
        if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
        return a.Data4 < b.Data4;
    }

private:
    static constexpr int HexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    static constexpr bool TryParseInto(std::string_view t, Guid& g) {
        // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: 38 characters
        if (t.size() != 38 || t[0] != '{' || t[37] != '}') return false;
        if (t[9] != '-' || t[14] != '-' || t[19] != '-' || t[24] != '-') return false;
        std::uint8_t bytes[16]{};
        int n = 0;
        for (size_t i = 1; i < 37; ++i) {
            if (i == 9 || i == 14 || i == 19 || i == 24) continue;
            int hi = HexDigit(t[i]), lo = HexDigit(t[i + 1]);
            if (hi < 0 || lo < 0 || i + 1 == 9 || i + 1 == 14 || i + 1 == 19 || i + 1 == 24)
                return false;
            bytes[n++] = static_cast<std::uint8_t>(hi * 16 + lo);
            ++i;
        }
        if (n != 16) return false;
        g.Data1 = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
                  (std::uint32_t(bytes[2]) << 8) | bytes[3];
        g.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
        g.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
        for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
        return true;
    }
};

} // namespace ole
