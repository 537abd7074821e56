#pragma once
// ole::IDispatch and the late-bound call helper ole::Dispatch.
//
//     ole::Dispatch app(application);                 // from a ComPtr or a Variant
//     ole::Dispatch window = app.Get(19);             // property by dispatch id
//     if (window.Get("Type").ToText() == "MapWindow") {
//         ole::Dispatch view = window.Get("MapView");  // property by name
//         view.Put("Title", "Plan");                   // property put
//         view.PutRef("Font", font);                   // put of an object reference
//         legend.Call("Append", entry, ole::Missing, 1); // method; optional arg left out
//     }
//     ole::Variant zero = 0, names;                    // by-reference arguments
//     meta.Call("GetTables", ole::ByRef(zero), ole::ByRef(names));
//
// Names are found without regard to letter case. Every failure throws
// ole::ComError carrying the callee's error info text (or the standard text
// of the code with the member named): unknown name DISP_E_UNKNOWNNAME, unknown
// id DISP_E_MEMBERNOTFOUND, wrong count DISP_E_BADPARAMCOUNT, calls on nothing
// E_POINTER.
//
// Arguments travel in their natural order (first argument at index 0); a
// property put passes its index arguments first and the new value last.
#include "platform/automation/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ole {

using DispId = std::int32_t;
inline constexpr DispId DISPID_VALUE = 0;
inline constexpr DispId DISPID_UNKNOWN = -1;

// Invoke kinds; a late-bound read asks for method-or-property-get.
enum InvokeKind : std::uint16_t {
    DISPATCH_METHOD = 1,
    DISPATCH_PROPERTYGET = 2,
    DISPATCH_PROPERTYPUT = 4,
    DISPATCH_PROPERTYPUTREF = 8,
};

class IDispatch : public virtual IUnknown {
public:
    static constexpr Guid IID{"{00020400-0000-0000-C000-000000000046}"};
    // The dispatch id of a member name; DISP_E_UNKNOWNNAME when there is none.
    virtual HRESULT GetIDsOfNames(std::string_view name, DispId& id) = 0;
    // Calls member `id`; `args` in natural order (callee may write through
    // by-reference elements); `result` may be null when no result is wanted.
    // On failure the callee leaves its text in the thread's error info.
    virtual HRESULT Invoke(DispId id, std::uint16_t kind, std::vector<Variant>& args,
                           Variant* result) = 0;
};

// A member named by text or by dispatch id, as the argument of one call: a name is
// the caller's text, not a copy, and lives as long as the call.
class MemberRef {
public:
    MemberRef(const char* name) : FName(name) {}
    MemberRef(std::string_view name) : FName(name) {}
    MemberRef(const std::string& name) : FName(name) {}
    MemberRef(DispId id) : FId(id), FById(true) {}
    bool ById() const { return FById; }
    DispId Id() const { return FId; }
    std::string_view Name() const { return FName; }
    // "'MapView'" or "dispatch id 19", for messages.
    std::string Describe() const;

private:
    std::string_view FName;
    DispId FId = DISPID_UNKNOWN;
    bool FById = false;
};

class Dispatch {
public:
    Dispatch() = default;
    template <class T, class = std::enable_if_t<std::is_base_of_v<IDispatch, T>>>
    Dispatch(const ComPtr<T>& object) : FObject(object) {}
    template <class T, class = std::enable_if_t<std::is_base_of_v<IDispatch, T>>>
    Dispatch(T* object) : FObject(object) {}
    // A dispatch reference held by a variant; nothing stays nothing, any other
    // kind is a ComError (DISP_E_TYPEMISMATCH).
    Dispatch(const Variant& value);

    explicit operator bool() const { return static_cast<bool>(FObject); }
    const ComPtr<IDispatch>& Object() const { return FObject; }
    operator Variant() const { return Variant(FObject); }
    template <class I> ComPtr<I> As() const { return FObject.template As<I>(); }
    template <class I> ComPtr<I> TryAs() const { return FObject.template TryAs<I>(); }

    template <class... A> Variant Get(const MemberRef& member, const A&... args) const {
        if constexpr (sizeof...(A) == 0) {
            return Invoke(member, DISPATCH_METHOD | DISPATCH_PROPERTYGET, nullptr, 0);
        } else {
            Variant list[] = {Variant(args)...};
            return Invoke(member, DISPATCH_METHOD | DISPATCH_PROPERTYGET, list, sizeof...(A));
        }
    }
    // Put(member, [index args...,] value)
    template <class... A> void Put(const MemberRef& member, const A&... args) const {
        static_assert(sizeof...(A) > 0, "a property put needs a value");
        Variant list[] = {Variant(args)...};
        Invoke(member, DISPATCH_PROPERTYPUT, list, sizeof...(A));
    }
    template <class... A> void PutRef(const MemberRef& member, const A&... args) const {
        static_assert(sizeof...(A) > 0, "a property put needs a value");
        Variant list[] = {Variant(args)...};
        Invoke(member, DISPATCH_PROPERTYPUTREF, list, sizeof...(A));
    }
    template <class... A> Variant Call(const MemberRef& member, const A&... args) const {
        if constexpr (sizeof...(A) == 0) {
            return Invoke(member, DISPATCH_METHOD, nullptr, 0);
        } else {
            Variant list[] = {Variant(args)...};
            return Invoke(member, DISPATCH_METHOD, list, sizeof...(A));
        }
    }

    // The dispatch id of a name (ComError DISP_E_UNKNOWNNAME).
    DispId IdOf(std::string_view name) const;
    // The general form behind the helpers; `args` may be null when `count` is 0.
    Variant Invoke(const MemberRef& member, std::uint16_t kind, const Variant* args,
                   size_t count) const;

private:
    ComPtr<IDispatch> FObject;
};

} // namespace ole
