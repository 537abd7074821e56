// The registry stand-in: keys, values, the file and its damage.
#include "platform/registry/Registry.h"

#include "platform/base/Error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <csignal>
#include <random>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace reg;

namespace {

// Each test gets a new mkdtemp folder. The registry file sits in its not-yet-existing "sub"
// folder, so the first write has to create that folder. TearDown switches to the memory registry
// before deleting, so later tests never write into the removed path.
class RegistryTest : public testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "kvregXXXXXX").string();
        // mkdtemp fills in the XXXXXX inside templ's own buffer and returns null on failure, and
        // the ASSERT then ends SetUp.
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
        // The file is read in binary so the test compares its exact bytes.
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
    // Open gives an empty optional for a key that does not exist.
    EXPECT_FALSE(Key::Open(Hive::CurrentUser, path));
    Key key = Key::Create(Hive::CurrentUser, path);
    EXPECT_FALSE(key.ValueExists("cOV_ViewerTop"));
    key.WriteString("cOV_ViewerTop", "46");
    key.WriteString("cOV_ViewerLeft", "10");
    Reload();
    // Lookup ignores case and a leading backslash, while Path keeps the spelling from creation
    // without the backslash.
    std::optional<Key> again = Key::Open(Hive::CurrentUser, "software\\TESSARON\\kvviewertools");
    ASSERT_TRUE(again);
    EXPECT_EQ("SOFTWARE\\Tessaron\\KVViewerTools", again->Path()); // spelling kept
    EXPECT_EQ("46", again->ReadString("COV_VIEWERTOP"));
    EXPECT_EQ("10", again->ReadString("cOV_ViewerLeft"));
    // Names come in the order they were written, not sorted: ViewerTop was written first and comes
    // before ViewerLeft.
    EXPECT_EQ((std::vector<std::string>{"cOV_ViewerTop", "cOV_ViewerLeft"}), again->ValueNames());
    EXPECT_FALSE(Key::Open(Hive::ClassesRoot, path)); // hives are apart
}

TEST_F(RegistryTest, TextSurvivesTheFileExactly) {
    Key key = Key::Create(Hive::CurrentUser, "Software\\T");
    // The text holds quotes, a backslash, a newline, a tab, a semicolon, non-ASCII letters and
    // brackets, each of which the file's syntax has to escape to round-trip.
    const std::string odd = "a \"quoted\" \\ back\nnew line\ttab; Fläche ß [x]";
    key.WriteString("odd \"name\"", odd);
    // The empty name is the key's default value. It is separate from "empty", a named value that
    // holds empty text.
    key.WriteString("", "default");
    key.WriteString("empty", "");
    // 0xDEADBEEF is above the signed 32-bit range, so the number has to come back unsigned.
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
        // The message names the value and the full key path, hive included.
        EXPECT_EQ("Registry value 'n' of 'HKEY_CURRENT_USER\\Software\\T' is not a text value",
                  e.Text());
    }
    EXPECT_THROW(key.ReadNumber("s"), kv::Error);
    EXPECT_THROW(key.ReadString("absent"), kv::Error);
    // Deleting ignores case: "S" removes "s", and a second delete reports false.
    EXPECT_TRUE(key.DeleteValue("S"));
    EXPECT_FALSE(key.DeleteValue("s"));
    EXPECT_FALSE(key.ValueExists("s"));
}

TEST_F(RegistryTest, DeleteKeyTakesValuesAndSubKeys) {
    // Create makes the missing parents A and A\B along the way.
    Key::Create(Hive::CurrentUser, "A\\B\\C").WriteString("v", "1");
    Key b = *Key::Open(Hive::CurrentUser, "A\\B");
    b.WriteString("w", "2");
    Key::Create(Hive::CurrentUser, "A\\Other");
    // The delete matches despite a leading backslash and different case. It returns true once,
    // then false.
    EXPECT_TRUE(DeleteKey(Hive::CurrentUser, "\\a\\b"));
    EXPECT_FALSE(DeleteKey(Hive::CurrentUser, "A\\B"));
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, "A\\B\\C"));
    // Handle b outlives its key, and reads through it then throw.
    EXPECT_THROW(b.ReadString("w"), kv::Error); // the handle's key is gone
    Reload();
    // After the reload only "Other" is left, which shows the deletion reached the file.
    EXPECT_EQ(std::vector<std::string>{"Other"}, Key::Open(Hive::CurrentUser, "A")->SubKeyNames());
    // Deleting the hive root is refused.
    EXPECT_THROW(DeleteKey(Hive::CurrentUser, "\\"), kv::Error);
}

TEST_F(RegistryTest, WritesReplaceTheFileWholeAndLeaveNoTemporaryFile) {
    Key key = Key::Create(Hive::CurrentUser, "S");
    for (int i = 0; i < 20; ++i) key.WriteString("v" + std::to_string(i), std::to_string(i));
    std::string text = FileText();
    // rfind at position 0 tests for a prefix: the file has to start with the header line.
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
        {"KVREGISTRY 1\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"open\n",
         "(line 3): a quoted text is not closed"},
        {"KVREGISTRY 1\n[HKEY_LOCAL_MACHINE\\A]\n", "(line 2): unknown hive 'HKEY_LOCAL_MACHINE'"},
        {"KVREGISTRY 1\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:xyz\n", "(line 3): 'dword:'"},
        {"KVREGISTRY 1\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"1\"\n\"V\"=\"2\"\n",
         "(line 4): the value 'V' appears twice"},
        {"KVREGISTRY 1\n[HKEY_CURRENT_USER\\A\n", "(line 2): a key line must end with ']'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFile(c.text);
        Reload();
        // The second attempt must fail the same way, so the damaged state is not cleared once it
        // has been reported.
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
        // The damaged file keeps its exact bytes.
        EXPECT_EQ(c.text, FileText());
    }
}

// The platform's limits: names of at most 255 characters, at most 512 levels. A hostile
// path 10,000 or 1,000,000 levels deep is refused at once, in calls and in files.
TEST_F(RegistryTest, KeyNamesAndDepthsBeyondThePlatformsLimitsAreRefused) {
    // Each level adds "\k", so 512 levels make a path of 1024 characters.
    auto deep = [](size_t levels) {
        std::string path;
        for (size_t i = 0; i < levels; ++i) path += "\\k";
        return path;
    };
    // Both limits include their end: exactly 512 levels and exactly 255 characters are accepted.
    EXPECT_NO_THROW(Key::Create(Hive::CurrentUser, deep(512)));
    EXPECT_NO_THROW(Key::Create(Hive::CurrentUser, std::string(255, 'n')));
    struct {
        std::string Path;
        const char* Problem;
    } cases[] = {
        {deep(513), "deeper than 512 levels"},
        {deep(10000), "deeper than 512 levels"},
        {deep(1000000), "deeper than 512 levels"},
        {"A\\" + std::string(256, 'n'), "longer than 255 characters"},
    };
    for (auto& c : cases) {
        try {
            Key::Create(Hive::CurrentUser, c.Path);
            ADD_FAILURE() << "accepted a path of " << c.Path.size() << " characters";
        } catch (const kv::Error& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find(c.Problem)) << e.what();
            // Even for the million-level path the message stays under 300 characters, so the path
            // is not echoed in it.
            EXPECT_LT(std::string(e.what()).size(), 300u); // not the whole path again
        }
        // Open and DeleteKey refuse such paths too, instead of answering empty or false.
        EXPECT_THROW(Key::Open(Hive::CurrentUser, c.Path), kv::Error);
        EXPECT_THROW(DeleteKey(Hive::CurrentUser, c.Path), kv::Error);
    }
    // The file holds only the accepted keys. The refused calls added nothing, so it stays under
    // 5000 bytes.
    EXPECT_LT(fs::file_size(FFile), 5000u); // one section for the deepest key

    WriteFile("KVREGISTRY 1\n[HKEY_CURRENT_USER" + deep(600) + "]\n");
    Reload();
    try {
        KeyExists(Hive::CurrentUser, "A");
        ADD_FAILURE() << "a file 600 levels deep was read";
    } catch (const kv::Error& e) {
        EXPECT_NE(std::string::npos,
                  std::string(e.what()).find("(line 2): Invalid registry key path"))
            << e.what();
    }
}

// Runs `work` in a child process; true when it ended normally with status 0.
template <class F> pid_t Spawn(F work) {
    // In the child, an exception becomes status 1. _exit then ends the child without running
    // atexit handlers or static destructors. A failed fork's -1 is returned as it is.
    pid_t pid = ::fork();
    if (pid == 0) {
        int status = 0;
        try {
            work();
        } catch (...) {
            status = 1;
        }
        ::_exit(status);
    }
    return pid;
}

bool ExitedCleanly(pid_t pid) {
    int status = 0;
    // The result is true only if waitpid reaped this child and it exited normally with status 0.
    // Death by signal counts as failure.
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Two processes registering at once: each change is made on the file as it is then,
// so no registration is lost (each used to write its whole copy read long before).
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
    // CLSID exists before the fork, so both children can Open it.
    Key::Create(Hive::ClassesRoot, "CLSID");
    const int perProcess = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p)
        children.push_back(Spawn([&, p] {
            // Each child loads the file itself.
            SetRegistryFile(FFile);
            for (int i = 0; i < perProcess; ++i) {
                std::string id = "P" + std::to_string(p) + "_" + std::to_string(i);
                Key::Create(Hive::ClassesRoot, "CLSID\\" + id).WriteString("", id);
                Key::Open(Hive::ClassesRoot, "CLSID")->WriteString(id, "registered");
            }
        }));
    for (pid_t c : children) EXPECT_TRUE(ExitedCleanly(c));
    Reload();
    Key clsid = *Key::Open(Hive::ClassesRoot, "CLSID");
    // Each of the two children writes 25 subkeys and 25 values, so 50 of each prove that no update
    // was lost.
    EXPECT_EQ(clsid.SubKeyNames().size(), 2u * perProcess);
    EXPECT_EQ(clsid.ValueNames().size(), 2u * perProcess);
}

// A group of settings written as a batch is there whole or not at all, whenever the
// writer is killed; nothing but the registry file remains after the next write.
TEST_F(RegistryTest, ABatchKilledAtAnyMomentLeavesTheOldOrTheNewGroup) {
    const std::string path = "SOFTWARE\\Tessaron\\Settings";
    // Each batch deletes the key and writes 17 values of one generation, and Commit applies them
    // together.
    auto writeGroup = [&](int generation) {
        Batch batch;
        batch.DeleteKey(Hive::CurrentUser, path);
        for (int v = 0; v < 17; ++v)
            batch.WriteString(Hive::CurrentUser, path, "DEFAULT_" + std::to_string(v),
                              std::to_string(generation));
        batch.Commit();
    };
    // Generation 0 is written first, so the key exists before the first kill.
    writeGroup(0);
    std::mt19937 random(16);
    // The seed is fixed, so the 30 kill times of 200 to 3000 µs repeat from run to run.
    for (int attempt = 0; attempt < 30; ++attempt) {
        pid_t child = Spawn([&] {
            SetRegistryFile(FFile);
            // The loop never ends on its own. Only SIGKILL stops it.
            for (int g = 1;; ++g) writeGroup(g);
        });
        ::usleep(std::uniform_int_distribution<int>(200, 3000)(random));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        Reload();
        std::optional<Key> key = Key::Open(Hive::CurrentUser, path);
        ASSERT_TRUE(key) << "the settings key is gone after attempt " << attempt;
        std::vector<std::string> names = key->ValueNames();
        // There must be exactly 17 values, all of one generation: the old group or the new one,
        // never a mix or an empty key.
        ASSERT_EQ(names.size(), 17u) << "attempt " << attempt;
        for (const std::string& n : names)
            EXPECT_EQ(key->ReadString(n), key->ReadString("DEFAULT_0")) << "attempt " << attempt;
    }
    // One normal write after the kills must leave nothing beside the registry file.
    writeGroup(0);
    for (const auto& entry : fs::directory_iterator(fs::path(FFile).parent_path()))
        EXPECT_EQ("registry", entry.path().filename()) << "left behind: " << entry.path();
}

// A batch that cannot be written is an error and leaves memory and file as they were.
TEST_F(RegistryTest, ABatchThatCannotBeWrittenChangesNothing) {
    Key::Create(Hive::CurrentUser, "S").WriteString("v", "old");
    Batch bad;
    // Bad operations are refused when they are recorded: a 300-character name is past the 255
    // limit, and deleting the root is not allowed.
    EXPECT_THROW(bad.WriteString(Hive::CurrentUser, "S\\" + std::string(300, 'x'), "v", "new"),
                 kv::Error);
    EXPECT_THROW(bad.DeleteKey(Hive::CurrentUser, "\\"), kv::Error);

    // The registry's folder is a file: nothing can be written there.
    std::string blocked = (FDir / "blocked").string();
    std::ofstream(blocked) << "x";
    // The parent of this path is a regular file, so neither the folder nor the file can be made.
    SetRegistryFile(blocked + "/registry");
    Batch batch;
    batch.WriteString(Hive::CurrentUser, "S", "v", "new");
    EXPECT_THROW(batch.Commit(), kv::Error);
    // After the failed Commit the in-memory state has no S either.
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, "S"));

    // Loading the real file again shows the old value was never touched.
    Reload();
    EXPECT_EQ(Key::Open(Hive::CurrentUser, "S")->ReadString("v"), "old");
}

TEST_F(RegistryTest, MemoryRegistryTouchesNoFile) {
    UseMemoryRegistry();
    Key::Create(Hive::CurrentUser, "M").WriteString("a", "b");
    EXPECT_EQ("b", Key::Open(Hive::CurrentUser, "M")->ReadString("a"));
    // The path set in SetUp creates no file by itself, and memory mode writes none.
    EXPECT_FALSE(fs::exists(FFile));
}

TEST(RegistryLocation, DefaultFollowsTheDataHome) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // The value is copied because the pointer from getenv may not survive the setenv below.
    std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    // An empty name selects the default location under XDG_DATA_HOME.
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
    // A newline inside a key name is refused.
    EXPECT_THROW(Key::Create(Hive::CurrentUser, "A\nB"), kv::Error);
}

} // namespace
