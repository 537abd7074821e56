/*
 * Implements both sides of late-bound calls. On the caller side, Dispatch resolves a name to a
 * dispatch id through GetIDsOfNames, copies the arguments and calls Invoke, turning any failure
 * status into a ComError. On the callee side, AutoObject answers those calls from a MemberTable:
 * the name lookup gives the member's id, and Invoke finds the member by id, checks the kind and
 * argument count, pads optional arguments and runs the member's body inside Protect, so exceptions
 * come back as a status with error info. MemberTable rejects duplicate ids and names at
 * construction, which its lookups depend on.
 */
#include "platform/automation/Dispatch.h"

#include "platform/automation/AutoObject.h"
#include "platform/base/Text.h"

#include <cstdint>
#include <cstring>

namespace ole {

std::string MemberRef::Describe() const {
    return FById ? "dispatch id " + std::to_string(FId) : "'" + std::string(FName) + "'";
}

Dispatch::Dispatch(const Variant& value) : FObject(value.ToDispatchOrNull()) {}

// A null object is E_POINTER naming the looked-up name; an unknown name throws the callee's status
// with the name quoted as context.
DispId Dispatch::IdOf(std::string_view name) const {
    if (!FObject)
        throw ComError(E_POINTER,
                       "Object reference is nothing (looking up '" + std::string(name) + "')");
    DispId id = DISPID_UNKNOWN;
    ClearErrorInfo();
    HRESULT hr = FObject->GetIDsOfNames(name, id);
    if (Failed(hr)) ThrowComError(hr, "'" + std::string(name) + "'");
    return id;
}

Variant Dispatch::Invoke(const MemberRef& member, std::uint16_t kind, const Variant* args,
                         size_t count) const {
    if (!FObject)
        throw ComError(E_POINTER,
                       "Object reference is nothing (calling " + member.Describe() + ")");
    // The name's lookup clears the error info before the call, as the call itself does.
    DispId id = member.Id();
    // A by-id reference is used as given, so an unknown id surfaces only as the Invoke status.
    if (member.ById())
        ClearErrorInfo();
    else
        id = IdOf(member.Name());
    // The callee takes a mutable vector and may resize it, so the caller's const arguments are
    // copied into one; with count 0 `args` is not read and may be null.
    std::vector<Variant> list;
    if (count != 0) list.assign(args, args + count);
    Variant result;
    // Puts ask for no result: the callee gets a null result pointer and the returned variant stays
    // empty.
    bool put = (kind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    HRESULT hr = FObject->Invoke(id, kind, list, put ? nullptr : &result);
    if (Failed(hr)) ThrowComError(hr, member.Describe());
    return result;
}

// --- Args, MemberTable ----------------------------------------------------

const Variant& Args::operator[](size_t i) const {
    // Index i counts from zero, the message from one: a missing third argument, i = 2, reads
    // "argument 3 was not passed".
    if (i >= FList.size())
        throw ComError(DISP_E_BADPARAMCOUNT, "Invalid number of parameters: argument " +
                                                 std::to_string(i + 1) + " was not passed");
    return FList[i].Value();
}

Variant& Args::Out(size_t i) {
    if (i >= FList.size())
        throw ComError(DISP_E_BADPARAMCOUNT, "Invalid number of parameters: argument " +
                                                 std::to_string(i + 1) + " was not passed");
    return FList[i].Target();
}

// Every pair is checked once, so construction is quadratic in the member count; the first clash of
// ids, or of names without regard to case, throws kv::Error naming the members.
MemberTable::MemberTable(std::vector<Member> members) : FMembers(std::move(members)) {
    for (size_t i = 0; i < FMembers.size(); ++i)
        for (size_t j = 0; j < i; ++j) {
            if (FMembers[i].Id == FMembers[j].Id)
                throw kv::Error("Member table: dispatch id " + std::to_string(FMembers[i].Id) +
                                " is used by '" + FMembers[j].Name + "' and '" + FMembers[i].Name +
                                "'");
            if (kv::SameText(FMembers[i].Name, FMembers[j].Name))
                throw kv::Error("Member table: the name '" + FMembers[i].Name + "' appears twice");
        }
}

namespace {

std::uint64_t Lade8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint32_t Lade4(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Two texts of the same length n are equal. Member names are short: up to 16
// characters they are compared in two overlapping words each, with no call.
bool GleicheZeichen(const char* a, const char* b, size_t n) {
    // Example: n = 11 compares bytes 0 to 7 and 3 to 10, which overlap and together cover all
    // eleven; n = 5 compares bytes 0 to 3 and 1 to 4. Longer than 16 goes to memcmp, and below 4
    // goes byte by byte, so n = 0 is equal.
    if (n >= 8) {
        if (n > 16) return std::memcmp(a, b, n) == 0;
        return Lade8(a) == Lade8(b) && Lade8(a + n - 8) == Lade8(b + n - 8);
    }
    if (n >= 4) return Lade4(a) == Lade4(b) && Lade4(a + n - 4) == Lade4(b + n - 4);
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Reached only when no exact match exists; returns the first member whose name matches without
// regard to case, or null.
[[gnu::noinline]] const Member* FindFolded(const std::vector<Member>& members,
                                           std::string_view name) {
    for (const Member& m : members)
        if (kv::SameText(m.Name, name)) return &m;
    return nullptr;
}

} // namespace

const Member* MemberTable::FindName(std::string_view name) const {
    // Callers nearly always spell the name as the table does. No two names of a
    // table are the same without regard to case, so an exact match is the one
    // the folding comparison would find, and costs no letter folding.
    for (const Member& m : FMembers)
        if (m.Name.size() == name.size() && GleicheZeichen(m.Name.data(), name.data(), name.size()))
            return &m;
    return FindFolded(FMembers, name);
}

// Ids are distinct, so at most one member matches.
const Member* MemberTable::FindId(DispId id) const {
    for (const Member& m : FMembers)
        if (m.Id == id) return &m;
    return nullptr;
}

// --- AutoObject -------------------------------------------------------------

AutoObject::AutoObject(const MemberTable& members, ModuleCounters* module)
    : FMembers(members), FModule(module) {
    // The module's object count rises for each live object and falls again in the destructor.
    if (FModule) ++FModule->Objects;
}

AutoObject::~AutoObject() {
    if (FModule) --FModule->Objects;
}

// Only IUnknown and IDispatch are offered; every other id yields null.
void* AutoObject::FindInterface(const Guid& iid) {
    if (iid == IUnknown::IID) return static_cast<IUnknown*>(this);
    if (iid == IDispatch::IID) return static_cast<IDispatch*>(this);
    return nullptr;
}

HRESULT AutoObject::QueryInterface(const Guid& iid, void** out) {
    if (!out) return E_POINTER;
    *out = FindInterface(iid);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

std::uint32_t AutoObject::AddRef() {
    return ++FRefs;
}

// Deletes the object when the count reaches zero; nothing may use the object after that return.
std::uint32_t AutoObject::Release() {
    std::uint32_t left = --FRefs;
    if (left == 0) delete this;
    return left;
}

// An unknown name sets id to DISPID_UNKNOWN as well as returning DISP_E_UNKNOWNNAME.
HRESULT AutoObject::GetIDsOfNames(std::string_view name, DispId& id) {
    const Member* m = FMembers.FindName(name);
    if (!m) {
        id = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    id = m->Id;
    return S_OK;
}

HRESULT AutoObject::Invoke(DispId id, std::uint16_t kind, std::vector<Variant>& args,
                           Variant* result) {
    const Member* m = FMembers.FindId(id);
    if (!m) return DISP_E_MEMBERNOTFOUND; // the caller names the member
    AddRef(); // the object outlives a member body that drops the last outside reference
    HRESULT hr = Protect([&] {
        auto countError = [&](int low, int high) {
            std::string range = low == high ? std::to_string(low)
                                            : std::to_string(low) + " to " + std::to_string(high);
            throw ComError(DISP_E_BADPARAMCOUNT, "Invalid number of parameters: '" + m->Name +
                                                     "' takes " + range + " argument(s), not " +
                                                     std::to_string(args.size()));
        };
        // Both put kinds take this path and reach the body as DISPATCH_PROPERTYPUT. A member with
        // Params index arguments needs Params + 1 arguments: with Params = 1, ("Item", 3, v)
        // passes index 3 and value v.
        if (kind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
            if (!m->Put)
                throw ComError(DISP_E_MEMBERNOTFOUND,
                               "Member not found: '" + m->Name + "' cannot be assigned");
            if (args.size() != static_cast<size_t>(m->Params) + 1)
                countError(m->Params + 1, m->Params + 1);
            Variant value = args.back().Value();
            std::vector<Variant> index(args.begin(), args.end() - 1);
            Args a(index);
            m->Run(*m, *this, DISPATCH_PROPERTYPUT, a, &value);
            return;
        }
        // A read asked as method-or-get prefers the getter and falls back to the method; a plain
        // method call on a member with only a getter reads it, and a plain get on a method-only
        // member calls it.
        int how = 0;
        if ((kind & DISPATCH_PROPERTYGET) && m->Get)
            how = DISPATCH_PROPERTYGET;
        else if ((kind & DISPATCH_METHOD) && m->Call)
            how = DISPATCH_METHOD;
        else if (kind & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))
            how = m->Get ? DISPATCH_PROPERTYGET : m->Call ? DISPATCH_METHOD : 0;
        if (!how)
            throw ComError(DISP_E_MEMBERNOTFOUND,
                           "Member not found: '" + m->Name + "' cannot be read or called");
        // With Params = 3 and Optional = 1, two or three arguments are accepted; any other count
        // is DISP_E_BADPARAMCOUNT with the range "2 to 3".
        size_t low = static_cast<size_t>(m->Params - m->Optional);
        if (args.size() < low || args.size() > static_cast<size_t>(m->Params))
            countError(m->Params - m->Optional, m->Params);
        // Left-out trailing optional arguments are filled with Missing, so the body always sees
        // Params arguments: two passed of three become (a, b, Missing).
        if (args.size() != static_cast<size_t>(m->Params))
            args.resize(static_cast<size_t>(m->Params), Variant(Missing));
        Args a(args);
        // A body that throws leaves the result as it was.
        if (result == nullptr)
            m->Run(*m, *this, how, a, nullptr);
        else
            *result = m->Run(*m, *this, how, a, nullptr);
    });
    // The failure text is set again as error info, with ErrorSource() as its source when the
    // thrower left none; if nothing could be taken, empty info is set.
    if (Failed(hr)) {
        ErrorInfo info;
        if (TakeErrorInfo(info) && info.Source.empty()) info.Source = ErrorSource();
        SetErrorInfo(info.Description, info.Source);
    }
    // Drops the reference taken above; this may delete the object, so nothing touches it after
    // this line.
    Release();
    return hr;
}

} // namespace ole
