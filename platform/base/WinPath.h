#pragma once
// Windows-style path texts ("C:\Orvana\Symbols\", "D:\Daten\x.gws") on this
// platform. The system keeps such texts exactly as it was given them; only when
// a file is touched is the text mapped to a local path: a drive letter stands for
// a folder (by default <user data folder>/kvtools/drives/<letter>, configurable
// per drive), backslashes become slashes. Texts without a drive letter are local
// paths already (backslashes are still turned into slashes).
#include <string>
#include <string_view>

namespace kv {

// The folder that drive `letter` (either case) stands for; the default unless set.
std::string DriveFolder(char letter);
// Maps drive `letter` to `folder`; an empty folder restores the default.
void SetDriveFolder(char letter, std::string folder);
// Forgets every mapping that was set.
void ResetDriveFolders();

// The local path of a Windows-style path text.
std::string LocalPath(std::string_view winPath);
// A file (not a folder) exists at the local path of `winPath`.
bool WinFileExists(std::string_view winPath);
// The folder part of a path text: everything up to and including the last
// backslash, slash or drive colon; the file-name part is the rest.
std::string WinFolderPart(std::string_view path);
std::string WinFileNamePart(std::string_view path);

} // namespace kv
