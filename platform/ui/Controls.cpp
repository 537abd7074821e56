/*
 * Implements the model of the standard controls: a parent/child tree where placement, visibility,
 * enablement and focus are asked along the parent chain, with list, grid, page and button controls
 * on top. Windowed controls get handles lazily from a process-wide counter, filling their creation
 * parameters first. The edit box and a combo box's edit part share EditState, which applies one
 * key at a time to UTF-8 text, caret and selection. User* methods play a scripted user's action:
 * they change the model, then raise the same events as real input.
 */
#include "platform/ui/Controls.h"

#include "platform/base/Error.h"
#include "platform/base/Text.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Forms.h"

#include <algorithm>
#include <cstdlib>

namespace ui {

// The form a control placed on `parent` belongs to, else `parent` itself when it lies on no form.
TComponent* PlacementOwner(TWinControl* parent) {
    TComponent* owner = parent->ParentForm();
    return owner ? owner : parent;
}

namespace {

// The first handle is 0x104 and each next one 4 more, so a handle is never 0, which Handle() takes
// to mean none yet.
HWND NextHandle() {
    static HWND next = 0x100;
    return next += 4;
}

std::u32string Decode(std::string_view s) {
    std::u32string out;
    for (size_t pos = 0; pos < s.size();) out += kv::DecodeUtf8(s, pos);
    return out;
}

std::string Encode(std::u32string_view s) {
    std::string out;
    for (char32_t c : s) kv::AppendUtf8(out, c);
    return out;
}

// Counted in characters, not bytes: caret and selection positions are all character positions.
int Length(std::string_view s) {
    return static_cast<int>(Decode(s).size());
}

// The text's length in characters and whether it is well-formed UTF-8 (every character
// encodes back to the bytes it came from).
TextPositions Measure(std::string_view s) {
    TextPositions p;
    p.Bytes = s.size();
    p.Plain = true;
    std::string again;
    for (size_t pos = 0; pos < s.size(); ++p.Chars) {
        const size_t from = pos;
        const char32_t c = kv::DecodeUtf8(s, pos);
        // Only characters at or above 0x80 are encoded again; one whose bytes differ from its
        // source marks the text as not plain, and the check stops for the rest of the walk.
        if (p.Plain && c >= 0x80) {
            again.clear();
            kv::AppendUtf8(again, c);
            p.Plain = s.substr(from, pos - from) == again;
        }
    }
    return p;
}

// The text-editing part shared by the edit box and the edit part of a combo box: one
// character or control key applied to the text, caret and selection. Returns true when
// the text changed.
//
// Typing must cost what the key changes, not the length of the text: the text is edited
// in place as UTF-8, and character positions are found from the nearest known one (start,
// end, or the caret after the last edit) kept in `Positions`.
struct EditState {
    // References into the control's own fields, so edits act on the control directly; ReadOnly and
    // MaxLength are copies, and a MaxLength of 0 or below sets no limit.
    std::string& Text;
    int& SelStart;
    int& SelLength;
    bool ReadOnly;
    int MaxLength;
    TextPositions& Positions;

    // The remembered measure is trusted while its byte count matches the text, and taken afresh
    // otherwise.
    int Chars() {
        if (Positions.Bytes != Text.size()) Positions = Measure(Text);
        return Positions.Chars;
    }

    // Brings the selection inside the text: with len 5, SelStart 7 and SelLength 3 become 5 and 0.
    void Normalise(int len) {
        SelStart = std::clamp(SelStart, 0, len);
        SelLength = std::clamp(SelLength, 0, len - SelStart);
    }

    // The byte offset of character `ch` (0..Chars()), walked to from the nearest of the
    // start, the remembered position and the end (backwards only in well-formed text).
    size_t ByteOf(int ch) {
        const TextPositions& p = Positions;
        int at = 0;
        size_t pos = 0;
        // A known position replaces the current one only when closer, and one beyond `ch` only in
        // well-formed text, since walking back needs valid UTF-8. With Chars 10, AtChar 3 and ch 8
        // in plain text, the walk starts at the end and steps back twice.
        auto nearer = [&](int c, size_t b) {
            if ((c <= ch || p.Plain) && std::abs(ch - c) < std::abs(ch - at)) at = c, pos = b;
        };
        // The remembered position is used only while it lies within the text.
        if (p.AtChar <= p.Chars && p.AtByte <= Text.size()) nearer(p.AtChar, p.AtByte);
        nearer(p.Chars, Text.size());
        for (; at < ch; ++at) kv::DecodeUtf8(Text, pos);
        for (; at > ch; --at) {
            // One byte back, then on past continuation bytes (10xxxxxx) to the first byte of the
            // character.
            do --pos;
            while (pos > 0 && (static_cast<unsigned char>(Text[pos]) & 0xC0) == 0x80);
        }
        return pos;
    }

    bool Replace(std::u32string_view with) {
        const int len = Chars();
        Normalise(len);
        // Over MaxLength the inserted text is cut: len 8, SelLength 2, 5 new characters and
        // MaxLength 10 give 11, one too many, so only 4 are inserted.
        if (MaxLength > 0 && len - SelLength + static_cast<int>(with.size()) > MaxLength) {
            // The platform cuts what does not fit.
            size_t over = size_t(len - SelLength) + with.size() - size_t(MaxLength);
            with = with.substr(0, with.size() - std::min(with.size(), over));
        }
        // The selection's byte range, found by decoding its characters one by one from its first
        // byte.
        const size_t from = ByteOf(SelStart);
        size_t to = from;
        for (int i = 0; i < SelLength; ++i) kv::DecodeUtf8(Text, to);
        std::string bytes = Encode(with);
        const int removed = SelLength;
        // The caret lands after the inserted text and the selection collapses, in every branch
        // below.
        SelStart += static_cast<int>(with.size());
        SelLength = 0;
        // Replacing text by the same bytes, such as typing x over a selected x, moves the caret
        // but reports no change, so no OnChange follows.
        if (std::string_view(Text).substr(from, to - from) == bytes) {
            Positions.AtChar = SelStart;
            Positions.AtByte = from + bytes.size();
            return false;
        }
        if (!Positions.Plain) {
            // Bytes that are no UTF-8 become U+FFFD once the text is edited, as they always
            // did: the text is written anew from its characters.
            std::u32string t = Decode(Text);
            // SelStart has already moved past the insertion, so subtracting its length gives the
            // selection's start again.
            t.replace(size_t(SelStart) - with.size(), size_t(removed), with);
            Text = Encode(t);
            Positions = Measure(Text);
            Positions.AtChar = SelStart;
            Positions.AtByte = ByteOf(SelStart);
            return true;
        }
        // Well-formed text is edited in place, and the character count is updated by arithmetic
        // instead of being measured again.
        Text.replace(from, to - from, bytes);
        Positions.Bytes = Text.size();
        Positions.Chars = len - removed + static_cast<int>(with.size());
        Positions.AtChar = SelStart;
        Positions.AtByte = from + bytes.size();
        return true;
    }

    // Codes 1, 3, 8, 22 and 24 act as control keys; any other code below 32 is ignored, and every
    // other character is typed over the selection.
    bool Key(char32_t key) {
        const int len = Chars();
        Normalise(len);
        switch (key) {
        case 1: // ^A
            SelStart = 0;
            SelLength = len;
            return false;
        case 3: // ^C
            if (SelLength > 0) Clipboard().SetAsText(Selected());
            return false;
        case 8: // backspace
            if (ReadOnly) return false;
            // Without a selection, backspace selects the character before the caret: in abc with
            // the caret at 2 the text becomes ac with the caret at 1; at the start nothing
            // happens.
            if (SelLength == 0) {
                if (SelStart == 0) return false;
                --SelStart;
                SelLength = 1;
            }
            return Replace(U"");
        case 22: // ^V
            if (ReadOnly || !Clipboard().HasText()) return false;
            // Pasted text goes through Replace, so MaxLength cuts it like typed text.
            return Replace(Decode(Clipboard().AsText()));
        case 24: // ^X
            if (ReadOnly || SelLength == 0) return false;
            Clipboard().SetAsText(Selected());
            return Replace(U"");
        default:
            if (key < 32 || ReadOnly) return false;
            const char32_t one[] = {key};
            return Replace(std::u32string_view(one, 1));
        }
    }

    std::string Selected() {
        Normalise(Chars());
        size_t from = ByteOf(SelStart), to = from;
        for (int i = 0; i < SelLength; ++i) kv::DecodeUtf8(Text, to);
        // Text that is not well-formed is rebuilt from its decoded characters rather than returned
        // as raw bytes.
        if (Positions.Plain) return Text.substr(from, to - from);
        return Encode(Decode(std::string_view(Text).substr(from, to - from)));
    }
};

} // namespace

// --- TControl ---------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

// The form is told before the control leaves its parent, because ParentForm finds the form through
// the parent chain that RemoveControl cuts.
TControl::~TControl() {
    if (FParent) {
        if (TForm* f = ParentForm()) f->ControlRemoved(this);
        FParent->RemoveControl(this);
    }
}

// The same order as in the destructor; a null parent only detaches the control.
void TControl::SetParent(TWinControl* parent) {
    if (parent == FParent) return;
    if (FParent) {
        if (TForm* f = ParentForm()) f->ControlRemoved(this);
        FParent->RemoveControl(this);
    }
    FParent = nullptr;
    if (parent) parent->InsertControl(this);
}

// Walks to the topmost control, which is the form only if it is a TForm; a tree without form gives
// null, and a form without parent is its own form.
TForm* TControl::ParentForm() const {
    const TControl* c = this;
    while (c->FParent) c = c->FParent;
    return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

void TControl::SetBounds(int left, int top, int width, int height) {
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
}

// Sums left and top along the parent chain: a control at (5,8) in a panel at (10,20) on a form at
// (100,50) gives (115,78).
TPoint TControl::ClientOrigin() const {
    if (!FParent) return TPoint{FLeft, FTop};
    TPoint p = FParent->ClientOrigin();
    return TPoint{p.X + FLeft, p.Y + FTop};
}

void TControl::SetVisible(bool v) {
    FVisible = v;
}

void TControl::SetEnabled(bool v) {
    FEnabled = v;
}

// Every control up the chain must be visible; this method returns false for a control without
// parent.
bool TControl::Showing() const {
    return FVisible && FParent && FParent->Showing();
}

// Disabled anywhere up the chain means disabled.
bool TControl::EnabledInChain() const {
    for (const TControl* c = this; c; c = c->FParent)
        if (!c->FEnabled) return false;
    return true;
}

// TextChanged runs only when the text really changes.
void TControl::SetText(std::string text) {
    if (text == FText) return;
    FText = std::move(text);
    TextChanged();
}

void TControl::SetColor(TColor c) {
    FColor = c;
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

// Each repaint is counted in FPaintCount before Paint runs.
void TControl::Repaint() {
    ++FPaintCount;
    Paint();
}

// --- TWinControl --------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

// Freeing a child runs ~TControl, which removes it from FControls, so the loop ends; the last
// child goes first.
TWinControl::~TWinControl() {
    // A window takes its child windows with it, whoever owns them.
    while (!FControls.empty()) FControls.back()->Free();
}

TControl* TWinControl::Controls(int index) const {
    return FControls.at(size_t(index));
}

// Used by SetParent after it has detached the control from its old parent.
void TWinControl::InsertControl(TControl* c) {
    FControls.push_back(c);
    c->FParent = this;
}

void TWinControl::RemoveControl(TControl* c) {
    FControls.erase(std::remove(FControls.begin(), FControls.end(), c), FControls.end());
    c->FParent = nullptr;
}

// Made on first request; CreateParams fills FParams first, so a subclass's styles are known once a
// handle exists.
HWND TWinControl::Handle() {
    if (!FHandle) {
        FParams = TCreateParams{};
        CreateParams(FParams);
        FHandle = NextHandle();
    }
    return FHandle;
}

// Drops the handle and makes a new one, with a new number, from fresh parameters.
void TWinControl::RecreateWnd() {
    FHandle = 0;
    Handle();
}

void TWinControl::CreateParams(TCreateParams& params) {
    params.Caption = FText;
    params.Style = WS_CHILD | (FVisible ? WS_VISIBLE : 0) | (FTabStop ? WS_TABSTOP : 0);
    params.X = FLeft;
    params.Y = FTop;
    params.Width = Width();
    params.Height = Height();
    // Making a child's handle makes the handles up its parent chain first.
    params.WndParent = FParent ? FParent->Handle() : 0;
}

// Counts only windowed siblings: in [label, edit1, edit2] edit2 has order 1; without parent the
// order is -1.
int TWinControl::TabOrder() const {
    if (!FParent) return -1;
    int order = 0;
    for (TControl* c : FParent->FControls) {
        if (c == this) return order;
        if (dynamic_cast<TWinControl*>(c)) ++order;
    }
    return -1;
}

// Reinserts before the order-th windowed sibling: with [label, a, b, c], giving b order 0 yields
// [label, b, a, c]. An order past the last windowed sibling, or a negative one, puts the control
// at the end.
void TWinControl::SetTabOrder(int order) {
    if (!FParent) return;
    auto& list = FParent->FControls;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    int seen = 0;
    auto it = list.begin();
    for (; it != list.end(); ++it) {
        if (!dynamic_cast<TWinControl*>(*it)) continue;
        if (seen == order) break;
        ++seen;
    }
    list.insert(it, this);
}

bool TWinControl::CanFocus() const {
    return FTabStop && Showing() && EnabledInChain();
}

bool TWinControl::Focused() const {
    TForm* f = ParentForm();
    return f && f->ActiveControl() == this;
}

void TWinControl::SetFocus() {
    TForm* f = ParentForm();
    if (!f) throw kv::Error("Das Steuerelement '" + Name() + "' hat kein übergeordnetes Fenster");
    // While the form is hidden, focus is only recorded as its active control; a shown form refuses
    // a hidden or disabled control.
    if (f->Showing() && !(Showing() && EnabledInChain()))
        throw kv::Error(
            "Ein deaktiviertes oder unsichtbares Fenster kann den Fokus nicht erhalten");
    f->SetActiveControl(this);
}

void TWinControl::SetBorderWidth(int v) {
    FBorderWidth = v;
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

void TWinControl::KeyPress(char32_t& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
}

// The OnKeyPress handler may change the key; setting it to 0 swallows it before HandleChar.
void TWinControl::UserKey(char32_t key) {
    KeyPress(key);
    if (key != 0) HandleChar(key);
}

// Depth-first in FControls order, a container before its children; a hidden or disabled
// container's subtree is skipped whole, while one that cannot take focus itself still gives its
// children.
void TWinControl::CollectTabStops(std::vector<TWinControl*>& out) const {
    for (TControl* c : FControls) {
        auto* w = dynamic_cast<TWinControl*>(c);
        if (!w || !w->Showing() || !w->EnabledInChain()) continue;
        if (w->CanFocus()) out.push_back(w);
        w->CollectTabStops(out);
    }
}

// Depth-first: a control's descendants are searched before its later siblings, and the first match
// wins.
TControl* TWinControl::FindChild(std::string_view name) const {
    for (TControl* c : FControls) {
        if (kv::SameText(c->Name(), name)) return c;
        if (auto* w = dynamic_cast<TWinControl*>(c))
            if (TControl* found = w->FindChild(name)) return found;
    }
    return nullptr;
}

// --- TEdit ---------------------------------------------------------------------

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
    FTabStop = true;
    FColor = clWindow;
    FWidth = 121;
    FHeight = 21;
}

// The caret goes to the end and the selection is dropped even when the text was the same.
void TEdit::SetText(std::string text) {
    TWinControl::SetText(std::move(text));
    FPositions = {};
    FSelStart = Length(FText);
    FSelLength = 0;
}

void TEdit::SetSelStart(int v) {
    FSelStart = std::clamp(v, 0, Length(FText));
    FSelLength = 0;
}

void TEdit::SetSelLength(int v) {
    FSelLength = std::clamp(v, 0, Length(FText) - FSelStart);
}

void TEdit::SelectAll() {
    FSelStart = 0;
    FSelLength = Length(FText);
}

// Works on copies, since EditState binds to references and this method is const.
std::string TEdit::SelText() const {
    std::string text = FText;
    int s = FSelStart, l = FSelLength;
    TextPositions positions = FPositions;
    return EditState{text, s, l, true, 0, positions}.Selected();
}

void TEdit::CopyToClipboard() const {
    if (FSelLength > 0) Clipboard().SetAsText(SelText());
}

// Cut and paste go through the key handler as ^X and ^V, so read-only, MaxLength and OnChange act
// as for typed keys.
void TEdit::CutToClipboard() {
    HandleChar(24);
}

void TEdit::PasteFromClipboard() {
    HandleChar(22);
}

void TEdit::DoEnter() {
    // AutoSelect selects all before OnEnter runs.
    if (AutoSelect) SelectAll();
    TWinControl::DoEnter();
}

void TEdit::HandleChar(char32_t key) {
    if (EditState{FText, FSelStart, FSelLength, FReadOnly, MaxLength, FPositions}.Key(key))
        Change();
}

void TEdit::ReplaceSelection(const std::u32string& with) {
    if (EditState{FText, FSelStart, FSelLength, FReadOnly, MaxLength, FPositions}.Replace(with))
        Change();
}

void TEdit::Change() {
    if (OnChange) OnChange(this);
}

// --- TComboBox -----------------------------------------------------------------

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner) {
    FTabStop = true;
    FColor = clWindow;
    FWidth = 145;
    FHeight = 21;
    // Keeps FItemIndex on the same entry as entries come and go: with index 3, an insert at 1
    // makes it 4, and deleting entry 3 makes it -1. A change of 0 drops both the choice and the
    // text.
    FItems.OnListChange = [this](int index, int change) {
        if (change == 0) {
            FItemIndex = -1;
            FText.clear();
            FPositions = {};
            SetCaretToEnd();
        } else if (FItemIndex >= 0) {
            if (change > 0 && index <= FItemIndex)
                ++FItemIndex;
            else if (change < 0 && index == FItemIndex)
                FItemIndex = -1;
            else if (change < 0 && index < FItemIndex)
                --FItemIndex;
        }
    };
}

void TComboBox::SetItemIndex(int index) {
    if (index < -1 || index >= FItems.Count())
        throw kv::Error("Listenindex überschreitet das Maximum (" + std::to_string(index) + ")");
    FItemIndex = index;
    FText = index < 0 ? std::string() : FItems[index];
    FPositions = {};
    SetCaretToEnd();
}

void TComboBox::SetText(std::string text) {
    // -1 when the text is no entry.
    int index = FItems.IndexOf(text);
    // Text that is no entry gives index -1 here, so the pick list's choice and text are emptied.
    if (Style == TComboBoxStyle::csDropDownList) {
        // A pick list shows only its own entries.
        SetItemIndex(index);
        return;
    }
    FItemIndex = index;
    FText = std::move(text);
    FPositions = {};
    SetCaretToEnd();
}

// Only one of OnSelect and OnChange runs, after OnClick; OnSelect takes precedence.
void TComboBox::UserChoose(int index) {
    SetItemIndex(index);
    Click();
    if (OnSelect)
        OnSelect(this);
    else
        Change();
}

void TComboBox::HandleChar(char32_t key) {
    if (Style == TComboBoxStyle::csDropDownList) {
        // A pick list jumps to the next entry that starts with the typed letter.
        if (key < 32 || FItems.Count() == 0) return;
        std::string letter;
        kv::AppendUtf8(letter, key);
        // The search starts after the current entry and wraps: with 3 entries and index 1 it tries
        // 2, 0, then 1; from -1 it tries 0, 1, 2. Finding only the current entry raises nothing.
        for (int k = 1; k <= FItems.Count(); ++k) {
            int i = (FItemIndex + k) % FItems.Count();
            if (kv::StartsWithText(FItems[i], letter)) {
                if (i != FItemIndex) UserChoose(i);
                return;
            }
        }
        return;
    }
    // The edit part is never read-only nor limited, and any edit breaks the link to a list entry.
    if (EditState{FText, FSelStart, FSelLength, false, 0, FPositions}.Key(key)) {
        FItemIndex = -1;
        Change();
    }
}

void TComboBox::DoEnter() {
    // Entering the edit part selects its text, so typing replaces it.
    SelectAll();
    TWinControl::DoEnter();
}

void TComboBox::SelectAll() {
    FSelStart = 0;
    FSelLength = Length(FText);
}

void TComboBox::SetCaretToEnd() {
    FSelStart = Length(FText);
    FSelLength = 0;
}

void TComboBox::SetSelection(int start, int length) {
    FSelStart = std::clamp(start, 0, Length(FText));
    FSelLength = std::clamp(length, 0, Length(FText) - FSelStart);
}

void TComboBox::Change() {
    if (OnChange) OnChange(this);
}

// --- TListBox ------------------------------------------------------------------

TListBox::TListBox(TComponent* AOwner) : TWinControl(AOwner) {
    FTabStop = true;
    FColor = clWindow;
    FWidth = 121;
    FHeight = 97;
    // FSelected stays parallel to the items: an inserted entry starts unselected, and the item
    // index follows its entry.
    FItems.OnListChange = [this](int index, int change) {
        if (change == 0) {
            FSelected.clear();
            FItemIndex = -1;
        } else if (change > 0) {
            FSelected.insert(FSelected.begin() + index, false);
            if (FItemIndex >= index) ++FItemIndex;
        } else {
            FSelected.erase(FSelected.begin() + index);
            if (FItemIndex == index)
                FItemIndex = -1;
            else if (FItemIndex > index)
                --FItemIndex;
        }
    };
}

void TListBox::SetItemIndex(int index) {
    if (index < -1 || index >= FItems.Count())
        throw kv::Error("Listenindex überschreitet das Maximum (" + std::to_string(index) + ")");
    // Single selection keeps one entry selected; in multi-select, setting the index adds to the
    // selection, and -1 leaves the selection as it is.
    if (!MultiSelect) std::fill(FSelected.begin(), FSelected.end(), false);
    FItemIndex = index;
    if (index >= 0) FSelected[index] = true;
}

bool TListBox::Selected(int index) const {
    if (index < 0 || index >= FItems.Count())
        throw kv::Error("Listenindex überschreitet das Maximum (" + std::to_string(index) + ")");
    return FSelected[index];
}

void TListBox::SetSelected(int index, bool selected) {
    if (index < 0 || index >= FItems.Count())
        throw kv::Error("Listenindex überschreitet das Maximum (" + std::to_string(index) + ")");
    if (!MultiSelect && selected) std::fill(FSelected.begin(), FSelected.end(), false);
    FSelected[index] = selected;
    // Deselecting the entry at the item index clears the index; deselecting another entry leaves
    // it.
    if (!MultiSelect) FItemIndex = selected ? index : (FItemIndex == index ? -1 : FItemIndex);
}

int TListBox::SelCount() const {
    if (!MultiSelect) return -1; // as the platform answers for single-selection lists
    return static_cast<int>(std::count(FSelected.begin(), FSelected.end(), true));
}

void TListBox::ClearSelection() {
    std::fill(FSelected.begin(), FSelected.end(), false);
    if (!MultiSelect) FItemIndex = -1;
}

void TListBox::UserClickItem(int index, bool controlKey) {
    if (index < 0 || index >= FItems.Count())
        throw kv::Error("Listenindex überschreitet das Maximum (" + std::to_string(index) + ")");
    // Control-click toggles the entry in multi-select; any other click selects it alone. The item
    // index moves to the clicked entry in both cases.
    if (MultiSelect && controlKey) {
        FSelected[index] = !FSelected[index];
    } else {
        std::fill(FSelected.begin(), FSelected.end(), false);
        FSelected[index] = true;
    }
    FItemIndex = index;
    Click();
}

// --- TStringGrid ---------------------------------------------------------------

TStringGrid::TStringGrid(TComponent* AOwner) : TWinControl(AOwner) {
    FTabStop = true;
    FColor = clWindow;
    FWidth = 320;
    FHeight = 120;
    // Cells are stored by row, then column; a width or height of -1 stands for the default.
    FCells.assign(size_t(FRowCount), std::vector<std::string>(size_t(FColCount)));
    FColWidths.assign(size_t(FColCount), -1);
    FRowHeights.assign(size_t(FRowCount), -1);
}

// At least one column, and the current column is kept inside.
void TStringGrid::SetColCount(int n) {
    if (n < 1) n = 1;
    FColCount = n;
    for (auto& row : FCells) row.resize(size_t(n));
    FColWidths.resize(size_t(n), -1);
    FCol = std::min(FCol, n - 1);
}

void TStringGrid::SetRowCount(int n) {
    if (n < 1) n = 1;
    FRowCount = n;
    // New rows get empty cells for the current column count.
    FCells.resize(size_t(n), std::vector<std::string>(size_t(FColCount)));
    FRowHeights.resize(size_t(n), -1);
    FRow = std::min(FRow, n - 1);
}

void TStringGrid::CheckCell(int col, int row) const {
    if (col < 0 || col >= FColCount || row < 0 || row >= FRowCount)
        throw kv::Error("Gitterindex außerhalb des Bereichs (" + std::to_string(col) + ", " +
                        std::to_string(row) + ")");
}

int TStringGrid::ColWidths(int col) const {
    CheckCell(col, 0);
    return FColWidths[col] < 0 ? DefaultColWidth : FColWidths[col];
}

void TStringGrid::SetColWidths(int col, int width) {
    CheckCell(col, 0);
    FColWidths[col] = width;
}

int TStringGrid::RowHeights(int row) const {
    CheckCell(0, row);
    return FRowHeights[row] < 0 ? DefaultRowHeight : FRowHeights[row];
}

void TStringGrid::SetRowHeights(int row, int height) {
    CheckCell(0, row);
    FRowHeights[row] = height;
}

const std::string& TStringGrid::Cells(int col, int row) const {
    CheckCell(col, row);
    return FCells[row][col];
}

void TStringGrid::SetCells(int col, int row, std::string text) {
    CheckCell(col, row);
    FCells[row][col] = std::move(text);
}

std::vector<std::string> TStringGrid::Rows(int row) const {
    CheckCell(0, row);
    return FCells[row];
}

void TStringGrid::UserSelectCell(int col, int row) {
    CheckCell(col, row);
    if (col < FixedCols || row < FixedRows) return; // fixed cells cannot be selected
    bool can = true;
    // OnSelectCell may veto by clearing `can`; then nothing changes and no click follows.
    if (OnSelectCell) OnSelectCell(this, col, row, can);
    if (!can) return;
    FCol = col;
    FRow = row;
    // The selection becomes the one chosen cell.
    FSelection = TGridRect{col, row, col, row};
    Click();
}

// --- Pages ---------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {
    // A sheet stays hidden until its page control makes it the active page.
    FVisible = false;
}

TTabSheet::~TTabSheet() {
    SetPageControl(nullptr);
}

// Moving to another page control first removes the sheet from the old one.
void TTabSheet::SetPageControl(TPageControl* pc) {
    if (pc == FPageControl) return;
    if (FPageControl) FPageControl->RemovePage(this);
    FPageControl = pc;
    if (pc) pc->InsertPage(this);
}

int TTabSheet::PageIndex() const {
    if (!FPageControl) return -1;
    for (int i = 0; i < FPageControl->PageCount(); ++i)
        if (FPageControl->Pages(i) == this) return i;
    return -1;
}

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner) {
    FTabStop = true;
    FWidth = 289;
    FHeight = 193;
}

TPageControl::~TPageControl() {
    // Sheets forget this page control before the TWinControl destructor frees them, so their
    // destructors do not call back into it.
    for (TTabSheet* p : FPages) p->FPageControl = nullptr;
    FPages.clear();
    FActive = nullptr;
}

TTabSheet* TPageControl::Pages(int index) const {
    if (index < 0 || index >= PageCount())
        throw kv::Error("Listenindex überschreitet das Maximum (" + std::to_string(index) + ")");
    return FPages[index];
}

void TPageControl::InsertPage(TTabSheet* page) {
    FPages.push_back(page);
    page->SetParent(this);
    // Fills the area below the tabs with a 4-pixel margin: at the default 289x193 the sheet is 281
    // wide and 185 - TabHeight high, at (4, TabHeight + 4).
    page->SetBounds(4, TabHeight + 4, Width() - 8, Height() - TabHeight - 8);
    page->SetVisible(false);
    // The first page added becomes the active one.
    if (!FActive) SetActivePage(page);
}

void TPageControl::RemovePage(TTabSheet* page) {
    FPages.erase(std::remove(FPages.begin(), FPages.end(), page), FPages.end());
    // Losing the active page makes the first remaining one active.
    if (FActive == page) {
        FActive = nullptr;
        if (!FPages.empty()) SetActivePage(FPages.front());
    }
    // The sheet is unparented only if it still sits in this control.
    if (page->Parent() == this) page->SetParent(nullptr);
}

void TPageControl::SetActivePage(TTabSheet* page) {
    // Pages of another page control are ignored.
    if (page && page->PageControl() != this) return;
    if (FActive) FActive->SetVisible(false);
    FActive = page;
    if (FActive) FActive->SetVisible(true);
}

int TPageControl::ActivePageIndex() const {
    return FActive ? FActive->PageIndex() : -1;
}

void TPageControl::SetActivePageIndex(int index) {
    SetActivePage(index < 0 ? nullptr : Pages(index));
}

// Choosing the shown page raises nothing; OnChanging can veto before the switch, and OnChange
// follows it.
void TPageControl::UserChoosePage(int index) {
    TTabSheet* page = Pages(index);
    if (page == FActive) return;
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    if (!allow) return;
    SetActivePage(page);
    if (OnChange) OnChange(this);
}

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) {
    FWidth = 185;
    FHeight = 41;
}

// --- Buttons -------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
    FTabStop = true;
    FWidth = 75;
    FHeight = 25;
}

// While some button has focus, the look stays as it is and only the flag changes; the same happens
// without a form.
void TButton::SetDefault(bool v) {
    FDefault = v;
    if (TForm* f = ParentForm()) {
        auto* focused = dynamic_cast<TButton*>(f->ActiveControl());
        if (!focused) SetButtonStyle(v);
    }
}

void TButton::Click() {
    // The form's modal result is set before OnClick runs.
    if (TForm* f = ParentForm()) f->SetModalResult(ModalResult);
    TWinControl::Click();
}

void TButton::SetButtonStyle(bool ADefault) {
    // Repaints only when the look really changes.
    if (ADefault == FActive) return;
    FActive = ADefault;
    Repaint();
}

bool TButton::OwnerDrawn() {
    // Handle() is called for its side effect of filling FParams, where a subclass's CreateParams
    // may have chosen owner drawing.
    return (Handle(), (FParams.Style & BS_TYPEMASK) == BS_OWNERDRAW);
}

TMeasureItemStruct TButton::Measure() {
    TMeasureItemStruct m;
    MeasureItem(m);
    return m;
}

void TButton::Paint() {
    // Only owner-drawn buttons paint: DrawItem draws into a fresh device context, and its
    // operations are kept only when it returns true.
    if (!OwnerDrawn()) return;
    TDeviceContext dc;
    TDrawItemStruct request;
    request.rcItem = ClientRect();
    request.itemState = (FPressed ? odsSelected : 0) | (EnabledInChain() ? 0 : odsDisabled) |
                        (Focused() ? odsFocus : 0);
    request.hDC = &dc;
    if (DrawItem(request)) FDrawing = std::move(dc.Ops);
}

// A press paints the pressed face, then the released one, then clicks, so each press costs two
// paints.
void TButton::UserPress() {
    FPressed = true;
    Repaint();
    FPressed = false;
    Repaint();
    Click();
}

namespace {
struct KindInfo {
    const char* Caption;
    TModalResult Result;
    bool Default, Cancel;
};
// Caption, modal result, and whether the kind is a default or a cancel button, for each standard
// kind.
KindInfo InfoOf(TBitBtnKind kind) {
    switch (kind) {
    case TBitBtnKind::bkOK: return {"OK", mrOk, true, false};
    case TBitBtnKind::bkCancel: return {"Cancel", mrCancel, false, true};
    case TBitBtnKind::bkHelp: return {"&Help", mrNone, false, false};
    case TBitBtnKind::bkYes: return {"&Yes", mrYes, true, false};
    case TBitBtnKind::bkNo: return {"&No", mrNo, false, true};
    case TBitBtnKind::bkClose: return {"&Close", mrNone, false, false};
    case TBitBtnKind::bkAbort: return {"Abort", mrAbort, false, true};
    case TBitBtnKind::bkRetry: return {"&Retry", mrRetry, false, false};
    case TBitBtnKind::bkIgnore: return {"&Ignore", mrIgnore, false, false};
    case TBitBtnKind::bkAll: return {"&All", mrAll, true, false};
    default: return {"", mrNone, false, false};
    }
}
} // namespace

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner) {}

void TBitBtn::SetKind(TBitBtnKind kind) {
    FKind = kind;
    // bkCustom keeps caption, result and flags as they are; every other kind overwrites them.
    if (kind == TBitBtnKind::bkCustom) return;
    KindInfo info = InfoOf(kind);
    SetCaption(info.Caption);
    ModalResult = info.Result;
    SetDefault(info.Default);
    Cancel = info.Cancel;
}

void TBitBtn::Click() {
    // A close button on a form closes it, with no modal result and no OnClick; without a form it
    // acts as a plain button.
    if (FKind == TBitBtnKind::bkClose) {
        if (TForm* f = ParentForm()) {
            f->Close();
            return;
        }
    }
    TButton::Click();
}

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner) {
    FWidth = 23;
    FHeight = 22;
}

// --- Labels ----------------------------------------------------------------------

int TextHeight(const TFont& font) {
    // Points to pixels at 96 per inch, plus a quarter and one pixel, all in integers: size 8 gives
    // 10, then 12, then 13.
    return (font.Size * 96 / 72) * 5 / 4 + 1;
}

int TextWidth(const std::string& text, const TFont& font) {
    // Fixed metrics: the average glyph of a proportional sans-serif at that size.
    const double px = font.Size * 96.0 / 72.0;
    const double avg = px * (font.Bold() ? 0.60 : 0.55);
    int n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // A single & before another character is skipped as the accelerator mark; every other lead
        // byte counts as one character, continuation bytes not at all.
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&') continue; // accelerator
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++n;
    }
    // &OK at size 8: 2 characters times 5.87 is 11.7, rounded to 12.
    return static_cast<int>(n * avg + 0.5);
}

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    FWidth = 0;
    FHeight = TextHeight(FFont);
}

void TLabel::TextChanged() {
    // AutoSize fits the label to its text; otherwise the size stays.
    if (!AutoSize) return;
    FWidth = TextWidth(FText, FFont);
    FHeight = TextHeight(FFont);
}

TStaticText::TStaticText(TComponent* AOwner) : TWinControl(AOwner) {
    FWidth = 0;
    FHeight = TextHeight(FFont) + 4;
}

void TStaticText::TextChanged() {
    if (!AutoSize) return;
    // 4 pixels more than a label in each direction.
    FWidth = TextWidth(FText, FFont) + 4;
    FHeight = TextHeight(FFont) + 4;
}

} // namespace ui
