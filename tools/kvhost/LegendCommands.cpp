#include "tools/kvhost/LegendCommands.h"

#include "platform/automation/ComServer.h"
#include "platform/registry/Registry.h"
#include "simhost/ComRender.h"

#include <fstream>
#include <ostream>
#include <sstream>

namespace sim::kvhost {

ole::Dispatch CreateRegisteredAddin(const std::string& progId, const std::string& moduleFile) {
    try {
        return ole::Dispatch(ole::CreateOleObject(progId));
    } catch (const ole::ComError& e) {
        if (e.Code() != ole::REGDB_E_CLASSNOTREG) throw;
        throw kv::Error(progId + " is not registered in " + reg::RegistryFile() +
                        " (register the module first: kvhost register " + moduleFile + ")");
    }
}

TMapView& ActiveMapView(const TGeoWorkspace& doc) {
    if (doc.ActiveWindow && doc.ActiveWindow->MapView) return *doc.ActiveWindow->MapView;
    for (const auto& item : doc.Windows->Items())
        if (auto* w = HostImpl<TWindow>(item.Get()); w && w->MapView) return *w->MapView;
    throw kv::Error("the GeoWorkspace has no map window");
}

void WriteMapPicture(const TGeoWorkspace& doc, const std::string& path) {
    const std::string svg = RenderSvg(PictureOfActiveMap(doc));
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
        if (indent == std::string::npos) continue;
        lines.push_back({static_cast<int>(indent / 2), line.substr(indent)});
    }
    return lines;
}

// "Style: PointSymbolStyle" -> label "Style", value "PointSymbolStyle"; "Size = 3.5" likewise.
std::pair<std::string, std::string> LabelAndValue(const std::string& text) {
    const size_t colon = text.find(": "), equals = text.find(" = ");
    const size_t cut = std::min(colon, equals);
    if (cut == std::string::npos) return {text, ""};
    return {text.substr(0, cut), text.substr(cut + (cut == colon ? 2 : 3))};
}

// An entry line ("2: RecordLegendEntry") is named by its number and title.
std::string EntryName(const std::vector<TreeLine>& lines, size_t entry) {
    auto [number, kind] = LabelAndValue(lines[entry].Text);
    for (size_t j = entry + 1; j < lines.size() && lines[j].Depth > lines[entry].Depth; ++j)
        if (lines[j].Depth == lines[entry].Depth + 1 && lines[j].Text.rfind("Title = ", 0) == 0)
            return number + " " + lines[j].Text.substr(8);
    return number + " " + kind;
}

// The heading of a legend without its count: `Map window "Karte" (3 entries)`.
std::string LegendName(const std::string& heading) {
    const size_t open = heading.rfind(" (");
    return open == std::string::npos ? heading : heading.substr(0, open);
}

} // namespace

std::vector<LegendChange> ChangedLegendLines(const std::string& before, const std::string& after) {
    const std::vector<TreeLine> a = TreeLines(before), b = TreeLines(after);
    bool same = a.size() == b.size();
    for (size_t i = 0; same && i < a.size(); ++i)
        same = a[i].Depth == b[i].Depth && LabelAndValue(a[i].Text).first == LabelAndValue(b[i].Text).first;
    if (!same) throw kv::Error("the legends changed their shape, not only their values");

    std::vector<LegendChange> changes;
    for (size_t i = 0; i < b.size(); ++i) {
        if (a[i].Text == b[i].Text) continue;
        // The lines above it, nearest last.
        std::vector<std::string> path;
        for (size_t j = i, depth = static_cast<size_t>(b[i].Depth); j-- > 0 && depth > 0;) {
            if (static_cast<size_t>(b[j].Depth) >= depth) continue;
            depth = static_cast<size_t>(b[j].Depth);
            path.insert(path.begin(), depth == 0   ? LegendName(b[j].Text)
                                      : depth == 1 ? EntryName(b, j)
                                                   : LabelAndValue(b[j].Text).first);
        }
        LegendChange c;
        for (const std::string& p : path) c.Where += (c.Where.empty() ? "" : " / ") + p;
        auto [label, was] = LabelAndValue(a[i].Text);
        std::string now = LabelAndValue(b[i].Text).second;
        // "Symbol C:\A\x.fsm ; Baum" and "Symbol D:\x.fsm ; Baum" differ after the kind.
        size_t common = 0;
        while (common < was.size() && common < now.size() && was[common] == now[common]) ++common;
        const size_t word = was.rfind(' ', common ? common - 1 : 0);
        const size_t drop = common == 0 || word == std::string::npos ? 0 : word + 1;
        c.What = label;
        c.Before = was.substr(drop);
        c.After = now.substr(drop);
        changes.push_back(std::move(c));
    }
    return changes;
}

std::vector<std::string> MessagesShown(const ui::ScriptedUser& user, size_t from) {
    std::vector<std::string> lines;
    const auto& log = user.Log();
    for (size_t i = from; i < log.size(); ++i)
        if (log[i].Kind == ui::LogKind::Message) {
            std::string text = "[" + log[i].Title + "] " + log[i].Text;
            for (char& ch : text)
                if (ch == '\r' || ch == '\n') ch = ' ';
            lines.push_back(text);
        }
    return lines;
}

} // namespace sim::kvhost
