// Map views, the edit service and the highlight styles.
#include "tests/simhost/HostFixture.h"

#include "host/HostIds.h"
#include "host/Styles.h"
#include "platform/base/Error.h"
#include "simhost/ComGeometry.h"
#include "simhost/ComRender.h"
#include "simhost/ComStyles.h"

using namespace simtest;

TEST_F(HostFixture, HighlightStyleIsSetThroughTheTypedInterfaces) {
    auto line = Create(host::ProgId::HighlightLinearStyle).As<host::DGMLinearStyle>();
    ole::Check(line->put_StyleUnits(2));
    ole::Check(line->put_LineStyle(2));
    ole::Check(line->put_Color(255));
    ole::Check(line->put_Width(60));
    auto area = Create(host::ProgId::HighlightAreaStyle).As<host::DGMAreaStyle>();
    ole::ComPtr<host::DGMLinearStyle> boundary;
    ole::Check(area->get_Boundary(boundary));
    ole::Dispatch(boundary.Get()).Put("Color", 255);
    ole::Dispatch(boundary.Get()).Put("LineStyle", 0);
    ole::Dispatch(boundary.Get()).Put("Width", 50.0);
    ole::Check(area->put_FillType(2));
    ole::Check(area->put_ForeColor(255));
    auto any = Create(host::ProgId::HighlightAnyStyle).As<host::DGMAnyStyle>();
    ole::Check(any->putref_AreaStyle(area.Get()));
    ole::Check(any->putref_LinearStyle(line.Get()));
    ole::Check(any->putref_PointStyle(line.Get()));
    std::int32_t types = 0;
    ole::Check(any->get_StyleTypes(types));
    EXPECT_EQ(types, 0x111);

    sim::StyleLook forAreas = sim::DrawStyleOf(any.Get(), true);
    EXPECT_TRUE(forAreas.Fill);
    EXPECT_EQ(forAreas.LineWidth, 50.0);
    EXPECT_EQ(sim::DrawStyleOf(any.Get(), false).LineWidth, 60.0);
    EXPECT_EQ(ole::Dispatch(any.Get()).Get("Type").ToText(), "AnyStyle");
}

TEST_F(HostFixture, EditServiceDrawsOnItsMapViewUntilRemoved) {
    ole::Dispatch view =
        ole::Dispatch(ole::Dispatch(AppDisp().Get(19)).Get("MapView")).Get("Dispatch");
    ole::Dispatch edit = Create(host::ProgId::GeometryEditService);
    ole::Dispatch style = Create(host::ProgId::HighlightLinearStyle);
    ole::Dispatch g(sim::MakeGeometryObject(Square(0, 0, 1)));
    EXPECT_THROW(edit.Call("AddGeometry", g, style), ole::ComError); // not attached yet
    edit.PutRef("MapView", view);
    EXPECT_TRUE(
        ole::SameObject(ole::Dispatch(edit.Get("MapView")).Object().Get(), view.Object().Get()));
    edit.Call("AddGeometry", g, style);
    edit.Call("AddGeometry", g, style, ole::Missing);
    EXPECT_EQ(Map->MapView->Highlights.size(), 2u);
    EXPECT_THROW(edit.Call("AddGeometry", style, style), ole::ComError); // a style is no geometry

    // Drawn as it was: vertices added to the object afterwards change neither the
    // highlight nor the object's earlier parts, only the object itself.
    ole::Dispatch pts = g.Get("Points");
    const size_t drawn = sim::GeometryOf(g.Object().Get()).Points.size();
    ole::Dispatch pt = Create(host::ProgId::Point);
    pt.Put("X", 7.0);
    pts.Call("Add", pt);
    EXPECT_EQ(sim::GeometryOf(g.Object().Get()).Points.size(), drawn + 1);
    EXPECT_EQ(ole::Dispatch(g.Get("Points")).Get("Count").ToInt(), static_cast<int>(drawn + 1));
    for (const sim::Highlight& h : Map->MapView->Highlights) EXPECT_EQ(*h.Shape, Square(0, 0, 1));
    ole::Dispatch boundary(sim::MakeGeometryObject(sim::MakeBoundary(Square(0, 0, 10), {})));
    ole::Dispatch exterior = boundary.Get("Exterior");
    const int id = edit.Call("AddGeometry", exterior, style).ToInt();
    ole::Dispatch(exterior.Get("Points")).Call("Add", pt);
    EXPECT_EQ(Map->MapView->Highlights.back().Shape->Points.size(), drawn);
    EXPECT_EQ(
        ole::Dispatch(ole::Dispatch(boundary.Get("Exterior")).Get("Points")).Get("Count").ToInt(),
        static_cast<int>(drawn));
    EXPECT_EQ(ole::Dispatch(exterior.Get("Points")).Get("Count").ToInt(),
              static_cast<int>(drawn + 1));
    edit.Call("RemoveGeometry", id);
    EXPECT_EQ(Map->MapView->Highlights.size(), 2u);

    ole::Dispatch other = Create(host::ProgId::GeometryEditService);
    other.PutRef("MapView", view);
    other.Call("AddGeometry", g, style);
    edit.Call("RemoveAllGeometries");
    EXPECT_EQ(Map->MapView->Highlights.size(), 1u); // only its own
    other = ole::Dispatch();                        // released: its drawing goes too
    EXPECT_TRUE(Map->MapView->Highlights.empty());

    view.Call("ZoomArea", 10.0, 20.0, 0.0, 30.0, 50.0, 0.0);
    view.Call("Refresh");
    view.Call(host::MapViewDispId::Update, false);
    EXPECT_EQ(Map->MapView->ZoomRect.MinX, 10.0);
    EXPECT_EQ(Map->MapView->ZoomRect.MaxY, 50.0);
    EXPECT_EQ(Map->MapView->RefreshCount, 1);
    EXPECT_EQ(Map->MapView->UpdateCount, 1);
    EXPECT_EQ(
        ole::Dispatch(ole::Dispatch(view.Get(host::MapViewDispId::Legend)).Get("LegendEntries"))
            .Get("Count")
            .ToInt(),
        0);
    EXPECT_EQ(ole::Dispatch(
                  ole::Dispatch(view.Get(host::MapViewDispId::CoordSystemsMgr)).Get("CoordSystem"))
                  .Get("EPSGCode")
                  .ToInt(),
              GkM31);
}

TEST_F(HostFixture, MapPictureShowsLayersHighlightsAndZoom) {
    App->Document->AddDataWindow("Tabelle"); // not the one drawn
    ole::Dispatch view = ole::Dispatch(AppDisp().Get(19)).Get("MapView");
    ole::Dispatch edit = Create(host::ProgId::GeometryEditService);
    edit.PutRef("MapView", view);
    auto area = Create(host::ProgId::HighlightAreaStyle);
    area.Put("ForeColor", 255);
    edit.Call("AddGeometry", ole::Dispatch(sim::MakeGeometryObject(Square(1000, 5000, 10))), area);
    view.Call("ZoomArea", 990.0, 4990.0, 0.0, 1020.0, 5020.0, 0.0);

    sim::MapPicture p = sim::PictureOfActiveMap(*App->Document);
    ASSERT_EQ(p.Layers.size(), 2u); // every feature class, no attribute table
    EXPECT_EQ(p.Layers[0].Table, "DKM_GST");
    ASSERT_EQ(p.Marks.size(), 1u);
    EXPECT_TRUE(p.Marks[0].Look.Fill);
    std::string svg = sim::RenderSvg(p, 400);
    EXPECT_NE(svg.find("<g id=\"DKM_GST\">"), std::string::npos);
    EXPECT_NE(svg.find("<g id=\"highlights\">"), std::string::npos);
    // The area is hatched in the style's colour, never filled with it: a tinted fill
    // would read as a zoning class.
    EXPECT_NE(svg.find("stroke=\"#ff0000\" stroke-opacity=\"0.6\""), std::string::npos) << svg;
    EXPECT_EQ(svg.find("fill=\"#ff0000\""), std::string::npos) << svg;
    // The picture is the zoomed view itself (30 x 30 units on 400 pixels, the band of scale
    // bar and north arrow below), without a frame drawn inside a wider picture.
    EXPECT_NE(svg.find("width=\"400\" height=\"430\""), std::string::npos) << svg.substr(0, 200);
    EXPECT_EQ(svg.find("stroke-dasharray"), std::string::npos);

    Map->MapView->Layers = {{"Kataster", "GWR_ADRESSEN"}};
    EXPECT_EQ(sim::PictureOfActiveMap(*App->Document).Layers.size(), 1u);
    Map->MapView->Layers = {{"Nirgends", "DKM_GST"}};
    EXPECT_THROW(sim::PictureOfActiveMap(*App->Document), ole::ComError);
    App->Document->ActiveWindow.Reset(); // the first map window is taken then
    App->Document->Windows->Clear();
    EXPECT_THROW(sim::PictureOfActiveMap(*App->Document), ole::ComError);
}

// Zoom rectangles far outside what the map's system can follow: each ends in a picture
// with readable numbers or in an error that says why, never in a hang or in stray bytes.
TEST_F(HostFixture, MapPictureOfAZoomRectangleOutsideTheMapsReach) {
    struct Case {
        const char* Name;
        int MapEpsg;
        double MinX, MinY, MaxX, MaxY;
        const char* Error; // nullptr: a picture
    };
    static const Case cases[] = {
        {"huge but finite", GkM31, -1e300, -1e300, 1e300, 1e300, nullptr},
        {"inverted and huge", GkM31, 1e300, 1e300, -1e300, -1e300, nullptr},
        {"no finite size", GkM31, -1e308, -1e308, 1e308, 1e308, "has no finite size"},
        {"where WGS 84 ends", 4326, 1e9, 1e9, 1e9 + 100, 1e9 + 100, "cannot be transformed"},
        {"beyond the pole", 4326, 10, 89, 20, 95, "cannot be transformed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Map->MapView->Epsg = c.MapEpsg;
        sim::Rect zoom;
        zoom.Widen(c.MinX, c.MinY);
        zoom.Widen(c.MaxX, c.MaxY);
        Map->MapView->ZoomRect = zoom;
        sim::MapPicture p = sim::PictureOfActiveMap(*App->Document);
        try {
            std::string svg = sim::RenderSvg(p, 400);
            EXPECT_EQ(c.Error, nullptr) << "a picture where an error was due";
            // The scale bar's caption: a number and its unit, nothing else.
            size_t unit = svg.find(" m</text>");
            ASSERT_NE(unit, std::string::npos);
            size_t start = svg.rfind('>', unit) + 1;
            EXPECT_EQ(svg.substr(start, unit - start).find_first_not_of("0123456789.e+-"),
                      std::string::npos)
                << svg.substr(start, unit - start);
        } catch (const kv::Error& e) {
            ASSERT_NE(c.Error, nullptr) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.Error), std::string::npos) << e.what();
        }
    }
}
