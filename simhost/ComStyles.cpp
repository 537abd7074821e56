/*
 * Builds the late-bound member tables of the linear, area and any styles, plus helpers that read
 * styles back. Each table mirrors the typed get_/put_ properties, using macros that convert
 * variants to int or double, and "Type" at id 100 names the kind. A linear style lets its three
 * sequence slots be used only when HasSequences is set. An any style records in StyleTypes which
 * of its sub-styles are set. DrawStyleOf turns a style into the renderer's StyleLook, and
 * HighlightStyleTable and ForEachStyleMember let a caller walk every readable member of a style.
 */
#include "simhost/ComStyles.h"

#include "host/HostIds.h"

namespace sim {

// Late-bound members mirror the typed ones; ids follow the interface order.
#define KV_INT_PROP(C, N, ID)                                                                      \
    {                                                                                              \
        .Name = #N, .Id = ID, .Get = [](C& s, ole::Args&) -> ole::Variant { return s.N; },         \
        .Put = [](C& s, const ole::Variant& v, ole::Args&) { s.N = v.ToInt(); }                    \
    }
// Like KV_INT_PROP but converting to double, for the width, spacing and angle members.
#define KV_DBL_PROP(C, N, ID)                                                                      \
    {                                                                                              \
        .Name = #N, .Id = ID, .Get = [](C& s, ole::Args&) -> ole::Variant { return s.N; },         \
        .Put = [](C& s, const ole::Variant& v, ole::Args&) { s.N = v.ToDouble(); }                 \
    }

TLinearStyle::TLinearStyle() : THostObject(Table()) {}

void* TLinearStyle::FindInterface(const ole::Guid& iid) {
    if (iid == host::DGMLinearStyle::IID) return static_cast<host::DGMLinearStyle*>(this);
    return THostObject::FindInterface(iid);
}

const ole::Variant& TLinearStyle::SequenceOf(const ole::Variant& slot) const {
    if (!HasSequences) HostFail("this linear style has no sequences");
    // Only a gate: it returns the slot it was given unchanged, after failing when the style has no
    // sequences.
    return slot;
}

ole::HRESULT TLinearStyle::GetSequence(const ole::Variant& slot, ole::Variant& v) const {
    // Protect turns a HostFail into an HRESULT, as the typed interface returns errors rather than
    // throwing.
    return ole::Protect([&] { v = SequenceOf(slot); });
}

ole::HRESULT TLinearStyle::PutSequence(ole::Variant& slot, const ole::Variant& v) {
    return ole::Protect([&] {
        // Called for its check alone, before the write, so a style without sequences keeps its
        // slot unchanged.
        SequenceOf(slot);
        slot = v.Value();
    });
}

const ole::MemberTable& TLinearStyle::Table() {
    using S = TLinearStyle;
// Late-bound access goes through SequenceOf directly, without Protect, so a refusal leaves the
// table call as a failure.
#define KV_SEQUENCE_PROP(N, ID)                                                                    \
    {                                                                                              \
        .Name = #N, .Id = ID,                                                                      \
        .Get = [](S& s, ole::Args&) -> ole::Variant { return s.SequenceOf(s.N); },                 \
        .Put = [](S& s, const ole::Variant& v, ole::Args&) {                                       \
            s.SequenceOf(s.N);                                                                     \
            s.N = v.Value();                                                                       \
        }                                                                                          \
    }
    static const ole::Members<S> table{
        {.Name = "Type",
         .Id = 100,
         .Get = [](S&, ole::Args&) -> ole::Variant { return host::TypeName::LinearStyle; }},
        KV_INT_PROP(S, Mode, 1),
        KV_INT_PROP(S, LineStyle, 2),
        KV_INT_PROP(S, Color, 3),
        KV_DBL_PROP(S, Width, 4),
        KV_INT_PROP(S, BackColor, 5),
        KV_INT_PROP(S, BackStyle, 6),
        KV_DBL_PROP(S, BackWidth, 7),
        KV_INT_PROP(S, ForeColor, 8),
        KV_INT_PROP(S, ForeStyle, 9),
        KV_DBL_PROP(S, ForeWidth, 10),
        KV_SEQUENCE_PROP(Sequence, 11),
        KV_INT_PROP(S, StyleUnits, 12),
        KV_SEQUENCE_PROP(BackSequence, 13),
        KV_SEQUENCE_PROP(ForeSequence, 14),
    };
#undef KV_SEQUENCE_PROP
    return table;
}

// Every area style owns a new linear style of its own as its boundary.
TAreaStyle::TAreaStyle() : THostObject(Table()), Boundary(ole::Make<TLinearStyle>()) {}

void* TAreaStyle::FindInterface(const ole::Guid& iid) {
    if (iid == host::DGMAreaStyle::IID) return static_cast<host::DGMAreaStyle*>(this);
    return THostObject::FindInterface(iid);
}

const ole::MemberTable& TAreaStyle::Table() {
    using S = TAreaStyle;
    // "Boundary" (id 6) has only a getter; callers change the boundary through the returned linear
    // style itself.
    static const ole::Members<S> table{
        {.Name = "Type",
         .Id = 100,
         .Get = [](S&, ole::Args&) -> ole::Variant { return host::TypeName::AreaStyle; }},
        KV_DBL_PROP(S, HatchSpacing, 1),
        KV_INT_PROP(S, FillType, 2),
        KV_INT_PROP(S, BackColor, 3),
        KV_INT_PROP(S, ForeColor, 4),
        KV_DBL_PROP(S, HatchWidth, 5),
        {.Name = "Boundary",
         .Id = 6,
         .Get = [](S& s, ole::Args&) -> ole::Variant { return s.Boundary; }},
        KV_INT_PROP(S, BoundaryOn, 7),
        KV_DBL_PROP(S, HatchAngle, 8),
        KV_INT_PROP(S, StyleUnits, 9),
        KV_INT_PROP(S, FillMode, 10),
    };
    return table;
}

#undef KV_INT_PROP
#undef KV_DBL_PROP

TAnyStyle::TAnyStyle() : THostObject(Table()) {}

void* TAnyStyle::FindInterface(const ole::Guid& iid) {
    if (iid == host::DGMAnyStyle::IID) return static_cast<host::DGMAnyStyle*>(this);
    return THostObject::FindInterface(iid);
}

ole::HRESULT TAnyStyle::Set(ole::ComPtr<ole::IDispatch>& slot, ole::IDispatch* v,
                            std::int32_t bit) {
    slot = v;
    // A non-null style sets its bit and null clears it, leaving the other bits alone: StyleTypes
    // 0x110 with the linear style cleared becomes 0x100.
    StyleTypes = v ? (StyleTypes | bit) : (StyleTypes & ~bit);
    return ole::S_OK;
}

const ole::MemberTable& TAnyStyle::Table() {
    using S = TAnyStyle;
// Late-bound puts go through putref_, so the StyleTypes bits follow the slots; ToDispatchOrNull
// lets a null value clear a slot.
#define KV_SUB_STYLE(N, ID)                                                                        \
    {                                                                                              \
        .Name = #N, .Id = ID, .Get = [](S& s, ole::Args&) -> ole::Variant { return s.N; },         \
        .Put = [](S& s, const ole::Variant& v, ole::Args&) {                                       \
            ole::Check(s.putref_##N(v.ToDispatchOrNull().Get()));                                  \
        }                                                                                          \
    }
    static const ole::Members<S> table{
        {.Name = "Type",
         .Id = 100,
         .Get = [](S&, ole::Args&) -> ole::Variant { return host::TypeName::AnyStyle; }},
        {.Name = "StyleTypes",
         .Id = 1,
         .Get = [](S& s, ole::Args&) -> ole::Variant { return s.StyleTypes; },
         .Put = [](S& s, const ole::Variant& v, ole::Args&) { s.StyleTypes = v.ToInt(); }},
        KV_SUB_STYLE(AreaStyle, 2),
        KV_SUB_STYLE(LinearStyle, 3),
        KV_SUB_STYLE(PointStyle, 4),
        KV_SUB_STYLE(TextStyle, 5),
    };
#undef KV_SUB_STYLE
    return table;
}

StyleLook DrawStyleOf(ole::IDispatch* style, bool areal) {
    StyleLook d;
    if (auto* any = HostImpl<TAnyStyle>(style))
        return DrawStyleOf(areal ? any->AreaStyle.Get() : any->LinearStyle.Get(), areal);
    if (auto* area = HostImpl<TAreaStyle>(style)) {
        // Areas fill with ForeColor and take their outline colour and width from the boundary line
        // style.
        d.Fill = true;
        d.FillColor = area->ForeColor;
        d.LineColor = area->Boundary->Color;
        d.LineWidth = area->Boundary->Width;
        return d;
    }
    if (auto* line = HostImpl<TLinearStyle>(style)) {
        d.LineColor = line->Color;
        d.LineWidth = line->Width;
    }
    // For anything else the look keeps its defaults: colours 0, width 1, no fill.
    return d;
}

const ole::MemberTable* HighlightStyleTable(ole::IDispatch* object) {
    // Each check matches a different concrete class; any other object, null included, gets no
    // table.
    if (HostImpl<TLinearStyle>(object)) return &TLinearStyle::Table();
    if (HostImpl<TAreaStyle>(object)) return &TAreaStyle::Table();
    if (HostImpl<TAnyStyle>(object)) return &TAnyStyle::Table();
    return nullptr;
}

void ForEachStyleMember(ole::IDispatch* style, const ole::MemberTable& table,
                        const std::function<void(const ole::Member&, const ole::Variant&)>& fn) {
    ole::Dispatch d(style);
    for (const ole::Member& m : table.All()) {
        // Write-only members, members that take arguments and "Type" are skipped.
        if (!m.Get || m.Params || m.Name == "Type") continue;
        ole::Variant v;
        try {
            // Read by name through the object's dispatch, so the table's getter runs; a ComError,
            // such as the refusal of a style without sequences, skips just that member.
            v = d.Get(m.Name);
        } catch (const ole::ComError&) {
            continue;
        }
        fn(m, v);
    }
}

} // namespace sim
