#pragma once
// A list of parcels as planners get them from applications and letters, one parcel a line:
//
//     # parcels of the application 2026/117
//     KG;GST                       a header line (any line whose second field holds no digit)
//     45101 35/1                   blank, tab, ';' or ',' between community and number
//     Steindorf;"35/2"             the community by number or by name; CSV quoting as a
//     St. Peter 12                 spreadsheet writes it; a name may hold blanks
//
// With a header naming its columns (KG, Katastralgemeinde, GST, GStNr, Nummer, ...) the
// list may have further columns, which are left alone; without one a line holds the two
// fields only. A parcel number is a number, optionally with a sub-number and a leading
// '.' of a building parcel ("35", "35/1", ".12"); the list names parcels, so a wildcard
// makes the line malformed. The reader never fails on a line: it says what is wrong.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace sim::kvhost {

struct ParcelListEntry {
    int Line = 0;        // 1-based line of the file
    std::string Kg;      // the community as written: digits, or a name
    std::string Number;  // the parcel number
    int DuplicateOf = 0; // the line naming the same parcel first, or 0
};

struct ParcelListProblem {
    int Line = 0;
    std::string Text; // the line as written
    std::string Why;
};

struct ParcelList {
    std::vector<ParcelListEntry> Entries; // in the order of the file
    std::vector<ParcelListProblem> Malformed;
    int HeaderLine = 0; // 0: none
};

// Reads the list; the text may start with a UTF-8 byte order mark and end its lines
// with CR LF, as spreadsheets write them.
ParcelList ReadParcelList(std::istream& in);

// Marks each entry that names the same parcel as an earlier one. `community` gives the
// key of an entry's community (its number, so that a list naming it by number in one line
// and by name in another still finds the pair); parcel numbers are compared as written.
void MarkDuplicates(ParcelList& list,
                    const std::function<std::string(const std::string&)>& community);

} // namespace sim::kvhost
