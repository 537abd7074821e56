#pragma once
// Classes, class factories and in-process server modules: the process-wide
// half (in kvplatform). The per-module half, which every add-in module compiles
// in, is Server.h.
//
// Creating an object:
//     ole::Dispatch lm = ole::CreateOleObject("KVLegendManager.LegendManager");
//     ole::ComPtr<ole::IUnknown> o = ole::CreateInstance(clsid);
// Both read the registry stand-in (HKEY_CLASSES_ROOT\<ProgID>\CLSID and
// HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32), load the module with dlopen
// (one handle per path, kept for the life of the process) and ask its class
// factory. Classes registered in-process with RegisterClassObject come first.
// An unknown ProgID or class is ComError REGDB_E_CLASSNOTREG, "Class not
// registered" naming it.
//
// Registering a module (what regsvr32 does): ole::RegisterServerModule(path)
// loads it and calls its DllRegisterServer; UnregisterServerModule(path) calls
// DllUnregisterServer.
#include "platform/automation/AutoObject.h"

#include <functional>
#include <string>
#include <vector>

namespace ole {

class IClassFactory : public virtual IUnknown {
public:
    static constexpr Guid IID{"{00000001-0000-0000-C000-000000000046}"};
    // A new object's interface `iid`; aggregation (`outer` not null) is refused
    // with CLASS_E_NOAGGREGATION.
    virtual HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** out) = 0;
    virtual HRESULT LockServer(bool lock) = 0;
};

// A class factory calling `create` for each new object. `module` (optional)
// receives the factory's server locks.
ComPtr<IClassFactory> MakeClassFactory(std::function<ComPtr<IUnknown>()> create,
                                       ModuleCounters* module = nullptr);

// Process-wide class objects (what CoRegisterClassObject does), found before
// the registry. Returns a cookie for RevokeClassObject.
int RegisterClassObject(const Guid& clsid, ComPtr<IClassFactory> factory);
void RevokeClassObject(int cookie);

// The class id registered for a ProgID (REGDB_E_CLASSNOTREG when unknown).
Guid ClsidFromProgId(const std::string& progId);
// The class factory of a class (in-process table, then registry and module).
ComPtr<IClassFactory> GetClassObject(const Guid& clsid);
ComPtr<IUnknown> CreateInstance(const Guid& clsid);
// By ProgID or by "{class id}" text, as a dispatch reference.
ComPtr<IDispatch> CreateOleObject(const std::string& progIdOrClsid);

enum class ThreadingModel { None, Apartment, Free, Both };

struct TypeLibInfo {
    Guid LibId;
    std::string Name;
    int Major = 1;
    int Minor = 0;
    std::string HelpString;
};

struct ClassInfo {
    Guid Clsid;
    std::string ProgId;      // "Library.Class"
    std::string Description; // help string of the class
    ThreadingModel Threading = ThreadingModel::Apartment;
    const TypeLibInfo* Library = nullptr;
    std::function<ComPtr<IUnknown>()> Create;
};

// Writes, respectively removes, the registry entries of a module's classes and
// type libraries (Server.h calls these from DllRegisterServer/DllUnregisterServer):
//   HKCR\CLSID\{clsid}                 (default) = description
//       \InprocServer32                (default) = module path, ThreadingModel
//       \ProgID, \TypeLib, \Version    (default) = ProgID, {libid}, "1.0"
//   HKCR\<ProgID>                      (default) = description
//       \CLSID                         (default) = {clsid}
//   HKCR\TypeLib\{libid}\1.0           (default) = help string
//       \0\win32                       (default) = module path
//       \FLAGS, \HELPDIR
void RegisterClasses(const std::string& modulePath, const std::vector<const ClassInfo*>& classes);
void UnregisterClasses(const std::vector<const ClassInfo*>& classes);

// The path of the loaded module that contains `address` (dladdr).
std::string ModulePathOf(const void* address);

// Loads a module (once per path) and calls its DllRegisterServer or
// DllUnregisterServer; ComError with the module's error info on failure.
void RegisterServerModule(const std::string& path);
void UnregisterServerModule(const std::string& path);
// Asks a loaded module's DllCanUnloadNow (true: no live objects, no locks).
// Modules stay loaded either way; false when the path was never loaded.
bool ModuleCanUnloadNow(const std::string& path);

} // namespace ole
