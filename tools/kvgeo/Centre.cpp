// kvgeo centre: a label point inside each polygon, away from its boundary.
#include "geometry/PolyArray.h"
#include "geometry/Wkt.h"
#include "platform/base/Error.h"
#include "tools/kvgeo/KvGeo.h"
#include "tools/kvgeo/WktLinien.h"

#include <ostream>
#include <string>
#include <vector>

namespace kv::kvgeo {

namespace {

// Usage text for `kvgeo centre`. It is printed after an unexpected argument and registered as the
// command's help.
const char* const cHilfe =
    "usage: kvgeo centre [--distance D] [--max-divisor N] [--decimals N] [FILE...]\n"
    "Reads polygons, one a line, as well-known text (POLYGON, CURVEPOLYGON or a closed\n"
    "ring; '.' as decimal separator) and writes for each\n"
    "    X<TAB>Y<TAB>HOW[<TAB>FIELDS]\n"
    "a point inside the polygon (outside its holes) at least D from its boundary. HOW\n"
    "is 'grid' when a grid of growing density over the polygon's rectangle found it,\n"
    "'edge' when only the search beside the edges did, and the line is '-<TAB>-<TAB>none'\n"
    "when neither found one. Empty lines and lines starting with '#' are skipped; a bad\n"
    "line is reported on standard error with its number (exit status 1). FIELDS are the\n"
    "fields after the geometry on its line (an identifier, say), passed on unchanged.\n"
    "\n"
    "--distance D      least distance from the boundary in metres (default 1)\n"
    "--max-divisor N   finest grid: the rectangle divided N times (default 0: up to 50,\n"
    "                  then a last grid with step D)\n"
    "--decimals N      decimals of the coordinates written, 0..18 (default 3)\n";

// For each polygon line, a grid search is tried first and an edge search second. The result line
// is written as soon as that line succeeds.
int Centre(const std::vector<std::string>& args, Ein& ein) {
    double abstand = 1;
    long long teiler = 0, dezimalen = 3;
    // A valued option without a following argument falls to the last branch and is reported as
    // unexpected. `teiler` stays 0, which leaves the grid density to FindeZentrumOptimal.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--distance" && i + 1 < args.size()) {
            // Zero and negative distances are refused. ParseZahl already refuses NaN and
            // infinities.
            if (!ParseZahl(args[++i], abstand) || abstand <= 0) {
                ein.err << "kvgeo centre: --distance needs a positive number of metres\n";
                return cAufrufFehler;
            }
        } else if (a == "--decimals" && i + 1 < args.size()) {
            if (!LiesDezimalen("centre", args[++i], dezimalen, ein.err)) return cAufrufFehler;
        } else if (a == "--max-divisor" && i + 1 < args.size()) {
            // The 0..100000 bound keeps the value within std::int32_t for the later cast.
            if (!ParseGanzzahl(args[++i], teiler) || teiler < 0 || teiler > 100000) {
                ein.err << "kvgeo centre: --max-divisor must be a whole number 0..100000\n";
                return cAufrufFehler;
            }
        } else {
            ein.err << "kvgeo centre: unexpected argument '" << a << "'\n" << cHilfe;
            return cAufrufFehler;
        }
    }

    // Snap tolerance 0 keeps every vertex exactly as read.
    TPunktArray punkte(sizeof(TPunktArrayPunkt), 100, 0);
    TArray boegen(sizeof(TBogenTabEintrag), 100);
    TPolyArray polys(sizeof(TPolyArrayPoly), 10);
    polys.SetPunktArray(&punkte);
    polys.SetBogenTab(&boegen);
    const int komma = static_cast<int>(dezimalen);
    int ergebnis = cErfolg;
    JedeZeile(ein.in, [&](const std::string& zeile, long long n) {
        // `aus` is local to one line and written only after the whole line succeeded, so a failing
        // line writes nothing to standard output.
        std::string aus;
        try {
            polys.Clear(); // also empties the point array and the arc table
            const TZeilenTeile teile = TeileZeile(zeile);
            // `k` is the index of the exterior ring returned by LadeWktPolygon.
            const int k = LadeWktPolygon(LiesWktPolygon(teile.geometrie), polys, 1);
            double r = 0, h = 0;
            const char* wie = "grid";
            // On success, r and h hold the grid point. On failure they are filled by the edge
            // search below, if that finds one.
            if (!polys.FindeZentrumOptimal(k, static_cast<std::int32_t>(teiler), abstand, r, h)) {
                wie = "edge";
                // The edge search takes the inside to lie right of the edges: outer rings
                // clockwise.
                const TPolyArrayPoly& p = polys.Poly(k);
                // This rewrites the ring's orientation inside `polys`. The change does not outlast
                // the line, because the next line clears the array.
                polys.SetzePolyRechtsdrehend(p.Anfang, p.Ende, p.HatArc);
                // A null `wie` marks that neither search found a point.
                if (!polys.FindeZentrum(k, abstand, r, h)) wie = nullptr;
            }
            if (wie == nullptr) {
                // The "none" line still gets the passed-on fields and a line end.
                aus = "-\t-\tnone";
            } else {
                SchreibeZahl(aus, r, komma);
                aus += '\t';
                SchreibeZahl(aus, h, komma);
                aus += '\t';
                aus += wie;
            }
            HaengeWeitereAn(aus, teile.weitere);
            aus += '\n';
            ein.out << aus;
        } catch (const Error& e) {
            // A bad line sets exit status 1. The remaining lines are still processed.
            ein.err << "kvgeo centre: line " << n << ": " << e.what() << "\n";
            ergebnis = cEingabeFehler;
        }
    });
    return ergebnis;
}

// The static initialiser registers the command with its three valued options, so the command line
// is checked before Centre runs.
const bool registriert = RegistriereKommando(
    {"centre",
     "a label point inside each WKT polygon",
     cHilfe,
     &Centre,
     {{"--distance", "D", ""}, {"--max-divisor", "N", ""}, {"--decimals", "N", ""}},
     "kvgeo centre --distance 2 parcels.wkt"});

} // namespace

} // namespace kv::kvgeo
