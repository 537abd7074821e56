// The path and transfer window: the folder box, the browse dialog and the five
// commands it starts by ProgID.
#include "SymPathFixture.h"

#include "platform/automation/ComServer.h"
#include "services/FormSelectPath.h"

#include <vector>

using namespace sympath;

namespace {

// Used both as the fifth button's command and as the text the unregistered-command test looks for
// in the error box.
const char LegendManagerProgId[] = "KVLegendManager.LegendManager";

// What the started commands were asked to do, in order ("KVLegendManager.LegendManager
// Initialize", ...), and how many command objects are alive.
std::vector<std::string> Calls;
// Raised by each TCommand constructor and lowered by its destructor. A test that ends with 0 has
// seen every command object released, including after a failed call.
int Alive = 0;
// Compared with each call name in Record. SetUp clears it, so a test that does not set it has no
// failing call.
std::string FailIn; // the call that fails, e.g. "Activate"

// A command as the host's transfer commands and the legend manager are: Initialize
// with the application and a view listener, Activate, Terminate.
class TCommand : public ole::AutoObject {
public:
    // The ProgID is kept only to prefix every recorded call, so Calls shows which command received
    // which call.
    explicit TCommand(std::string progId) : AutoObject(Table()), FProgId(std::move(progId)) {
        ++Alive;
    }
    ~TCommand() override { --Alive; }

private:
    // The call is appended before the throw, so a failing call still appears in Calls and the
    // calls after it do not.
    void Record(const std::string& call) {
        Calls.push_back(FProgId + " " + call);
        if (call == FailIn) throw kv::Error("the command failed in " + call);
    }
    // A function-local static, built once and shared by all instances. Initialize is the only
    // entry that declares two parameters.
    static const ole::MemberTable& Table() {
        static const ole::Members<TCommand> table{
            {.Name = "Initialize",
             .Id = 1,
             .Params = 2,
             .Call = [](TCommand& c, ole::Args& a) -> ole::Variant {
                 // The application arrives, and no view listener.
                 const bool app = a[0].ToDispatchOrNull() && a[1].IsNothing();
                 // A mismatch is recorded under a different name rather than thrown, so the
                 // comparison against the expected list shows it. If a listener object came as the
                 // second argument, Calls would hold "... Initialize with wrong arguments".
                 c.Record(app ? "Initialize" : "Initialize with wrong arguments");
                 return {};
             }},
            {.Name = "Activate",
             .Id = 2,
             .Call = [](TCommand& c, ole::Args&) -> ole::Variant {
                 c.Record("Activate");
                 return {};
             }},
            {.Name = "Terminate",
             .Id = 3,
             .Call = [](TCommand& c, ole::Args&) -> ole::Variant {
                 c.Record("Terminate");
                 return {};
             }},
        };
        return table;
    }
    std::string FProgId;
};

// Pairs a control name on the form with the ProgID its click is expected to start.
struct Button {
    const char* Control;
    const char* ProgId;
};
// The order matters: RegisterAll numbers the CLSIDs 1 to 5 in this order, and the first test
// clicks the buttons and builds its expected calls in it.
const Button Commands[] = {
    {"btImportLegend", "GMLegendManager.LoadLegendEntry"},
    {"btExportLegend", "GMLegendManager.SaveLegendEntry"},
    {"btImportQuery", "GMQueryManager.LoadQuery"},
    {"btExportQuery", "GMQueryManager.SaveQuery"},
    {"btLegendManager", LegendManagerProgId},
};

class SelectPathTest : public SymPathFixture {
protected:
    // The globals sit at namespace scope and outlive a single test, so they are reset here.
    void SetUp() override {
        SymPathFixture::SetUp();
        Calls.clear();
        FailIn.clear();
    }
    // Class objects are revoked and classes unregistered before the base TearDown releases the
    // application.
    void TearDown() override {
        for (int cookie : FCookies) ole::RevokeClassObject(cookie);
        std::vector<const ole::ClassInfo*> infos;
        for (const auto& info : FInfos) infos.push_back(info.get());
        ole::UnregisterClasses(infos);
        SymPathFixture::TearDown();
    }
    // Registers a recording command under `progId`: its ProgID in the class root and
    // its class object in this process (found before any module path).
    void Register(const char* progId, int number) {
        auto info = std::make_unique<ole::ClassInfo>();
        char clsid[40];
        // The number fills the last two hex digits. For example, 3 gives "...-000000000003".
        // Values above 99 would lengthen the GUID text.
        std::snprintf(clsid, sizeof clsid, "{5B0C7E21-3D4A-4F10-9A6B-0000000000%02d}", number);
        info->Clsid = ole::Guid(clsid);
        info->ProgId = progId;
        info->Description = progId;
        info->Threading = ole::ThreadingModel::None;
        // Copied into a std::string so the factory lambda owns its ProgID rather than holding the
        // caller's pointer.
        std::string id = progId;
        info->Create = [id] { return ole::ComPtr<ole::IUnknown>(ole::Make<TCommand>(id)); };
        ole::RegisterClasses("/nonexistent/libKVCommands.so", {info.get()});
        // The cookie is kept so TearDown can revoke this class object.
        FCookies.push_back(
            ole::RegisterClassObject(info->Clsid, ole::MakeClassFactory(info->Create)));
        // RegisterClasses received a raw pointer, so FInfos keeps the ClassInfo alive until
        // TearDown unregisters it.
        FInfos.push_back(std::move(info));
    }
    void RegisterAll() {
        int n = 1;
        for (const Button& b : Commands) Register(b.ProgId, n++);
    }
    // Shows the window with `path` and runs `script`; the modal result.
    ui::TModalResult Show(const std::string& path, ui::ScriptedUser::Script script,
                          std::string* result = nullptr) {
        ui::Ptr<kv::TfrmSelectPath> form = ui::Make<kv::TfrmSelectPath>(nullptr);
        form->SetGeoMedia(GeoMedia());
        form->SetPath(path);
        // The script is queued before ShowModal and runs once the modal form named frmSelectPath
        // appears.
        User.OnModal("frmSelectPath", std::move(script));
        ui::TModalResult r = form->ShowModal();
        // Read after ShowModal returns, whatever the modal result, so tests can check what a
        // cancel or abort leaves behind.
        if (result) *result = form->Path();
        return r;
    }

    std::vector<std::unique_ptr<ole::ClassInfo>> FInfos;
    std::vector<int> FCookies;
};

} // namespace

// Each click must run Initialize, Activate and Terminate on its command, leave the edit box as it
// was, and keep the window open for the next button.
TEST_F(SelectPathTest, EachCommandButtonRunsItsCommandByProgIdAndTheWindowStays) {
    RegisterAll();
    std::vector<std::string> expected;
    std::string path;
    ui::TModalResult r = Show(
        "D:\\Symbole",
        [&](ui::Actor& a) {
            for (const Button& b : Commands) {
                a.Click(b.Control);
                // The expected list is built right after each click, in the same order as the
                // clicks.
                for (const char* call : {"Initialize", "Activate", "Terminate"})
                    expected.push_back(std::string(b.ProgId) + " " + call);
                EXPECT_EQ(a.Get<ui::TEdit>("edPath").Text(), "D:\\Symbole");
            }
            a.Click("btOK");
        },
        &path);
    EXPECT_EQ(Calls, expected);
    // Zero here means each command object was released after Terminate.
    EXPECT_EQ(Alive, 0);
    EXPECT_TRUE(User.Messages().empty()) << User.LogText();
    // The path comes back exactly as typed, after the commands ran.
    EXPECT_EQ(r, ui::mrOk);
    EXPECT_EQ(path, "D:\\Symbole");
}

// RegisterAll is not called, so the legend manager's ProgID is unknown. The test expects one error
// box naming it, and the abort button still ends the window.
TEST_F(SelectPathTest, UnregisteredLegendManagerIsAnErrorInTheWindowThatStaysOpen) {
    ui::TModalResult r = Show("C:\\Orvana\\Symbols\\", [](ui::Actor& a) {
        a.Click("btLegendManager");
        a.Click("btAbbrechen");
    });
    ASSERT_EQ(User.Messages().size(), 1u) << User.LogText();
    const ui::LogEntry box = User.Messages()[0];
    EXPECT_EQ(box.Icon, ui::MessageIcon::Error);
    EXPECT_NE(box.Text.find(LegendManagerProgId), std::string::npos) << box.Text;
    // The window went on: the abort button still ended it, with no path.
    EXPECT_EQ(r, ui::mrAbort);
    EXPECT_TRUE(User.Problems().empty()) << User.LogText();
}

// With Activate failing, Calls must stop after Activate with no Terminate, yet Alive must still
// return to 0. The failure text reaches the one message box shown.
TEST_F(SelectPathTest, AFailingCallIsShownStopsTheCommandAndReleasesIt) {
    RegisterAll();
    FailIn = "Activate";
    Show("", [](ui::Actor& a) { a.Click("btExportQuery"); });
    EXPECT_EQ(Calls, (std::vector<std::string>{"GMQueryManager.SaveQuery Initialize",
                                               "GMQueryManager.SaveQuery Activate"}));
    EXPECT_EQ(Alive, 0);
    ASSERT_EQ(User.Messages().size(), 1u);
    EXPECT_NE(User.Messages()[0].Text.find("the command failed in Activate"), std::string::npos);
}

// The test expects the dialog to open in the folder part of the typed path,
// "C:\Alt\Symbole\natur.fsm" giving "C:\Alt\Symbole\", with "Dummy.txt" preset as the file name.
// The chosen "E:\Neu\Symbole\natur.fsm" comes back as its folder "E:\Neu\Symbole\".
TEST_F(SelectPathTest, BrowseOpensInTheTypedFolderAndTakesTheChosenFileSFolder) {
    std::string initialDir, fileName;
    User.OnFileDialog([&](ui::TOpenDialog& d) {
        initialDir = d.InitialDir;
        fileName = d.FileName;
        EXPECT_EQ(d.Filter, "Symbol Dateien (*.fsm)|*.fsm|alle Dateien (*.*)|*.*");
        d.FileName = "E:\\Neu\\Symbole\\natur.fsm";
        return true;
    });
    std::string path;
    EXPECT_EQ(Show(
                  "C:\\Alt\\Symbole\\natur.fsm",
                  [](ui::Actor& a) {
                      a.Click("btBrowse");
                      a.Click("btOK");
                  },
                  &path),
              ui::mrOk);
    EXPECT_EQ(initialDir, "C:\\Alt\\Symbole\\");
    EXPECT_EQ(fileName, "Dummy.txt");
    EXPECT_EQ(path, "E:\\Neu\\Symbole\\");
}

TEST_F(SelectPathTest, CancelledBrowseEmptiesThePathAndAnEmptyBoxLeavesTheDefaultFolder) {
    std::vector<std::string> initialDirs;
    // Two handlers are queued, one per Browse click, and both cancel.
    for (int i = 0; i < 2; ++i)
        User.OnFileDialog([&](ui::TOpenDialog& d) {
            initialDirs.push_back(d.InitialDir);
            return false;
        });
    std::string path = "unchanged";
    Show(
        "",
        [](ui::Actor& a) {
            a.Click("btBrowse"); // from an empty box
            a.Type("edPath", "C:\\Alt\\");
            a.Click("btBrowse");
            // A cancelled browse clears the box, so OK returns "" in place of the caller's
            // "unchanged".
            EXPECT_EQ(a.Get<ui::TEdit>("edPath").Text(), "");
            a.Click("btOK");
        },
        &path);
    EXPECT_EQ(path, "");
    EXPECT_EQ(initialDirs, (std::vector<std::string>{"", "C:\\Alt\\"}));
}

// Closing the window must give mrCancel, and once the form is destroyed it must no longer hold the
// application.
TEST_F(SelectPathTest, ClosingTheWindowIsNotOkAndTheApplicationIsReleasedWithIt) {
    ole::ComPtr<sim::TApplication> app = App;
    {
        ui::Ptr<kv::TfrmSelectPath> form = ui::Make<kv::TfrmSelectPath>(nullptr);
        form->SetGeoMedia(GeoMedia());
        EXPECT_EQ(form->Caption(), "set new path:");
        User.OnModal("frmSelectPath", [](ui::Actor& a) {
            a.Type("edPath", "D:\\x");
            a.Close();
        });
        EXPECT_EQ(form->ShowModal(), ui::mrCancel);
    }
    // Only the fixture and this test hold the application now.
    app->AddRef();
    // The AddRef/Release pair reads the count without changing it: 3 after AddRef, so Release
    // returns 2, one for the fixture's App and one for the local app.
    EXPECT_EQ(app->Release(), 2u);
}

TEST_F(SelectPathTest, TheHostsLegendExportAndImportRunFromTheWindow) {
    // Registers the host's own transfer commands, so the export and import buttons run real
    // commands rather than recording ones.
    sim::RegisterHostClasses();
    ole::Dispatch entry = New("GeoMedia.RecordLegendEntry");
    entry.Put("Title", "Bäume");
    AddEntry(entry);
    const std::string file = (FDir / "legende.json").string();
    // One chosen file is queued for the export and one for the import, both the same JSON file.
    User.ChooseFile(file);
    User.ChooseFile(file);
    Show("", [](ui::Actor& a) {
        a.Click("btExportLegend");
        a.Click("btImportLegend");
        a.Click("btOK");
    });
    EXPECT_TRUE(User.Messages().empty()) << User.LogText();
    EXPECT_TRUE(std::filesystem::exists(file));
    // The import appends to the legend, so the one entry becomes two. The second, at position 2,
    // carries the exported title.
    ASSERT_EQ(View().Legend->Entries->Count(), 2);
    EXPECT_EQ(ole::Dispatch(View().Legend->Entries->At(2)).Get("Title").ToText(), "Bäume");
}
