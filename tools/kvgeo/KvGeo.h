#pragma once
// The command-line face of the geometry engine: `kvgeo COMMAND [ARGS]`.
//
// A sub-command lives in its own source file in this folder and registers itself:
//
//     namespace {
//     int Area(const std::vector<std::string>& args, kv::kvgeo::Ein& ein) { ... }
//     const bool registriert = kv::kvgeo::RegistriereKommando(
//         {"area", "signed and absolute area of a WKT ring", "usage: kvgeo area ...", &Area});
//     }
//
// `kvgeo --help` lists the commands; `kvgeo CMD --help` prints the command's usage text
// before the command runs. The command line is checked against the command's options
// (tools/cli/CommandLine.h: unknown, repeated and valueless options are usage errors) before
// the command sees it; files named on the line are read one after another as its input
// (none or '-': standard input). A new option is one entry in `optionen` and one branch in
// the command's own loop, which checks the value.
#include "tools/cli/CommandLine.h"

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace kv::kvgeo {

// Streams of one run, so that tests drive commands in-process.
struct Ein {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

// Exit codes: 0 success, 1 some input was bad (and reported), 2 bad usage, 3 an input file
// was not found.
constexpr int cErfolg = kv::cli::ExitOk, cEingabeFehler = kv::cli::ExitFailed,
              cAufrufFehler = kv::cli::ExitUsage, cNichtGefunden = kv::cli::ExitNotFound;

// args excludes the program and the command name.
using KommandoFunktion = int (*)(const std::vector<std::string>& args, Ein& ein);

struct Kommando {
    std::string name;
    std::string kurz;  // one line for the command list
    std::string hilfe; // full usage text
    KommandoFunktion ausfuehren;
    std::vector<kv::cli::Option> optionen = {}; // for checking the command line
    std::string beispiel = {};                  // an example for --help
};

// Adds a command to the table; returns true so that it can initialise a static.
bool RegistriereKommando(Kommando k);
const std::vector<Kommando>& Kommandos();

// Runs kvgeo with args (without the program name).
int KvGeoMain(const std::vector<std::string>& args, Ein& ein);

// Helpers for commands: numbers always with "." as the decimal separator, whatever the
// locale. ParseZahl accepts a whole token only and refuses NaN and infinities.
bool ParseZahl(std::string_view text, double& wert);
bool ParseGanzzahl(std::string_view text, long long& wert);
void SchreibeZahl(std::string& ziel, double wert, int dezimalen);
// The value of a --decimals option, 0..18; otherwise false after telling err why,
// in the name of "kvgeo <kommando>".
bool LiesDezimalen(std::string_view kommando, std::string_view text, long long& dezimalen,
                   std::ostream& err);

} // namespace kv::kvgeo
