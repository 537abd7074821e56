#pragma once
// The host's legend world: legends, legend entries of every kind, the style
// kinds beyond the highlight's three (Styles.h), symbols, ranges, unique values,
// colour schemes and the thematic classes of generic entries.
//
// The add-ins read these objects late-bound by member name and write new ones
// through the typed interfaces below. The typed interfaces are declared from one
// property list per class (HOST_*_PROPS), each entry `P(kind, Name)` with the
// kinds Int (32-bit), Dbl (double), Bool, Text, Obj (object reference, set with
// putref_), Var (any value, arrays included). The same lists give the late-bound
// members, so both ways always agree. Member names are the host's where the add-ins
// call them by name; dispatch ids are ours (properties count from 1 in list order).
#include "host/Recordset.h"
#include "host/Styles.h"
#include "platform/automation/Dispatch.h"

#include <cstdint>
#include <string>

namespace host {

// --- property lists ------------------------------------------------------------------
// The lists keep several properties a line, as the host groups them.
// clang-format off

// Common to the record, raster, range and unique-value entries.
#define HOST_ENTRY_PROPS(P)                                                                     \
    P(Text, Title) P(Int, DisplayMode) P(Int, Locatable) P(Bool, Selected) P(Text, Subtitle)    \
    P(Obj, SubtitleFont) P(Int, SubtitleFontColor) P(Obj, TitleFont) P(Int, TitleFontColor)     \
    P(Bool, Visible) P(Obj, Style) P(Obj, RecordSet) P(Text, GeometryFieldName)
#define HOST_RASTER_ENTRY_PROPS(P)                                                              \
    P(Int, Brightness) P(Int, Contrast) P(Int, ForeColor) P(Int, BackColor) P(Int, Inverted)    \
    P(Int, Transparent)
// Range and unique-value entries; "StatisticsMode" is the range entry's only.
#define HOST_THEMATIC_ENTRY_PROPS(P)                                                            \
    P(Text, AttributeFieldName) P(Int, Ascending) P(Int, Collapsed) P(Int, ColorSchemeIndex)    \
    P(Obj, ColorSchemes) P(Int, ContentsMode) P(Obj, HeadingFont) P(Int, HeadingFontColor)
#define HOST_RANGE_ENTRY_PROPS(P) HOST_THEMATIC_ENTRY_PROPS(P) P(Int, StatisticsMode)
#define HOST_UNIQUE_VALUE_ENTRY_PROPS(P) HOST_THEMATIC_ENTRY_PROPS(P)

#define HOST_BITMAP_STYLE_PROPS(P)                                                              \
    P(Int, Alignment) P(Obj, BitmapPicture) P(Obj, MaskPicture) P(Dbl, Size) P(Int, StyleUnits)
#define HOST_HANDLE_STYLE_PROPS(P)                                                              \
    P(Int, Color) P(Int, HandleMode) P(Int, HandleShape) P(Dbl, Size) P(Int, StyleUnits)
#define HOST_SYMBOL_FONT_STYLE_PROPS(P)                                                         \
    P(Dbl, AspectRatio) P(Int, Color) P(Text, FontName) P(Int, Index) P(Dbl, Size)              \
    P(Int, StyleUnits)
#define HOST_POINT_SYMBOL_STYLE_PROPS(P)                                                        \
    P(Int, Color) P(Int, OverrideDefaultColor) P(Dbl, Size) P(Int, OverrideDefaultSize)         \
    P(Int, StyleUnits) P(Obj, Symbol)
// "Font" is an OLE font object; "BoxStyle" any style drawn behind the text.
#define HOST_TEXT_STYLE_PROPS(P) P(Obj, BoxStyle) P(Int, Color) P(Int, StyleUnits) P(Obj, Font)
#define HOST_PATTERNED_LINEAR_STYLE_PROPS(P)                                                    \
    P(Int, AlwaysUp) P(Var, Sequence) P(Int, Color) P(Int, StyleUnits) P(Dbl, DeltaX)           \
    P(Dbl, DeltaY) P(Dbl, Position) P(Int, Index) P(Dbl, Rotation) P(Int, RotationRule)         \
    P(Dbl, Width) P(Obj, SymbolStyle) P(Int, LineStyle)
// The boundary line style is owned by the area style (read-only, not in the list).
#define HOST_PATTERNED_AREA_STYLE_PROPS(P)                                                      \
    P(Int, BackColor) P(Int, BoundaryOn) P(Int, OverrideDefaultSymbolColor) P(Dbl, SymbolSize)  \
    P(Dbl, Rotation) P(Dbl, ShiftX) P(Dbl, ShiftY) P(Dbl, SpacingX) P(Dbl, SpacingY)            \
    P(Int, StyleUnits) P(Int, SymbolColor) P(Obj, Symbol)

// A symbol of a symbol file: the file's full path and the symbol's name in it.
#define HOST_SYMBOL_PROPS(P) P(Text, Filename) P(Text, Name)
// Ranges and unique values of thematic entries. Their bounds and value are read as
// "RangeMinimum", "RangeMaximum" and "Value" and set only through the methods
// "_Put_RangeMinimum", "_put_RangeMaximum" and "_put_Value" (by-reference argument).
#define HOST_CLASS_VALUE_PROPS(P)                                                               \
    P(Text, Description) P(Obj, HeadingFont) P(Int, HeadingFontColor) P(Int, Include)           \
    P(Obj, Style)
#define HOST_COLOR_SCHEME_PROPS(P) P(Text, Name) P(Var, Colors)
// A class of a generic thematic entry ("GeoMedia.ThematicClass").
#define HOST_THEMATIC_CLASS_PROPS(P)                                                            \
    P(Int, ClassType) P(Var, Value) P(Text, Title) P(Int, DisplayVisible) P(Obj, Style)

// clang-format on
// --- declaring the typed members of a list ---------------------------------------------

#define HOST_DECLARE_Int(N)                                                                        \
    virtual ole::HRESULT get_##N(std::int32_t& v) = 0;                                             \
    virtual ole::HRESULT put_##N(std::int32_t v) = 0;
#define HOST_DECLARE_Dbl(N)                                                                        \
    virtual ole::HRESULT get_##N(double& v) = 0;                                                   \
    virtual ole::HRESULT put_##N(double v) = 0;
#define HOST_DECLARE_Bool(N)                                                                       \
    virtual ole::HRESULT get_##N(bool& v) = 0;                                                     \
    virtual ole::HRESULT put_##N(bool v) = 0;
#define HOST_DECLARE_Text(N)                                                                       \
    virtual ole::HRESULT get_##N(std::string& v) = 0;                                              \
    virtual ole::HRESULT put_##N(const std::string& v) = 0;
#define HOST_DECLARE_Obj(N)                                                                        \
    virtual ole::HRESULT get_##N(ole::ComPtr<ole::IDispatch>& v) = 0;                              \
    virtual ole::HRESULT putref_##N(ole::IDispatch* v) = 0;
#define HOST_DECLARE_Var(N)                                                                        \
    virtual ole::HRESULT get_##N(ole::Variant& v) = 0;                                             \
    virtual ole::HRESULT put_##N(const ole::Variant& v) = 0;
#define HOST_DECLARE(K, N) HOST_DECLARE_##K(N)

// --- legend entries -------------------------------------------------------------------

// What every entry of the four classic kinds answers.
class DGMLegendEntryBase : public virtual ole::IDispatch {
public:
    HOST_ENTRY_PROPS(HOST_DECLARE)
    virtual ole::HRESULT GetDisplayScaleRange(double& minimum, double& maximum) = 0;
    virtual ole::HRESULT SetDisplayScaleRange(double minimum, double maximum) = 0;
    // False when the entry's recordset lacks its geometry field (or has none).
    virtual ole::HRESULT ValidateSource(bool& valid) = 0;
    virtual ole::HRESULT LoadData(const ole::Variant& force) = 0;
};

// "GeoMedia.RecordLegendEntry"
class DGMRecordLegendEntry : public DGMLegendEntryBase {
public:
    static constexpr ole::Guid IID{"{8022FA91-7A41-4265-97DA-A11F5CF98F59}"};
};

// "GeoMedia.RasterLegendEntry": no style.
class DGMRasterLegendEntry : public DGMLegendEntryBase {
public:
    static constexpr ole::Guid IID{"{3596A44E-C395-4F3D-A8F0-A5AF8E3EF090}"};
    HOST_RASTER_ENTRY_PROPS(HOST_DECLARE)
};

// "GeoMedia.RangeLegendEntry": "Ranges" is its own collection ("Count", "Item",
// "Append"(range, [before], [after])).
class DGMRangeLegendEntry : public DGMLegendEntryBase {
public:
    static constexpr ole::Guid IID{"{106BD66D-4E8F-4A9F-A480-619A8A8D67BC}"};
    HOST_RANGE_ENTRY_PROPS(HOST_DECLARE)
    virtual ole::HRESULT get_Ranges(ole::ComPtr<ole::IDispatch>& v) = 0;
};

// "GeoMedia.UniqueValueLegendEntry": "UniqueValues" as the ranges above.
class DGMUniqueValueLegendEntry : public DGMLegendEntryBase {
public:
    static constexpr ole::Guid IID{"{83EDF922-825F-4832-ACCD-0384EA7D8B00}"};
    HOST_UNIQUE_VALUE_ENTRY_PROPS(HOST_DECLARE)
    virtual ole::HRESULT get_UniqueValues(ole::ComPtr<ole::IDispatch>& v) = 0;
};

// The generic legend entry of hosts from version 6 on (the host's _DGMLegendEntry),
// "Type" "LegendEntry". Its "Style" is a style definition; "PropertySet" holds
// named properties ("LegendEntryType", "Thematic Attribute Field", on class
// sub-entries "Class Type", "Class", "Title", "DisplayVisible"); "SubEntries" are
// its class sub-entries (1-based collection).
class DGMLegendEntry : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{6ACE949A-6039-4699-A180-C98271CC250C}"};
    virtual ole::HRESULT get_Recordset(ole::ComPtr<GRecordset>& v) = 0;
    virtual ole::HRESULT putref_Recordset(GRecordset* v) = 0;
    virtual ole::HRESULT get_PropertySet(ole::ComPtr<ole::IDispatch>& v) = 0;
    virtual ole::HRESULT get_SubEntries(ole::ComPtr<ole::IDispatch>& v) = 0;
    // A detached deep copy of the entry: properties, style definition, sub-entries.
    virtual ole::HRESULT Clone(ole::ComPtr<DGMLegendEntry>& v) = 0;
};

// --- styles --------------------------------------------------------------------------

class DGMBitmapStyle : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{E77CA0DD-775F-4206-9C54-7C016A08EE33}"};
    HOST_BITMAP_STYLE_PROPS(HOST_DECLARE)
};
class DGMHandleStyle : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{AEFA50CD-C2AB-4EE4-8946-BF103675445C}"};
    HOST_HANDLE_STYLE_PROPS(HOST_DECLARE)
};
class DGMSymbolFontStyle : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{BCDEC8AB-68CA-4C9C-8983-96CFB5080C58}"};
    HOST_SYMBOL_FONT_STYLE_PROPS(HOST_DECLARE)
};
class DGMPointSymbolStyle : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{5721497F-7641-4AA7-A8B9-457705364C6C}"};
    HOST_POINT_SYMBOL_STYLE_PROPS(HOST_DECLARE)
};
class DGMTextStyle : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{C254E110-C768-474D-B6BA-7352E60073DF}"};
    HOST_TEXT_STYLE_PROPS(HOST_DECLARE)
};
class DGMPatternedLinearStyle : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{89FC06B8-1C54-48C3-838D-02846ED914AA}"};
    HOST_PATTERNED_LINEAR_STYLE_PROPS(HOST_DECLARE)
};
class DGMPatternedAreaStyle : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{16A236D9-E3FD-4575-93A2-6F765814B8C8}"};
    HOST_PATTERNED_AREA_STYLE_PROPS(HOST_DECLARE)
    virtual ole::HRESULT get_Boundary(ole::ComPtr<DGMLinearStyle>& v) = 0;
};

// --- symbols, ranges, unique values --------------------------------------------------

// The host's _DGMSymbol.
class DGMSymbol : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{C3D85503-CC73-4DA2-A856-D7D7ABD5C286}"};
    HOST_SYMBOL_PROPS(HOST_DECLARE)
};
class DGMRange : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{D41333AA-9893-40D3-A99E-22E848632E5B}"};
    HOST_CLASS_VALUE_PROPS(HOST_DECLARE)
};
class DGMUniqueValue : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{C60B9AB8-F89E-47CF-818E-B31991AEE893}"};
    HOST_CLASS_VALUE_PROPS(HOST_DECLARE)
};

// --- names ---------------------------------------------------------------------------

namespace LegendProgId {
inline constexpr char RecordLegendEntry[] = "GeoMedia.RecordLegendEntry";
inline constexpr char RasterLegendEntry[] = "GeoMedia.RasterLegendEntry";
inline constexpr char RangeLegendEntry[] = "GeoMedia.RangeLegendEntry";
inline constexpr char UniqueValueLegendEntry[] = "GeoMedia.UniqueValueLegendEntry";
inline constexpr char LegendEntry[] = "GeoMedia.LegendEntry";
inline constexpr char BitmapStyle[] = "GeoMedia.BitmapStyle";
inline constexpr char HandleStyle[] = "GeoMedia.HandleStyle";
inline constexpr char PatternedAreaStyle[] = "GeoMedia.PatternedAreaStyle";
inline constexpr char PatternedLinearStyle[] = "GeoMedia.PatternedLinearStyle";
inline constexpr char PointSymbolStyle[] = "GeoMedia.PointSymbolStyle";
inline constexpr char SymbolFontStyle[] = "GeoMedia.SymbolFontStyle";
inline constexpr char TextStyle[] = "GeoMedia.TextStyle";
inline constexpr char Range[] = "GeoMedia.Range";
inline constexpr char UniqueValue[] = "GeoMedia.UniqueValue";
inline constexpr char ColorSchemes[] = "GeoMedia.ColorSchemes";
inline constexpr char ColorScheme[] = "GeoMedia.ColorScheme";
inline constexpr char SymbolFileService[] = "GeoMedia.SymbolFileService";
inline constexpr char ThematicClassificationService[] = "GeoMedia.ThematicClassificationService";
inline constexpr char GMCollection[] = "GeoMedia.GMCollection";
inline constexpr char ThematicClass[] = "GeoMedia.ThematicClass";
inline constexpr char StyleDefinition[] = "GeoMedia.StyleDefinition";
} // namespace LegendProgId

// "Type" texts: every ProgID above is "GeoMedia." followed by its type text.
namespace LegendTypeName {
inline constexpr char RecordLegendEntry[] = "RecordLegendEntry";
inline constexpr char RasterLegendEntry[] = "RasterLegendEntry";
inline constexpr char RangeLegendEntry[] = "RangeLegendEntry";
inline constexpr char UniqueValueLegendEntry[] = "UniqueValueLegendEntry";
inline constexpr char LegendEntry[] = "LegendEntry";
} // namespace LegendTypeName

// Values of the generic entry's property set.
namespace LegendProperty {
inline constexpr char LegendEntryType[] = "LegendEntryType";
inline constexpr char ThematicAttributeField[] = "Thematic Attribute Field";
inline constexpr char ClassType[] = "Class Type";
inline constexpr char Class[] = "Class";
inline constexpr char Title[] = "Title";
inline constexpr char DisplayVisible[] = "DisplayVisible";
inline constexpr char Standard[] = "Standard";
inline constexpr char RangeThematic[] = "Range Thematic";
inline constexpr char UniqueValueThematic[] = "Unique Value Thematic";
} // namespace LegendProperty

// Style properties of version-6 style definitions ("StyleProperties").
namespace StyleProperty {
inline constexpr char StyleType[] = "StyleType";
inline constexpr char SymbolRendererName[] = "SymbolRendererName";
inline constexpr char Source[] = "Source"; // "file path;symbol name"
inline constexpr char PointStyle[] = "PointStyle";
inline constexpr char SymbolStyle[] = "Symbol Style";
inline constexpr char PatternFillStyle[] = "Pattern Fill Style";
inline constexpr char PatternLineStyle[] = "Pattern Line Style";
inline constexpr char FsmRenderer[] = "FSM";
} // namespace StyleProperty

// Bits of an any style's "StyleTypes".
namespace AnyStyleBit {
inline constexpr int Point = 0x1;
inline constexpr int Linear = 0x10;
inline constexpr int Area = 0x100;
inline constexpr int Text = 0x1000;
} // namespace AnyStyleBit

// The folder where the system looks for symbol files that are missing elsewhere.
inline constexpr char DefaultSymbolFolder[] = "C:\\Orvana\\Symbols\\";

} // namespace host
