// Symbol files and the symbol file service.
#include "platform/base/WinPath.h"
#include "simhost/ComLegend.h"
#include "simhost/data/SymbolFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Two symbols in format 1. The comment line, the blank line and a name with a space exercise what
// the parser skips or keeps. The service test writes this text to disk as natur.fsm.
const char Sample[] = "FSM 1\n"
                      "# Bäume und Masten\n"
                      "symbol Baum groß\n"
                      "  circle 0 0.3 0.6\n"
                      "  line 0 -1 0 -0.3\n"
                      "end\n"
                      "\n"
                      "symbol Mast\n"
                      "  area -0.5 -0.5 0.5 -0.5 0 0.8\n"
                      "  disc 0 0 0.1\n"
                      "end\n";

} // namespace

TEST(SymbolFile, ReadsSymbolsAndWritesThemBack) {
    sim::SymbolFile f = sim::ParseSymbolFile(Sample, "a.fsm");
    ASSERT_EQ(f.Symbols.size(), 2u);
    // The name keeps its space, so "Baum groß" is the full name.
    const sim::SymbolDrawing* tree = f.Find("Baum groß");
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->Shapes.size(), 2u);
    EXPECT_EQ(tree->Shapes[0].What, sim::SymbolShape::Circle);
    EXPECT_DOUBLE_EQ(tree->Shapes[0].Coords[2], 0.6);
    EXPECT_FALSE(f.Find("baum groß")); // names are exact
    // Reading the written text and writing it again must give the same text; the comparison is
    // with f's own text, not with Sample.
    sim::SymbolFile again = sim::ParseSymbolFile(sim::SymbolFileText(f), "b.fsm");
    EXPECT_EQ(sim::SymbolFileText(again), sim::SymbolFileText(f));
}

TEST(SymbolFile, DamagedFilesNameFileLineAndFault) {
    struct Case {
        const char* Text;
        const char* Message;
    } cases[] = {
        {"", "a.fsm: not a symbol file (it is empty)"},
        {"FSM 2\n", "a.fsm, line 1: not a symbol file (expected 'FSM 1')"},
        {"FSM 1\nline 0 0 1 1\n", "a.fsm, line 2: 'line' outside a symbol"},
        {"FSM 1\nsymbol A\nline 0 0 1\nend\n",
         "a.fsm, line 3: wrong number of coordinates for 'line'"},
        {"FSM 1\nsymbol A\ncircle 0 x 1\nend\n", "a.fsm, line 3: 'x' is not a number"},
        {"FSM 1\nsymbol A\nend\nsymbol A\nend\n", "a.fsm, line 4: symbol 'A' is defined twice"},
        {"FSM 1\nsymbol A\nline 0 0 1 1\n", "a.fsm: symbol 'A' lacks its 'end'"},
        {"FSM 1\nsymbol A\nstar 1\nend\n", "a.fsm, line 3: unknown statement 'star'"},
    };
    for (const Case& c : cases) {
        try {
            sim::ParseSymbolFile(c.Text, "a.fsm");
            ADD_FAILURE() << "accepted: " << c.Text;
        } catch (const kv::Error& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
}

// A FIFO or a device under a symbol file's name is no symbol file: refused at once,
// never waited on (opening a FIFO blocks until someone writes to it).
TEST(SymbolFile, OnlyRegularFilesAreRead) {
    // The process id in the name keeps parallel runs apart. The three paths checked all exist but
    // are not regular files: a FIFO, a character device and a directory.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kvfifo" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string fifo = (dir / "pipe.fsm").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero"), dir.string()}) {
        try {
            // The second argument is the name shown in the error, so the message names the Windows
            // path and not the local one.
            sim::CachedSymbolFile(path, "C:\\Symbole\\x.fsm");
            ADD_FAILURE() << "read " << path;
        } catch (const kv::Error& e) {
            EXPECT_NE(std::string(e.what()).find("symbol file not found: C:\\Symbole\\x.fsm"),
                      std::string::npos)
                << e.what();
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(SymbolFileService, LoadsByWindowsPathAndHandsOutSymbols) {
    auto dir = std::filesystem::temp_directory_path() / ("fsm-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Orvana" / "Symbols");
    std::ofstream(dir / "Orvana" / "Symbols" / "natur.fsm") << Sample;
    // Drive C now maps to the temporary folder, so the Windows path below resolves to
    // dir/Orvana/Symbols/natur.fsm.
    kv::SetDriveFolder('C', dir.string());

    ole::Dispatch service(sim::CreateLegendObject("GeoMedia.SymbolFileService"));
    EXPECT_THROW(service.Call("GetSymbol", "Mast"), ole::ComError); // nothing loaded yet
    service.Call("Load", "C:\\Orvana\\Symbols\\natur.fsm");
    ole::Dispatch symbol = service.Call("GetSymbol", "Mast");
    // The symbol keeps the Windows path it was loaded by.
    EXPECT_EQ(symbol.Get("Filename").ToText(), "C:\\Orvana\\Symbols\\natur.fsm");
    EXPECT_EQ(symbol.Get("Name").ToText(), "Mast");
    EXPECT_TRUE(symbol.TryAs<host::DGMSymbol>());

    try {
        service.Call("GetSymbol", "Laterne");
        ADD_FAILURE();
    } catch (const ole::ComError& e) {
        EXPECT_NE(std::string(e.what()).find(
                      "symbol 'Laterne' not found in C:\\Orvana\\Symbols\\natur.fsm"),
                  std::string::npos);
    }
    try {
        service.Call("Load", "C:\\Orvana\\Symbols\\fehlt.fsm");
        ADD_FAILURE();
    } catch (const ole::ComError& e) {
        EXPECT_NE(
            std::string(e.what()).find("symbol file not found: C:\\Orvana\\Symbols\\fehlt.fsm"),
            std::string::npos);
    }
    // Undoes the drive mapping so that later tests do not resolve C: into the removed folder.
    kv::ResetDriveFolders();
    std::filesystem::remove_all(dir);
}
