// The add-in object through the real module: registered in a temporary registry,
// created by ProgID and driven as the host drives it.
#include "addin/KVManager.h"

#include "host/HostIds.h"
#include "platform/automation/Automation.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Ui.h"
#include "simhost/ComApplication.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

// Drives the add-in module as the host does. Each test points the registry at a file in its own
// temporary directory, registers the module there and builds a simulated application with a
// workspace. It then creates the KVManager by ProgID and calls Initialize, CanEnable and Terminate
// by name through dispatch. The tool bar is found on the screen by its form name, and a scripted
// user answers modal windows. The host position 100/50 set in SetUp is the base of every expected
// tool-bar and window position.
const std::string ModulePath = std::string(KV_MODULE_DIR) + "/libKVViewerTools.so";
constexpr char ProgId[] = "KVViewerTools.KVManager";

// The tool bar on the screen, or null.
ui::TForm* ToolBar() {
    for (int i = 0; i < ui::Screen().FormCount(); ++i)
        if (ui::Screen().Forms(i)->Name() == "frmManager") return ui::Screen().Forms(i);
    return nullptr;
}

class KVManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The name joins the process id and the test name, so parallel test processes and
        // successive tests never share a registry file.
        FDir = std::filesystem::temp_directory_path() /
               ("kvaddin-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(FDir);
        // The registry file is chosen before RegisterServerModule, so the module's registration
        // lands in this test's file.
        reg::SetRegistryFile((FDir / "registry").string());
        ole::RegisterServerModule(ModulePath);

        App = ole::Make<sim::TApplication>();
        App->Document = ole::Make<sim::TGeoWorkspace>("Gemeinde", 31255);
        App->Left = 100;
        App->Top = 50;
        ui::SetUser(&User);
    }
    void TearDown() override {
        // The manager is released before the application it references. The registry goes back to
        // memory before its directory is removed, and remove_all reports failure through ec
        // instead of throwing.
        Manager = ole::Dispatch();
        App.Reset();
        ui::SetUser(nullptr);
        reg::UseMemoryRegistry();
        std::error_code ec;
        std::filesystem::remove_all(FDir, ec);
    }

    ole::IDispatch* AppDisp() const { return static_cast<ole::IDispatch*>(App.Get()); }
    void Create() { Manager = ole::CreateOleObject(ProgId); }
    void Initialize() { Manager.Call("Initialize", AppDisp(), ole::Nothing); }
    bool CanEnable() { return Manager.Call("CanEnable").ToBool(); }
    // Create opens the per-user settings key, making it if missing, so a test can write offsets
    // before the add-in exists.
    reg::Key Settings() const {
        return reg::Key::Create(reg::Hive::CurrentUser, kv::ViewerToolsKey);
    }

    std::filesystem::path FDir;
    ole::ComPtr<sim::TApplication> App;
    ole::Dispatch Manager;
    ui::ScriptedUser User;
};

TEST_F(KVManagerTest, RegistrationRoundTrip) {
    const std::string clsid = kv::CLSID_KVManager.ToString();
    // Registration must name an apartment-threaded in-process server with the library's path, map
    // the ProgID to the CLSID and enter type library 1.0.
    auto server = reg::Key::Open(reg::Hive::ClassesRoot, "CLSID\\" + clsid + "\\InprocServer32");
    ASSERT_TRUE(server);
    EXPECT_EQ(server->ReadString("ThreadingModel"), "Apartment");
    EXPECT_EQ(std::filesystem::path(server->ReadString("")).filename(), "libKVViewerTools.so");
    EXPECT_EQ(
        reg::Key::Open(reg::Hive::ClassesRoot, std::string(ProgId) + "\\CLSID")->ReadString(""),
        clsid);
    auto lib = reg::Key::Open(reg::Hive::ClassesRoot,
                              "TypeLib\\" + kv::LIBID_KVViewerTools.ToString() + "\\1.0");
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->ReadString(""), "KVViewerTools Bibliothek");

    // Every creation yields a new object with the dual interface.
    ole::Dispatch a = ole::CreateOleObject(ProgId), b = ole::CreateOleObject(ProgId);
    EXPECT_FALSE(ole::SameObject(a.Object().Get(), b.Object().Get()));
    EXPECT_TRUE(a.TryAs<kv::IKVManager>());
    EXPECT_EQ(a.IdOf("Initialize"), 1);
    EXPECT_EQ(a.IdOf("Terminate"), 2);
    EXPECT_EQ(a.IdOf("CanEnable"), 4);
    // Once both objects are released, the module has nothing alive and must say it can unload.
    a = b = ole::Dispatch();
    EXPECT_TRUE(ole::ModuleCanUnloadNow(ModulePath));

    ole::UnregisterServerModule(ModulePath);
    try {
        ole::CreateOleObject(ProgId);
        FAIL() << "created after unregistering";
    } catch (const ole::ComError& e) {
        EXPECT_EQ(e.Code(), ole::REGDB_E_CLASSNOTREG);
    }
    EXPECT_FALSE(reg::KeyExists(reg::Hive::ClassesRoot, "CLSID\\" + clsid));
}

TEST_F(KVManagerTest, LifeCycleWithFirstRunDefaults) {
    const auto appRefs = App->RefCount();
    Create();
    Initialize();
    // A first run writes the default offsets, 46 down and 10 right of the host, as strings.
    EXPECT_EQ(Settings().ReadString(kv::ViewerTopValue), "46");
    EXPECT_EQ(Settings().ReadString(kv::ViewerLeftValue), "10");

    ui::TForm* bar = ToolBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->Showing());
    EXPECT_FALSE(bar->Modal());
    EXPECT_TRUE(bar->IsTopMost());
    EXPECT_EQ(bar->ParentWindow(), App->MainWindowHandle);
    EXPECT_EQ(bar->Width(), 54);
    EXPECT_EQ(bar->Height(), 26);
    EXPECT_EQ(ui::Act(*bar).Get("btGSTSuche").Left(), 26);

    // The first CanEnable places the tool bar; later ones follow the host.
    EXPECT_TRUE(CanEnable());
    // 110 and 96 are the host's 100 and 50 plus those defaults. After the host moves to -300/700,
    // the bar follows to -290/746, negative positions included.
    EXPECT_EQ(bar->Left(), 110);
    EXPECT_EQ(bar->Top(), 96);
    App->Left = -300;
    App->Top = 700;
    std::int16_t value = 0;
    // The dual interface returns S_OK and gives VARIANT_TRUE through the out parameter.
    EXPECT_EQ(Manager.As<kv::IKVManager>()->CanEnable(value), ole::S_OK);
    EXPECT_EQ(value, kv::VARIANT_TRUE);
    EXPECT_EQ(bar->Left(), -290);
    EXPECT_EQ(bar->Top(), 746);
    EXPECT_GT(App->RefCount(), appRefs);

    Manager.Call("Terminate");
    EXPECT_EQ(ToolBar(), nullptr);
    EXPECT_EQ(App->RefCount(), appRefs);
}

TEST_F(KVManagerTest, OffsetsFromTheRegistry) {
    struct Case {
        const char* Top;
        const char* Left;
        int ExpectedTop, ExpectedLeft;
    } cases[] = {
        {"-20", "0", 50 - 20, 100},
        {" 5", "$10", 55, 116},  // the classic integer syntax
        {nullptr, "7", 96, 107}, // a number value counts as absent and stays as it is
    };
    // "-20" puts the top at 50 - 20 = 30. " 5" and "$10" read as 5 and hexadecimal 16, giving 55
    // and 116. A top of type number is ignored, so the default 46 gives 96, and the left of 7
    // gives 107.
    for (const Case& c : cases) {
        reg::Key key = Settings();
        if (c.Top) {
            key.WriteString(kv::ViewerTopValue, c.Top);
        } else {
            key.WriteNumber(kv::ViewerTopValue, 99);
        }
        key.WriteString(kv::ViewerLeftValue, c.Left);
        // Create replaces the previous case's manager and releases it.
        Create();
        Initialize();
        EXPECT_TRUE(CanEnable());
        ASSERT_NE(ToolBar(), nullptr);
        EXPECT_EQ(ToolBar()->Top(), c.ExpectedTop) << c.Top;
        EXPECT_EQ(ToolBar()->Left(), c.ExpectedLeft) << c.Left;
        Manager.Call("Terminate");
        // The add-in must not overwrite the number value with its default string.
        if (!c.Top) {
            EXPECT_EQ(Settings().ReadNumber(kv::ViewerTopValue), 99u);
        }
    }
}

TEST_F(KVManagerTest, ANonIntegerOffsetFailsInitialize) {
    const auto appRefs = App->RefCount();
    Settings().WriteString(kv::ViewerLeftValue, "abc");
    Create();
    try {
        Initialize();
        FAIL() << "Initialize succeeded";
    } catch (const ole::ComError& e) {
        // The message names the value that failed the integer conversion.
        EXPECT_EQ(e.Text(), "'abc' ist kein gültiger Integerwert");
    }
    EXPECT_EQ(ToolBar(), nullptr);
    EXPECT_TRUE(CanEnable());
    // The application reference stays held until Terminate.
    EXPECT_GT(App->RefCount(), appRefs);
    Manager.Call("Terminate");
    EXPECT_EQ(App->RefCount(), appRefs);
}

TEST_F(KVManagerTest, InitializeNeedsTheHostApplication) {
    Create();
    // The workspace document is a dispatch object but not the application, so Initialize must
    // refuse it and show no bar.
    ole::IDispatch* notAnApplication = static_cast<ole::IDispatch*>(App->Document.Get());
    EXPECT_THROW(Manager.Call("Initialize", notAnApplication, ole::Nothing), ole::ComError);
    EXPECT_EQ(ToolBar(), nullptr);
    // Terminate without a successful Initialize only releases what exists.
    Manager.Call("Terminate");
    Manager.Call("Terminate");

    // Whatever the view listeners are, nothing changes.
    Manager.Call("Initialize", AppDisp(), notAnApplication);
    EXPECT_NE(ToolBar(), nullptr);
    // A repeated Initialize leaves one tool bar.
    Initialize();
    // The second Initialize must not add a second form, and Terminate must leave none.
    EXPECT_EQ(ui::Screen().FormCount(), 1);
    Manager.Call("Terminate");
    EXPECT_EQ(ui::Screen().FormCount(), 0);
}

TEST_F(KVManagerTest, ReleasingWithoutTerminateTakesTheToolBarDown) {
    Create();
    Initialize();
    ASSERT_NE(ToolBar(), nullptr);
    // Dropping the last reference without Terminate must close the bar and let the module unload.
    Manager = ole::Dispatch();
    EXPECT_EQ(ToolBar(), nullptr);
    EXPECT_TRUE(ole::ModuleCanUnloadNow(ModulePath));
}

TEST_F(KVManagerTest, LegendButtonRunsTheSymbolPathUpdaterAndBringsTheBarToFront) {
    Create();
    Initialize();
    ui::TForm* bar = ToolBar();
    ASSERT_NE(bar, nullptr);
    std::string caption;
    // The scripted user answers the path dialog with btAbbrechen and keeps its caption for the
    // check below.
    User.OnModal("frmSelectPath", [&](ui::Actor& a) {
        caption = a.Form().Caption();
        a.Click("btAbbrechen"); // aborting changes no symbol path and shows nothing
    });
    ui::Act(*bar).Click("btLegende");
    EXPECT_EQ(caption, "set new path:");
    EXPECT_TRUE(User.Messages().empty());
    EXPECT_TRUE(User.Problems().empty());
    EXPECT_EQ(ui::Screen().FrontForm(), bar);
    Manager.Call("Terminate");
}

TEST_F(KVManagerTest, SearchButtonOpensTheSearchWindowBelowTheHostAndKeepsItsPlace) {
    Create();
    Initialize();
    ui::TForm* bar = ToolBar();
    ASSERT_NE(bar, nullptr);
    App->Left = -40; // partly off-screen: the position is passed on as it is
    App->Top = 20;
    ui::TForm* shown = nullptr;
    int depth = -1;
    // An empty name answers whatever modal form appears. The window must open at the host's left,
    // -40, and 80 below the host's top, 20 + 80 = 100, while ModalDepth is 1. The user then moves
    // it to 300/200.
    User.OnModal("", [&](ui::Actor& a) {
        shown = &a.Form();
        depth = App->ModalDepth;
        EXPECT_EQ(a.Form().Left(), -40);
        EXPECT_EQ(a.Form().Top(), 100);
        a.Move(300, 200);
    });
    ui::Act(*bar).Click("btGSTSuche");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(App->ModalDepth, 0);

    App->Left = 500;
    // The second click must reuse that window where the user left it, even though the host's left
    // is now 500.
    User.OnModal("", [&](ui::Actor& a) {
        EXPECT_EQ(&a.Form(), shown); // the same window, where the user left it
        EXPECT_EQ(a.Form().Left(), 300);
        EXPECT_EQ(a.Form().Top(), 200);
    });
    ui::Act(*bar).Click("btGSTSuche");
    // Both scripted answers must be used, and the host must count two modal calls.
    EXPECT_EQ(User.Pending(), 0);
    EXPECT_EQ(App->ModalCalls, 2);
    Manager.Call("Terminate");
    EXPECT_EQ(ui::Screen().FormCount(), 0);
}

} // namespace
