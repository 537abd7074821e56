#pragma once
// Host objects that are mostly properties: legend entries, style kinds, ranges,
// symbols, thematic classes. A class names its properties once (name and value
// kind, from the host/Legend.h lists); the object keeps their values, answers
// them late-bound by name and id, and serves its typed interface through the
// SIM_IMPLEMENT macros, so the two ways agree. Methods and owned objects (a
// boundary, a range collection) are added as extra members.
#include "host/Legend.h"
#include "simhost/HostObject.h"

#include <string>
#include <vector>

namespace sim {

enum class PropKind { Int, Dbl, Bool, Text, Obj, Var };

struct PropDef {
    const char* Name;
    PropKind Kind;
};

class TBagObject;
using BagMember = ole::MemberOf<TBagObject>;

// The description of a property class: its "Type" text, properties and extra
// members (ids: properties from 1, extras from 200, "Type" 100).
class BagClass {
public:
    BagClass(const char* type, std::vector<PropDef> props, std::vector<BagMember> extra = {});
    const char* Type;
    std::vector<PropDef> Props;
    ole::MemberTable Table;
    int IndexOf(std::string_view name) const; // -1 when not a property
};

class TBagObject : public THostObject {
public:
    explicit TBagObject(const BagClass& cls);
    const BagClass& Class() const { return FClass; }
    std::string TypeName() const { return FClass.Type; }

    // The value of a property (its kind's default when never set); fails for unknown names.
    const ole::Variant& Value(std::string_view name) const;
    // Converts `v` to the property's kind and keeps it ("type mismatch" texts on a wrong kind).
    void SetValue(std::string_view name, const ole::Variant& v);
    // Typed readers of a property value.
    std::int32_t Int(std::string_view name) const { return Value(name).ToInt(); }
    double Dbl(std::string_view name) const { return Value(name).ToDouble(); }
    std::string Text(std::string_view name) const;
    ole::ComPtr<ole::IDispatch> Obj(std::string_view name) const {
        return Value(name).ToDispatchOrNull();
    }

private:
    const BagClass& FClass;
    std::vector<ole::Variant> FValues;
};

// Properties of a list, as PropDef initialisers: { HOST_X_PROPS(SIM_PROPDEF) }.
#define SIM_PROPDEF(K, N) sim::PropDef{#N, sim::PropKind::K},

// Overrides of the typed members of a list, implemented over the bag.
#define SIM_IMPLEMENT_Int(N)                                                                       \
    ole::HRESULT get_##N(std::int32_t& v) override {                                               \
        return ole::Protect([&] { v = Int(#N); });                                                 \
    }                                                                                              \
    ole::HRESULT put_##N(std::int32_t v) override {                                                \
        return ole::Protect([&] { SetValue(#N, ole::Variant(v)); });                               \
    }
#define SIM_IMPLEMENT_Dbl(N)                                                                       \
    ole::HRESULT get_##N(double& v) override {                                                     \
        return ole::Protect([&] { v = Dbl(#N); });                                                 \
    }                                                                                              \
    ole::HRESULT put_##N(double v) override {                                                      \
        return ole::Protect([&] { SetValue(#N, ole::Variant(v)); });                               \
    }
#define SIM_IMPLEMENT_Bool(N)                                                                      \
    ole::HRESULT get_##N(bool& v) override {                                                       \
        return ole::Protect([&] { v = Value(#N).ToBool(); });                                      \
    }                                                                                              \
    ole::HRESULT put_##N(bool v) override {                                                        \
        return ole::Protect([&] { SetValue(#N, ole::Variant(v)); });                               \
    }
#define SIM_IMPLEMENT_Text(N)                                                                      \
    ole::HRESULT get_##N(std::string& v) override {                                                \
        return ole::Protect([&] { v = Text(#N); });                                                \
    }                                                                                              \
    ole::HRESULT put_##N(const std::string& v) override {                                          \
        return ole::Protect([&] { SetValue(#N, ole::Variant(v)); });                               \
    }
#define SIM_IMPLEMENT_Obj(N)                                                                       \
    ole::HRESULT get_##N(ole::ComPtr<ole::IDispatch>& v) override {                                \
        return ole::Protect([&] { v = Obj(#N); });                                                 \
    }                                                                                              \
    ole::HRESULT putref_##N(ole::IDispatch* v) override {                                          \
        return ole::Protect(                                                                       \
            [&] { SetValue(#N, v ? ole::Variant(v) : ole::Variant(ole::Nothing)); });              \
    }
#define SIM_IMPLEMENT_Var(N)                                                                       \
    ole::HRESULT get_##N(ole::Variant& v) override {                                               \
        return ole::Protect([&] { v = Value(#N); });                                               \
    }                                                                                              \
    ole::HRESULT put_##N(const ole::Variant& v) override {                                         \
        return ole::Protect([&] { SetValue(#N, v); });                                             \
    }
#define SIM_IMPLEMENT(K, N) SIM_IMPLEMENT_##K(N)

// A 1-based list with "Count" (id 2), "Item" (id 0, by position or by "Name"),
// "Add"(item, [key], [before], [after]) and "Remove"(position): colour-scheme
// collections and the class collection of the thematic classification.
class TAddList : public THostObject {
public:
    explicit TAddList(std::string type);
    std::string Type;
    std::vector<ole::ComPtr<ole::IDispatch>> Items;
    ole::ComPtr<ole::IDispatch> At(int index) const; // 1-based; fails out of range
    static const ole::MemberTable& Table();
};

// A named property of a property set ("Name", "Value").
class TProperty : public THostObject {
public:
    TProperty(std::string name, ole::Variant value);
    std::string Name;
    ole::Variant Value;
    static const ole::MemberTable& Table();
};

// A property set: "Count", "Item"(position from 1, or name), "Add"(name, value),
// which replaces the value of a property of that name.
class TPropertySet : public THostObject {
public:
    TPropertySet();
    std::vector<ole::ComPtr<TProperty>> Items;
    TProperty* Find(std::string_view name) const; // exact name, or null
    void Set(const std::string& name, const ole::Variant& value);
    ole::Variant Get(std::string_view name) const; // fails: "property 'X' not found"
    static const ole::MemberTable& Table();
};

// The dispatch reference of one of our objects.
template <class T> ole::ComPtr<ole::IDispatch> AsDispatch(const ole::ComPtr<T>& p) {
    return ole::ComPtr<ole::IDispatch>(static_cast<ole::IDispatch*>(p.Get()));
}

} // namespace sim
