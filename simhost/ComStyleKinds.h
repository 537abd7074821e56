#pragma once
// The style kinds of legend entries beyond the highlight's linear, area and any
// style (ComStyles.h): bitmap, handle, symbol-font, point-symbol, text, patterned
// linear and patterned area styles; symbols and the symbol file service; ranges,
// unique values and colour schemes; and the style definitions of version-6 hosts.
#include "simhost/ComBag.h"
#include "simhost/ComStyles.h"

namespace sim {

// A property class with its typed interface; `def` is its BagClass.
#define SIM_BAG_CLASS(CLS, IFACE, PROPS)                                                           \
    class CLS : public TBagObject, public host::IFACE {                                            \
    public:                                                                                        \
        CLS();                                                                                     \
        PROPS(SIM_IMPLEMENT)                                                                       \
        static const BagClass& Def();                                                              \
                                                                                                   \
    protected:                                                                                     \
        void* FindInterface(const ole::Guid& iid) override {                                       \
            if (iid == host::IFACE::IID) return static_cast<host::IFACE*>(this);                   \
            return THostObject::FindInterface(iid);                                                \
        }                                                                                          \
    };

SIM_BAG_CLASS(TBitmapStyle, DGMBitmapStyle, HOST_BITMAP_STYLE_PROPS)
SIM_BAG_CLASS(THandleStyle, DGMHandleStyle, HOST_HANDLE_STYLE_PROPS)
SIM_BAG_CLASS(TSymbolFontStyle, DGMSymbolFontStyle, HOST_SYMBOL_FONT_STYLE_PROPS)
SIM_BAG_CLASS(TPointSymbolStyle, DGMPointSymbolStyle, HOST_POINT_SYMBOL_STYLE_PROPS)
SIM_BAG_CLASS(TTextStyle, DGMTextStyle, HOST_TEXT_STYLE_PROPS)
SIM_BAG_CLASS(TPatternedLinearStyle, DGMPatternedLinearStyle, HOST_PATTERNED_LINEAR_STYLE_PROPS)
SIM_BAG_CLASS(TSymbol, DGMSymbol, HOST_SYMBOL_PROPS)

// Owns its boundary line style ("Boundary", read-only).
class TPatternedAreaStyle : public TBagObject, public host::DGMPatternedAreaStyle {
public:
    TPatternedAreaStyle();
    HOST_PATTERNED_AREA_STYLE_PROPS(SIM_IMPLEMENT)
    ole::ComPtr<TLinearStyle> Boundary;
    ole::HRESULT get_Boundary(ole::ComPtr<host::DGMLinearStyle>& v) override {
        v = Boundary;
        return ole::S_OK;
    }
    static const BagClass& Def();

protected:
    void* FindInterface(const ole::Guid& iid) override;
};

// A range of a range entry. "RangeMinimum"/"RangeMaximum" are read by name and set
// with "_Put_RangeMinimum"/"_put_RangeMaximum" (one by-reference argument).
class TRange : public TBagObject, public host::DGMRange {
public:
    TRange();
    HOST_CLASS_VALUE_PROPS(SIM_IMPLEMENT)
    ole::Variant Minimum, Maximum;
    static const BagClass& Def();

protected:
    void* FindInterface(const ole::Guid& iid) override;
};

// A unique value of a unique-value entry: "Value" is set with "_put_Value".
class TUniqueValue : public TBagObject, public host::DGMUniqueValue {
public:
    TUniqueValue();
    HOST_CLASS_VALUE_PROPS(SIM_IMPLEMENT)
    std::string UniqueValue;
    static const BagClass& Def();

protected:
    void* FindInterface(const ole::Guid& iid) override;
};

// "GeoMedia.ColorScheme" ("Name", "Colors") and "GeoMedia.ThematicClass": late-bound only.
const BagClass& ColorSchemeClass();
const BagClass& ThematicClassClass();

// "GeoMedia.SymbolFileService": "Load"(path) reads a symbol file (a Windows-style
// path text; the drive mapping finds it), "GetSymbol"(name) gives a new symbol
// object of that file, "Filename" the file loaded, "SymbolNames" its names.
// A missing file or name fails with a text naming it.
class TSymbolFileService : public THostObject {
public:
    TSymbolFileService();
    std::string Filename;
    std::vector<std::string> Names;
    void Load(const std::string& path);
    ole::ComPtr<TSymbol> GetSymbol(const std::string& name) const;
    static const ole::MemberTable& Table();
};

// A symbol object for `name` in `file` (not checked).
ole::ComPtr<TSymbol> MakeSymbol(const std::string& file, const std::string& name);

// A style definition of version-6 hosts: "StyleProperties" (a property set with
// "StyleType", "SymbolRendererName", "Source", "PointStyle", ...), and component
// style definitions "ComponentCount", "ComponentStyleDefinition"(i, from 0),
// "AddComponent"(definition).
class TStyleDefinition : public THostObject {
public:
    TStyleDefinition();
    ole::ComPtr<TPropertySet> StyleProperties;
    std::vector<ole::ComPtr<TStyleDefinition>> Components;
    ole::ComPtr<TStyleDefinition> Clone() const; // deep, nested definitions included
    static const ole::MemberTable& Table();
};

// A deep copy of a property value: style definitions are cloned, the rest shared.
ole::Variant CloneStyleValue(const ole::Variant& v);

} // namespace sim
