#pragma once
// Linework and points as well-known text for the kvgeo commands that build and search
// topology: LINESTRING, MULTILINESTRING, POLYGON and MULTIPOLYGON give their lines
// (rings as closed lines), POINT or a bare pair of numbers gives a point.
#include "geometry/Wkt.h"

#include <string_view>
#include <vector>

namespace kv::kvgeo {

using TWktLinie = std::vector<TWktPunkt>;

// Throws kv::Error naming the column of the first fault.
std::vector<TWktLinie> LiesWktLinien(std::string_view text);
// POINT(x y) or "x y"; false if the text is neither.
bool LiesWktPunkt(std::string_view text, TWktPunkt& punkt);

// A line of input split into its geometry and the fields after it, which area, centre and
// locate pass on unchanged as transform does (an identifier, a name). The geometry ends with
// the parenthesis that closes its first one, or after two fields when it is a bare pair of
// numbers; the further fields start after the blanks or tabs that follow it. A line whose
// parentheses never close is all geometry, so that the reader names the fault.
struct TZeilenTeile {
    std::string_view geometrie, weitere;
};
TZeilenTeile TeileZeile(std::string_view zeile);
// Appends "\tweitere" when there are further fields.
void HaengeWeitereAn(std::string& aus, std::string_view weitere);

} // namespace kv::kvgeo

#include <iosfwd>
#include <string>

namespace kv::kvgeo {

// Calls f(line, number) for every line of in that is neither empty nor a '#' comment.
template <class F> void JedeZeile(std::istream& in, const F& f);

} // namespace kv::kvgeo

#include <istream>

template <class F> void kv::kvgeo::JedeZeile(std::istream& in, const F& f) {
    std::string zeile;
    long long nummer = 0;
    while (std::getline(in, zeile)) {
        ++nummer;
        const auto anfang = zeile.find_first_not_of(" \t\r");
        if (anfang == std::string::npos || zeile[anfang] == '#') continue;
        f(zeile, nummer);
    }
}
