// kvhost legend-copy: the legend manager copying legend entries into the active map
// window's legend, its windows answered by a scripted user as a person would answer them.
#include "tools/kvhost/LegendCommands.h"
#include "tools/kvhost/ViewerSession.h"

#include "host/Legend.h"
#include "platform/base/Text.h"
#include "platform/locale/Locale.h"
#include "simhost/LegendRender.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>
#include <ostream>
#include <set>

namespace sim::kvhost {

namespace {

// The options of one run; an empty `Titles` means --all, and `Scale`, when set, has already been
// checked and rewritten by ScaleText into the user's number format.
struct CopyArgs {
    std::string From;
    std::vector<std::string> Titles; // empty with --all
    std::string Connection, Feature, Field;
    std::string Scale; // as the window's edit shows it; empty: the window's own "1"
};

// "2", "1.5" or "1,5": the command line takes either decimal sign.
std::string ScaleText(std::string text) {
    // A comma becomes a point first because from_chars reads only the point: "1,5" turns into
    // "1.5", reads as 1.5 and goes back out through FloatToStr.
    for (char& ch : text)
        if (ch == ',') ch = '.';
    double value = 0;
    // from_chars also accepts "inf", "nan" and a leading minus, so the isfinite and range tests
    // must follow; a trailing rest such as "2x" leaves `end` short of the text's end and fails
    // too.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() ||
        !std::isfinite(value) || value <= 0 || value > 1000)
        throw UsageError("--scale expects a number above 0 (at most 1000), not '" + text + "'");
    // The regional format matters here: with a decimal comma, 1.5 is typed as "1,5", the way the
    // window's edit shows it.
    return kv::FloatToStr(value); // the window reads it in the user's format
}

// Reads every option up front, so a usage error is reported before any workspace is opened.
CopyArgs CopyArgsOf(const kv::cli::Parsed& args) {
    CopyArgs c;
    c.From = args.Value("--from");
    const std::string entries = args.Value("--entries");
    const bool all = args.Has("--all");
    c.Connection = args.Value("--connection");
    c.Feature = args.Value("--feature");
    c.Field = args.Value("--field");
    const std::string scale = args.Value("--scale");
    // One comparison rejects both "neither option" and "both options": `all` equals
    // Has("--entries") exactly then.
    if (all == args.Has("--entries")) throw UsageError("give either --entries TITLE,... or --all");
    // Titles are trimmed and empty pieces dropped: "A, ,B" gives A and B, while "," gives none and
    // fails just below.
    for (std::string& t : kv::Split(entries, ','))
        if (std::string title = kv::Trim(t); !title.empty()) c.Titles.push_back(title);
    if (!all && c.Titles.empty()) throw UsageError("--entries names no title");
    // Without --scale, `Scale` stays empty and the window's own factor is left untouched.
    if (!scale.empty()) c.Scale = ScaleText(scale);
    return c;
}

// What one showing of the new legend entry window was answered with.
struct Answer {
    // An empty Problem means OK was pressed; the other fields then hold what the copy got.
    std::string SourceTitle, Title, Field, Problem; // Problem: why it was aborted
};

// Answers the new legend entry window for one entry: connection, feature class, the
// attribute field when the window asks for one, its title suggestion, OK. Whatever
// does not fit aborts this entry only, as a person would press "Abort".
Answer AnswerNewEntry(ui::Actor& window, const CopyArgs& c) {
    // The suggested source title is read before any choice, so an aborted entry can still be named
    // in the report.
    Answer a;
    a.SourceTitle = window.Get<ui::TEdit>("edTitleQ").Text();
    try {
        ChooseListed(window, "cbConnection", c.Connection, "connection");
        ChooseListed(window, "cbFeature", c.Feature, "feature class");
        // The field box is only visible for some entries; without --field, its own suggestion is
        // kept and recorded.
        if (window.Get<ui::TComboBox>("cbField").Visible()) {
            if (!c.Field.empty()) ChooseListed(window, "cbField", c.Field, "attribute field");
            a.Field = window.Get<ui::TComboBox>("cbField").Text();
        }
        a.Title = window.Get<ui::TEdit>("edTitle").Text();
        // A disabled OK with a visible but empty field box is the one case given its own reason;
        // any other refusal gets the general message.
        if (!window.Get<ui::TBitBtn>("btOK").Enabled())
            throw kv::Error(a.Field.empty() && window.Get<ui::TComboBox>("cbField").Visible()
                                ? "the feature class has no attribute field to choose"
                                : "the window does not accept the choice");
        window.Click("btOK");
    } catch (const std::exception& e) {
        a.Problem = e.what();
        window.Click("BitBtn2");
    }
    return a;
}

// The main window: the source legend, the scale factor, the entries; one script for
// each showing of the new legend entry window is queued before the copy starts.
void DriveLegendManager(ui::Actor& window, ui::ScriptedUser& user, const CopyArgs& c,
                        std::vector<Answer>& answers) {
    // The source legend is chosen first, and its entry list is read only after that choice.
    ChooseListed(window, "cbLegende", c.From, "legend");
    const ui::TStrings& entries = window.Get<ui::TListBox>("lbLeQuelle").Items();
    std::vector<int> chosen;
    for (const std::string& title : c.Titles) {
        // Every title is resolved before the scale is typed or any copy starts, so an unknown
        // title fails with nothing copied yet.
        const int i = IndexOfText(entries, title);
        if (i < 0)
            throw kv::Error("the legend '" + c.From + "' has no entry '" + title +
                            "' (its entries: " + Listed(entries) + ")");
        chosen.push_back(i);
    }
    if (!c.Scale.empty()) window.Type("edScalefactor", c.Scale);

    // Each OnModal registration answers one showing of the new entry window, so the count queued
    // must equal the copies the next click starts; every answer is appended to `answers` in
    // showing order.
    auto queue = [&](int showings) {
        for (int i = 0; i < showings; ++i)
            user.OnModal("frmLMNeu",
                         [&](ui::Actor& w) { answers.push_back(AnswerNewEntry(w, c)); });
    };
    // "Copy all" shows the new entry window once per source entry, so that many answers are
    // queued; an empty legend fails instead.
    if (c.Titles.empty()) {
        if (entries.Count() == 0) throw kv::Error("the legend '" + c.From + "' has no entries");
        queue(entries.Count());
        window.Click("btHinzuAlle");
    } else {
        // One entry per "copy selected", the last first: each copy goes to the top of the
        // target legend, so the copies keep the source order (as "copy all" does).
        std::set<int, std::greater<>> order(chosen.begin(), chosen.end());
        for (int i : order) {
            window.Choose("lbLeQuelle", i);
            queue(1);
            window.Click("btHinzuEins");
        }
    }
    // OK closes the main window once every copy was answered.
    window.Click("btOK");
}

// Any failure reading the property, or a Nothing value, yields `otherwise`.
std::string TextOr(const ole::Dispatch& object, const char* name, const std::string& otherwise) {
    try {
        const ole::Variant v = object.Get(name);
        return v.IsNothing() ? otherwise : v.ToText();
    } catch (const std::exception&) {
        return otherwise;
    }
}

// Reads Item(name).Value of a property set as text; any failure, including an absent item, gives
// an empty text.
std::string PropertyText(const ole::Dispatch& propertySet, const char* name) {
    try {
        return ole::Dispatch(propertySet.Get("Item", name)).Get("Value").ToText();
    } catch (const std::exception&) {
        return {};
    }
}

// "RecordLegendEntry", or for a generic entry "LegendEntry (Range Thematic)".
std::string EntryKind(const ole::Dispatch& entry) {
    // Without a readable Type, the kind shows as "?".
    const std::string type = TextOr(entry, "Type", "?");
    if (type != "LegendEntry") return type;
    // A generic entry with no readable entry type keeps the bare "LegendEntry".
    const std::string sub =
        PropertyText(entry.Get("PropertySet"), host::LegendProperty::LegendEntryType);
    return sub.empty() ? type : type + " (" + sub + ")";
}

// The kind of an entry's style, or the style type of a style definition.
std::string StyleKind(const ole::Dispatch& entry) {
    // An entry without a readable Style property, or with Nothing in it, shows as "-".
    ole::Variant style;
    try {
        style = entry.Get("Style");
    } catch (const std::exception&) {
        return "-";
    }
    if (style.IsNothing()) return "-";
    const ole::Dispatch s(style);
    std::string type;
    try {
        type = PropertyText(s.Get("StyleProperties"), host::StyleProperty::StyleType);
    } catch (const std::exception&) {
        // a style object of the classic kinds: it names its kind itself
    }
    // A style without a style type in its properties falls back to its own Type, or "?".
    return type.empty() ? TextOr(s, "Type", "?") : type;
}

int LegendCopy(const kv::cli::Parsed& args, Streams& io) {
    const CopyArgs c = CopyArgsOf(args);
    const std::string map = args.Value("--map");
    const std::string snapshots = args.Value("--snapshots");

    // The session opens the workspace named by the first argument; `doc` is what is described and
    // saved afterwards.
    Session session(args.Arg(0));
    const TGeoWorkspace& doc = session.Document();
    ui::ScriptedUser user;
    ui::UserScope scope(user);
    if (!snapshots.empty()) {
        std::error_code ec;
        // The error_code overload reports failure instead of throwing, and an existing folder is
        // not an error.
        std::filesystem::create_directories(snapshots, ec);
        if (ec) throw kv::Error(snapshots + ": the snapshot folder cannot be made");
        user.SnapshotEachModal(snapshots);
    }
    // The target's entry objects are taken before the run so new entries can later be told apart
    // by object identity.
    const TWindow& mapWindow = ActiveMapWindow(doc);
    const TLegend& target = *mapWindow.MapView->Legend;
    const std::vector<ole::ComPtr<ole::IDispatch>> before = target.Entries->Items();

    std::vector<Answer> answers;
    std::exception_ptr failure;
    bool shown = false;
    // A failure while driving the window is only stored here and rethrown after RunLegendManager
    // returns, so the manager still gets its Terminate.
    user.OnModal("frmLMHaupt", [&](ui::Actor& window) {
        shown = true;
        try {
            DriveLegendManager(window, user, c, answers);
        } catch (...) {
            failure = std::current_exception(); // the user closes the window
        }
    });
    RunLegendManager(session);
    if (failure) std::rethrow_exception(failure);
    // Without this check, a manager that never opened its window would look like a run that copied
    // nothing.
    if (!shown) throw kv::Error("the legend manager window did not open");

    io.out << "Legend manager: from \"" << c.From << "\" into the legend of the active map window"
           << (c.Scale.empty() ? "" : ", scale factor " + c.Scale) << "\n";
    // One line per showing of the new entry window, in the order the windows came.
    for (const Answer& a : answers)
        io.out << "  \"" << a.SourceTitle << "\" -> "
               << (a.Problem.empty() ? "\"" + a.Title + "\" on " + c.Connection + " / " +
                                           c.Feature + (a.Field.empty() ? "" : ", field " + a.Field)
                                     : "aborted: " + a.Problem)
               << "\n";

    // Raw pointers of the entries that were there before; any entry not among them is a copy made
    // by this run.
    const std::set<ole::IDispatch*> old = [&] {
        std::set<ole::IDispatch*> s;
        for (const auto& e : before) s.insert(e.Get());
        return s;
    }();
    // The legend tree is described once after the run and searched by EntrySizes for each new
    // entry's sizes.
    const std::string tree = DescribeLegends(doc);
    const std::string heading = "Map window \"" + mapWindow.Caption + "\"";
    std::vector<std::vector<std::string>> rows;
    // Entries are numbered from 1, and that number is both the shown Position and the entry number
    // EntrySizes looks up.
    for (int i = 1; i <= target.Entries->Count(); ++i) {
        const ole::ComPtr<ole::IDispatch>& e = target.Entries->At(i);
        if (old.count(e.Get())) continue;
        const ole::Dispatch entry(e.Get());
        rows.push_back({std::to_string(i), TextOr(entry, "Title", ""), EntryKind(entry),
                        StyleKind(entry), EntrySizes(tree, heading, i)});
    }
    io.out << "\n"
           << rows.size() << (rows.size() == 1 ? " new entry" : " new entries")
           << " in the legend of the active map window\n";
    if (!rows.empty()) io.out << FormatTable({"Position", "Title", "Kind", "Style", "Sizes"}, rows);
    if (!map.empty()) {
        WriteMapPicture(doc, map);
        io.out << "Map: " << map << "\n";
    }

    // A file dialog with no Result was cancelled; its title is still listed.
    std::vector<std::string> dialogs;
    for (const ui::LogEntry& e : user.Entries(ui::LogKind::FileDialog))
        dialogs.push_back(e.Title + " -> " + (e.Result ? e.Text : "cancelled, left as it was"));
    PrintList(io.out, "File dialogs:", dialogs);
    // Starting at log entry 0 takes every message box of the whole run.
    std::vector<std::string> problems = MessagesShown(user, 0);
    PrintList(io.out, "Messages shown:", problems);
    std::vector<std::string> shots;
    for (const ui::LogEntry& e : user.Entries(ui::LogKind::Snapshot)) shots.push_back(e.Text);
    PrintList(io.out, "Window snapshots:", shots);
    // One reason once: the same message for every entry said eight times hides the rest.
    std::vector<std::pair<std::string, std::vector<std::string>>> reasons; // reason, titles
    // Reasons keep the order they first appeared in; each reason collects the titles of the
    // entries that failed with it, and message boxes add their reason without a title.
    auto reason = [&](const std::string& why, const std::string& title) {
        auto it = std::find_if(reasons.begin(), reasons.end(),
                               [&](const auto& r) { return r.first == why; });
        if (it == reasons.end()) it = reasons.insert(reasons.end(), {why, {}});
        if (!title.empty()) it->second.push_back("\"" + title + "\"");
    };
    // Example: two entries aborted with the same reason give "not every entry was copied; \"A\",
    // \"B\": reason", while a message box alone adds "; message".
    for (const std::string& p : problems) reason(p, {});
    for (const Answer& a : answers)
        if (!a.Problem.empty()) reason(a.Problem, a.SourceTitle);
    if (!reasons.empty()) {
        std::string text = "not every entry was copied";
        for (const auto& [why, titles] : reasons) {
            std::string who;
            for (const std::string& t : titles) who += (who.empty() ? "" : ", ") + t;
            text += "; " + (who.empty() ? why : who + ": " + why);
        }
        // The error is raised after the report and the map picture were written but before
        // SaveIfAsked, so a partly failed run saves nothing.
        throw kv::Error(text);
    }
    // Passes whether any entry was added, alongside the options, to the shared save step.
    SaveIfAsked(args, session, !rows.empty(), io);
    return ExitOk;
}

// Registers the command during static initialisation; the stored flag keeps the call in place.
const bool registered = RegisterCommand(
    {"legend-copy",
     "legend manager: copies legend entries into the active map window",
     {"kvhost legend-copy",
      "Creates the registered legend manager (KVLegendManager.LegendManager) and, in its\n"
      "window, picks the source legend LEGEND (a map window's caption, a named legend or\n"
      "\"Master Legende\"), sets the scale factor for text and symbol sizes and copies the\n"
      "entries of those titles (or all of them) to the top of the active map window's\n"
      "legend, in their source order. The window that asks for each copy's data is\n"
      "answered with the connection (or \"Queries\"), the feature class (or query), for\n"
      "thematic entries the attribute field (default: the one it suggests), and the title\n"
      "it suggests. Prints what was copied. An entry that cannot be copied makes the\n"
      "command fail after the others were copied (and nothing is saved).",
      {WorkspaceArg()},
      Join({{"--from", "LEGEND", "the source legend", {}, true},
            {"--entries", "TITLE,...", "the titles of the entries to copy"},
            {"--all", "", "copy every entry of the source legend", kv::cli::Option::Flag},
            {"--connection", "NAME", "the connection (or \"Queries\") of the copies", {}, true},
            {"--feature", "NAME", "the feature class (or query) of the copies", {}, true},
            {"--field", "NAME", "the attribute field of thematic copies"},
            {"--scale", "FACTOR", "the scale factor for text and symbol sizes (2, 1.5 or 1,5)"},
            MapOption("afterwards"),
            SnapshotsOption()},
           SaveOptions()),
      "./kv run legend-copy --from Kataster --entries Vermessungspunkte --connection Adressen \\\n"
      "    --feature GWR_ADRESSEN --scale 2 --save"},
     &LegendCopy});

} // namespace

} // namespace sim::kvhost
