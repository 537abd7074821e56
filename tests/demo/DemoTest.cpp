// The demo municipality: plausible data that the searches find quickly, opened
// through the warehouse layer, and its map rendered with transformed addresses.
#include "demo/DemoGenerator.h"

#include "DemoFixture.h"

#include "simhost/data/MapRender.h"
#include "simhost/data/Warehouse.h"
#include "simhost/data/WorkspaceFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

using namespace sim;
namespace fs = std::filesystem;

namespace {

class DemoTest : public demotest::DemoSuite<800> {
protected:
    static std::unique_ptr<Connection> Open(const char* file) {
        return Connection::Open((fs::path(Dir) / file).string(), "KVGDO.Access");
    }
    static long long Count(Connection& c, const std::string& sql) {
        auto rs = c.OpenRecordset(sql);
        return std::get<long long>(rs->GetValue(0));
    }
};

TEST_F(DemoTest, WorkspaceNamesItsWarehouses) {
    Workspace ws = LoadWorkspace(Made.WorkspaceFile);
    EXPECT_EQ(ws.CoordinateSystem, 31255);
    ASSERT_EQ(ws.Connections.size(), 3u);
    ASSERT_EQ(ws.Windows.size(), 3u);
    EXPECT_EQ(ws.Windows[2].Type, kMapWindow);
    ASSERT_EQ(ws.QueryFolders.size(), 2u);
    EXPECT_EQ(ws.QueryFolders[0].Name, "Queries");
    EXPECT_EQ(ws.QueryFolders[0].Queries.size(), 2u);
    EXPECT_EQ(FindConnection(ws, "Adressen")->CoordinateSystem, 3416); // another system
    const WindowDef* w = ActiveWindow(ws);
    ASSERT_TRUE(w && w->Type == kMapWindow && w->MapView.Zoom);
    for (auto& c : ws.Connections)
        EXPECT_NO_THROW(Connection::Open(ResolveConnectionPath(Made.WorkspaceFile, c), c.Type));
    EXPECT_GE(Made.Communities, 4);
    EXPECT_NEAR(static_cast<double>(Made.Parcels), 800, 120);
}

TEST_F(DemoTest, CadastreLooksAustrian) {
    auto dkm = Open("dkm.gpkg");
    // Community numbers have five digits; parcel numbers are unique per community and
    // come as whole numbers, divided numbers and building plots with a dot.
    EXPECT_EQ(Count(*dkm, "SELECT count(*) FROM DKM_KAT_GEM WHERE KG < 10000 OR KG > 99999"), 0);
    EXPECT_EQ(Count(*dkm, "SELECT count(*) FROM (SELECT KG, NUMMER FROM DKM_GST GROUP BY KG, "
                          "NUMMER HAVING count(*) > 1)"),
              0);
    EXPECT_GT(Count(*dkm, "SELECT count(*) FROM DKM_GST WHERE NUMMER LIKE '.*'"), 0);
    EXPECT_GT(Count(*dkm, "SELECT count(*) FROM DKM_GST WHERE NUMMER LIKE '*/*'"), 0);
    EXPECT_EQ(Count(*dkm, "SELECT count(*) FROM DKM_GST WHERE NUMMER GLOB '*[^0-9./]*'"), 0);

    // The search for one parcel: found once, through the index.
    std::string where =
        "KG = " + std::to_string(Made.SampleKg) + " AND NUMMER LIKE '" + Made.SampleNummer + "'";
    EXPECT_EQ(Count(*dkm, "SELECT count(*) FROM DKM_GST WHERE " + where), 1);
    auto plan = dkm->OpenRecordset("EXPLAIN QUERY PLAN SELECT * FROM DKM_GST WHERE " + where);
    EXPECT_NE(ValueToText(plan->GetValue(3)).find("DKM_GST_KG_NUMMER"), std::string::npos);

    // Neighbours share their boundary vertices: almost every vertex belongs to two or
    // more parcels (only the outer border of the municipality has vertices of one).
    std::map<std::pair<double, double>, int> uses;
    for (auto rs = dkm->OpenTable("DKM_GST"); !rs->Eof(); rs->MoveNext()) {
        Geometry g = *rs->GetGeometry(rs->GeometryFieldIndex());
        for (size_t i = 0; i + 1 < g.Points.size(); ++i) ++uses[{g.Points[i].X, g.Points[i].Y}];
    }
    size_t shared = 0;
    for (auto& [p, n] : uses) shared += n >= 2;
    EXPECT_GT(static_cast<double>(shared) / uses.size(), 0.9);
}

TEST_F(DemoTest, ZoningAndMetadataServeTheSearches) {
    auto wi = Open("widmung.gpkg");
    // The plan splits some parcels: two designations on one parcel.
    EXPECT_GT(Count(*wi, "SELECT count(*) FROM (SELECT KG, NUMMER FROM WIDMUNG GROUP BY KG, "
                         "NUMMER HAVING count(DISTINCT BEZ_LANG) > 1)"),
              0);
    auto rs = wi->OpenRecordset("SELECT NUMMER, BEZ_LANG, SUM(FLAECHE) AS Fläche, WI_VON_DATUM, "
                                "KG FROM WIDMUNG WHERE KG = 45101 AND NUMMER LIKE '1*' GROUP BY "
                                "KG, NUMMER, BEZ_LANG, WI_VON_DATUM");
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->Field(2).Type, ftDouble);
    EXPECT_EQ(rs->Field(3).Type, ftDate);

    auto dkm = Open("dkm.gpkg");
    rs = dkm->OpenRecordset("select STICHTAG_RECHTSKRAFT, TYP, SUBTYP, PLANGRUNDLAGE, AZ  from AZ "
                            "where TYP like 'ÖROP*' and STICHTAG_RECHTSKRAFT is not NULL order by "
                            "STICHTAG_RECHTSKRAFT desc");
    EXPECT_EQ(ValueToText(rs->GetValue(0)), "2017-03-15");
    EXPECT_EQ(Count(*dkm, "SELECT count(*) FROM AZ WHERE TYP LIKE 'DKM*'"), 4);

    auto adr = Open("adressen.gpkg");
    EXPECT_GT(Count(*adr, "SELECT count(*) FROM GWR_ADRESSEN WHERE SNAME = 'D''Orsaygasse'"), 0);
    EXPECT_GT(Count(*adr, "SELECT count(*) FROM GWR_ADRESSEN WHERE HNR GLOB '*[a-z]'"), 0);
}

TEST_F(DemoTest, MapShowsLayersHighlightAndZoom) {
    auto dkm = Open("dkm.gpkg");
    auto rs = dkm->OpenTable("DKM_GST", "KG = " + std::to_string(Made.SampleKg) +
                                            " AND NUMMER = '" + Made.SampleNummer + "'");
    Highlight h{*rs->GetGeometry(rs->GeometryFieldIndex()), {}};
    h.Style.LineColour = HostColour(255, 0, 0);
    h.Style.LineWidth = 3;
    std::string svg = RenderWorkspaceMap(Made.WorkspaceFile, {h}, 900);
    std::ofstream((fs::path(Dir) / "map.svg").string()) << svg;
    EXPECT_EQ(svg.rfind("<svg", 0), 0u);
    for (const char* part :
         {"<g id=\"WIDMUNG\">", "<g id=\"DKM_GST\">", "<g id=\"DKM_KAT_GEM\">",
          "<g id=\"highlights\">\n<path", "stroke=\"#ff0000\"", "<g id=\"labels\">", " m</text>"})
        EXPECT_NE(svg.find(part), std::string::npos) << part;
    // Addresses are stored in Lambert coordinates: they appear only when transformed.
    auto at = svg.find("<g id=\"GWR_ADRESSEN\">");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(svg.find("<circle", at), std::string::npos);
}

// Parcel numbers are written where they fit on the picture: none on an overview of the
// communities, where a parcel is a few pixels wide; on the same overview drawn large
// enough, and on a street block, the sample parcel's number.
TEST_F(DemoTest, ParcelNumbersOnlyWhereTheyFit) {
    auto dkm = Open("dkm.gpkg");
    auto rs = dkm->OpenTable("DKM_GST", "KG = " + std::to_string(Made.SampleKg) +
                                            " AND NUMMER = '" + Made.SampleNummer + "'");
    const Rect parcel = Envelope(*rs->GetGeometry(rs->GeometryFieldIndex()));
    Rect block;
    block.Widen(parcel.MinX - 60, parcel.MinY - 60);
    block.Widen(parcel.MaxX + 60, parcel.MaxY + 60);
    const std::string number = ">" + Made.SampleNummer + "</text>";
    struct Case {
        const char* Name;
        bool Zoomed;
        int Width;
        bool Labels;
    } cases[] = {{"overview", false, 500, false},
                 {"overview drawn large", false, 5000, true},
                 {"street block", true, 900, true}};
    for (const Case& c : cases) {
        MapRenderer r(31255);
        r.AddLayer(*dkm, "DKM_GST");
        if (c.Zoomed) r.SetViewRect(block);
        const std::string svg = r.RenderSvg(c.Width);
        EXPECT_EQ(svg.find("<g id=\"labels\">") != std::string::npos, c.Labels) << c.Name;
        EXPECT_EQ(svg.find(number) != std::string::npos, c.Labels) << c.Name;
    }
}

} // namespace
