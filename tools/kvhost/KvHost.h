#pragma once
// kvhost: the stand-in host on the command line, `kvhost COMMAND [ARGS]`.
//
// A sub-command lives in its own source file in this folder and registers itself with its
// command line described once (tools/cli/CommandLine.h); --help, --version, -q and the usage
// errors come from that description:
//
//     namespace {
//     int Info(const kv::cli::Parsed& args, sim::kvhost::Streams& io) { ... args.Arg(0) ... }
//     const bool registered = sim::kvhost::RegisterCommand(
//         {"info", "connections, tables and windows of a GeoWorkspace",
//          {"kvhost info", "Opens the GeoWorkspace and lists ...",
//           {{"WORKSPACE", "the GeoWorkspace file"}}, {}, "kvhost info demo.gws"},
//          &Info});
//     }
//
// Adding an option is one line in the command's Syntax and one read of args.Value("--name")
// (args.Has for a flag, args.Number for a whole number).
// `kvhost --help` lists the commands; `kvhost CMD --help` or `kvhost help CMD` describes one.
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
// Nothing is written back to a GeoWorkspace unless a command is given --save or --save-as
// (SaveOptions(), SaveIfAsked()); results go to standard output, status lines to standard
// error. A failure is one line "kvhost: ..." on the error stream and a non-zero exit code.
#include "simhost/ComApplication.h"
#include "tools/cli/CommandLine.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace sim::kvhost {

// The streams of one run, so that tests drive commands in-process.
struct Streams {
    std::istream& in;
    std::ostream& out;  // results only: `-` as an output file writes here
    std::ostream& err;  // errors and status lines
    bool Quiet = false; // -q: status lines are dropped
    // Where status lines go: the error stream, or nowhere with -q.
    std::ostream& Status();
};

// Exit codes (tools/cli/CommandLine.h): 0 success, 1 failure, 2 usage, 3 inputs not found.
using kv::cli::ExitFailed;
using kv::cli::ExitNotFound;
using kv::cli::ExitOk;
using kv::cli::ExitUsage;
using kv::cli::UsageError;

// args are the command's parsed arguments (the global options are taken out before).
using CommandFunction = int (*)(const kv::cli::Parsed& args, Streams& io);

struct Command {
    std::string Name;
    std::string Summary;  // one line for the command list
    kv::cli::Syntax Line; // its command line: arguments, options, help text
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
    // Writes the legends (entries, styles) and the imported queries into `path` (default:
    // the GeoWorkspace file that was opened), in this host's legend model: its version
    // text becomes the file's "hostVersion". Only on request (--save, --save-as). The file
    // is written beside its place and renamed over it, so a run killed midway leaves the
    // old file or the new one whole; the previous file is kept as NAME.gws.bak.
    void Save(const std::string& path = {}) const;
};

// The options --save and --save-as FILE of the commands that change a GeoWorkspace.
std::vector<kv::cli::Option> SaveOptions();
// Saves as the options ask; otherwise, when `changed`, says on the status stream that
// nothing was saved. The saved file's name goes to the status stream too.
void SaveIfAsked(const kv::cli::Parsed& args, const Session& session, bool changed, Streams& io);

using kv::cli::WholeNumber;
// An output file: opened for writing, or the result stream for "-". The folder of a file
// is created when missing.
class OutputFile {
public:
    OutputFile(const std::string& path, Streams& io);
    ~OutputFile();
    std::ostream& Stream() { return *FStream; }
    // Flushes and checks; a kv::Error naming the file when it could not be written.
    void Close();
    bool IsStdout() const { return FPath == "-"; }

private:
    std::string FPath;
    std::ostream* FStream;
    std::unique_ptr<std::ostream> FFile;
};
// Pieces of the command lines that several commands share.
kv::cli::Positional WorkspaceArg();                 // WORKSPACE
kv::cli::Option SnapshotsOption();                  // --snapshots DIR
kv::cli::Option MapOption(const std::string& what); // --map OUT.svg
// a followed by b, for a Syntax's options.
std::vector<kv::cli::Option> Join(std::vector<kv::cli::Option> a,
                                  const std::vector<kv::cli::Option>& b);

// Creates the folder a file is to be written into (nothing for "-" or a bare name).
void MakeParentFolder(const std::string& file);

// Rows as a text table: columns padded to their widest cell (counted in characters,
// not bytes), a rule under the header.
std::string FormatTable(const std::vector<std::string>& header,
                        const std::vector<std::vector<std::string>>& rows);

} // namespace sim::kvhost
