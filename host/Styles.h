#pragma once
// The style classes of the highlight. The viewer tools set them through these
// typed interfaces; the members are declared in the order of the host's
// interface tables, and the comment on each names its table position (counting
// from 0, the seven standard dispatch entries first). Late-bound, every member
// answers by its name, and every style answers "Type".
#include "platform/automation/Dispatch.h"

#include <cstdint>

namespace host {

// "GeoMedia.LinearStyle" (also spelled "Geomedia.LinearStyle").
class DGMLinearStyle : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{20D3F100-1AA1-11D2-98EF-0060972D9DB7}"};
    virtual ole::HRESULT get_Mode(std::int32_t& v) = 0;           // 7
    virtual ole::HRESULT put_Mode(std::int32_t v) = 0;            // 8
    virtual ole::HRESULT get_LineStyle(std::int32_t& v) = 0;      // 9: dash pattern number
    virtual ole::HRESULT put_LineStyle(std::int32_t v) = 0;       // 10
    virtual ole::HRESULT get_Color(std::int32_t& v) = 0;          // 11: 0x00BBGGRR
    virtual ole::HRESULT put_Color(std::int32_t v) = 0;           // 12
    virtual ole::HRESULT get_Width(double& v) = 0;                // 13
    virtual ole::HRESULT put_Width(double v) = 0;                 // 14
    virtual ole::HRESULT get_BackColor(std::int32_t& v) = 0;      // 15
    virtual ole::HRESULT put_BackColor(std::int32_t v) = 0;       // 16
    virtual ole::HRESULT get_BackStyle(std::int32_t& v) = 0;      // 17
    virtual ole::HRESULT put_BackStyle(std::int32_t v) = 0;       // 18
    virtual ole::HRESULT get_BackWidth(double& v) = 0;            // 19
    virtual ole::HRESULT put_BackWidth(double v) = 0;             // 20
    virtual ole::HRESULT get_ForeColor(std::int32_t& v) = 0;      // 21
    virtual ole::HRESULT put_ForeColor(std::int32_t v) = 0;       // 22
    virtual ole::HRESULT get_ForeStyle(std::int32_t& v) = 0;      // 23
    virtual ole::HRESULT put_ForeStyle(std::int32_t v) = 0;       // 24
    virtual ole::HRESULT get_ForeWidth(double& v) = 0;            // 25
    virtual ole::HRESULT put_ForeWidth(double v) = 0;             // 26
    virtual ole::HRESULT get_Sequence(ole::Variant& v) = 0;       // 27
    virtual ole::HRESULT put_Sequence(const ole::Variant& v) = 0; // 28
    virtual ole::HRESULT get_StyleUnits(std::int32_t& v) = 0;     // 29: 0 paper, 1 ground, 2 view
    virtual ole::HRESULT put_StyleUnits(std::int32_t v) = 0;      // 30
    // The sequences of the two border lines; a style of an older host may have none
    // and then refuses all three sequences (this one and "Sequence").
    virtual ole::HRESULT get_BackSequence(ole::Variant& v) = 0;       // 31
    virtual ole::HRESULT put_BackSequence(const ole::Variant& v) = 0; // 32
    virtual ole::HRESULT get_ForeSequence(ole::Variant& v) = 0;       // 33
    virtual ole::HRESULT put_ForeSequence(const ole::Variant& v) = 0; // 34
};

// "GeoMedia.AreaStyle" (also "Geomedia.AreaStyle"). Owns its boundary line style,
// which is read (position 17), never replaced.
class DGMAreaStyle : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{A374538C-E404-11CF-99AF-08003601E42C}"};
    virtual ole::HRESULT get_HatchSpacing(double& v) = 0;                  // 7
    virtual ole::HRESULT put_HatchSpacing(double v) = 0;                   // 8
    virtual ole::HRESULT get_FillType(std::int32_t& v) = 0;                // 9: fill pattern number
    virtual ole::HRESULT put_FillType(std::int32_t v) = 0;                 // 10
    virtual ole::HRESULT get_BackColor(std::int32_t& v) = 0;               // 11: -2 = transparent
    virtual ole::HRESULT put_BackColor(std::int32_t v) = 0;                // 12
    virtual ole::HRESULT get_ForeColor(std::int32_t& v) = 0;               // 13
    virtual ole::HRESULT put_ForeColor(std::int32_t v) = 0;                // 14
    virtual ole::HRESULT get_HatchWidth(double& v) = 0;                    // 15
    virtual ole::HRESULT put_HatchWidth(double v) = 0;                     // 16
    virtual ole::HRESULT get_Boundary(ole::ComPtr<DGMLinearStyle>& v) = 0; // 17
    virtual ole::HRESULT get_BoundaryOn(std::int32_t& v) = 0;              // 18
    virtual ole::HRESULT put_BoundaryOn(std::int32_t v) = 0;               // 19
    virtual ole::HRESULT get_HatchAngle(double& v) = 0;                    // 20
    virtual ole::HRESULT put_HatchAngle(double v) = 0;                     // 21
    virtual ole::HRESULT get_StyleUnits(std::int32_t& v) = 0;              // 22
    virtual ole::HRESULT put_StyleUnits(std::int32_t v) = 0;               // 23
    virtual ole::HRESULT get_FillMode(std::int32_t& v) = 0;                // 24: 0 = opaque
    virtual ole::HRESULT put_FillMode(std::int32_t v) = 0;                 // 25
};

// "GeoMedia.AnyStyle" (also "Geomedia.AnyStyle"): one style per kind of
// geometry. Setting a sub-style sets its bit in "StyleTypes" (0x1 point,
// 0x10 linear, 0x100 area, 0x1000 text); points drawn with a line style show as
// a small cross of that line.
class DGMAnyStyle : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{3FD99C41-1D62-11D0-99B7-08003601E42C}"};
    virtual ole::HRESULT get_StyleTypes(std::int32_t& v) = 0;                 // 7
    virtual ole::HRESULT put_StyleTypes(std::int32_t v) = 0;                  // 8
    virtual ole::HRESULT get_AreaStyle(ole::ComPtr<ole::IDispatch>& v) = 0;   // 9
    virtual ole::HRESULT putref_AreaStyle(ole::IDispatch* v) = 0;             // 10
    virtual ole::HRESULT get_LinearStyle(ole::ComPtr<ole::IDispatch>& v) = 0; // 11
    virtual ole::HRESULT putref_LinearStyle(ole::IDispatch* v) = 0;           // 12
    virtual ole::HRESULT get_PointStyle(ole::ComPtr<ole::IDispatch>& v) = 0;  // 13
    virtual ole::HRESULT putref_PointStyle(ole::IDispatch* v) = 0;            // 14
    virtual ole::HRESULT get_TextStyle(ole::ComPtr<ole::IDispatch>& v) = 0;   // 15
    virtual ole::HRESULT putref_TextStyle(ole::IDispatch* v) = 0;             // 16
};

} // namespace host
