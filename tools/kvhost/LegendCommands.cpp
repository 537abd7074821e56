/*
 * Helpers shared by the legend commands. They create a registered add-in and run the legend
 * manager through Initialize, Activate and Terminate, find the map window and write the active map
 * as SVG. They also read the indented legend tree text that the legend command gets from
 * DescribeLegends. TreeLines splits that text into depth and text, at two spaces per level.
 * LegendListing flattens it into rows, ChangedLegendLines compares two trees of the same shape
 * line by line, and EntrySizes collects the sizes and fonts under one entry. The last helpers read
 * a ScriptedUser's message log and a combo box's items.
 */
#include "tools/kvhost/LegendCommands.h"

#include "platform/automation/ComServer.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"
#include "simhost/ComRender.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>

namespace sim::kvhost {

ole::Dispatch CreateRegisteredAddin(const std::string& progId, const std::string& moduleFile) {
    try {
        return ole::Dispatch(ole::CreateOleObject(progId));
    } catch (const ole::ComError& e) {
        // Only a class that is not registered gets the hint about registering the module; any
        // other COM error is rethrown as it is.
        if (e.Code() != ole::REGDB_E_CLASSNOTREG) throw;
        throw kv::Error(progId + " is not registered in " + reg::RegistryFile() +
                        " (register the module first: kvhost register " + moduleFile + ")");
    }
}

void RunLegendManager(Session& session) {
    ole::Dispatch manager = CreateRegisteredAddin(LegendManagerProgId, "libKVLegendManager.so");
    manager.Call("Initialize", session.AppDispatch(), ole::Nothing);
    // Terminate runs whether Activate returns or throws. If Initialize throws, Terminate is not
    // called.
    try {
        manager.Call("Activate");
    } catch (...) {
        manager.Call("Terminate");
        throw;
    }
    manager.Call("Terminate");
}

TWindow& ActiveMapWindow(const TGeoWorkspace& doc) {
    // The active window is preferred when it has a map view; otherwise the first window in order
    // that has one.
    if (doc.ActiveWindow && doc.ActiveWindow->MapView) return *doc.ActiveWindow;
    for (const auto& item : doc.Windows->Items())
        if (auto* w = HostImpl<TWindow>(item.Get()); w && w->MapView) return *w;
    throw kv::Error("the GeoWorkspace has no map window");
}

void WriteMapPicture(const TGeoWorkspace& doc, const std::string& path) {
    // The picture is rendered before the file is opened, so a failed render leaves no truncated
    // file behind.
    const std::string svg = RenderSvg(PictureOfActiveMap(doc));
    MakeParentFolder(path); // as --snapshots DIR and --svg DIR are made
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file || !(file << svg) || !file.flush()) throw kv::Error(path + ": cannot be written");
}

namespace {

struct TreeLine {
    int Depth;
    std::string Text; // without its indent
};

std::vector<TreeLine> TreeLines(const std::string& text) {
    std::vector<TreeLine> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t indent = line.find_first_not_of(' ');
        // Empty and all-space lines are skipped. Depth is the indent halved, so an indent of 3
        // counts as depth 1.
        if (indent == std::string::npos) continue;
        lines.push_back({static_cast<int>(indent / 2), line.substr(indent)});
    }
    return lines;
}

// "Style: PointSymbolStyle" -> label "Style", value "PointSymbolStyle"; "Size = 3.5" likewise.
std::pair<std::string, std::string> LabelAndValue(const std::string& text) {
    const size_t colon = text.find(": "), equals = text.find(" = ");
    // Whichever separator comes first wins: "Size = 3.5" gives "Size" and "3.5", while "A: b = c"
    // gives "A" and "b = c". Text with neither separator is all label.
    const size_t cut = std::min(colon, equals);
    if (cut == std::string::npos) return {text, ""};
    return {text.substr(0, cut), text.substr(cut + (cut == colon ? 2 : 3))};
}

// A heading or list without its count: `Map window "Karte" (3 entries)`, `Ranges (4)`.
std::string WithoutCount(const std::string& text) {
    const size_t open = text.rfind(" (");
    // The count is dropped only when the text ends with ')', cutting at its last " (", so `Ranges
    // (4)` becomes `Ranges`.
    return open == std::string::npos || text.back() != ')' ? text : text.substr(0, open);
}

// How a line is named in the path of a change: an item of a list ("2: UniqueValue") by
// its number and its title or value, anything else by its label.
std::string PathName(const std::vector<TreeLine>& lines, size_t at) {
    auto [label, kind] = LabelAndValue(lines[at].Text);
    // A label that is not all digits (or is empty) is a heading or field, named by its label
    // without a count.
    if (label.empty() || label.find_first_not_of("0123456789") != std::string::npos)
        return WithoutCount(label);
    // Only direct children (depth + 1) of the item are searched, up to the end of its subtree. "2:
    // UniqueValue" with a child "Title = Wald" gives "2 Wald"; without a Title or Value child it
    // gives "2 UniqueValue".
    for (size_t j = at + 1; j < lines.size() && lines[j].Depth > lines[at].Depth; ++j)
        if (lines[j].Depth == lines[at].Depth + 1)
            for (const char* named : {"Title = ", "Value = "})
                if (lines[j].Text.rfind(named, 0) == 0)
                    return label + " " + lines[j].Text.substr(std::strlen(named));
    return label + " " + kind;
}

} // namespace

Listing LegendListing(const std::string& tree) {
    Listing l;
    l.Name = "legends";
    l.Columns = {{"legend"}, {"path"}, {"item"}, {"value"}};
    const std::vector<TreeLine> lines = TreeLines(tree);
    std::vector<std::string> path; // the names of the lines above, by depth
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t depth = static_cast<size_t>(lines[i].Depth);
        // Resizing to the line's depth drops the names of the previous branch, so path[d] is this
        // line's ancestor at depth d. A jump of two levels leaves an empty name in between.
        path.resize(depth);
        path.push_back(depth == 0 ? WithoutCount(lines[i].Text) : PathName(lines, i));
        // Depth-0 lines are the legend headings and only name the rows below them.
        if (depth == 0) continue;
        std::string where;
        // where leaves out path[0], which has its own column, and the line itself, for example
        // "Ranges / 2 Wald".
        for (size_t d = 1; d < depth; ++d) where += (d > 1 ? " / " : "") + path[d];
        auto [label, value] = LabelAndValue(lines[i].Text);
        l.Rows.push_back({path[0], where, label, value});
    }
    return l;
}

std::vector<LegendChange> ChangedLegendLines(const std::string& before, const std::string& after) {
    const std::vector<TreeLine> a = TreeLines(before), b = TreeLines(after);
    // Lines are paired by position, so both trees must have the same count, depths and labels. An
    // added or removed line throws instead of giving misaligned changes.
    bool same = a.size() == b.size();
    for (size_t i = 0; same && i < a.size(); ++i)
        same = a[i].Depth == b[i].Depth &&
               LabelAndValue(a[i].Text).first == LabelAndValue(b[i].Text).first;
    if (!same) throw kv::Error("the legends changed their shape, not only their values");

    std::vector<LegendChange> changes;
    for (size_t i = 0; i < b.size(); ++i) {
        if (a[i].Text == b[i].Text) continue;
        // The lines above it, nearest last.
        std::vector<std::string> path;
        // Walking backwards, each line shallower than the last ancestor found is the next
        // ancestor, until depth 0 is reached.
        for (size_t j = i, depth = static_cast<size_t>(b[i].Depth); j-- > 0 && depth > 0;) {
            if (static_cast<size_t>(b[j].Depth) >= depth) continue;
            depth = static_cast<size_t>(b[j].Depth);
            path.insert(path.begin(), depth == 0 ? WithoutCount(b[j].Text) : PathName(b, j));
        }
        LegendChange c;
        for (const std::string& p : path) c.Where += (c.Where.empty() ? "" : " / ") + p;
        auto [label, was] = LabelAndValue(a[i].Text);
        std::string now = LabelAndValue(b[i].Text).second;
        // "Symbol C:\A\x.fsm ; Baum" and "Symbol D:\x.fsm ; Baum" differ after the kind.
        size_t common = 0;
        while (common < was.size() && common < now.size() && was[common] == now[common]) ++common;
        // The common prefix is cut back to the start of its last word. "Symbol C:\A\x.fsm" against
        // "Symbol D:\x.fsm" share 7 characters; the space at index 6 gives drop 7, so Before is
        // "C:\A\x.fsm".
        const size_t word = was.rfind(' ', common ? common - 1 : 0);
        const size_t drop = common == 0 || word == std::string::npos ? 0 : word + 1;
        c.What = label;
        c.Before = was.substr(drop);
        c.After = now.substr(drop);
        changes.push_back(std::move(c));
    }
    return changes;
}

std::string EntrySizes(const std::string& tree, const std::string& heading, int position) {
    const std::vector<TreeLine> lines = TreeLines(tree);
    size_t i = 0;
    // If the heading is missing, i runs to the end and the result is empty.
    while (i < lines.size() && !(lines[i].Depth == 0 && WithoutCount(lines[i].Text) == heading))
        ++i;
    const std::string number = std::to_string(position);
    // The entry is the depth-1 line whose label is the position number; its sizes are read from
    // the deeper lines that follow it.
    for (++i; i < lines.size() && lines[i].Depth > 0; ++i)
        if (lines[i].Depth == 1 && LabelAndValue(lines[i].Text).first == number) break;
    std::vector<std::string> sizes;
    for (++i; i < lines.size() && lines[i].Depth > 1; ++i) {
        auto [label, value] = LabelAndValue(lines[i].Text);
        std::string size;
        // Only non-zero size fields count. A "font " value counts under the label Font or a label
        // without "Font", so an entry's title fonts are left out. Repeated texts are listed once,
        // in the order first seen.
        if ((label == "Size" || label == "SymbolSize" || label == "Width") && value != "0")
            size = label + " " + value;
        else if (value.rfind("font ", 0) == 0 &&
                 (label == "Font" || label.find("Font") == std::string::npos))
            size = value; // a style's font; the entry's own title fonts are not scaled
        if (!size.empty() && std::find(sizes.begin(), sizes.end(), size) == sizes.end())
            sizes.push_back(size);
    }
    std::string out;
    for (const std::string& s : sizes) out += (out.empty() ? "" : ", ") + s;
    return out;
}

std::vector<std::string> MessagesShown(const ui::ScriptedUser& user, size_t from) {
    std::vector<std::string> lines;
    const auto& log = user.Log();
    // from lets the caller skip log entries recorded before the step it reports; only messages are
    // taken.
    for (size_t i = from; i < log.size(); ++i)
        if (log[i].Kind == ui::LogKind::Message) {
            std::string text = "[" + log[i].Title + "] " + log[i].Text;
            for (char& ch : text)
                if (ch == '\r' || ch == '\n') ch = ' ';
            lines.push_back(text);
        }
    return lines;
}

std::string Listed(const ui::TStrings& items) {
    std::string out;
    for (int i = 0; i < items.Count(); ++i) out += (i ? ", " : "") + items[i];
    // An empty list reads "none", so the error text in ChooseListed still says something.
    return out.empty() ? "none" : out;
}

int IndexOfText(const ui::TStrings& items, const std::string& text) {
    // Items are compared with kv::SameText; the result is -1 when none matches.
    for (int i = 0; i < items.Count(); ++i)
        if (kv::SameText(items[i], text)) return i;
    return -1;
}

void ChooseListed(ui::Actor& window, const char* box, const std::string& text, const char* what) {
    const ui::TStrings& items = window.Get<ui::TComboBox>(box).Items();
    // Checked before choosing, so the error lists what the box does offer.
    if (IndexOfText(items, text) < 0)
        throw kv::Error("the window offers no " + std::string(what) + " '" + text +
                        "' (it offers: " + Listed(items) + ")");
    window.Choose(box, text);
}

} // namespace sim::kvhost
