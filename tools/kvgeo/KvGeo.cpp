/*
 * Dispatches `kvgeo COMMAND [ARGS]` to commands held in a table that other files fill during
 * static initialisation. KvGeoMain answers --version and help itself, finds the command by name,
 * and lets cli::Parse check the arguments against the command's option list. It then concatenates
 * the named files into one in-memory input and calls the command with its options rebuilt in the
 * form the command's own loop reads. The number helpers use from_chars and to_chars, so "." is the
 * decimal separator whatever the locale.
 */
#include "tools/kvgeo/KvGeo.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>

namespace kv::kvgeo {

namespace {

// A function-local static is constructed on first call. RegistriereKommando, called from other
// files' static initialisers, therefore finds it ready whatever the order of initialisation.
std::vector<Kommando>& Tabelle() {
    static std::vector<Kommando> tabelle; // filled during static initialisation
    return tabelle;
}

// Names are padded to 12 columns, and a name of 12 or more characters gets one space. For example,
// "area" (4 characters) gets 8 spaces, so its short text starts 14 columns in.
void Uebersicht(std::ostream& out) {
    out << "usage: kvgeo COMMAND [ARGS]\n"
           "The geometry engine on the command line.\n\ncommands:\n";
    for (const Kommando& k : Kommandos())
        out << "  " << k.name << std::string(k.name.size() < 12 ? 12 - k.name.size() : 1, ' ')
            << k.kurz << "\n";
    out << "\n'kvgeo COMMAND --help' describes a command; 'kvgeo --version' tells the build.\n"
           "Input comes from the files named on the command line, or standard input.\n\n"
        << kv::cli::ExitCodesText();
}

// The syntax given to cli::Parse: the command's own options plus the repeatable FILE argument.
cli::Syntax SyntaxVon(const Kommando& k) {
    cli::Syntax syntax{
        "kvgeo " + k.name,
        k.hilfe,
        {{"FILE", "input files, read one after another (none or '-': standard input)", false,
          true}},
        k.optionen,
        k.beispiel};
    return syntax;
}

// The help of a command: its own text, then what every kvgeo command shares.
std::string Hilfe(const Kommando& k) {
    std::string text = k.hilfe;
    text += "\nFILE...  input files, read one after another as one input (none or '-':\n"
            "         standard input)\n"
            "-q, --quiet  no status lines    -h, --help  this text    --version  the build\n";
    if (!k.beispiel.empty()) text += "\nexample:\n  " + k.beispiel + "\n";
    // Exit code 3 gets its own note, since only the file reading here produces it.
    return text + "\n" + kv::cli::ExitCodesText("3 when an input file was not found");
}

// The options again as the command's own loop reads them, in the order given.
std::vector<std::string> Optionen(const Kommando& k, const std::vector<std::string>& args,
                                  const cli::Parsed& p) {
    std::vector<std::string> aus;
    for (size_t i = 0; i < args.size(); ++i) {
        for (const cli::Option& o : k.optionen) {
            // `lang` is the part after the last comma, so "-q,--quiet" gives "--quiet". Without a
            // comma, rfind yields npos, npos + 1 wraps to 0, and the whole name is used.
            const std::string lang = o.Name.substr(o.Name.rfind(',') + 1);
            // Only options that cli::Parse recorded are passed on, and a non-Flag option takes the
            // next argument as its value. "--opt=value" is split into two entries so the command
            // sees the separate form. Arguments matching no option, file names among them, are
            // left out.
            if (args[i] == lang && p.Has(lang)) {
                aus.push_back(lang);
                if (o.Type != cli::Option::Flag && i + 1 < args.size()) aus.push_back(args[++i]);
            } else if (args[i].rfind(lang + "=", 0) == 0) {
                aus.push_back(lang);
                aus.push_back(args[i].substr(lang.size() + 1));
            }
        }
    }
    return aus;
}

} // namespace

// Returning true lets the call initialise a namespace-scope static in the command's file.
bool RegistriereKommando(Kommando k) {
    Tabelle().push_back(std::move(k));
    return true;
}

const std::vector<Kommando>& Kommandos() {
    return Tabelle();
}

int KvGeoMain(const std::vector<std::string>& args, Ein& ein) {
    // No arguments: the overview goes to standard error and the exit status is 2.
    if (args.empty()) {
        Uebersicht(ein.err);
        return cAufrufFehler;
    }
    if (args[0] == "--version") {
        ein.out << kv::cli::VersionText("kvgeo");
        return cErfolg;
    }
    std::vector<std::string> zeile = args;
    // "help area" becomes "area --help", and any further arguments are dropped. "help" alone falls
    // through to the overview on standard output.
    if (zeile[0] == "help" && zeile.size() > 1) zeile = {zeile[1], "--help"};
    if (zeile[0] == "--help" || zeile[0] == "-h" || zeile[0] == "help") {
        Uebersicht(ein.out);
        return cErfolg;
    }
    for (const Kommando& k : Kommandos()) {
        if (k.name != zeile[0]) continue;
        const std::vector<std::string> rest(zeile.begin() + 1, zeile.end());
        // --help or -h anywhere after the command name wins before parsing, so help is shown even
        // when other arguments would be rejected.
        for (const std::string& a : rest)
            if (a == "--help" || a == "-h") {
                ein.out << Hilfe(k);
                return cErfolg;
            }
        cli::Parsed p;
        // Parse returns a code when it ends the run itself, for example on a usage error.
        // Otherwise the run goes on with the parsed arguments.
        if (auto code = cli::Parse(SyntaxVon(k), rest, p, ein.out, ein.err)) return *code;
        // Files named on the line: read one after another as one input.
        std::vector<std::string> dateien = p.Args();
        // With no files or a lone '-', the command reads the original input stream directly, with
        // no copy.
        if (dateien.empty() || (dateien.size() == 1 && dateien[0] == "-"))
            return k.ausfuehren(Optionen(k, rest, p), ein);
        std::stringstream eingabe;
        for (const std::string& d : dateien) {
            if (d == "-") {
                // A '-' among the files puts standard input in at that place.
                eingabe << ein.in.rdbuf();
                continue;
            }
            std::ifstream datei(d, std::ios::binary);
            if (!datei) {
                ein.err << "kvgeo " << k.name << ": " << d << ": cannot be read\n";
                // An unreadable file ends the run with code 3 before the command runs, so nothing
                // has been written yet.
                return cNichtGefunden;
            }
            eingabe << datei.rdbuf();
            // A last line without its line end must not run into the next file's first.
            const std::string& bisher = eingabe.str();
            if (!bisher.empty() && bisher.back() != '\n') eingabe << '\n';
        }
        // The command gets the concatenated buffer as its input and the original output and error
        // streams.
        Ein mitDateien{eingabe, ein.out, ein.err};
        return k.ausfuehren(Optionen(k, rest, p), mitDateien);
    }
    ein.err << "kvgeo: unknown command '" << args[0] << "'\n";
    Uebersicht(ein.err);
    return cAufrufFehler;
}

// from_chars does not accept a leading '+', so one is removed here, and "++1" is refused. The
// whole token must be consumed: "1.5m" fails because parsing stops at 'm'. isfinite refuses the
// "inf" and "nan" that from_chars would accept.
bool ParseZahl(std::string_view text, double& wert) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return false;
    const char* ende = text.data() + text.size();
    const auto [p, fehler] = std::from_chars(text.data(), ende, wert);
    return fehler == std::errc{} && p == ende && std::isfinite(wert);
}

// Base 10 only, with no leading '+'. Values beyond long long give result_out_of_range and false,
// and so does an empty text.
bool ParseGanzzahl(std::string_view text, long long& wert) {
    const char* ende = text.data() + text.size();
    const auto [p, fehler] = std::from_chars(text.data(), ende, wert);
    return !text.empty() && fehler == std::errc{} && p == ende;
}

bool LiesDezimalen(std::string_view kommando, std::string_view text, long long& dezimalen,
                   std::ostream& err) {
    // "19" parses but fails the range test, so `dezimalen` is left at 19 and false is returned.
    // Callers stop on false.
    if (ParseGanzzahl(text, dezimalen) && dezimalen >= 0 && dezimalen <= 18) return true;
    err << "kvgeo " << kommando << ": --decimals must be a whole number 0..18, not '" << text
        << "'\n";
    return false;
}

// Fixed notation with `dezimalen` places. If to_chars reports an error, "nan" is written instead.
void SchreibeZahl(std::string& ziel, double wert, int dezimalen) {
    char text[400];
    const auto [ende, fehler] =
        std::to_chars(text, text + sizeof text, wert, std::chars_format::fixed, dezimalen);
    if (fehler != std::errc{}) {
        ziel += "nan";
        return;
    }
    // A small negative value rounded to zero is zero: "-0.000" is no number people write.
    const char* anfang = text;
    // The minus is dropped when only zeros and a point follow. For example, -0.0004 with 3
    // decimals gives "-0.000", which is written as "0.000".
    if (*anfang == '-' &&
        std::string_view(text + 1, ende).find_first_not_of("0.") == std::string_view::npos)
        ++anfang;
    ziel.append(anfang, static_cast<size_t>(ende - anfang));
}

} // namespace kv::kvgeo
