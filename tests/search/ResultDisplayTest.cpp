// The highlight of found parcels and addresses in the active map window and the
// zoom to them, and the style window that sets the highlight's look.
#include "search/FormGMStyle.h"
#include "tests/search/SearchFixture.h"

#include <functional>

namespace {

using searchtest::SearchFixture;

// Runs the action and returns the what() text of any std::exception it throws, or an empty string
// if none is thrown, so tests can compare error texts directly.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

class ResultDisplayTest : public SearchFixture {
protected:
    void SetUp() override {
        SearchFixture::SetUp();
        AddWarehouse("Kataster");
        // The style window has no owner and lives in Style, so its settings last across all
        // searches of one test.
        Style = ui::Make<kv::TfrmGMStyle>(nullptr);
    }
    // The held edit service and the cached highlight style are released before the style window
    // and the base fixture are torn down.
    void TearDown() override {
        Service.Reset();
        Highlight.Style = {};
        Style.reset();
        SearchFixture::TearDown();
    }
    // Opens `table` with `filter` as the searches do and shows what it finds.
    void Show(const std::string& table, const std::string& filter, kv::TFoundMode mode) {
        // OpenFeatureRecordset fills in the geometry column's name, and ShowFoundFeatures then
        // reads the shapes from that column.
        std::string geometryField;
        ole::ComPtr<host::GRecordset> rows;
        kv::OpenFeatureRecordset(GeoMedia(), "Kataster", table, filter, false, geometryField, rows);
        // A failed ASSERT here returns from Show only; callers then go on and fail on their own
        // checks.
        ASSERT_TRUE(rows);
        kv::ShowFoundFeatures(GeoMedia(), *Style, Service, rows, geometryField, mode, &Highlight);
    }
    void ShowParcels(const std::string& filter) { Show("DKM_GST", filter, kv::fmParcel); }
    void ShowAddress(const std::string& street, const std::string& number) {
        Show("GWR_ADRESSEN", "SNAME = '" + street + "' AND HNR = '" + number + "'", kv::fmAddress);
    }
    // Asserts that the zoom is valid before comparing each coordinate, so an empty zoom fails once
    // and does not give four misleading comparisons.
    void ExpectZoom(double minX, double minY, double maxX, double maxY) const {
        const sim::Rect& z = View().ZoomRect;
        ASSERT_TRUE(z.Valid);
        EXPECT_DOUBLE_EQ(z.MinX, minX);
        EXPECT_DOUBLE_EQ(z.MinY, minY);
        EXPECT_DOUBLE_EQ(z.MaxX, maxX);
        EXPECT_DOUBLE_EQ(z.MaxY, maxY);
    }

    ui::Ptr<kv::TfrmGMStyle> Style;
    // The edit service stays set while a highlight is shown and is null after RemoveFoundFeatures.
    ole::ComPtr<host::DGMGeometryEditService> Service;
    kv::THighlightStyleCache Highlight; // kept between searches as the search window does
};

// The squares 1000 5000 +10 and 2000 6000 +20 join to 1000..2020 by 5000..6020 with no margin, and
// the map is refreshed once.
TEST_F(ResultDisplayTest, ParcelsAreZoomedToTheirExactJointExtent) {
    ShowParcels("KG = 72101 AND NUMMER LIKE '123*'");
    ASSERT_EQ(View().Highlights.size(), 2u);
    EXPECT_EQ(*View().Highlights[0].Shape, searchtest::Square(1000, 5000, 10));
    EXPECT_EQ(*View().Highlights[1].Shape, searchtest::Square(2000, 6000, 20));
    ExpectZoom(1000, 5000, 2020, 6020);
    EXPECT_EQ(View().RefreshCount, 1);
}

TEST_F(ResultDisplayTest, EachSearchReplacesTheHighlightAndClosingDropsIt) {
    ShowParcels("KG = 72101 AND NUMMER LIKE '123*'");
    ShowParcels("KG = 72102 AND NUMMER = '123/4'");
    ASSERT_EQ(View().Highlights.size(), 1u);
    EXPECT_EQ(*View().Highlights[0].Shape, searchtest::Square(3000, 7000, 5));
    ExpectZoom(3000, 7000, 3005, 7005);

    // Nothing found: the highlight goes, the map stays where it was.
    ShowParcels("KG = 72101 AND NUMMER = '1/1'");
    EXPECT_TRUE(View().Highlights.empty());
    ExpectZoom(3000, 7000, 3005, 7005);
    // Three searches gave only two refreshes, because the one that found nothing did not refresh
    // the map.
    EXPECT_EQ(View().RefreshCount, 2);

    ShowParcels("KG = 72101 AND NUMMER = '123/4'");
    ASSERT_TRUE(Service);
    kv::RemoveFoundFeatures(Service);
    EXPECT_FALSE(Service);
    EXPECT_TRUE(View().Highlights.empty());
    // A second call with no service held must not fail.
    kv::RemoveFoundFeatures(Service); // nothing held: nothing to do
}

TEST_F(ResultDisplayTest, AReopenedSearchAttachesToTheMapWindowActiveThen) {
    ShowParcels("KG = 72101 AND NUMMER = '123/4'");
    kv::RemoveFoundFeatures(Service);
    // The new map window becomes active, so the next search draws there and not in the first view.
    auto second = App->Document->AddMapWindow("Karte 2");
    ShowParcels("KG = 72101 AND NUMMER = '123/5'");
    EXPECT_TRUE(View().Highlights.empty());
    EXPECT_EQ(second->MapView->Highlights.size(), 1u);
    EXPECT_TRUE(second->MapView->ZoomRect.Valid);
}

// The markers are 5-unit squares centred on each point. The two points (0,5000) and (100,5100)
// with a margin of 50 give -50 4950 150 5150. The single point (1005,5005) gives ±50 around it.
TEST_F(ResultDisplayTest, AddressesGetSquareMarkersAndAMarginOfFifty) {
    // The first of the two lies on easting 0, the central meridian of the grid.
    ShowAddress("Hauptstraße", "3");
    ASSERT_EQ(View().Highlights.size(), 2u);
    const sim::Geometry& marker = *View().Highlights[0].Shape;
    EXPECT_EQ(marker,
              sim::MakePolygon(
                  {{-2.5, 4997.5}, {-2.5, 5002.5}, {2.5, 5002.5}, {2.5, 4997.5}, {-2.5, 4997.5}}));
    ExpectZoom(-50, 4950, 150, 5150);

    ShowAddress("Hauptstraße", "12a");
    ASSERT_EQ(View().Highlights.size(), 1u);
    ExpectZoom(955, 4955, 1055, 5055); // a square 100 units wide centred on the address
}

TEST_F(ResultDisplayTest, ARowWithoutGeometryEndsTheSearchWithoutZoom) {
    struct Case {
        const char* Table;
        const char* Filter;
        kv::TFoundMode Mode;
    } cases[] = {
        {"GWR_ADRESSEN", "SNAME = 'O''Brien-Gasse' AND HNR = '1'", kv::fmAddress},
        {"DKM_GST", "KG = 72101 AND NUMMER = '99'", kv::fmParcel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Table);
        // Each table's row without geometry ends the search with this text, leaving the map
        // unzoomed and unrefreshed.
        EXPECT_EQ(ErrorOf([&] { Show(c.Table, c.Filter, c.Mode); }), "Keine Geometrie gefunden!");
        EXPECT_FALSE(View().ZoomRect.Valid);
        EXPECT_EQ(View().RefreshCount, 0);
    }
}

TEST_F(ResultDisplayTest, WithoutAMapWindowNothingIsDrawnAndNoServiceHeld) {
    App->Document->AddDataWindow("Tabelle"); // becomes the active window
    App->Document->ActiveWindow = App->Document->AddDataWindow("Tabelle 2");
    // Whether a data window is active or no window is active at all, the same error is raised and
    // no service or highlight is left behind.
    EXPECT_EQ(ErrorOf([&] { ShowParcels("KG = 72101"); }), "Kein MapWindow aktiv!");
    App->Document->ActiveWindow.Reset();
    EXPECT_EQ(ErrorOf([&] { ShowParcels("KG = 72101"); }), "Kein MapWindow aktiv!");
    EXPECT_FALSE(Service);
    EXPECT_TRUE(View().Highlights.empty());
}

// The style handed to the edit service, read back late-bound.
struct StyleValues {
    double LineWidth, BoundaryWidth;
    int LineColor, AreaColor, LinePattern, FillPattern;
};
// Checks the fixed parts of the style inline (point style is the same object as the line style,
// style units 2, fill mode 0, back colour -2, boundary line style 0, boundary colour equal to the
// area colour) and returns only the parts the style window sets.
StyleValues ReadStyle(const ole::ComPtr<ole::IDispatch>& style) {
    ole::Dispatch any(style);
    ole::Dispatch line(any.Get("LinearStyle")), area(any.Get("AreaStyle"));
    ole::Dispatch boundary(area.Get("Boundary"));
    EXPECT_EQ(ole::Dispatch(any.Get("PointStyle")).Object(), line.Object());
    EXPECT_EQ(line.Get("StyleUnits").ToInt(), 2);
    EXPECT_EQ(area.Get("StyleUnits").ToInt(), 2);
    EXPECT_EQ(area.Get("FillMode").ToInt(), 0);
    EXPECT_EQ(area.Get("BackColor").ToInt(), -2);
    EXPECT_EQ(boundary.Get("LineStyle").ToInt(), 0);
    EXPECT_EQ(boundary.Get("Color").ToInt(), area.Get("ForeColor").ToInt());
    return {line.Get("Width").ToDouble(),  boundary.Get("Width").ToDouble(),
            line.Get("Color").ToInt(),     area.Get("ForeColor").ToInt(),
            line.Get("LineStyle").ToInt(), area.Get("FillType").ToInt()};
}

TEST_F(ResultDisplayTest, TheHighlightTakesTheStyleWindowsValues) {
    ShowParcels("KG = 72101 AND NUMMER = '123/4'");
    ASSERT_EQ(View().Highlights.size(), 1u);
    StyleValues v = ReadStyle(View().Highlights[0].Style);
    EXPECT_DOUBLE_EQ(v.LineWidth, 60);
    EXPECT_DOUBLE_EQ(v.BoundaryWidth, 50);
    EXPECT_EQ(v.LineColor, 255);
    EXPECT_EQ(v.AreaColor, 255);
    EXPECT_EQ(v.LinePattern, 2);
    EXPECT_EQ(v.FillPattern, 2);

    // A change in the style window takes effect at the next search.
    User.ChooseColor(ui::clBlue);
    User.OnModal("frmGMStyle", [](ui::Actor& a) {
        a.Type("edWeight", "7");
        a.Type("edPattern", "5");
        a.Click("cbColor");
        a.Click("btOK");
    });
    EXPECT_EQ(Style->ShowModal(), ui::mrOk);
    ShowParcels("KG = 72101 AND NUMMER = '123/4'");
    v = ReadStyle(View().Highlights[0].Style);
    EXPECT_DOUBLE_EQ(v.LineWidth, 17);
    EXPECT_DOUBLE_EQ(v.BoundaryWidth, 7);
    EXPECT_EQ(v.LineColor, ui::clBlue);
    EXPECT_EQ(v.FillPattern, 5);
    EXPECT_TRUE(User.Problems().empty()) << User.LogText();
}

// The search window keeps its highlight style between searches: the same settings draw
// in the same style object; a change of any one value draws in a new style of that look,
// and so does a search after the highlight was removed.
TEST_F(ResultDisplayTest, AKeptHighlightStyleLastsWhileTheSettingsStay) {
    // Returns a null pointer when nothing was highlighted, so a failed search is reported without
    // indexing an empty vector.
    auto shownStyle = [&] {
        ShowParcels("KG = 72101 AND NUMMER = '123/4'");
        EXPECT_EQ(View().Highlights.size(), 1u);
        return View().Highlights.empty() ? ole::ComPtr<ole::IDispatch>()
                                         : View().Highlights[0].Style;
    };
    ole::ComPtr<ole::IDispatch> before = shownStyle();
    EXPECT_EQ(shownStyle(), before);

    struct Change {
        const char* what;
        std::function<void()> apply;
        std::function<void(const StyleValues&)> check;
    } changes[] = {
        {"colour", [&] { Style->SetColor(ui::clBlue); },
         [](const StyleValues& v) { EXPECT_EQ(v.AreaColor, ui::clBlue); }},
        {"weight", [&] { Style->SetWeight(8); },
         [](const StyleValues& v) { EXPECT_DOUBLE_EQ(v.BoundaryWidth, 8); }},
        {"pattern", [&] { Style->SetPattern(6); },
         [](const StyleValues& v) { EXPECT_EQ(v.FillPattern, 6); }},
    };
    // Each change is compared with the style shown just before it, so every single value must
    // produce a new object of its own.
    for (const Change& c : changes) {
        c.apply();
        ole::ComPtr<ole::IDispatch> now = shownStyle();
        EXPECT_NE(now, before) << c.what;
        if (now) c.check(ReadStyle(now));
        before = now;
    }
    kv::RemoveFoundFeatures(Service);
    // After the highlight was removed, the same settings still draw with a new style object.
    EXPECT_NE(shownStyle(), before);
}

TEST_F(ResultDisplayTest, TheStyleWindowStartsFromItsStoredValues) {
    // Cancel keeps the stored values; the next showing starts from them again.
    User.OnModal("frmGMStyle", [](ui::Actor& a) {
        a.Type("edWeight", "9");
        a.Click("btCancel");
    });
    EXPECT_EQ(Style->ShowModal(), ui::mrCancel);
    // Cancel leaves the weight at its stored 50, and the next showing is expected to put "50" back
    // into the edit.
    EXPECT_DOUBLE_EQ(Style->Weight(), 50);
    std::string shown;
    User.OnModal("frmGMStyle", [&](ui::Actor& a) {
        shown = a.Get<kv::TEditQuill>("edWeight").Text();
        a.Type("edWeight", "12");
        a.Type("edPattern", "-"); // not a whole number: the pattern stays
        a.PressReturn();
    });
    Style->ShowModal();
    EXPECT_EQ(shown, "50");
    EXPECT_DOUBLE_EQ(Style->Weight(), 12);
    // The rejected "-" leaves the pattern at 2 and shows an error, while the weight 12 is still
    // taken when Return is pressed.
    EXPECT_EQ(Style->Pattern(), 2);
    ASSERT_FALSE(User.Messages().empty());
    EXPECT_EQ(User.Messages().back().Icon, ui::MessageIcon::Error);
}

} // namespace
