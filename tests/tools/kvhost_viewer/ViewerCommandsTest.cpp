// kvhost's viewer commands run in-process on a small generated demo municipality, with the
// real module registered in a temporary registry and created by its ProgID.
#include "tests/tools/DemoParcels.h"
#include "tests/tools/KvHostRunner.h"
#include "tools/kvhost/KvHost.h"

#include "demo/DemoGenerator.h"
#include "platform/automation/ComServer.h"
#include "platform/base/ParcelOrder.h"
#include "platform/locale/Locale.h"
#include "platform/registry/Registry.h"
#include "simhost/data/CoordSystem.h"
#include "simhost/data/Geometry.h"
#include "simhost/data/GeometryBlob.h"
#include "simhost/data/Warehouse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The module lies next to the test program, as every module of the build does.
std::string ModulePath() {
    // The path comes from the Linux /proc link to the running program, so the module is found
    // wherever the build directory lies.
    return (fs::read_symlink("/proc/self/exe").parent_path() / "libKVViewerTools.so").string();
}

// Two decimals with the regional decimal mark, as everything kvhost prints in one run.
std::string Coord(double v) {
    // Formats with two decimals, then swaps every '.' for the current decimal mark: 1234.567
    // becomes "1234.57", or "1234,57" where the mark is a comma.
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", v);
    std::string out = text;
    for (char& ch : out)
        if (ch == '.') ch = kv::CurrentFormat().DecimalSeparator;
    return out;
}
std::string RectText(const sim::Rect& r) {
    // Gives "MinX MinY - MaxX MaxY" with Coord's rounding, the form the tests expect after "Zoom
    // rectangle: ".
    return Coord(r.MinX) + " " + Coord(r.MinY) + " - " + Coord(r.MaxX) + " " + Coord(r.MaxY);
}

std::string ReadFile(const fs::path& p) {
    std::stringstream text;
    // Reads the whole file in one go. A file that cannot be opened yields an empty string, which
    // the callers' find checks then report.
    text << std::ifstream(p).rdbuf();
    return text.str();
}

class ViewerCommandsTest : public ::testing::Test, protected KvHostRunner {
protected:
    using KvHostRunner::Run; // not the test base's own Run
    static void SetUpTestSuite() {
        // The process id in the directory name keeps concurrent runs of the test program apart.
        // The demo is generated once and shared by every test of the suite.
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
        // The registry file lies in the test's own directory and the module is registered into it.
        // Unregistering the module in one test therefore leaves the others untouched.
        reg::SetRegistryFile((Dir / "registry").string());
        ole::RegisterServerModule(ModulePath());
        Ws = Demo->WorkspaceFile;
    }
    void TearDown() override { reg::UseMemoryRegistry(); }

    // The joint extent of the parcels of a community whose number matches a GLOB pattern,
    // and how many there are, read straight from the warehouse.
    static std::pair<sim::Rect, int> Parcels(long long kg, const std::string& glob) {
        return kvtest::DemoParcels(*Base / "demo", kg, glob);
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
    // The mother number is the part before '/', so "123/4" gives "123". A number without '/' is
    // kept whole, because find returns npos and substr then takes everything.
    const std::string mother = Demo->SampleNummer.substr(0, Demo->SampleNummer.find('/'));
    struct Case {
        std::string Pattern, Glob;
    } cases[] = {{Demo->SampleNummer, Demo->SampleNummer}, {mother + "/*", mother + "/*"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Pattern);
        // Both cases write to the same map file and snapshot folder, so the second run overwrites
        // the first one's files.
        const fs::path map = Dir / "karte.svg", shots = Dir / "shots";
        ASSERT_EQ(Run({"search", Ws, "--kg", kg, "--gst", c.Pattern, "--map", map.string(),
                       "--snapshots", shots.string()}),
                  0)
            << Err.str() << Out.str();
        auto [extent, count] = Parcels(Demo->SampleKg, c.Glob);
        ASSERT_GT(count, 0);
        const std::string n = std::to_string(count);
        // count == 1 picks the singular: a single hit expects "(1 parcel found, 1 highlighted in
        // the map window)".
        EXPECT_TRUE(Says("(" + n + (count == 1 ? " parcel" : " parcels") + " found, " + n +
                         " highlighted in the map window)"))
            << Out.str();
        // Parcels are zoomed to exactly, without a margin.
        EXPECT_TRUE(Says("Zoom rectangle: " + RectText(extent) + "\n")) << Out.str();
        EXPECT_TRUE(Says(c.Pattern)) << Out.str();
        const std::string svg = ReadFile(map);
        EXPECT_NE(svg.find("<svg"), std::string::npos);
        EXPECT_NE(svg.find("<g id=\"highlights\">"), std::string::npos);
        // A search run leaves snapshots of the manager and of the first search window in the
        // folder.
        for (const char* shot : {"frmManager.svg", "frmGSTSuche-1.svg"})
            EXPECT_TRUE(fs::exists(shots / shot)) << shot;
    }
}

TEST_F(ViewerCommandsTest, CommunityByNameAndHostileOrUnknownInput) {
    // The cadastre file lies beside the workspace file, so its directory is the workspace path cut
    // at the last '/'.
    auto c = sim::Connection::Open(Demo->WorkspaceFile.substr(0, Demo->WorkspaceFile.rfind('/')) +
                                       "/dkm.gpkg",
                                   "KVGDO.Access", true);
    auto rs = c->OpenRecordset("SELECT NAME FROM DKM_KAT_GEM WHERE KG = " +
                               std::to_string(Demo->SampleKg));
    const std::string name = sim::ValueToText(rs->GetValue(0));
    // A community given by name must resolve to its number, which the output prints before the
    // name.
    ASSERT_EQ(Run({"search", Ws, "--kg", name, "--gst", Demo->SampleNummer}), 0) << Err.str();
    EXPECT_TRUE(Says("KG " + std::to_string(Demo->SampleKg) + " " + name)) << Out.str();
    EXPECT_TRUE(Says("(1 parcel found, 1 highlighted")) << Out.str();

    // A quote in the number is a literal: nothing found, nothing changed, no error.
    ASSERT_EQ(Run({"search", Ws, "--kg", std::to_string(Demo->SampleKg), "--gst", "1' OR '1'='1"}),
              0)
        << Err.str();
    EXPECT_TRUE(Says("(0 parcels found, 0 highlighted")) << Out.str();
    EXPECT_TRUE(Says("The map was not zoomed.")) << Out.str();

    // Exit code 1 marks a lookup that finds no community, street or house number. Exit code 2
    // marks a command line that does not fit, such as a missing, repeated or conflicting option.
    struct Bad {
        std::vector<std::string> Args;
        int Code;
        const char* Part;
    } bad[] = {
        {{"search", Ws, "--kg", "99999", "--gst", "1"},
         1,
         "lists no cadastral community number '99999'"},
        {{"search", Ws, "--kg", "Nirgendwo", "--gst", "1"}, 1, "named 'Nirgendwo'"},
        {{"search", Ws, "--kg", "45101"}, 2, "give --kg and --gst, or --list FILE"},
        {{"search", Ws, "--kg", "45101", "--gst", "1", "--gst", "2"},
         2,
         "--gst was given more than once"},
        {{"address", Ws, "--street", "Keine Gasse", "--number", "1"},
         1,
         "lists no street 'Keine Gasse'"},
        {{"zoning", Ws, "--gst", "1"}, 2, "give --kg and --gst, or --list FILE"},
        {{"zoning", Ws, "--kg", "45101", "--list", "-"}, 2, "without --kg and --gst"},
    };
    for (const Bad& b : bad) {
        // Err is matched on part of its message only, so the wording around that part may change.
        EXPECT_EQ(Run(b.Args), b.Code) << b.Part;
        EXPECT_NE(Err.str().find(b.Part), std::string::npos) << Err.str();
    }

    // Without the registration the host cannot create the add-in.
    ole::UnregisterServerModule(ModulePath());
    // Once the module is unregistered, creating the add-in fails and the host exits with 1.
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
    // The output shows the copied text with tabs and line ends escaped. The first data row starts
    // with the community number and the mother number's first daughter.
    EXPECT_TRUE(Says("  " + std::to_string(Demo->SampleKg) + "\\t" + mother + "/1\\t"))
        << Out.str();
    EXPECT_FALSE(Says("(0 rows)")) << Out.str();

    // --clipboard: the same text written raw, tabs and CR LF as they are.
    const fs::path copy = Dir / "copy.txt";
    ASSERT_EQ(Run({"zoning", Ws, "--kg", std::to_string(Demo->SampleKg), "--gst", mother + "/*",
                   "--clipboard", copy.string()}),
              0)
        << Err.str();
    const std::string raw = ReadFile(copy);
    // rfind at position 0 serves as a starts-with test: the file must begin with the header,
    // written with real tab and CR LF bytes.
    EXPECT_EQ(raw.rfind("KG\tGStNr\tWidmungsart\tFläche\tseit\r\n", 0), 0u) << raw;
    // The row follows a CR LF, so it is a data line after the header and not the header itself.
    EXPECT_NE(raw.find("\r\n" + std::to_string(Demo->SampleKg) + "\t" + mother + "/1\t"),
              std::string::npos)
        << raw;
}

TEST_F(ViewerCommandsTest, AddressIsMarkedAndZoomedWithAMargin) {
    auto c =
        sim::Connection::Open((*Base / "demo" / "adressen.gpkg").string(), "KVGDO.Access", true);
    // Only a street and number held exactly once are chosen, so the search has a single address to
    // mark.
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
    std::string marker = out.substr(at, out.find('\n', at) - at);
    // Commas become dots because sscanf reads '.' as the decimal mark: "marker at 1200,50 3400,25"
    // parses to 1200.5 and 3400.25.
    for (char& ch : marker)
        if (ch == ',') ch = '.';
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(marker.c_str(), "marker at %lf %lf", &x, &y), 2);
    // For a marker at (1200.5, 3400.25), the expected rectangle is 1150.5 3350.25 - 1250.5
    // 3450.25.
    sim::Rect zoom{x - 50, y - 50, x + 50, y + 50, true};
    EXPECT_TRUE(Says("Zoom rectangle: " + RectText(zoom))) << out;
    EXPECT_TRUE(fs::exists(map));
    // An unknown house number of a known street exits with 1.
    EXPECT_EQ(Run({"address", Ws, "--street", street, "--number", "9999z"}), 1);
    EXPECT_NE(Err.str().find("lists no house number of " + street + " '9999z'"), std::string::npos)
        << Err.str();
}

TEST_F(ViewerCommandsTest, AddressOnAParcelBoundaryLiesOnEveryParcelOfThatBoundary) {
    // An edge of the sample parcel that a neighbour shares (the demo's parcels share their
    // boundary vertices exactly): its midpoint is the address.
    auto dkm = sim::Connection::Open((*Base / "demo" / "dkm.gpkg").string(), "KVGDO.Access", true);
    auto rs = dkm->OpenRecordset("SELECT NUMMER, GEOMETRIE FROM DKM_GST WHERE KG = " +
                                 std::to_string(Demo->SampleKg));
    std::vector<std::pair<std::string, std::vector<sim::Point3>>> parcels;
    for (; !rs->Eof(); rs->MoveNext())
        parcels.emplace_back(sim::ValueToText(rs->GetValue(0)), rs->GetGeometry(1)->Points);
    auto has = [](const std::vector<sim::Point3>& ring, const sim::Point3& p) {
        return std::any_of(ring.begin(), ring.end(),
                           [&](const sim::Point3& q) { return q.X == p.X && q.Y == p.Y; });
    };
    const auto sample = std::find_if(parcels.begin(), parcels.end(),
                                     [&](const auto& p) { return p.first == Demo->SampleNummer; });
    ASSERT_NE(sample, parcels.end());
    std::string neighbour;
    sim::Point3 mid;
    // Walks the sample ring's consecutive vertex pairs. The first edge whose two ends are both
    // vertices of another parcel gives the neighbour, and the loop condition stops after that
    // edge.
    for (size_t i = 0; i + 1 < sample->second.size() && neighbour.empty(); ++i) {
        const sim::Point3 a = sample->second[i], b = sample->second[i + 1];
        for (const auto& [number, ring] : parcels)
            if (number != sample->first && has(ring, a) && has(ring, b)) {
                neighbour = number;
                // The midpoint of a shared edge lies on the boundary of both parcels and inside
                // neither of them.
                mid = {(a.X + b.X) / 2, (a.Y + b.Y) / 2, 0};
            }
    }
    ASSERT_FALSE(neighbour.empty());

    // The address register is in another coordinate system (Lambert): stored there.
    const sim::Point3 lambert = sim::CoordinateOperation(31255, 3416).Transform(mid);
    {
        // The writable connection lives in its own block, so it is closed before kvhost opens the
        // same file.
        auto adr = sim::Connection::Open((*Base / "demo" / "adressen.gpkg").string(),
                                         "KVGDO.Access", false);
        // The blob is tagged with the same code the point was transformed to.
        adr->Prepare("INSERT INTO GWR_ADRESSEN (GEOMETRIE, SNAME, HNR, KG) VALUES (?, ?, ?, ?)")
            .Bind(1, sim::EncodeGeometryBlob(sim::MakePoint(lambert.X, lambert.Y), 3416))
            .Bind(2, std::string_view("Zwischen den Gründen"))
            .Bind(3, std::string_view("1"))
            .Bind(4, Demo->SampleKg)
            .Run();
    }
    // The exit code is kept and checked only after the inserted address is deleted. A failing run
    // therefore does not leave the row in the shared demo for later tests.
    const int code = Run({"address", Ws, "--street", "Zwischen den Gründen", "--number", "1",
                          "--parcel", "--format", "csv"});
    {
        auto adr = sim::Connection::Open((*Base / "demo" / "adressen.gpkg").string(),
                                         "KVGDO.Access", false);
        adr->Execute("DELETE FROM GWR_ADRESSEN WHERE SNAME = 'Zwischen den Gründen'");
    }
    ASSERT_EQ(code, 0) << Err.str() << Out.str();
    // Both parcels of the boundary, in natural order, each with its zoning.
    std::vector<std::string> both = {sample->first, neighbour};
    // The two numbers are sorted with the same natural order the output is expected to follow,
    // which fixes which row must come first.
    std::sort(both.begin(), both.end(), kv::ParcelNumberLess{});
    const std::string kg = std::to_string(Demo->SampleKg);
    const std::string csv = Out.str();
    // Each parcel's row must end with ";<KG>;<number>;on the boundary" and CR LF, and the first
    // row must come before the second.
    const size_t first = csv.find(";" + kg + ";" + both[0] + ";on the boundary\r\n");
    const size_t second = csv.find(";" + kg + ";" + both[1] + ";on the boundary\r\n");
    ASSERT_NE(first, std::string::npos) << csv;
    ASSERT_NE(second, std::string::npos) << csv;
    EXPECT_LT(first, second);
    // No row may say "inside", because a point on the shared edge lies on the boundary of both
    // parcels.
    EXPECT_EQ(csv.find("inside"), std::string::npos) << csv;
    // The zoning rows begin a line with the parcel number.
    for (const std::string& n : both)
        EXPECT_NE(csv.find("\r\n" + n + ";"), std::string::npos) << n << " has zoning\n" << csv;
}

TEST_F(ViewerCommandsTest, HitsExportedAsLayersThatGdalOpens) {
    // ogrinfo comes from GDAL. Without it the test is skipped rather than failed.
    if (std::system("command -v ogrinfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ogrinfo (package gdal-bin) is not installed: the layers cannot be opened";
    const std::string kg = std::to_string(Demo->SampleKg);
    const std::string mother = Demo->SampleNummer.substr(0, Demo->SampleNummer.find('/'));
    const int count = Parcels(Demo->SampleKg, mother + "/*").second;
    ASSERT_GT(count, 0);
    struct Layer {
        const char* File;
        const char* Srs; // the EPSG code ogrinfo names
    } layers[] = {{"hits.gpkg", "ID[\"EPSG\",31255]]"}, {"hits.geojson", "ID[\"EPSG\",4326]]"}};
    for (const Layer& l : layers) {
        SCOPED_TRACE(l.File);
        const fs::path file = Dir / l.File, info = Dir / "ogrinfo.txt";
        ASSERT_EQ(
            Run({"search", Ws, "--kg", kg, "--gst", mother + "/*", "--export", file.string()}), 0)
            << Err.str() << Out.str();
        // The file names are single-quoted for the shell. ogrinfo's output and errors go to a
        // file, which is also shown when the run fails.
        const std::string cmd =
            "ogrinfo -ro -al '" + file.string() + "' > '" + info.string() + "' 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << ReadFile(info);
        const std::string text = ReadFile(info);
        // The feature count is matched together with its line end, so a count of 12 cannot pass on
        // "Feature Count: 120".
        EXPECT_NE(text.find("Feature Count: " + std::to_string(count) + "\n"), std::string::npos)
            << text;
        EXPECT_NE(text.find(l.Srs), std::string::npos) << text;
        // The attributes of a parcel: its number, its area and its zoning classes.
        EXPECT_NE(text.find("NUMMER (String) = " + mother + "/1"), std::string::npos) << text;
        EXPECT_NE(text.find("FLAECHE (Real) = "), std::string::npos) << text;
        EXPECT_NE(text.find("WIDMUNG (String) = "), std::string::npos) << text;
    }
    // Any other file kind is a usage error, before anything runs.
    EXPECT_EQ(Run({"search", Ws, "--kg", kg, "--gst", "1", "--export", (Dir / "x.shp").string()}),
              2);
}

TEST_F(ViewerCommandsTest, StandListsBothKindsOfDocuments) {
    const fs::path shots = Dir / "shots";
    // A single run must name the status table AZ of connection DKM, print the status columns and
    // both kinds of document, and write a snapshot of the status window.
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
    // Each line is one action on the open windows: a click, a combo entry, typed text, the map
    // written to a file, snapshots and closes. The two closes leave the settings window and then
    // the search window.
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
    // Files named in the script are written into the --snapshots folder.
    for (const char* f : {"karte.svg", "einst.svg", "suche.svg"})
        EXPECT_TRUE(fs::exists(shots / f)) << f;
    EXPECT_TRUE(Says("click")) << Out.str();
    // Each snapshot shows the window that was open at its moment: settings for the first, and the
    // search window again after settings was closed.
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
    // Ran tells whether the fault is found before the session starts, as with parse errors that
    // leave Out empty, or only while running, as with a control that does not exist.
    for (const Case& c : cases) {
        // The script file is overwritten for each case.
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
        {{"--scale", "1000", "--paper", "A3", "--landscape", "--dpi", "50"},
         "plan.png",
         420,
         297,
         50},
        {{"--scale", "1:500", "--dpi", "100", "--parcels-from-search",
          kg + " " + Demo->SampleNummer},
         "parcel.png",
         210,
         297,
         100},
    };
    for (const Case& c : cases) {
        const fs::path out = Dir / "plans" / c.File;
        std::vector<std::string> args = {"print", Ws, "--out", out.string()};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        ASSERT_EQ(Run(args), 0) << Err.str() << Out.str();
        EXPECT_NE(Err.str().find(out.string() + ": "), std::string::npos) << Err.str();
        const std::string bytes = ReadFile(out);
        // A Dpi of 0 marks the PDF case.
        if (c.Dpi == 0) {
            double w = 0, h = 0;
            const size_t box = bytes.find("/MediaBox [0 0 ");
            ASSERT_NE(box, std::string::npos);
            // MediaBox is in points, 72 per inch: A4's 595 × 842 pt give 209.9 × 297.0 mm, within
            // the 0.5 mm allowed.
            ASSERT_EQ(std::sscanf(bytes.c_str() + box, "/MediaBox [0 0 %lf %lf]", &w, &h), 2);
            EXPECT_NEAR(w / 72 * 25.4, c.Width, 0.5);
            EXPECT_NEAR(h / 72 * 25.4, c.Height, 0.5);
            continue;
        }
        // The PNG's size from its header: width and height big-endian at bytes 16 and 20.
        ASSERT_GT(bytes.size(), 24u);
        auto be32 = [&](size_t at) {
            // The first byte is widened to long before the shift by 24, so a byte of 0x80 or more
            // cannot overflow an int.
            return static_cast<long>(static_cast<unsigned char>(bytes[at])) << 24 |
                   static_cast<unsigned char>(bytes[at + 1]) << 16 |
                   static_cast<unsigned char>(bytes[at + 2]) << 8 |
                   static_cast<unsigned char>(bytes[at + 3]);
        };
        // Pixels are mm / 25.4 × dpi, rounded. A3 landscape at 50 dpi gives 827 × 585, and A4
        // upright at 100 dpi gives 827 × 1169.
        EXPECT_EQ(be32(16), std::lround(c.Width / 25.4 * c.Dpi)) << c.File;
        EXPECT_EQ(be32(20), std::lround(c.Height / 25.4 * c.Dpi)) << c.File;
    }
    // Centred on the parcel found: its middle is the middle of the map.
    auto [extent, count] = Parcels(Demo->SampleKg, Demo->SampleNummer);
    ASSERT_EQ(count, 1);
    const double width = 190.0 * 500 / 1000; // the A4 upright map box is 190 mm wide
    // At 1:500 the map box spans 95 m of ground, so its left edge is the parcel's centre less
    // 47.5. An extent from 1000 to 1020 gives "map 962,50 " under a comma mark.
    EXPECT_NE(Err.str().find("map " + Coord((extent.MinX + extent.MaxX) / 2 - width / 2) + " "),
              std::string::npos)
        << Err.str();
    EXPECT_NE(Err.str().find("1 highlighted"), std::string::npos) << Err.str();

    // Nothing found: exit 3, no plan. A command line that does not fit: exit 2.
    const fs::path none = Dir / "none.pdf";
    // A parcel search that finds nothing exits with 3 and writes no file.
    EXPECT_EQ(Run({"print", Ws, "--out", none.string(), "--parcels-from-search", kg + " 99999"}),
              3);
    EXPECT_FALSE(fs::exists(none));
    // Each pair is a command line kvhost rejects with exit 2, and no plan file may be left behind.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--paper", "Letter"},
                                         {"--scale", "1:abc"},
                                         {"--center", "8600;311500"},
                                         {"--parcels-from-search", kg}}) {
        std::vector<std::string> args = {"print", Ws, "--out", none.string()};
        args.insert(args.end(), bad.begin(), bad.end());
        EXPECT_EQ(Run(args), 2) << bad[0] << " " << bad[1] << ": " << Err.str();
    }
    EXPECT_FALSE(fs::exists(none));
}

// --- lists of parcels and the listing formats ------------------------------------------

// Parcels of the sample community with zoning, read straight from the warehouses.
std::vector<std::string> ZonedParcels(const fs::path& demo, long long kg, int count) {
    // Reads at most count distinct numbers of the community from the zoning warehouse. Fewer come
    // back when the community has fewer zoned parcels, which the callers catch by checking the
    // size.
    auto c = sim::Connection::Open((demo / "widmung.gpkg").string(), "KVGDO.Access", true);
    auto rs =
        c->OpenRecordset("SELECT DISTINCT NUMMER FROM WIDMUNG WHERE KG = " + std::to_string(kg) +
                         " AND NUMMER NOT LIKE '.*' LIMIT " + std::to_string(count));
    std::vector<std::string> out;
    for (; !rs->Eof(); rs->MoveNext()) out.push_back(sim::ValueToText(rs->GetValue(0)));
    return out;
}

TEST_F(ViewerCommandsTest, SearchListReportsFoundMissingDuplicateAndMalformedLines) {
    const std::string kg = std::to_string(Demo->SampleKg);
    const auto numbers = ZonedParcels(*Base / "demo", Demo->SampleKg, 3);
    ASSERT_EQ(numbers.size(), 3u);
    auto c = sim::Connection::Open((*Base / "demo" / "dkm.gpkg").string(), "KVGDO.Access", true);
    const std::string name = sim::ValueToText(
        c->OpenRecordset("SELECT NAME FROM DKM_KAT_GEM WHERE KG = " + kg)->GetValue(0));
    const fs::path list = Dir / "liste.txt";
    std::ofstream(list) << "# Antrag 2026/117\n"             // 1
                        << "KG GST\n"                        // 2 header
                        << kg << " " << numbers[0] << "\n"   // 3
                        << name << " " << numbers[1] << "\n" // 4 the community by name
                        << kg << " 99999/9\n"                // 5 no such parcel
                        << name << " " << numbers[0] << "\n" // 6 line 3 again, by name
                        << kg << " 3*\n"                     // 7 a pattern
                        << "Nirgendwo 1\n"                   // 8 no such community
                        << kg << "\t" << numbers[2] << "\n"; // 9
    const fs::path map = Dir / "liste.svg";
    // Exit 3 follows from list lines that were not found.
    ASSERT_EQ(Run({"search", Ws, "--list", list.string(), "--map", map.string()}), 3)
        << Err.str() << Out.str();
    EXPECT_TRUE(Says("line 5: " + kg + " 99999/9 (no such parcel)")) << Out.str();
    EXPECT_TRUE(Says("line 6: " + name + " " + numbers[0] + " (as line 3)")) << Out.str();
    EXPECT_TRUE(Says("line 7: \"" + kg + " 3*\": ")) << Out.str();
    EXPECT_TRUE(Says("line 8: Nirgendwo 1 (the search window lists no cadastral community"))
        << Out.str();
    EXPECT_TRUE(Says("3 found, 2 not found, 1 duplicate, 1 malformed line")) << Out.str();
    // All hits highlighted together, the map zoomed to their joint box.
    EXPECT_TRUE(Says("(3 parcels found, 3 highlighted in the map window)")) << Out.str();
    sim::Rect joint;
    // The expected box is the union of the three parcels' own extents, widened one at a time.
    for (const std::string& n : numbers) joint.Widen(Parcels(Demo->SampleKg, n).first);
    EXPECT_TRUE(Says("Zoom rectangle: " + RectText(joint) + "\n")) << Out.str();
    // The table lists them in natural order.
    std::vector<std::string> sorted = numbers;
    std::sort(sorted.begin(), sorted.end(), kv::ParcelNumberLess{});
    // Each search starts where the previous number was found, so the numbers must appear in sorted
    // order. Once one is missing, every later find fails too.
    size_t at = 0;
    for (const std::string& n : sorted) {
        at = Out.str().find(" " + n + " ", at);
        EXPECT_NE(at, std::string::npos) << n << " in order\n" << Out.str();
    }

    // The same parcels saved from a spreadsheet with Austrian settings, on standard input:
    // every line found is exit status 0.
    In.str("KG;GStNr;Bemerkung\r\n" + kg + ";\"" + numbers[0] + "\";Zufahrt\r\n" + name + ";" +
           numbers[2] + ";\r\n");
    // clear() resets the stream's state flags, so the new text can be read after earlier runs used
    // the stream.
    In.clear();
    ASSERT_EQ(Run({"search", Ws, "--list", "-"}), 0) << Err.str() << Out.str();
    EXPECT_TRUE(Says("(2 parcels found, 2 highlighted in the map window)")) << Out.str();
}

// Runs python3 with a script on a file; false when python3 is not on the machine.
bool Python(const fs::path& script, const fs::path& input, const fs::path& output,
            const std::string& arg) {
    // Returns true whenever python3 ran. The script's exit status is checked through EXPECT_EQ,
    // not through the return value.
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) return false;
    const std::string cmd = "python3 '" + script.string() + "' '" + input.string() + "' '" + arg +
                            "' > '" + output.string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return true;
}

// Sorted so that two outputs compare equal whatever the order of their rows.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(ViewerCommandsTest, ZoningOfAListReadsBackAsTheWarehouseHoldsIt) {
    if (std::system("command -v python3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed: the CSV and JSON cannot be read back with it";
    const std::string kg = std::to_string(Demo->SampleKg);
    const auto numbers = ZonedParcels(*Base / "demo", Demo->SampleKg, 3);
    ASSERT_EQ(numbers.size(), 3u);
    const fs::path list = Dir / "liste.txt";
    std::ofstream(list) << kg << " " << numbers[0] << "\n"
                        << kg << " " << numbers[1] << "\n"
                        << kg << " " << numbers[2] << "\n";

    // What the warehouse holds for them: one line per parcel, class and date, area summed.
    auto c =
        sim::Connection::Open((*Base / "demo" / "widmung.gpkg").string(), "KVGDO.Access", true);
    std::string in;
    // Builds the IN list "'a','b','c'" from the three numbers.
    for (const std::string& n : numbers) in += (in.empty() ? "'" : ",'") + n + "'";
    // Grouping by community, number, class and date with the areas summed gives one expected row
    // per parcel, class and date, the same shape the Python reader prints.
    auto rs = c->OpenRecordset("SELECT KG, NUMMER, BEZ_LANG, SUM(FLAECHE), WI_VON_DATUM FROM "
                               "WIDMUNG WHERE KG = " +
                               kg + " AND NUMMER IN (" + in +
                               ") GROUP BY KG, NUMMER, BEZ_LANG, WI_VON_DATUM");
    std::string expected;
    double total = 0;
    for (; !rs->Eof(); rs->MoveNext()) {
        char area[64];
        const double a = std::get<double>(rs->GetValue(3));
        total += a;
        // Six decimals, as the Python reader prints its areas, so the sums compare as text.
        std::snprintf(area, sizeof area, "%.6f", a);
        expected += sim::ValueToText(rs->GetValue(0)) + "|" + sim::ValueToText(rs->GetValue(1)) +
                    "|" + sim::ValueToText(rs->GetValue(2)) + "|" + area + "|" +
                    sim::ValueToText(rs->GetValue(4)) + "\n";
    }
    ASSERT_FALSE(expected.empty());

    // Reads the CSV as a spreadsheet of the region would (the separator and decimal mark
    // given), or the JSON, into the same lines.
    const fs::path script = Dir / "read.py";
    // The script prints each row as KG|GStNr|class|area|date. For CSV, the argument's two
    // characters are the separator and the decimal mark, and reading stops at the first empty row.
    // For JSON it also prints the last totals entry's area.
    std::ofstream(script)
        << "import csv, json, sys\n"
           "path, how = sys.argv[1], sys.argv[2]\n"
           "def line(kg, gst, bez, area, date):\n"
           "    print(f'{kg}|{gst}|{bez}|{area:.6f}|{date}')\n"
           "if how == 'json':\n"
           "    data = json.load(open(path, encoding='utf-8'))\n"
           "    assert isinstance(data['zoning'][0]['Fläche'], (int, float))\n"
           "    for r in data['zoning']:\n"
           "        line(r['KG'], r['GStNr'], r['Widmungsart'], r['Fläche'], r['seit'])\n"
           "    print('total', round(data['totals'][-1]['Fläche'], 6))\n"
           "else:\n"
           "    sep, mark = how[0], how[1]\n"
           "    rows = list(csv.reader(open(path, encoding='utf-8', newline=''), delimiter=sep))\n"
           "    assert rows[0] == ['KG', 'GStNr', 'Widmungsart', 'Fläche', 'seit'], rows[0]\n"
           "    for r in rows[1:]:\n"
           "        if not r: break\n"
           "        line(r[0], r[1], r[2], float(r[3].replace(mark, '.')), r[4])\n";

    struct Setting {
        const char* Locale;
        const char* Format;
        const char* Read; // separator and decimal mark, or "json"
    } settings[] = {{"de_AT.UTF-8", "csv", ";,"}, {"C", "csv", ",."}, {"de_AT", "json", "json"}};
    for (const Setting& s : settings) {
        SCOPED_TRACE(std::string(s.Locale) + " " + s.Format);
        kv::SetUserLocale(s.Locale);
        const fs::path out = Dir / (std::string("zoning.") + s.Format);
        const int code = Run(
            {"zoning", Ws, "--list", list.string(), "--format", s.Format, "--out", out.string()});
        // The locale is set back before the assertion, so a failing run still leaves de_AT in
        // place afterwards.
        kv::SetUserLocale("de_AT");
        ASSERT_EQ(code, 0) << Err.str() << Out.str();
        const fs::path read = Dir / "read.txt";
        ASSERT_TRUE(Python(script, out, read, s.Read));
        std::string got = ReadFile(read);
        if (std::string(s.Format) == "json") {
            const size_t t = got.find("total ");
            ASSERT_NE(t, std::string::npos) << got;
            // The JSON total must match the summed warehouse areas within 1e-6. Erasing from
            // "total " onward leaves only the row lines for the comparison.
            EXPECT_NEAR(std::stod(got.substr(t + 6)), total, 1e-6);
            got.erase(t);
        }
        EXPECT_EQ(Lines(got), Lines(expected)) << ReadFile(out);
    }

    // The table: one block per parcel, then the areas per class and their sum.
    ASSERT_EQ(Run({"zoning", Ws, "--list", list.string()}), 0) << Err.str();
    EXPECT_TRUE(Says("Areas per zoning class")) << Out.str();
    EXPECT_TRUE(Says("Summe")) << Out.str();
    char sum[64];
    std::snprintf(sum, sizeof sum, "%.2f", total);
    // Coord gives the sum with the current decimal mark, as the table prints it. sum, written with
    // '.', only labels a failure.
    EXPECT_TRUE(Says(Coord(total))) << sum << "\n" << Out.str();
}

} // namespace
