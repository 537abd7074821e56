/*
 * Runs the kvhost command line. Commands register themselves into a table during static
 * initialisation. KvHostMain takes the global options (registry file, drive folders, host version)
 * out of the arguments, picks the command by its first word, lets kv::cli::Parse check the rest
 * against that command's Syntax, and calls its Run with the parsed arguments and the run's
 * Streams. A usage error ends as one line and ExitUsage, and any other exception as one line and
 * ExitFailed. Session opens a GeoWorkspace through the application's dispatch interface, and Save
 * and SaveIfAsked write it back only on request.
 */
#include "tools/kvhost/KvHost.h"
#include "tools/kvhost/Listing.h"

#include "host/HostIds.h"
#include "platform/base/WinPath.h"
#include "platform/registry/Registry.h"
#include "simhost/LegendModel.h"
#include "simhost/LegendStore.h"
#include "simhost/data/WorkspaceFile.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

namespace sim::kvhost {

namespace {

// A function-local static, so a RegisterCommand call from another file's static initialiser finds
// the vector already constructed, whatever order the translation units are initialised in.
std::vector<Command>& Table() {
    static std::vector<Command> table; // filled during static initialisation
    return table;
}

// Set by TakeGlobalOptions and read by the Session workspace constructor, which then keeps this
// version instead of the file's and converts the legends.
bool& VersionChosen() {
    static bool chosen = false; // --host-version was given
    return chosen;
}

// Takes every "NAME VALUE" of a global option out of args, wherever it stands.
std::vector<std::string> TakeGlobal(std::vector<std::string>& args, const std::string& name) {
    // Each match erases the name and its value, so i is not advanced after a take. For example
    // {"a", "--drive", "C=x", "b"} becomes {"a", "b"} and returns {"C=x"}. Anything after "--" is
    // left alone.
    std::vector<std::string> values;
    for (size_t i = 0; i < args.size();) {
        if (args[i] == "--") break; // what follows is the command's
        if (args[i] != name) {
            ++i;
            continue;
        }
        // A name that ends the line, or is followed by another option, has no value.
        if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
            throw UsageError(name + " needs a value");
        values.push_back(args[i + 1]);
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i + 2));
    }
    return values;
}

// An absent option gives an empty string, which the callers treat as not given.
std::string TakeSingleGlobal(std::vector<std::string>& args, const std::string& name) {
    std::vector<std::string> values = TakeGlobal(args, name);
    if (values.size() > 1)
        throw UsageError(name + " was given more than once (it takes one value)");
    return values.empty() ? std::string() : values[0];
}

// The global options of KvHost.h, taken out of args wherever they stand.
void TakeGlobalOptions(std::vector<std::string>& args) {
    // Each run starts from the built-in version (tests run many in one process).
    static const std::string builtIn = DefaultHostVersion();
    // builtIn was captured at the first call, before any --host-version had changed the default.
    SetDefaultHostVersion(builtIn);
    VersionChosen() = false;
    // Each run knows only the drives of its own line: what an earlier run in this process
    // (tests run many) mapped goes back to what it was before.
    static std::vector<std::pair<char, std::string>> earlier;
    // The restore runs newest first, so a letter mapped twice in the previous run gets back the
    // folder it had before both mappings.
    for (auto it = earlier.rbegin(); it != earlier.rend(); ++it)
        kv::SetDriveFolder(it->first, it->second);
    earlier.clear();
    std::string registry = TakeSingleGlobal(args, "--registry");
    // Without --registry, the registry file stays as it is.
    if (!registry.empty()) reg::SetRegistryFile(registry);
    for (const std::string& drive : TakeGlobal(args, "--drive")) {
        // Accepts "C=out/C". It needs a letter, '=' and at least one folder character, so "C=" and
        // "1=x" are rejected.
        if (drive.size() < 3 || drive[1] != '=' ||
            !std::isalpha(static_cast<unsigned char>(drive[0])))
            throw UsageError("--drive takes LETTER=FOLDER, not '" + drive + "'");
        // The old folder is recorded before it is replaced, so the next run can put it back.
        earlier.emplace_back(drive[0], kv::DriveFolder(drive[0]));
        kv::SetDriveFolder(drive[0], drive.substr(2));
    }
    std::string version = TakeSingleGlobal(args, "--host-version");
    if (version.empty()) return;
    try {
        // Called only as a check: a version text it cannot read makes it throw, and that becomes a
        // usage error before the default version is changed.
        UsesGenericLegendModel(version);
    } catch (const ole::ComError& e) {
        throw UsageError("--host-version: " + e.Text());
    }
    SetDefaultHostVersion(version);
    VersionChosen() = true;
}

void Overview(std::ostream& out) {
    out << "usage: kvhost [--registry FILE] [--drive L=FOLDER]... [--host-version TEXT] COMMAND "
           "[ARGS]\n"
           "The stand-in host on the command line.\n\ncommands:\n";
    // Names are padded to 12 columns, and a name of 12 or more characters gets one space.
    for (const Command& c : Commands())
        out << "  " << c.Name << std::string(c.Name.size() < 12 ? 12 - c.Name.size() : 1, ' ')
            << c.Summary << "\n";
    out << "\n--registry FILE  the registry file (default: " << reg::RegistryFile()
        << ")\n--drive L=FOLDER the folder that drive L: stands for (repeatable)\n"
           "--host-version TEXT  the host's version text; \"05...\" and below show the classic\n"
           "                 legend entry kinds, \"06...\" and above the generic ones (default:\n"
           "                 the GeoWorkspace's \"hostVersion\", else 06.01.00.01)\n"
           "--version        the version and the build's git revision\n"
           "Commands that change the GeoWorkspace write it back only when given --save\n"
           "(the previous file kept as NAME.gws.bak) or write a copy with --save-as FILE.\n"
           "Results go to standard output, status lines to standard error (-q: none).\n"
           "'kvhost COMMAND --help' or 'kvhost help COMMAND' describes a command.\n\n"
        << kv::cli::ExitCodesText();
}

} // namespace

bool RegisterCommand(Command command) {
    Table().push_back(std::move(command));
    return true;
}

const std::vector<Command>& Commands() {
    return Table();
}

std::ostream& Streams::Status() {
    // Writes to a stream without a buffer set its badbit and are discarded; this one stream serves
    // every Streams.
    static std::ostream nowhere(nullptr); // a stream without buffer drops what it is given
    return Quiet ? nowhere : err;
}

int KvHostMain(const std::vector<std::string>& argsIn, Streams& io) {
    // A copy, because TakeGlobalOptions erases from it.
    std::vector<std::string> args = argsIn;
    const Command* command = nullptr;
    try {
        // Global options are taken first, so they may stand anywhere on the line, even after the
        // command name.
        TakeGlobalOptions(args);
        // -q before the command belongs to it as well ("kvhost -q register ...").
        while (!args.empty() && (args[0] == "-q" || args[0] == "--quiet")) {
            args.erase(args.begin());
            if (!args.empty()) args.push_back("-q");
        }
        if (args.empty()) {
            Overview(io.err);
            return ExitUsage;
        }
        if (args[0] == "--version") {
            io.out << kv::cli::VersionText("kvhost");
            return ExitOk;
        }
        // "kvhost help search" is "kvhost search --help".
        if (args[0] == "help" && args.size() > 1) args = {args[1], "--help"};
        if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
            Overview(io.out);
            return ExitOk;
        }
        // The loop does not stop at a match, so the last command registered under a name wins.
        for (const Command& c : Commands())
            if (c.Name == args[0]) command = &c;
        if (!command) {
            io.err << "kvhost: unknown command '" << args[0] << "' (see kvhost --help)\n";
            return ExitUsage;
        }
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        kv::cli::Parsed parsed;
        // A set code means Parse has already answered the line itself (its help or a usage error);
        // otherwise parsed is filled.
        if (auto code = kv::cli::Parse(command->Line, rest, parsed, io.out, io.err)) return *code;
        // Quiet comes from the parsed line, so -q anywhere among the command's arguments counts.
        io.Quiet = parsed.Quiet;
        return command->Run(parsed, io);
    } catch (const UsageError& e) {
        // command is set only when the error came after the lookup, so the hint then names that
        // command's help.
        io.err << "kvhost: " << e.what() << " (see kvhost " << (command ? command->Name + " " : "")
               << "--help)\n";
        return ExitUsage;
    } catch (const std::exception& e) {
        // One line: texts of the host may carry line breaks of their own.
        std::string text = e.what();
        for (char& ch : text)
            if (ch == '\n' || ch == '\r') ch = ' ';
        io.err << "kvhost: " << text << "\n";
        return ExitFailed;
    }
}

// The host classes are registered once the application exists, before any GeoWorkspace is opened.
Session::Session() : App(ole::Make<TApplication>()) {
    RegisterHostClasses();
}

Session::Session(const std::string& workspaceFile) : Session() {
    // The file's version is used only when none was given on the command line. An empty result
    // keeps the built-in default.
    if (!VersionChosen()) {
        // The host the file was written by; a second instance started later is the same.
        std::string version = HostVersionOfFile(workspaceFile);
        if (!version.empty()) {
            SetDefaultHostVersion(version);
            App->Version = version;
        }
    }
    // The GeoWorkspace is opened through the application's dispatch member, not by reading the
    // file directly.
    AppDispatch().Call(host::AppDispId::OpenGeoWorkspace, workspaceFile, false);
    // A host chosen on the command line shows every legend in its model, also those
    // of a file that does not name the model of its legends.
    if (VersionChosen()) ConvertLegendWorld(Document(), App->Version);
}

void Session::Save(const std::string& pathIn) const {
    namespace fs = std::filesystem;
    TGeoWorkspace& doc = Document();
    // The opened file's path is needed both as the default target and to resolve the relative
    // connection paths of a copy.
    if (doc.Path.empty()) throw kv::Error("the GeoWorkspace was not read from a file");
    const std::string path = pathIn.empty() ? doc.Path : pathIn;
    std::error_code ec;
    // An error from exists is ignored. A failed backup throws before anything is written, so the
    // target stays untouched.
    if (fs::exists(path, ec)) {
        // The previous file stays as NAME.gws.bak, so one save too many costs nothing.
        fs::copy_file(path, path + ".bak", fs::copy_options::overwrite_existing, ec);
        if (ec) throw kv::Error(path + ".bak: the backup cannot be written (" + ec.message() + ")");
    }
    // The saved file names the host version whose legend model it was written in.
    doc.HostVersion = App->Version;
    // Written beside the target and renamed over it: the old or the new file stays whole.
    SaveLegendWorld(doc, path);
    // Folders are compared after making them absolute and normalised, so "a/../b" and "b" count as
    // the same. In the same folder, relative paths stay valid.
    const fs::path from = fs::absolute(doc.Path).parent_path().lexically_normal();
    const fs::path to = fs::absolute(path).parent_path().lexically_normal();
    if (from == to) return;
    // A copy in another folder: its relative GeoPackage paths are set from its own place.
    Workspace ws = LoadWorkspace(path);
    for (ConnectionDef& c : ws.Connections)
        if (!c.Path.empty() && fs::path(c.Path).is_relative())
            c.Path = fs::path(ResolveConnectionPath(fs::absolute(doc.Path).string(), c))
                         .lexically_relative(to)
                         .generic_string();
    SaveWorkspace(ws, path);
}

std::vector<kv::cli::Option> SaveOptions() {
    return {{"--save", "",
             "write the legends, entries, styles and queries back into the\n"
             "GeoWorkspace file (never done without it); the previous file is\n"
             "kept as NAME.gws.bak",
             kv::cli::Option::Flag},
            {"--save-as", "FILE", "write them into a copy of the GeoWorkspace instead"}};
}

void SaveIfAsked(const kv::cli::Parsed& args, const Session& session, bool changed, Streams& io) {
    // Both options given together is a usage error, raised before anything is written.
    if (args.Has("--save") && args.Has("--save-as"))
        throw UsageError("give --save or --save-as FILE, not both");
    std::string target = args.Value("--save-as");
    // --save takes the opened file's path and overrides the empty --save-as value.
    if (args.Has("--save")) target = session.Document().Path;
    if (target.empty()) {
        // With no target, nothing is written; the note appears only when the caller reports a
        // change.
        if (changed)
            io.Status() << "kvhost: nothing was saved (the GeoWorkspace changed in memory only; "
                           "--save writes it back, --save-as FILE writes a copy)\n";
        return;
    }
    // The target's folder is made first, so --save-as may name a folder that does not exist yet.
    MakeParentFolder(target);
    session.Save(target);
    io.Status() << "saved: " << target << "\n";
}

kv::cli::Positional WorkspaceArg() {
    return {"WORKSPACE", "the GeoWorkspace file (.gws)"};
}

kv::cli::Option SnapshotsOption() {
    return {"--snapshots", "DIR", "SVG snapshots of the tool bar and of each window as it\ncloses"};
}

kv::cli::Option MapOption(const std::string& what) {
    return {"--map", "OUT.svg",
            "the map window " + what + ", as an SVG picture (its folder\nis made when missing)"};
}

std::vector<kv::cli::Option> Join(std::vector<kv::cli::Option> a,
                                  const std::vector<kv::cli::Option>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void MakeParentFolder(const std::string& file) {
    // "-" stands for standard output, and a bare file name has an empty parent, so neither needs a
    // folder.
    if (file.empty() || file == "-") return;
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (folder.empty()) return;
    std::error_code ec;
    // An existing folder is not an error for create_directories.
    std::filesystem::create_directories(folder, ec);
    if (ec) throw kv::Error(folder.string() + ": the folder cannot be made (" + ec.message() + ")");
}

// FStream starts at the result stream and stays there for "-"; otherwise FFile owns the opened
// file and FStream points at it.
OutputFile::OutputFile(const std::string& path, Streams& io) : FPath(path), FStream(&io.out) {
    if (path == "-") return;
    MakeParentFolder(path);
    FFile = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc);
    if (!*FFile) throw kv::Error(path + ": cannot be written");
    FStream = FFile.get();
}

OutputFile::~OutputFile() = default;

void OutputFile::Close() {
    // Errors show only here: the defaulted destructor closes the file without reporting, so a
    // command must call Close to learn of a failed write.
    if (!FStream->flush())
        throw kv::Error((IsStdout() ? std::string("standard output") : FPath) +
                        ": cannot be written");
}

TGeoWorkspace& Session::Document() const {
    // Throws when the application holds no document, for instance when nothing was opened.
    if (!App->Document) throw kv::Error("no GeoWorkspace is open");
    return *App->Document;
}

ole::Dispatch Session::AppDispatch() const {
    return ole::Dispatch(static_cast<ole::IDispatch*>(App.Get()));
}

std::string FormatTable(const std::vector<std::string>& header,
                        const std::vector<std::vector<std::string>>& rows) {
    Listing listing;
    // Each header text becomes one column, and each row is copied cell by cell.
    for (const std::string& h : header) listing.Columns.push_back({h});
    for (const auto& row : rows) listing.Rows.emplace_back(row.begin(), row.end());
    std::ostringstream out;
    WriteTable(out, listing);
    return out.str();
}

} // namespace sim::kvhost
