#pragma once
// kvhost script files: a person's actions, one per line ("click btSuche",
// "type edQueryGST 12/3", "answer OK", ...); '#' starts a comment line. Read whole and
// checked before anything runs, so a typing error costs no half session.
#include "platform/ui/Types.h"

#include <string>
#include <vector>

namespace sim::kvhost::script {

enum class Verb { Click, Type, Choose, Leave, Page, Answer, Snapshot, Close, Map };

struct Step {
    int Line = 0;
    Verb Action = Verb::Click;
    std::string Control, Text;
};

struct Answer {
    const char* Name;
    ui::TModalResult Result;
};
inline constexpr Answer Answers[] = {{"ok", ui::mrOk},         {"cancel", ui::mrCancel},
                                     {"yes", ui::mrYes},       {"no", ui::mrNo},
                                     {"abort", ui::mrAbort},   {"retry", ui::mrRetry},
                                     {"ignore", ui::mrIgnore}, {"close", ui::mrClose}};

// The steps of a script text; kv::Error "FILE:LINE: what is wrong" at the first fault.
std::vector<Step> ParseScript(const std::string& text, const std::string& file);
// The same for a file; kv::Error "FILE: cannot be read".
std::vector<Step> ReadScript(const std::string& file);

} // namespace sim::kvhost::script
