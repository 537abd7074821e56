// kvdemogen's command line: where each answer goes and with which exit status, and a run
// that writes a small municipality.
#include "demo/DemoCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Holds the exit status and the captured standard output and standard error of one run.
struct Lauf {
    int code;
    std::string out, err;
};

// Runs the command in process, with string streams in place of the real output streams.
Lauf Starte(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = demo::RunCommand(args, out, err);
    return {code, out.str(), err.str()};
}

class DemoCommandTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps concurrent test runs apart, and remove_all clears leftovers from an
        // earlier run with the same id.
        dir = fs::temp_directory_path() / ("kv_demogen_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(DemoCommandTest, AnswersGoWhereTheConventionSays) {
    // A regular file in the way means a folder below it cannot be created, which makes the run
    // fail at run time rather than at parsing.
    std::ofstream(dir / "a-file") << "x";
    const std::string unterDatei = (dir / "a-file" / "sub").string();
    struct Fall {
        std::vector<std::string> args;
        int code;
        std::string aufOut, aufErr; // expected in out / err ("" = that stream stays empty)
    };
    // Help and version write to standard output and exit with 0. Usage errors exit with 2 and name
    // the offending argument on standard error. The failed folder creation exits with 1.
    const Fall faelle[] = {
        {{"--help"}, 0, "--parcels", ""},
        {{"--version"}, 0, "kvdemogen ", ""},
        {{"--parcels"}, 2, "", "--parcels"},
        {{"--seed", "1", "--seed", "2"}, 2, "", "--seed"},
        {{"--colour", "red"}, 2, "", "--colour"},
        {{"--parcels", "10"}, 2, "", "--parcels"},
        {{"--parcels", "many"}, 2, "", "--parcels"},
        {{"extra"}, 2, "", "extra"},
        {{"--out", unterDatei, "--parcels", "50"}, 1, "", "the output folder cannot be made"},
    };
    for (const Fall& f : faelle) {
        const Lauf l = Starte(f.args);
        const std::string fall = testing::PrintToString(f.args);
        EXPECT_EQ(l.code, f.code) << fall << "\n" << l.err;
        if (f.aufOut.empty())
            EXPECT_EQ(l.out, "") << fall;
        else
            EXPECT_NE(l.out.find(f.aufOut), std::string::npos) << fall << "\n" << l.out;
        if (f.aufErr.empty())
            EXPECT_EQ(l.err, "") << fall;
        else
            EXPECT_NE(l.err.find(f.aufErr), std::string::npos) << fall << "\n" << l.err;
    }
    // The failed run must not have left anything at the path it was given.
    EXPECT_FALSE(fs::exists(unterDatei));
}

TEST_F(DemoCommandTest, WritesTheMunicipalityAndOneSummaryLine) {
    const fs::path ziel = dir / "new" / "town";
    const Lauf l = Starte({"--out", ziel.string(), "--parcels", "50", "--seed", "3"});
    ASSERT_EQ(l.code, 0) << l.err;
    EXPECT_EQ(l.err, "");
    // The single summary line starts with the workspace path followed by ": ".
    EXPECT_EQ(l.out.find((ziel / "demo.gws").string() + ": "), 0u) << l.out;
    EXPECT_EQ(std::count(l.out.begin(), l.out.end(), '\n'), 1);
    for (const char* datei : {"demo.gws", "dkm.gpkg", "widmung.gpkg", "adressen.gpkg"})
        EXPECT_TRUE(fs::is_regular_file(ziel / datei)) << datei;
    // -v reports progress on standard error, never on standard output.
    const Lauf v = Starte({"--out", (dir / "v").string(), "--parcels", "50", "-v"});
    ASSERT_EQ(v.code, 0) << v.err;
    // With -v, standard output still holds only the one summary line.
    EXPECT_EQ(std::count(v.out.begin(), v.out.end(), '\n'), 1);
}

} // namespace
