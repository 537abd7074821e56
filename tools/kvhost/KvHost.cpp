#include "tools/kvhost/KvHost.h"

#include "host/HostIds.h"
#include "platform/registry/Registry.h"

#include <charconv>
#include <ostream>

namespace sim::kvhost {

namespace {

std::vector<Command>& Table() {
    static std::vector<Command> table; // filled during static initialisation
    return table;
}

void Overview(std::ostream& out) {
    out << "usage: kvhost [--registry FILE] COMMAND [ARGS]\n"
           "The stand-in host on the command line.\n\ncommands:\n";
    for (const Command& c : Commands())
        out << "  " << c.Name << std::string(c.Name.size() < 12 ? 12 - c.Name.size() : 1, ' ')
            << c.Summary << "\n";
    out << "\n--registry FILE  the registry file (default: " << reg::RegistryFile()
        << ")\n'kvhost COMMAND --help' describes a command.\n";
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
        std::string registry = TakeOption(args, "--registry");
        if (!registry.empty()) reg::SetRegistryFile(registry);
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
    AppDispatch().Call(host::AppDispId::OpenGeoWorkspace, workspaceFile, false);
}

TGeoWorkspace& Session::Document() const {
    if (!App->Document) throw kv::Error("no GeoWorkspace is open");
    return *App->Document;
}

ole::Dispatch Session::AppDispatch() const {
    return ole::Dispatch(static_cast<ole::IDispatch*>(App.Get()));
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
