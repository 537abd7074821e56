/*
 * Keeps a two-hive tree of named keys, each holding text and 32-bit number values, and saves it as
 * a text file with a header, bracketed key sections and quoted value lines. A single process-wide
 * Store, guarded by its mutex, holds the parsed tree. Reads load the file once and then use that
 * copy. Every change goes through Change, which locks the file's folder against other processes,
 * reads the file again, applies the change and rewrites the whole file through a temporary file
 * and a rename. Key objects hold only a hive and a path and look the node up again on every call.
 * Batch collects steps whose paths are checked as they are added and applies them all in one
 * Change. Key and value names are matched with kv::SameText.
 */
#include "platform/registry/Registry.h"

#include "platform/base/Error.h"
#include "platform/base/Text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace reg {

namespace {

// Must be the first line that is neither blank nor a comment; Parser rejects a file that starts
// any other way, and Save always writes it first.
constexpr const char* kHeader = "KVREGISTRY 1";

// Kind chooses which of Text or Number counts. An empty Name is the key's default value, written
// as '@'.
struct Value {
    std::string Name;
    ValueKind Kind = ValueKind::Text;
    std::string Text;
    std::uint32_t Number = 0;
};

// Children are held through unique_ptr, so a Node* stays valid when a sibling is added and the
// vector grows.
struct Node {
    std::string Name;
    std::vector<Value> Values;
    std::vector<std::unique_ptr<Node>> Children;

    // Linear search returning the first child whose name matches, or null.
    Node* Child(std::string_view name) const {
        for (const auto& c : Children)
            if (kv::SameText(c->Name, name)) return c.get();
        return nullptr;
    }
    // The child of that name, made when there is none; `made` tells which.
    Node* ChildOrNew(const std::string& name, bool& made) {
        // made is only ever set to true, never cleared, so a caller can collect it over every step
        // of a path.
        if (Node* c = Child(name)) return c;
        Children.push_back(std::make_unique<Node>());
        Children.back()->Name = name;
        made = true;
        return Children.back().get();
    }
    Value* FindValue(std::string_view name) {
        for (Value& v : Values)
            if (kv::SameText(v.Name, name)) return &v;
        return nullptr;
    }
};

// Roots[0] is the current-user hive and Roots[1] the classes-root hive (see Root). Loaded false
// makes the next Load read the file again. Every field is used only while Lock is held.
struct Store {
    std::mutex Lock;
    std::string Path; // empty: the default location
    bool MemoryOnly = false;
    bool Loaded = false;
    Node Roots[2];
};

Store& TheStore() {
    static Store store;
    return store;
}

// Uses XDG_DATA_HOME when it is set. Otherwise it uses HOME/.local/share, and without HOME a path
// relative to the working folder.
std::string DefaultFile() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/kvtools/registry";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/kvtools/registry";
}

std::string FileOf(const Store& s) {
    return s.Path.empty() ? DefaultFile() : s.Path;
}

// Builds names for messages, for example "HKEY_CURRENT_USER\\A\\B"; an empty path gives just the
// hive name.
std::string FullName(Hive hive, std::string_view path) {
    std::string name = HiveName(hive);
    if (!path.empty()) name += "\\" + std::string(path);
    return name;
}

// The limits of the home platform's registry: a key name of at most 255 characters and
// a tree at most 512 levels deep. Without them a hostile path 10,000 levels deep made a
// 100 MB file, and a million levels exhausted the stack of every walk over the tree.
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxKeyDepth = 512;

// The start of a (possibly enormous) path for an error message.
std::string Shortened(std::string_view text) {
    // Text longer than 80 characters is cut to its first 77 plus "...", which is 80 in all.
    return text.size() <= 80 ? std::string(text) : std::string(text.substr(0, 77)) + "...";
}

// Splits "\SOFTWARE\Tessaron\X" into its names; refuses control characters, names
// longer and paths deeper than the platform allows.
std::vector<std::string> SplitPath(std::string_view path) {
    // Empty parts are skipped, so leading, trailing and doubled backslashes do not matter:
    // "\\A\\\\B\\" gives A and B. An empty path gives no names, which stands for the hive root.
    // The condition start <= size lets the last part, which has no backslash after it, be read.
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        if (part.size() > kMaxKeyNameLength)
            throw kv::Error("Invalid registry key name '" + Shortened(part) + "': longer than " +
                            std::to_string(kMaxKeyNameLength) + " characters");
        // Bytes 0x80 and above pass, so UTF-8 names are kept.
        for (unsigned char c : part)
            if (c < 0x20 || c == 0x7F)
                throw kv::Error("Invalid registry key name '" + std::string(part) +
                                "': control characters are not allowed");
        // Checked before the name is added, so the 513th name is the one that throws.
        if (names.size() == kMaxKeyDepth)
            throw kv::Error("Invalid registry key path '" + Shortened(path) + "': deeper than " +
                            std::to_string(kMaxKeyDepth) + " levels");
        names.emplace_back(part);
    }
    return names;
}

// Rebuilds a path with no leading backslash, the form Key stores.
std::string JoinPath(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
        if (!out.empty()) out += '\\';
        out += n;
    }
    return out;
}

// --- file format --------------------------------------------------------------

std::string Quote(std::string_view text) {
    // Escapes exactly the five characters that Parser::Quoted decodes. Every other byte, including
    // other control characters, is written as it is.
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out + '"';
}

// A key without values gets a section of its own only when nothing below it names it:
// reading a section makes its missing parents. Writing every parent too made a file
// grow with the square of the depth.
void WriteNode(std::ostream& out, const Node& node, const std::string& fullName, bool isRoot) {
    // A hive root gets a section only when it has values, and an inner key without values gets
    // none, because a descendant's section brings it back. For example, an empty key A\B under the
    // current user writes only [HKEY_CURRENT_USER\A\B]. The recursion depth is bounded by
    // kMaxKeyDepth.
    if (!node.Values.empty() || (!isRoot && node.Children.empty())) {
        out << '[' << fullName << "]\n";
        for (const Value& v : node.Values) {
            out << (v.Name.empty() ? std::string("@") : Quote(v.Name)) << '=';
            if (v.Kind == ValueKind::Text) {
                out << Quote(v.Text) << '\n';
            } else {
                char buf[16];
                // Always eight lowercase hex digits: 255 is written as dword:000000ff.
                std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(v.Number));
                out << "dword:" << buf << '\n';
            }
        }
        out << '\n';
    }
    // Children are written in the order they were added, so the file keeps that order.
    for (const auto& child : node.Children)
        WriteNode(out, *child, fullName + "\\" + child->Name, false);
}

// Turns file text into the two hive trees, throwing kv::Error that names the file and line at the
// first problem. FText is a reference, so the text must outlive the Parser; Load passes a
// temporary that lasts until Run returns.
class Parser {
public:
    Parser(const std::string& file, const std::string& text) : FFile(file), FText(text) {}

    // Lines are trimmed, and a trailing CR is dropped so CRLF files read the same. Lines starting
    // with ';' are comments. The header must come before anything else, and each value line
    // belongs to the last section read.
    void Run(Node (&roots)[2]) {
        std::istringstream in(FText);
        std::string line;
        bool header = false;
        Node* current = nullptr;
        while (std::getline(in, line)) {
            ++FLine;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::string t = kv::Trim(line);
            if (t.empty() || t[0] == ';') continue;
            if (!header) {
                if (t != kHeader) Fail("the first line must be '" + std::string(kHeader) + "'");
                header = true;
                continue;
            }
            if (t[0] == '[') {
                // "[" alone fails here. "[]" gets past this point and then fails as an unknown,
                // empty hive.
                if (t.back() != ']') Fail("a key line must end with ']'");
                current = Section(roots, t.substr(1, t.size() - 2));
                continue;
            }
            if (!current) Fail("a value appears before any [key] line");
            ValueLine(*current, t);
        }
        if (!header) Fail("the file is empty (no '" + std::string(kHeader) + "' line)");
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw kv::Error("Registry file '" + FFile + "' is damaged (line " + std::to_string(FLine) +
                        "): " + what);
    }

    // Hive names must match exactly, while key names are matched through ChildOrNew. Missing
    // parents are made, so a key named by two sections merges into one node.
    Node* Section(Node (&roots)[2], const std::string& name) {
        size_t cut = name.find('\\');
        std::string hive = name.substr(0, cut);
        Node* node;
        if (hive == HiveName(Hive::CurrentUser))
            node = &roots[0];
        else if (hive == HiveName(Hive::ClassesRoot))
            node = &roots[1];
        else
            Fail("unknown hive '" + hive + "'");
        if (cut == std::string::npos) return node;
        std::vector<std::string> names;
        try {
            names = SplitPath(std::string_view(name).substr(cut + 1));
        } catch (const kv::Error& e) {
            // Throws the splitting error again, now with the file and line.
            Fail(e.what());
        }
        bool made = false;
        for (const std::string& n : names) node = node->ChildOrNew(n, made);
        return node;
    }

    // Reads a quoted text starting at t[pos] == '"'; pos ends after the closing quote.
    std::string Quoted(const std::string& t, size_t& pos) const {
        // The caller must point pos at the opening quote. A backslash at the very end of the line
        // leads to "not closed".
        if (pos >= t.size() || t[pos] != '"') Fail("a quoted text was expected");
        std::string out;
        for (++pos; pos < t.size(); ++pos) {
            char c = t[pos];
            if (c == '"') {
                ++pos;
                return out;
            }
            if (c == '\\') {
                if (++pos >= t.size()) break;
                switch (t[pos]) {
                case '\\': out += '\\'; break;
                case '"': out += '"'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                default: Fail(std::string("unknown escape '\\") + t[pos] + "'");
                }
            } else {
                out += c;
            }
        }
        Fail("a quoted text is not closed");
    }

    // Only the ends of the line are trimmed, so no blanks may surround '=': "\"a\" = \"b\"" is
    // rejected. A quoted text must end the line. "dword:" takes the rest of the line.
    void ValueLine(Node& node, const std::string& t) {
        size_t pos = 0;
        Value v;
        // '@' stands for the default value, whose name is empty.
        if (t[0] == '@')
            pos = 1;
        else
            v.Name = Quoted(t, pos);
        if (pos >= t.size() || t[pos] != '=') Fail("'=' was expected after the value name");
        ++pos;
        if (pos < t.size() && t[pos] == '"') {
            v.Text = Quoted(t, pos);
            if (pos != t.size()) Fail("unexpected text after the value");
        } else if (t.compare(pos, 6, "dword:") == 0) {
            std::string digits = t.substr(pos + 6);
            if (digits.empty() || digits.size() > 8 ||
                digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                Fail("'dword:' must be followed by 1 to 8 hexadecimal digits");
            v.Kind = ValueKind::Number;
            // stoul cannot fail here: the check above allows at most 8 hex digits, which is at
            // most 0xFFFFFFFF.
            v.Number = static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
        } else {
            Fail("a value must be a quoted text or dword:hex");
        }
        // Names are matched with kv::SameText, so "A" and "a" in one key count as the same value
        // and are rejected.
        if (node.FindValue(v.Name)) Fail("the value '" + v.Name + "' appears twice");
        node.Values.push_back(std::move(v));
    }

    std::string FFile;
    const std::string& FText;
    int FLine = 0;
};

// --- loading and saving (with the store locked) -----------------------------

void Load(Store& s) {
    // Does nothing once loaded. The file is parsed into fresh, so a damaged file throws before
    // Roots change. A missing file, and memory-only mode, give two empty hives.
    if (s.Loaded) return;
    Node fresh[2];
    if (!s.MemoryOnly) {
        std::string file = FileOf(s);
        std::error_code ec;
        // An error while checking for the file counts as no file.
        if (std::filesystem::exists(file, ec)) {
            std::ifstream in(file, std::ios::binary);
            if (!in) throw kv::Error("Cannot read the registry file '" + file + "'");
            std::stringstream buf;
            buf << in.rdbuf();
            if (in.bad()) throw kv::Error("Cannot read the registry file '" + file + "'");
            Parser(file, buf.str()).Run(fresh);
        }
    }
    for (int i = 0; i < 2; ++i) s.Roots[i] = std::move(fresh[i]);
    s.Loaded = true;
}

// Writes the whole tree to one fixed temporary name, syncs it and renames it over the file, so the
// file is only replaced once the new text has been fully written and synced. Any failure clears
// Loaded and throws; after the temporary file is created, it is also removed.
void Save(Store& s) {
    if (s.MemoryOnly) return;
    std::string file = FileOf(s);
    std::ostringstream out;
    out << kHeader << "\n\n";
    WriteNode(out, s.Roots[0], HiveName(Hive::CurrentUser), true);
    WriteNode(out, s.Roots[1], HiveName(Hive::ClassesRoot), true);
    std::string text = out.str();

    auto fail = [&](const std::string& what) {
        // The file is unchanged; forget our memory so the next access reads it again.
        s.Loaded = false;
        throw kv::Error("Cannot write the registry file '" + file + "': " + what);
    };
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(file).parent_path();
    // Errors here are ignored; open below then fails and reports them.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    // One name for the temporary file: writers hold the folder's lock, and a writer killed
    // half-way leaves no litter that outlives the next write.
    std::string temp = file + ".tmp";
    // O_TRUNC is needed because a write killed earlier may have left the fixed temporary name with
    // old content. Mode 0600 limits the file to its owner.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) fail("cannot create '" + temp + "'");
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // Loops over partial writes. A result of zero or less stops the save.
        if (n <= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            fail("writing '" + temp + "' failed");
        }
        done += static_cast<size_t>(n);
    }
    // The data is synced before the rename. A failed close also counts as a failure.
    bool ok = ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        fail("replacing it failed");
    }
}

// Every hive other than CurrentUser maps to the second root.
Node& Root(Store& s, Hive hive) {
    return s.Roots[hive == Hive::CurrentUser ? 0 : 1];
}

// Holds the registry's folder locked against other processes while one change is read,
// made and written. Each process used to write its whole copy read long before, so two
// writing at once lost each other's changes. The folder, not a file in it, is locked so
// that nothing but the registry file is left there.
class FolderLock {
public:
    // Makes the folder if needed, opens it and waits with no time limit for an exclusive flock,
    // retrying when a signal interrupts. flock is advisory, so it holds back only processes that
    // also take it.
    explicit FolderLock(const std::string& file) {
        std::filesystem::path folder = std::filesystem::path(file).parent_path();
        if (folder.empty()) folder = ".";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        FFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (FFd < 0)
            throw kv::Error("Cannot write the registry file '" + file + "': its folder '" +
                            folder.string() + "' cannot be opened");
        while (::flock(FFd, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            ::close(FFd);
            throw kv::Error("Cannot write the registry file '" + file + "': it cannot be locked");
        }
    }
    ~FolderLock() { ::close(FFd); } // closing releases the lock
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int FFd = -1;
};

// Runs `change(store, dirty)` on the store read afresh from the file under the folder
// lock, and writes the file once when `dirty` was set. When the change or the write
// fails, nothing is written and the memory is read again on the next access.
template <class F> auto Change(Store& s, F&& change) {
    // The folder lock is taken before Loaded is cleared and the file read, so the copy read is the
    // one the last locked writer left. The lock is held through Save and released when the
    // optional is destroyed. In memory-only mode there is no lock and no rereading. The caller
    // must hold s.Lock.
    std::optional<FolderLock> folderLock;
    if (!s.MemoryOnly) {
        folderLock.emplace(FileOf(s));
        s.Loaded = false;
    }
    try {
        Load(s);
        bool dirty = false;
        auto result = change(s, dirty);
        if (dirty) Save(s);
        return result;
    } catch (...) {
        // A change that failed half-way may have left the tree in memory altered, so the next
        // access reads the file again.
        if (!s.MemoryOnly) s.Loaded = false;
        throw;
    }
}

// An empty list of names returns the hive root. A missing step returns null.
Node* Find(Store& s, Hive hive, const std::vector<std::string>& names) {
    Node* node = &Root(s, hive);
    for (const std::string& n : names) {
        node = node->Child(n);
        if (!node) return nullptr;
    }
    return node;
}

[[noreturn]] void Gone(Hive hive, const std::string& path) {
    throw kv::Error("Registry key '" + FullName(hive, path) + "' does not exist (any more)");
}

// Runs `fn(node)` on the key's node with the store loaded and locked.
template <class F> auto WithKey(Hive hive, const std::string& path, F&& fn) {
    Store& s = TheStore();
    std::lock_guard lock(s.Lock);
    Load(s);
    Node* node = Find(s, hive, SplitPath(path));
    if (!node) Gone(hive, path);
    return fn(*node);
}

// Runs `fn(node, dirty)` on the key's node as one change of the file.
template <class F> auto ChangeKey(Hive hive, const std::string& path, F&& fn) {
    // The path is split before the store is locked, so an invalid path throws without touching the
    // store. The key must still exist in the file as read afresh, or Gone throws.
    std::vector<std::string> names = SplitPath(path);
    Store& s = TheStore();
    std::lock_guard lock(s.Lock);
    return Change(s, [&](Store& st, bool& dirty) {
        Node* node = Find(st, hive, names);
        if (!node) Gone(hive, path);
        return fn(*node, dirty);
    });
}

// The key's node, made with its missing parents; `made` tells whether one was made.
Node* MakePath(Store& s, Hive hive, const std::vector<std::string>& names, bool& made,
               std::vector<std::string>* stored = nullptr) {
    Node* node = &Root(s, hive);
    for (const std::string& n : names) {
        node = node->ChildOrNew(n, made);
        if (stored) stored->push_back(node->Name);
    }
    return node;
}

// names is taken by value because the last name is popped off. The caller must pass at least one
// name. Erasing the child frees its whole subtree.
bool RemoveKey(Store& s, Hive hive, std::vector<std::string> names) {
    std::string last = names.back();
    names.pop_back();
    Node* parent = Find(s, hive, names);
    if (!parent) return false;
    for (auto it = parent->Children.begin(); it != parent->Children.end(); ++it)
        if (kv::SameText((*it)->Name, last)) {
            parent->Children.erase(it);
            return true;
        }
    return false;
}

// An existing value keeps the spelling of its name. Kind, Text and Number are all overwritten, so
// writing a number also clears an earlier text.
void SetValue(Node& node, std::string_view name, ValueKind kind, std::string_view text,
              std::uint32_t number) {
    Value* v = node.FindValue(name);
    if (!v) {
        node.Values.emplace_back();
        node.Values.back().Name = name;
        v = &node.Values.back();
    }
    v->Kind = kind;
    v->Text = text;
    v->Number = number;
}

// Removes the first match only; the parser and SetValue never let two matching names exist in one
// key.
bool RemoveValue(Node& node, std::string_view name) {
    for (auto it = node.Values.begin(); it != node.Values.end(); ++it)
        if (kv::SameText(it->Name, name)) {
            node.Values.erase(it);
            return true;
        }
    return false;
}

} // namespace

// Every value other than CurrentUser gives the classes-root name.
const char* HiveName(Hive hive) {
    return hive == Hive::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_CLASSES_ROOT";
}

// An empty path means the default location. Clearing Loaded makes the next access read the new
// file, and leaving memory mode makes changes go to disk.
void SetRegistryFile(const std::string& path) {
    Store& s = TheStore();
    std::lock_guard lock(s.Lock);
    s.Path = path;
    s.MemoryOnly = false;
    s.Loaded = false;
}

std::string RegistryFile() {
    Store& s = TheStore();
    std::lock_guard lock(s.Lock);
    return FileOf(s);
}

// Drops the tree: the next Load gives empty hives, and Save never touches the file.
void UseMemoryRegistry() {
    Store& s = TheStore();
    std::lock_guard lock(s.Lock);
    s.MemoryOnly = true;
    s.Loaded = false;
}

// Uses the copy in memory. The Key gets the path as stored, so opening "software\\x" where
// "SOFTWARE\\X" exists gives "SOFTWARE\\X". An empty path opens the hive root.
std::optional<Key> Key::Open(Hive hive, std::string_view path) {
    std::vector<std::string> names = SplitPath(path);
    Store& s = TheStore();
    std::lock_guard lock(s.Lock);
    Load(s);
    Node* node = &Root(s, hive);
    std::vector<std::string> stored;
    for (const std::string& n : names) {
        node = node->Child(n);
        if (!node) return std::nullopt;
        stored.push_back(node->Name);
    }
    return Key(hive, JoinPath(stored));
}

Key Key::Create(Hive hive, std::string_view path) {
    std::vector<std::string> names = SplitPath(path);
    Store& s = TheStore();
    std::lock_guard lock(s.Lock);
    std::vector<std::string> stored;
    // dirty is set only when a node was made, so creating a key that already exists writes
    // nothing.
    Change(s, [&](Store& st, bool& dirty) {
        MakePath(st, hive, names, dirty, &stored);
        return 0;
    });
    return Key(hive, JoinPath(stored));
}

std::optional<Key> Key::Open(Hive hive, std::string_view path, bool canCreate) {
    if (canCreate) return Create(hive, path);
    return Open(hive, path);
}

bool Key::ValueExists(std::string_view name) const {
    return KindOf(name) != ValueKind::None;
}

// Returns None for a missing value. Throws when the key itself no longer exists.
ValueKind Key::KindOf(std::string_view name) const {
    return WithKey(FHive, FPath, [&](Node& node) {
        Value* v = node.FindValue(name);
        return v ? v->Kind : ValueKind::None;
    });
}

namespace {
// The value `name` of a key, which must exist and be of `kind`.
const Value& Require(Node& node, Hive hive, const std::string& path, std::string_view name,
                     ValueKind kind) {
    // Throws when the value is missing or holds the other kind, naming the value and the key.
    Value* v = node.FindValue(name);
    std::string where = "'" + std::string(name) + "' of '" + FullName(hive, path) + "'";
    if (!v) throw kv::Error("Registry value " + where + " does not exist");
    if (v->Kind != kind)
        throw kv::Error("Registry value " + where + " is not a " +
                        (kind == ValueKind::Text ? "text" : "number") + " value");
    return *v;
}
} // namespace

std::string Key::ReadString(std::string_view name) const {
    return WithKey(FHive, FPath, [&](Node& node) {
        // The lambda returns std::string by value, so the text is copied while the store is still
        // locked.
        return Require(node, FHive, FPath, name, ValueKind::Text).Text;
    });
}

std::uint32_t Key::ReadNumber(std::string_view name) const {
    return WithKey(FHive, FPath, [&](Node& node) {
        return Require(node, FHive, FPath, name, ValueKind::Number).Number;
    });
}

namespace {
// Always marks the store dirty, so the file is rewritten even when the value did not change.
void Write(Hive hive, const std::string& path, std::string_view name, ValueKind kind,
           std::string_view text, std::uint32_t number) {
    ChangeKey(hive, path, [&](Node& node, bool& dirty) {
        SetValue(node, name, kind, text, number);
        dirty = true;
        return 0;
    });
}
} // namespace

void Key::WriteString(std::string_view name, std::string_view value) {
    Write(FHive, FPath, name, ValueKind::Text, value, 0);
}

void Key::WriteNumber(std::string_view name, std::uint32_t value) {
    Write(FHive, FPath, name, ValueKind::Number, {}, value);
}

bool Key::DeleteValue(std::string_view name) {
    // The file is written only when a value was removed, and the result tells whether one was.
    return ChangeKey(FHive, FPath, [&](Node& node, bool& dirty) {
        dirty = RemoveValue(node, name);
        return dirty;
    });
}

std::vector<std::string> Key::ValueNames() const {
    return WithKey(FHive, FPath, [&](Node& node) {
        std::vector<std::string> names;
        // Values come in stored order; the default value appears as an empty name.
        for (const Value& v : node.Values) names.push_back(v.Name);
        return names;
    });
}

std::vector<std::string> Key::SubKeyNames() const {
    return WithKey(FHive, FPath, [&](Node& node) {
        std::vector<std::string> names;
        for (const auto& c : node.Children) names.push_back(c->Name);
        return names;
    });
}

bool Key::HasSubKeys() const {
    return WithKey(FHive, FPath, [&](Node& node) { return !node.Children.empty(); });
}

bool KeyExists(Hive hive, std::string_view path) {
    // An invalid path throws from SplitPath instead of returning false.
    return Key::Open(hive, path).has_value();
}

bool DeleteKey(Hive hive, std::string_view path) {
    std::vector<std::string> names = SplitPath(path);
    // An empty name list means the hive root, which is refused. A missing key returns false, and
    // nothing is written.
    if (names.empty())
        throw kv::Error(std::string("The root of ") + HiveName(hive) + " cannot be deleted");
    Store& s = TheStore();
    std::lock_guard lock(s.Lock);
    return Change(s, [&](Store& st, bool& dirty) {
        dirty = RemoveKey(st, hive, names);
        return dirty;
    });
}

// --- batches -------------------------------------------------------------------

Batch::Step& Batch::Add(StepOp op, Hive hive, std::string_view path) {
    // Splitting here makes an invalid path throw when the step is added rather than in Commit. The
    // returned reference stays valid only until the next step is added.
    Step step;
    step.Op = op;
    step.KeyHive = hive;
    step.Names = SplitPath(path);
    if (op == StepOp::DeleteKey && step.Names.empty())
        throw kv::Error(std::string("The root of ") + HiveName(hive) + " cannot be deleted");
    FSteps.push_back(std::move(step));
    return FSteps.back();
}

void Batch::CreateKey(Hive hive, std::string_view path) {
    Add(StepOp::CreateKey, hive, path);
}

void Batch::DeleteKey(Hive hive, std::string_view path) {
    Add(StepOp::DeleteKey, hive, path);
}

void Batch::WriteString(Hive hive, std::string_view path, std::string_view name,
                        std::string_view value) {
    Step& step = Add(StepOp::Write, hive, path);
    step.Name = name;
    step.Text = value;
}

void Batch::WriteNumber(Hive hive, std::string_view path, std::string_view name,
                        std::uint32_t value) {
    Step& step = Add(StepOp::Write, hive, path);
    step.Name = name;
    step.Kind = ValueKind::Number;
    step.Number = value;
}

void Batch::DeleteValue(Hive hive, std::string_view path, std::string_view name) {
    Add(StepOp::DeleteValue, hive, path).Name = name;
}

// All steps share one folder lock, one fresh read and at most one write. They run in the order
// they were added, so a later step sees the earlier ones: writing after deleting a key makes it
// again.
void Batch::Commit() {
    Store& s = TheStore();
    std::lock_guard lock(s.Lock);
    // Every path was checked as it was added, so applying the steps cannot fail half-way.
    Change(s, [&](Store& st, bool& dirty) {
        for (const Step& step : FSteps) {
            switch (step.Op) {
            case StepOp::CreateKey: MakePath(st, step.KeyHive, step.Names, dirty); break;
            // RemoveKey is written first so that it still runs when dirty is already true.
            case StepOp::DeleteKey: dirty = RemoveKey(st, step.KeyHive, step.Names) || dirty; break;
            case StepOp::Write:
                // A write makes any missing keys on its path.
                SetValue(*MakePath(st, step.KeyHive, step.Names, dirty), step.Name, step.Kind,
                         step.Text, step.Number);
                dirty = true;
                break;
            case StepOp::DeleteValue:
                // Deleting a value from a key that does not exist does nothing.
                if (Node* node = Find(st, step.KeyHive, step.Names))
                    dirty = RemoveValue(*node, step.Name) || dirty;
                break;
            }
        }
        return 0;
    });
    // Cleared only after a successful Change. When Commit throws, the steps stay and can be
    // committed again.
    FSteps.clear();
}

} // namespace reg
