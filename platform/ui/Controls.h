#pragma once
// Controls of the window toolkit. Rules that every window relies on:
// - setting a property in code never fires its change event; only the user's actions
//   (made through ui::Actor, see User.h) do, in the order the platform fires them;
// - a control's Parent decides where it is shown, its Owner when it is destroyed;
// - positions are relative to the parent's client area, in pixels.
#include "platform/ui/Canvas.h"
#include "platform/ui/Component.h"
#include "platform/ui/Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

class TWinControl;
class TButton;
class TForm;

// Window creation parameters (a form's CreateParams may change them).
struct TCreateParams {
    std::string Caption;
    std::uint32_t Style = 0;
    std::uint32_t ExStyle = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    HWND WndParent = 0;
};
constexpr std::uint32_t WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000,
                        WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_SYSMENU = 0x00080000,
                        WS_THICKFRAME = 0x00040000, WS_TABSTOP = 0x00010000;
constexpr std::uint32_t WS_EX_TOPMOST = 0x8, WS_EX_TOOLWINDOW = 0x80;
constexpr std::uint32_t BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_OWNERDRAW = 0xB,
                        BS_TYPEMASK = 0xF;

class TControl : public TComponent {
    friend class TWinControl;

public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* parent);
    // This control as a windowed control or as a button, or null: what dynamic_cast gives,
    // at the cost of a call, for walks over every control of a form at each focus change.
    virtual TWinControl* AsWinControl() { return nullptr; }
    virtual TButton* AsButton() { return nullptr; }
    // The form this control is on (null while it has none).
    TForm* ParentForm() const;

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    virtual int Width() const { return FWidth; }
    virtual int Height() const { return FHeight; }
    void SetLeft(int v) { SetBounds(v, FTop, Width(), Height()); }
    void SetTop(int v) { SetBounds(FLeft, v, Width(), Height()); }
    void SetWidth(int v) { SetBounds(FLeft, FTop, v, Height()); }
    void SetHeight(int v) { SetBounds(FLeft, FTop, Width(), v); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return Rect(FLeft, FTop, FLeft + Width(), FTop + Height()); }
    virtual int ClientWidth() const { return Width(); }
    virtual int ClientHeight() const { return Height(); }
    TRect ClientRect() const { return Rect(0, 0, ClientWidth(), ClientHeight()); }
    // Screen position of the top-left corner of the control's client area.
    virtual TPoint ClientOrigin() const;

    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    // Visible here and in every parent up to a visible form.
    virtual bool Showing() const;
    // Enabled here and in every parent (a disabled form disables its controls).
    bool EnabledInChain() const;

    // Caption and Text are one value, as on the platform.
    const std::string& Caption() const { return FText; }
    const std::string& Text() const { return FText; }
    void SetCaption(std::string text) { SetText(std::move(text)); }
    virtual void SetText(std::string text);

    TColor Color() const { return FColor; }
    void SetColor(TColor c);
    TFont& Font() { return FFont; }
    const TFont& Font() const { return FFont; }

    std::string Hint;
    bool ShowHint = false;
    TAlign Align = TAlign::alNone; // kept for the window definitions; no automatic layout

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    // The click of the control: fires OnClick (buttons do more). Callable from code.
    virtual void Click();
    virtual void DblClick();

    // Paints the control again (owner-drawn controls draw on a fresh device context).
    void Repaint();
    void Invalidate() { Repaint(); }
    int PaintCount() const { return FPaintCount; }

protected:
    virtual void Paint() {}
    virtual void TextChanged() {}

    TWinControl* FParent = nullptr;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    bool FVisible = true;
    bool FEnabled = true;
    std::string FText;
    TColor FColor = clBtnFace;
    TFont FFont;
    int FPaintCount = 0;
};

// A control without a window of its own: it cannot take the focus.
class TGraphicControl : public TControl {
public:
    using TControl::TControl;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;
    TWinControl* AsWinControl() override { return this; }

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int index) const;

    // The window handle, created on first need (CreateParams runs then).
    HWND Handle();
    bool HandleAllocated() const { return FHandle != 0; }
    const TCreateParams& CreationParams() const { return FParams; }
    // Creates the handle again, so changed creation parameters take effect.
    void RecreateWnd();

    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool v) { FTabStop = v; }
    int TabOrder() const;
    void SetTabOrder(int order);
    // Showing, enabled in its chain and of a kind that takes the focus.
    virtual bool CanFocus() const;
    bool Focused() const;
    // Moves the input focus here (exit and enter events run as for the user).
    void SetFocus();

    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int v);

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyPressEvent OnKeyPress;

    // Focus arrives/leaves: fire OnEnter/OnExit (controls add their checks after these).
    virtual void DoEnter();
    virtual void DoExit();
    // Key press handling: fires OnKeyPress; controls override it to filter keys.
    virtual void KeyPress(char32_t& Key);
    // One typed character as the user's keyboard delivers it: KeyPress, then the control
    // takes the character unless it was rejected (set to 0).
    void UserKey(char32_t key);

    // Tab order: the focusable controls under this one, depth first by tab order.
    void CollectTabStops(std::vector<TWinControl*>& out) const;
    // A descendant control by name (case-insensitive), depth first; null if none.
    TControl* FindChild(std::string_view name) const;

protected:
    friend class TControl;
    virtual void CreateParams(TCreateParams& params);
    // Takes a character that passed KeyPress; the default ignores it.
    virtual void HandleChar(char32_t /*key*/) {}
    void InsertControl(TControl* c);
    void RemoveControl(TControl* c);

    std::vector<TControl*> FControls; // in tab order
    HWND FHandle = 0;
    TCreateParams FParams;
    bool FTabStop = false;
    int FBorderWidth = 0;
};

// Where typing finds its place in an edit's UTF-8 text without walking all of it for
// every key: the text's length in characters and one character position with its byte
// offset (the caret after the last edit). It holds for the text of `Bytes` bytes it was
// taken from; every other change of the text forgets it.
struct TextPositions {
    size_t Bytes = static_cast<size_t>(-1); // -1: nothing known
    bool Plain = false; // the text is well-formed UTF-8, so it can be walked backwards too
    int Chars = 0;
    int AtChar = 0;
    size_t AtByte = 0;
};

// Single-line edit box.
class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* AOwner);

    void SetText(std::string text) override; // caret to the end, no OnChange
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    int MaxLength = 0;      // 0: no limit
    bool AutoSelect = true; // entering by keyboard selects the whole text

    // Caret and selection in characters (code points).
    int SelStart() const { return FSelStart; }
    int SelLength() const { return FSelLength; }
    void SetSelStart(int v);
    void SetSelLength(int v);
    void SelectAll();
    std::string SelText() const;

    void CopyToClipboard() const;
    void CutToClipboard();     // the user's ^X
    void PasteFromClipboard(); // the user's ^V: the clipboard text is not filtered

    TNotifyEvent OnChange;

protected:
    void DoEnter() override;
    void HandleChar(char32_t key) override;
    void ReplaceSelection(const std::u32string& with); // fires OnChange when the text changes
    virtual void Change();

    bool FReadOnly = false;
    int FSelStart = 0, FSelLength = 0;
    TextPositions FPositions;
};

enum class TComboBoxStyle { csDropDown, csSimple, csDropDownList };

// Combo box; csDropDown and csSimple are editable, csDropDownList is a pick list.
class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* AOwner);

    TComboBoxStyle Style = TComboBoxStyle::csDropDown;
    int DropDownCount = 8;
    // Clearing the items also empties the text, as the platform's combo box does.
    TStrings& Items() { return FItems; }
    const TStrings& Items() const { return FItems; }
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int index); // shows that item's text (-1: empty), no events
    // Shows the text; the item index becomes the first item equal to it (case-insensitive), or -1.
    void SetText(std::string text) override;
    bool Sorted() const { return FItems.Sorted(); }
    void SetSorted(bool v) { FItems.SetSorted(v); }

    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TNotifyEvent OnDropDown;

    // The user picks an entry from the list: the text changes, then OnClick, then
    // OnSelect when it is assigned, otherwise OnChange.
    void UserChoose(int index);
    // Caret of the edit part after the last character (where a click at the end puts it).
    void SetCaretToEnd();
    // Caret and selection of the edit part in characters, as a window system's peer reports them.
    int SelStart() const { return FSelStart; }
    int SelLength() const { return FSelLength; }
    void SetSelection(int start, int length);
    void SelectAll();

protected:
    void DoEnter() override;
    void HandleChar(char32_t key) override;
    virtual void Change();

    TStrings FItems;
    int FItemIndex = -1;
    int FSelStart = 0, FSelLength = 0; // caret and selection of the edit part
    TextPositions FPositions;
};

class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* AOwner);

    TStrings& Items() { return FItems; }
    const TStrings& Items() const { return FItems; }
    bool MultiSelect = false;
    bool ExtendedSelect = true;
    int ItemHeight = 13;
    bool Sorted() const { return FItems.Sorted(); }
    void SetSorted(bool v) { FItems.SetSorted(v); }
    // The focused item (single selection: the selected one); -1 if none.
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int index);
    bool Selected(int index) const;
    void SetSelected(int index, bool selected);
    int SelCount() const;
    void ClearSelection();

    // The user clicks an item (with the control key held: toggles it in a multi-select
    // list); then OnClick fires.
    void UserClickItem(int index, bool controlKey);

protected:
    TStrings FItems;
    std::vector<bool> FSelected;
    int FItemIndex = -1;
};

enum TGridOption : unsigned {
    goFixedVertLine = 1,
    goFixedHorzLine = 2,
    goVertLine = 4,
    goHorzLine = 8,
    goRangeSelect = 16,
    goDrawFocusSelected = 32,
    goRowSizing = 64,
    goColSizing = 128,
    goRowMoving = 256,
    goColMoving = 512,
    goEditing = 1024,
    goTabs = 2048,
    goRowSelect = 4096,
};
enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
struct TGridRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};
using TSelectCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;

// Grid of texts; Cells(col, row) count from 0 and include the fixed rows and columns.
class TStringGrid : public TWinControl {
public:
    explicit TStringGrid(TComponent* AOwner);

    int ColCount() const { return FColCount; }
    int RowCount() const { return FRowCount; }
    // Shrinking drops the cells beyond the new size.
    void SetColCount(int n);
    void SetRowCount(int n);
    int FixedCols = 1;
    int FixedRows = 1;
    int DefaultColWidth = 64;
    int DefaultRowHeight = 24;
    unsigned Options = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    TScrollStyle ScrollBars = TScrollStyle::ssBoth;
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    int RowHeights(int row) const;
    void SetRowHeights(int row, int height);
    const std::string& Cells(int col, int row) const;
    void SetCells(int col, int row, std::string text);
    // The texts of one row.
    std::vector<std::string> Rows(int row) const;
    int Col() const { return FCol; }
    int Row() const { return FRow; }
    TGridRect Selection() const { return FSelection; }

    TSelectCellEvent OnSelectCell;
    // The user clicks a cell: OnSelectCell may refuse it; then OnClick.
    void UserSelectCell(int col, int row);

private:
    void CheckCell(int col, int row) const;
    int FColCount = 5, FRowCount = 5;
    int FCol = 1, FRow = 1;
    TGridRect FSelection{1, 1, 1, 1};
    std::vector<std::vector<std::string>> FCells; // [row][col]
    std::vector<int> FColWidths, FRowHeights;
};

class TPageControl;

class TTabSheet : public TWinControl {
    friend class TPageControl;

public:
    explicit TTabSheet(TComponent* AOwner);
    ~TTabSheet() override;
    TPageControl* PageControl() const { return FPageControl; }
    // Adds the sheet as the last page of a page control (null removes it).
    void SetPageControl(TPageControl* pc);
    int PageIndex() const;
    bool TabVisible = true;

private:
    TPageControl* FPageControl = nullptr;
};

class TPageControl : public TWinControl {
public:
    explicit TPageControl(TComponent* AOwner);
    ~TPageControl() override;

    int PageCount() const { return static_cast<int>(FPages.size()); }
    TTabSheet* Pages(int index) const;
    TTabSheet* ActivePage() const { return FActive; }
    void SetActivePage(TTabSheet* page); // no events
    int ActivePageIndex() const;
    void SetActivePageIndex(int index);
    int TabHeight = 20;

    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;
    // The user clicks a page's tab: OnChanging may refuse; then the page shows and OnChange fires.
    void UserChoosePage(int index);

private:
    friend class TTabSheet;
    void InsertPage(TTabSheet* page);
    void RemovePage(TTabSheet* page);
    std::vector<TTabSheet*> FPages;
    TTabSheet* FActive = nullptr;
};

enum class TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* AOwner);
    TBevelCut BevelOuter = TBevelCut::bvRaised;
    TBevelCut BevelInner = TBevelCut::bvNone;
    TAlignment Alignment = TAlignment::taCenter;
};

// Owner-draw requests of a button whose window style is BS_OWNERDRAW.
constexpr unsigned odsSelected = 0x1, odsDisabled = 0x4, odsFocus = 0x10;
struct TDrawItemStruct {
    TRect rcItem;
    unsigned itemState = 0;
    TDeviceContext* hDC = nullptr;
};
struct TMeasureItemStruct {
    int itemWidth = 0, itemHeight = 0;
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);
    TButton* AsButton() override { return this; }

    bool Default() const { return FDefault; }
    void SetDefault(bool v);
    bool Cancel = false;
    TModalResult ModalResult = mrNone;
    // Sets the parent form's ModalResult to the button's, then fires OnClick.
    void Click() override;
    // The notification that the button becomes or stops being the default (framed) button.
    virtual void SetButtonStyle(bool ADefault);
    bool ButtonStyleDefault() const { return FActive; }
    // Owner-drawn buttons: the operations of the last paint.
    const std::vector<DrawOp>& Drawing() const { return FDrawing; }
    bool OwnerDrawn();
    // The size request of an owner-drawn button.
    TMeasureItemStruct Measure();
    // True while the user holds the button down (owner-drawn buttons paint it pushed).
    bool Pressed() const { return FPressed; }
    void UserPress(); // press, paint, release, click

protected:
    void Paint() override;
    // Owner-drawn buttons paint here; return true when handled.
    virtual bool DrawItem(const TDrawItemStruct& /*request*/) { return false; }
    virtual void MeasureItem(TMeasureItemStruct& /*request*/) {}

    bool FDefault = false;
    bool FActive = false;
    bool FPressed = false;
    std::vector<DrawOp> FDrawing;
};

enum class TBitBtnKind {
    bkCustom,
    bkOK,
    bkCancel,
    bkHelp,
    bkYes,
    bkNo,
    bkClose,
    bkAbort,
    bkRetry,
    bkIgnore,
    bkAll
};

// Button with a glyph; a kind gives the standard caption, glyph and modal result.
class TBitBtn : public TButton {
public:
    explicit TBitBtn(TComponent* AOwner);
    TBitBtnKind Kind() const { return FKind; }
    void SetKind(TBitBtnKind kind);
    TBitmap Glyph;
    int NumGlyphs = 1;
    // The close kind closes the form instead of firing OnClick.
    void Click() override;

private:
    TBitBtnKind FKind = TBitBtnKind::bkCustom;
};

// Tool button without a window: it never takes the focus.
class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(TComponent* AOwner);
    TBitmap Glyph;
    int NumGlyphs = 1; // a glyph of two states holds them side by side
    bool Flat = false;
    int GroupIndex = 0;
    bool Down = false;
};

class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* AOwner);
    bool AutoSize = true; // the width follows the caption
    TAlignment Alignment = TAlignment::taLeftJustify;
    bool WordWrap = false;
    TWinControl* FocusControl = nullptr;

protected:
    void TextChanged() override;
};

enum class TStaticBorderStyle { sbsNone, sbsSingle, sbsSunken };

class TStaticText : public TWinControl {
public:
    explicit TStaticText(TComponent* AOwner);
    bool AutoSize = true;
    TStaticBorderStyle BorderStyle = TStaticBorderStyle::sbsNone;
    TAlignment Alignment = TAlignment::taLeftJustify;

protected:
    void TextChanged() override;
};

// The owner of a control placed on `parent`: the parent's form, or the parent when it
// is on no form. (Out of line: TForm is incomplete here.)
TComponent* PlacementOwner(TWinControl* parent);

// Creates a control as window definitions do: owned by PlacementOwner(parent), shown on
// the parent at left/top; width and height 0 keep the control's default size.
template <class T>
T* Place(TWinControl* parent, std::string name, int left, int top, int width = 0, int height = 0) {
    auto* c = new T(PlacementOwner(parent));
    c->SetName(std::move(name));
    c->SetParent(parent);
    c->SetBounds(left, top, width > 0 ? width : c->Width(), height > 0 ? height : c->Height());
    return c;
}

// Width in pixels of a text in a font, as the stand-in's fixed metrics measure it.
int TextWidth(const std::string& text, const TFont& font);
int TextHeight(const TFont& font);

} // namespace ui
