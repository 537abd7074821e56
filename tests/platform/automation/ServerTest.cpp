// The round trip of an in-process server module: registered, created by
// ProgID through the registry and dlopen, called, unregistered, refused.
#include "platform/automation/Automation.h"
#include "platform/registry/Registry.h"
#include "tests/platform/automation/module/TestServer.h"

#include "tests/platform/automation/ComErrorExpect.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <stdlib.h>

namespace fs = std::filesystem;
using namespace ole;

namespace {

// The server module is expected next to the test executable, found through /proc/self/exe.
std::string ModulePath() {
    return (fs::read_symlink("/proc/self/exe").parent_path() / "libKVTestServer.so").string();
}

// Gives "<missing>" for an absent key, so a failed comparison shows the key was not there rather
// than an empty value.
std::string ReadDefault(const std::string& path) {
    std::optional<reg::Key> key = reg::Key::Open(reg::Hive::ClassesRoot, path);
    return key ? key->ReadString("") : "<missing>";
}

class ServerTest : public testing::Test {
protected:
    // mkdtemp replaces the XXXXXX in place, hence the writable buffer. Each test gets its own
    // registry file in its own folder.
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "kvcomXXXXXX").string();
        ASSERT_NE(nullptr, ::mkdtemp(templ.data()));
        FDir = templ;
        reg::SetRegistryFile((FDir / "registry").string());
        ASSERT_TRUE(fs::exists(ModulePath())) << ModulePath();
    }
    // Switches back to the in-memory registry before the folder with the registry file is deleted.
    void TearDown() override {
        reg::UseMemoryRegistry();
        fs::remove_all(FDir);
    }
    fs::path FDir;
};

TEST_F(ServerTest, RoundTripThroughRegistryAndModule) {
    const std::string module = ModulePath();
    // Before registration, creating by ProgID fails with REGDB_E_CLASSNOTREG and names the ProgID.
    std::string msg =
        FailureText(REGDB_E_CLASSNOTREG, [] { CreateOleObject(testserver::PROGID_Thing); });
    EXPECT_EQ("Class not registered: 'KVTestServer.Thing'", msg);

    // Registration writes the class, ProgID and type library keys that the following reads check.
    RegisterServerModule(module);
    const std::string clsid = testserver::CLSID_Thing.ToString();
    const std::string libid = testserver::LIBID.ToString();
    EXPECT_EQ(module, ReadDefault("CLSID\\" + clsid + "\\InprocServer32"));
    EXPECT_EQ("Apartment",
              reg::Key::Open(reg::Hive::ClassesRoot, "CLSID\\" + clsid + "\\InprocServer32")
                  ->ReadString("ThreadingModel"));
    EXPECT_EQ("Thing Objekt", ReadDefault("CLSID\\" + clsid));
    EXPECT_EQ("KVTestServer.Thing", ReadDefault("CLSID\\" + clsid + "\\ProgID"));
    EXPECT_EQ(libid, ReadDefault("CLSID\\" + clsid + "\\TypeLib"));
    EXPECT_EQ(clsid, ReadDefault("KVTestServer.Thing\\CLSID"));
    EXPECT_EQ("KVTestServer Bibliothek", ReadDefault("TypeLib\\" + libid + "\\1.0"));
    EXPECT_EQ(module, ReadDefault("TypeLib\\" + libid + "\\1.0\\0\\win32"));
    // The single-threaded class carries no threading model.
    EXPECT_FALSE(reg::Key::Open(reg::Hive::ClassesRoot,
                                "CLSID\\" + testserver::CLSID_Plain.ToString() + "\\InprocServer32")
                     ->ValueExists("ThreadingModel"));

    {
        // While an object from the module is alive, the module reports it cannot be unloaded.
        Dispatch thing = CreateOleObject("kvtestserver.thing"); // ProgIDs ignore letter case
        EXPECT_FALSE(ModuleCanUnloadNow(module));
        EXPECT_EQ("Thing", thing.Get("Title").ToText());
        thing.Put(1, "Plan");
        EXPECT_EQ("Plan", thing.Get("Title").ToText());
        EXPECT_EQ(12, thing.Call("Add", 2).ToInt());
        EXPECT_EQ(5, thing.Call(2, 2, 3).ToInt());

        // Errors cross the module boundary as status plus error info.
        EXPECT_EQ("Keine Geometrie gefunden!", FailureText(E_FAIL, [&] { thing.Call("Fail"); }));
        ComPtr<testserver::IThing> typed = thing.As<testserver::IThing>();
        EXPECT_EQ("Keine Geometrie gefunden!", FailureText(E_FAIL, [&] { Check(typed->Fail()); }));
        std::string title;
        Check(typed->GetTitle(title));
        EXPECT_EQ("Plan", title);
        EXPECT_EQ("Unknown name: 'Missing'",
                  FailureText(DISP_E_UNKNOWNNAME, [&] { thing.Get("Missing"); }));
        FailureText(DISP_E_BADPARAMCOUNT, [&] { thing.Call("Add"); });

        // Out parameters filled by the module.
        Variant count = 0, names;
        // The module fills both by-reference variants: a count of 3 and an array of names.
        thing.Call("FillNames", ByRef(count), ByRef(names));
        EXPECT_EQ(3, count.ToInt());
        EXPECT_EQ("Widmung", names.Array().Get(2).ToText());

        // Objects pass both ways: a font of ours into the module and back; the
        // module creates by ProgID itself.
        Dispatch font = CreateFont();
        thing.PutRef("Font", font);
        // The font object passed in comes back as the very same object, not a copy.
        EXPECT_TRUE(SameObject(thing.Get("Font").ToUnknown().Get(), font.Object().Get()));
        // The module creates a Plain object by ProgID itself; creating one by its class id from
        // here gives the same kind.
        Dispatch plain = thing.Call("Create", testserver::PROGID_Plain);
        EXPECT_EQ("Plain", plain.Get("Kind").ToText());
        Dispatch byClsid = CreateOleObject(testserver::CLSID_Plain.ToString());
        EXPECT_EQ("Plain", byClsid.Get("Kind").ToText());
    }
    // Every object from the module has been released at the end of the block, so the module may
    // unload.
    EXPECT_TRUE(ModuleCanUnloadNow(module));
    {
        ComPtr<IClassFactory> factory = GetClassObject(testserver::CLSID_Thing);
        Check(factory->LockServer(true));
        EXPECT_FALSE(ModuleCanUnloadNow(module)); // a lock holds the module too
        Check(factory->LockServer(false));
        EXPECT_TRUE(ModuleCanUnloadNow(module));
    }

    // A registry that a new process reads finds the same classes.
    reg::SetRegistryFile((FDir / "registry").string());
    EXPECT_EQ(testserver::CLSID_Thing, ClsidFromProgId(testserver::PROGID_Thing));

    // Unregistering removes the class, ProgID and type library keys. Creating by ProgID or by
    // class id then fails again.
    UnregisterServerModule(module);
    EXPECT_FALSE(reg::KeyExists(reg::Hive::ClassesRoot, "CLSID\\" + clsid));
    EXPECT_FALSE(reg::KeyExists(reg::Hive::ClassesRoot, "KVTestServer.Thing"));
    EXPECT_FALSE(reg::KeyExists(reg::Hive::ClassesRoot, "TypeLib\\" + libid));
    FailureText(REGDB_E_CLASSNOTREG, [] { CreateOleObject(testserver::PROGID_Thing); });
    msg = FailureText(REGDB_E_CLASSNOTREG, [] { CreateInstance(testserver::CLSID_Thing); });
    EXPECT_EQ("Class not registered: " + clsid, msg);
}

TEST_F(ServerTest, LoadFailuresAreClear) {
    // A ProgID and class that are registered, but whose module file does not exist. The failure is
    // CO_E_DLLNOTFOUND with the missing path in its text.
    reg::Key::Create(reg::Hive::ClassesRoot, "Ghost.Class\\CLSID")
        .WriteString("", "{6A1E3C52-0F4B-4D7A-9C21-3B5E8D7F1AFF}");
    reg::Key::Create(reg::Hive::ClassesRoot,
                     "CLSID\\{6A1E3C52-0F4B-4D7A-9C21-3B5E8D7F1AFF}\\InprocServer32")
        .WriteString("", (FDir / "libGhost.so").string());
    std::string msg = FailureText(CO_E_DLLNOTFOUND, [] { CreateOleObject("Ghost.Class"); });
    EXPECT_NE(std::string::npos, msg.find("libGhost.so")) << msg;

    // A class id that the registered module does not serve.
    reg::Key::Create(reg::Hive::ClassesRoot,
                     "CLSID\\{6A1E3C52-0F4B-4D7A-9C21-3B5E8D7F1AFF}\\InprocServer32")
        .WriteString("", ModulePath());
    // The module loads, but it does not serve this class id, so creation fails as not registered.
    FailureText(REGDB_E_CLASSNOTREG, [] { CreateOleObject("Ghost.Class"); });

    reg::Key::Create(reg::Hive::ClassesRoot, "Bad.Class\\CLSID").WriteString("", "{nonsense}");
    // A ProgID whose CLSID value is not a GUID fails as not registered and names the bad text. A
    // non-GUID given directly fails with CO_E_CLASSSTRING, and an empty name fails as not
    // registered.
    msg = FailureText(REGDB_E_CLASSNOTREG, [] { CreateOleObject("Bad.Class"); });
    EXPECT_NE(std::string::npos, msg.find("{nonsense}")) << msg;
    FailureText(CO_E_CLASSSTRING, [] { CreateOleObject("{not-a-guid}"); });
    FailureText(REGDB_E_CLASSNOTREG, [] { CreateOleObject(""); });
}

TEST_F(ServerTest, InProcessClassObjectsComeFirstAndCanBeRevoked) {
    // A new class id that is in no registry, so only the in-process class object can serve it.
    const Guid clsid = Guid::Create();
    int cookie =
        RegisterClassObject(clsid, MakeClassFactory([] { return ComPtr<IUnknown>(CreateFont()); }));
    Dispatch font = CreateOleObject(clsid.ToString());
    EXPECT_EQ(VT_CY, font.Get(DISPID_FONT_SIZE).Type());
    void* out = nullptr;
    // Passing an outer object asks for aggregation. The factory refuses it and leaves the out
    // pointer null.
    EXPECT_EQ(CLASS_E_NOAGGREGATION,
              GetClassObject(clsid)->CreateInstance(font.Object().Get(), IUnknown::IID, &out));
    EXPECT_EQ(nullptr, out);
    // Once revoked, the class id is unknown again.
    RevokeClassObject(cookie);
    FailureText(REGDB_E_CLASSNOTREG, [&] { CreateInstance(clsid); });
}

} // namespace
