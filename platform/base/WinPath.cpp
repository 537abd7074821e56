/*
 * Turns Windows-style path texts into local paths by replacing a leading drive letter with a
 * folder and backslashes with slashes. Folders set per drive live in a process-wide map guarded by
 * one mutex. A letter without an entry falls back to a folder under the user's data directory. The
 * folder and file-name splitters work on the text alone and never touch the file system.
 */
#include "platform/base/WinPath.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

namespace kv {

namespace {

std::mutex& Lock() {
    static std::mutex m;
    return m;
}

std::map<char, std::string>& Mapped() {
    static std::map<char, std::string> drives;
    return drives;
}

std::string DataFolder() {
    // Follows the XDG base-directory rule: XDG_DATA_HOME if it is set and non-empty, else
    // $HOME/.local/share. If HOME is missing, "." is used.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg);
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share";
}

char DriveKey(char letter) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
}

bool HasDrive(std::string_view p) {
    return p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
}

size_t SplitPoint(std::string_view path) {
    size_t cut = path.find_last_of("\\/");
    size_t start = cut == std::string_view::npos ? 0 : cut + 1;
    // A drive without a separator splits after the colon: "C:x.gws" gives folder "C:" and name
    // "x.gws".
    if (start == 0 && HasDrive(path)) start = 2;
    return start;
}

} // namespace

std::string DriveFolder(char letter) {
    char key = DriveKey(letter);
    {
        std::lock_guard<std::mutex> guard(Lock());
        // Returns a copy while the lock is held; the default is built after the lock is released.
        if (auto it = Mapped().find(key); it != Mapped().end()) return it->second;
    }
    return DataFolder() + "/kvtools/drives/" + std::string(1, key);
}

void SetDriveFolder(char letter, std::string folder) {
    std::lock_guard<std::mutex> guard(Lock());
    if (folder.empty())
        Mapped().erase(DriveKey(letter));
    else
        Mapped()[DriveKey(letter)] = std::move(folder);
}

void ResetDriveFolders() {
    std::lock_guard<std::mutex> guard(Lock());
    Mapped().clear();
}

std::string LocalPath(std::string_view winPath) {
    std::string out;
    std::string_view rest = winPath;
    if (HasDrive(winPath)) {
        out = DriveFolder(winPath[0]);
        rest = winPath.substr(2);
        // Adds a slash only for drive-relative text: "C:Daten\x" becomes <folder>/Daten/x, while
        // "C:\Daten\x" keeps its own leading separator.
        if (!rest.empty() && rest[0] != '\\' && rest[0] != '/') out += '/';
    }
    for (char c : rest) out += c == '\\' ? '/' : c;
    return out;
}

bool WinFileExists(std::string_view winPath) {
    // The error_code overload makes an unreadable or missing path report false instead of
    // throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(LocalPath(winPath), ec);
}

std::string WinFolderPart(std::string_view path) {
    return std::string(path.substr(0, SplitPoint(path)));
}

std::string WinFileNamePart(std::string_view path) {
    return std::string(path.substr(SplitPoint(path)));
}

} // namespace kv
