// kvgeo locate: the polygon that contains each point, with holes and a boundary tolerance.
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

// Usage text for `kvgeo locate`. It is printed after an unexpected argument and registered as the
// command's help.
const char* const cHilfe =
    "usage: kvgeo locate [--tolerance T] [--decimals N] [FILE...]\n"
    "Reads polygons, one a line, as well-known text (POLYGON, CURVEPOLYGON or a closed\n"
    "ring), then points, one a line, as POINT(x y) or 'x y' ('.' as decimal separator).\n"
    "For each point it writes\n"
    "    X<TAB>Y<TAB>K<TAB>WHERE[<TAB>FIELDS]\n"
    "K is the polygon's identifier, the fields after its geometry on its line, or its\n"
    "number (counted from 1 in input order) when it has none; WHERE is 'inside';\n"
    "a point within T of a polygon's boundary gives that polygon and 'boundary'; a point\n"
    "in no polygon gives -1 and 'outside'. Empty lines and lines starting with '#' are\n"
    "skipped; a bad line is reported on standard error with its number (exit status 1).\n"
    "FIELDS are the fields after the point on its line, passed on unchanged.\n"
    "\n"
    "--tolerance T   boundary tolerance in metres (default 0: only exact containment)\n"
    "--decimals N    decimals of the coordinates written, 0..18 (default 3)\n";

// Runs in two phases. The input is read first: polygon lines are loaded with their input number,
// and point lines are collected with their fields. Then every point is looked up in input order,
// and all output is written at once at the end.
int Locate(const std::vector<std::string>& args, Ein& ein) {
    double toleranz = 0;
    long long dezimalen = 3;
    // A valued option without a following argument is reported as unexpected.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--tolerance" && i + 1 < args.size()) {
            if (!ParseZahl(args[++i], toleranz) || toleranz < 0) {
                ein.err << "kvgeo locate: --tolerance needs a number of metres >= 0\n";
                return cAufrufFehler;
            }
        } else if (a == "--decimals" && i + 1 < args.size()) {
            if (!LiesDezimalen("locate", args[++i], dezimalen, ein.err)) return cAufrufFehler;
        } else {
            ein.err << "kvgeo locate: unexpected argument '" << a << "'\n" << cHilfe;
            return cAufrufFehler;
        }
    }

    // Snap tolerance 0 keeps polygon vertices exact.
    TPunktArray punkte(sizeof(TPunktArrayPunkt), 1000, 0);
    TArray boegen(sizeof(TBogenTabEintrag), 100);
    TPolyArray polys(sizeof(TPolyArrayPoly), 1000);
    polys.SetPunktArray(&punkte);
    polys.SetBogenTab(&boegen);
    // Entry 0 of each vector is a placeholder: rings are indexed from 1, and `kennung[0]` is the
    // "-1" printed for outside points. For example, a first polygon "P7" with two rings gives
    // nummer {-1,1,1} and kennung {"-1","P7"}.
    std::vector<int> nummer(1, -1);            // polygon index -> input number of its polygon
    std::vector<std::string> kennung(1, "-1"); // input number -> what K shows
    struct Ort {
        TWktPunkt p;
        std::string weitere;
    };
    std::vector<Ort> orte;
    int ergebnis = cErfolg;
    JedeZeile(ein.in, [&](const std::string& zeile, long long n) {
        const TZeilenTeile teile = TeileZeile(zeile);
        TWktPunkt p{};
        // Each line is tried as a point first. Only a line that is not a point is parsed as a
        // polygon.
        if (LiesWktPunkt(teile.geometrie, p)) {
            orte.push_back({p, std::string(teile.weitere)});
            return;
        }
        try {
            // A polygon after the first point is reported as a bad line. The points still get
            // their answers.
            if (!orte.empty()) throw Error("polygons must come before the points");
            const TWktPolygon wkt = LiesWktPolygon(teile.geometrie);
            // The polygon takes the next number before loading, so a polygon whose loading fails
            // afterwards still uses up its number.
            const int polygon = static_cast<int>(kennung.size());
            kennung.push_back(teile.weitere.empty() ? std::to_string(polygon)
                                                    : std::string(teile.weitere));
            LadeWktPolygon(wkt, polys, polygon);
            // All rings of the polygon answer with its input number.
            nummer.resize(static_cast<std::size_t>(polys.ArrayGr()) + 1, polygon);
        } catch (const Error& e) {
            ein.err << "kvgeo locate: line " << n << ": " << e.what() << "\n";
            ergebnis = cEingabeFehler;
        }
    });
    polys.SetIstBereinigt(true); // the holes came linked to their polygons

    const int komma = static_cast<int>(dezimalen);
    std::string aus;
    // Many points in the same polygons: the series keeps a copy of the rings as well.
    TPolyArray::TSuchSerie serie(polys, /*MitRingen=*/true);
    for (const auto& [o, weitere] : orte) {
        // A negative result means no polygon contains the point exactly. Otherwise `k` indexes the
        // ring array and so `nummer`.
        int k = polys.Suche(o.Rechts, o.Hoch, false);
        const char* wo = "inside";
        // The tolerance search runs only when the exact search failed and T is above 0.
        if (k < 0 && toleranz > 0) {
            // The candidates of the widened rectangles, each tested with the tolerance.
            polys.SucheMinMax(o.Rechts, o.Hoch, toleranz);
            // Result items are read from position 1 until a 0 ends the list or a match is found.
            for (int pos = 1; k < 0; ++pos) {
                const int c = polys.GetErgebnisItem(pos);
                if (c == 0) break;
                // Only rings with a non-negative LochIndex are tested, and only an answer of
                // cAufLinie within the tolerance counts.
                if (polys.Poly(c).LochIndex >= 0 &&
                    polys.Innerhalb(o.Rechts, o.Hoch, toleranz, c, false) == cAufLinie)
                    k = c;
            }
            // "boundary" is set even when no candidate matched. The next check turns that into
            // "outside".
            wo = "boundary";
        }
        if (k < 0) wo = "outside";
        SchreibeZahl(aus, o.Rechts, komma);
        aus += '\t';
        SchreibeZahl(aus, o.Hoch, komma);
        aus += '\t';
        // The ring index leads through `nummer` to the input number, and from there to the
        // identifier in `kennung`. A point found in no ring prints kennung[0].
        aus += kennung[k < 0 ? 0 : static_cast<std::size_t>(nummer[static_cast<std::size_t>(k)])];
        aus += '\t';
        aus += wo;
        HaengeWeitereAn(aus, weitere);
        aus += '\n';
    }
    // All point results are written together, after the error reports of the reading phase.
    ein.out << aus;
    return ergebnis;
}

const bool registriert =
    RegistriereKommando({"locate",
                         "the WKT polygon that contains each point, or -1",
                         cHilfe,
                         &Locate,
                         {{"--tolerance", "T", ""}, {"--decimals", "N", ""}},
                         "kvgeo locate --tolerance 0.01 parcels.wkt points.txt"});

} // namespace

} // namespace kv::kvgeo
