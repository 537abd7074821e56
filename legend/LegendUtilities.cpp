/*
 * Copies legend entries and their styles into the target host. Source properties are read
 * late-bound by name, and values are written through the typed interfaces of the new objects.
 * CopyLegendEntry opens a copy context for a single entry, and it is closed again however the copy
 * ends. While it is open, CreateHostObject asks the target host to create every object.
 * CopyScaleFactor then scales every size, and ResolveSymbolFile remembers each symbol file it had
 * to find. CopyStyle chooses a copier by the style's "Type" from the StyleKinds table and recurses
 * into sub-styles under a depth limit.
 */
#include "legend/LegendUtilities.h"

#include "host/HostIds.h"
#include "host/Legend.h"
#include "platform/automation/ComServer.h"
#include "platform/automation/Font.h"
#include "platform/automation/SafeArray.h"
#include "platform/base/Error.h"
#include "platform/base/Text.h"
#include "platform/base/WinPath.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

#include <cmath>
#include <type_traits>
#include <vector>

namespace kv {

namespace {

// --- the copy context ----------------------------------------------------------------

// Unit-level on purpose: the style copiers reach the target host, the scale and the
// memo without every copy operation passing them on. One copy at a time.
struct CopyContext {
    // Empty when no copy is open, and ContextOpen tests exactly this.
    TGMApplication Host;
    // Reset to 1.0 on release, so sizes copied outside a copy stay unchanged.
    double Scale = 1.0;
    std::vector<std::string> MissingFiles;     // as the styles named them
    // Entry i here is the replacement for MissingFiles entry i, so both lists always grow and
    // clear together.
    std::vector<std::string> ReplacementFiles; // parallel: where each one was found
};

CopyContext& Context() {
    // A function-local static, created on first use and shared by every copier.
    static CopyContext context;
    return context;
}

bool ContextOpen() {
    return static_cast<bool>(Context().Host);
}

// A style that contains itself (directly or through its sub-styles) would recurse
// until the stack runs out; no real style nests anywhere near this deep.
constexpr int MaxStyleDepth = 32;
// Counts the CopyStyle calls currently on the stack.
int GStyleDepth = 0;

class StyleDepthGuard {
public:
    StyleDepthGuard() {
        // The check comes before the increment, and a throwing constructor runs no destructor, so
        // the count stays balanced. The 33rd nested call throws.
        if (GStyleDepth >= MaxStyleDepth)
            throw Error("The style is nested too deeply (does it contain itself?).");
        ++GStyleDepth;
    }
    ~StyleDepthGuard() { --GStyleDepth; }
    StyleDepthGuard(const StyleDepthGuard&) = delete;
    StyleDepthGuard& operator=(const StyleDepthGuard&) = delete;
};

// --- reading the source late-bound, writing the new object typed --------------------

std::int32_t IntOf(const ole::Dispatch& src, const char* name) {
    // Each reader fetches the property by name from the source and converts the variant to the
    // wanted kind.
    return src.Get(name).ToInt();
}
double DblOf(const ole::Dispatch& src, const char* name) {
    return src.Get(name).ToDouble();
}
bool BoolOf(const ole::Dispatch& src, const char* name) {
    return src.Get(name).ToBool();
}
std::string TextOf(const ole::Dispatch& src, const char* name) {
    return src.Get(name).ToText();
}
ole::ComPtr<ole::IDispatch> ObjOf(const ole::Dispatch& src, const char* name) {
    // Can give a null pointer, which ScaledFont treats as having no font.
    return src.Get(name).ToDispatchOrNull();
}

// Copy property N of `src` onto the typed new object `d`, in the value kind named.
#define KV_PUT(N, VALUE) ole::Check(d->put_##N(VALUE), "'" #N "'")
#define KV_PUTREF(N, OBJ) ole::Check(d->putref_##N((OBJ).Get()), "'" #N "'")
#define KV_COPY_INT(N) KV_PUT(N, IntOf(src, #N))
#define KV_COPY_DBL(N) KV_PUT(N, DblOf(src, #N))
#define KV_COPY_SCALED(N) KV_PUT(N, DblOf(src, #N) * CopyScaleFactor())
#define KV_COPY_BOOL(N) KV_PUT(N, BoolOf(src, #N))
#define KV_COPY_TEXT(N) KV_PUT(N, TextOf(src, #N))
#define KV_COPY_VAR(N) KV_PUT(N, src.Get(#N))
#define KV_CLONE_FONT(N) KV_PUTREF(N, ole::CloneFont(ObjOf(src, #N)))
#define KV_COPY_STYLE(N) KV_PUTREF(N, CopyStyle(src.Get(#N)).Object())

// A new host object of the copy, as the typed interface of its kind.
template <class I> ole::ComPtr<I> NewTyped(const std::string& progId) {
    // The object comes from CreateHostObject, so inside a copy it is made by the target host.
    return CreateHostObject(progId).As<I>();
}

// --- styles --------------------------------------------------------------------------

// A fresh standard font with the source font's properties; the size scaled.
ole::ComPtr<ole::IDispatch> ScaledFont(const ole::ComPtr<ole::IDispatch>& source) {
    if (!source) return {};
    const ole::Dispatch src(source);
    // The new font is a fresh standard font, not one from the host. Its size is a currency value,
    // so a 10-point font at scale 1.5 becomes 15.
    ole::ComPtr<ole::IDispatch> font = ole::CreateFont();
    const ole::Dispatch d(font);
    d.Put(ole::DISPID_FONT_NAME, src.Get(ole::DISPID_FONT_NAME));
    const double size = src.Get(ole::DISPID_FONT_SIZE).ToCurrency().ToDouble();
    d.Put(ole::DISPID_FONT_SIZE, ole::Currency::FromDouble(size * CopyScaleFactor()));
    // The remaining font attributes are copied unchanged.
    for (ole::DispId id :
         {ole::DISPID_FONT_BOLD, ole::DISPID_FONT_ITALIC, ole::DISPID_FONT_UNDER,
          ole::DISPID_FONT_STRIKE, ole::DISPID_FONT_WEIGHT, ole::DISPID_FONT_CHARSET})
        d.Put(id, src.Get(id));
    return font;
}

// The source style's symbol, loaded again from its symbol file by the target host.
ole::ComPtr<ole::IDispatch> ReloadSymbol(const ole::Dispatch& src) {
    // The symbol is loaded again by the target host from its symbol file, whose path may first be
    // resolved or chosen by the user.
    const ole::Dispatch symbol = src.Get("Symbol");
    if (!symbol) throw Error("The " + TextOf(src, "Type") + " has no symbol to copy.");
    const ole::Dispatch service = CreateHostObject(host::LegendProgId::SymbolFileService);
    service.Call("Load", ResolveSymbolFile(TextOf(symbol, "Filename")));
    return service.Call("GetSymbol", TextOf(symbol, "Name")).ToDispatch();
}

void CopyBitmapStyle(const ole::Dispatch& src, const ole::ComPtr<host::DGMBitmapStyle>& d) {
    KV_COPY_INT(Alignment);
    KV_PUTREF(BitmapPicture, ObjOf(src, "BitmapPicture")); // shared, not duplicated
    KV_PUTREF(MaskPicture, ObjOf(src, "MaskPicture"));
    // Only the size is scaled, while StyleUnits is copied unchanged.
    KV_COPY_SCALED(Size);
    KV_COPY_INT(StyleUnits);
}

void CopyHandleStyle(const ole::Dispatch& src, const ole::ComPtr<host::DGMHandleStyle>& d) {
    KV_COPY_INT(Color);
    KV_COPY_INT(HandleMode);
    KV_COPY_INT(HandleShape);
    KV_COPY_SCALED(Size);
    KV_COPY_INT(StyleUnits);
}

void CopySymbolFontStyle(const ole::Dispatch& src, const ole::ComPtr<host::DGMSymbolFontStyle>& d) {
    KV_COPY_DBL(AspectRatio);
    KV_COPY_INT(Color);
    KV_COPY_TEXT(FontName);
    KV_COPY_INT(Index);
    KV_COPY_SCALED(Size);
    KV_COPY_INT(StyleUnits);
}

void CopyPointSymbolStyle(const ole::Dispatch& src,
                          const ole::ComPtr<host::DGMPointSymbolStyle>& d) {
    KV_COPY_INT(Color);
    KV_COPY_INT(OverrideDefaultColor);
    KV_COPY_SCALED(Size);
    KV_COPY_INT(OverrideDefaultSize);
    KV_COPY_INT(StyleUnits);
    // The symbol is put last, so a missing symbol throws only after the other properties are set.
    KV_PUTREF(Symbol, ReloadSymbol(src));
}

void CopyLinearStyle(const ole::Dispatch& src, const ole::ComPtr<host::DGMLinearStyle>& d) {
    KV_COPY_INT(BackColor);
    KV_COPY_INT(BackStyle);
    KV_COPY_DBL(BackWidth);
    KV_COPY_INT(Color);
    KV_COPY_INT(ForeColor);
    KV_COPY_INT(ForeStyle);
    KV_COPY_DBL(ForeWidth);
    KV_COPY_INT(LineStyle);
    KV_COPY_INT(Mode);
    KV_COPY_INT(StyleUnits);
    KV_COPY_DBL(Width);
    // Not every host's line style has sequences: what fails here is left out, what
    // was set before stays.
    try {
        KV_COPY_VAR(BackSequence);
        KV_COPY_VAR(ForeSequence);
        KV_COPY_VAR(Sequence);
    } catch (const Error&) {
    }
}

void CopyTextStyle(const ole::Dispatch& src, const ole::ComPtr<host::DGMTextStyle>& d) {
    KV_COPY_STYLE(BoxStyle);
    KV_COPY_INT(Color);
    KV_COPY_INT(StyleUnits);
    KV_PUTREF(Font, ScaledFont(ObjOf(src, "Font")));
}

void CopyPatternedLinearStyle(const ole::Dispatch& src,
                              const ole::ComPtr<host::DGMPatternedLinearStyle>& d) {
    KV_COPY_INT(AlwaysUp);
    // The sequence is set unscaled here first, and the try below replaces it with the scaled one.
    KV_COPY_VAR(Sequence);
    KV_COPY_INT(Color);
    KV_COPY_INT(StyleUnits);
    KV_COPY_DBL(DeltaX);
    KV_COPY_DBL(DeltaY);
    KV_COPY_DBL(Position);
    KV_COPY_INT(Index);
    KV_COPY_DBL(Rotation);
    KV_COPY_INT(RotationRule);
    KV_COPY_DBL(Width);
    KV_COPY_STYLE(SymbolStyle);
    // When this fails the unscaled sequence set above stays.
    try {
        KV_COPY_INT(LineStyle);
        // ScaleSequence throws when the value is not an array of variants. The unscaled sequence
        // then stays, as the comment above says.
        KV_PUT(Sequence, ScaleSequence(src.Get("Sequence")));
    } catch (const Error&) {
    }
}

// An area style owns its boundary: the copy fills the new style's own one.
template <class I> void CopyBoundary(const ole::Dispatch& src, const ole::ComPtr<I>& d) {
    // The boundary is fetched from the new style and filled in place, never replaced.
    ole::ComPtr<host::DGMLinearStyle> boundary;
    ole::Check(d->get_Boundary(boundary), "'Boundary'");
    if (!boundary) throw Error("The new " + TextOf(ole::Dispatch(d), "Type") + " has no boundary.");
    CopyLinearStyle(src.Get("Boundary"), boundary);
}

void CopyAreaStyle(const ole::Dispatch& src, const ole::ComPtr<host::DGMAreaStyle>& d) {
    KV_COPY_INT(FillMode);
    KV_COPY_INT(FillType);
    KV_COPY_INT(ForeColor);
    KV_COPY_INT(BackColor);
    KV_COPY_INT(StyleUnits);
    KV_COPY_DBL(HatchSpacing);
    KV_COPY_DBL(HatchWidth);
    CopyBoundary(src, d);
    // BoundaryOn is set only after the boundary has been filled.
    KV_COPY_INT(BoundaryOn);
}

void CopyPatternedAreaStyle(const ole::Dispatch& src,
                            const ole::ComPtr<host::DGMPatternedAreaStyle>& d) {
    KV_COPY_INT(BackColor);
    CopyBoundary(src, d);
    KV_COPY_INT(BoundaryOn);
    KV_COPY_INT(OverrideDefaultSymbolColor);
    KV_COPY_SCALED(SymbolSize);
    KV_COPY_DBL(Rotation);
    KV_COPY_DBL(ShiftX);
    KV_COPY_DBL(ShiftY);
    KV_COPY_DBL(SpacingX);
    KV_COPY_DBL(SpacingY);
    KV_COPY_INT(StyleUnits);
    KV_COPY_INT(SymbolColor);
    KV_PUTREF(Symbol, ReloadSymbol(src));
}

// Only the sub-styles named by the source's bits; "StyleTypes" follows from them.
void CopyAnyStyle(const ole::Dispatch& src, const ole::ComPtr<host::DGMAnyStyle>& d) {
    // Only the sub-styles whose bits are set are copied. With the Point and Text bits set, just
    // PointStyle and TextStyle are copied.
    const std::int32_t types = IntOf(src, "StyleTypes");
    if (types & host::AnyStyleBit::Point) KV_COPY_STYLE(PointStyle);
    if (types & host::AnyStyleBit::Linear) KV_COPY_STYLE(LinearStyle);
    if (types & host::AnyStyleBit::Area) KV_COPY_STYLE(AreaStyle);
    if (types & host::AnyStyleBit::Text) KV_COPY_STYLE(TextStyle);
}

using StyleCopier = void (*)(const ole::Dispatch& src, const ole::Dispatch& created);

// Adapts a typed copier to the StyleCopier signature by asking the created object for interface I.
template <class I, void (*Copy)(const ole::Dispatch&, const ole::ComPtr<I>&)>
void CopyAs(const ole::Dispatch& src, const ole::Dispatch& created) {
    Copy(src, created.As<I>());
}

struct StyleKind {
    const char* Type;
    StyleCopier Copy;
};

// The type must match exactly, and CopyStyle builds the ProgID from it. A type that is not listed
// gives no copy.
const StyleKind StyleKinds[] = {
    {"AnyStyle", CopyAs<host::DGMAnyStyle, CopyAnyStyle>},
    {"AreaStyle", CopyAs<host::DGMAreaStyle, CopyAreaStyle>},
    {"BitmapStyle", CopyAs<host::DGMBitmapStyle, CopyBitmapStyle>},
    {"HandleStyle", CopyAs<host::DGMHandleStyle, CopyHandleStyle>},
    {"LinearStyle", CopyAs<host::DGMLinearStyle, CopyLinearStyle>},
    {"PatternedAreaStyle", CopyAs<host::DGMPatternedAreaStyle, CopyPatternedAreaStyle>},
    {"PatternedLinearStyle", CopyAs<host::DGMPatternedLinearStyle, CopyPatternedLinearStyle>},
    {"PointSymbolStyle", CopyAs<host::DGMPointSymbolStyle, CopyPointSymbolStyle>},
    {"SymbolFontStyle", CopyAs<host::DGMSymbolFontStyle, CopySymbolFontStyle>},
    {"TextStyle", CopyAs<host::DGMTextStyle, CopyTextStyle>},
};

// --- ranges and unique values --------------------------------------------------------

template <class I> void CopyClassValue(const ole::Dispatch& src, const ole::ComPtr<I>& d) {
    // Shared by ranges and unique values, which copy their own bounds or value after this.
    KV_COPY_TEXT(Description);
    KV_CLONE_FONT(HeadingFont);
    KV_COPY_INT(HeadingFontColor);
    KV_COPY_INT(Include);
    KV_COPY_STYLE(Style);
}

// --- legend entries ------------------------------------------------------------------

void CopyLegendEntryProperties(const ole::Dispatch& src,
                               const ole::ComPtr<host::DGMLegendEntryBase>& d) {
    KV_COPY_INT(DisplayMode);
    KV_COPY_INT(Locatable);
    KV_COPY_BOOL(Selected);
    KV_COPY_TEXT(Subtitle);
    KV_CLONE_FONT(SubtitleFont);
    KV_COPY_INT(SubtitleFontColor);
    KV_CLONE_FONT(TitleFont);
    KV_COPY_INT(TitleFontColor);
    KV_COPY_BOOL(Visible);
    ole::Variant minimum, maximum;
    // The source returns the scale range through two by-reference variants, which are then set on
    // the copy in one call.
    src.Call("GetDisplayScaleRange", ole::ByRef(minimum), ole::ByRef(maximum));
    ole::Check(d->SetDisplayScaleRange(minimum.ToDouble(), maximum.ToDouble()),
               "'SetDisplayScaleRange'");
}

void CopyRecordLegendEntry(const ole::Dispatch& src,
                           const ole::ComPtr<host::DGMRecordLegendEntry>& d) {
    CopyLegendEntryProperties(src, d);
    KV_COPY_STYLE(Style);
}

void CopyRasterLegendEntry(const ole::Dispatch& src,
                           const ole::ComPtr<host::DGMRasterLegendEntry>& d) {
    CopyLegendEntryProperties(src, d);
    KV_COPY_INT(Brightness);
    KV_COPY_INT(Contrast);
    KV_COPY_INT(ForeColor);
    KV_COPY_INT(BackColor);
    KV_COPY_INT(Inverted);
    KV_COPY_INT(Transparent);
}

// Range and unique-value entries: the same steps over their class collections.
template <class I> struct ThematicKind;
// Each specialisation maps an entry interface to its class collection's name, the ProgID of a
// class and its class copier.
template <> struct ThematicKind<host::DGMRangeLegendEntry> {
    static constexpr const char* Classes = "Ranges";
    static constexpr const char* ClassProgId = host::LegendProgId::Range;
    static void CopyClass(const ole::Dispatch& src, const ole::Dispatch& d) { CopyRange(src, d); }
};
template <> struct ThematicKind<host::DGMUniqueValueLegendEntry> {
    static constexpr const char* Classes = "UniqueValues";
    static constexpr const char* ClassProgId = host::LegendProgId::UniqueValue;
    static void CopyClass(const ole::Dispatch& src, const ole::Dispatch& d) {
        CopyUniqueValue(src, d);
    }
};

template <class I>
void CopyThematicLegendEntry(const ole::Dispatch& src, const ole::ComPtr<I>& d,
                             const std::string& attributeField) {
    using Kind = ThematicKind<I>;
    CopyLegendEntryProperties(src, d);
    // A field chosen in the dialog replaces the source's field, and an empty one keeps it.
    KV_PUT(AttributeFieldName,
           attributeField.empty() ? TextOf(src, "AttributeFieldName") : attributeField);
    KV_COPY_INT(Ascending);
    KV_COPY_INT(Collapsed);
    KV_COPY_INT(ColorSchemeIndex);
    const ole::Dispatch schemes = src.Get("ColorSchemes");
    ole::Dispatch newSchemes;
    // A source without colour schemes gives an empty reference on the copy.
    if (schemes) {
        newSchemes = CreateHostObject(host::LegendProgId::ColorSchemes);
        CopyColorSchemes(schemes, newSchemes);
    }
    KV_PUTREF(ColorSchemes, newSchemes.Object());
    KV_COPY_INT(ContentsMode);
    KV_COPY_INT(DisplayMode);
    KV_CLONE_FONT(HeadingFont);
    KV_COPY_INT(HeadingFontColor);
    // Only range entries have a statistics mode.
    if constexpr (std::is_same_v<I, host::DGMRangeLegendEntry>) KV_COPY_INT(StatisticsMode);
    KV_COPY_STYLE(Style);
    ole::ComPtr<ole::IDispatch> style;
    ole::Check(d->get_Style(style), "'Style'");
    // When the entry's own style could not be copied, for example because its type is not in
    // StyleKinds, the first class's style is used instead.
    bool lacksStyle = !style;

    // Appended one after the other, so the copy keeps the source's order.
    const ole::Dispatch classes = src.Get(Kind::Classes);
    const ole::Dispatch newClasses = ole::Dispatch(d).Get(Kind::Classes);
    const int count = classes.Get("Count").ToInt();
    for (int k = 1; k <= count; ++k) {
        const ole::Dispatch item = classes.Get("Item", k);
        if (lacksStyle) {
            KV_PUTREF(Style, CopyStyle(item.Get("Style")).Object());
            lacksStyle = false;
        }
        const ole::Dispatch created = CreateHostObject(Kind::ClassProgId);
        Kind::CopyClass(item, created);
        if (k == 1)
            newClasses.Call("Append", created);
        else
            newClasses.Call("Append", created, ole::Missing, k - 1);
    }
}

// The generic entry of newer hosts copies itself; its classes are rebuilt later.
ole::Dispatch CloneLegendEntry(const ole::Dispatch& src) {
    ole::ComPtr<host::DGMLegendEntry> clone;
    // The source object clones itself, so this copy does not go through CreateHostObject and the
    // scale is not applied to it.
    ole::Check(src.As<host::DGMLegendEntry>()->Clone(clone), "'Clone'");
    return ole::Dispatch(clone);
}

#undef KV_PUT
#undef KV_PUTREF
#undef KV_COPY_INT
#undef KV_COPY_DBL
#undef KV_COPY_SCALED
#undef KV_COPY_BOOL
#undef KV_COPY_TEXT
#undef KV_COPY_VAR
#undef KV_CLONE_FONT
#undef KV_COPY_STYLE

// Closes the copy context however the copy ends.
struct CopyContextCloser {
    CopyContextCloser() = default;
    CopyContextCloser(const CopyContextCloser&) = delete;
    CopyContextCloser& operator=(const CopyContextCloser&) = delete;
    // Releases the context whether the copy returns or throws.
    ~CopyContextCloser() { ReleaseCopyContext(); }
};

} // namespace

// --- copy context ------------------------------------------------------------------

void OpenCopyContext(const TGMApplication& app, double scaleFactor) {
    // Any earlier context is released first, so a check that fails below leaves no copy open.
    ReleaseCopyContext();
    // Without a host the copy's objects would come from wherever the registry
    // points, not from the target; a scale of zero or below would turn every size
    // into nonsense.
    if (!app) throw Error("There is no host application to copy into.");
    // NaN and infinity are rejected along with 0 and negative values.
    if (!std::isfinite(scaleFactor) || scaleFactor <= 0)
        throw Error("The scale factor must be a number greater than 0.");
    CopyContext& c = Context();
    c.Host = app;
    c.Scale = scaleFactor;
}

void ReleaseCopyContext() {
    CopyContext& c = Context();
    c.Host.Reset();
    c.Scale = 1.0;
    c.MissingFiles.clear();
    c.ReplacementFiles.clear();
}

ole::Dispatch CreateHostObject(const std::string& progId) {
    // Outside a copy the object comes from the ProgID's registered server. Inside one, the target
    // host's CreateService makes it, and a null result throws.
    if (!ContextOpen()) return ole::Dispatch(ole::CreateOleObject(progId));
    const ole::Dispatch host(Context().Host);
    const ole::Dispatch created = host.Call(host::AppDispId::CreateService, progId);
    if (!created) throw Error("The host did not create a " + progId + " object.");
    return created;
}

double CopyScaleFactor() {
    return Context().Scale;
}

// --- styles, colour schemes, ranges, unique values -----------------------------------

ole::Dispatch CopyStyle(const ole::Dispatch& source) {
    if (!source) return {};
    // The guard is taken before the type is read, so every nested style counts toward the limit.
    StyleDepthGuard depth;
    const std::string type = TextOf(source, "Type");
    for (const StyleKind& kind : StyleKinds) {
        if (type != kind.Type) continue;
        // For example, "TextStyle" gives "GeoMedia.TextStyle".
        ole::Dispatch created = CreateHostObject(std::string("GeoMedia.") + kind.Type);
        kind.Copy(source, created);
        return created;
    }
    return {};
}

ole::Variant ScaleSequence(const ole::Variant& sequence) {
    // Each element is read as a number and multiplied by the scale, so {2, 1} at scale 2 becomes
    // {4, 2}.
    if (!sequence.IsArray() || sequence.Array().ElementType() != ole::VT_VARIANT)
        throw Error("The sequence is not an array of numbers.");
    ole::SafeArray scaled = sequence.Array();
    // From the array's own lower bound: one starting at 1 must not fail or lose its last.
    for (std::int32_t i = scaled.LBound(); i <= scaled.UBound(); ++i)
        scaled.Put(i, scaled.Get(i).ToDouble() * CopyScaleFactor());
    return ole::Variant(std::move(scaled));
}

std::string ResolveSymbolFile(const std::string& path) {
    // Resolution tries the path as given, then the memo, then a file of the same name in the
    // default symbol folder, and then asks the user.
    if (WinFileExists(path)) return path;
    CopyContext& c = Context();
    // The memo is compared with SameText, so a stored path written in different letter case still
    // matches.
    for (size_t i = 0; i < c.MissingFiles.size(); ++i)
        if (SameText(c.MissingFiles[i], path)) return c.ReplacementFiles[i];

    auto remember = [&](const std::string& found) {
        // The memo belongs to the open copy; outside one nothing is kept.
        if (ContextOpen()) {
            c.MissingFiles.push_back(path);
            c.ReplacementFiles.push_back(found);
        }
        return found;
    };
    const std::string fileName = WinFileNamePart(path);
    const std::string inDefault = host::DefaultSymbolFolder + fileName;
    if (WinFileExists(inDefault)) return remember(inDefault);

    ui::TOpenDialog dialog(nullptr);
    dialog.Title = "Where is: " + fileName + "?";
    dialog.Filter = "Symbol files(*.fsm)|*.fsm;(*.*)|*.*";
    bool chosen = false;
    {
        // The default pointer is shown while the dialog is open, even under a wait cursor set by a
        // caller.
        ui::TCursorGuard pointer(ui::crDefault);
        chosen = dialog.Execute();
    }
    // Not remembered when cancelled: the next style with this file asks again.
    return chosen ? remember(dialog.FileName) : path;
}

void CopyColorSchemes(const ole::Dispatch& source, const ole::Dispatch& target) {
    // The collections are indexed from 1 to Count.
    const int count = source.Get("Count").ToInt();
    for (int i = 1; i <= count; ++i) {
        const ole::Dispatch scheme = CreateHostObject(host::LegendProgId::ColorScheme);
        CopyColorScheme(source.Get("Item", i), scheme);
        target.Call("Add", scheme);
    }
}

void CopyColorScheme(const ole::Dispatch& source, const ole::Dispatch& target) {
    target.Put("Name", TextOf(source, "Name"));
    // The colours are passed across as the same variant, without conversion.
    target.Put("Colors", source.Get("Colors"));
}

void CopyRange(const ole::Dispatch& source, const ole::Dispatch& target) {
    CopyClassValue(source, target.As<host::DGMRange>());
    ole::Variant minimum = source.Get("RangeMinimum");
    target.Call("_Put_RangeMinimum", ole::ByRef(minimum));
    ole::Variant maximum = source.Get("RangeMaximum");
    target.Call("_put_RangeMaximum", ole::ByRef(maximum));
}

void CopyUniqueValue(const ole::Dispatch& source, const ole::Dispatch& target) {
    CopyClassValue(source, target.As<host::DGMUniqueValue>());
    // The value is read as text, so the copy always receives a string variant.
    ole::Variant value = TextOf(source, "Value");
    target.Call("_put_Value", ole::ByRef(value));
}

// --- legend entries ------------------------------------------------------------------

ole::Dispatch CopyLegendEntry(const TGMApplication& app, const ole::Dispatch& source,
                              const std::string& attributeField, double scaleFactor) {
    // The closer is declared before the context opens, so a failing OpenCopyContext or copier
    // still releases it. The memo therefore lasts for one entry, and a symbol file the user has
    // located is asked for again on the next entry.
    CopyContextCloser closer;
    OpenCopyContext(app, scaleFactor);
    namespace type = host::LegendTypeName;
    namespace progId = host::LegendProgId;
    // A type that matches none of the branches gives an empty Dispatch.
    const std::string kind = TextOf(source, "Type");
    ole::Dispatch created;
    if (kind == type::RecordLegendEntry) {
        created = CreateHostObject(progId::RecordLegendEntry);
        CopyRecordLegendEntry(source, created.As<host::DGMRecordLegendEntry>());
    } else if (kind == type::RasterLegendEntry) {
        created = CreateHostObject(progId::RasterLegendEntry);
        CopyRasterLegendEntry(source, created.As<host::DGMRasterLegendEntry>());
    } else if (kind == type::RangeLegendEntry) {
        created = CreateHostObject(progId::RangeLegendEntry);
        CopyThematicLegendEntry(source, created.As<host::DGMRangeLegendEntry>(), attributeField);
    } else if (kind == type::UniqueValueLegendEntry) {
        created = CreateHostObject(progId::UniqueValueLegendEntry);
        CopyThematicLegendEntry(source, created.As<host::DGMUniqueValueLegendEntry>(),
                                attributeField);
    } else if (kind == type::LegendEntry) {
        created = CloneLegendEntry(source);
    }
    return created;
}

std::string GetFeatureClassFromTitle(const std::string& title) {
    // The separators are tried in this order, and the first one found wins even if another appears
    // earlier in the text. "Parcels nach Use by X" gives "Parcels nach Use", and a title without
    // any separator comes back whole.
    for (const char* separator : {" by ", " By ", " BY ", " über ", " nach "}) {
        const size_t at = title.find(separator);
        if (at != std::string::npos) return title.substr(0, at);
    }
    return title;
}

} // namespace kv
