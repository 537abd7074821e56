#pragma once
// Common ground of the stand-in host's automation objects: the base class,
// failures with host texts, 1-based collections, and the way the host finds
// its own implementation behind an interface pointer handed back to it.
#include "platform/automation/AutoObject.h"
#include "platform/automation/SafeArray.h"

#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace sim {

// Throws the automation error of a failing host call with its text.
[[noreturn]] void HostFail(const std::string& text);

class THostObject : public ole::AutoObject {
public:
    using AutoObject::AutoObject;

protected:
    std::string ErrorSource() const override { return "GeoMedia"; }
    // Answers the private identity below; overrides end with THostObject::FindInterface.
    void* FindInterface(const ole::Guid& iid) override;
};

// Every object of ours answers this private identity, so that the host can take
// its own objects back (a geometry handed to the edit service, a recordset to a
// pipe) and refuse foreign ones with a clear text.
inline constexpr ole::Guid HostImplId{"{37665F63-7D17-4B28-BB96-A98855F607F4}"};

// The object of ours of class T behind `object`, or null when it is none.
template <class T> T* HostImpl(ole::IUnknown* object) {
    if (!object) return nullptr;
    void* p = nullptr;
    if (ole::Failed(object->QueryInterface(HostImplId, &p)) || !p) return nullptr;
    auto* base = static_cast<THostObject*>(p);
    base->Release(); // the caller holds its own reference to `object`
    if constexpr (std::is_same_v<T, THostObject>) {
        return base;
    } else {
        // Nearly always the object is of class T itself: that needs no walk through the
        // class graph (the interfaces' shared virtual base makes dynamic_cast a slow one).
        if (typeid(*base) == typeid(T)) return static_cast<T*>(base);
        return dynamic_cast<T*>(base);
    }
}
// As HostImpl, but fails with "<what> is not an object of this host".
template <class T> T* RequireHostImpl(ole::IUnknown* object, std::string_view what) {
    if (!object) HostFail(std::string(what) + " is nothing");
    T* impl = HostImpl<T>(object);
    if (!impl) HostFail(std::string(what) + " is not an object of this host");
    return impl;
}
ole::IUnknown* UnknownOf(const ole::Variant& v); // null for nothing

// A member's object result: the object's dispatch reference, or nothing.
template <class T> ole::Variant Disp(const ole::ComPtr<T>& p) {
    if (!p) return ole::Nothing;
    return ole::Variant(static_cast<ole::IDispatch*>(p.Get()));
}

// A host collection: "Count" (dispatch id 2) and "Item" (id 0, 1-based, or by
// the "Name" of an element, compared exactly); an appendable one also takes
// "Append"(item, [position before which to insert]).
class TCollection : public THostObject {
public:
    TCollection();
    bool Appendable = false;
    explicit TCollection(std::vector<ole::ComPtr<ole::IDispatch>> items);
    void Add(ole::ComPtr<ole::IDispatch> item) { FItems.push_back(std::move(item)); }
    void Insert(size_t position, ole::ComPtr<ole::IDispatch> item);
    void Remove(size_t position);
    void Clear() { FItems.clear(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    // 1-based; fails with "index N out of range (1..Count)".
    const ole::ComPtr<ole::IDispatch>& At(int index) const;
    ole::ComPtr<ole::IDispatch> Lookup(const ole::Variant& index) const;
    const std::vector<ole::ComPtr<ole::IDispatch>>& Items() const { return FItems; }

    static const ole::MemberTable& Table();

private:
    std::vector<ole::ComPtr<ole::IDispatch>> FItems;
};

} // namespace sim
