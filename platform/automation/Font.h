#pragma once
// The standard OLE font object, reached through the standard font dispatch
// interface by its dispatch ids:
//   0 Name (text), 2 Size (currency, points), 3 Bold, 4 Italic, 5 Underline,
//   6 Strikethrough (Booleans), 7 Weight (16-bit), 8 Charset (16-bit).
// Bold and Weight go together as on the home platform: setting Bold sets the
// weight to 700 or 400; a weight of 600 or more reads as bold.
// Cloning is the typed interface IFont's Clone (CloneFont below).
// Creatable from C++ (CreateFont) and, like any class, by
// ole::CreateOleObject("StdFont") or by CLSID_StdFont.
#include "platform/automation/Dispatch.h"

#include <cstdint>
#include <string>

namespace ole {

inline constexpr DispId DISPID_FONT_NAME = 0;
inline constexpr DispId DISPID_FONT_SIZE = 2;
inline constexpr DispId DISPID_FONT_BOLD = 3;
inline constexpr DispId DISPID_FONT_ITALIC = 4;
inline constexpr DispId DISPID_FONT_UNDER = 5;
inline constexpr DispId DISPID_FONT_STRIKE = 6;
inline constexpr DispId DISPID_FONT_WEIGHT = 7;
inline constexpr DispId DISPID_FONT_CHARSET = 8;

inline constexpr Guid CLSID_StdFont{"{0BE35203-8F91-11CE-9DE3-00AA004BB851}"};
inline constexpr Guid IID_IFontDisp{"{BEF6E003-A874-101A-8BBA-00AA00300CAB}"};

struct FontDesc {
    std::string Name = "Arial";
    Currency Size{100000}; // 10 points
    std::int16_t Weight = 400;
    std::int16_t Charset = 0;
    bool Italic = false;
    bool Underline = false;
    bool Strikethrough = false;
};

class IFont : public virtual IUnknown {
public:
    static constexpr Guid IID{"{BEF6E002-A874-101A-8BBA-00AA00300CAB}"};
    // A new font object with the same properties.
    virtual HRESULT Clone(ComPtr<IFont>& out) = 0;
    // The current properties.
    virtual HRESULT GetDesc(FontDesc& out) = 0;
};

// A new font object; its dispatch interface also answers IID_IFontDisp.
ComPtr<IDispatch> CreateFont(const FontDesc& desc = {});
// A clone of a font object (through IFont); nothing stays nothing.
// ComError E_NOINTERFACE when the object is not a font.
ComPtr<IDispatch> CloneFont(const ComPtr<IDispatch>& font);

} // namespace ole
