#pragma once
// One command-line convention for kvhost, kvgeo and kvdemogen.
//
// A command describes its arguments in a Syntax; Parse() reads a command line against it and
// answers --help (usage, options, an example, the exit codes), --version (with the build's
// git revision) and every usage error in the same words for all tools. The parser library
// stays inside CommandLine.cpp, so no other file pays for compiling it.
//
//     const kv::cli::Syntax syntax{"kvhost render", "draws the active map view ...",
//                              {{"WORKSPACE", "the GeoWorkspace file"}},
//                              {{"--width", "PIXELS", "the map's width (default 1000)"}},
//                              "kvhost render demo.gws map.svg"};
//     kv::cli::Parsed a;
//     if (auto code = kv::cli::Parse(syntax, args, a, out, err)) return *code;
//     const long long width = a.Number("--width", 1000, 100, 20000);
#include "platform/base/Error.h"

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kv::cli {

// Exit status of every tool: 0 success; 1 the work failed (reported on standard error);
// 2 the command line does not fit; 3 the command ran, but some inputs were not found.
inline constexpr int ExitOk = 0, ExitFailed = 1, ExitUsage = 2, ExitNotFound = 3;

// A command line that does not fit the command: reported with a hint to --help, exit 2.
class UsageError : public kv::Error {
public:
    using kv::Error::Error;
};

struct Positional {
    std::string Name; // "WORKSPACE"
    std::string Help;
    bool Required = true;
    bool Many = false; // takes every further positional argument (FILE...)
};

struct Option {
    enum Kind { Single, Flag, Repeat };
    std::string Name;  // "--width"; a short alias first when there is one: "-o,--out"
    std::string Value; // the value's name in the usage ("PIXELS"); empty for a flag
    std::string Help;
    Kind Type = Single;
    bool Required = false;
};

struct Syntax {
    std::string Program;     // "kvhost render": the prefix of every message
    std::string Description; // what the command does (may span lines)
    std::vector<Positional> Args;
    std::vector<Option> Options;
    std::string Example = {};   // one or more command lines
    std::string ExitNotes = {}; // beyond the four codes, e.g. when 3 is returned
    std::string Footer = {};    // further notes after the options (tables, formats)
    Option::Kind Kind(const std::string& name) const;
};

// The arguments of one parsed command line. Options are looked up by their long name.
class Parsed {
public:
    const std::vector<std::string>& Args() const { return FArgs; }
    const std::string& Arg(size_t i) const;
    bool Has(const std::string& option) const { return FValues.count(option) != 0; }
    // The value of a single-value option; `otherwise` when it was not given.
    std::string Value(const std::string& option, const std::string& otherwise = {}) const;
    std::vector<std::string> Values(const std::string& option) const;
    // A whole number option in [min, max]; UsageError naming the option otherwise.
    long long Number(const std::string& option, long long otherwise, long long min,
                     long long max) const;
    bool Quiet = false; // -q: no status lines

private:
    friend std::optional<int> Parse(const Syntax&, const std::vector<std::string>&, Parsed&,
                                    std::ostream&, std::ostream&);
    std::vector<std::string> FArgs;
    std::map<std::string, std::vector<std::string>> FValues;
};

// Reads `args` (without program and command name) against `syntax`. Returns the exit code
// when the run ends here: 0 after --help or --version (printed on `out`), 2 after a usage
// error (one line on `err` naming the option, with a hint to --help).
std::optional<int> Parse(const Syntax& syntax, const std::vector<std::string>& args, Parsed& parsed,
                         std::ostream& out, std::ostream& err);

// The --help text of a command.
std::string Help(const Syntax& syntax);
// "kvhost 1.0 (git v1.0-12-gabcdef)": the version and the git revision the build came from.
std::string VersionText(const std::string& program);
// The lines on the exit status shared by every --help.
std::string ExitCodesText(const std::string& notes = {});
// A whole number from a command line; UsageError naming the option otherwise.
long long WholeNumber(const std::string& option, const std::string& text, long long min,
                      long long max);

} // namespace kv::cli
