#include "tools/kvgeo/KvGeo.h"

#include <charconv>
#include <cmath>
#include <ostream>

namespace kv::kvgeo {

namespace {

std::vector<Kommando>& Tabelle()
{
    static std::vector<Kommando> tabelle; // filled during static initialisation
    return tabelle;
}

void Uebersicht(std::ostream& out)
{
    out << "usage: kvgeo COMMAND [ARGS]\n"
           "The geometry engine on the command line.\n\ncommands:\n";
    for (const Kommando& k : Kommandos())
        out << "  " << k.name << std::string(k.name.size() < 12 ? 12 - k.name.size() : 1, ' ')
            << k.kurz << "\n";
    out << "\n'kvgeo COMMAND --help' describes a command.\n";
}

} // namespace

bool RegistriereKommando(Kommando k)
{
    Tabelle().push_back(std::move(k));
    return true;
}

const std::vector<Kommando>& Kommandos() { return Tabelle(); }

int KvGeoMain(const std::vector<std::string>& args, Ein& ein)
{
    if (args.empty()) {
        Uebersicht(ein.err);
        return cAufrufFehler;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        Uebersicht(ein.out);
        return cErfolg;
    }
    for (const Kommando& k : Kommandos()) {
        if (k.name != args[0])
            continue;
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        for (const std::string& a : rest)
            if (a == "--help" || a == "-h") {
                ein.out << k.hilfe;
                return cErfolg;
            }
        return k.ausfuehren(rest, ein);
    }
    ein.err << "kvgeo: unknown command '" << args[0] << "'\n";
    Uebersicht(ein.err);
    return cAufrufFehler;
}

bool ParseZahl(std::string_view text, double& wert)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return false;
    const char* ende = text.data() + text.size();
    const auto [p, fehler] = std::from_chars(text.data(), ende, wert);
    return fehler == std::errc{} && p == ende && std::isfinite(wert);
}

bool ParseGanzzahl(std::string_view text, long long& wert)
{
    const char* ende = text.data() + text.size();
    const auto [p, fehler] = std::from_chars(text.data(), ende, wert);
    return !text.empty() && fehler == std::errc{} && p == ende;
}

bool LiesDezimalen(std::string_view kommando, std::string_view text, long long& dezimalen,
                   std::ostream& err)
{
    if (ParseGanzzahl(text, dezimalen) && dezimalen >= 0 && dezimalen <= 18)
        return true;
    err << "kvgeo " << kommando << ": --decimals must be a whole number 0..18, not '" << text
        << "'\n";
    return false;
}

void SchreibeZahl(std::string& ziel, double wert, int dezimalen)
{
    char text[400];
    const auto [ende, fehler] =
        std::to_chars(text, text + sizeof text, wert, std::chars_format::fixed, dezimalen);
    if (fehler == std::errc{})
        ziel.append(text, ende);
    else
        ziel += "nan";
}

} // namespace kv::kvgeo
