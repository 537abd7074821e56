// Lists of parcels as they arrive: typed, pasted from letters, saved from spreadsheets.
#include "tools/kvhost/ParcelList.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using sim::kvhost::ParcelList;
using sim::kvhost::ReadParcelList;

ParcelList Read(const std::string& text) {
    std::istringstream in(text);
    return ReadParcelList(in);
}

// "line:KG|number" of every entry, "line!" of every malformed line.
std::vector<std::string> Summary(const ParcelList& list) {
    std::vector<std::string> out;
    for (const auto& e : list.Entries)
        out.push_back(std::to_string(e.Line) + ":" + e.Kg + "|" + e.Number);
    for (const auto& p : list.Malformed) out.push_back(std::to_string(p.Line) + "!");
    return out;
}

TEST(ParcelList, OneLineEach) {
    struct Case {
        const char* Line;
        const char* Entry; // "KG|number", or "" when the line is malformed
    } cases[] = {
        {"45101 35/1", "45101|35/1"},
        {"45101\t35/1", "45101|35/1"},
        {"45101;35/1", "45101|35/1"},
        {"45101,35/1", "45101|35/1"},
        {"  45101    35/1  ", "45101|35/1"},
        {"Steindorf .12", "Steindorf|.12"},
        {"St. Peter am Wald 12", "St. Peter am Wald|12"},       // a name with blanks
        {"\"St. Peter; Ort\";\"35/1\"", "St. Peter; Ort|35/1"}, // CSV quoting
        {"45101;35/1;;", "45101|35/1"},                         // empty cells a spreadsheet adds
        {"45101;35/1\r", "45101|35/1"},                         // CR LF line ends
        {"Sankt P\xF6lten;7", "Sankt Pölten|7"},                // Latin-1 from a Windows export
        {"45101", ""},                                          // no number
        {"45101;", ""},                                         //
        {";35/1", ""},                                          // no community
        {"45101 35*", ""},                                      // a pattern, not a parcel
        {"45101 3?/1", ""},                                     //
        {"45101 35/", ""},                                      // a number cut short
        {"45101 35/1a", ""},                                    //
        {"45101;35/1;35/2", ""},                                // two parcels in one line
        {"45101;\"35/1", ""},                                   // a quote not closed
    };
    for (const Case& c : cases) {
        // A first line with digits in its number field is data, not a header.
        const ParcelList list = Read(std::string("1 1\n") + c.Line + "\n");
        ASSERT_FALSE(list.Entries.empty()) << c.Line;
        if (*c.Entry) {
            ASSERT_EQ(list.Entries.size(), 2u) << c.Line;
            EXPECT_EQ(list.Entries[1].Kg + "|" + list.Entries[1].Number, c.Entry) << c.Line;
            EXPECT_EQ(list.Entries[1].Line, 2);
            EXPECT_TRUE(list.Malformed.empty()) << c.Line << ": " << list.Malformed[0].Why;
        } else {
            EXPECT_EQ(list.Entries.size(), 1u) << c.Line;
            ASSERT_EQ(list.Malformed.size(), 1u) << c.Line;
            EXPECT_EQ(list.Malformed[0].Line, 2);
            EXPECT_FALSE(list.Malformed[0].Why.empty());
        }
    }
}

TEST(ParcelList, HeaderCommentsAndBlankLinesCarryNoParcel) {
    const ParcelList list = Read("\xEF\xBB\xBF# application 2026/117\n"
                                 "KG GST\n"
                                 "\n"
                                 "45101 35/1\n"
                                 "   # checked by hand\n"
                                 "45101 35/2\n");
    EXPECT_EQ(list.HeaderLine, 2);
    EXPECT_EQ(Summary(list), (std::vector<std::string>{"4:45101|35/1", "6:45101|35/2"}));
}

TEST(ParcelList, SpreadsheetCsvWithNamedColumnsInAnyOrder) {
    // Saved from a spreadsheet with the Austrian settings: ';', quotes, CR LF, extra columns.
    const ParcelList list = Read("Antrag;GStNr;KG;Bemerkung\r\n"
                                 "2026/117;\"35/1\";45101;\"Zufahrt; Teilfläche\"\r\n"
                                 "2026/117;35/2;Steindorf;\r\n"
                                 "2026/118;;45101;fehlt noch\r\n");
    EXPECT_EQ(list.HeaderLine, 1);
    EXPECT_EQ(Summary(list), (std::vector<std::string>{"2:45101|35/1", "3:Steindorf|35/2", "4!"}));
}

TEST(ParcelList, DuplicatesAreFoundAcrossNumberAndNameOfACommunity) {
    ParcelList list = Read("45101 35/1\nSteindorf 35/1\n45101 35/2\n45102 35/1\n45101 35/1\n");
    sim::kvhost::MarkDuplicates(
        list, [](const std::string& kg) { return kg == "Steindorf" ? std::string("45101") : kg; });
    std::vector<int> duplicateOf;
    for (const auto& e : list.Entries) duplicateOf.push_back(e.DuplicateOf);
    EXPECT_EQ(duplicateOf, (std::vector<int>{0, 1, 0, 0, 1}));
}

} // namespace
