// kvhost script: a session with the viewer tools written down as a person's actions,
// one per line, so that people can replay their own workflows.
#include "tools/kvhost/ScriptFile.h"
#include "tools/kvhost/ViewerSession.h"

#include "platform/base/Text.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>

namespace sim::kvhost {

namespace {

using script::Answer;
using script::Answers;
using script::Step;
using script::Verb;

// The named components of a form, in their order.
std::string ControlNames(const ui::TForm& form) {
    // Null components and components with an empty name are skipped; for example, components
    // btSuche, an unnamed panel and cbKG give "btSuche, cbKG", and a form with none named gives
    // "none".
    std::string names;
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (const ui::TComponent* c = form.Components(i); c && !c->Name().empty())
            names += (names.empty() ? "" : ", ") + c->Name();
    return names.empty() ? "none" : names;
}

// Runs the steps on the form in front: the tool bar first, then each modal window as it
// opens, until it is closed; the lines that follow act on the window below again.
class ScriptRun {
public:
    // The folder is the --snapshots value, used only to place relative snapshot and map files.
    ScriptRun(ViewerSession& viewer, std::string file, std::vector<Step> steps, std::string folder)
        : FViewer(viewer), FFile(std::move(file)), FSteps(std::move(steps)),
          FFolder(std::move(folder)) {}
    // The modal callback set by Arm can fire after this object is gone; clearing the shared flag
    // makes that late call return instead of using a dead this.
    ~ScriptRun() { *FAlive = false; }
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;

    // The tool bar is the bottom window, so this outer call runs until the steps run out or one
    // fails.
    void Run() { RunOn(ui::Act(FViewer.ToolBar()), false); }
    const std::string& Error() const { return FError; }

private:
    void RunOn(ui::Actor actor, bool modal) {
        // FNext is shared by every nested RunOn: a modal window's call takes steps from the same
        // position, and when it returns this loop resumes after them. A set FError stops every
        // level.
        while (FNext < FSteps.size() && FError.empty()) {
            const Step& step = FSteps[FNext++];
            // Arming before each action means that if this action opens a modal window, the
            // callback runs the following steps inside it, nested within Do.
            Arm();
            try {
                Do(actor, step);
            } catch (const std::exception& e) {
                // The message has the form "FILE:LINE: what", for example "s.txt:3: no control
                // 'btX'", and it ends this level at once.
                FError = FFile + ":" + std::to_string(step.Line) + ": " + e.what();
                // A misspelt control: the names the window has are the quickest help.
                if (!step.Control.empty() && std::string(e.what()).rfind("no control '", 0) == 0)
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
        // Only one callback is pending at a time; it clears FArmed when it fires, so the next Arm
        // registers a new one.
        if (FArmed) return;
        FArmed = true;
        // The lambda keeps its own copy of the shared flag, so the check still works after the
        // ScriptRun is destroyed.
        FViewer.User().OnModal("", [this, alive = FAlive](ui::Actor& window) {
            if (!*alive) return;
            FArmed = false;
            RunOn(window, true);
        });
    }
    // Relative names are put under the folder and anything else is used as given; for example,
    // folder "out/snap" and "a.svg" give "out/snap/a.svg".
    std::string OutputPath(const std::string& name) const {
        std::filesystem::path p(name);
        return (p.is_relative() && !FFolder.empty() ? std::filesystem::path(FFolder) / p : p)
            .string();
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
        // The names are compared case-insensitively with the lowercase table. ParseScript has
        // already rejected unknown names, so one entry matches and its result becomes the answer
        // to the next message box.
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
    std::vector<Step> steps;
    // Standard input is read whole, and every step is parsed before the viewer is opened, so a
    // syntax error opens nothing.
    if (args[1] == "-") {
        const std::string text{std::istreambuf_iterator<char>(io.in), {}};
        steps = script::ParseScript(text, "standard input");
    } else {
        steps = script::ReadScript(args[1]);
    }
    ViewerSession viewer(args[0], snapshots);
    std::string error;
    {
        ScriptRun run(viewer, args[1], std::move(steps), snapshots);
        run.Run();
        error = run.Error();
    }
    // The screen log is printed even when the script failed, before the error is thrown, so the
    // user can see how far it got.
    io.out << "The screen showed:\n";
    for (const ui::LogEntry& e : viewer.User().Log()) io.out << "  " << ui::Describe(e) << "\n";
    if (!error.empty()) throw kv::Error(error);
    return ExitOk;
}

const bool registered = RegisterCommand(
    {"script",
     "runs a scripted session with the viewer tools",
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
