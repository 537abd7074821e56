// The add-in object through the real module: registered in a temporary registry,
// created by ProgID and driven as the host and the path window drive it.
#include "legend/LegendManager.h"

#include "LegendFixture.h"
#include "platform/automation/ComServer.h"
#include "services/FormSelectPath.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace legendtest;

namespace {

// The module is loaded by this path from the build's module directory; SetUp registers it for
// every test and RegistrationRoundTrip unregisters it by the same path.
const std::string ModulePath = std::string(KV_MODULE_DIR) + "/libKVLegendManager.so";

// A screen on which the legend manager window cannot be shown: everything else
// goes to the scripted user.
class FailingScreen : public ui::User {
public:
    // Only a reference to the scripted user is kept, so that user must outlive this screen; the
    // test that uses it creates the screen after the fixture's User.
    explicit FailingScreen(ui::ScriptedUser& inner) : FInner(inner) {}
    void RunModal(ui::TForm& form) override {
        // Only the legend manager's main window fails to show; every other modal window still goes
        // to the scripted user. This text is what Activate is expected to return as its failure
        // text.
        if (form.Name() == "frmLMHaupt") throw kv::Error("the window cannot be shown");
        FInner.RunModal(form);
    }
    ui::TModalResult AnswerMessage(const ui::MessageBoxInfo& box) override {
        return FInner.AnswerMessage(box);
    }
    bool AnswerOpenDialog(ui::TOpenDialog& dialog) override {
        return FInner.AnswerOpenDialog(dialog);
    }
    bool AnswerColorDialog(ui::TColorDialog& dialog) override {
        return FInner.AnswerColorDialog(dialog);
    }
    void Record(ui::LogEntry entry) override { FInner.Record(std::move(entry)); }

private:
    ui::ScriptedUser& FInner;
};

class LegendManagerTest : public LegendFixture {
protected:
    void SetUp() override {
        LegendFixture::SetUp();
        ole::RegisterServerModule(ModulePath);
    }
    void TearDown() override {
        // Manager is emptied before the base teardown, so the add-in object is released while the
        // fixture's host objects still exist.
        Manager = ole::Dispatch();
        LegendFixture::TearDown();
    }
    ole::IDispatch* AppDisp() const { return static_cast<ole::IDispatch*>(App.Get()); }
    void Create() { Manager = ole::CreateOleObject(kv::LegendManagerProgId); }
    // The second argument, the view listener, is passed as nothing.
    void Initialize(ole::IDispatch* app) { Manager.Call("Initialize", app, ole::Nothing); }
    // Activate; the failure text, or "" when it succeeded.
    std::string Activate() {
        try {
            Manager.Call("Activate");
            return {};
        } catch (const ole::ComError& e) {
            return e.Text();
        }
    }

    ole::Dispatch Manager;
};

TEST_F(LegendManagerTest, RegistrationRoundTrip) {
    const std::string clsid = kv::CLSID_LegendManager.ToString();
    auto server = reg::Key::Open(reg::Hive::ClassesRoot, "CLSID\\" + clsid + "\\InprocServer32");
    ASSERT_TRUE(server);
    // The in-process server key carries no ThreadingModel value at all.
    EXPECT_EQ(server->KindOf("ThreadingModel"), reg::ValueKind::None);
    EXPECT_EQ(std::filesystem::path(server->ReadString("")).filename(), "libKVLegendManager.so");
    EXPECT_EQ(reg::Key::Open(reg::Hive::ClassesRoot, "CLSID\\" + clsid)->ReadString(""),
              "LegendManager Objekt");
    EXPECT_EQ(
        reg::Key::Open(reg::Hive::ClassesRoot, std::string(kv::LegendManagerProgId) + "\\CLSID")
            ->ReadString(""),
        clsid);
    auto lib = reg::Key::Open(reg::Hive::ClassesRoot,
                              "TypeLib\\" + kv::LIBID_KVLegendManager.ToString() + "\\1.0");
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->ReadString(""), "KVLegendManager Bibliothek");

    // Every creation yields a new object with the dual interface.
    ole::Dispatch a = ole::CreateOleObject(kv::LegendManagerProgId);
    ole::Dispatch b = ole::CreateOleObject(kv::LegendManagerProgId);
    // Two creations by ProgID give two distinct objects.
    EXPECT_FALSE(ole::SameObject(a.Object().Get(), b.Object().Get()));
    EXPECT_TRUE(a.TryAs<kv::ILegendManager>());
    EXPECT_EQ(a.IdOf("Initialize"), 1);
    EXPECT_EQ(a.IdOf("Activate"), 2);
    EXPECT_EQ(a.IdOf("Terminate"), 3);
    // Once both references are released, the module reports that it may be unloaded.
    a = b = ole::Dispatch();
    EXPECT_TRUE(ole::ModuleCanUnloadNow(ModulePath));

    ole::UnregisterServerModule(ModulePath);
    try {
        ole::CreateOleObject(kv::LegendManagerProgId);
        FAIL() << "created after unregistering";
    } catch (const ole::ComError& e) {
        // After unregistering, creation fails with class-not-registered, and the CLSID key is gone
        // as well.
        EXPECT_EQ(e.Code(), ole::REGDB_E_CLASSNOTREG);
    }
    EXPECT_FALSE(reg::KeyExists(reg::Hive::ClassesRoot, "CLSID\\" + clsid));
}

TEST_F(LegendManagerTest, EachActivateShowsAFreshWindowInsideTheModalBracket) {
    // The application's reference count is saved so the end of the test can check that Terminate
    // gives back every reference the object took.
    const auto appRefs = App->RefCount();
    Create();
    Initialize(AppDisp());
    int depth = -1;
    User.OnModal("frmLMHaupt", [&](ui::Actor& a) {
        depth = App->ModalDepth;
        EXPECT_EQ(a.Form().Caption(), "LegendManager V 6.0.10");
        a.Type("edScalefactor", "2,5");
        a.Choose("cbLegende", "Master Legende");
        a.Click("btOK");
    });
    // The second activation must get a new window: the "2,5" and "Master Legende" chosen in the
    // first one do not carry over, and the defaults "1" and "Karte 1" show again.
    User.OnModal("frmLMHaupt", [&](ui::Actor& a) {
        auto& w = static_cast<kv::TfrmLMHaupt&>(a.Form());
        EXPECT_EQ(w.edScalefactor->Text(), "1");
        EXPECT_EQ(w.cbLegende->Text(), "Karte 1");
    });
    EXPECT_EQ(Activate(), "");
    // A depth of 1 while the window is shown means Activate opened the host's modal bracket around
    // it; after both calls there were two brackets and all are closed.
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(ui::Screen().FormCount(), 0);
    EXPECT_EQ(Activate(), "");
    EXPECT_EQ(App->ModalCalls, 2);
    EXPECT_EQ(App->ModalDepth, 0);
    EXPECT_EQ(User.Pending(), 0);
    EXPECT_TRUE(User.Messages().empty()) << User.LogText();
    Manager.Call("Terminate");
    EXPECT_EQ(App->RefCount(), appRefs);
}

TEST_F(LegendManagerTest, AWindowThatCannotBeShownIsDestroyedAndTheBracketClosed) {
    Create();
    Initialize(AppDisp());
    FailingScreen screen(User);
    // The scope makes the failing screen the one windows are shown on until the test ends.
    ui::UserScope scope(screen);
    EXPECT_EQ(Activate(), "the window cannot be shown");
    // Although showing failed, the window is destroyed and the one bracket that was opened is
    // closed again.
    EXPECT_EQ(ui::Screen().FormCount(), 0);
    EXPECT_EQ(App->ModalCalls, 1);
    EXPECT_EQ(App->ModalDepth, 0);
    Manager.Call("Terminate");
}

TEST_F(LegendManagerTest, InitializeActivateAndTerminateRules) {
    Create();
    // Terminate before Initialize, and Activate without an application, fail nothing
    // but Activate, which opens no window and no bracket.
    Manager.Call("Terminate");
    // A non-empty failure text, because no application was given yet.
    EXPECT_NE(Activate(), "");
    EXPECT_EQ(App->ModalCalls, 0);

    // Any view listener; an object that is no host application fails and keeps the
    // application held before.
    ole::IDispatch* notAnApplication = static_cast<ole::IDispatch*>(App->Document.Get());
    // Any object is taken as the view listener; here the document serves.
    Manager.Call("Initialize", AppDisp(), notAnApplication);
    // The document is refused as the application, and the application given before stays, so the
    // next Activate still shows the window.
    EXPECT_THROW(Initialize(notAnApplication), ole::ComError);
    User.OnModal("frmLMHaupt", [](ui::Actor& a) { EXPECT_EQ(a.Form().Name(), "frmLMHaupt"); });
    EXPECT_EQ(Activate(), "");
    EXPECT_EQ(App->ModalCalls, 1);

    // No object empties the reference.
    Manager.Call("Initialize", ole::Nothing, ole::Nothing);
    // With the reference emptied, Activate fails again without a new bracket or window.
    EXPECT_NE(Activate(), "");
    EXPECT_EQ(App->ModalCalls, 1);
    EXPECT_EQ(ui::Screen().FormCount(), 0);
    Manager.Call("Terminate");
    EXPECT_EQ(User.Pending(), 0);
}

TEST_F(LegendManagerTest, ThePathWindowStartsTheRegisteredLegendManager) {
    // The target legend gets an entry so the path window has a legend to hand over.
    Target().Entries->Add(RecordEntry("Bestand").Object());
    std::string shown;
    User.OnModal("frmSelectPath", [&](ui::Actor& a) {
        a.Click("btLegendManager");
        a.Click("btAbbrechen");
    });
    User.OnModal("frmLMHaupt", [&](ui::Actor& a) {
        shown = static_cast<kv::TfrmLMHaupt&>(a.Form()).edMapView->Text();
    });
    auto path = ui::Make<kv::TfrmSelectPath>(nullptr);
    path->SetGeoMedia(GeoMedia());
    path->ShowModal();
    // The path window's button started the legend manager created by ProgID, which showed the
    // active map window "Karte 1" in one modal bracket.
    EXPECT_EQ(shown, "Karte 1");
    EXPECT_EQ(App->ModalCalls, 1);
    EXPECT_EQ(App->ModalDepth, 0);
    EXPECT_TRUE(User.Messages().empty()) << User.LogText();
}

} // namespace
