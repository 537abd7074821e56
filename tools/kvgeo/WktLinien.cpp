#include "tools/kvgeo/WktLinien.h"

#include "geometry/WktLeser.h"
#include "platform/base/Error.h"
#include "tools/kvgeo/KvGeo.h"

#include <cctype>
#include <string>

namespace kv::kvgeo {

namespace {

class Leser : TWktLeser {
public:
    explicit Leser(std::string_view text) : TWktLeser(text) {}

    std::vector<TWktLinie> Linien() {
        std::vector<TWktLinie> linien;
        const std::string wort = Wort();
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

} // namespace kv::kvgeo
