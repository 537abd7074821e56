#pragma once
// The registry stand-in: the hives of the current user and of the class root,
// keys with sub-keys, text and 32-bit number values. One process-wide store,
// persisted in one file.
//
//     reg::SetRegistryFile("/tmp/x/registry");   // the host decides; tests use a temp file
//     reg::Key key = reg::Key::Create(reg::Hive::CurrentUser,
//                                     "\\SOFTWARE\\Tessaron\\KVViewerTools");
//     if (!key.ValueExists("cOV_ViewerTop")) key.WriteString("cOV_ViewerTop", "46");
//     std::string top = key.ReadString("cOV_ViewerTop");
//     std::optional<reg::Key> k = reg::Key::Open(reg::Hive::CurrentUser, "Software\\Other");
//     reg::DeleteKey(reg::Hive::CurrentUser, "\\SOFTWARE\\Tessaron");  // with values and sub-keys
//
// Names of keys and values are compared without regard to letter case and keep
// the spelling they were created with; a leading backslash is accepted; the
// empty value name is the key's default value. Every change is written through
// at once: the whole store goes to a temporary file beside the registry file,
// which is then renamed over it, so a crash never leaves half a file. A
// damaged file is a kv::Error naming the file and the line; it is never
// replaced or emptied (every later access reports it again).
//
// File format (UTF-8 text, one item per line):
//     KVREGISTRY 1
//     [HKEY_CURRENT_USER\SOFTWARE\Tessaron\KVViewerTools]
//     "cOV_ViewerTop"="46"
//     "Count"=dword:46
//     @="the default value"
// A section names a key by its full path and makes its missing parents; every key
// with values, and every key without sub-keys, has its section (also an empty one).
// Inside quotes \\ \" \n \r \t are escapes. Blank lines and lines
// starting with ';' are ignored.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reg {

enum class Hive { CurrentUser, ClassesRoot };
enum class ValueKind { None, Text, Number };

// Where the store lives (the file and its folder are made on the first write);
// forgets what was loaded from the previous location.
void SetRegistryFile(const std::string& path);
// The current location: the one set, else $XDG_DATA_HOME/kvtools/registry,
// else ~/.local/share/kvtools/registry.
std::string RegistryFile();
// Keeps the store in memory only (nothing is read or written) until the next
// SetRegistryFile; for tests that do not care about the file.
void UseMemoryRegistry();

class Key {
public:
    // An existing key, or nothing.
    static std::optional<Key> Open(Hive hive, std::string_view path);
    // The key, made with its missing parents when it does not exist.
    static Key Create(Hive hive, std::string_view path);
    // Open with canCreate = true is Create.
    static std::optional<Key> Open(Hive hive, std::string_view path, bool canCreate);

    Hive GetHive() const { return FHive; }
    // The path as stored, without leading backslash.
    const std::string& Path() const { return FPath; }

    bool ValueExists(std::string_view name) const;
    ValueKind KindOf(std::string_view name) const; // None when absent
    // kv::Error when the value is absent or not text.
    std::string ReadString(std::string_view name) const;
    void WriteString(std::string_view name, std::string_view value);
    // kv::Error when the value is absent or not a number.
    std::uint32_t ReadNumber(std::string_view name) const;
    void WriteNumber(std::string_view name, std::uint32_t value);
    // False when there was no such value.
    bool DeleteValue(std::string_view name);

    std::vector<std::string> ValueNames() const;
    std::vector<std::string> SubKeyNames() const;
    bool HasSubKeys() const;

    // Operations on a key that was deleted meanwhile fail with a kv::Error.
private:
    Key(Hive hive, std::string path) : FHive(hive), FPath(std::move(path)) {}
    Hive FHive;
    std::string FPath;
};

// Several changes that reach the file together, all of them or none: the file is locked
// against other processes, read afresh, changed and replaced in one step, so a kill at
// any moment leaves the old state or the new one, never a half-written key. (Every single
// change above is such a step of its own.) Paths are checked as the steps are added.
//
//     reg::Batch batch;
//     batch.DeleteKey(reg::Hive::CurrentUser, "SOFTWARE\\X");                 // afresh,
//     batch.WriteString(reg::Hive::CurrentUser, "SOFTWARE\\X", "a", "1");     // key made
//     batch.Commit();
class Batch {
public:
    void CreateKey(Hive hive, std::string_view path);
    // A missing key is no error (as with DeleteKey); a hive's root cannot be deleted.
    void DeleteKey(Hive hive, std::string_view path);
    // The key is made with its missing parents.
    void WriteString(Hive hive, std::string_view path, std::string_view name,
                     std::string_view value);
    void WriteNumber(Hive hive, std::string_view path, std::string_view name, std::uint32_t value);
    void DeleteValue(Hive hive, std::string_view path, std::string_view name);
    // Applies the steps in their order and writes the file once; a kv::Error when it
    // cannot be written (full disk, read-only folder), and then nothing has changed.
    // The batch is empty after a successful commit.
    void Commit();
    bool Empty() const { return FSteps.empty(); }

private:
    enum class StepOp { CreateKey, DeleteKey, Write, DeleteValue };
    struct Step {
        StepOp Op = StepOp::CreateKey;
        Hive KeyHive = Hive::CurrentUser;
        std::vector<std::string> Names;
        std::string Name;
        ValueKind Kind = ValueKind::Text;
        std::string Text;
        std::uint32_t Number = 0;
    };
    Step& Add(StepOp op, Hive hive, std::string_view path);
    std::vector<Step> FSteps;
};

bool KeyExists(Hive hive, std::string_view path);
// Deletes a key with all its values and sub-keys; false when it did not exist.
// A hive's root cannot be deleted.
bool DeleteKey(Hive hive, std::string_view path);

// "HKEY_CURRENT_USER" / "HKEY_CLASSES_ROOT"
const char* HiveName(Hive hive);

} // namespace reg
