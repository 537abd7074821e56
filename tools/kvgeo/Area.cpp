// kvgeo area: signed and absolute area and orientation of WKT rings and polygons,
// computed by the polygon array (arcs exact when given as WKT curves).
#include "geometry/PolyArray.h"
#include "geometry/PunktArray.h"
#include "geometry/Wkt.h"
#include "platform/base/Error.h"
#include "tools/kvgeo/KvGeo.h"
#include "tools/kvgeo/WktLinien.h"

#include <cmath>
#include <istream>
#include <ostream>
#include <string>

namespace kv::kvgeo {

namespace {

// Usage text for `kvgeo area`. It is printed after an unexpected argument and registered as the
// command's full help, so it must match the option branches in Area.
const char* const cHilfe =
    "usage: kvgeo area [--decimals N] [--rings] [--snap T] [--arc-tolerance T] [FILE...]\n"
    "Reads one geometry a line as well-known text from the files or standard input: POLYGON,\n"
    "CURVEPOLYGON, or a single closed ring as LINEARRING, LINESTRING, CIRCULARSTRING or\n"
    "COMPOUNDCURVE (two coordinates a point, '.' as decimal separator). For each it\n"
    "writes one line\n"
    "    SIGNED<TAB>AREA<TAB>ORIENTATION[<TAB>FIELDS]\n"
    "where AREA is the area with the holes taken out, SIGNED carries the sign of the\n"
    "exterior ring (positive = counter-clockwise) and ORIENTATION is that ring's\n"
    "(clockwise, counter-clockwise or degenerate). Circular arcs count exactly.\n"
    "FIELDS are the fields after the geometry on its line (an identifier, say), passed on\n"
    "unchanged.\n"
    "Empty lines and lines starting with '#' are skipped. A bad line is reported on\n"
    "standard error with its number; the command then ends with exit status 1.\n"
    "\n"
    "--decimals N        decimals of the areas, 0..18 (default 6)\n"
    "--rings             also one line per ring:\n"
    "                    ring<TAB>K<TAB>SIGNED<TAB>AREA<TAB>ORIENTATION[<TAB>FIELDS]\n"
    "--snap T            vertices closer than T become one point (default 0: exact)\n"
    "--arc-tolerance T   chord tolerance for stroking arcs (default 0.001)\n";

// The sign of the signed area decides the word. Exactly zero, including -0.0 (which compares
// neither above nor below 0), gives "degenerate".
const char* Drehsinn(double signiert) {
    if (signiert > 0) return "counter-clockwise";
    if (signiert < 0) return "clockwise";
    return "degenerate";
}

// Appends one tab-separated record: the signed value, the absolute value, and the orientation word
// taken from `signiert`, so the caller picks the sign. The trailing fields follow, then a line
// end. For example, signiert -50, flaeche 50 and 1 decimal give "-50.0<TAB>50.0<TAB>clockwise".
void SchreibeFlaeche(std::string& aus, double signiert, double flaeche, int dezimalen,
                     std::string_view weitere) {
    SchreibeZahl(aus, signiert, dezimalen);
    aus += '\t';
    SchreibeZahl(aus, flaeche, dezimalen);
    aus += '\t';
    aus += Drehsinn(signiert);
    HaengeWeitereAn(aus, weitere);
    aus += '\n';
}

// Parses the options, then builds one point array, arc table and polygon array that every input
// line reuses. Output is gathered in `aus` and written on the first error or at the end.
int Area(const std::vector<std::string>& args, Ein& ein) {
    long long dezimalen = 6;
    bool ringe = false;
    double snap = 0, bogenToleranz = 0.001;
    // Every valued option needs a following argument. A trailing "--decimals" with nothing after
    // it falls into the last branch and is reported as an unexpected argument.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--rings") {
            ringe = true;
        } else if (a == "--decimals" && i + 1 < args.size()) {
            if (!LiesDezimalen("area", args[++i], dezimalen, ein.err)) return cAufrufFehler;
        } else if ((a == "--snap" || a == "--arc-tolerance") && i + 1 < args.size()) {
            double wert = 0;
            // Negative values are refused for both options. --snap accepts 0 (exact points), but
            // --arc-tolerance must be above 0, so "--arc-tolerance 0" is a usage error.
            if (!ParseZahl(args[++i], wert) || wert < 0 || (a != "--snap" && wert == 0)) {
                ein.err << "kvgeo area: " << a << " needs a " << (a == "--snap" ? "" : "positive ")
                        << "number of metres, not '" << args[i] << "'\n";
                return cAufrufFehler;
            }
            (a == "--snap" ? snap : bogenToleranz) = wert;
        } else {
            ein.err << "kvgeo area: unexpected argument '" << a << "'\n" << cHilfe;
            return cAufrufFehler;
        }
    }

    // The point array gets the snap tolerance, so --snap acts when vertices are stored.
    TPunktArray punkte(sizeof(TPunktArrayPunkt), 100, snap);
    TArray boegen(sizeof(TBogenTabEintrag), 500);
    TPolyArray polys(sizeof(TPolyArrayPoly), 10);
    // The polygon array must know its point array and arc table before any ring is loaded into it.
    polys.SetPunktArray(&punkte);
    polys.SetBogenTab(&boegen);

    // `dezimalen` was checked to 0..18 by LiesDezimalen, so the narrowing keeps its value.
    const int komma = static_cast<int>(dezimalen);
    int ergebnis = cErfolg;
    std::string zeile, aus;
    long long nummer = 0;
    while (std::getline(ein.in, zeile)) {
        ++nummer;
        // Leading blanks, tabs and carriage returns are ignored for the skip test. Skipped lines
        // still count in `nummer`, so error reports name the real input line.
        const auto anfang = zeile.find_first_not_of(" \t\r");
        if (anfang == std::string::npos || zeile[anfang] == '#') continue;
        try {
            polys.Clear(); // also empties the point array and the arc table
            const TZeilenTeile teile = TeileZeile(zeile);
            // LadeWktPolygon returns the index of the exterior ring. Arcs are stroked with the
            // --arc-tolerance value.
            const int aussen =
                LadeWktPolygon(LiesWktPolygon(teile.geometrie), polys, 1, bogenToleranz);
            const TPolyArrayPoly& p = polys.Poly(aussen);
            // The sign comes from the exterior ring's own area, but the magnitude printed is the
            // stored `p.Flaeche`. A clockwise exterior therefore gives -Flaeche, Flaeche and
            // "clockwise".
            const double signiert = polys.BerechneFlaecheDrehung(p.Anfang, p.Ende, true);
            SchreibeFlaeche(aus, signiert < 0 ? -p.Flaeche : p.Flaeche, p.Flaeche, komma,
                            teile.weitere);
            if (ringe) {
                // With --rings, every ring in the array, numbered by its index in the array, gets
                // its own signed area. Its absolute value is taken from that same signed value,
                // not from `Flaeche`.
                for (int i = 1; i <= polys.ArrayGr(); ++i) {
                    const TPolyArrayPoly& r = polys.Poly(i);
                    const double s = polys.BerechneFlaecheDrehung(r.Anfang, r.Ende, true);
                    aus += "ring\t" + std::to_string(i) + '\t';
                    SchreibeFlaeche(aus, s, std::abs(s), komma, teile.weitere);
                }
            }
        } catch (const Error& e) {
            // Output gathered so far is written before the message, so that error reports follow
            // the output of earlier lines. Processing then goes on with the next line.
            ein.out << aus;
            aus.clear();
            ein.err << "kvgeo area: line " << nummer << ": " << e.what() << "\n";
            ergebnis = cEingabeFehler;
        }
    }
    // The rest of the output is written here. The result is 1 if any line failed, otherwise 0.
    ein.out << aus;
    return ergebnis;
}

// The static initialiser adds the command to the table at program start. The option list lets
// KvGeoMain check the command line before Area runs, and --rings is a Flag, so it takes no value.
const bool registriert =
    RegistriereKommando({"area",
                         "signed and absolute area and orientation of WKT rings and polygons",
                         cHilfe,
                         &Area,
                         {{"--decimals", "N", ""},
                          {"--rings", "", "", kv::cli::Option::Flag},
                          {"--snap", "T", ""},
                          {"--arc-tolerance", "T", ""}},
                         "echo 'POLYGON((0 0,10 0,10 10,0 10,0 0))' | kvgeo area"});

} // namespace

} // namespace kv::kvgeo
