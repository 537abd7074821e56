#pragma once
// Basic types of the window toolkit: colours, geometry, modal results, cursors,
// fonts, bitmaps, event signatures and the string list that item controls use.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class TObject;

// Colour as 0x00BBGGRR; values with the top bit set name a system colour (see ColorToRGB).
using TColor = std::int32_t;
constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF, clDefault = 0x20000000;
constexpr TColor SystemColor(int index) {
    return static_cast<TColor>(0x80000000u | unsigned(index));
}
constexpr TColor clWindow = SystemColor(5), clWindowFrame = SystemColor(6),
                 clWindowText = SystemColor(8), clHighlight = SystemColor(13),
                 clHighlightText = SystemColor(14), clBtnFace = SystemColor(15),
                 clBtnShadow = SystemColor(16), clGrayText = SystemColor(17),
                 clBtnText = SystemColor(18), clBtnHighlight = SystemColor(20);
// The RGB value of a colour (system colours resolved to the stand-in desktop's scheme).
TColor ColorToRGB(TColor color);
// "#rrggbb" for SVG.
std::string ColorToHtml(TColor color);

struct TPoint {
    int X = 0, Y = 0;
    bool operator==(const TPoint&) const = default;
};

// Rectangle with exclusive right and bottom edges, as the platform counts them.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};
inline TRect Rect(int l, int t, int r, int b) {
    return TRect{l, t, r, b};
}
void InflateRect(TRect& r, int dx, int dy);
void OffsetRect(TRect& r, int dx, int dy);

// Modal results; the values are the dialog-box ids of the platform (IDOK = 1, ...).
using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                       mrYes = 6, mrNo = 7, mrClose = 8, mrHelp = 9, mrAll = 12, mrNoToAll = 13,
                       mrYesToAll = 14;
// "OK", "Cancel", ... for logs and snapshots.
std::string ModalResultName(TModalResult result);

// Screen cursors.
using TCursor = int;
constexpr TCursor crDefault = 0, crArrow = -2, crCross = -3, crIBeam = -4, crHourGlass = -11,
                  crSQLWait = -17, crHandPoint = -21;
std::string CursorName(TCursor cursor);

// Window handle of the stand-in window system: 32-bit, 0 means none.
using HWND = std::int32_t;

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
struct TFont {
    std::string Name = "Tahoma";
    int Size = 8;       // points
    unsigned Style = 0; // TFontStyle bits
    TColor Color = clWindowText;
    bool Bold() const { return Style & fsBold; }
};

// A small device-independent bitmap: Width x Height pixels, row by row.
struct TBitmap {
    int Width = 0, Height = 0;
    std::vector<TColor> Pixels;
    TColor TransparentColor = clNone; // pixels of this colour are not drawn
    bool Empty() const { return Width <= 0 || Height <= 0 || Pixels.empty(); }
    // A bitmap from rows of characters, one colour per character as the palette says.
    static TBitmap FromRows(const std::vector<std::string>& rows,
                            const std::vector<std::pair<char, TColor>>& palette);
};

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// Event signatures. Handlers are plain callables; bind a method with ui::Handler.
using TNotifyEvent = std::function<void(TObject* Sender)>;
// Key is the typed character; a handler may change it or set it to 0 to reject it.
using TKeyPressEvent = std::function<void(TObject* Sender, char32_t& Key)>;
enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

// Binds a method of an object as an event handler: ed->OnChange = ui::Handler(this,
// &TfrmX::edChange).
template <class C, class... A> auto Handler(C* self, void (C::*method)(A...)) {
    return [self, method](A... args) { (self->*method)(std::forward<A>(args)...); };
}

// An ordered list of texts, as item controls hold them. Indexes count from 0; a bad
// index throws kv::Error. IndexOf compares without regard to letter case.
class TStrings {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    const std::string& operator[](int index) const;
    const std::string& Strings(int index) const { return (*this)[index]; }
    void Put(int index, std::string text);
    int Add(std::string text); // returns the index (the sorted position when sorted)
    void Insert(int index, std::string text);
    void Delete(int index);
    void Clear();
    void Assign(const std::vector<std::string>& items);
    int IndexOf(std::string_view text) const;
    bool Sorted() const { return FSorted; }
    void SetSorted(bool sorted);
    // All lines, each followed by CR LF.
    std::string Text() const;
    const std::vector<std::string>& Items() const { return FItems; }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

    // For the control that shows the list: told of insertions (+1), deletions (-1) and clears (0).
    std::function<void(int index, int change)> OnListChange;

private:
    void CheckIndex(int index, int count) const;
    std::vector<std::string> FItems;
    bool FSorted = false;
};

} // namespace ui
