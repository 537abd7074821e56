// kvgeo transform: a filter converting "Rechts Hoch" lines between the Austrian grids.
#include "geometry/Geometrie.h"
#include "platform/base/Error.h"
#include "tools/kvgeo/KvGeo.h"

#include <istream>
#include <ostream>

namespace kv::kvgeo {

namespace {

// Printed after every argument error of the command and handed to RegistriereKommando as its help.
const char* const cHilfe =
    "usage: kvgeo transform --from CODE --to CODE [--decimals N] [FILE...]\n"
    "Reads \"Rechts Hoch\" pairs (easting northing, one pair a line, blank or tab\n"
    "separated, '.' as decimal separator) from the files or standard input and writes\n"
    "them converted. The input is always easting first, also for the EPSG codes, whose\n"
    "official axis order for these systems is northing first.\n"
    "Further fields on a line are passed on unchanged; empty lines and lines starting\n"
    "with '#' are copied. A bad line is reported on standard error with its number and\n"
    "the command ends with exit status 1 after the whole input.\n"
    "\n"
    "codes: 28, 31, 34     EPSG:31254, 31255, 31256  Gauss-Krueger strips M28, M31, M34\n"
    "       128, 131, 134  EPSG:31257, 31258, 31259  the same strips as Bundesmeldenetz\n"
    "                                                (false easting 150000, 450000, 750000)\n"
    "       47             EPSG:31287                Austrian Lambert\n"
    "An EPSG code is given as EPSG:31255 or 31255.\n"
    "Northings of the strips are reduced by 5000000.\n"
    "--decimals N  decimals of the result, 0..18 (default 3)\n";

// Only blank and tab separate fields; a '\r' that is not at the line's end stays part of a field.
bool IstLeer(char c) {
    return c == ' ' || c == '\t';
}

// The next blank- or tab-separated field of zeile from pos on.
std::string_view NaechstesFeld(std::string_view zeile, size_t& pos) {
    while (pos < zeile.size() && IstLeer(zeile[pos])) ++pos;
    // If only separators are left, the field is empty and pos equals the size; for example "  12
    // 34" from pos 0 gives "12" with pos 4.
    const size_t anfang = pos;
    while (pos < zeile.size() && !IstLeer(zeile[pos])) ++pos;
    return zeile.substr(anfang, pos - anfang);
}

// The EPSG codes of the internal systems, for people who know the systems by those.
struct EpsgCode {
    long long epsg;
    std::uint8_t intern;
};
// Searched before the internal codes, so 31255 and EPSG:31255 both give 31.
constexpr EpsgCode cEpsg[] = {{31254, 28},  {31255, 31},  {31256, 34}, {31257, 128},
                              {31258, 131}, {31259, 134}, {31287, 47}};

// On success code is set; on failure it is left as it was.
bool LiesCode(const std::string& textEin, std::uint8_t& code) {
    std::string_view text = textEin;
    const bool epsgVorsatz =
        text.size() > 5 && (text.substr(0, 5) == "EPSG:" || text.substr(0, 5) == "epsg:");
    if (epsgVorsatz) text.remove_prefix(5);
    long long wert = 0;
    if (!ParseGanzzahl(text, wert)) return false;
    for (const EpsgCode& e : cEpsg)
        if (e.epsg == wert) {
            code = e.intern;
            return true;
        }
    // With the prefix only the table counts, so EPSG:31 fails while 31 can pass. The range check
    // comes before the cast, so 287 fails here instead of wrapping to 31.
    if (epsgVorsatz || wert < 0 || wert > 255 ||
        !IstBekanntesSystem(static_cast<std::uint8_t>(wert)))
        return false;
    code = static_cast<std::uint8_t>(wert);
    return true;
}

int Transform(const std::vector<std::string>& args, Ein& ein) {
    std::uint8_t von = 0, nach = 0;
    bool hatVon = false, hatNach = false;
    long long dezimalen = 3;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option given last without a value falls to the unexpected-argument branch; a repeated
        // option overrides the earlier one.
        if ((a == "--from" || a == "--to" || a == "--decimals") && i + 1 < args.size()) {
            const std::string& wert = args[++i];
            if (a == "--decimals") {
                if (!LiesDezimalen("transform", wert, dezimalen, ein.err)) return cAufrufFehler;
            } else if (!LiesCode(wert, a == "--from" ? von : nach)) {
                ein.err << "kvgeo transform: unknown coordinate system '" << wert
                        << "' (known: 28 31 34 128 131 134 47, or EPSG:31254-31259, "
                           "EPSG:31287)\n";
                return cAufrufFehler;
            } else {
                (a == "--from" ? hatVon : hatNach) = true;
            }
        } else {
            ein.err << "kvgeo transform: unexpected argument '" << a << "'\n" << cHilfe;
            return cAufrufFehler;
        }
    }
    // There are no default systems, and von and nach stay 0 unless given.
    if (!hatVon || !hatNach) {
        ein.err << "kvgeo transform: --from and --to are required\n" << cHilfe;
        return cAufrufFehler;
    }

    // The casts here and in the call below assume that LiesDezimalen has kept the count in the
    // 0..18 range that the help states.
    const int komma = static_cast<int>(dezimalen);
    int ergebnis = cErfolg;
    std::string zeile, aus;
    long long nummer = 0;
    while (std::getline(ein.in, zeile)) {
        // Comment and empty lines are counted too, so the reported number is the line of the
        // input.
        ++nummer;
        std::string_view z = zeile;
        // Drops the CR of CRLF input, so that it neither reaches a field nor the copied output.
        if (!z.empty() && z.back() == '\r') z.remove_suffix(1);
        size_t pos = 0;
        const std::string_view erstes = NaechstesFeld(z, pos);
        // Lines that are empty or only blanks, and lines whose first field starts with '#', are
        // copied without their CR.
        if (erstes.empty() || erstes.front() == '#') {
            aus.append(z);
            aus += '\n';
            continue;
        }
        const std::string_view zweites = NaechstesFeld(z, pos);
        double r = 0, h = 0;
        if (!ParseZahl(erstes, r) || !ParseZahl(zweites, h)) {
            ein.err << "kvgeo transform: line " << nummer
                    << ": expected \"Rechts Hoch\" numbers, got '" << z << "'\n";
            // A bad line writes no output line; reading goes on, and the error status is returned
            // after the whole input.
            ergebnis = cEingabeFehler;
            continue;
        }
        try {
            // r and h are converted in place.
            TransformiereKoordinate(r, h, von, static_cast<std::uint8_t>(komma), nach);
        } catch (const Error& e) {
            ein.err << "kvgeo transform: line " << nummer << ": " << e.what() << "\n";
            ergebnis = cEingabeFehler;
            continue;
        }
        SchreibeZahl(aus, r, komma);
        aus += ' ';
        SchreibeZahl(aus, h, komma);
        while (pos < z.size() && IstLeer(z[pos])) ++pos;
        if (pos < z.size()) {
            aus += ' ';
            aus.append(z.substr(pos));
        }
        aus += '\n';
        // The buffer is written once it passes 65536 bytes, which bounds memory without changing
        // the order of output.
        if (aus.size() > 1 << 16) {
            ein.out << aus;
            aus.clear();
        }
    }
    ein.out << aus;
    return ergebnis;
}

// The call runs during static initialisation; the flag only holds its result.
const bool registriert = RegistriereKommando(
    {"transform",
     "convert \"Rechts Hoch\" pairs between the Austrian grids",
     cHilfe,
     &Transform,
     {{"--from", "CODE", "the system of the input"},
      {"--to", "CODE", "the system of the output"},
      {"--decimals", "N", "decimals of the result"}},
     "echo '-35000 5250000' | kvgeo transform --from EPSG:31255 --to EPSG:31287"});

} // namespace

} // namespace kv::kvgeo
