#pragma once
// The per-module half of an in-process server, compiled into each add-in
// module (header-only, so every module has its own class list and counts).
//
// In one source file of the module:
//
//     #include "platform/automation/Server.h"
//     static const ole::TypeLibInfo Library{
//         ole::Guid("{46EFD722-9748-4391-887C-F14188421B25}"), "KVViewerTools", 1, 0,
//         "KVViewerTools Bibliothek"};
//     static ole::ClassRegistration KVManagerClass{{
//         .Clsid = ole::Guid("{1EED3DD9-3599-4655-BE98-FEEE2AB31E0D}"),
//         .ProgId = "KVViewerTools.KVManager",
//         .Description = "KVManager Objekt",
//         .Threading = ole::ThreadingModel::Apartment,
//         .Library = &Library,
//         .Create = [] { return ole::ComPtr<ole::IUnknown>(ole::Make<TKVManager>()); }}};
//     OLE_SERVER_MODULE()
//
// ClassRegistration objects register their class factories when the module is
// loaded, before any creation request. OLE_SERVER_MODULE() (exactly once per
// module) defines ole::ThisModule() and the four exported entry points
// DllRegisterServer, DllUnregisterServer, DllGetClassObject, DllCanUnloadNow.
// Objects of the module derive from ole::ModuleObject so that DllCanUnloadNow
// sees them.
#include "platform/automation/ComServer.h"

#include <vector>

namespace ole {

class ModuleServer {
public:
    ModuleCounters Counters;
    std::vector<const ClassInfo*> Classes;

    void Add(const ClassInfo* info) { Classes.push_back(info); }

    HRESULT GetClassObject(const Guid& clsid, const Guid& iid, void** out) {
        return Protect([&] {
            if (!out) ThrowComError(E_POINTER);
            *out = nullptr;
            for (const ClassInfo* info : Classes)
                if (info->Clsid == clsid) {
                    ComPtr<IClassFactory> factory = MakeClassFactory(info->Create, &Counters);
                    HRESULT hr = factory->QueryInterface(iid, out);
                    if (Failed(hr)) ThrowComError(hr);
                    return;
                }
            ThrowComError(CLASS_E_CLASSNOTAVAILABLE, clsid.ToString());
        });
    }
    HRESULT CanUnloadNow() const {
        return Counters.Objects == 0 && Counters.Locks == 0 ? S_OK : S_FALSE;
    }
    HRESULT Register() {
        return Protect([&] { RegisterClasses(ModulePathOf(this), Classes); });
    }
    HRESULT Unregister() {
        return Protect([&] { UnregisterClasses(Classes); });
    }
};

// The server of the module this code is compiled into (defined by OLE_SERVER_MODULE).
ModuleServer& ThisModule();

// Registers a class of this module at load time; keep it as a static object.
class ClassRegistration {
public:
    explicit ClassRegistration(ClassInfo info) : FInfo(std::move(info)) {
        ThisModule().Add(&FInfo);
    }
    ClassRegistration(const ClassRegistration&) = delete;
    ClassRegistration& operator=(const ClassRegistration&) = delete;
    const ClassInfo& Info() const { return FInfo; }

private:
    ClassInfo FInfo;
};

// The base of the module's automation objects: an AutoObject counted as live
// in this module.
class ModuleObject : public AutoObject {
public:
    explicit ModuleObject(const MemberTable& members)
        : AutoObject(members, &ThisModule().Counters) {}
};

} // namespace ole

#define OLE_SERVER_EXPORT extern "C" __attribute__((visibility("default")))

#define OLE_SERVER_MODULE()                                                                        \
    ole::ModuleServer& ole::ThisModule() {                                                         \
        static ole::ModuleServer server;                                                           \
        return server;                                                                             \
    }                                                                                              \
    OLE_SERVER_EXPORT ole::HRESULT DllGetClassObject(const ole::Guid& clsid, const ole::Guid& iid, \
                                                     void** out) {                                 \
        return ole::ThisModule().GetClassObject(clsid, iid, out);                                  \
    }                                                                                              \
    OLE_SERVER_EXPORT ole::HRESULT DllCanUnloadNow() {                                             \
        return ole::ThisModule().CanUnloadNow();                                                   \
    }                                                                                              \
    OLE_SERVER_EXPORT ole::HRESULT DllRegisterServer() {                                           \
        return ole::ThisModule().Register();                                                       \
    }                                                                                              \
    OLE_SERVER_EXPORT ole::HRESULT DllUnregisterServer() {                                         \
        return ole::ThisModule().Unregister();                                                     \
    }
