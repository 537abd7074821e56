/*
 * Turns symbol files into SymbolFile values and back. ParseSymbolFile walks the text line by line,
 * checking the header, the symbol/end nesting and each shape's coordinate count, and
 * ReadSymbolFile feeds it a file's whole contents. SymbolFileText writes the same format out
 * again. CachedSymbolFile keeps one parsed, shared, immutable file per local path behind a static
 * mutex, and reads it again when the file's last write time differs from the stored one.
 */
#include "simhost/data/SymbolFile.h"

#include "platform/base/Error.h"
#include "platform/base/Text.h"

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

// Returns the first exact match; the pointer aims into Symbols, so it dangles once the vector
// reallocates.
const SymbolDrawing* SymbolFile::Find(const std::string& name) const {
    for (const SymbolDrawing& s : Symbols)
        if (s.Name == name) return &s;
    return nullptr;
}

namespace {

struct ShapeWord {
    const char* Word;
    SymbolShape::Kind Kind;
};
// The order must match SymbolShape::Kind: SymbolFileText indexes this array by the kind's value.
const ShapeWord ShapeWords[] = {{"line", SymbolShape::Line},
                                {"area", SymbolShape::Area},
                                {"circle", SymbolShape::Circle},
                                {"disc", SymbolShape::Disc}};

// from_chars must consume the whole word, so "1.5x" and an empty word both throw.
double Number(const std::string& word, const std::string& where) {
    double v = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec != std::errc() || end != word.data() + word.size())
        throw kv::Error(where + ": '" + word + "' is not a number");
    return v;
}

} // namespace

SymbolFile ParseSymbolFile(const std::string& text, const std::string& file) {
    SymbolFile out;
    std::istringstream in(text);
    std::string line;
    // Blank and comment lines are counted too, so messages name the line as an editor shows it.
    int number = 0;
    bool header = false;
    SymbolDrawing* open = nullptr;
    while (std::getline(in, line)) {
        ++number;
        std::string where = file + ", line " + std::to_string(number);
        std::string t = kv::Trim(line);
        if (t.empty() || t[0] == '#') continue;
        if (!header) {
            if (t != "FSM 1") throw kv::Error(where + ": not a symbol file (expected 'FSM 1')");
            header = true;
            continue;
        }
        // The statement word ends at the first space; for "symbol  Baum" word is "symbol" and rest
        // is "Baum" after trimming.
        std::string word = t.substr(0, t.find(' '));
        std::string rest = word.size() < t.size() ? kv::Trim(t.substr(word.size())) : "";
        if (word == "symbol") {
            // Rejecting a new symbol while one is open keeps open valid: push_back, which may move
            // the vector, only runs when no pointer is held.
            if (open) throw kv::Error(where + ": symbol '" + open->Name + "' lacks its 'end'");
            if (rest.empty()) throw kv::Error(where + ": a symbol needs a name");
            if (out.Find(rest)) throw kv::Error(where + ": symbol '" + rest + "' is defined twice");
            out.Symbols.push_back({rest, {}});
            open = &out.Symbols.back();
        } else if (word == "end") {
            if (!open) throw kv::Error(where + ": 'end' outside a symbol");
            open = nullptr;
        } else {
            const ShapeWord* shape = nullptr;
            for (const ShapeWord& w : ShapeWords)
                if (word == w.Word) shape = &w;
            if (!shape) throw kv::Error(where + ": unknown statement '" + word + "'");
            if (!open) throw kv::Error(where + ": '" + word + "' outside a symbol");
            SymbolShape s{shape->Kind, {}};
            for (const std::string& n : kv::Split(rest, ' '))
                if (!n.empty()) s.Coords.push_back(Number(n, where));
            bool round = s.What == SymbolShape::Circle || s.What == SymbolShape::Disc;
            size_t minimum = s.What == SymbolShape::Area ? 6 : 4;
            if (round ? s.Coords.size() != 3 : s.Coords.size() < minimum || s.Coords.size() % 2)
                throw kv::Error(where + ": wrong number of coordinates for '" + word + "'");
            open->Shapes.push_back(std::move(s));
        }
    }
    // A file holding only blanks and comments never sets header.
    if (!header) throw kv::Error(file + ": not a symbol file (it is empty)");
    if (open) throw kv::Error(file + ": symbol '" + open->Name + "' lacks its 'end'");
    return out;
}

SymbolFile ReadSymbolFile(const std::string& localPath, const std::string& shownName) {
    // Opened without blocking and checked on the open file: a FIFO or a device under a
    // symbol file's name would otherwise hang the drawing in open() or read() forever.
    int fd = ::open(localPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Any open failure, including a permission error, is reported as not found.
    if (fd < 0) throw kv::Error("symbol file not found: " + shownName);
    struct stat st {};
    // fstat on the descriptor checks the very file that was opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw kv::Error("symbol file not found: " + shownName + " (not a regular file)");
    }
    std::string text;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            throw kv::Error("symbol file cannot be read: " + shownName);
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return ParseSymbolFile(text, shownName);
}

std::string SymbolFileText(const SymbolFile& file) {
    std::ostringstream out;
    out << "FSM 1\n";
    for (const SymbolDrawing& s : file.Symbols) {
        out << "symbol " << s.Name << "\n";
        for (const SymbolShape& shape : s.Shapes) {
            out << "  " << ShapeWords[shape.What].Word;
            for (double c : shape.Coords) {
                char buf[32];
                // to_chars writes the shortest text that reads back as the same double, so writing
                // then parsing keeps each coordinate.
                auto [end, ec] = std::to_chars(buf, buf + sizeof buf, c);
                out << ' ' << std::string(buf, end);
            }
            out << "\n";
        }
        out << "end\n";
    }
    return out.str();
}

std::shared_ptr<const SymbolFile> CachedSymbolFile(const std::string& localPath,
                                                   const std::string& shownName) {
    struct Entry {
        std::filesystem::file_time_type Stamp;
        std::shared_ptr<const SymbolFile> File;
    };
    static std::mutex lock;
    static std::map<std::string, Entry> cache;
    std::error_code ec;
    // The stamp is taken before the read, so a write in between leaves an older stamp stored and
    // the next call reads the file again.
    auto stamp = std::filesystem::last_write_time(localPath, ec);
    if (ec) throw kv::Error("symbol file not found: " + shownName);
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(localPath);
    if (it != cache.end() && it->second.Stamp == stamp) return it->second.File;
    // The read runs under the lock, so concurrent callers wait; if parsing throws, the cache keeps
    // its previous entry.
    auto file = std::make_shared<const SymbolFile>(ReadSymbolFile(localPath, shownName));
    cache[localPath] = {stamp, file};
    return file;
}

} // namespace sim
