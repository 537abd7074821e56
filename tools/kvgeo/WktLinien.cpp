/*
 * Parses well-known text into lines and points on top of TWktLeser, and splits an input line into
 * its geometry and the fields after it. Leser reads the leading keyword and collects every line or
 * ring of the geometry into one flat list, each with at least two points. LiesWktLinien lets a
 * parse Error reach its caller, while LiesWktPunkt turns it into false. TeileZeile finds where the
 * geometry ends, so that callers can hand the further fields to HaengeWeitereAn.
 */
#include "tools/kvgeo/WktLinien.h"

#include "geometry/WktLeser.h"
#include "platform/base/Error.h"
#include "tools/kvgeo/KvGeo.h"

#include <cctype>
#include <string>

namespace kv::kvgeo {

namespace {

// The base provides the cursor pos, the text t and the token helpers used below.
class Leser : TWktLeser {
public:
    explicit Leser(std::string_view text) : TWktLeser(text) {}

    std::vector<TWktLinie> Linien() {
        std::vector<TWktLinie> linien;
        const std::string wort = Wort();
        // Polygon rings join the same list as lines; MULTIPOLYGON(((..),(..)),((..))) gives three
        // lines.
        if (wort == "LINESTRING" || wort == "LINEARRING") {
            linien.push_back(Punkte());
        } else if (wort == "MULTILINESTRING" || wort == "POLYGON") {
            Liste(linien);
        } else if (wort == "MULTIPOLYGON") {
            Erwarte('(');
            do {
                Liste(linien);
            } while (Zeichen(','));
            Erwarte(')');
        } else {
            Fehler(wort.empty() ? "expected a geometry"
                                : "unsupported geometry type '" + wort +
                                      "' (LINESTRING, MULTILINESTRING, POLYGON, MULTIPOLYGON)");
        }
        Ende();
        return linien;
    }

    bool Punkt(TWktPunkt& p) {
        Leer();
        // A leading letter must be the POINT keyword; any other word gives false without an Error,
        // while a leading digit or sign reads a bare pair.
        const bool mitWort = pos < t.size() && std::isalpha(static_cast<unsigned char>(t[pos]));
        if (mitWort && Wort() != "POINT") return false;
        if (mitWort) Erwarte('(');
        p.Rechts = Zahl();
        p.Hoch = Zahl();
        if (mitWort) Erwarte(')');
        Ende();
        return true;
    }

private:
    double Zahl() {
        Leer();
        std::size_t ende = pos;
        // A number ends at whitespace, a comma or a parenthesis, so "1,2" yields the token "1".
        while (ende < t.size() && !std::isspace(static_cast<unsigned char>(t[ende])) &&
               t[ende] != ',' && t[ende] != ')' && t[ende] != '(')
            ++ende;
        double wert = 0;
        if (!ParseZahl(t.substr(pos, ende - pos), wert)) Fehler("expected a number");
        pos = ende;
        return wert;
    }
    TWktLinie Punkte() {
        TWktLinie v;
        Erwarte('(');
        do {
            const double r = Zahl();
            v.push_back({r, Zahl()});
        } while (Zeichen(','));
        Erwarte(')');
        // LINESTRING(1 2) fails here, after its parentheses have been read.
        if (v.size() < 2) Fehler("a line needs at least two points");
        return v;
    }
    void Liste(std::vector<TWktLinie>& linien) {
        Erwarte('(');
        do {
            linien.push_back(Punkte());
        } while (Zeichen(','));
        Erwarte(')');
    }
};

} // namespace

std::vector<TWktLinie> LiesWktLinien(std::string_view text) {
    return Leser(text).Linien();
}

bool LiesWktPunkt(std::string_view text, TWktPunkt& punkt) {
    try {
        return Leser(text).Punkt(punkt);
    } catch (const Error&) {
        return false;
    }
}

TZeilenTeile TeileZeile(std::string_view zeile) {
    // Trailing blanks and CR are dropped first, so a line ending in blanks has no empty further
    // fields.
    auto leer = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!zeile.empty() && leer(zeile.back())) zeile.remove_suffix(1);
    std::size_t pos = 0;
    while (pos < zeile.size() && leer(zeile[pos])) ++pos;
    std::size_t ende = std::string_view::npos;
    // A first character that is not a letter means a bare pair: "1 2 id name" gives "1 2" and "id
    // name".
    if (pos < zeile.size() && !std::isalpha(static_cast<unsigned char>(zeile[pos]))) {
        // A bare pair: two fields.
        ende = pos;
        for (int feld = 0; feld < 2; ++feld) {
            while (ende < zeile.size() && leer(zeile[ende])) ++ende;
            while (ende < zeile.size() && !leer(zeile[ende])) ++ende;
        }
    } else if (const std::size_t auf = zeile.find('('); auf != std::string_view::npos) {
        // Counting depth lets nested rings close at the outer parenthesis; in "POLYGON((0 0,1 0,1
        // 1,0 0)) 7" the geometry ends after "))".
        int tiefe = 0;
        for (std::size_t i = auf; i < zeile.size(); ++i) {
            if (zeile[i] == '(') ++tiefe;
            if (zeile[i] == ')' && --tiefe == 0) {
                ende = i + 1;
                break;
            }
        }
    }
    // No closing parenthesis, a word without '(' or nothing after the geometry makes the whole
    // line geometry.
    if (ende == std::string_view::npos || ende >= zeile.size()) return {zeile, {}};
    std::size_t weiter = ende;
    while (weiter < zeile.size() && leer(zeile[weiter])) ++weiter;
    return {zeile.substr(0, ende), zeile.substr(weiter)};
}

void HaengeWeitereAn(std::string& aus, std::string_view weitere) {
    if (weitere.empty()) return;
    aus += '\t';
    aus.append(weitere);
}

} // namespace kv::kvgeo
