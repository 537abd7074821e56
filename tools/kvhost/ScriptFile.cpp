/*
 * Turns a script text into a checked list of steps. Each line that is not blank or a # comment is
 * split into a verb, looked up in the Verbs table, and its arguments; the table's two flags decide
 * how the arguments are split and which are required. ReadScript reads a whole file and hands it
 * to ParseScript, so both report faults as FILE:LINE. The first faulty line throws, and no partial
 * list is returned.
 */
#include "tools/kvhost/ScriptFile.h"

#include "platform/base/Error.h"
#include "platform/base/Text.h"

#include <fstream>
#include <sstream>

namespace sim::kvhost::script {

namespace {

struct VerbInfo {
    const char* Name;
    Verb Action;
    bool NeedsControl; // first word after the verb names a control
    bool NeedsText;    // the rest of the line is required
};
// "type" does not require text, so "type edQueryGST" with nothing after the control passes the
// check with empty text.
const VerbInfo Verbs[] = {
    {"click", Verb::Click, true, false},       {"type", Verb::Type, true, false},
    {"choose", Verb::Choose, true, true},      {"leave", Verb::Leave, true, false},
    {"page", Verb::Page, true, true},          {"answer", Verb::Answer, false, true},
    {"snapshot", Verb::Snapshot, false, true}, {"close", Verb::Close, false, false},
    {"map", Verb::Map, false, true},
};

} // namespace

std::vector<Step> ParseScript(const std::string& source, const std::string& file) {
    std::istringstream in(source);
    std::vector<Step> steps;
    std::string raw;
    for (int line = 1; std::getline(in, raw); ++line) {
        // Dropping a trailing carriage return lets CRLF files parse; ReadScript reads in binary
        // mode, so the carriage return is still there.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string text = kv::Trim(raw);
        if (text.empty() || text[0] == '#') continue;
        auto fail = [&](const std::string& why) {
            throw kv::Error(file + ":" + std::to_string(line) + ": " + why);
        };
        // Only a space separates the verb: "click\tbtSuche" is read as the unknown verb
        // "click\tbtsuche".
        const size_t space = text.find(' ');
        const std::string verb = kv::LowerCase(text.substr(0, space));
        std::string rest = space == std::string::npos ? "" : kv::Trim(text.substr(space + 1));
        const VerbInfo* info = nullptr;
        // The verb is lowercased before the exact compare, so "CLICK" and "Click" both match.
        for (const VerbInfo& v : Verbs)
            if (verb == v.Name) info = &v;
        if (!info)
            fail("unknown action '" + verb +
                 "' (actions: click, type, choose, leave, page, answer, snapshot, close, map)");
        Step step{line, info->Action, {}, {}};
        if (info->NeedsControl) {
            // For example, "choose cbKGNummern   45101 Nord" gives Control "cbKGNummern" and Text
            // "45101 Nord".
            const size_t gap = rest.find(' ');
            step.Control = rest.substr(0, gap);
            // The text after the control keeps its inner blanks.
            step.Text = gap == std::string::npos ? "" : kv::Trim(rest.substr(gap + 1));
            if (step.Control.empty()) fail("'" + verb + "' needs the name of a control");
        } else {
            step.Text = rest;
        }
        if (info->NeedsText && step.Text.empty())
            fail("'" + verb + "' needs " +
                 (info->Action == Verb::Answer ? std::string("a button (OK, Cancel, Yes, No, ...)")
                  : info->Action == Verb::Page ? std::string("the caption of a page")
                  : info->Action == Verb::Choose ? std::string("the entry to choose")
                                                 : std::string("a file name")));
        // Only "close" has both flags false, so "close now" is rejected, while "click btX extra"
        // keeps "extra" as text.
        if (!info->NeedsText && !info->NeedsControl && !step.Text.empty())
            fail("'" + verb + "' takes nothing after it");
        // Answer names are compared case-insensitively, so "OK" and "ok" both pass.
        if (info->Action == Verb::Answer) {
            bool known = false;
            for (const Answer& a : Answers) known = known || kv::SameText(a.Name, step.Text);
            if (!known)
                fail("unknown answer '" + step.Text +
                     "' (OK, Cancel, Yes, No, Abort, Retry, Ignore, Close)");
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

std::vector<Step> ReadScript(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw kv::Error(file + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return ParseScript(text.str(), file);
}

} // namespace sim::kvhost::script
