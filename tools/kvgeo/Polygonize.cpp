// kvgeo polygonize: linework into the segment array with snapping and intersection,
// then all faces as polygons with their areas, hole links and ring error codes.
#include "geometry/VektorArray.h"
#include "platform/base/Error.h"
#include "tools/kvgeo/KvGeo.h"
#include "tools/kvgeo/WktLinien.h"

#include <ostream>
#include <string>

namespace kv::kvgeo {

namespace {

// Usage text for `kvgeo polygonize`. It is printed after an unexpected argument and registered as
// the command's help.
const char* const cHilfe =
    "usage: kvgeo polygonize [--mode N] [--snap T] [--dangles N] [--opengis]\n"
    "                        [--check-crossings] [--decimals N] [FILE...]\n"
    "Reads linework, one geometry a line, as well-known text from standard input:\n"
    "LINESTRING, MULTILINESTRING, POLYGON or MULTIPOLYGON (rings count as lines; two\n"
    "coordinates a point, '.' as decimal separator). Every segment is inserted, all\n"
    "faces are built, and one line is written per ring:\n"
    "    K<TAB>AREA<TAB>LOCHINDEX<TAB>MUTTERINDEX<TAB>KIND<TAB>WKT\n"
    "K is the ring's number, AREA its area (holes taken out), LOCHINDEX and MUTTERINDEX\n"
    "its hole links, KIND 'outer', 'hole' or 'error' (LOCHINDEX is then the error code:\n"
    "-999999991 no continuation, -999999992 dangling end, -999999993 crossing itself or\n"
    "the same ring on both sides). For a hole, LOCHINDEX -999999990 marks the last hole\n"
    "of its outer ring's chain, or a hole whose outer ring was not found. WKT is the polygon with "
    "its holes for an outer ring,\n"
    "the ring alone for a hole, and the walk as a LINESTRING for an error. Empty lines\n"
    "and lines starting with '#' are skipped; a bad line is reported on standard error\n"
    "with its number (exit status 1).\n"
    "\n"
    "--mode N          0 as given, 1 intersect, 2 also snap ends onto lines,\n"
    "                  3 also split at points lying on a new segment (default 3)\n"
    "--snap T          snap and intersection tolerance in metres (default 0.001)\n"
    "--dangles N       0 keep dangling lines, 1 drop dangling segments,\n"
    "                  2 drop dangling chains (default 2)\n"
    "--opengis         split rings that pass through a point twice\n"
    "--check-crossings mark rings that cross themselves\n"
    "--decimals N      decimals of coordinates and areas, 0..18 (default 3)\n";

// Appends "(x y,...)" for ring i. The walk goes over point-table positions Anfang..Ende inclusive,
// and each entry's Pkt indexes the point array. The caller writes the POLYGON or LINESTRING
// prefix.
void SchreibeRing(std::string& aus, const TPolyArray& polys, int i, int komma) {
    const TPolyArrayPoly& p = polys.Poly(i);
    aus += '(';
    for (int pos = p.Anfang; pos <= p.Ende; ++pos) {
        const auto& pt =
            polys.PunktArray()->Punkt(polys.PunktTab().Item<TPunktTabEintrag>(pos).Pkt);
        if (pos > p.Anfang) aus += ',';
        SchreibeZahl(aus, pt.Rechts, komma);
        aus += ' ';
        SchreibeZahl(aus, pt.Hoch, komma);
    }
    aus += ')';
}

// Runs in two phases: every segment of every line is inserted first, then BildePolygon builds all
// faces once, and one record per ring is written at the end.
int Polygonize(const std::vector<std::string>& args, Ein& ein) {
    long long art = 3, fliegende = 2, dezimalen = 3;
    double snap = 0.001;
    bool openGIS = false, schnitt = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The helper advances the shared `i` past the value and checks the range 0..bis. The
        // message names the option, so "--mode 4" is reported as needing a whole number 0..3.
        auto ganzzahl = [&](long long& ziel, long long bis) {
            if (i + 1 >= args.size() || !ParseGanzzahl(args[++i], ziel) || ziel < 0 || ziel > bis) {
                ein.err << "kvgeo polygonize: " << a << " needs a whole number 0.." << bis << "\n";
                return false;
            }
            return true;
        };
        if (a == "--opengis") {
            openGIS = true;
        } else if (a == "--check-crossings") {
            schnitt = true;
        } else if (a == "--mode") {
            if (!ganzzahl(art, 3)) return cAufrufFehler;
        } else if (a == "--dangles") {
            if (!ganzzahl(fliegende, 2)) return cAufrufFehler;
        } else if (a == "--decimals") {
            if (!ganzzahl(dezimalen, 18)) return cAufrufFehler;
        } else if (a == "--snap") {
            // A missing or negative --snap value is a usage error. 0 is allowed.
            if (i + 1 >= args.size() || !ParseZahl(args[++i], snap) || snap < 0) {
                ein.err << "kvgeo polygonize: --snap needs a number of metres >= 0\n";
                return cAufrufFehler;
            }
        } else {
            ein.err << "kvgeo polygonize: unexpected argument '" << a << "'\n" << cHilfe;
            return cAufrufFehler;
        }
    }

    // The snap tolerance goes to both arrays. The vector array's last constructor argument is
    // false only for --mode 0.
    TPunktArray punkte(sizeof(TPunktArrayPunkt), 1000, snap);
    TVektorArray vektoren(sizeof(TVektorArrayVektor), 1000, snap, art != 0);
    vektoren.SetPunktArray(&punkte);
    int ergebnis = cErfolg;
    JedeZeile(ein.in, [&](const std::string& zeile, long long nummer) {
        try {
            // Before the line's segments are inserted, the user flag is set to its line number.
            vektoren.SetUserFlag(static_cast<std::int32_t>(nummer));
            // Each pair of consecutive points becomes one segment, inserted with the chosen mode.
            // A line of 3 points gives 2 segments, and a single point gives none.
            for (const auto& linie : LiesWktLinien(zeile))
                for (std::size_t k = 1; k < linie.size(); ++k)
                    vektoren.VektorEinbauenRechtsHoch(linie[k - 1].Rechts, linie[k - 1].Hoch,
                                                      linie[k].Rechts, linie[k].Hoch, 0,
                                                      static_cast<std::int8_t>(art));
        } catch (const Error& e) {
            ein.err << "kvgeo polygonize: line " << nummer << ": " << e.what() << "\n";
            ergebnis = cEingabeFehler;
        }
    });

    // A fresh polygon array receives the faces. --opengis, --dangles and --check-crossings are
    // passed straight to BildePolygon.
    TPolyArray polys(sizeof(TPolyArrayPoly), 1000);
    vektoren.BildePolygon(&polys, true, true, openGIS, static_cast<std::int8_t>(fliegende),
                          schnitt);
    const int komma = static_cast<int>(dezimalen);
    std::string aus;
    for (int i = 1; i <= polys.ArrayGr(); ++i) {
        const TPolyArrayPoly& p = polys.Poly(i);
        aus += std::to_string(i) + '\t';
        SchreibeZahl(aus, p.Flaeche, komma);
        aus += '\t' + std::to_string(p.LochIndex) + '\t' + std::to_string(p.MutterIndex) + '\t';
        // A LochIndex at or below cLochAusgeschlossen marks an error ring. Otherwise a
        // non-negative value means an outer ring and a negative one a hole.
        const bool fehler = p.LochIndex <= cLochAusgeschlossen;
        aus += fehler ? "error" : (p.LochIndex >= 0 ? "outer" : "hole");
        aus += '\t';
        if (!fehler && p.LochIndex >= 0) {
            aus += "POLYGON(";
            SchreibeRing(aus, polys, i, komma);
            // The hole chain starts at the outer ring's positive LochIndex. Each hole holds the
            // next hole's index negated, and the chain stops at a value not between cLochEnde and
            // 0. For example, 1 → 3 (LochIndex -5) → 5 (LochIndex cLochEnde) writes rings 1, 3 and
            // 5. The counter `n` caps the walk at ArrayGr steps.
            int k = p.LochIndex;
            for (int n = 0; k > 0 && n < polys.ArrayGr(); ++n) {
                aus += ',';
                SchreibeRing(aus, polys, k, komma);
                const std::int32_t l = polys.Poly(k).LochIndex;
                k = (l < 0 && l > cLochEnde) ? -l : 0;
            }
            aus += ')';
        } else if (!fehler) {
            // A hole is written alone as a one-ring POLYGON.
            aus += "POLYGON(";
            SchreibeRing(aus, polys, i, komma);
            aus += ')';
        } else {
            // An error ring is written as the LINESTRING of its walk.
            aus += "LINESTRING";
            SchreibeRing(aus, polys, i, komma);
        }
        aus += '\n';
    }
    // All ring records go out at once, after any error reports from the reading phase.
    ein.out << aus;
    return ergebnis;
}

// The static initialiser registers the command. --opengis and --check-crossings are Flags and take
// no value.
const bool registriert =
    RegistriereKommando({"polygonize",
                         "faces of WKT linework as polygons with hole links and ring error codes",
                         cHilfe,
                         &Polygonize,
                         {{"--mode", "N", ""},
                          {"--snap", "T", ""},
                          {"--dangles", "N", ""},
                          {"--opengis", "", "", kv::cli::Option::Flag},
                          {"--check-crossings", "", "", kv::cli::Option::Flag},
                          {"--decimals", "N", ""}},
                         "kvgeo polygonize --snap 0.01 lines.wkt"});

} // namespace

} // namespace kv::kvgeo
