/*
 * Converts colours to RGB and to SVG notation, shifts and grows rectangles, names modal results
 * and cursors, builds bitmaps from character rows, and keeps the string list behind item controls.
 * TStrings routes every change through Add, Insert, Delete or Clear, and each of these reports to
 * OnListChange, so a showing control can mirror the list. A sorted list ignores requested
 * positions and always places texts by a case-insensitive order.
 */
#include "platform/ui/Types.h"

#include "platform/base/Error.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <cstdio>

namespace ui {

TColor ColorToRGB(TColor color) {
    // Plain colours are masked to their 24 colour bits. clNone and clDefault are non-negative too,
    // so they land here as their low bits (clNone as white), which is why drawing code tests for
    // clNone before converting.
    if (color >= 0) return color & 0xFFFFFF;
    // The stand-in desktop's colour scheme (a light classic theme).
    switch (static_cast<unsigned>(color) & 0xFF) {
    case 5: return 0xFFFFFF;  // window
    case 6: return 0x646464;  // window frame
    case 8: return 0x000000;  // window text
    case 13: return 0xD77800; // highlight (BGR of #0078D7)
    case 14: return 0xFFFFFF; // highlight text
    case 15: return 0xF0F0F0; // button face
    case 16: return 0xA0A0A0; // button shadow
    case 17: return 0x6D6D6D; // grey text
    case 18: return 0x000000; // button text
    case 20: return 0xFFFFFF; // button highlight
    default: return 0xC0C0C0;
    }
}

std::string ColorToHtml(TColor color) {
    // TColor stores red in the lowest byte, so the bytes are printed in reverse: 0xD77800 becomes
    // "#0078d7". The buffer holds '#', six digits and the terminator.
    TColor rgb = ColorToRGB(color);
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", rgb & 0xFF, (rgb >> 8) & 0xFF,
                  (rgb >> 16) & 0xFF);
    return buf;
}

void InflateRect(TRect& r, int dx, int dy) {
    // Each side moves outward by the amount given, so the width grows by 2*dx: Rect(10,10,20,20)
    // with dx 2, dy 1 becomes (8,9,22,21). Negative amounts shrink it.
    r.Left -= dx;
    r.Right += dx;
    r.Top -= dy;
    r.Bottom += dy;
}

void OffsetRect(TRect& r, int dx, int dy) {
    r.Left += dx;
    r.Right += dx;
    r.Top += dy;
    r.Bottom += dy;
}

std::string ModalResultName(TModalResult result) {
    switch (result) {
    case mrNone: return "None";
    case mrOk: return "OK";
    case mrCancel: return "Cancel";
    case mrAbort: return "Abort";
    case mrRetry: return "Retry";
    case mrIgnore: return "Ignore";
    case mrYes: return "Yes";
    case mrNo: return "No";
    case mrClose: return "Close";
    case mrHelp: return "Help";
    case mrAll: return "All";
    case mrNoToAll: return "NoToAll";
    case mrYesToAll: return "YesToAll";
    // Values outside the known ids come back as their number, e.g. "10".
    default: return std::to_string(result);
    }
}

std::string CursorName(TCursor cursor) {
    switch (cursor) {
    case crDefault: return "default";
    case crArrow: return "arrow";
    case crCross: return "cross";
    case crIBeam: return "ibeam";
    case crHourGlass: return "hourglass";
    case crSQLWait: return "sqlwait";
    case crHandPoint: return "handpoint";
    // Unnamed cursors come back as their number, e.g. "-5".
    default: return std::to_string(cursor);
    }
}

TBitmap TBitmap::FromRows(const std::vector<std::string>& rows,
                          const std::vector<std::pair<char, TColor>>& palette) {
    TBitmap b;
    b.Height = static_cast<int>(rows.size());
    // The width is that of the longest row; shorter rows stay clNone at their right end.
    for (const auto& r : rows) b.Width = std::max(b.Width, static_cast<int>(r.size()));
    // Every pixel starts as clNone, so characters missing from the palette are left undrawn.
    b.Pixels.assign(size_t(b.Width) * size_t(b.Height), clNone);
    // Each palette entry is tested, so when a character appears twice the later entry wins.
    for (int y = 0; y < b.Height; ++y)
        for (int x = 0; x < static_cast<int>(rows[y].size()); ++x)
            for (const auto& [ch, color] : palette)
                if (rows[y][x] == ch) b.Pixels[size_t(y) * b.Width + x] = color;
    b.TransparentColor = clNone;
    return b;
}

// --- TStrings ---------------------------------------------------------------

void TStrings::CheckIndex(int index, int count) const {
    // count is passed in so that Insert can allow index == Count (appending), while reads, Put and
    // Delete need index < Count.
    if (index < 0 || index >= count)
        throw kv::Error("Listenindex überschreitet das Maximum (" + std::to_string(index) + ")");
}

const std::string& TStrings::operator[](int index) const {
    CheckIndex(index, Count());
    return FItems[index];
}

void TStrings::Put(int index, std::string text) {
    CheckIndex(index, Count());
    // A sorted list cannot hold a text at a chosen index, so the entry is removed and re-added at
    // its sorted place; the change is reported as a deletion and then an insertion, and the text
    // may end up at another index.
    if (FSorted) {
        Delete(index);
        Add(std::move(text));
        return;
    }
    FItems[index] = std::move(text);
}

int TStrings::Add(std::string text) {
    int at = Count();
    if (FSorted) {
        // After equal entries, as a sorted platform list inserts.
        auto it = std::upper_bound(
            FItems.begin(), FItems.end(), text,
            [](const std::string& a, const std::string& b) { return kv::CompareText(a, b) < 0; });
        at = static_cast<int>(it - FItems.begin());
    }
    FItems.insert(FItems.begin() + at, std::move(text));
    if (OnListChange) OnListChange(at, +1);
    return at;
}

void TStrings::Insert(int index, std::string text) {
    // On a sorted list the index is neither checked nor used.
    if (FSorted) {
        Add(std::move(text));
        return;
    }
    CheckIndex(index, Count() + 1);
    FItems.insert(FItems.begin() + index, std::move(text));
    if (OnListChange) OnListChange(index, +1);
}

void TStrings::Delete(int index) {
    CheckIndex(index, Count());
    FItems.erase(FItems.begin() + index);
    if (OnListChange) OnListChange(index, -1);
}

void TStrings::Clear() {
    FItems.clear();
    if (OnListChange) OnListChange(0, 0);
}

void TStrings::Assign(const std::vector<std::string>& items) {
    Clear();
    // Goes through Add, so a sorted list ends up sorted and each item is reported separately.
    for (const auto& s : items) Add(s);
}

int TStrings::IndexOf(std::string_view text) const {
    // Returns the first match, case-insensitively; -1 when none matches.
    for (int i = 0; i < Count(); ++i)
        if (kv::SameText(FItems[i], text)) return i;
    return -1;
}

void TStrings::SetSorted(bool sorted) {
    // Turning sorting off leaves the current order untouched and reports nothing.
    if (sorted == FSorted) return;
    FSorted = sorted;
    if (sorted) {
        std::vector<std::string> items = std::move(FItems);
        FItems.clear();
        // The showing control is told of a clear first, then of each re-added item in turn, so it
        // can rebuild in step.
        if (OnListChange) OnListChange(0, 0);
        // stable_sort keeps texts equal apart from case in their previous order, matching Add's
        // insert-after-equals rule.
        std::stable_sort(
            items.begin(), items.end(),
            [](const std::string& a, const std::string& b) { return kv::CompareText(a, b) < 0; });
        for (auto& s : items) {
            FItems.push_back(std::move(s));
            if (OnListChange) OnListChange(Count() - 1, +1);
        }
    }
}

std::string TStrings::Text() const {
    std::string s;
    // An empty list gives an empty string; otherwise the text ends with CR LF.
    for (const auto& i : FItems) s += i + "\r\n";
    return s;
}

} // namespace ui
