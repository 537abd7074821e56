// The registry stand-in: keys, values, the file and its damage.
#include "platform/registry/Registry.h"

#include "platform/base/Error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <stdlib.h>

namespace fs = std::filesystem;
using namespace reg;

namespace {

class RegistryTest : public testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "kvregXXXXXX").string();
        ASSERT_NE(nullptr, ::mkdtemp(templ.data()));
        FDir = templ;
        FFile = (FDir / "sub" / "registry").string();
        SetRegistryFile(FFile);
    }
    void TearDown() override {
        UseMemoryRegistry();
        fs::remove_all(FDir);
    }
    std::string FileText() const {
        std::ifstream in(FFile, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void WriteFile(const std::string& text) {
        fs::create_directories(fs::path(FFile).parent_path());
        std::ofstream(FFile, std::ios::binary) << text;
    }
    // Loads the file again as a new process would.
    void Reload() { SetRegistryFile(FFile); }

    fs::path FDir;
    std::string FFile;
};

TEST_F(RegistryTest, FirstStartCreatesKeyAndDefaults) {
    const char* path = "\\SOFTWARE\\Tessaron\\KVViewerTools";
    EXPECT_FALSE(Key::Open(Hive::CurrentUser, path));
    Key key = Key::Create(Hive::CurrentUser, path);
    EXPECT_FALSE(key.ValueExists("cOV_ViewerTop"));
    key.WriteString("cOV_ViewerTop", "46");
    key.WriteString("cOV_ViewerLeft", "10");
    Reload();
    std::optional<Key> again = Key::Open(Hive::CurrentUser, "software\\TESSARON\\kvviewertools");
    ASSERT_TRUE(again);
    EXPECT_EQ("SOFTWARE\\Tessaron\\KVViewerTools", again->Path()); // spelling kept
    EXPECT_EQ("46", again->ReadString("COV_VIEWERTOP"));
    EXPECT_EQ("10", again->ReadString("cOV_ViewerLeft"));
    EXPECT_EQ((std::vector<std::string>{"cOV_ViewerTop", "cOV_ViewerLeft"}), again->ValueNames());
    EXPECT_FALSE(Key::Open(Hive::ClassesRoot, path)); // hives are apart
}

TEST_F(RegistryTest, TextSurvivesTheFileExactly) {
    Key key = Key::Create(Hive::CurrentUser, "Software\\T");
    const std::string odd = "a \"quoted\" \\ back\nnew line\ttab; Fläche ß [x]";
    key.WriteString("odd \"name\"", odd);
    key.WriteString("", "default");
    key.WriteString("empty", "");
    key.WriteNumber("count", 0xDEADBEEF);
    Reload();
    Key k = *Key::Open(Hive::CurrentUser, "Software\\T");
    EXPECT_EQ(odd, k.ReadString("odd \"name\""));
    EXPECT_EQ("default", k.ReadString(""));
    EXPECT_EQ("", k.ReadString("empty"));
    EXPECT_EQ(0xDEADBEEFu, k.ReadNumber("count"));
}

TEST_F(RegistryTest, WrongKindsAndMissingValuesFailClearly) {
    Key key = Key::Create(Hive::CurrentUser, "Software\\T");
    key.WriteNumber("n", 5);
    key.WriteString("s", "x");
    EXPECT_EQ(ValueKind::Number, key.KindOf("n"));
    try {
        key.ReadString("n");
        FAIL();
    } catch (const kv::Error& e) {
        EXPECT_EQ("Registry value 'n' of 'HKEY_CURRENT_USER\\Software\\T' is not a text value",
                  e.Text());
    }
    EXPECT_THROW(key.ReadNumber("s"), kv::Error);
    EXPECT_THROW(key.ReadString("absent"), kv::Error);
    EXPECT_TRUE(key.DeleteValue("S"));
    EXPECT_FALSE(key.DeleteValue("s"));
    EXPECT_FALSE(key.ValueExists("s"));
}

TEST_F(RegistryTest, DeleteKeyTakesValuesAndSubKeys) {
    Key::Create(Hive::CurrentUser, "A\\B\\C").WriteString("v", "1");
    Key b = *Key::Open(Hive::CurrentUser, "A\\B");
    b.WriteString("w", "2");
    Key::Create(Hive::CurrentUser, "A\\Other");
    EXPECT_TRUE(DeleteKey(Hive::CurrentUser, "\\a\\b"));
    EXPECT_FALSE(DeleteKey(Hive::CurrentUser, "A\\B"));
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, "A\\B\\C"));
    EXPECT_THROW(b.ReadString("w"), kv::Error); // the handle's key is gone
    Reload();
    EXPECT_EQ(std::vector<std::string>{"Other"}, Key::Open(Hive::CurrentUser, "A")->SubKeyNames());
    EXPECT_THROW(DeleteKey(Hive::CurrentUser, "\\"), kv::Error);
}

TEST_F(RegistryTest, WritesReplaceTheFileWholeAndLeaveNoTemporaryFile) {
    Key key = Key::Create(Hive::CurrentUser, "S");
    for (int i = 0; i < 20; ++i) key.WriteString("v" + std::to_string(i), std::to_string(i));
    std::string text = FileText();
    EXPECT_EQ(0u, text.rfind("KVREGISTRY 1\n", 0));
    EXPECT_NE(std::string::npos, text.find("\"v19\"=\"19\""));
    for (const auto& entry : fs::directory_iterator(fs::path(FFile).parent_path()))
        EXPECT_EQ("registry", entry.path().filename()) << "left behind: " << entry.path();
}

// A damaged file: a clear error naming file and line, and the file is kept.
TEST_F(RegistryTest, DamagedFileIsReportedAndNeverReplaced) {
    struct Case {
        const char* text;
        const char* problem;
    };
    const Case cases[] = {
        {"", "(line 0): the file is empty"},
        {"something else\n", "(line 1): the first line must be 'KVREGISTRY 1'"},
        {"KVREGISTRY 1\n\"v\"=\"1\"\n", "(line 2): a value appears before any [key] line"},
        {"KVREGISTRY 1\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"open\n", "(line 3): a quoted text is not closed"},
        {"KVREGISTRY 1\n[HKEY_LOCAL_MACHINE\\A]\n", "(line 2): unknown hive 'HKEY_LOCAL_MACHINE'"},
        {"KVREGISTRY 1\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:xyz\n", "(line 3): 'dword:'"},
        {"KVREGISTRY 1\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"1\"\n\"V\"=\"2\"\n", "(line 4): the value 'V' appears twice"},
        {"KVREGISTRY 1\n[HKEY_CURRENT_USER\\A\n", "(line 2): a key line must end with ']'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFile(c.text);
        Reload();
        for (int attempt = 0; attempt < 2; ++attempt) { // reported again, not forgotten
            try {
                Key::Create(Hive::CurrentUser, "New").WriteString("x", "y");
                FAIL() << "no error";
            } catch (const kv::Error& e) {
                std::string msg = e.Text();
                EXPECT_NE(std::string::npos, msg.find("'" + FFile + "' is damaged")) << msg;
                EXPECT_NE(std::string::npos, msg.find(c.problem)) << msg;
            }
        }
        EXPECT_EQ(c.text, FileText());
    }
}

TEST_F(RegistryTest, MemoryRegistryTouchesNoFile) {
    UseMemoryRegistry();
    Key::Create(Hive::CurrentUser, "M").WriteString("a", "b");
    EXPECT_EQ("b", Key::Open(Hive::CurrentUser, "M")->ReadString("a"));
    EXPECT_FALSE(fs::exists(FFile));
}

TEST(RegistryLocation, DefaultFollowsTheDataHome) {
    const char* old = std::getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    SetRegistryFile("");
    EXPECT_EQ("/data/home/kvtools/registry", RegistryFile());
    if (old)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    UseMemoryRegistry();
}

TEST(RegistryNames, ControlCharactersInKeyNamesAreRefused) {
    UseMemoryRegistry();
    EXPECT_THROW(Key::Create(Hive::CurrentUser, "A\nB"), kv::Error);
}

} // namespace
