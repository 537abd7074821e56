/*
 * Reads a parcel list line by line into entries and problem records without stopping at a bad
 * line. Each line is converted to UTF-8, trimmed, and split at a separator chosen for that line
 * alone. The first content line may be a header that picks the community and number columns for
 * all later lines. MarkDuplicates runs afterwards on the finished list and needs a caller-supplied
 * community key, so that entries written by number and by name can be compared.
 */
#include "tools/kvhost/ParcelList.h"

#include "platform/base/Text.h"

#include <algorithm>
#include <istream>
#include <map>

namespace sim::kvhost {

namespace {

// Used only to tell a header from data: any digit in the field counts, so "KG1" would not make a
// header.
bool HasDigit(const std::string& s) {
    return s.find_first_of("0123456789") != std::string::npos;
}

bool ValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length: 110xxxxx gives 2, 1110xxxx gives 3, 11110xxx
        // gives 4. A stray continuation byte (10xxxxxx) or 11111xxx gives 0 and fails the whole
        // line.
        const size_t n = c < 0x80         ? 1
                         : (c >> 5) == 6  ? 2
                         : (c >> 4) == 14 ? 3
                         : (c >> 3) == 30 ? 4
                                          : 0;
        // A sequence cut off by the end of the line also fails, so a Latin-1 line ending in a byte
        // such as 0xE9 is never taken for UTF-8.
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// A spreadsheet on a Windows desktop saves CSV in its ANSI code page: a line that is no
// UTF-8 is read as Latin-1, so "Sankt Pölten" stays what it was.
std::string AsUtf8(const std::string& s) {
    if (ValidUtf8(s)) return s;
    std::string out;
    // Each byte becomes the code point of the same value, except 0x80, which becomes U+20AC. For
    // example, byte 0xF6 becomes U+00F6, written as the two bytes C3 B6.
    for (unsigned char c : s) kv::AppendUtf8(out, c == 0x80 ? U'\u20AC' : char32_t(c));
    return out;
}

// The fields of a CSV line split at `sep`, with the quoting of RFC 4180 (a field in
// double quotes may hold the separator, "" stands for one quote). False when a quote
// is not closed.
bool SplitCsv(const std::string& line, char sep, std::vector<std::string>& fields) {
    // Starts with one empty field, so an empty line gives one field and "a;" gives two, the second
    // empty.
    fields.assign(1, {});
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        if (quoted) {
            if (ch != '"')
                fields.back() += ch;
            else if (i + 1 < line.size() && line[i + 1] == '"')
                fields.back() += '"', ++i;
            else
                quoted = false;
        } else if (ch == '"') {
            // A quote opens quoting anywhere in a field, not only at its start, and the quote
            // characters themselves are never kept.
            quoted = true;
        } else if (ch == sep) {
            fields.emplace_back();
        } else {
            fields.back() += ch;
        }
    }
    // Trimming after unquoting also removes blanks that stood inside the quotes.
    for (std::string& f : fields) f = kv::Trim(f);
    return !quoted;
}

// Blank-separated: the last word is the parcel number, everything before it the
// community (whose name may hold blanks).
std::vector<std::string> SplitBlanks(const std::string& line) {
    const size_t last = line.find_last_of(" ");
    // A line without a blank gives a single field, which the reader reports as having no parcel
    // number.
    if (last == std::string::npos) return {line};
    return {kv::Trim(line.substr(0, last)), kv::Trim(line.substr(last + 1))};
}

bool IsParcelNumber(const std::string& s) {
    // Accepted: an optional leading '.', digits, then optionally '/' and digits, and nothing more.
    // "35", "35/1" and ".12" pass; "35/", "./1" and "35a" fail.
    size_t i = s.size() > 0 && s[0] == '.' ? 1 : 0;
    auto digits = [&] {
        const size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        return i > from;
    };
    if (!digits()) return false;
    if (i < s.size() && s[i] == '/') {
        ++i;
        if (!digits()) return false;
    }
    return i == s.size();
}

bool NamesColumn(const std::string& cell, std::initializer_list<const char*> names) {
    std::string c;
    // Case, blanks, hyphens, underscores and dots are ignored, so "KG-Nr." and "kg nr" both become
    // "kgnr".
    for (char ch : kv::LowerCase(cell))
        if (ch != ' ' && ch != '-' && ch != '_' && ch != '.') c += ch;
    for (const char* n : names)
        if (c == n) return true;
    return false;
}

} // namespace

ParcelList ReadParcelList(std::istream& in) {
    ParcelList list;
    // Used by every line unless a header names both columns: the community is in the first field
    // and the number in the second.
    int kgColumn = 0, numberColumn = 1;
    bool named = false; // the header named the two columns: further columns are allowed
    bool content = false;
    std::string raw;
    for (int lineNo = 1; std::getline(in, raw); ++lineNo) {
        // The byte order mark is stripped only from the first line, before the UTF-8 check sees
        // it.
        if (lineNo == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
        // getline keeps the CR of a CR LF ending; it must go before trimming and splitting.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const std::string line = kv::Trim(AsUtf8(raw));
        // Blank and '#' lines are skipped before the content flag is set, so a header may follow
        // comments.
        if (line.empty() || line[0] == '#') continue;
        auto problem = [&](const std::string& why) {
            list.Malformed.push_back({lineNo, line, why});
        };

        std::vector<std::string> fields;
        // The separator is chosen per line by precedence: ';' over tab over ',' over blank.
        // "Steindorf;35,2" splits at ';' only, so "35,2" later fails the number check.
        const char sep = line.find(';') != std::string::npos    ? ';'
                         : line.find('\t') != std::string::npos ? '\t'
                         : line.find(',') != std::string::npos  ? ','
                                                                : ' ';
        if (sep == ' ') {
            fields = SplitBlanks(line);
        } else if (!SplitCsv(line, sep, fields)) {
            problem("a quote is not closed");
            continue;
        }
        while (fields.size() > 1 && fields.back().empty()) fields.pop_back();

        // Only the first content line can be a header, and the flag is set even when that line
        // turns out to be one.
        const bool first = !content;
        content = true;
        // A parcel number always has a digit: a first line whose second field has none
        // is the header.
        if (first && fields.size() >= 2 && !HasDigit(fields[1])) {
            list.HeaderLine = lineNo;
            int kg = -1, number = -1;
            for (size_t i = 0; i < fields.size(); ++i) {
                if (kg < 0 && NamesColumn(fields[i], {"kg", "kgnr", "kgnummer", "katastralgemeinde",
                                                      "kgname", "gemeinde"}))
                    kg = static_cast<int>(i);
                else if (number < 0 &&
                         NamesColumn(fields[i], {"gst", "gstnr", "gstnummer", "grundstück",
                                                 "grundstücksnummer", "grundstuecksnummer",
                                                 "nummer", "parzelle", "parcel", "number"}))
                    number = static_cast<int>(i);
            }
            // Only a header naming both columns allows extra fields. A two-field header that names
            // nothing is skipped silently and keeps the defaults.
            if (kg >= 0 && number >= 0) {
                kgColumn = kg, numberColumn = number, named = true;
            } else if (fields.size() != 2) {
                problem("the header names no KG and GST column; the lines below must hold "
                        "the two fields only");
            }
            // The header line is consumed even when it is reported, so it never reaches the entry
            // checks.
            continue;
        }

        // The fields needed reach the highest named column. A header whose GST column has index 3
        // requires at least four fields on each line.
        const size_t needed = static_cast<size_t>(std::max(kgColumn, numberColumn)) + 1;
        if (fields.size() < needed || fields.size() == 1) {
            problem(fields.size() == 1 ? "no parcel number (a line holds KG and parcel number)"
                                       : "too few fields for the columns of the header");
            continue;
        }
        if (!named && fields.size() > 2) {
            problem("more than two fields (a line holds KG and parcel number)");
            continue;
        }
        ParcelListEntry e{lineNo, fields[static_cast<size_t>(kgColumn)],
                          fields[static_cast<size_t>(numberColumn)], 0};
        if (e.Kg.empty()) {
            problem("no cadastral community");
        } else if (e.Number.empty()) {
            problem("no parcel number");
        } else if (e.Number.find_first_of("*?%_") != std::string::npos) {
            problem("\"" + e.Number + "\" is a pattern; a list names parcels");
        } else if (!IsParcelNumber(e.Number)) {
            problem("\"" + e.Number + "\" is no parcel number (such as 35, 35/1 or .12)");
        } else {
            list.Entries.push_back(std::move(e));
        }
    }
    return list;
}

void MarkDuplicates(ParcelList& list,
                    const std::function<std::string(const std::string&)>& community) {
    // Keyed by the community key and the number as written, mapped to the line of the first
    // occurrence. "35/1" and "35/01" are different keys.
    std::map<std::pair<std::string, std::string>, int> first;
    for (ParcelListEntry& e : list.Entries) {
        auto [at, added] = first.emplace(std::pair(community(e.Kg), e.Number), e.Line);
        // emplace keeps the existing pair, so every repeat points at the first line, not at the
        // previous repeat. 0 marks a first occurrence because lines start at 1.
        e.DuplicateOf = added ? 0 : at->second;
    }
}

} // namespace sim::kvhost
