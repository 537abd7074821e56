/*
 * Builds dispatch classes from a list of named, typed properties plus extra members, and keeps
 * each object's property values in a vector indexed like the class's property list. BuildMembers
 * gives every property the same handler, RunProp, which reads or writes the value by member name
 * through TBagObject, while RunExtra forwards "Type" and the extra members to their own function
 * pointers. SetValue converts each incoming value to the property's declared kind. The file also
 * holds a list that items can be inserted into at a position, a name/value property, and a
 * property set keyed by name.
 */
#include "simhost/ComBag.h"

#include "platform/base/Error.h"

namespace sim {

namespace {

// A put stores the value through SetValue, which converts it to the property's kind; any other
// call reads the stored value.
ole::Variant RunProp(const ole::Member& m, ole::AutoObject& self, int kind, ole::Args&,
                     const ole::Variant* value) {
    auto& bag = static_cast<TBagObject&>(self);
    if (kind == ole::DISPATCH_PROPERTYPUT) {
        bag.SetValue(m.Name, *value);
        return {};
    }
    return bag.Value(m.Name);
}

ole::Variant RunExtra(const ole::Member& m, ole::AutoObject& self, int kind, ole::Args& args,
                      const ole::Variant* value) {
    auto& bag = static_cast<TBagObject&>(self);
    if (kind == ole::DISPATCH_PROPERTYPUT) {
        // The stored pointers were cast to Member::Fn in BuildMembers and are cast back to their
        // real signatures here.
        reinterpret_cast<void (*)(TBagObject&, const ole::Variant&, ole::Args&)>(m.Put)(bag, *value,
                                                                                        args);
        return {};
    }
    auto fn = reinterpret_cast<ole::Variant (*)(TBagObject&, ole::Args&)>(
        kind == ole::DISPATCH_METHOD ? m.Call : m.Get);
    return fn(bag, args);
}

ole::Variant TypeOf(TBagObject& b, ole::Args&) {
    return b.TypeName();
}

std::vector<ole::Member> BuildMembers(const std::vector<PropDef>& props,
                                      const std::vector<BagMember>& extra) {
    std::vector<ole::Member> out;
    // Property members only need non-null accessors; RunProp does the work by name.
    auto marker = reinterpret_cast<ole::Member::Fn>(&RunProp);
    // Property ids start at 1 in list order, "Type" is fixed at 100, and extras without their own
    // id count from 200. For example, two properties get 1 and 2, and two extras with Id 0 get 200
    // and 201.
    ole::DispId id = 1;
    for (const PropDef& p : props)
        out.push_back(ole::Member{p.Name, id++, 0, 0, marker, marker, nullptr, &RunProp});
    // With no Put and no Call, "Type" is read-only.
    out.push_back(ole::Member{"Type", 100, 0, 0, reinterpret_cast<ole::Member::Fn>(&TypeOf),
                              nullptr, nullptr, &RunExtra});
    id = 200;
    for (const BagMember& m : extra)
        out.push_back(ole::Member{m.Name, m.Id ? m.Id : id++, m.Params, m.Optional,
                                  reinterpret_cast<ole::Member::Fn>(m.Get),
                                  reinterpret_cast<ole::Member::Fn>(m.Put),
                                  reinterpret_cast<ole::Member::Fn>(m.Call), &RunExtra});
    return out;
}

// Var has no fixed default and so starts as an empty variant.
ole::Variant DefaultOf(PropKind kind) {
    switch (kind) {
    case PropKind::Int: return ole::Variant(0);
    case PropKind::Dbl: return ole::Variant(0.0);
    case PropKind::Bool: return ole::Variant(false);
    case PropKind::Text: return ole::Variant(std::string());
    case PropKind::Obj: return ole::Variant(ole::Nothing);
    case PropKind::Var: break;
    }
    return {};
}

} // namespace

BagClass::BagClass(const char* type, std::vector<PropDef> props, std::vector<BagMember> extra)
    : Type(type), Props(std::move(props)), Table(BuildMembers(Props, extra)) {}

int BagClass::IndexOf(std::string_view name) const {
    // A linear, case-sensitive search; the first property with the name wins, and -1 means the
    // class has no such property.
    for (size_t i = 0; i < Props.size(); ++i)
        if (name == Props[i].Name) return static_cast<int>(i);
    return -1;
}

TBagObject::TBagObject(const BagClass& cls) : THostObject(cls.Table), FClass(cls) {
    FValues.reserve(cls.Props.size());
    // Values are pushed in property order, so an index from IndexOf addresses its value directly.
    for (const PropDef& p : cls.Props) FValues.push_back(DefaultOf(p.Kind));
}

const ole::Variant& TBagObject::Value(std::string_view name) const {
    int i = FClass.IndexOf(name);
    if (i < 0) HostFail(std::string(FClass.Type) + " has no property '" + std::string(name) + "'");
    return FValues[static_cast<size_t>(i)];
}

std::string TBagObject::Text(std::string_view name) const {
    const ole::Variant& v = Value(name);
    // A value that was never set, such as a Var property, reads as "".
    return v.IsEmpty() ? std::string() : v.ToText();
}

void TBagObject::SetValue(std::string_view name, const ole::Variant& v) {
    int i = FClass.IndexOf(name);
    if (i < 0) HostFail(std::string(FClass.Type) + " has no property '" + std::string(name) + "'");
    const ole::Variant& value = v.Value();
    ole::Variant kept;
    switch (FClass.Props[static_cast<size_t>(i)].Kind) {
    // The value is converted to the declared kind when it is stored, so a Text property set to 5
    // keeps "5".
    case PropKind::Int: kept = value.ToInt(); break;
    case PropKind::Dbl: kept = value.ToDouble(); break;
    case PropKind::Bool: kept = value.ToBool(); break;
    case PropKind::Text: kept = value.ToText(); break;
    case PropKind::Obj: {
        ole::ComPtr<ole::IDispatch> d = value.ToDispatchOrNull();
        // A null dispatch is stored as Nothing, which is the same value DefaultOf gives an Obj
        // property.
        kept = d ? ole::Variant(d) : ole::Variant(ole::Nothing);
        break;
    }
    case PropKind::Var: kept = value; break;
    }
    FValues[static_cast<size_t>(i)] = std::move(kept);
}

// --- lists ------------------------------------------------------------------------------

TAddList::TAddList(std::string type) : THostObject(Table()), Type(std::move(type)) {}

namespace {

// Fails for a 1-based index outside 1..count, as the host's collections do.
void CheckIndex(int index, size_t count) {
    // Example: with three items, 0 and 4 fail, while 1 to 3 pass.
    if (index < 1 || index > static_cast<int>(count))
        HostFail("index " + std::to_string(index) + " out of range (1.." + std::to_string(count) +
                 ")");
}

} // namespace

ole::ComPtr<ole::IDispatch> TAddList::At(int index) const {
    CheckIndex(index, Items.size());
    return Items[static_cast<size_t>(index - 1)];
}

const ole::MemberTable& TAddList::Table() {
    using L = TAddList;
    static const ole::Members<L> table{
        {.Name = "Item",
         .Id = 0,
         .Params = 1,
         .Get = [](L& l, ole::Args& a) -> ole::Variant {
             // A string argument selects the first item whose "Name" equals it exactly; any other
             // argument is used as a 1-based index.
             if (a[0].ValueType() == ole::VT_BSTR) {
                 std::string name = a[0].ToText();
                 for (const auto& item : l.Items)
                     if (ole::Dispatch(item).Get("Name").ToText() == name) return item;
                 HostFail("item '" + name + "' not found");
             }
             return l.At(a[0].ToInt());
         }},
        {.Name = "Count",
         .Id = 2,
         .Get = [](L& l, ole::Args&) -> ole::Variant { return static_cast<int>(l.Items.size()); }},
        {.Name = "Add",
         .Id = 3,
         .Params = 4,
         .Optional = 3,
         .Call = [](L& l, ole::Args& a) -> ole::Variant {
             ole::ComPtr<ole::IDispatch> item = a[0].ToDispatch();
             int count = static_cast<int>(l.Items.size());
             size_t at = l.Items.size();
             // A "before" position (third argument) is used ahead of an "after" position (fourth
             // argument); with neither, the item is appended. With three items, before 1 puts it
             // first, and after 3 puts it last.
             if (a.Has(2)) {
                 int before = a[2].ToInt();
                 if (before < 1 || before > count + 1) HostFail("position out of range");
                 at = static_cast<size_t>(before - 1);
             } else if (a.Has(3)) {
                 int after = a[3].ToInt();
                 if (after < 0 || after > count) HostFail("position out of range");
                 at = static_cast<size_t>(after);
             }
             l.Items.insert(l.Items.begin() + static_cast<std::ptrdiff_t>(at), item);
             return {};
         }},
        {.Name = "Remove",
         .Id = 4,
         .Params = 1,
         .Call = [](L& l, ole::Args& a) -> ole::Variant {
             // Called only to check the index, so a bad index fails before anything is erased.
             l.At(a[0].ToInt());
             l.Items.erase(l.Items.begin() + (a[0].ToInt() - 1));
             return {};
         }},
        {.Name = "Type", .Id = 100, .Get = [](L& l, ole::Args&) -> ole::Variant { return l.Type; }},
    };
    return table;
}

TProperty::TProperty(std::string name, ole::Variant value)
    : THostObject(Table()), Name(std::move(name)), Value(std::move(value)) {}

const ole::MemberTable& TProperty::Table() {
    using P = TProperty;
    static const ole::Members<P> table{
        {.Name = "Value",
         .Id = 0,
         .Get = [](P& p, ole::Args&) -> ole::Variant { return p.Value; },
         .Put = [](P& p, const ole::Variant& v, ole::Args&) { p.Value = v.Value(); }},
        {.Name = "Name", .Id = 1, .Get = [](P& p, ole::Args&) -> ole::Variant { return p.Name; }},
    };
    return table;
}

TPropertySet::TPropertySet() : THostObject(Table()) {}

TProperty* TPropertySet::Find(std::string_view name) const {
    // The first property with the exact name is found; Set never adds a second one with the same
    // name.
    for (const auto& p : Items)
        if (p->Name == name) return p.Get();
    return nullptr;
}

void TPropertySet::Set(const std::string& name, const ole::Variant& value) {
    // Setting an existing name overwrites its value in place, so the set's order and count stay
    // the same.
    if (TProperty* p = Find(name))
        p->Value = value.Value();
    else
        Items.push_back(ole::Make<TProperty>(name, value.Value()));
}

ole::Variant TPropertySet::Get(std::string_view name) const {
    if (TProperty* p = Find(name)) return p->Value;
    // An unknown name fails rather than returning an empty value.
    HostFail("property '" + std::string(name) + "' not found");
}

const ole::MemberTable& TPropertySet::Table() {
    using S = TPropertySet;
    static const ole::Members<S> table{
        {.Name = "Item",
         .Id = 0,
         .Params = 1,
         .Get = [](S& s, ole::Args& a) -> ole::Variant {
             if (a[0].ValueType() == ole::VT_BSTR) {
                 TProperty* p = s.Find(a[0].ToText());
                 if (!p) HostFail("property '" + a[0].ToText() + "' not found");
                 // Item returns the property object itself, so putting its Value changes the set.
                 return AsDispatch(ole::ComPtr<TProperty>(p));
             }
             int i = a[0].ToInt();
             CheckIndex(i, s.Items.size());
             return AsDispatch(s.Items[static_cast<size_t>(i - 1)]);
         }},
        {.Name = "Count",
         .Id = 2,
         .Get = [](S& s, ole::Args&) -> ole::Variant { return static_cast<int>(s.Items.size()); }},
        {.Name = "Add",
         .Id = 3,
         .Params = 2,
         .Call = [](S& s, ole::Args& a) -> ole::Variant {
             // Add goes through Set, so adding a name that already exists overwrites its value.
             s.Set(a[0].ToText(), a[1]);
             return {};
         }},
    };
    return table;
}

} // namespace sim
