#pragma once
// What a listing command prints, held once and written three ways: as a text table for a
// person, as CSV for a spreadsheet, as JSON for a program (--format table|csv|json, --out).
//
// A listing is named columns of a kind (text, number, date) and rows of warehouse values,
// so a number stays a number until a writer formats it:
//   table  numbers right-aligned, decimal mark and dates of the user's regional settings
//          (one decimal mark for the whole run);
//   csv    UTF-8 with a header line and RFC 4180 quoting; with regional settings that
//          write a decimal comma (de_AT) ';' between fields and the decimal comma,
//          otherwise ',' and the point, so the spreadsheet of the region splits the
//          fields and reads the numbers; dates in ISO form, which spreadsheets read as dates;
//   json   an array of objects keyed by column name, numbers as numbers, dates ISO, null
//          for missing values; several listings of one command form an object keyed by
//          their names.
#include "platform/locale/Locale.h"
#include "simhost/data/Warehouse.h"
#include "tools/kvhost/KvHost.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace sim::kvhost {

enum class ColumnKind { Text, Number, Date };

struct ListingColumn {
    std::string Name;
    ColumnKind Kind = ColumnKind::Text;
    int Decimals = -1; // numbers in the table: fixed decimals, or -1 for as many as needed
};

struct Listing {
    std::string Name; // the key of the listing when a command writes several
    std::vector<ListingColumn> Columns;
    std::vector<std::vector<Value>> Rows;
    std::string NullText; // how the table shows a missing value (CSV: empty, JSON: null)
};

enum class ListingFormat { Table, Csv, Json };

// --format table|csv|json and --out FILE|-, for every listing command.
std::vector<kv::cli::Option> ListingOptions();
// The --format asked for (a usage error for another name).
ListingFormat ListingFormatOf(const kv::cli::Parsed& args);

// A whole or floating number as a double; false for any other value.
bool AsNumber(const Value& v, double& number);

// A text as the user's regional settings show a value (a window's grid cell) back to the
// value: a whole or decimal number, a date; a text that does not read so stays text.
Value RegionalValue(const std::string& text, ColumnKind kind);

// A number as the table shows it: the regional decimal mark, `decimals` fixed or as many
// as the value needs (shortest text that reads back to it).
std::string NumberText(double value, int decimals = -1);

// A JSON string literal of UTF-8 text.
std::string JsonString(const std::string& text);
// A value as JSON: null, a number, or a string (dates ISO).
std::string JsonValue(const Value& v);

void WriteTable(std::ostream& out, const Listing& listing);
// `regional`: the settings whose decimal mark decides separator and decimal mark.
void WriteCsv(std::ostream& out, const Listing& listing, const kv::FormatSettings& regional);
void WriteJson(std::ostream& out, const std::vector<const Listing*>& listings);

// The listings of one run of a command and the lines it reports around them. A table
// on standard output is printed where the command shows it, amid its lines, as a person
// reads it; a listing for a file (--out) or in CSV/JSON is kept and written whole by
// Finish, and the lines go to standard output when the listings go to a file, else to
// the status stream, so that what a program reads holds the data alone.
class ListingOutput {
public:
    ListingOutput(const kv::cli::Parsed& args, Streams& io);
    std::ostream& Report();
    void Show(Listing listing);
    // Writes what was kept (an empty listing of each kind the command declared is still
    // written, so a program always gets its header or its array).
    void Finish();
    ListingFormat Format() const { return FFormat; }

private:
    Streams& FIo;
    ListingFormat FFormat;
    std::string FOut;
    std::vector<Listing> FKept;
    bool Inline() const { return FFormat == ListingFormat::Table && (FOut.empty() || FOut == "-"); }
};

} // namespace sim::kvhost
