// Windows-style path texts mapped to local folders.
#include "platform/base/WinPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

TEST(WinPath, DriveLettersMapToFoldersAndBackslashesToSlashes) {
    // The drive letter is matched without regard to case: both "C:" and "c:" map to the folder set
    // for 'c'.
    kv::SetDriveFolder('c', "/tmp/laufwerk-c");
    struct Case {
        const char* Win;
        const char* Local;
    } cases[] = {
        {"C:\\Orvana\\Symbols\\a.fsm", "/tmp/laufwerk-c/Orvana/Symbols/a.fsm"},
        {"c:\\Orvana\\Symbols\\", "/tmp/laufwerk-c/Orvana/Symbols/"},
        {"C:relativ.fsm", "/tmp/laufwerk-c/relativ.fsm"},
        {"Symbole\\a.fsm", "Symbole/a.fsm"},
        {"/home/x/a.fsm", "/home/x/a.fsm"},
    };
    // A drive-relative "C:name" lands in the drive folder's root. Paths with no drive only get
    // their backslashes turned round, and POSIX paths pass unchanged.
    for (const Case& c : cases) EXPECT_EQ(kv::LocalPath(c.Win), c.Local) << c.Win;
    kv::ResetDriveFolders();
    EXPECT_NE(kv::LocalPath("C:\\a"), "/tmp/laufwerk-c/a");
    // After the reset, C no longer maps to the test folder, and D falls back to a default folder
    // ending in kvtools/drives/D.
    EXPECT_NE(kv::DriveFolder('D').find("kvtools/drives/D"), std::string::npos);
}

TEST(WinPath, FolderAndFileNameParts) {
    struct Case {
        const char* Path;
        const char* Folder;
        const char* Name;
    } cases[] = {
        {"C:\\Orvana\\Symbols\\a.fsm", "C:\\Orvana\\Symbols\\", "a.fsm"},
        {"C:a.fsm", "C:", "a.fsm"},
        {"a.fsm", "", "a.fsm"},
        {"D:\\Daten\\", "D:\\Daten\\", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kv::WinFolderPart(c.Path), c.Folder) << c.Path;
        EXPECT_EQ(kv::WinFileNamePart(c.Path), c.Name) << c.Path;
    }
}

TEST(WinPath, FileExistenceLooksAtTheMappedFolder) {
    // The process id in the folder name keeps test runs at the same time apart.
    auto dir = std::filesystem::temp_directory_path() / ("winpath-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Symbols");
    std::ofstream(dir / "Symbols" / "a.fsm") << "FSM 1\n";
    kv::SetDriveFolder('E', dir.string());
    EXPECT_TRUE(kv::WinFileExists("E:\\Symbols\\a.fsm"));
    EXPECT_FALSE(kv::WinFileExists("E:\\Symbols\\b.fsm"));
    EXPECT_FALSE(kv::WinFileExists("E:\\Symbols\\")); // a folder is no file
    // The mapping is reset before the folder is removed, so no later test sees E pointing at a
    // folder that is gone.
    kv::ResetDriveFolders();
    std::filesystem::remove_all(dir);
}
