// kvhost's viewer commands run in-process on a small generated demo municipality, with the
// real module registered in a temporary registry and created by its ProgID.
#include "tests/tools/KvHostRunner.h"
#include "tools/kvhost/KvHost.h"

#include "demo/DemoGenerator.h"
#include "platform/automation/ComServer.h"
#include "platform/registry/Registry.h"
#include "simhost/data/Geometry.h"
#include "simhost/data/Warehouse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The module lies next to the test program, as every module of the build does.
std::string ModulePath() {
    return (fs::read_symlink("/proc/self/exe").parent_path() / "libKVViewerTools.so").string();
}

std::string Coord(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}
std::string RectText(const sim::Rect& r) {
    return Coord(r.MinX) + " " + Coord(r.MinY) + " - " + Coord(r.MaxX) + " " + Coord(r.MaxY);
}

std::string ReadFile(const fs::path& p) {
    std::stringstream text;
    text << std::ifstream(p).rdbuf();
    return text.str();
}

class ViewerCommandsTest : public ::testing::Test, protected KvHostRunner {
protected:
    using KvHostRunner::Run; // not the test base's own Run
    static void SetUpTestSuite() {
        Base = new fs::path(fs::temp_directory_path() /
                            ("kvhost-viewer-" + std::to_string(::getpid())));
        demo::Options o;
        o.Parcels = 400;
        o.OutDir = (*Base / "demo").string();
        Demo = new demo::Summary(demo::Generate(o));
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(*Base, ec);
        delete Base;
        delete Demo;
    }
    void SetUp() override {
        Dir = *Base / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(Dir);
        reg::SetRegistryFile((Dir / "registry").string());
        ole::RegisterServerModule(ModulePath());
        Ws = Demo->WorkspaceFile;
    }
    void TearDown() override { reg::UseMemoryRegistry(); }

    // The joint extent of the parcels of a community whose number matches a GLOB pattern,
    // and how many there are, read straight from the warehouse.
    static std::pair<sim::Rect, int> Parcels(long long kg, const std::string& glob) {
        auto c =
            sim::Connection::Open((*Base / "demo" / "dkm.gpkg").string(), "KVGDO.SQLServer", true);
        auto rs =
            c->OpenRecordset("SELECT GEOMETRIE FROM DKM_GST WHERE KG = " + std::to_string(kg) +
                             " AND NUMMER GLOB '" + glob + "'");
        sim::Rect r;
        int n = 0;
        for (; !rs->Eof(); rs->MoveNext(), ++n) r.Widen(sim::Envelope(*rs->GetGeometry(0)));
        return {r, n};
    }

    static fs::path* Base;
    static demo::Summary* Demo;
    fs::path Dir;
    std::string Ws;
};
fs::path* ViewerCommandsTest::Base = nullptr;
demo::Summary* ViewerCommandsTest::Demo = nullptr;

TEST_F(ViewerCommandsTest, SearchHighlightsZoomsAndDrawsTheParcels) {
    const std::string kg = std::to_string(Demo->SampleKg);
    const std::string mother = Demo->SampleNummer.substr(0, Demo->SampleNummer.find('/'));
    struct Case {
        std::string Pattern, Glob;
    } cases[] = {{Demo->SampleNummer, Demo->SampleNummer}, {mother + "/*", mother + "/*"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Pattern);
        const fs::path map = Dir / "karte.svg", shots = Dir / "shots";
        ASSERT_EQ(Run({"search", Ws, "--kg", kg, "--gst", c.Pattern, "--map", map.string(),
                       "--snapshots", shots.string()}),
                  0)
            << Err.str() << Out.str();
        auto [extent, count] = Parcels(Demo->SampleKg, c.Glob);
        ASSERT_GT(count, 0);
        const std::string n = std::to_string(count);
        EXPECT_TRUE(Says("(" + n + (count == 1 ? " parcel" : " parcels") + " found, " + n +
                         " highlighted in the map window)"))
            << Out.str();
        // Parcels are zoomed to exactly, without a margin.
        EXPECT_TRUE(Says("Zoom rectangle: " + RectText(extent) + "\n")) << Out.str();
        EXPECT_TRUE(Says(c.Pattern)) << Out.str();
        const std::string svg = ReadFile(map);
        EXPECT_NE(svg.find("<svg"), std::string::npos);
        EXPECT_NE(svg.find("<g id=\"highlights\">"), std::string::npos);
        for (const char* shot : {"frmManager.svg", "frmGSTSuche-1.svg"})
            EXPECT_TRUE(fs::exists(shots / shot)) << shot;
    }
}

TEST_F(ViewerCommandsTest, CommunityByNameAndHostileOrUnknownInput) {
    auto c = sim::Connection::Open(Demo->WorkspaceFile.substr(0, Demo->WorkspaceFile.rfind('/')) +
                                       "/dkm.gpkg",
                                   "KVGDO.Access", true);
    auto rs = c->OpenRecordset("SELECT NAME FROM DKM_KAT_GEM WHERE KG = " +
                               std::to_string(Demo->SampleKg));
    const std::string name = sim::ValueToText(rs->GetValue(0));
    ASSERT_EQ(Run({"search", Ws, "--kg", name, "--gst", Demo->SampleNummer}), 0) << Err.str();
    EXPECT_TRUE(Says("KG " + std::to_string(Demo->SampleKg) + " " + name)) << Out.str();
    EXPECT_TRUE(Says("(1 parcel found, 1 highlighted")) << Out.str();

    // A quote in the number is a literal: nothing found, nothing changed, no error.
    ASSERT_EQ(Run({"search", Ws, "--kg", std::to_string(Demo->SampleKg), "--gst", "1' OR '1'='1"}),
              0)
        << Err.str();
    EXPECT_TRUE(Says("(0 parcels found, 0 highlighted")) << Out.str();
    EXPECT_TRUE(Says("The map was not zoomed.")) << Out.str();

    struct Bad {
        std::vector<std::string> Args;
        int Code;
        const char* Part;
    } bad[] = {
        {{"search", Ws, "--kg", "99999", "--gst", "1"},
         1,
         "lists no cadastral community number '99999'"},
        {{"search", Ws, "--kg", "Nirgendwo", "--gst", "1"}, 1, "named 'Nirgendwo'"},
        {{"search", Ws, "--kg", "45101"}, 2, "missing --gst"},
        {{"search", Ws, "--kg", "45101", "--gst", "1", "--gst", "2"},
         2,
         "--gst was given more than once"},
        {{"address", Ws, "--street", "Keine Gasse", "--number", "1"},
         1,
         "lists no street 'Keine Gasse'"},
        {{"zoning", Ws, "--gst", "1"}, 2, "missing --kg"},
    };
    for (const Bad& b : bad) {
        EXPECT_EQ(Run(b.Args), b.Code) << b.Part;
        EXPECT_NE(Err.str().find(b.Part), std::string::npos) << Err.str();
    }

    // Without the registration the host cannot create the add-in.
    ole::UnregisterServerModule(ModulePath());
    EXPECT_EQ(Run({"stand", Ws}), 1);
    EXPECT_NE(Err.str().find("KVViewerTools.KVManager is not registered"), std::string::npos)
        << Err.str();
}

TEST_F(ViewerCommandsTest, ZoningListAndItsCopy) {
    const std::string mother = Demo->SampleNummer.substr(0, Demo->SampleNummer.find('/'));
    ASSERT_EQ(Run({"zoning", Ws, "--kg", std::to_string(Demo->SampleKg), "--gst", mother + "/*"}),
              0)
        << Err.str();
    EXPECT_TRUE(Says("GStNr")) << Out.str();
    EXPECT_TRUE(Says("Widmungsart")) << Out.str();
    // The copy: the KG column first, tab-separated, one line per grid row with the header.
    EXPECT_TRUE(Says("  KG\\tGStNr\\tWidmungsart\\tFläche\\tseit\\r\\n")) << Out.str();
    EXPECT_TRUE(Says("  " + std::to_string(Demo->SampleKg) + "\\t" + mother + "/1\\t"))
        << Out.str();
    EXPECT_FALSE(Says("(0 rows)")) << Out.str();
}

TEST_F(ViewerCommandsTest, AddressIsMarkedAndZoomedWithAMargin) {
    auto c =
        sim::Connection::Open((*Base / "demo" / "adressen.gpkg").string(), "KVGDO.Access", true);
    auto rs = c->OpenRecordset("SELECT SNAME, HNR FROM GWR_ADRESSEN WHERE SNAME IS NOT NULL "
                               "GROUP BY SNAME, HNR HAVING count(*) = 1 LIMIT 1");
    const std::string street = sim::ValueToText(rs->GetValue(0)),
                      number = sim::ValueToText(rs->GetValue(1));
    const fs::path map = Dir / "adresse.svg";
    ASSERT_EQ(Run({"address", Ws, "--street", street, "--number", number, "--map", map.string()}),
              0)
        << Err.str() << Out.str();
    EXPECT_TRUE(Says("Address search: " + street + " " + number)) << Out.str();
    EXPECT_TRUE(Says("1 address marked in the map window")) << Out.str();
    // The zoom rectangle is the marker's point with 50 on every side.
    const std::string out = Out.str();
    const size_t at = out.find("marker at ");
    ASSERT_NE(at, std::string::npos) << out;
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + at, "marker at %lf %lf", &x, &y), 2);
    sim::Rect zoom{x - 50, y - 50, x + 50, y + 50, true};
    EXPECT_TRUE(Says("Zoom rectangle: " + RectText(zoom))) << out;
    EXPECT_TRUE(fs::exists(map));
    EXPECT_EQ(Run({"address", Ws, "--street", street, "--number", "9999z"}), 1);
    EXPECT_NE(Err.str().find("lists no house number of " + street + " '9999z'"), std::string::npos)
        << Err.str();
}

TEST_F(ViewerCommandsTest, StandListsBothKindsOfDocuments) {
    const fs::path shots = Dir / "shots";
    ASSERT_EQ(Run({"stand", Ws, "--snapshots", shots.string()}), 0) << Err.str();
    EXPECT_TRUE(Says("Data status: table 'AZ' of connection 'DKM'")) << Out.str();
    EXPECT_TRUE(Says("Rechtskraft")) << Out.str();
    EXPECT_TRUE(Says("Stichtag")) << Out.str();
    EXPECT_TRUE(Says("ÖROP")) << Out.str();
    EXPECT_TRUE(Says("DKM ")) << Out.str();
    EXPECT_TRUE(fs::exists(shots / "frmStand-1.svg"));
}

TEST_F(ViewerCommandsTest, ScriptRunsAWorkflowAcrossWindowsAndNamesItsFaults) {
    const fs::path script = Dir / "ablauf.txt";
    std::ofstream(script) << "# a parcel, then the settings window and back\n"
                          << "click btGSTSuche\n"
                          << "choose cbKGNummern " << Demo->SampleKg << "\n"
                          << "type edQueryGST " << Demo->SampleNummer << "\n"
                          << "click btSucheGST\n"
                          << "map karte.svg\n"
                          << "click btOptionen\n"
                          << "snapshot einst.svg\n"
                          << "close\n"
                          << "snapshot suche.svg\n"
                          << "close\n";
    const fs::path shots = Dir / "shots";
    ASSERT_EQ(Run({"script", Ws, script.string(), "--snapshots", shots.string()}), 0)
        << Err.str() << Out.str();
    for (const char* f : {"karte.svg", "einst.svg", "suche.svg"})
        EXPECT_TRUE(fs::exists(shots / f)) << f;
    EXPECT_TRUE(Says("click")) << Out.str();
    EXPECT_NE(ReadFile(shots / "einst.svg").find("Einstellungen"), std::string::npos);
    EXPECT_NE(ReadFile(shots / "suche.svg").find("Grundstückssuche"), std::string::npos);

    struct Case {
        const char* Text;
        const char* Part;
        bool Ran; // the session started before the fault
    } cases[] = {
        {"click btGSTSuche\n\nwink edQueryGST\n", "ablauf.txt:3: unknown action 'wink'", false},
        {"click btGSTSuche\nchoose cbKGNummern\n", "ablauf.txt:2: 'choose' needs the entry", false},
        {"answer Vielleicht\n", "ablauf.txt:1: unknown answer 'Vielleicht'", false},
        {"click btGSTSuche\ntype edNirgends 1\n", "ablauf.txt:2: no control 'edNirgends'", true},
    };
    for (const Case& c : cases) {
        std::ofstream(script) << c.Text;
        EXPECT_EQ(Run({"script", Ws, script.string()}), 1) << c.Text;
        EXPECT_NE(Err.str().find(c.Part), std::string::npos) << Err.str();
        EXPECT_EQ(Out.str().empty(), !c.Ran) << Out.str();
    }
}

// kvhost print: the plan has the paper's size (the PDF's page, the PNG's pixels at the
// resolution asked for), is centred on the parcels a search found, carries the data status
// the data status window lists, and a search that finds nothing writes no plan.
TEST_F(ViewerCommandsTest, PrintWritesAPlanOnThePaper) {
    const std::string kg = std::to_string(Demo->SampleKg);
    struct Case {
        std::vector<std::string> Options;
        const char* File;
        double Width, Height; // mm
        int Dpi;              // 0: PDF
    } cases[] = {
        {{"--scale", "1:1000"}, "plan.pdf", 210, 297, 0},
        {{"--scale", "1000", "--paper", "A3", "--landscape", "--dpi", "50"}, "plan.png", 420, 297, 50},
        {{"--scale", "1:500", "--dpi", "100", "--parcels-from-search", kg + " " + Demo->SampleNummer},
         "parcel.png", 210, 297, 100},
    };
    for (const Case& c : cases) {
        const fs::path out = Dir / "plans" / c.File;
        std::vector<std::string> args = {"print", Ws, "--out", out.string()};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        ASSERT_EQ(Run(args), 0) << Err.str() << Out.str();
        EXPECT_NE(Err.str().find(out.string() + ": "), std::string::npos) << Err.str();
        const std::string bytes = ReadFile(out);
        if (c.Dpi == 0) {
            double w = 0, h = 0;
            const size_t box = bytes.find("/MediaBox [0 0 ");
            ASSERT_NE(box, std::string::npos);
            ASSERT_EQ(std::sscanf(bytes.c_str() + box, "/MediaBox [0 0 %lf %lf]", &w, &h), 2);
            EXPECT_NEAR(w / 72 * 25.4, c.Width, 0.5);
            EXPECT_NEAR(h / 72 * 25.4, c.Height, 0.5);
            continue;
        }
        // The PNG's size from its header: width and height big-endian at bytes 16 and 20.
        ASSERT_GT(bytes.size(), 24u);
        auto be32 = [&](size_t at) {
            return static_cast<long>(static_cast<unsigned char>(bytes[at])) << 24 |
                   static_cast<unsigned char>(bytes[at + 1]) << 16 |
                   static_cast<unsigned char>(bytes[at + 2]) << 8 |
                   static_cast<unsigned char>(bytes[at + 3]);
        };
        EXPECT_EQ(be32(16), std::lround(c.Width / 25.4 * c.Dpi)) << c.File;
        EXPECT_EQ(be32(20), std::lround(c.Height / 25.4 * c.Dpi)) << c.File;
    }
    // Centred on the parcel found: its middle is the middle of the map.
    auto [extent, count] = Parcels(Demo->SampleKg, Demo->SampleNummer);
    ASSERT_EQ(count, 1);
    const double width = 190.0 * 500 / 1000; // the A4 upright map box is 190 mm wide
    EXPECT_NE(Err.str().find("map " + Coord((extent.MinX + extent.MaxX) / 2 - width / 2) + " "),
              std::string::npos)
        << Err.str();
    EXPECT_NE(Err.str().find("1 highlighted"), std::string::npos) << Err.str();

    // Nothing found: exit 3, no plan. A command line that does not fit: exit 2.
    const fs::path none = Dir / "none.pdf";
    EXPECT_EQ(Run({"print", Ws, "--out", none.string(), "--parcels-from-search", kg + " 99999"}),
              3);
    EXPECT_FALSE(fs::exists(none));
    for (std::vector<std::string> bad :
         {std::vector<std::string>{"--paper", "Letter"}, {"--scale", "1:abc"},
          {"--center", "8600;311500"}, {"--parcels-from-search", kg}}) {
        std::vector<std::string> args = {"print", Ws, "--out", none.string()};
        args.insert(args.end(), bad.begin(), bad.end());
        EXPECT_EQ(Run(args), 2) << bad[0] << " " << bad[1] << ": " << Err.str();
    }
    EXPECT_FALSE(fs::exists(none));
}

} // namespace
