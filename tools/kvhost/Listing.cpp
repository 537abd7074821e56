/*
 * Formats one Listing as an aligned text table, as CSV or as JSON, with per-kind cell formatters
 * shared by the writers: numbers, dates and texts each have one conversion, and the decimal mark
 * is passed in. ListingOutput chooses per run whether a listing is printed at once as a table
 * among the command's lines or kept and written whole by Finish to standard output or to the --out
 * file. Finish must be called once the command has shown its listings, or kept listings are never
 * written. RegionalValue goes the other way, turning texts shown in the user's format back into
 * numbers and dates.
 */
#include "tools/kvhost/Listing.h"

#include <charconv>
#include <cstdio>
#include <ostream>
#include <sstream>

namespace sim::kvhost {

namespace {

// Characters of a UTF-8 text (continuation bytes do not count).
size_t Chars(const std::string& s) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "Größe" is 6 bytes
    // but 5 characters, keeping table columns aligned.
    size_t n = 0;
    for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
    return n;
}

// A double with a point and at most 15 significant digits, as a spreadsheet keeps them: a
// sum of areas shows as 2736.32, not with the last bits of binary noise.
std::string ShortestNumber(double value) {
    char text[64];
    // General format at 15 significant digits: 0.1 + 0.2 prints as 0.3; very large or small values
    // may take an exponent. 64 bytes always suffice, and "0" is only a fallback on failure.
    auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    return ec == std::errc{} ? std::string(text, end) : std::string("0");
}

// Swaps every point, so it is only given number texts.
std::string WithDecimalMark(std::string text, char mark) {
    for (char& ch : text)
        if (ch == '.') ch = mark;
    return text;
}

// Whole numbers as they are (no exponent, no decimals); others per `decimals`.
std::string NumberCell(const Value& v, int decimals, char mark) {
    // A column of fixed decimals shows a whole value so too (an area of 1076 as 1076,00).
    if (const auto* i = std::get_if<long long>(&v); i && decimals < 0) return std::to_string(*i);
    // Whole values with fixed decimals reach this point too: 1076 with 2 decimals and mark ','
    // becomes "1076,00". Null becomes empty and a non-number stays its text.
    double d = 0;
    if (!AsNumber(v, d)) return IsNull(v) ? std::string() : ValueToText(v);
    if (decimals < 0) return WithDecimalMark(ShortestNumber(d), mark);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, d);
    return WithDecimalMark(text, mark);
}

// Dates are ISO unless regional; a regional date whose day count is whole shows without a time,
// otherwise with one (for example a fraction of .5 adds noon).
std::string DateCell(const Value& v, bool regional) {
    if (const auto* d = std::get_if<DateValue>(&v)) {
        if (!regional) return DateToIso(*d);
        const bool midnight = d->Days == static_cast<double>(static_cast<long long>(d->Days));
        return midnight ? kv::DateToStr(d->Days) : kv::DateTimeToStr(d->Days);
    }
    return IsNull(v) ? std::string() : ValueToText(v);
}

std::string TextCell(const Value& v) {
    std::string text = IsNull(v) ? std::string() : ValueToText(v);
    return text;
}

// Quotes only when needed, meaning the text holds a quote, CR, LF or the separator; inner quotes
// are doubled, so a"b;c with ';' becomes "a""b;c".
std::string CsvField(const std::string& text, char sep) {
    if (text.find_first_of(std::string("\"\r\n") + sep) == std::string::npos) return text;
    std::string out = "\"";
    for (char ch : text) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return out + "\"";
}

// CSV takes the current regional settings here, so its separator follows the user's decimal mark.
void WriteOne(std::ostream& out, const Listing& listing, ListingFormat format) {
    switch (format) {
    case ListingFormat::Table: WriteTable(out, listing); break;
    case ListingFormat::Csv: WriteCsv(out, listing, kv::CurrentFormat()); break;
    case ListingFormat::Json: WriteJson(out, {&listing}); break;
    }
}

} // namespace

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char ch : s) {
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (ch < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", ch);
                out += esc;
            } else {
                out += static_cast<char>(ch);
            }
        }
    }
    return out + "\"";
}

// The order matters: whole numbers print exactly before the double branch, and dates become quoted
// ISO strings rather than numbers.
std::string JsonValue(const Value& v) {
    double d = 0;
    if (IsNull(v)) return "null";
    if (const auto* i = std::get_if<long long>(&v)) return std::to_string(*i);
    // JSON has no NaN: warehouse values are finite.
    if (AsNumber(v, d)) return ShortestNumber(d);
    if (std::holds_alternative<DateValue>(v)) return JsonString(DateCell(v, false));
    return JsonString(TextCell(v));
}

bool AsNumber(const Value& v, double& number) {
    // The comma expression stores the number and then yields true.
    if (const auto* i = std::get_if<long long>(&v)) return number = static_cast<double>(*i), true;
    if (const auto* d = std::get_if<double>(&v)) return number = *d, true;
    return false;
}

// An empty text is a null value for every kind; a Text column always keeps the text.
Value RegionalValue(const std::string& text, ColumnKind kind) {
    if (text.empty()) return Value{};
    if (kind == ColumnKind::Number) {
        int whole = 0;
        // Only digits and '-' are tried as a whole number first, so "12" becomes 12 as an integer,
        // while "1,5" or a whole number that does not fit an int is tried as a decimal in the
        // user's format.
        if (text.find_first_not_of("0123456789-") == std::string::npos &&
            kv::TryStrToInt(text, whole))
            return static_cast<long long>(whole);
        double d = 0;
        if (kv::TryStrToFloat(text, d)) return d;
    } else if (kind == ColumnKind::Date) {
        double days = 0;
        if (kv::TryStrToDate(text, days)) return DateValue{days};
    }
    // A text that reads as neither number nor date is kept as the text itself.
    return text;
}

std::vector<kv::cli::Option> ListingOptions() {
    return {{"--format", "table|csv|json",
             "how the results are written (default table): csv for a spreadsheet (';' and\n"
             "decimal comma with Austrian settings, else ',' and point), json for programs"},
            {"--out", "FILE", "write the results to FILE ('-': standard output)"}};
}

ListingFormat ListingFormatOf(const kv::cli::Parsed& args) {
    // Without --format, the table is used.
    const std::string f = args.Value("--format", "table");
    if (f == "table") return ListingFormat::Table;
    if (f == "csv") return ListingFormat::Csv;
    if (f == "json") return ListingFormat::Json;
    throw UsageError("--format takes table, csv or json, not '" + f + "'");
}

std::string NumberText(double value, int decimals) {
    // Uses the current regional decimal mark, as the table writer does.
    return NumberCell(Value(value), decimals, kv::CurrentFormat().DecimalSeparator);
}

void WriteTable(std::ostream& out, const Listing& listing) {
    // The decimal mark is read once, so every number of the table shares it.
    const char mark = kv::CurrentFormat().DecimalSeparator;
    const size_t n = listing.Columns.size();
    std::vector<std::vector<std::string>> cells;
    for (const auto& row : listing.Rows) {
        std::vector<std::string> texts;
        for (size_t c = 0; c < n; ++c) {
            // A row shorter than the columns is filled with null values, which show as NullText.
            const Value& v = c < row.size() ? row[c] : Value{};
            const ListingColumn& col = listing.Columns[c];
            if (IsNull(v)) {
                texts.push_back(listing.NullText);
                continue;
            }
            texts.push_back(col.Kind == ColumnKind::Number ? NumberCell(v, col.Decimals, mark)
                            : col.Kind == ColumnKind::Date ? DateCell(v, true)
                                                           : TextCell(v));
        }
        cells.push_back(std::move(texts));
    }
    // Each width is the widest of the column's header and cell texts in characters, so the padding
    // below never goes negative.
    std::vector<size_t> width(n);
    for (size_t c = 0; c < n; ++c) width[c] = Chars(listing.Columns[c].Name);
    for (const auto& row : cells)
        for (size_t c = 0; c < n; ++c) width[c] = std::max(width[c], Chars(row[c]));
    auto line = [&](const std::vector<std::string>& texts) {
        std::string text;
        for (size_t c = 0; c < n; ++c) {
            const std::string pad(width[c] - Chars(texts[c]), ' ');
            const bool right = listing.Columns[c].Kind == ColumnKind::Number;
            // Numbers are right-aligned; text is padded on the right except in the last column,
            // and the trim below removes trailing blanks either way.
            text += right ? pad + texts[c] : texts[c] + (c + 1 < n ? pad : std::string());
            if (c + 1 < n) text += "  ";
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out << text << "\n";
    };
    // The header and a dashed rule of each column's width come before the rows.
    std::vector<std::string> header, rule;
    for (size_t c = 0; c < n; ++c) {
        header.push_back(listing.Columns[c].Name);
        rule.push_back(std::string(width[c], '-'));
    }
    line(header);
    line(rule);
    for (const auto& row : cells) line(row);
}

void WriteCsv(std::ostream& out, const Listing& listing, const kv::FormatSettings& regional) {
    // Only a decimal comma switches to ';' and ','; any other regional mark writes ',' between
    // fields and a point in numbers.
    const char mark = regional.DecimalSeparator == ',' ? ',' : '.';
    const char sep = mark == ',' ? ';' : ',';
    // RFC 4180 ends each record with CR LF.
    for (size_t c = 0; c < listing.Columns.size(); ++c)
        out << (c ? std::string(1, sep) : std::string()) << CsvField(listing.Columns[c].Name, sep);
    out << "\r\n";
    for (const auto& row : listing.Rows) {
        for (size_t c = 0; c < listing.Columns.size(); ++c) {
            const Value& v = c < row.size() ? row[c] : Value{};
            const ColumnKind kind = listing.Columns[c].Kind;
            // Full precision: a spreadsheet formats the number itself.
            const std::string text = kind == ColumnKind::Number ? NumberCell(v, -1, mark)
                                     : kind == ColumnKind::Date ? DateCell(v, false)
                                                                : TextCell(v);
            out << (c ? std::string(1, sep) : std::string()) << CsvField(text, sep);
        }
        out << "\r\n";
    }
}

void WriteJson(std::ostream& out, const std::vector<const Listing*>& listings) {
    // One listing's rows as an array of objects, each row on its own line under `indent`; a
    // listing without rows writes [].
    auto array = [&](const Listing& l, const std::string& indent) {
        out << "[";
        for (size_t r = 0; r < l.Rows.size(); ++r) {
            out << (r ? ",\n" : "\n") << indent << "  {";
            for (size_t c = 0; c < l.Columns.size(); ++c) {
                const Value& v = c < l.Rows[r].size() ? l.Rows[r][c] : Value{};
                out << (c ? ", " : "") << JsonString(l.Columns[c].Name) << ": " << JsonValue(v);
            }
            out << "}";
        }
        out << (l.Rows.empty() ? "]" : "\n" + indent + "]");
    };
    // A single listing is written as a bare array; several form an object keyed by each listing's
    // Name.
    if (listings.size() == 1) {
        array(*listings[0], "");
        out << "\n";
        return;
    }
    out << "{";
    for (size_t i = 0; i < listings.size(); ++i) {
        out << (i ? ",\n  " : "\n  ") << JsonString(listings[i]->Name) << ": ";
        array(*listings[i], "  ");
    }
    out << "\n}\n";
}

// An unknown --format already fails here, before the command does any work.
ListingOutput::ListingOutput(const kv::cli::Parsed& args, Streams& io)
    : FIo(io), FFormat(ListingFormatOf(args)), FOut(args.Value("--out")) {}

std::ostream& ListingOutput::Report() {
    // "-" counts as standard output, not a file.
    const bool toFile = !FOut.empty() && FOut != "-";
    // Lines go to standard output beside an inline table or when the data goes to a file;
    // otherwise to the status stream, keeping standard output for the data alone.
    return Inline() || toFile ? FIo.out : FIo.Status();
}

void ListingOutput::Show(Listing listing) {
    // An inline table is printed at once and never kept, so Finish has nothing left to write for
    // it.
    if (Inline())
        WriteTable(FIo.out, listing);
    else
        FKept.push_back(std::move(listing));
}

void ListingOutput::Finish() {
    if (Inline()) return;
    // Without --out, kept listings go to standard output.
    OutputFile file(FOut.empty() ? "-" : FOut, FIo);
    std::ostream& out = file.Stream();
    if (FFormat == ListingFormat::Json) {
        std::vector<const Listing*> all;
        for (const Listing& l : FKept) all.push_back(&l);
        // JSON with nothing kept still writes an empty array, so a reading program always gets
        // valid JSON.
        if (all.empty()) {
            out << "[]\n";
        } else {
            WriteJson(out, all);
        }
    } else {
        for (size_t i = 0; i < FKept.size(); ++i) {
            // Several listings (a table of each kind): a blank line and the name between them.
            if (FKept.size() > 1) {
                // A CSV separator line is a bare CR LF, matching the CSV records; table listings
                // are each headed by their name.
                if (i) out << (FFormat == ListingFormat::Csv ? "\r\n" : "\n");
                if (FFormat == ListingFormat::Table) out << FKept[i].Name << "\n";
            }
            WriteOne(out, FKept[i], FFormat);
        }
    }
    // The status line is written only after Close and only for a real file.
    file.Close();
    if (!file.IsStdout()) FIo.Status() << "written: " << FOut << "\n";
}

} // namespace sim::kvhost
