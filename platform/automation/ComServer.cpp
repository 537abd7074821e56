/*
 * Resolves class ids to class factories and objects, and writes or removes their registry entries.
 * One process-wide Runtime, created on first use and guarded by a single mutex, holds the dlopen
 * handles by path and the classes registered in-process. GetClassObject looks in that table first,
 * then at the built-in font class, then at the registry's InprocServer32 path, whose module is
 * loaded through LoadModule and asked through its DllGetClassObject export. CreateInstance and
 * CreateOleObject build on GetClassObject, and ClsidFromProgId maps a ProgID to a class id first.
 * Calls into a module clear the thread's error info beforehand, so Check reports only what that
 * call left.
 */
#include "platform/automation/ComServer.h"

#include "platform/automation/Font.h"
#include "platform/registry/Registry.h"

#include "platform/base/Text.h"

#include <map>
#include <mutex>

#include <dlfcn.h>

namespace ole {

namespace {

// A reference-counted class factory around a creation function; it offers only IUnknown and
// IClassFactory.
class ClassFactory : public IClassFactory {
public:
    ClassFactory(std::function<ComPtr<IUnknown>()> create, ModuleCounters* module)
        : FCreate(std::move(create)), FModule(module) {}

    HRESULT QueryInterface(const Guid& iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Either interface id yields this same object, cast to the interface asked for; any other
        // id leaves *out null and returns E_NOINTERFACE.
        if (iid == IUnknown::IID)
            *out = static_cast<IUnknown*>(this);
        else if (iid == IClassFactory::IID)
            *out = static_cast<IClassFactory*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return ++FRefs; }
    // The count is atomic; when Release brings it to zero the factory deletes itself, so nothing
    // may touch it after that return.
    std::uint32_t Release() override {
        std::uint32_t left = --FRefs;
        if (left == 0) delete this;
        return left;
    }
    HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Aggregation is refused before the creation function runs, so no object is made.
        if (outer) return CLASS_E_NOAGGREGATION;
        // Any exception from the creation function or the interface lookup becomes the returned
        // status, with its text as the thread's error info; a ComError keeps its code, so a failed
        // QueryInterface reports that code with the asked iid as context.
        return Protect([&] {
            ComPtr<IUnknown> object = FCreate();
            if (!object) ThrowComError(E_FAIL, "the class made no object");
            HRESULT hr = object->QueryInterface(iid, out);
            if (Failed(hr)) ThrowComError(hr, iid.ToString());
        });
    }
    // Locks are counted only when module counters were given; an unlock with the count already at
    // zero is ignored, so it never goes below zero, and without counters the call still succeeds.
    HRESULT LockServer(bool lock) override {
        if (FModule) {
            if (lock)
                ++FModule->Locks;
            else if (FModule->Locks > 0)
                --FModule->Locks;
        }
        return S_OK;
    }

private:
    std::function<ComPtr<IUnknown>()> FCreate;
    ModuleCounters* FModule;
    std::atomic<std::uint32_t> FRefs{0};
};

using GetClassObjectFn = HRESULT (*)(const Guid&, const Guid&, void**);
using PlainFn = HRESULT (*)();

// The state shared by every function here; Lock guards both Modules and Local.
struct Runtime {
    std::mutex Lock;
    std::map<std::string, void*> Modules; // path -> dlopen handle
    struct LocalClass {
        int Cookie;
        Guid Clsid;
        ComPtr<IClassFactory> Factory;
    };
    // Kept in registration order; lookups return the first entry with a matching class id, so a
    // later registration of the same id is found only once the earlier one is revoked.
    std::vector<LocalClass> Local;
    int NextCookie = 1;
};

Runtime& TheRuntime() {
    static Runtime* runtime = new Runtime; // never destroyed: modules stay loaded
    return *runtime;
}

// The cache is keyed by the exact path text, so two spellings of one file are cached separately.
// The lock is held across dlopen, so concurrent first loads of one path make one entry.
void* LoadModule(const std::string& path) {
    Runtime& rt = TheRuntime();
    std::lock_guard lock(rt.Lock);
    auto it = rt.Modules.find(path);
    if (it != rt.Modules.end()) return it->second;
    // RTLD_NOW resolves every symbol at load, so a module with an unresolved reference fails here
    // rather than at a later call; RTLD_LOCAL keeps its symbols from serving other modules.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror is read at once because it describes only the most recent failure.
        const char* why = ::dlerror();
        throw ComError(CO_E_DLLNOTFOUND,
                       "Cannot load the module '" + path + "': " + (why ? why : "unknown reason"));
    }
    // Only a successful load is cached, so a failed path is tried again on the next call.
    rt.Modules[path] = handle;
    return handle;
}

void* EntryPoint(void* module, const std::string& path, const char* name) {
    void* fn = ::dlsym(module, name);
    if (!fn)
        throw ComError(CO_E_ERRORINDLL,
                       "The module '" + path + "' does not export " + std::string(name));
    return fn;
}

std::string ThreadingText(ThreadingModel model) {
    switch (model) {
    case ThreadingModel::Apartment: return "Apartment";
    case ThreadingModel::Free: return "Free";
    case ThreadingModel::Both: return "Both";
    default: return {};
    }
}

// Major 2 and Minor 5 give "2.5"; the same text names the version key when registering and when
// unregistering.
std::string VersionText(const TypeLibInfo& lib) {
    return std::to_string(lib.Major) + "." + std::to_string(lib.Minor);
}

[[noreturn]] void NotRegistered(const std::string& what) {
    throw ComError(REGDB_E_CLASSNOTREG, "Class not registered: " + what);
}

} // namespace

ComPtr<IClassFactory> MakeClassFactory(std::function<ComPtr<IUnknown>()> create,
                                       ModuleCounters* module) {
    return ComPtr<IClassFactory>(new ClassFactory(std::move(create), module));
}

int RegisterClassObject(const Guid& clsid, ComPtr<IClassFactory> factory) {
    Runtime& rt = TheRuntime();
    std::lock_guard lock(rt.Lock);
    int cookie = rt.NextCookie++;
    rt.Local.push_back({cookie, clsid, std::move(factory)});
    return cookie;
}

// An unknown or already revoked cookie changes nothing; only the first matching entry is removed.
void RevokeClassObject(int cookie) {
    ComPtr<IClassFactory> released; // released outside the lock
    Runtime& rt = TheRuntime();
    std::lock_guard lock(rt.Lock);
    for (auto it = rt.Local.begin(); it != rt.Local.end(); ++it)
        if (it->Cookie == cookie) {
            released = std::move(it->Factory);
            rt.Local.erase(it);
            break;
        }
}

Guid ClsidFromProgId(const std::string& progId) {
    // The font class answers to "StdFont" in any letter case, without a registry lookup.
    if (kv::SameText(progId, "StdFont")) return CLSID_StdFont;
    // A backslash would make the key path below reach a different key, so such text is refused as
    // not registered.
    if (progId.empty() || progId.find('\\') != std::string::npos)
        NotRegistered("'" + progId + "' is no ProgID");
    std::optional<reg::Key> key = reg::Key::Open(reg::Hive::ClassesRoot, progId + "\\CLSID");
    // Only a text default value counts; a missing key, missing value or value of another kind is
    // reported as not registered.
    if (!key || key->KindOf("") != reg::ValueKind::Text) NotRegistered("'" + progId + "'");
    std::string text = key->ReadString("");
    Guid clsid;
    if (!Guid::TryParse(text, clsid))
        NotRegistered("'" + progId + "' names the malformed class id '" + text + "'");
    return clsid;
}

ComPtr<IClassFactory> GetClassObject(const Guid& clsid) {
    {
        Runtime& rt = TheRuntime();
        std::lock_guard lock(rt.Lock);
        // In-process registrations win over the built-in font class and over the registry.
        for (const auto& local : rt.Local)
            if (local.Clsid == clsid) return local.Factory;
    }
    // The standard font class is part of the platform, registered or not.
    if (clsid == CLSID_StdFont)
        return MakeClassFactory([] { return ComPtr<IUnknown>(CreateFont()); });
    // The server path is the text default value of CLSID\{clsid}\InprocServer32; anything else is
    // REGDB_E_CLASSNOTREG naming the class id.
    std::optional<reg::Key> key =
        reg::Key::Open(reg::Hive::ClassesRoot, "CLSID\\" + clsid.ToString() + "\\InprocServer32");
    if (!key || key->KindOf("") != reg::ValueKind::Text) NotRegistered(clsid.ToString());
    std::string path = key->ReadString("");
    void* module = LoadModule(path);
    auto get = reinterpret_cast<GetClassObjectFn>(EntryPoint(module, path, "DllGetClassObject"));
    void* out = nullptr;
    // Cleared so that the Check below sees only error info left by this call, not text from an
    // earlier failure.
    ClearErrorInfo();
    HRESULT hr = get(clsid, IClassFactory::IID, &out);
    // A module that does not serve this class id is reported as not registered, and whatever error
    // info it left is discarded.
    if (hr == CLASS_E_CLASSNOTAVAILABLE) {
        ClearErrorInfo();
        NotRegistered(clsid.ToString() + " (the module '" + path + "' does not provide it)");
    }
    // Any other failure throws with the module's error info, or with the standard text and the
    // class id appended.
    Check(hr, clsid.ToString());
    ComPtr<IClassFactory> factory;
    factory.Attach(static_cast<IClassFactory*>(out));
    return factory;
}

ComPtr<IUnknown> CreateInstance(const Guid& clsid) {
    ComPtr<IClassFactory> factory = GetClassObject(clsid);
    void* out = nullptr;
    ClearErrorInfo();
    Check(factory->CreateInstance(nullptr, IUnknown::IID, &out), clsid.ToString());
    ComPtr<IUnknown> object;
    object.Attach(static_cast<IUnknown*>(out));
    return object;
}

ComPtr<IDispatch> CreateOleObject(const std::string& progIdOrClsid) {
    Guid clsid;
    // Text beginning with "{" is read as a class id; anything else goes through ClsidFromProgId,
    // so "StdFont" reaches the built-in font class.
    if (progIdOrClsid.starts_with("{"))
        clsid = Guid::Parse(progIdOrClsid);
    else
        clsid = ClsidFromProgId(progIdOrClsid);
    return CreateInstance(clsid).As<IDispatch>();
}

// Keys are created or reopened and their values written again, so registering a class a second
// time replaces its earlier entries.
void RegisterClasses(const std::string& modulePath, const std::vector<const ClassInfo*>& classes) {
    using reg::Hive;
    using reg::Key;
    for (const ClassInfo* c : classes) {
        std::string clsid = c->Clsid.ToString();
        Key cls = Key::Create(Hive::ClassesRoot, "CLSID\\" + clsid);
        cls.WriteString("", c->Description);
        Key server = Key::Create(Hive::ClassesRoot, "CLSID\\" + clsid + "\\InprocServer32");
        server.WriteString("", modulePath);
        // The value is removed when the model has no text, so re-registering with
        // ThreadingModel::None drops a model written before.
        if (std::string model = ThreadingText(c->Threading); !model.empty())
            server.WriteString("ThreadingModel", model);
        else
            server.DeleteValue("ThreadingModel");
        if (!c->ProgId.empty()) {
            Key::Create(Hive::ClassesRoot, "CLSID\\" + clsid + "\\ProgID")
                .WriteString("", c->ProgId);
            Key::Create(Hive::ClassesRoot, c->ProgId).WriteString("", c->Description);
            Key::Create(Hive::ClassesRoot, c->ProgId + "\\CLSID").WriteString("", clsid);
        }
        if (const TypeLibInfo* lib = c->Library) {
            std::string libid = lib->LibId.ToString();
            Key::Create(Hive::ClassesRoot, "CLSID\\" + clsid + "\\TypeLib").WriteString("", libid);
            Key::Create(Hive::ClassesRoot, "CLSID\\" + clsid + "\\Version")
                .WriteString("", VersionText(*lib));
            std::string base = "TypeLib\\" + libid + "\\" + VersionText(*lib);
            Key::Create(Hive::ClassesRoot, base).WriteString("", lib->HelpString);
            Key::Create(Hive::ClassesRoot, base + "\\0\\win32").WriteString("", modulePath);
            Key::Create(Hive::ClassesRoot, base + "\\FLAGS").WriteString("", "0");
            // The folder keeps its trailing slash: "/opt/kv/x.so" gives "/opt/kv/"; a path without
            // '/' gives an empty folder, since npos + 1 wraps to 0.
            std::string folder = modulePath.substr(0, modulePath.find_last_of('/') + 1);
            Key::Create(Hive::ClassesRoot, base + "\\HELPDIR").WriteString("", folder);
        }
    }
}

void UnregisterClasses(const std::vector<const ClassInfo*>& classes) {
    using reg::Hive;
    for (const ClassInfo* c : classes) {
        reg::DeleteKey(Hive::ClassesRoot, "CLSID\\" + c->Clsid.ToString());
        if (!c->ProgId.empty()) reg::DeleteKey(Hive::ClassesRoot, c->ProgId);
        if (c->Library) {
            std::string libid = "TypeLib\\" + c->Library->LibId.ToString();
            reg::DeleteKey(Hive::ClassesRoot, libid + "\\" + VersionText(*c->Library));
            // The library key itself goes only when no other version subkey and no value remain
            // under it, so classes sharing the library under other versions keep their entries.
            std::optional<reg::Key> lib = reg::Key::Open(Hive::ClassesRoot, libid);
            if (lib && !lib->HasSubKeys() && lib->ValueNames().empty())
                reg::DeleteKey(Hive::ClassesRoot, libid);
        }
    }
}

std::string ModulePathOf(const void* address) {
    Dl_info info{};
    // dladdr returns zero when the address lies in no loaded object.
    if (!::dladdr(address, &info) || !info.dli_fname)
        throw ComError(E_FAIL, "Cannot find the module of an address");
    return info.dli_fname;
}

namespace {
// Loads the module if needed, calls the export with no arguments and throws on a failure status,
// with context such as "DllRegisterServer of '/x.so'".
void CallPlain(const std::string& path, const char* name) {
    void* module = LoadModule(path);
    auto fn = reinterpret_cast<PlainFn>(EntryPoint(module, path, name));
    ClearErrorInfo();
    Check(fn(), std::string(name) + " of '" + path + "'");
}
} // namespace

void RegisterServerModule(const std::string& path) {
    CallPlain(path, "DllRegisterServer");
}
void UnregisterServerModule(const std::string& path) {
    CallPlain(path, "DllUnregisterServer");
}

// Consults only modules this runtime already loaded and never loads one; the lock is released
// before the export runs.
bool ModuleCanUnloadNow(const std::string& path) {
    void* module = nullptr;
    {
        Runtime& rt = TheRuntime();
        std::lock_guard lock(rt.Lock);
        auto it = rt.Modules.find(path);
        if (it == rt.Modules.end()) return false;
        module = it->second;
    }
    auto fn = reinterpret_cast<PlainFn>(EntryPoint(module, path, "DllCanUnloadNow"));
    // Only S_OK counts as yes; S_FALSE and any failure give false. A module without the export
    // throws from EntryPoint.
    return fn() == S_OK;
}

} // namespace ole
