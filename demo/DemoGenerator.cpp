/*
 * Builds a synthetic municipality on a jittered rectangular lattice and writes it into three
 * GeoPackages and a workspace file. The Generator constructor fixes the lattice: seeded column and
 * row positions, the grid of blocks and the grid of communities over it, all centred on a fixed
 * point. Run walks the communities row by row and writes each outline. For every block it then
 * writes two plot rows, a vertical street piece and a horizontal street, each parcel with one or
 * two zoning areas. Addresses are collected per community and written once its street names exist.
 * Every random choice is a hash of the seed and lattice indices, so the output depends only on the
 * options.
 */
#include "demo/DemoGenerator.h"

#include "demo/DemoLegends.h"
#include "platform/base/Error.h"
#include "simhost/data/CoordSystem.h"
#include "simhost/data/Warehouse.h"
#include "simhost/data/WorkspaceFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace demo {

using namespace sim;

namespace {

constexpr int kGk = 31255;                           // MGI / Austria GK Central (zone M31)
constexpr int kLambert = 3416;                       // ETRS89 / Austria Lambert
constexpr double kCentreX = 9000, kCentreY = 312000; // in the Hausruck area
constexpr int kBlockCols = 7;                        // 6 parcel columns and a street column
constexpr int kBlockRows = 3;                        // 2 parcel rows and a street row
constexpr int kParcelsPerKg = 1300;

// Deterministic noise: the same seed gives the same municipality.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}
// Nests Mix over the keys and the seed, so a change in any of them changes the result; a serves as
// a stream tag (1 columns, 2 rows, 3 and 4 jitter, 5 zones, 6 plots, 9 addresses) so that the
// streams do not repeat one another.
std::uint64_t Hash(std::uint64_t seed, std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0) {
    return Mix(seed ^ Mix(a ^ Mix(b ^ Mix(c))));
}
double Unit(std::uint64_t h) {
    // The top 53 bits divided by 2 to the 53rd, giving a double in [0, 1).
    return static_cast<double>(h >> 11) / 9007199254740992.0;
}

const char* const kKgStems[] = {"Stein", "Mühl",  "Wies", "Eich",  "Lind", "Moos",
                                "Hart",  "Schön", "Roß",  "Gries", "Weiß", "Kirch",
                                "Brunn", "Haus",  "Aich", "Föhren"};
const char* const kKgEnds[] = {"dorf", "au",     "feld",    "kirchen", "bach", "hofen",
                               "wald", "leiten", "stätten", "berg",    "ham",  "ing"};
const char* const kKgPrefixes[] = {"", "Ober", "Unter", "Nieder", "Groß", "Klein", "Alt", "Neu"};

// The index is split into one of 16 × 12 = 192 stem and ending pairs and a prefix count. For
// example, index 0 gives Steindorf, index 1 Mühlau (ending (0 + 1) % 12), index 16 Steinhofen
// (ending (1 + 16) % 12 = 5), index 192 Obersteindorf, and index 1536 (prefix 8) Obersteindorf 2,
// because prefixes cycle through the seven non-empty ones.
std::string KgName(int index) {
    int stems = std::size(kKgStems), ends = std::size(kKgEnds);
    int base = index % (stems * ends), prefix = index / (stems * ends);
    std::string name = kKgStems[base % stems];
    name += kKgEnds[(base / stems + base) % ends];
    if (prefix > 0) {
        std::string p = kKgPrefixes[1 + (prefix - 1) % (std::size(kKgPrefixes) - 1)];
        // The prefix is glued on and the old first letter is lowercased, as in Ober + steindorf.
        name = p + (p.empty() ? "" : std::string(1, static_cast<char>(std::tolower(name[0])))) +
               name.substr(1);
        if (prefix > 7) name += " " + std::to_string(prefix / 7 + 1);
    }
    return name;
}

const char* const kStreetSpecial[] = {"Hauptstraße", "D'Orsaygasse",    "Kirchenplatz",
                                      "Jörg'l-Weg",  "Am Grünen Anger", "Mühlgasse",
                                      "Schloßberg",  "Bründlweg",       "Zum Wirt'n"};
const char* const kStreetStems[] = {
    "Schul",          "Bahnhof",  "Linden",  "Wiesen",  "Föhren",  "Jäger",     "Schmied",
    "Brunnen",        "Anger",    "Feld",    "Garten",  "Rosen",   "Sonnen",    "Eichen",
    "Markt",          "Weinberg", "Kloster", "Rathaus", "Gärtner", "Fischer",   "Sankt-Peter-",
    "Johann-Strauß-", "Löwen",    "Mozart",  "Rainer",  "Hofer",   "Äußere Au", "Ötscher"};
const char* const kStreetEnds[] = {"straße", "gasse", "weg", "zeile", "ring", "steig"};

// The first 9 indexes give the special names; after that come 28 stems × 6 endings. For example,
// index 9 gives Schulstraße, and i = 20 gives Sankt-Peter-Weg, since a stem ending in a hyphen
// takes a capitalised ending. From i = 168 on, the community name is appended.
std::string StreetName(int index, const std::string& kgName) {
    int special = std::size(kStreetSpecial), stems = std::size(kStreetStems),
        ends = std::size(kStreetEnds);
    if (index < special) return kStreetSpecial[index];
    int i = index - special;
    std::string stem = kStreetStems[i % stems];
    std::string end = kStreetEnds[(i / stems + i) % ends];
    std::string name;
    if (stem.find(' ') != std::string::npos)
        name = stem; // "Äußere Au" stands alone
    else if (stem.back() == '-')
        name = stem + static_cast<char>(std::toupper(end[0])) + end.substr(1);
    else
        name = stem + end;
    // Names repeat only across communities, and there with the place in brackets.
    if (i >= stems * ends) name += " (" + kgName + ")";
    return name;
}

// A designation and the date it applies from, written as WI_VON_DATUM. Callers compare Zone
// references by address, so kWohn and kWohnNeu are different zones although they share a
// designation.
struct Zone {
    const char* Designation;
    const char* Since;
};
const Zone kKern{"Bauland-Kerngebiet", "2003-05-12"};
const Zone kWohn{"Bauland-Wohngebiet", "2003-05-12"};
const Zone kWohnNeu{"Bauland-Wohngebiet", "2017-03-15"};
const Zone kDorf{"Bauland-Dorfgebiet", "2003-05-12"};
const Zone kBetrieb{"Bauland-Betriebsgebiet", "2011-09-01"};
const Zone kLandwirt{"Grünland-Land- und Forstwirtschaft", "2003-05-12"};
const Zone kErholung{"Grünland-Erholungsfläche", "2011-09-01"};
const Zone kWald{"Grünland-Wald", "2003-05-12"};
const Zone kVerkehr{"Verkehrsfläche", "2003-05-12"};

// Shoelace sum over consecutive points. The ring must repeat its first point at the end, or the
// closing edge is missed; the absolute value makes the orientation irrelevant.
double Area(const std::vector<Point3>& ring) {
    double a = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        a += ring[i].X * ring[i + 1].Y - ring[i + 1].X * ring[i].Y;
    return std::fabs(a) / 2;
}

Point3 Lerp(const Point3& a, const Point3& b, double t) {
    return {a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t, 0};
}

class Generator {
public:
    // With the default 2000 parcels, blocks = 150.4 gives FBlocksX = lround(sqrt(80.9)) = 9 and
    // FBlocksY = lround(16.7) = 17, so 63 columns and 51 rows. kgs = max(4, 2) = 4, FKgX =
    // lround(sqrt(4 · 1440 / 1462)) = 2 and FKgY = 2, which gives a 2 × 2 grid of communities.
    explicit Generator(const Options& o) : FOpt(o) {
        int parcels = std::max(50, o.Parcels);
        // A block holds 12 parcels and about 1.3 street parcels; blocks are 160 m wide and
        // 86 m deep, so 1.86 times as many block rows as columns make a square.
        double blocks = parcels / 13.3;
        FBlocksX = std::max(2, static_cast<int>(std::lround(std::sqrt(blocks / 1.86))));
        FBlocksY = std::max(2, static_cast<int>(std::lround(blocks / FBlocksX)));
        FCols = FBlocksX * kBlockCols;
        FRows = FBlocksY * kBlockRows;
        int kgs = std::max(4, static_cast<int>(std::lround(parcels / double(kParcelsPerKg))));
        // Communities about as wide as tall: blocks are 160 m wide and 86 m deep.
        FKgX = std::max(1, static_cast<int>(std::lround(
                               std::sqrt(kgs * (FBlocksX * 160.0) / (FBlocksY * 86.0)))));
        FKgX = std::min(FKgX, FBlocksX);
        FKgY = std::min(FBlocksY, std::max(1, (kgs + FKgX - 1) / FKgX));

        FXs.resize(static_cast<size_t>(FCols) + 1);
        FYs.resize(static_cast<size_t>(FRows) + 1);
        double x = 0;
        for (int j = 0; j <= FCols; ++j) {
            FXs[j] = x;
            // FXs[j] is the left edge of column j, and the step added after it is that column's
            // width. Every seventh column (j % 7 == 6) is a 12 m street; plot columns are 18 to 32
            // m wide.
            x += j % kBlockCols == kBlockCols - 1 ? 12 : 18 + 14 * Unit(Hash(o.Seed, 1, j));
        }
        double y = 0;
        for (int i = 0; i <= FRows; ++i) {
            FYs[i] = y;
            // Likewise every third row is a 12 m street; plot rows are 32 to 44 m deep.
            y += i % kBlockRows == kBlockRows - 1 ? 12 : 32 + 12 * Unit(Hash(o.Seed, 2, i));
        }
        // Both vertex positions start at 0; the offsets move the lattice's middle onto the fixed
        // centre.
        FOffX = kCentreX - FXs.back() / 2;
        FOffY = kCentreY - FYs.back() / 2;
    }

    Summary Run() {
        namespace fs = std::filesystem;
        // The folder is made here as well, so Generate also works when called on its own.
        fs::create_directories(FOpt.OutDir);
        Summary s;
        std::string dkmPath = (fs::path(FOpt.OutDir) / "dkm.gpkg").string();
        std::string wiPath = (fs::path(FOpt.OutDir) / "widmung.gpkg").string();
        std::string adrPath = (fs::path(FOpt.OutDir) / "adressen.gpkg").string();
        auto dkm = Connection::Create(dkmPath);
        auto wi = Connection::Create(wiPath);
        auto adr = Connection::Create(adrPath);
        // An in-memory journal with no syncing trades durability for load speed; a run that stops
        // midway leaves files to be written again.
        for (auto* c : {dkm.get(), wi.get(), adr.get()})
            c->Execute("PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF");

        dkm->CreateFeatureTable("DKM_KAT_GEM", "GEOMETRIE", gtAreal, kGk,
                                {{"KG", "INTEGER"}, {"NAME", "TEXT"}}, "Katastralgemeinden");
        dkm->CreateFeatureTable("DKM_GST", "GEOMETRIE", gtAreal, kGk,
                                {{"KG", "INTEGER"},
                                 {"NUMMER", "TEXT"},
                                 {"GB", "INTEGER"},
                                 {"EZ", "INTEGER"},
                                 {"FLAECHE", "DOUBLE"}},
                                "Grundstücke der DKM");
        dkm->CreateAttributeTable("AZ",
                                  {{"STICHTAG_RECHTSKRAFT", "DATE"},
                                   {"TYP", "TEXT"},
                                   {"SUBTYP", "TEXT"},
                                   {"PLANGRUNDLAGE", "TEXT"},
                                   {"AZ", "TEXT"}},
                                  "Stand der Planungs- und Katasterdaten");
        wi->CreateFeatureTable("WIDMUNG", "GEOMETRIE", gtAreal, kGk,
                               {{"KG", "INTEGER"},
                                {"NUMMER", "TEXT"},
                                {"BEZ_LANG", "TEXT"},
                                {"FLAECHE", "DOUBLE"},
                                {"WI_VON_DATUM", "DATE"}},
                               "Flächenwidmungsplan");
        adr->CreateFeatureTable("GWR_ADRESSEN", "GEOMETRIE", gtPoint, kLambert,
                                {{"SNAME", "TEXT"},
                                 {"HNR", "TEXT"},
                                 {"PLZ", "INTEGER"},
                                 {"ORT", "TEXT"},
                                 {"KG", "INTEGER"}},
                                "Adressen des Gebäude- und Wohnungsregisters");

        // One transaction per file covers every insert; the commit follows after the AZ rows.
        for (auto* c : {dkm.get(), wi.get(), adr.get()}) c->Begin();
        auto kgIns = dkm->Prepare("INSERT INTO DKM_KAT_GEM (GEOMETRIE, KG, NAME) VALUES (?,?,?)");
        auto gstIns = dkm->Prepare(
            "INSERT INTO DKM_GST (GEOMETRIE, KG, NUMMER, GB, EZ, FLAECHE) VALUES (?,?,?,?,?,?)");
        auto wiIns = wi->Prepare("INSERT INTO WIDMUNG (GEOMETRIE, KG, NUMMER, BEZ_LANG, FLAECHE, "
                                 "WI_VON_DATUM) VALUES (?,?,?,?,?,?)");
        auto adrIns = adr->Prepare(
            "INSERT INTO GWR_ADRESSEN (GEOMETRIE, SNAME, HNR, PLZ, ORT, KG) VALUES (?,?,?,?,?,?)");
        // Addresses are stored in Lambert, so each point computed on the GK lattice is
        // transformed.
        CoordinateOperation toLambert(kGk, kLambert);

        // The street counter runs across all communities, so street names stay distinct until the
        // stems run out.
        int streetIndex = 0;
        for (int ky = 0; ky < FKgY; ++ky) {
            for (int kx = 0; kx < FKgX; ++kx) {
                int kgIndex = ky * FKgX + kx;
                Kg kg;
                // For example, kgIndex 0 gives 45101, index 1 gives 45104, and index 300 gives
                // 45101 + 0 + 1000 = 46101.
                kg.Number = 45101 + kgIndex * 3 % 900 + kgIndex / 300 * 1000;
                kg.Name = KgName(kgIndex);
                kg.Plz = 4600 + kgIndex % 300;
                // Integer division spreads the blocks as evenly as possible; for example, 9 blocks
                // over 2 communities become blocks 0 to 4 and 4 to 9.
                kg.B0x = FBlocksX * kx / FKgX;
                kg.B1x = FBlocksX * (kx + 1) / FKgX;
                kg.B0y = FBlocksY * ky / FKgY;
                kg.B1y = FBlocksY * (ky + 1) / FKgY;
                if (kg.B0x == kg.B1x || kg.B0y == kg.B1y) continue;
                // The community border runs along the lattice: it shares every vertex.
                int r0 = kg.B0y * kBlockRows, r1 = kg.B1y * kBlockRows;
                int c0 = kg.B0x * kBlockCols, c1 = kg.B1x * kBlockCols;
                std::vector<Point3> ring;
                // The ring runs along row r0, up column c1, back along r1 and down c0, and it ends
                // on V(r0, c0) again. Because V is deterministic, the border shares exact vertices
                // with the parcels inside.
                for (int j = c0; j <= c1; ++j) ring.push_back(V(r0, j));
                for (int i = r0 + 1; i <= r1; ++i) ring.push_back(V(i, c1));
                for (int j = c1 - 1; j >= c0; --j) ring.push_back(V(r1, j));
                for (int i = r1 - 1; i >= r0; --i) ring.push_back(V(i, c0));
                kgIns.Bind(1, EncodeGeometryBlob(MakePolygon(ring), kGk))
                    .Bind(2, static_cast<long long>(kg.Number))
                    .Bind(3, kg.Name);
                kgIns.Run();
                ++s.Communities;
                // The centre and half sizes come from the two opposite corners; ZoneOf uses them
                // for its normalised distance.
                Point3 a = V(r0, c0), b = V(r1, c1);
                kg.Cx = (a.X + b.X) / 2;
                kg.Cy = (a.Y + b.Y) / 2;
                kg.HalfWidth = (b.X - a.X) / 2;
                kg.HalfHeight = (b.Y - a.Y) / 2;

                for (int by = kg.B0y; by < kg.B1y; ++by) {
                    for (int bx = kg.B0x; bx < kg.B1x; ++bx) {
                        // Rows 0 and 1 of a block are plots; row 2 is the street row.
                        for (int row = 0; row < 2; ++row)
                            PlotRow(kg, by, bx, row, gstIns, wiIns, s);
                        // The vertical street piece between this block and the next.
                        int i0 = by * kBlockRows, j = bx * kBlockCols + kBlockCols - 1;
                        // The piece spans both plot rows and includes the middle vertices of each
                        // side, so it shares every vertex with the neighbouring plots.
                        StreetParcel(kg,
                                     {V(i0, j), V(i0, j + 1), V(i0 + 1, j + 1), V(i0 + 2, j + 1),
                                      V(i0 + 2, j), V(i0 + 1, j), V(i0, j)},
                                     gstIns, wiIns, s);
                    }
                    // The street above the block row, across the community, named.
                    int i = by * kBlockRows + 2;
                    std::vector<Point3> street;
                    // The street row i forms the outline's one side and row i + 1 its other side,
                    // so every lattice vertex on both is included.
                    for (int j = c0; j <= c1; ++j) street.push_back(V(i, j));
                    for (int j = c1; j >= c0; --j) street.push_back(V(i + 1, j));
                    street.push_back(street.front());
                    StreetParcel(kg, street, gstIns, wiIns, s);
                    // There is one name per block row, so Streets is indexed by block row counted
                    // from B0y.
                    kg.Streets.push_back(StreetName(streetIndex++, kg.Name));
                }
                // Addresses once the street names of the community are known.
                for (auto& a : kg.PendingAddresses) {
                    int street =
                        std::clamp(a.StreetRow, 0, static_cast<int>(kg.Streets.size()) - 1);
                    Point3 p = toLambert.Transform(a.At);
                    adrIns.Bind(1, EncodeGeometryBlob(MakePoint(p.X, p.Y), kLambert));
                    // A few addresses have no street name (single farmsteads).
                    if (Hash(FOpt.Seed, 9, s.Addresses) % 211 == 0)
                        adrIns.BindNull(2);
                    else
                        adrIns.Bind(2, kg.Streets[street]);
                    adrIns.Bind(3, a.Hnr).Bind(4, static_cast<long long>(kg.Plz)).Bind(5, kg.Name);
                    adrIns.Bind(6, static_cast<long long>(kg.Number));
                    adrIns.Run();
                    ++s.Addresses;
                }
                // The first community that holds a divided parcel provides the example in the
                // summary line.
                if (s.SampleKg == 0 && !kg.Sample.empty()) {
                    s.SampleKg = kg.Number;
                    s.SampleNummer = kg.Sample;
                }
                // Progress is shown after every 50th community index.
                if (!FOpt.Quiet && kgIndex % 50 == 49)
                    std::fprintf(stderr, "kvdemogen: %lld parcels\n", s.Parcels);
            }
        }
        // The AZ rows go into the same dkm transaction before the commit.
        WriteAz(*dkm);
        for (auto* c : {dkm.get(), wi.get(), adr.get()}) c->Commit();

        // Indexes for the searches: community and number, street and house number.
        dkm->Execute("CREATE INDEX DKM_KAT_GEM_KG ON DKM_KAT_GEM (KG);"
                     "CREATE INDEX DKM_GST_KG_NUMMER ON DKM_GST (KG, NUMMER);"
                     "CREATE INDEX AZ_TYP ON AZ (TYP)");
        wi->Execute("CREATE INDEX WIDMUNG_KG_NUMMER ON WIDMUNG (KG, NUMMER)");
        adr->Execute("CREATE INDEX GWR_ADRESSEN_SNAME_HNR ON GWR_ADRESSEN (SNAME, HNR)");
        // Extents are updated after all rows exist.
        dkm->UpdateExtent("DKM_KAT_GEM");
        dkm->UpdateExtent("DKM_GST");
        wi->UpdateExtent("WIDMUNG");
        adr->UpdateExtent("GWR_ADRESSEN");
        for (auto* c : {dkm.get(), wi.get(), adr.get()}) c->Execute("ANALYZE");

        // The workspace refers to the three files by name and is written last.
        s.WorkspaceFile = WriteWorkspace();
        return s;
    }

private:
    struct PendingAddress {
        Point3 At;
        int StreetRow;
        std::string Hnr;
    };
    // Land, Dot and Ez are per-community counters that all start at 1: whole parcel numbers
    // (street parcels included), dot numbers, and land-register entries.
    struct Kg {
        int Number = 0, Plz = 0;
        std::string Name;
        int B0x = 0, B1x = 0, B0y = 0, B1y = 0;
        double Cx = 0, Cy = 0, HalfWidth = 1, HalfHeight = 1;
        long long Land = 1, Dot = 1, Ez = 1;
        std::vector<std::string> Streets; // by block row
        std::vector<PendingAddress> PendingAddresses;
        std::string Sample;
    };

    // Lattice vertex (row i, column j), jittered by up to 1.5 m except on streets' axes.
    Point3 V(int i, int j) const {
        // The same (i, j) always gives the same point, which lets parcels, streets and community
        // borders share their vertices exactly.
        double jx = (Unit(Hash(FOpt.Seed, 3, i, j)) - 0.5) * 3;
        double jy = (Unit(Hash(FOpt.Seed, 4, i, j)) - 0.5) * 3;
        return {FOffX + FXs[j] + jx, FOffY + FYs[i] + jy, 0};
    }

    const Zone& ZoneOf(const Kg& kg, double x, double y, int by, int bx) const {
        // The distance is normalised by the half sizes: 0 at the centre and 1 at the midpoint of
        // each edge. Past 0.6 it is green land: 1 in 10 blocks get recreation, and of the rest 1
        // in 13 get forest.
        double d = std::hypot((x - kg.Cx) / kg.HalfWidth, (y - kg.Cy) / kg.HalfHeight);
        // The hash is taken per block, so a block's plots share h and differ only in their
        // distance.
        std::uint64_t h = Hash(FOpt.Seed, 5, by, bx);
        if (d < 0.2) return kKern;
        if (d < 0.3) return h % 3 == 0 ? kDorf : kWohn;
        if (d < 0.5) return h % 12 == 0 ? kBetrieb : kWohn;
        if (d < 0.6) return kWohnNeu; // the plan's edge: parcels split, see PlotRow
        if (h % 10 == 0) return kErholung;
        if (h % 13 == 0) return kWald;
        return kLandwirt;
    }

    void Zoning(const Kg& kg, const std::string& nummer, const std::vector<Point3>& ring,
                const Zone& z, Statement& ins, Summary& s) {
        ins.Bind(1, EncodeGeometryBlob(MakePolygon(ring), kGk))
            .Bind(2, static_cast<long long>(kg.Number))
            .Bind(3, nummer)
            .Bind(4, z.Designation)
            .Bind(5, std::round(Area(ring) * 100) / 100)
            .Bind(6, z.Since);
        ins.Run();
        ++s.ZoningAreas;
    }

    void StreetParcel(Kg& kg, const std::vector<Point3>& ring, Statement& gst, Statement& wi,
                      Summary& s) {
        std::string nummer = std::to_string(kg.Land++);
        gst.Bind(1, EncodeGeometryBlob(MakePolygon(ring), kGk))
            .Bind(2, static_cast<long long>(kg.Number))
            .Bind(3, nummer)
            .Bind(4, static_cast<long long>(kg.Number))
            .Bind(5, 50LL) // the public road's land-register entry
            .Bind(6, std::round(Area(ring)));
        gst.Run();
        ++s.Parcels;
        Zoning(kg, nummer, ring, kVerkehr, wi, s);
    }

    // Writes the 6 plot columns of one plot row of block (by, bx), with their zoning and pending
    // addresses.
    void PlotRow(Kg& kg, int by, int bx, int row, Statement& gst, Statement& wi, Summary& s) {
        int i = by * kBlockRows + row;
        int groupLeft = 0, groupIndex = 0;
        long long mother = 0, ez = 0;
        std::string groupHnr;
        for (int c = 0; c < kBlockCols - 1; ++c) {
            int j = bx * kBlockCols + c;
            Point3 v00 = V(i, j), v01 = V(i, j + 1), v11 = V(i + 1, j + 1), v10 = V(i + 1, j);
            std::vector<Point3> ring{v00, v01, v11, v10, v00};
            double cx = (v00.X + v11.X) / 2, cy = (v00.Y + v11.Y) / 2;
            const Zone& zone = ZoneOf(kg, cx, cy, by, bx);
            bool built = zone.Designation[0] == 'B';
            std::uint64_t h = Hash(FOpt.Seed, 6, i, j);

            // Parcel numbers: old building plots in the core carry dot numbers; others are
            // whole numbers, and divided land gets "mother/part" numbers.
            std::string nummer;
            bool firstOfGroup = false, member = false;
            // Group members continue the mother's number as 7/2, 7/3 and so on; ez keeps the
            // group's value because only the other branches change it.
            if (groupLeft > 0) {
                member = true;
                nummer = std::to_string(mother) + "/" + std::to_string(++groupIndex);
                --groupLeft;
            } else if (&zone == &kKern && h % 10 < 4) {
                nummer = "." + std::to_string(kg.Dot++);
                ez = kg.Ez++;
            } else if (h % 10 < 3 && c < kBlockCols - 2) {
                mother = kg.Land++;
                ez = kg.Ez++;
                groupIndex = 1;
                groupLeft = std::min<int>(1 + static_cast<int>(h >> 8) % 2, kBlockCols - 2 - c);
                nummer = std::to_string(mother) + "/1";
                firstOfGroup = true;
                groupHnr.clear();
            } else {
                nummer = std::to_string(kg.Land++);
                ez = kg.Ez++;
            }
            gst.Bind(1, EncodeGeometryBlob(MakePolygon(ring), kGk))
                .Bind(2, static_cast<long long>(kg.Number))
                .Bind(3, nummer)
                .Bind(4, static_cast<long long>(kg.Number))
                .Bind(5, ez)
                .Bind(6, std::round(Area(ring)));
            gst.Run();
            ++s.Parcels;
            // The community's first divided number becomes its sample.
            if (kg.Sample.empty() && nummer.find('/') != std::string::npos) kg.Sample = nummer;

            // Zoning: the plan's edge splits parcels into building land at the street
            // and green land behind; a few parcels carry two areas of one designation.
            bool streetAbove = row == 1;
            // The split lies between 0.45 and 0.65 of the plot's depth, taken from another bit
            // slice of h.
            double t = 0.45 + 0.2 * Unit(h >> 3);
            Point3 pl = Lerp(v00, v10, t), pr = Lerp(v01, v11, t);
            // lower is the part along the v00–v01 edge (row i), upper the part along the v10–v11
            // edge (row i + 1).
            std::vector<Point3> lower{v00, v01, pr, pl, v00}, upper{pl, pr, v11, v10, pl};
            // Both areas carry the same parcel number: building land on the street side and
            // farmland behind it.
            if (&zone == &kWohnNeu) {
                Zoning(kg, nummer, streetAbove ? upper : lower, kWohnNeu, wi, s);
                Zoning(kg, nummer, streetAbove ? lower : upper, kLandwirt, wi, s);
            } else if (&zone == &kWohn && h % 50 == 7) {
                Zoning(kg, nummer, lower, kWohn, wi, s);
                Zoning(kg, nummer, upper, kWohn, wi, s);
            } else {
                Zoning(kg, nummer, ring, zone, wi, s);
            }

            // A house on built land: its address faces the street of its side.
            if (built) {
                // plotCol counts plots from the community's left edge. Row 1 gets odd numbers and
                // row 0 even ones; for example, the third plot of the second block is plotCol 8,
                // which gives 17 or 18.
                int plotCol = (bx - kg.B0x) * (kBlockCols - 1) + c;
                int number = streetAbove ? 2 * plotCol + 1 : 2 * plotCol + 2;
                std::string hnr;
                // Later group members take the first member's number with a letter: the second
                // gets a and the third b. If the first member was not on built land, groupHnr is
                // empty and the member keeps its own number.
                if (member && !groupHnr.empty())
                    hnr = groupHnr + static_cast<char>('a' + groupIndex - 2);
                else
                    hnr = std::to_string(number);
                if (firstOfGroup) groupHnr = hnr;
                // The address point lies midway along the plot, at 80 % or 20 % of its depth
                // toward its street.
                double toward = streetAbove ? 0.8 : 0.2;
                Point3 at = Lerp(Lerp(v00, v10, toward), Lerp(v01, v11, toward), 0.5);
                // Row 1 faces the street of its own block row and row 0 the previous one; in the
                // community's first block row that would be −1, so it becomes 0.
                int streetRow = streetAbove ? by - kg.B0y : by - kg.B0y - 1;
                if (streetRow < 0) streetRow = 0;
                kg.PendingAddresses.push_back({at, streetRow, hnr});
                // Now and then one house has two entrances with the same number.
                if (h % 97 == 3)
                    kg.PendingAddresses.push_back({Lerp(at, v11, 0.2), streetRow, hnr});
            }
        }
    }

    // A fixed list of plan and cadastre records; a null pointer binds SQL NULL for the date or the
    // plan basis.
    void WriteAz(Connection& c) {
        auto ins =
            c.Prepare("INSERT INTO AZ (STICHTAG_RECHTSKRAFT, TYP, SUBTYP, PLANGRUNDLAGE, AZ) "
                      "VALUES (?,?,?,?,?)");
        struct {
            const char *Date, *Typ, *Subtyp, *Grundlage, *Az;
        } rows[] = {
            {"2003-05-12", "ÖROP-Flächenwidmungsplan", "Flächenwidmungsplan Nr. 5",
             "DKM Stand 2002-10-01", "031-2/2003"},
            {"2003-05-12", "ÖROP-Entwicklungskonzept", "ÖEK Nr. 2", "DKM Stand 2002-10-01",
             "031-3/2003"},
            {"2011-09-01", "ÖROP-Änderung", "FWP-Änderung 5.12", "DKM Stand 2010-04-01",
             "031-2/2011-12"},
            {"2017-03-15", "ÖROP-Änderung", "FWP-Änderung 5.27 'Siedlung Süd'",
             "DKM Stand 2016-10-01", "031-2/2016-27"},
            {nullptr, "ÖROP-Änderung", "FWP-Änderung 5.31 (in Auflage)", "DKM Stand 2023-04-01",
             "031-2/2024-31"},
            {"2002-10-01", "DKM-Lieferung", "Gesamtstand", nullptr, "BEV 2002/117"},
            {"2016-10-01", "DKM-Lieferung", "Gesamtstand", nullptr, "BEV 2016/342"},
            {"2023-04-01", "DKM-Lieferung", "Gesamtstand", nullptr, "BEV 2023/088"},
            {nullptr, "DKM-Fortführung", "Teilungsplan GZ 4711/23", nullptr, "BEV 2023/412"},
        };
        for (auto& r : rows) {
            if (r.Date)
                ins.Bind(1, r.Date);
            else
                ins.BindNull(1);
            ins.Bind(2, r.Typ).Bind(3, r.Subtyp);
            if (r.Grundlage)
                ins.Bind(4, r.Grundlage);
            else
                ins.BindNull(4);
            ins.Bind(5, r.Az);
            ins.Run();
        }
    }

    std::string WriteWorkspace() {
        Workspace ws;
        ws.Name = "Demogemeinde";
        ws.CoordinateSystem = kGk;
        ws.Connections = {
            {"DKM", "KVGDO.Access", "dkm.gpkg", kGk, "Digitale Katastralmappe", "", "", ""},
            {"Widmung", "KVGDO.Access", "widmung.gpkg", kGk, "Flächenwidmungsplan", "", "", ""},
            {"Adressen", "KVGDO.Access", "adressen.gpkg", kLambert,
             "Adressen (ETRS89 / Austria Lambert)", "", "", ""},
        };
        WindowDef map;
        map.Type = kMapWindow;
        map.Caption = "Karte Ortszentrum";
        map.Active = true;
        // The centre of the first community, about 700 m by 450 m.
        Point3 a = V(0, 0);
        // One community's size in blocks, at least one each way. The view is 700 by 450 m around
        // the middle of the rectangle from V(0, 0) to that corner, whatever the community's size.
        int bx = std::max(1, FBlocksX / FKgX), by = std::max(1, FBlocksY / FKgY);
        Point3 b = V(by * kBlockRows, bx * kBlockCols);
        double cx = (a.X + b.X) / 2, cy = (a.Y + b.Y) / 2;
        Rect zoom;
        zoom.Widen(cx - 350, cy - 225);
        zoom.Widen(cx + 350, cy + 225);
        map.MapView.Zoom = zoom;
        map.MapView.Layers = {{"Widmung", "WIDMUNG", ""},
                              {"DKM", "DKM_GST", ""},
                              {"DKM", "DKM_KAT_GEM", ""},
                              {"Adressen", "GWR_ADRESSEN", ""}};
        WindowDef data;
        data.Type = kDataWindow;
        data.Caption = "Stand der Daten";
        data.Connection = "DKM";
        data.Table = "AZ";
        // The whole municipality, with the communities and parcels only.
        WindowDef whole;
        whole.Type = kMapWindow;
        whole.Caption = "Karte Gemeinde";
        whole.MapView.Layers = {{"DKM", "DKM_KAT_GEM", ""}, {"DKM", "DKM_GST", ""}};
        ws.Windows = {map, data, whole};
        QueryFolder queries;
        queries.Name = "Queries";
        queries.Queries = {{"Bauland", "Alle Baulandwidmungen", "Widmung",
                            "SELECT * FROM WIDMUNG WHERE BEZ_LANG LIKE 'Bauland*'", "", ""},
                           {"Große Parzellen", "Grundstücke über 2.000 m²", "DKM",
                            "SELECT * FROM DKM_GST WHERE FLAECHE > 2000", "", ""}};
        QueryFolder kataster;
        kataster.Name = "Kataster";
        kataster.Queries = {{"Bauflächen", "Grundstücke mit Punktnummer", "DKM",
                             "SELECT * FROM DKM_GST WHERE NUMMER LIKE '.*'", "", ""}};
        queries.Folders = {kataster};
        QueryFolder features;
        features.Name = "Features";
        // The feature classes the legend entries show, as the host files them.
        for (auto [connection, table] : {std::pair{"DKM", "DKM_GST"},
                                         {"DKM", "DKM_KAT_GEM"},
                                         {"Widmung", "WIDMUNG"},
                                         {"Adressen", "GWR_ADRESSEN"}})
            features.Queries.push_back({table, "", connection, "", table, ""});
        ws.QueryFolders = {queries, features};
        std::string path = (std::filesystem::path(FOpt.OutDir) / "demo.gws").string();
        SaveWorkspace(ws, path);
        // The legends are handed the path of the saved workspace, so they are written after
        // SaveWorkspace.
        WriteDemoLegends(path, FOpt.OutDir);
        return path;
    }

    Options FOpt;
    int FBlocksX, FBlocksY, FCols, FRows, FKgX, FKgY;
    std::vector<double> FXs, FYs;
    double FOffX, FOffY;
};

} // namespace

// Each call builds a fresh Generator from the options and runs it once.
Summary Generate(const Options& options) {
    return Generator(options).Run();
}

} // namespace demo
