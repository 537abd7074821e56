/*
 * Provides the shared host pieces. HostFail throws an E_FAIL automation error with the source
 * "GeoMedia". THostObject answers the private identity so that HostImpl can recover it.
 * TCollection keeps a 1-based list that is looked up by index or by an element's "Name", and its
 * member table maps Item, Count and Append onto these methods.
 */
#include "simhost/HostObject.h"

namespace sim {

void HostFail(const std::string& text) {
    throw ole::ComError(ole::E_FAIL, text, "GeoMedia");
}

void* THostObject::FindInterface(const ole::Guid& iid) {
    // Returns the THostObject base itself, which HostImpl then casts down to the class it wants.
    if (iid == HostImplId) return static_cast<THostObject*>(this);
    return AutoObject::FindInterface(iid);
}

ole::IUnknown* UnknownOf(const ole::Variant& v) {
    // Nothing and a missing optional argument both give null instead of reaching ToUnknown.
    if (v.IsNothing() || v.IsMissing()) return nullptr;
    return v.ToUnknown().Get();
}

TCollection::TCollection() : THostObject(Table()) {}

TCollection::TCollection(std::vector<ole::ComPtr<ole::IDispatch>> items)
    : THostObject(Table()), FItems(std::move(items)) {}

void TCollection::Insert(size_t position, ole::ComPtr<ole::IDispatch> item) {
    // Positions past the end are clamped, so Insert appends instead of failing; Remove likewise
    // ignores positions out of range.
    if (position > FItems.size()) position = FItems.size();
    FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
}

void TCollection::Remove(size_t position) {
    if (position < FItems.size())
        FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(position));
}

const ole::ComPtr<ole::IDispatch>& TCollection::At(int index) const {
    // Both 0 and Count()+1 fail; with 3 items, index 4 gives "index 4 out of range (1..3)".
    if (index < 1 || index > Count())
        HostFail("index " + std::to_string(index) + " out of range (1.." + std::to_string(Count()) +
                 ")");
    return FItems[static_cast<size_t>(index - 1)];
}

ole::ComPtr<ole::IDispatch> TCollection::Lookup(const ole::Variant& index) const {
    // Only a string selects by name, and the first item whose Name matches exactly wins. Every
    // other variant is converted to an integer index.
    if (index.ValueType() == ole::VT_BSTR) {
        std::string name = index.ToText();
        for (const auto& item : FItems)
            if (ole::Dispatch(item).Get("Name").ToText() == name) return item;
        HostFail("item '" + name + "' not found");
    }
    return At(index.ToInt());
}

const ole::MemberTable& TCollection::Table() {
    static const ole::Members<TCollection> table{
        {.Name = "Item",
         .Id = 0,
         .Params = 1,
         .Get = [](TCollection& c, ole::Args& a) -> ole::Variant { return c.Lookup(a[0]); }},
        {.Name = "Count",
         .Id = 2,
         .Get = [](TCollection& c, ole::Args&) -> ole::Variant { return c.Count(); }},
        {.Name = "Append",
         .Id = 3,
         .Params = 3,
         .Optional = 2,
         .Call = [](TCollection& c, ole::Args& a) -> ole::Variant {
             if (!c.Appendable) HostFail("items cannot be appended to this collection");
             ole::ComPtr<ole::IDispatch> item = a[0].ToDispatch();
             // The second argument inserts before a 1-based position (1..Count+1, where Count+1
             // means the end). The third inserts after one (0..Count, where 0 means the front),
             // and the second wins when both are given. With 3 items, before=2 and after=1 both
             // insert at index 1.
             if (a.Has(1)) {
                 int before = a[1].ToInt();
                 if (before < 1 || before > c.Count() + 1)
                     HostFail("position " + std::to_string(before) + " out of range (1.." +
                              std::to_string(c.Count() + 1) + ")");
                 c.Insert(static_cast<size_t>(before - 1), item);
             } else if (a.Has(2)) {
                 int after = a[2].ToInt();
                 if (after < 0 || after > c.Count())
                     HostFail("position " + std::to_string(after) + " out of range (0.." +
                              std::to_string(c.Count()) + ")");
                 c.Insert(static_cast<size_t>(after), item);
             } else {
                 c.Add(item);
             }
             return {};
         }},
    };
    return table;
}

} // namespace sim
