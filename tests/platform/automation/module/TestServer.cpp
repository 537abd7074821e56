// KVTestServer: a tiny in-process server built as a real module, with the
// same machinery the add-ins use.
#include "tests/platform/automation/module/TestServer.h"

#include "platform/automation/SafeArray.h"
#include "platform/automation/Server.h"

namespace {

using namespace ole;

// TThing offers the same object twice: early-bound through the IThing methods and late-bound
// through the member table, and both routes read and write the one FTitle field, so a Title set by
// name is what GetTitle returns.
class TThing : public ModuleObject, public testserver::IThing {
public:
    // The member table is a function-local static, built on the first construction and then shared
    // by every TThing.
    TThing() : ModuleObject(Table()) {}

    HRESULT GetTitle(std::string& value) override {
        value = FTitle;
        return S_OK;
    }
    HRESULT Fail() override {
        // The lambda always throws, so Fail hands back whatever result Protect makes of that
        // kv::Error.
        return Protect([] { throw kv::Error("Keine Geometrie gefunden!"); });
    }

protected:
    // The static_cast matters because TThing has two bases: the IThing pointer need not equal
    // this, and only the cast gives the right address. Every other IID goes on to ModuleObject.
    void* FindInterface(const Guid& iid) override {
        if (iid == testserver::IThing::IID) return static_cast<testserver::IThing*>(this);
        return ModuleObject::FindInterface(iid);
    }

private:
    static const MemberTable& Table() {
        // Each entry binds a name and dispatch id to lambdas that take the object itself. Get and
        // Put make a property, and Call makes a method with Params arguments, the last Optional of
        // them optional.
        static const Members<TThing> table{
            {.Name = "Title",
             .Id = 1,
             .Get = [](TThing& t, Args&) -> Variant { return t.FTitle; },
             .Put = [](TThing& t, const Variant& v, Args&) { t.FTitle = v.ToText(); }},
            // Add(a, [b = 10])
            {.Name = "Add",
             .Id = 2,
             .Params = 2,
             .Optional = 1,
             .Call = [](TThing&, Args& a) -> Variant {
                 // a[0] is required, and a[1] falls back to 10: Add(5) gives 15, Add(5, 2) gives
                 // 7.
                 return a[0].ToInt() + (a.Has(1) ? a[1].ToInt() : 10);
             }},
            {.Name = "Fail",
             .Id = 3,
             .Call = [](TThing&, Args&) -> Variant {
                 throw kv::Error("Keine Geometrie gefunden!");
             }},
            // FillNames(count: by reference, names: by reference): names becomes an
            // array of texts, count its length.
            {.Name = "FillNames",
             .Id = 4,
             .Params = 2,
             .Call = [](TThing&, Args& a) -> Variant {
                 SafeArray names = SafeArray::Variants(3);
                 names.Put(0, "GST");
                 names.Put(1, "KG");
                 names.Put(2, "Widmung");
                 // Count is read before the move below, because after the move the array in names
                 // can no longer be relied on.
                 a.Out(0) = names.Count();
                 a.Out(1) = std::move(names);
                 // The results travel only through the two by-reference arguments, so the return
                 // value is empty.
                 return {};
             }},
            // Create(progId): an object made by ProgID from inside this module.
            {.Name = "Create",
             .Id = 5,
             .Params = 1,
             .Call = [](TThing&, Args& a) -> Variant { return CreateOleObject(a[0].ToText()); }},
            {.Name = "Font",
             .Id = 6,
             .Get = [](TThing& t, Args&) -> Variant { return t.FFont; },
             .Put = [](TThing& t, const Variant& v, Args&) { t.FFont = v.ToDispatchOrNull(); }},
        };
        return table;
    }

    // "Thing" is what GetTitle and the Title property report until a Put replaces it.
    std::string FTitle = "Thing";
    ComPtr<IDispatch> FFont;
};

// TPlain has only a read-only Kind property and no typed interface, so FindInterface stays with
// the ModuleObject version.
class TPlain : public ModuleObject {
public:
    TPlain() : ModuleObject(Table()) {}

private:
    static const MemberTable& Table() {
        static const Members<TPlain> table{
            {.Name = "Kind", .Id = 1, .Get = [](TPlain&, Args&) -> Variant { return "Plain"; }},
        };
        return table;
    }
};

// Both class registrations point at this one type library, version 1.0.
const TypeLibInfo Library{testserver::LIBID, "KVTestServer", 1, 0, "KVTestServer Bibliothek"};

// Create makes a fresh TThing for each activation. The class is registered with apartment
// threading, while Plain below uses ThreadingModel::None.
ClassRegistration ThingClass{{
    .Clsid = testserver::CLSID_Thing,
    .ProgId = testserver::PROGID_Thing,
    .Description = "Thing Objekt",
    .Threading = ThreadingModel::Apartment,
    .Library = &Library,
    .Create = [] { return ComPtr<IUnknown>(Make<TThing>()); },
}};

ClassRegistration PlainClass{{
    .Clsid = testserver::CLSID_Plain,
    .ProgId = testserver::PROGID_Plain,
    .Description = "Plain Objekt",
    .Threading = ThreadingModel::None,
    .Library = &Library,
    .Create = [] { return ComPtr<IUnknown>(Make<TPlain>()); },
}};

} // namespace

OLE_SERVER_MODULE()
