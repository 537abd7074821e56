// The map picture follows the map view's legend: each visible entry draws its
// recordset's features in its style, thematic entries per class.
#include "simhost/ComRender.h"
#include "LegendSamples.h"
#include "RenderFixture.h"
#include "simhost/LegendModel.h"

#include <gtest/gtest.h>

using namespace simtest;

namespace {

// Colours are given with red in the lowest byte, so Red = 0x0000FF is expected in the SVG as
// #ff0000 and Blue = 0xFF0000 as #0000ff.
constexpr int Red = 0x0000FF, Blue = 0xFF0000, Green = 0x00FF00, Grey = 0x404040;

// Builds legend entries over the fixture warehouse and renders the active map to SVG, so each test
// can count style strings in the result.
class MapRenderFixture : public RenderFixture {
protected:
    // The table text is appended to a select statement, so a caller may pass a WHERE clause after
    // the name, as the damaged-geometry test does with "DKM_GST WHERE fid = 17".
    ole::Dispatch Rows(const std::string& table) {
        return ole::Dispatch(ConnDisp().Get("Database"))
            .Call("OpenRecordSet", "select * from " + table);
    }
    // Creates a host entry object of the given kind, bound to the table's full recordset and its
    // Geometry column; an empty style is left unset, which the thematic entries rely on because
    // their styles sit on each class.
    ole::Dispatch Entry(const char* kind, const std::string& table, ole::Dispatch style) {
        ole::Dispatch e = NewHost(std::string("GeoMedia.") + kind);
        e.Put("Title", table);
        e.PutRef("RecordSet", Rows(table));
        e.Put("GeometryFieldName", "Geometry");
        if (style) e.PutRef("Style", style);
        return e;
    }
    // The second overload takes the plain interface pointer that sim::ToGenericEntry returns.
    void Add(ole::Dispatch entry) { Legend().Entries->Add(entry.Object()); }
    void Add(const ole::ComPtr<ole::IDispatch>& entry) { Legend().Entries->Add(entry); }

    // The map part of the picture, without the legend beside it.
    std::string MapSvg() {
        // Map and legend come out as one SVG; the legend is nested as its own svg element starting
        // at x 600, the map width passed here.
        std::string svg = sim::RenderSvg(sim::PictureOfActiveMap(*App->Document), 600);
        size_t legend = svg.find("<svg x=\"600\"");
        // Without a legend element the whole picture is returned.
        return legend == std::string::npos ? svg : svg.substr(0, legend);
    }
};

// Fore and back colour both take the fill; the grey boundary of width 0.5 is what RedArea expects
// as stroke #404040 with stroke-width 2.
ole::Dispatch AreaStyle(int fill) {
    ole::Dispatch s = NewHost("GeoMedia.AreaStyle");
    s.Put("ForeColor", fill);
    s.Put("FillType", 1);
    s.Put("BackColor", fill);
    ole::Dispatch edge = s.Get("Boundary");
    edge.Put("Color", Grey);
    edge.Put("Width", 0.5);
    return s;
}

// Every symbol is red, so the circle assertions below look for stroke #ff0000.
ole::Dispatch SymbolStyle(double size) {
    ole::Dispatch s = NewHost("GeoMedia.PointSymbolStyle");
    s.Put("Size", size);
    s.Put("Color", Red);
    s.PutRef("Symbol", SampleSymbol("Baum"));
    return s;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Searching again from one past the last hit counts overlapping matches too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// RedArea spells out fill and stroke, so a count also checks the boundary; BlueArea and GreenArea
// match the fill only, whatever the stroke.
const std::string RedArea = "fill=\"#ff0000\" fill-opacity=\"1\" fill-rule=\"evenodd\" "
                            "stroke=\"#404040\" stroke-width=\"2\"";
const std::string BlueArea = "fill=\"#0000ff\" fill-opacity=\"1\"";
const std::string GreenArea = "fill=\"#00ff00\" fill-opacity=\"1\"";

} // namespace

// Once the legend has an entry, the table's content group disappears and its parcels come only
// from the entry's style.
TEST_F(MapRenderFixture, RecordEntryDrawsEachFeatureInItsStyleInsteadOfTheContentStyle) {
    EXPECT_NE(MapSvg().find("<g id=\"DKM_GST\">"),
              std::string::npos); // no entries: drawn by content

    Add(Entry("RecordLegendEntry", "DKM_GST", AreaStyle(Red)));
    // The blue highlight square covers the first parcel, so the highlight group must come after
    // the red parcels to be painted over them.
    Map->MapView->AddHighlight(Square(1000, 5000, 10), AreaStyle(Blue).Object(), this);
    std::string svg = MapSvg();
    EXPECT_EQ(Count(svg, RedArea), 3u)
        << svg; // colour, boundary colour and width on all three parcels
    EXPECT_EQ(svg.find("<g id=\"DKM_GST\">"), std::string::npos);
    // Highlights lie over the entries.
    size_t highlights = svg.find("<g id=\"highlights\">");
    ASSERT_NE(highlights, std::string::npos);
    // SVG paints later elements on top, so a later offset means drawn above.
    EXPECT_GT(highlights, svg.rfind(RedArea));
}

TEST_F(MapRenderFixture, HiddenAndOutOfScaleEntriesAreNotDrawn) {
    ole::Dispatch entry = Entry("RecordLegendEntry", "DKM_GST", AreaStyle(Red));
    Add(entry);
    Add(Entry("RecordLegendEntry", "GWR_ADRESSEN", SymbolStyle(3))); // keeps the extent
    // The hidden entry draws no red area, while the address entry still draws and keeps the
    // picture's extent.
    entry.Put("Visible", false);
    EXPECT_EQ(Count(MapSvg(), RedArea), 0u);

    entry.Put("Visible", true);
    // The picture spans kilometres on 600 pixels: a scale near 1:13 000.
    auto* e = sim::HostImpl<sim::TEntryCommon>(entry.Object().Get());
    // A zero bound means no limit on that side; the entry draws only when the scale near 1:13 000
    // lies between the bounds, so 0..5000 and 100000..0 hide all three parcels.
    struct {
        double Min, Max;
        size_t Drawn;
    } cases[] = {{0, 0, 3}, {1000, 1000000, 3}, {0, 5000, 0}, {100000, 0, 0}};
    for (auto& c : cases) {
        e->ScaleMinimum = c.Min;
        e->ScaleMaximum = c.Max;
        EXPECT_EQ(Count(MapSvg(), RedArea), c.Drawn) << c.Min << " .. " << c.Max;
    }
}

// With KG 72101, 72101, 72102 the first range gets two parcels and the second one; 72102 lies on
// the shared boundary and is expected green only, so it counts for the second range.
TEST_F(MapRenderFixture, ThematicEntriesDrawEachFeatureInTheStyleOfItsClass) {
    // KG: 72101, 72101, 72102; NUMMER: "123/4", "123/5", ".45".
    ole::Dispatch ranges = Entry("RangeLegendEntry", "DKM_GST", {});
    ranges.Put("AttributeFieldName", "KG");
    for (auto [min, max, colour, include] :
         {std::tuple{72000, 72102, Blue, 1}, std::tuple{72102, 72200, Green, 1},
          std::tuple{0, 100, Red, 1}}) {
        ole::Dispatch r = NewHost("GeoMedia.Range");
        r.Call("_Put_RangeMinimum", min);
        r.Call("_put_RangeMaximum", max);
        r.Put("Include", include);
        r.PutRef("Style", AreaStyle(colour));
        ole::Dispatch(ranges.Get("Ranges")).Call("Append", r);
    }
    ole::Dispatch values = Entry("UniqueValueLegendEntry", "DKM_GST", {});
    values.Put("AttributeFieldName", "NUMMER");
    // "123/5" is excluded and ".45" has no class, so only the parcel "123/4" is drawn, in green.
    for (auto [value, include] : {std::pair{"123/4", 1}, std::pair{"123/5", 0}}) {
        ole::Dispatch v = NewHost("GeoMedia.UniqueValue");
        v.Call("_put_Value", value);
        v.Put("Include", include);
        v.PutRef("Style", AreaStyle(Green));
        ole::Dispatch(values.Get("UniqueValues")).Call("Append", v);
    }
    // Each entry is checked as built here and as converted by sim::ToGenericEntry; both forms must
    // give the same counts.
    struct {
        const char* Name;
        ole::ComPtr<ole::IDispatch> Entry;
        size_t Blue, Green;
    } cases[] = {
        {"ranges", ranges.Object(), 2, 1},
        {"ranges of a newer host", sim::ToGenericEntry(ranges.Object().Get()), 2, 1},
        {"unique values (one left out)", values.Object(), 0, 1},
        {"unique values of a newer host", sim::ToGenericEntry(values.Object().Get()), 0, 1},
    };
    for (auto& c : cases) {
        // Clearing between cases leaves one entry, so the counts come from that entry alone.
        Legend().Entries->Clear();
        Add(c.Entry);
        std::string svg = MapSvg();
        EXPECT_EQ(Count(svg, BlueArea), c.Blue) << c.Name;
        EXPECT_EQ(Count(svg, GreenArea), c.Green) << c.Name;
        EXPECT_EQ(Count(svg, "fill=\"#ff0000\""), 0u) << c.Name; // a class no parcel falls in
    }
}

TEST_F(MapRenderFixture, TheBottomEntryIsDrawnFirst) {
    Add(Entry("RecordLegendEntry", "DKM_GST", AreaStyle(Red)));  // top
    Add(Entry("RecordLegendEntry", "DKM_GST", AreaStyle(Blue))); // bottom
    std::string svg = MapSvg();
    ASSERT_NE(svg.find(RedArea), std::string::npos);
    // Earlier in the SVG means painted underneath, so the bottom entry ends up covered by the top
    // one.
    EXPECT_LT(svg.find(BlueArea), svg.find(RedArea));
}

TEST_F(MapRenderFixture, ACopyAtScaleFactorTwoDrawsLargerSymbols) {
    ole::Dispatch entry = Entry("RecordLegendEntry", "GWR_ADRESSEN", SymbolStyle(3));
    Add(entry);
    Add(Entry("RecordLegendEntry", "DKM_GST", AreaStyle(Blue))); // keeps the extent
    // "Baum" is a circle of the symbol's half size: 3 * 4 / 2 pixels, then 6 * 4 / 2.
    EXPECT_EQ(Count(MapSvg(), "r=\"6\" fill=\"none\" stroke=\"#ff0000\""),
              1u); // the one address with a geometry
    // Replacing the style on an entry already in the legend takes effect at the next render.
    entry.PutRef("Style", SymbolStyle(6));
    std::string svg = MapSvg();
    // The old radius must be gone entirely, not drawn next to the new one.
    EXPECT_EQ(Count(svg, "r=\"6\" fill=\"none\""), 0u);
    EXPECT_EQ(Count(svg, "r=\"12\" fill=\"none\" stroke=\"#ff0000\""), 1u);
}

// Damaged geometries among sound ones: the sound ones are drawn, the damaged ones are
// named by table and row on the picture's problems, and a search that reads one through
// the host's field is told which row it is.
TEST_F(MapRenderFixture, DamagedGeometriesAreLeftOutAndNamedByTableAndRow) {
    {
        auto w = sim::Connection::Open(FPath);
        sim::Blob sound = sim::EncodeGeometryBlob(Square(1500, 5500, 10), GkM31);
        // Dropping the last nine bytes keeps header and envelope readable but leaves the geometry
        // body short.
        sim::Blob cut(sound.begin(), sound.end() - 9); // envelope intact, body cut short
        auto ins = w->Prepare("INSERT INTO DKM_GST (fid, Geometry, KG, NUMMER) "
                              "VALUES (?1, ?2, 72101, 'kaputt')");
        ins.Bind(1, 17LL).Bind(2, cut).Run();
        // Row 18 gets only four bytes, too short for a full header.
        ins.Bind(1, 18LL).Bind(2, sim::Blob{'G', 'P', 0, 1}).Run(); // not even a header
    }
    // Joins the problem lines so one search covers them all and a failure prints them together.
    auto damagedRows = [](const std::vector<std::string>& problems) {
        std::string all;
        for (const std::string& p : problems) all += p + "\n";
        return all;
    };
    // Drawn by content, then through a legend entry.
    for (bool entry : {false, true}) {
        SCOPED_TRACE(entry ? "legend entry" : "map layer");
        // The entry is added only in the second pass, so the first pass draws the table as a map
        // layer.
        if (entry) Add(Entry("RecordLegendEntry", "DKM_GST", AreaStyle(Red)));
        sim::MapPicture p = sim::PictureOfActiveMap(*App->Document);
        std::string svg = sim::RenderSvg(p, 600);
        if (entry) {
            // With the entry, only the three sound parcels come out red; rows 17 and 18 draw
            // nothing.
            EXPECT_EQ(Count(MapSvg(), RedArea), 3u) << svg; // the three sound parcels
        }
        std::string problems = damagedRows(p.Problems);
        for (const char* row : {"table DKM_GST, row 17: geometry blob is damaged",
                                "table DKM_GST, row 18: geometry blob is damaged"})
            EXPECT_NE(problems.find(row), std::string::npos) << problems;
        // The messages also name the source that met the rows, a map layer by name or a legend
        // entry by title.
        EXPECT_NE(problems.find(entry ? "legend entry 'DKM_GST'" : "map layer DKM_GST"),
                  std::string::npos)
            << problems;
        // Two problems for two damaged rows means each row is reported once per picture.
        EXPECT_EQ(p.Problems.size(), 2u) << problems; // each once
    }

    // Reading the value through the recordset's GFields must fail with the same table-and-row
    // message instead of handing out a geometry.
    ole::Dispatch rs = Rows("DKM_GST WHERE fid = 17");
    try {
        ole::Dispatch(ole::Dispatch(rs.Get("GFields")).Get("Item", "Geometry")).Get("Value");
        ADD_FAILURE() << "a damaged geometry was handed out";
    } catch (const ole::ComError& e) {
        EXPECT_NE(std::string(e.what()).find("table DKM_GST, row 17: geometry blob is damaged"),
                  std::string::npos)
            << e.what();
    }
}
