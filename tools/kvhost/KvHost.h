#pragma once
// kvhost: the stand-in host on the command line, `kvhost COMMAND [ARGS]`.
//
// A sub-command lives in its own source file in this folder and registers itself:
//
//     namespace {
//     int Info(const std::vector<std::string>& args, sim::kvhost::Streams& io) { ... }
//     const bool registered = sim::kvhost::RegisterCommand(
//         {"info", "connections, tables and windows of a GeoWorkspace",
//          "usage: kvhost info WORKSPACE.gws\n...", &Info});
//     }
//
// `kvhost --help` lists the commands; `kvhost CMD --help` prints the command's usage.
// Global options, anywhere on the line:
//   --registry FILE        the registry file (default: the platform's)
//   --drive L=FOLDER       the folder that drive letter L stands for (repeatable), so
//                          that paths such as "C:\Orvana\Symbols\x.fsm" are found
//   --host-version TEXT    the host's version text (member 20), which also decides its
//                          legend model: "05..." and below the classic entry kinds,
//                          "06..." and above the generic entries, into which the
//                          legends of the GeoWorkspace are converted. Without it the
//                          host takes the "hostVersion" of the GeoWorkspace it opens
//                          (else "06.01.00.01", legends shown as stored).
// Nothing is written back to a GeoWorkspace unless a command is given --save
// (TakeFlag(args, "--save") and Session::Save()), so every run starts from the file. A failure is one line "kvhost: ..." on the error stream
// and a non-zero exit code.
#include "simhost/ComApplication.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace sim::kvhost {

// The streams of one run, so that tests drive commands in-process.
struct Streams {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

// Exit codes: 0 success, 1 the work failed (reported), 2 bad usage.
inline constexpr int ExitOk = 0, ExitFailed = 1, ExitUsage = 2;

// A command line that does not fit the command: reported with the usage hint, exit 2.
class UsageError : public kv::Error {
public:
    using kv::Error::Error;
};

// args excludes the program, the command name and the global options.
using CommandFunction = int (*)(const std::vector<std::string>& args, Streams& io);

struct Command {
    std::string Name;
    std::string Summary; // one line for the command list
    std::string Usage;   // the full usage text
    CommandFunction Run;
};

// Adds a command to the table; returns true so that it can initialise a static.
bool RegisterCommand(Command command);
const std::vector<Command>& Commands();

// Runs kvhost with args (without the program name).
int KvHostMain(const std::vector<std::string>& args, Streams& io);

// --- helpers for commands -----------------------------------------------------------

// The host of one run: an application with the host's classes registered, and the
// GeoWorkspace opened through the application (member 21).
class Session {
public:
    Session();
    explicit Session(const std::string& workspaceFile);
    ole::ComPtr<TApplication> App;
    TGeoWorkspace& Document() const; // fails when no GeoWorkspace is open
    ole::Dispatch AppDispatch() const;
    // Writes the legends (entries, styles) and the imported queries back into the
    // GeoWorkspace file that was opened, in this host's legend model: its version text
    // becomes the file's "hostVersion". Only on request (--save).
    void Save() const;
};

// True when the flag `name` was among args; takes it out.
bool TakeFlag(std::vector<std::string>& args, const std::string& name);
// The usage lines of --save, for the commands that offer it.
inline constexpr char SaveUsage[] =
    "  --save           write the legends, entries, styles and queries back into the\n"
    "                   GeoWorkspace file (never done without it)\n";

// Takes the value of the first option `name` out of args; empty when absent.
std::string TakeFirstOption(std::vector<std::string>& args, const std::string& name);
// Takes the value of option `name` out of args ("--width 800"); empty when absent.
std::string TakeOption(std::vector<std::string>& args, const std::string& name);
// Fails with a UsageError unless args has exactly `count` positional arguments.
void RequireArgs(const std::vector<std::string>& args, size_t count, const std::string& what);
// A whole number from a command line; UsageError naming the option otherwise.
long long WholeNumber(const std::string& option, const std::string& text, long long min, long long max);

// Rows as a text table: columns padded to their widest cell (counted in characters,
// not bytes), a rule under the header.
std::string FormatTable(const std::vector<std::string>& header,
                        const std::vector<std::vector<std::string>>& rows);

} // namespace sim::kvhost
