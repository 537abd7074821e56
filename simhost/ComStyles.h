#pragma once
// The style classes the viewer tools create for their highlight: linear, area
// (with its own boundary line style) and any style. Values are kept as set, so
// that tests and the map renderer can read them back.
#include "host/Styles.h"
#include "simhost/HostObject.h"

#include <functional>

namespace sim {

class TLinearStyle : public THostObject, public host::DGMLinearStyle {
public:
    TLinearStyle();
    std::int32_t Mode = 0, LineStyle = 0, Color = 0, BackColor = 0, BackStyle = 0, ForeColor = 0,
                 ForeStyle = 0, StyleUnits = 0;
    double Width = 1, BackWidth = 0, ForeWidth = 0;
    ole::Variant Sequence, BackSequence, ForeSequence;
    // False for a style of a host without sequences: reading or setting any of the
    // three fails with "this linear style has no sequences".
    bool HasSequences = true;

#define KV_STYLE_PROP(T, N)                                                                        \
    ole::HRESULT get_##N(T& v) override {                                                          \
        v = N;                                                                                     \
        return ole::S_OK;                                                                          \
    }                                                                                              \
    ole::HRESULT put_##N(T v) override {                                                           \
        N = v;                                                                                     \
        return ole::S_OK;                                                                          \
    }
    KV_STYLE_PROP(std::int32_t, Mode)
    KV_STYLE_PROP(std::int32_t, LineStyle)
    KV_STYLE_PROP(std::int32_t, Color)
    KV_STYLE_PROP(double, Width)
    KV_STYLE_PROP(std::int32_t, BackColor)
    KV_STYLE_PROP(std::int32_t, BackStyle)
    KV_STYLE_PROP(double, BackWidth)
    KV_STYLE_PROP(std::int32_t, ForeColor)
    KV_STYLE_PROP(std::int32_t, ForeStyle)
    KV_STYLE_PROP(double, ForeWidth)
    KV_STYLE_PROP(std::int32_t, StyleUnits)
    ole::HRESULT get_Sequence(ole::Variant& v) override {
        return GetSequence(Sequence, v);
    }
    ole::HRESULT put_Sequence(const ole::Variant& v) override {
        return PutSequence(Sequence, v);
    }
    ole::HRESULT get_BackSequence(ole::Variant& v) override {
        return GetSequence(BackSequence, v);
    }
    ole::HRESULT put_BackSequence(const ole::Variant& v) override {
        return PutSequence(BackSequence, v);
    }
    ole::HRESULT get_ForeSequence(ole::Variant& v) override {
        return GetSequence(ForeSequence, v);
    }
    ole::HRESULT put_ForeSequence(const ole::Variant& v) override {
        return PutSequence(ForeSequence, v);
    }
    // The sequence `slot`; fails when the style has none.
    const ole::Variant& SequenceOf(const ole::Variant& slot) const;
    static const ole::MemberTable& Table();

protected:
    void* FindInterface(const ole::Guid& iid) override;

private:
    ole::HRESULT GetSequence(const ole::Variant& slot, ole::Variant& v) const;
    ole::HRESULT PutSequence(ole::Variant& slot, const ole::Variant& v);
};

class TAreaStyle : public THostObject, public host::DGMAreaStyle {
public:
    TAreaStyle();
    std::int32_t FillType = 0, BackColor = 0, ForeColor = 0, BoundaryOn = 1, StyleUnits = 0,
                 FillMode = 0;
    double HatchSpacing = 0, HatchWidth = 0, HatchAngle = 0;
    ole::ComPtr<TLinearStyle> Boundary;

    KV_STYLE_PROP(double, HatchSpacing)
    KV_STYLE_PROP(std::int32_t, FillType)
    KV_STYLE_PROP(std::int32_t, BackColor)
    KV_STYLE_PROP(std::int32_t, ForeColor)
    KV_STYLE_PROP(double, HatchWidth)
    KV_STYLE_PROP(std::int32_t, BoundaryOn)
    KV_STYLE_PROP(double, HatchAngle)
    KV_STYLE_PROP(std::int32_t, StyleUnits)
    KV_STYLE_PROP(std::int32_t, FillMode)
#undef KV_STYLE_PROP
    ole::HRESULT get_Boundary(ole::ComPtr<host::DGMLinearStyle>& v) override {
        v = Boundary;
        return ole::S_OK;
    }
    static const ole::MemberTable& Table();

protected:
    void* FindInterface(const ole::Guid& iid) override;
};

class TAnyStyle : public THostObject, public host::DGMAnyStyle {
public:
    TAnyStyle();
    std::int32_t StyleTypes = 0;
    ole::ComPtr<ole::IDispatch> AreaStyle, LinearStyle, PointStyle, TextStyle;

    ole::HRESULT get_StyleTypes(std::int32_t& v) override {
        v = StyleTypes;
        return ole::S_OK;
    }
    ole::HRESULT put_StyleTypes(std::int32_t v) override {
        StyleTypes = v;
        return ole::S_OK;
    }
    ole::HRESULT get_AreaStyle(ole::ComPtr<ole::IDispatch>& v) override {
        v = AreaStyle;
        return ole::S_OK;
    }
    ole::HRESULT putref_AreaStyle(ole::IDispatch* v) override { return Set(AreaStyle, v, 0x100); }
    ole::HRESULT get_LinearStyle(ole::ComPtr<ole::IDispatch>& v) override {
        v = LinearStyle;
        return ole::S_OK;
    }
    ole::HRESULT putref_LinearStyle(ole::IDispatch* v) override {
        return Set(LinearStyle, v, 0x10);
    }
    ole::HRESULT get_PointStyle(ole::ComPtr<ole::IDispatch>& v) override {
        v = PointStyle;
        return ole::S_OK;
    }
    ole::HRESULT putref_PointStyle(ole::IDispatch* v) override { return Set(PointStyle, v, 0x1); }
    ole::HRESULT get_TextStyle(ole::ComPtr<ole::IDispatch>& v) override {
        v = TextStyle;
        return ole::S_OK;
    }
    ole::HRESULT putref_TextStyle(ole::IDispatch* v) override { return Set(TextStyle, v, 0x1000); }
    static const ole::MemberTable& Table();

protected:
    void* FindInterface(const ole::Guid& iid) override;

private:
    ole::HRESULT Set(ole::ComPtr<ole::IDispatch>& slot, ole::IDispatch* v, std::int32_t bit);
};

// What a geometry is drawn with, as far as the map renderer needs it. (Named
// apart from the renderer's own style struct, which has other members.)
struct StyleLook {
    std::int32_t LineColor = 0, FillColor = 0;
    double LineWidth = 1;
    bool Fill = false;
};
// The drawing of `style` (a style object of ours) for areas (`areal`) or lines and points.
StyleLook DrawStyleOf(ole::IDispatch* style, bool areal);

// The member table of a style of the highlight's kinds (linear, area, any); none for
// any other object.
const ole::MemberTable* HighlightStyleTable(ole::IDispatch* object);
// Calls `fn` with every readable member of such a style but "Type" and its value,
// in table order; members the style refuses (a linear style without sequences)
// are passed over.
void ForEachStyleMember(ole::IDispatch* style, const ole::MemberTable& table,
                        const std::function<void(const ole::Member&, const ole::Variant&)>& fn);

} // namespace sim
