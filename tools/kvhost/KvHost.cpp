#include "tools/kvhost/KvHost.h"

#include "host/HostIds.h"
#include "platform/base/WinPath.h"
#include "platform/registry/Registry.h"
#include "simhost/LegendModel.h"
#include "simhost/LegendStore.h"

#include <cctype>
#include <charconv>
#include <ostream>

namespace sim::kvhost {

namespace {

std::vector<Command>& Table() {
    static std::vector<Command> table; // filled during static initialisation
    return table;
}

bool& VersionChosen() {
    static bool chosen = false; // --host-version was given
    return chosen;
}

// The global options of KvHost.h, taken out of args wherever they stand.
void TakeGlobalOptions(std::vector<std::string>& args) {
    // Each run starts from the built-in version (tests run many in one process).
    static const std::string builtIn = DefaultHostVersion();
    SetDefaultHostVersion(builtIn);
    VersionChosen() = false;
    std::string registry = TakeOption(args, "--registry");
    if (!registry.empty()) reg::SetRegistryFile(registry);
    for (std::string drive; !(drive = TakeFirstOption(args, "--drive")).empty();) {
        if (drive.size() < 3 || drive[1] != '=' || !std::isalpha(static_cast<unsigned char>(drive[0])))
            throw UsageError("--drive takes LETTER=FOLDER, not '" + drive + "'");
        kv::SetDriveFolder(drive[0], drive.substr(2));
    }
    std::string version = TakeOption(args, "--host-version");
    if (version.empty()) return;
    try {
        UsesGenericLegendModel(version);
    } catch (const ole::ComError& e) {
        throw UsageError("--host-version: " + e.Text());
    }
    SetDefaultHostVersion(version);
    VersionChosen() = true;
}

void Overview(std::ostream& out) {
    out << "usage: kvhost [--registry FILE] [--drive L=FOLDER]... [--host-version TEXT] COMMAND [ARGS]\n"
           "The stand-in host on the command line.\n\ncommands:\n";
    for (const Command& c : Commands())
        out << "  " << c.Name << std::string(c.Name.size() < 12 ? 12 - c.Name.size() : 1, ' ')
            << c.Summary << "\n";
    out << "\n--registry FILE  the registry file (default: " << reg::RegistryFile()
        << ")\n--drive L=FOLDER the folder that drive L: stands for (repeatable)\n"
           "--host-version TEXT  the host's version text; \"05...\" and below show the classic\n"
           "                 legend entry kinds, \"06...\" and above the generic ones (default:\n"
           "                 the GeoWorkspace's \"hostVersion\", else 06.01.00.01)\n"
           "Commands that change the GeoWorkspace write it back only when given --save.\n"
           "'kvhost COMMAND --help' describes a command.\n";
}

// Characters of a UTF-8 text (continuation bytes do not count).
size_t Chars(const std::string& s) {
    size_t n = 0;
    for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
    return n;
}

} // namespace

bool RegisterCommand(Command command) {
    Table().push_back(std::move(command));
    return true;
}

const std::vector<Command>& Commands() { return Table(); }

int KvHostMain(const std::vector<std::string>& argsIn, Streams& io) {
    std::vector<std::string> args = argsIn;
    const Command* command = nullptr;
    try {
        TakeGlobalOptions(args);
        if (args.empty()) {
            Overview(io.err);
            return ExitUsage;
        }
        if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
            Overview(io.out);
            return ExitOk;
        }
        for (const Command& c : Commands())
            if (c.Name == args[0]) command = &c;
        if (!command) {
            io.err << "kvhost: unknown command '" << args[0] << "' (see kvhost --help)\n";
            return ExitUsage;
        }
        std::vector<std::string> rest(args.begin() + 1, args.end());
        for (const std::string& a : rest)
            if (a == "--help" || a == "-h") {
                io.out << command->Usage;
                return ExitOk;
            }
        return command->Run(rest, io);
    } catch (const UsageError& e) {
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

Session::Session() : App(ole::Make<TApplication>()) { RegisterHostClasses(); }

Session::Session(const std::string& workspaceFile) : Session() {
    if (!VersionChosen()) {
        // The host the file was written by; a second instance started later is the same.
        std::string version = HostVersionOfFile(workspaceFile);
        if (!version.empty()) {
            SetDefaultHostVersion(version);
            App->Version = version;
        }
    }
    AppDispatch().Call(host::AppDispId::OpenGeoWorkspace, workspaceFile, false);
    // A host chosen on the command line shows every legend in its model, also those
    // of a file that does not name the model of its legends.
    if (VersionChosen()) ConvertLegendWorld(Document(), App->Version);
}

void Session::Save() const {
    TGeoWorkspace& doc = Document();
    if (doc.Path.empty()) throw kv::Error("the GeoWorkspace was not read from a file");
    doc.HostVersion = App->Version;
    SaveLegendWorld(doc, doc.Path);
}

bool TakeFlag(std::vector<std::string>& args, const std::string& name) {
    bool found = false;
    for (size_t i = 0; i < args.size();)
        if (args[i] == name) {
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
            found = true;
        } else {
            ++i;
        }
    return found;
}

TGeoWorkspace& Session::Document() const {
    if (!App->Document) throw kv::Error("no GeoWorkspace is open");
    return *App->Document;
}

ole::Dispatch Session::AppDispatch() const {
    return ole::Dispatch(static_cast<ole::IDispatch*>(App.Get()));
}

std::string TakeFirstOption(std::vector<std::string>& args, const std::string& name) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != name) continue;
        if (i + 1 >= args.size()) throw UsageError(name + " expects a value");
        std::string value = args[i + 1];
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i + 2));
        return value;
    }
    return {};
}

std::string TakeOption(std::vector<std::string>& args, const std::string& name) {
    std::string value;
    for (size_t i = 0; i < args.size();) {
        if (args[i] != name) {
            ++i;
            continue;
        }
        if (i + 1 >= args.size()) throw UsageError(name + " expects a value");
        value = args[i + 1];
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i + 2));
    }
    return value;
}

void RequireArgs(const std::vector<std::string>& args, size_t count, const std::string& what) {
    for (const std::string& a : args)
        if (a.size() > 1 && a[0] == '-' && a[1] == '-') throw UsageError("unknown option '" + a + "'");
    if (args.size() != count) throw UsageError("expected " + what);
}

long long WholeNumber(const std::string& option, const std::string& text, long long min, long long max) {
    long long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || v < min || v > max)
        throw UsageError(option + " expects a whole number from " + std::to_string(min) + " to " +
                         std::to_string(max) + ", not '" + text + "'");
    return v;
}

std::string FormatTable(const std::vector<std::string>& header,
                        const std::vector<std::vector<std::string>>& rows) {
    std::vector<size_t> width(header.size());
    for (size_t c = 0; c < header.size(); ++c) width[c] = Chars(header[c]);
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size() && c < width.size(); ++c)
            width[c] = std::max(width[c], Chars(row[c]));
    auto line = [&](const std::vector<std::string>& cells) {
        std::string out;
        for (size_t c = 0; c < width.size(); ++c) {
            std::string cell = c < cells.size() ? cells[c] : std::string();
            out += cell;
            if (c + 1 < width.size()) out += std::string(width[c] - Chars(cell) + 2, ' ');
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out + "\n";
    };
    std::string out = line(header);
    std::vector<std::string> rule;
    for (size_t w : width) rule.push_back(std::string(w, '-'));
    out += line(rule);
    for (const auto& row : rows) out += line(row);
    return out;
}

} // namespace sim::kvhost
