// One listing, three writers: the text table, CSV for the region's spreadsheet, JSON.
#include "tools/kvhost/Listing.h"

#include "platform/locale/Locale.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace sim::kvhost;

// Three columns: text, a number shown with 2 decimals, and a date. The second row puts a
// separator, quotes and a line break into the text and has no date. The third row holds the whole
// number 12 as an integer.
Listing Sample() {
    Listing l;
    l.Name = "zoning";
    l.Columns = {{"GStNr"}, {"Fläche", ColumnKind::Number, 2}, {"seit", ColumnKind::Date}};
    sim::DateValue may12{};
    // The date is stored as a day count that TryEncodeDate fills in.
    kv::TryEncodeDate(2003, 5, 12, may12.Days);
    l.Rows = {{std::string("35/1"), 1044.46, may12},
              {std::string("Weg; \"alt\"\nneu"), 7.5, sim::Value{}},
              {std::string("10"), static_cast<long long>(12), sim::Value{}}};
    return l;
}

TEST(Listing, TableRightAlignsNumbersWithTheRegionalDecimalMark) {
    // The locale set here decides the decimal mark and date format that WriteTable uses.
    kv::SetUserLocale("de_AT");
    std::ostringstream out;
    Listing l = Sample();
    // Drops the row with the embedded line break, which the table format does not handle.
    l.Rows.erase(l.Rows.begin() + 1);
    WriteTable(out, l);
    // An empty date cell adds no trailing blanks to its line.
    EXPECT_EQ(out.str(), "GStNr   Fläche  seit\n"
                         "-----  -------  ----------\n"
                         "35/1   1044,46  12.05.2003\n"
                         "10       12,00\n"); // fixed decimals for a whole value too
}

TEST(Listing, CsvFollowsTheRegionAndQuotesAsRfc4180) {
    struct Case {
        const char* Locale;
        const char* Expected;
    } cases[] = {
        {"de_AT",
         "GStNr;Fläche;seit\r\n35/1;1044,46;2003-05-12\r\n\"Weg; \"\"alt\"\"\nneu\";7,5;\r\n"
         "10;12;\r\n"},
        {"C", "GStNr,Fläche,seit\r\n35/1,1044.46,2003-05-12\r\n\"Weg; \"\"alt\"\"\nneu\",7.5,\r\n"
              "10,12,\r\n"},
    };
    // In de_AT the separator is ';' and the decimal mark ','; in C they are ',' and '.'. Dates are
    // ISO in both, lines end in CR LF, quotes are doubled inside quoted fields, and numbers lose
    // the table's fixed decimals (7,5 and 12).
    for (const Case& c : cases) {
        std::ostringstream out;
        WriteCsv(out, Sample(), kv::LocaleSettings(c.Locale));
        EXPECT_EQ(out.str(), c.Expected) << c.Locale;
    }
}

TEST(Listing, JsonKeepsNumbersDatesAndMissingValues) {
    std::ostringstream out;
    const Listing l = Sample();
    // Numbers stay unquoted, dates become ISO strings, empty values become null, and the quote and
    // newline in the text are escaped.
    WriteJson(out, {&l});
    EXPECT_EQ(out.str(),
              "[\n"
              "  {\"GStNr\": \"35/1\", \"Fläche\": 1044.46, \"seit\": \"2003-05-12\"},\n"
              "  {\"GStNr\": \"Weg; \\\"alt\\\"\\nneu\", \"Fläche\": 7.5, \"seit\": null},\n"
              "  {\"GStNr\": \"10\", \"Fläche\": 12, \"seit\": null}\n"
              "]\n");
}

} // namespace
