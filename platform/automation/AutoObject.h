#pragma once
// ole::AutoObject: the base of every automation object of our own. It counts
// references, answers QueryInterface for IUnknown, IDispatch and whatever the
// object adds, and dispatches by name and by id from ONE member table, so the
// two lookups always agree.
//
//     class TThing : public ole::AutoObject, public IThing {   // IThing: typed, optional
//     public:
//         TThing() : AutoObject(Table()) {}
//         static const ole::MemberTable& Table() {
//             static const ole::Members<TThing> table{
//                 {.Name = "Title", .Id = 1,
//                  .Get = [](TThing& t, ole::Args&) -> ole::Variant { return t.FTitle; },
//                  .Put = [](TThing& t, const ole::Variant& v, ole::Args&) { t.FTitle = v.ToText();
//                  }},
//                 {.Name = "Item", .Id = 2, .Params = 1,          // indexed property Item(i)
//                  .Get = [](TThing& t, ole::Args& a) -> ole::Variant { return
//                  t.Item(a[0].ToInt()); }},
//                 {.Name = "Append", .Id = 3, .Params = 3, .Optional = 2,
//                  .Call = [](TThing& t, ole::Args& a) -> ole::Variant {
//                      t.Append(a[0], a.Has(1) ? a[1].ToInt() : 0); return {}; }},
//             };
//             return table;
//         }
//         void* FindInterface(const ole::Guid& iid) override {   // only with typed interfaces
//             if (iid == IThing::IID) return static_cast<IThing*>(this);
//             return AutoObject::FindInterface(iid);
//         }
//     private:
//         std::string FTitle;
//     };
//     ole::ComPtr<TThing> thing = ole::Make<TThing>();
//
// A member body may throw: Invoke turns the exception into the failure status
// with its text as error info (ole::Protect). Argument counts are checked
// before a body runs: a method or getter takes Params - Optional .. Params
// arguments (left-out trailing ones arrive as ole::Missing), a put takes
// Params index arguments plus the value. PUTREF goes to Put as well.
//
// Objects of an add-in module derive from ole::ModuleObject (Server.h) instead,
// which also keeps the module's live-object count for DllCanUnloadNow.
#include "platform/automation/Dispatch.h"

#include <atomic>
#include <initializer_list>
#include <vector>

namespace ole {

// The arguments of one call, as a member body sees them.
class Args {
public:
    explicit Args(std::vector<Variant>& list) : FList(list) {}
    size_t Count() const { return FList.size(); }
    // The value of argument i (through a by-reference argument).
    const Variant& operator[](size_t i) const;
    // The variable behind argument i, for an out parameter (writes through a
    // by-reference argument).
    Variant& Out(size_t i);
    // Argument i was given (present and not ole::Missing).
    bool Has(size_t i) const { return i < FList.size() && !FList[i].IsMissing(); }

private:
    std::vector<Variant>& FList;
};

class AutoObject;

// One member in type-erased form; see Members<T> for the typed way to write it.
struct Member {
    using Fn = void (*)();
    // Runs the member `m` on `self`: kind is DISPATCH_METHOD, _PROPERTYGET or _PROPERTYPUT.
    using Trampoline = Variant (*)(const Member& m, AutoObject& self, int kind, Args& args,
                                   const Variant* value);
    std::string Name;
    DispId Id = 0;
    int Params = 0;
    int Optional = 0;
    Fn Get = nullptr;
    Fn Put = nullptr;
    Fn Call = nullptr;
    Trampoline Run = nullptr;
};

class MemberTable {
public:
    // Throws kv::Error on a duplicate name or id (a programming error, found at first use).
    explicit MemberTable(std::vector<Member> members);
    const Member* FindName(std::string_view name) const; // without regard to letter case
    const Member* FindId(DispId id) const;
    const std::vector<Member>& All() const { return FMembers; }

private:
    std::vector<Member> FMembers;
};

// A member written against the implementing class T.
template <class T> struct MemberOf {
    const char* Name = "";
    DispId Id = 0;
    int Params = 0;   // arguments of a method/getter, index arguments of a property
    int Optional = 0; // how many trailing ones may be left out
    Variant (*Get)(T&, Args&) = nullptr;
    void (*Put)(T&, const Variant& value, Args& index) = nullptr;
    Variant (*Call)(T&, Args&) = nullptr;
};

template <class T> class Members : public MemberTable {
public:
    Members(std::initializer_list<MemberOf<T>> list) : MemberTable(Convert(list)) {}

private:
    static Variant Run(const Member& m, AutoObject& self, int kind, Args& args,
                       const Variant* value) {
        T& obj = static_cast<T&>(self);
        if (kind == DISPATCH_PROPERTYPUT) {
            reinterpret_cast<void (*)(T&, const Variant&, Args&)>(m.Put)(obj, *value, args);
            return {};
        }
        auto fn =
            reinterpret_cast<Variant (*)(T&, Args&)>(kind == DISPATCH_METHOD ? m.Call : m.Get);
        return fn(obj, args);
    }
    static std::vector<Member> Convert(std::initializer_list<MemberOf<T>> list) {
        std::vector<Member> out;
        out.reserve(list.size());
        for (const MemberOf<T>& m : list)
            out.push_back(Member{
                m.Name, m.Id, m.Params, m.Optional, reinterpret_cast<Member::Fn>(m.Get),
                reinterpret_cast<Member::Fn>(m.Put), reinterpret_cast<Member::Fn>(m.Call), &Run});
        return out;
    }
};

// Counts of a module's live objects and server locks (see Server.h).
struct ModuleCounters {
    std::atomic<long> Objects{0};
    std::atomic<long> Locks{0};
};

// An automation object belongs to the thread that made it and is used there only, as an
// apartment object is: its reference count is a plain one, without the locked instruction
// an atomic count costs on every AddRef and Release. Objects handed between threads go
// with the thread's work (made before a thread starts, joined before it is used again),
// never used by two threads at once.
class AutoObject : public virtual IDispatch {
public:
    // `members` must outlive the object (a function-local static table does);
    // `module`, when given, counts this object as live in its module.
    explicit AutoObject(const MemberTable& members, ModuleCounters* module = nullptr);
    AutoObject(const AutoObject&) = delete;
    AutoObject& operator=(const AutoObject&) = delete;

    HRESULT QueryInterface(const Guid& iid, void** out) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    HRESULT GetIDsOfNames(std::string_view name, DispId& id) override;
    HRESULT Invoke(DispId id, std::uint16_t kind, std::vector<Variant>& args,
                   Variant* result) override;

    std::uint32_t RefCount() const { return FRefs; }

protected:
    ~AutoObject() override;
    // The object's interface `iid` (not yet AddRef'ed), or null. Override to add
    // typed interfaces; end with `return AutoObject::FindInterface(iid);`.
    virtual void* FindInterface(const Guid& iid);
    // The source named in the error info that a failing member leaves ("GeoMedia");
    // empty: none.
    virtual std::string ErrorSource() const { return {}; }

private:
    const MemberTable& FMembers;
    ModuleCounters* FModule;
    std::uint32_t FRefs = 0;
};

} // namespace ole
