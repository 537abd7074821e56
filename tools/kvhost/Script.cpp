// kvhost script: a session with the viewer tools written down as a person's actions,
// one per line, so that people can replay their own workflows.
#include "tools/kvhost/ViewerSession.h"

#include "platform/base/Text.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>

namespace sim::kvhost {

namespace {

enum class Verb { Click, Type, Choose, Leave, Page, Answer, Snapshot, Close, Map };

struct Step {
    int Line = 0;
    Verb Action = Verb::Click;
    std::string Control, Text;
};

struct VerbInfo {
    const char* Name;
    Verb Action;
    bool NeedsControl; // first word after the verb names a control
    bool NeedsText;    // the rest of the line is required
};
const VerbInfo Verbs[] = {
    {"click", Verb::Click, true, false},   {"type", Verb::Type, true, false},
    {"choose", Verb::Choose, true, true},  {"leave", Verb::Leave, true, false},
    {"page", Verb::Page, true, true},      {"answer", Verb::Answer, false, true},
    {"snapshot", Verb::Snapshot, false, true}, {"close", Verb::Close, false, false},
    {"map", Verb::Map, false, true},
};

struct Answer {
    const char* Name;
    ui::TModalResult Result;
};
const Answer Answers[] = {{"ok", ui::mrOk},       {"cancel", ui::mrCancel}, {"yes", ui::mrYes},
                          {"no", ui::mrNo},       {"abort", ui::mrAbort},   {"retry", ui::mrRetry},
                          {"ignore", ui::mrIgnore}, {"close", ui::mrClose}};

// Every line is checked before anything runs, so a typing error costs no half session.
std::vector<Step> Parse(std::istream& in, const std::string& file) {
    std::vector<Step> steps;
    std::string raw;
    for (int line = 1; std::getline(in, raw); ++line) {
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string text = kv::Trim(raw);
        if (text.empty() || text[0] == '#') continue;
        auto fail = [&](const std::string& why) {
            throw kv::Error(file + ":" + std::to_string(line) + ": " + why);
        };
        const size_t space = text.find(' ');
        const std::string verb = kv::LowerCase(text.substr(0, space));
        std::string rest = space == std::string::npos ? "" : kv::Trim(text.substr(space + 1));
        const VerbInfo* info = nullptr;
        for (const VerbInfo& v : Verbs)
            if (verb == v.Name) info = &v;
        if (!info)
            fail("unknown action '" + verb +
                 "' (actions: click, type, choose, leave, page, answer, snapshot, close, map)");
        Step step{line, info->Action, {}, {}};
        if (info->NeedsControl) {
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
        if (!info->NeedsText && !info->NeedsControl && !step.Text.empty())
            fail("'" + verb + "' takes nothing after it");
        if (info->Action == Verb::Answer) {
            bool known = false;
            for (const Answer& a : Answers) known = known || kv::SameText(a.Name, step.Text);
            if (!known) fail("unknown answer '" + step.Text + "' (OK, Cancel, Yes, No, Abort, Retry, Ignore, Close)");
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

// The named components of a form, in their order.
std::string ControlNames(const ui::TForm& form) {
    std::string names;
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (const ui::TComponent* c = form.Components(i); c && !c->Name().empty())
            names += (names.empty() ? "" : ", ") + c->Name();
    return names.empty() ? "none" : names;
}

std::vector<Step> Parse(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw kv::Error(file + ": cannot be read");
    return Parse(in, file);
}

// Runs the steps on the form in front: the tool bar first, then each modal window as it
// opens, until it is closed; the lines that follow act on the window below again.
class ScriptRun {
public:
    ScriptRun(ViewerSession& viewer, std::string file, std::vector<Step> steps, std::string folder)
        : FViewer(viewer), FFile(std::move(file)), FSteps(std::move(steps)),
          FFolder(std::move(folder)) {}
    ~ScriptRun() { *FAlive = false; }
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;

    void Run() { RunOn(ui::Act(FViewer.ToolBar()), false); }
    const std::string& Error() const { return FError; }

private:
    void RunOn(ui::Actor actor, bool modal) {
        while (FNext < FSteps.size() && FError.empty()) {
            const Step& step = FSteps[FNext++];
            Arm();
            try {
                Do(actor, step);
            } catch (const std::exception& e) {
                FError = FFile + ":" + std::to_string(step.Line) + ": " + e.what();
                // A misspelt control: the names the window has are the quickest help.
                if (!step.Control.empty() &&
                    std::string(e.what()).rfind("no control '", 0) == 0)
                    FError += " (controls of " + actor.Form().Name() + ": " +
                              ControlNames(actor.Form()) + ")";
                return;
            }
            // A modal window that has closed hands the next line to the window below.
            if (modal && (!actor.Form().Showing() || actor.Form().ModalResult() != ui::mrNone))
                return;
        }
    }
    // Whatever modal window the next action opens continues the script.
    void Arm() {
        if (FArmed) return;
        FArmed = true;
        FViewer.User().OnModal("", [this, alive = FAlive](ui::Actor& window) {
            if (!*alive) return;
            FArmed = false;
            RunOn(window, true);
        });
    }
    std::string OutputPath(const std::string& name) const {
        std::filesystem::path p(name);
        return (p.is_relative() && !FFolder.empty() ? std::filesystem::path(FFolder) / p : p).string();
    }
    void Do(ui::Actor& actor, const Step& s) {
        switch (s.Action) {
        case Verb::Click: actor.Click(s.Control); break;
        case Verb::Type: actor.Type(s.Control, s.Text); break;
        case Verb::Choose: actor.Choose(s.Control, s.Text); break;
        case Verb::Leave: actor.Leave(s.Control); break;
        case Verb::Page: actor.ChoosePage(s.Control, s.Text); break;
        case Verb::Close: actor.Close(); break;
        case Verb::Snapshot: actor.Snapshot(OutputPath(s.Text)); break;
        case Verb::Map: FViewer.WriteMap(OutputPath(s.Text)); break;
        case Verb::Answer:
            for (const Answer& a : Answers)
                if (kv::SameText(a.Name, s.Text)) FViewer.User().Answer(a.Result);
            break;
        }
    }

    ViewerSession& FViewer;
    std::string FFile;
    std::vector<Step> FSteps;
    std::string FFolder;
    size_t FNext = 0;
    bool FArmed = false;
    std::string FError;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

int Script(const kv::cli::Parsed& parsed, Streams& io) {
    const std::vector<std::string>& args = parsed.Args();
    const std::string snapshots = parsed.Value("--snapshots");
    std::vector<Step> steps = args[1] == "-" ? Parse(io.in, "standard input") : Parse(args[1]);
    ViewerSession viewer(args[0], snapshots);
    std::string error;
    {
        ScriptRun run(viewer, args[1], std::move(steps), snapshots);
        run.Run();
        error = run.Error();
    }
    io.out << "The screen showed:\n";
    for (const ui::LogEntry& e : viewer.User().Log()) io.out << "  " << ui::Describe(e) << "\n";
    if (!error.empty()) throw kv::Error(error);
    return ExitOk;
}

const bool registered = RegisterCommand(
    {"script", "runs a scripted session with the viewer tools",
     {"kvhost script",
      "Opens the GeoWorkspace, creates the registered viewer tools and runs the script, one\n"
      "action per line, on the window in front: the tool bar first, then each window that\n"
      "an action opens, until it closes. Lines starting with # are comments. Prints what\n"
      "the screen showed; an action that does not fit the screen stops the script with\n"
      "its file and line (and, for a control that is not there, the controls that are).",
      {WorkspaceArg(), {"SCRIPT", "the script file ('-': standard input)"}},
      {SnapshotsOption()},
      "printf 'click btSuche\\nchoose cbKGNummern 45101\\nclose\\n' | ./kv run script -",
      {},
      "actions:\n"
      "  click CONTROL              a mouse click (buttons, tool bar buttons)\n"
      "  type CONTROL TEXT          focus the control and type the text (replacing it)\n"
      "  choose CONTROL ENTRY       pick an entry of a combo or list box by its text\n"
      "  leave CONTROL              tab away from the control (its exit event runs)\n"
      "  page PAGECONTROL CAPTION   choose a page\n"
      "  answer OK|Cancel|Yes|No|Abort|Retry|Ignore|Close\n"
      "                             the answer to the next message box (default: its default)\n"
      "  snapshot FILE.svg          an SVG snapshot of the window in front\n"
      "  map FILE.svg               the active map window as an SVG picture\n"
      "  close                      the close box of the window in front\n"
      "Relative snapshot and map files go into the --snapshots folder when one is given.\n"},
     &Script});

} // namespace

} // namespace sim::kvhost
