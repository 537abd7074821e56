/*
 * Turns a Syntax into a help text and into a parse of one command line. Parse checks in three
 * passes. It first answers --help or --version found anywhere before "--". It then rejects any
 * dash argument that names no declared option. Only after that does it build a CLI11 App from the
 * Syntax and copy the results into Parsed. Values are stored under each option's long name, and a
 * flag is stored as one empty string, so Has works for every kind. Every usage failure ends as one
 * line on err and ExitUsage.
 */
#include "tools/cli/CommandLine.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <ostream>

#ifndef KV_VERSION
// Fallbacks for a build that defines no version or revision; VersionText then prints "prog 0 (git
// unknown)".
#define KV_VERSION "0"
#endif
#ifndef KV_GIT_REVISION
#define KV_GIT_REVISION "unknown"
#endif

namespace kv::cli {

namespace {

// "-o,--out" -> "--out": options are looked up by their long name.
std::string LongName(const std::string& names) {
    // rfind keeps only the text after the last comma, so the long name must be listed last; a name
    // without a comma is returned whole.
    const size_t comma = names.rfind(',');
    return comma == std::string::npos ? names : names.substr(comma + 1);
}

// Builds the usage line, for example "usage: kvhost render WORKSPACE [FILE...] --out FILE
// [OPTIONS]". Optional positionals are bracketed, and required options appear by long name with
// their value name. A single " [OPTIONS]" is added when any declared option is optional.
std::string UsageLine(const Syntax& syntax) {
    std::string line = "usage: " + syntax.Program;
    for (const Positional& p : syntax.Args) {
        std::string a = p.Name + (p.Many ? "..." : "");
        line += " " + (p.Required ? a : "[" + a + "]");
    }
    for (const Option& o : syntax.Options) {
        if (!o.Required) continue;
        line += " " + LongName(o.Name) + " " + o.Value;
    }
    bool optional = false;
    for (const Option& o : syntax.Options) optional |= !o.Required;
    return line + (optional ? " [OPTIONS]" : "") + "\n";
}

// One "  NAME  help" line per item, the help column aligned, continuation lines indented.
void Column(std::string& out, const std::vector<std::pair<std::string, std::string>>& items) {
    // The help column starts at width+4 (two spaces of indent, the name, two spaces of gap). The
    // width is the longest name, capped at 26, so one very long name cannot push every help text
    // right.
    size_t width = 0;
    for (const auto& [name, help] : items) width = std::max(width, name.size());
    width = std::min<size_t>(width, 26);
    for (const auto& [name, help] : items) {
        out += "  " + name;
        // A name longer than the cap gets a line of its own, and its help starts on the next line
        // at column 30.
        if (name.size() > width)
            out += "\n" + std::string(width + 4, ' ');
        else
            out += std::string(width - name.size() + 2, ' ');
        // Each newline inside a help text is followed by width+4 spaces, so continuation lines
        // stay in the help column.
        for (char ch : help) {
            out += ch;
            if (ch == '\n') out += std::string(width + 4, ' ');
        }
        out += "\n";
    }
}

// The message of a parse error in this tool's words: the option it concerns first.
std::string Explain(const CLI::ParseError& e) {
    // The case is chosen by words in the library's message, so the order of the checks matters.
    // The subject is the text before the first ": ", or the whole message when there is none.
    const std::string what = e.what();
    const size_t colon = what.find(": ");
    const std::string subject = colon == std::string::npos ? what : what.substr(0, colon);
    if (what.find("required") != std::string::npos && what.find("missing") != std::string::npos)
        return subject + " needs a value";
    // Raised by MultiOptionPolicy::Throw, which Parse sets for Single options.
    if (what.find("At Most 1") != std::string::npos)
        return subject + " was given more than once (it takes one value)";
    if (what.find("not expected") != std::string::npos && colon != std::string::npos) {
        // The rest after ": " is the stray argument. A dash followed by more characters is called
        // an option; a lone "-" or plain text is an argument.
        std::string arg = what.substr(colon + 2);
        return arg.size() > 1 && arg[0] == '-' ? "unknown option '" + arg + "'"
                                               : "unexpected argument '" + arg + "'";
    }
    if (what.find(" is required") != std::string::npos)
        return "missing " + subject.substr(0, subject.find(' '));
    // Messages matching none of the cases are passed through unchanged.
    return what;
}

} // namespace

// Linear search by long name. Any unknown name counts as Single.
Option::Kind Syntax::Kind(const std::string& name) const {
    for (const Option& o : Options)
        if (LongName(o.Name) == name) return o.Type;
    return Option::Single;
}

const std::string& Parsed::Arg(size_t i) const {
    // A static empty string lets an out-of-range index still return a reference that outlives the
    // call.
    static const std::string none;
    return i < FArgs.size() ? FArgs[i] : none;
}

std::string Parsed::Value(const std::string& option, const std::string& otherwise) const {
    auto it = FValues.find(option);
    // The last value wins, so a repeated option yields its final value here. A given flag holds
    // {""}, so this returns "" for it, not `otherwise`.
    return it == FValues.end() || it->second.empty() ? otherwise : it->second.back();
}

std::vector<std::string> Parsed::Values(const std::string& option) const {
    auto it = FValues.find(option);
    return it == FValues.end() ? std::vector<std::string>{} : it->second;
}

long long Parsed::Number(const std::string& option, long long otherwise, long long min,
                         long long max) const {
    // `otherwise` is returned as is, without being checked against min and max. The UsageError for
    // bad text propagates to the caller, outside Parse's reporting.
    return Has(option) ? WholeNumber(option, Value(option), min, max) : otherwise;
}

long long WholeNumber(const std::string& option, const std::string& text, long long min,
                      long long max) {
    long long v = 0;
    // from_chars accepts a leading '-' but no '+' or spaces. The end check rejects trailing text
    // such as "10px", and an overflow sets ec. So "+5", "10px" and "-3" with min 0 all throw.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || v < min || v > max)
        throw UsageError(option + " expects a whole number from " + std::to_string(min) + " to " +
                         std::to_string(max) + ", not '" + text + "'");
    return v;
}

std::string VersionText(const std::string& program) {
    // Relies on both macros being string literals, which the compiler joins into one literal.
    return program + " " KV_VERSION " (git " KV_GIT_REVISION ")\n";
}

std::string ExitCodesText(const std::string& notes) {
    // The 13 spaces of indent align the continuation lines with the text after "exit status: ".
    return "exit status: 0 success, 1 failure (reported on standard error), 2 usage error,\n"
           "             3 ran, but some inputs were not found" +
           (notes.empty() ? std::string() : "\n             " + notes) + "\n";
}

std::string Help(const Syntax& syntax) {
    std::string out = UsageLine(syntax);
    out += syntax.Description;
    // A description without a final newline still ends its line before the sections.
    if (!out.empty() && out.back() != '\n') out += "\n";
    std::vector<std::pair<std::string, std::string>> items;
    for (const Positional& p : syntax.Args) items.push_back({p.Name, p.Help});
    if (!items.empty()) {
        out += "\narguments:\n";
        Column(out, items);
    }
    items.clear();
    for (const Option& o : syntax.Options) {
        std::string name = o.Name;
        // Each comma becomes ", ", and c += 2 steps past the inserted space: "-o,--out" becomes
        // "-o, --out".
        for (size_t c = 0; (c = name.find(',', c)) != std::string::npos; c += 2)
            name.replace(c, 1, ", ");
        if (!o.Value.empty()) name += " " + o.Value;
        std::string help = o.Help;
        if (o.Type == Option::Repeat) help += " (repeatable)";
        items.push_back({name, help});
    }
    // These three are listed for every command because Parse handles them itself, outside the
    // Syntax.
    items.push_back({"-q, --quiet", "no status lines on standard error"});
    items.push_back({"-h, --help", "this text"});
    items.push_back({"--version", "the version and the build's git revision"});
    out += "\noptions:\n";
    Column(out, items);
    if (!syntax.Footer.empty()) out += "\n" + syntax.Footer;
    if (!out.empty() && out.back() != '\n') out += "\n";
    if (!syntax.Example.empty()) {
        out += "\nexample:\n";
        std::string line;
        // The appended "\n" flushes the last line. Blank lines in Example are dropped, and each
        // command line is indented by two spaces.
        for (char ch : syntax.Example + "\n") {
            if (ch != '\n') {
                line += ch;
                continue;
            }
            if (!line.empty()) out += "  " + line + "\n";
            line.clear();
        }
    }
    return out + "\n" + ExitCodesText(syntax.ExitNotes);
}

std::optional<int> Parse(const Syntax& syntax, const std::vector<std::string>& args, Parsed& parsed,
                         std::ostream& out, std::ostream& err) {
    // Resetting first means a reused Parsed keeps nothing from an earlier call.
    parsed = Parsed();
    for (const std::string& a : args) {
        // Arguments after "--" are plain arguments, so "-- --help" does not print help.
        if (a == "--") break;
        if (a == "-h" || a == "--help") {
            out << Help(syntax);
            return ExitOk;
        }
        if (a == "--version") {
            // Only the first word of Program is kept: "kvhost render" prints as "kvhost".
            out << VersionText(syntax.Program.substr(0, syntax.Program.find(' ')));
            return ExitOk;
        }
    }
    // An unknown option is named first: a missing required option would hide the typo.
    for (const std::string& a : args) {
        if (a == "--") break;
        // Skipped here: a lone "-", non-dash arguments, and values such as "-5" or "-.5", which
        // are left for the parser as values.
        if (a.size() < 2 || a[0] != '-' || (a[1] >= '0' && a[1] <= '9') || a[1] == '.') continue;
        // "--width=300" is checked as "--width".
        const std::string name = a.substr(0, a.find('='));
        bool known = name == "-q" || name == "--quiet";
        for (const Option& o : syntax.Options)
            for (size_t from = 0; !known && from <= o.Name.size();) {
                const size_t comma = std::min(o.Name.find(',', from), o.Name.size());
                known =
                    o.Name.compare(from, comma - from, name) == 0 && name.size() == comma - from;
                from = comma + 1;
            }
        if (!known) {
            err << syntax.Program << ": unknown option '" << name << "' (see " << syntax.Program
                << " --help)\n";
            return ExitUsage;
        }
    }
    CLI::App app;
    // Removes the library's own help flag, since help was already answered above.
    // allow_extras(false) turns any leftover argument into a ParseError.
    app.set_help_flag();
    app.allow_extras(false);
    app.add_flag("-q,--quiet", parsed.Quiet);
    std::map<std::string, CLI::Option*> options;
    for (const Option& o : syntax.Options) {
        CLI::Option* opt = nullptr;
        if (o.Type == Option::Flag) {
            opt = app.add_flag(o.Name);
        } else {
            opt = app.add_option(o.Name);
            // A Single option takes one value and throws on a second occurrence. A Repeat option
            // takes more than one, and TakeAll keeps every value.
            opt->type_size(1);
            opt->expected(o.Type == Option::Repeat ? -1 : 1);
            opt->allow_extra_args(false);
            opt->multi_option_policy(o.Type == Option::Single ? CLI::MultiOptionPolicy::Throw
                                                              : CLI::MultiOptionPolicy::TakeAll);
        }
        if (o.Required) opt->required();
        // The long name is the key later used for FValues.
        options[LongName(o.Name)] = opt;
    }
    std::vector<CLI::Option*> positionals;
    for (const Positional& p : syntax.Args) {
        // A name without dashes is registered as a positional, filled in declaration order.
        CLI::Option* opt = app.add_option(p.Name);
        if (p.Many) opt->expected(-1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        if (p.Required) opt->required();
        positionals.push_back(opt);
    }
    try {
        // CLI11's vector overload expects the arguments in reverse order.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
        // Only options actually given are recorded, so Has means "given on the command line".
        for (const auto& [name, opt] : options) {
            if (opt->count() == 0) continue;
            std::vector<std::string> values = opt->results();
            for (const std::string& v : values)
                // "--kg --gst 1": the next option is no value (a negative number is).
                if (v.size() > 1 && v[0] == '-' && v[1] == '-')
                    throw UsageError(name + " needs a value");
            parsed.FValues[name] = syntax.Kind(name) == Option::Flag ? std::vector<std::string>{""}
                                                                     : std::move(values);
        }
        // All positionals are joined into FArgs in declaration order, so Arg(i) counts across
        // them.
        for (CLI::Option* p : positionals)
            for (const std::string& v : p->results()) parsed.FArgs.push_back(v);
    } catch (const CLI::ParseError& e) {
        err << syntax.Program << ": " << Explain(e) << " (see " << syntax.Program << " --help)\n";
        return ExitUsage;
    } catch (const UsageError& e) {
        err << syntax.Program << ": " << e.what() << " (see " << syntax.Program << " --help)\n";
        return ExitUsage;
    }
    // nullopt tells the caller to go on with the run.
    return std::nullopt;
}

} // namespace kv::cli
