/*
 * Base for the WKT readers: derived readers call its protected steps, each skipping blanks and
 * then advancing the shared offset pos; faults throw Error with a 1-based column.
 */
#pragma once
// The scanner that the WKT readers share: blanks, single characters, keywords
// (upper-cased) and errors that name the column where reading stopped.
#include "platform/base/Error.h"

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

class TWktLeser {
protected:
    explicit TWktLeser(std::string_view text) : t(text) {}

    [[noreturn]] void Fehler(const std::string& was) const {
        // Column is pos plus one: a fault at the first character reads column 1.
        throw Error(was + " at column " + std::to_string(pos + 1));
    }
    void Leer() {
        while (pos < t.size() &&
               (t[pos] == ' ' || t[pos] == '\t' || t[pos] == '\r' || t[pos] == '\n'))
            ++pos;
    }
    std::size_t Position() {
        Leer();
        return pos;
    }
    bool Zeichen(char c) {
        Leer();
        // On a mismatch pos stays past the blanks, so another test sees the same character.
        if (pos < t.size() && t[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    void Erwarte(char c) {
        if (Zeichen(c)) return;
        if (pos >= t.size()) Fehler(std::string("expected '") + c + "' but the text ends");
        Fehler(std::string("expected '") + c + "'");
    }
    std::string Wort() {
        Leer();
        std::string w;
        // Letters only: "circularString(" gives "CIRCULARSTRING"; no letter gives an empty word.
        while (pos < t.size() && std::isalpha(static_cast<unsigned char>(t[pos])))
            w += static_cast<char>(std::toupper(static_cast<unsigned char>(t[pos++])));
        return w;
    }
    // Nothing but blanks may follow.
    void Ende() {
        Leer();
        if (pos < t.size()) Fehler("unexpected text after the geometry");
    }

    // A view: the text must outlive the reader.
    std::string_view t;
    std::size_t pos = 0;
};

} // namespace kv
