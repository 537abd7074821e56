// kvgeo's command lines: every command answers --help, --version and bad lines the same way,
// reads files named on the line, and takes EPSG codes beside its own.
#include "tests/tools/kvgeo/KvGeoLauf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace kv::kvgeo {
namespace {

// The first option of a command that takes a value.
std::string WertOption(const Kommando& k) {
    // Returns the empty string when no option is Single; the loop below asserts against that.
    for (const kv::cli::Option& o : k.optionen)
        if (o.Type == kv::cli::Option::Single) return o.Name;
    return {};
}

// Runs every registered command, so a command added to Kommandos is held to the same answers
// without a test of its own.
TEST(KvGeoCommandLine, EveryCommandAnswersTheSameWay) {
    ASSERT_FALSE(Kommandos().empty());
    for (const Kommando& k : Kommandos()) {
        SCOPED_TRACE(k.name);
        Lauf l = Starte({k.name, "--help"});
        EXPECT_EQ(l.code, cErfolg);
        EXPECT_EQ(l.out.rfind("usage: kvgeo " + k.name, 0), 0u) << l.out;
        EXPECT_NE(l.out.find("example:"), std::string::npos);
        EXPECT_NE(l.out.find("exit status: 0 success"), std::string::npos);
        EXPECT_EQ(l.err, "");

        l = Starte({k.name, "--version"});
        EXPECT_EQ(l.code, cErfolg);
        EXPECT_EQ(l.out.rfind("kvgeo ", 0), 0u) << l.out;
        EXPECT_NE(l.out.find("(git "), std::string::npos) << l.out;

        // An unknown option writes nothing to out, only the error naming the option.
        l = Starte({k.name, "--nope"}, "");
        EXPECT_EQ(l.code, cAufrufFehler);
        EXPECT_EQ(l.out, "");
        EXPECT_NE(l.err.find("unknown option '--nope'"), std::string::npos) << l.err;

        const std::string option = WertOption(k);
        ASSERT_FALSE(option.empty());
        // The value option given as the last word has no value; given twice with "1" and "2" it is
        // rejected as a repeat, not taken by its last value.
        l = Starte({k.name, option}, "");
        EXPECT_EQ(l.code, cAufrufFehler);
        EXPECT_NE(l.err.find(option + " needs a value"), std::string::npos) << l.err;
        l = Starte({k.name, option, "1", option, "2"}, "");
        EXPECT_EQ(l.code, cAufrufFehler);
        EXPECT_NE(l.err.find(option + " was given more than once"), std::string::npos) << l.err;
        EXPECT_EQ(l.out, "");
    }
    // --version works without a command, and "help area" prints the same usage text as "area
    // --help".
    EXPECT_EQ(Starte({"--version"}).code, cErfolg);
    const Lauf hilfe = Starte({"help", "area"});
    EXPECT_EQ(hilfe.out.rfind("usage: kvgeo area", 0), 0u) << hilfe.out;
}

// Each EPSG code must convert exactly as its internal system number does, both into EPSG:31287 and
// into 47. "31256" without a prefix and the lower-case "epsg:" are accepted too. The field " P1"
// after the first pair is passed on.
TEST(KvGeoCommandLine, EpsgCodesAreTheInternalSystems) {
    const std::string punkte = "-35000.5 5250000.25 P1\n12000 5301000\n";
    const struct {
        const char* epsg;
        const char* intern;
    } paare[] = {{"EPSG:31254", "28"},  {"EPSG:31255", "31"},  {"31256", "34"},
                 {"EPSG:31257", "128"}, {"epsg:31258", "131"}, {"EPSG:31259", "134"}};
    for (const auto& p : paare) {
        SCOPED_TRACE(p.epsg);
        const Lauf epsg = Starte({"transform", "--from", p.epsg, "--to", "EPSG:31287"}, punkte);
        const Lauf intern = Starte({"transform", "--from", p.intern, "--to", "47"}, punkte);
        EXPECT_EQ(epsg.code, cErfolg) << epsg.err;
        EXPECT_EQ(epsg.out, intern.out);
        EXPECT_NE(epsg.out.find(" P1\n"), std::string::npos);
    }
    // EPSG:4326 has no internal system here; the error message names EPSG:31287.
    const Lauf unbekannt = Starte({"transform", "--from", "EPSG:4326", "--to", "47"}, punkte);
    EXPECT_EQ(unbekannt.code, cAufrufFehler);
    EXPECT_NE(unbekannt.err.find("EPSG:31287"), std::string::npos) << unbekannt.err;
}

TEST(KvGeoCommandLine, FilesOnTheLineAreReadOneAfterAnother) {
    // The process id in the folder name keeps concurrent test runs out of each other's files.
    const auto ordner =
        std::filesystem::temp_directory_path() / ("kvgeo-cli-" + std::to_string(::getpid()));
    std::filesystem::create_directories(ordner);
    const std::string a = (ordner / "a.txt").string(), b = (ordner / "b.txt").string();
    std::ofstream(a) << "450000 300000"; // no line end: must not run into the next file
    std::ofstream(b) << "450010 300010\n";
    // From 131 to 131 with zero decimals, each pair comes back unchanged, so the output shows only
    // reading order and line splitting.
    const Lauf beide =
        Starte({"transform", "--from", "131", "--to", "131", "--decimals", "0", a, b});
    EXPECT_EQ(beide.code, cErfolg) << beide.err;
    EXPECT_EQ(beide.out, "450000 300000\n450010 300010\n");
    // "-" is standard input, in its place among the files.
    const Lauf mitte = Starte(
        {"transform", "--from", "131", "--to", "131", "--decimals", "0", a, "-", b}, "1 2\n");
    EXPECT_EQ(mitte.out, "450000 300000\n1 2\n450010 300010\n");
    // An unreadable file gives cNichtGefunden and no output.
    const Lauf fehlt = Starte({"transform", "--from", "31", "--to", "47", (ordner / "x").string()});
    EXPECT_EQ(fehlt.code, cNichtGefunden);
    EXPECT_NE(fehlt.err.find("cannot be read"), std::string::npos);
    EXPECT_EQ(fehlt.out, "");
    std::filesystem::remove_all(ordner);
}

TEST(KvGeoCommandLine, NoNegativeZeroIsWritten) {
    std::string aus;
    // At three decimals, -0.0, -0.0004 and -1e-12 all round to zero and are appended without a
    // sign, one after another.
    for (double wert : {-0.0, -0.0004, -1e-12}) SchreibeZahl(aus, wert, 3);
    EXPECT_EQ(aus, "0.0000.0000.000");
    aus.clear();
    // -0.0006 rounds to -0.001, which is not zero, so its sign stays.
    SchreibeZahl(aus, -0.0006, 3);
    EXPECT_EQ(aus, "-0.001");
    // A degenerate ring: its area is no "-0.000" either.
    const Lauf l = Starte({"area", "--decimals", "3"}, "POLYGON((0 0,1 1,2 2,0 0))\n");
    EXPECT_EQ(l.out.find("-0.000"), std::string::npos) << l.out;
}

} // namespace
} // namespace kv::kvgeo
