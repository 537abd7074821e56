// The pieces of a readable map: hatch lines that stay inside an area (holes left open),
// the point a label is written at, inside the area even where its centroid is not, and
// street names along the streets; plain shapes drawn straight from their blobs give the
// outline their decoded geometry gives.
#include "simhost/data/GeometryBlob.h"
#include "simhost/data/MapRender.h"
#include "simhost/data/MapStyle.h"
#include "simhost/data/Warehouse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

using sim::PathData;
using sim::PathStep;

PathData Ring(std::initializer_list<std::pair<double, double>> corners, PathData d = {}) {
    bool first = true;
    for (auto [x, y] : corners) {
        d.push_back({first ? PathStep::Move : PathStep::Line, false, false, x, y});
        first = false;
    }
    d.push_back({PathStep::Close});
    return d;
}

// Even-odd inside test over the rings of `d` (straight edges only).
bool Inside(const PathData& d, double x, double y) {
    bool in = false;
    std::vector<std::pair<double, double>> ring;
    auto close = [&] {
        for (size_t i = 0, n = ring.size(); i < n; ++i) {
            auto [x1, y1] = ring[i];
            auto [x2, y2] = ring[(i + 1) % n];
            if ((y1 <= y) != (y2 <= y) && x < x1 + (y - y1) / (y2 - y1) * (x2 - x1)) in = !in;
        }
        ring.clear();
    };
    for (const PathStep& s : d) {
        if (s.What == PathStep::Close)
            close();
        else
            ring.emplace_back(s.X, s.Y);
    }
    close();
    return in;
}

TEST(MapDrawingTest, HatchLinesStayInsideTheAreaAndOutOfItsHoles) {
    // A 100 x 100 square with a 40 x 40 hole in the middle.
    PathData area = Ring({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    area = Ring({{30, 30}, {70, 30}, {70, 70}, {30, 70}}, area);
    PathData lines;
    sim::HatchLines(area, 10, 1000, 1000, lines);
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.size() % 2, 0u);
    double length = 0;
    for (size_t i = 0; i < lines.size(); i += 2) {
        const PathStep &a = lines[i], &b = lines[i + 1];
        ASSERT_EQ(a.What, PathStep::Move);
        ASSERT_EQ(b.What, PathStep::Line);
        EXPECT_NEAR(a.X + a.Y, b.X + b.Y, 1e-9); // at 45 degrees
        EXPECT_TRUE(Inside(area, (a.X + b.X) / 2, (a.Y + b.Y) / 2)) << a.X << " " << a.Y;
        length += std::hypot(b.X - a.X, b.Y - a.Y);
    }
    // Hatch lines 10 pixels apart cover (100² - 40²) / 10 pixels of line, give or take
    // the corners.
    EXPECT_NEAR(length, (100.0 * 100 - 40 * 40) / 10, 40);

    // Only what crosses the picture is made: an area far to the right and below has none.
    PathData outside = Ring({{2000, 2000}, {2100, 2000}, {2100, 2100}, {2000, 2100}});
    lines.clear();
    sim::HatchLines(outside, 10, 1000, 1000, lines);
    EXPECT_TRUE(lines.empty());
}

TEST(MapDrawingTest, TheLabelPointLiesInsideTheArea) {
    struct Case {
        const char* Name;
        PathData Area;
    } cases[] = {
        {"square", Ring({{0, 0}, {40, 0}, {40, 40}, {0, 40}})},
        // An L whose centroid falls into the notch.
        {"L", Ring({{0, 0}, {100, 0}, {100, 10}, {10, 10}, {10, 100}, {0, 100}})},
        // A ring with a large hole: the centroid lies in the hole.
        {"frame", Ring({{30, 30}, {70, 30}, {70, 70}, {30, 70}},
                       Ring({{0, 0}, {100, 0}, {100, 100}, {0, 100}}))},
    };
    for (const Case& c : cases) {
        double x = -1, y = -1;
        ASSERT_TRUE(sim::LabelPoint(c.Area, x, y)) << c.Name;
        EXPECT_TRUE(Inside(c.Area, x, y)) << c.Name << ": " << x << " " << y;
    }
    double x = 0, y = 0;
    EXPECT_FALSE(sim::LabelPoint({}, x, y));
    // A road from far left to far right of a 200 x 100 picture, its middle off the picture
    // at x = 500, and reaching below it: the label goes to the middle of what shows.
    PathData road = Ring({{-1000, 80}, {2000, 80}, {2000, 120}, {-1000, 120}});
    ASSERT_TRUE(sim::LabelPoint(road, x, y, 200, 100));
    EXPECT_NEAR(x, 100, 1e-9);
    EXPECT_GE(y, 80);
    EXPECT_LE(y, 100);
}

// A street's name is written along its longest straight piece when the piece is longer
// than the name, turned with the street and always reading from left to right.
TEST(MapDrawingTest, StreetNamesRunAlongTheStreets) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("kv-street-names-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Case {
        const char* Name;
        std::vector<sim::Point3> Line;
        const char* Expected; // the text element's start, "" when the name is left out
    } cases[] = {
        {"Hauptstraße", {{0, 0}, {200, 0}}, "<text x=\"500\" y=\"503.5\""},
        // Drawn from the top right down to the left: still reads upwards to the right.
        {"Bergweg", {{250, 150}, {150, 50}}, " transform=\"rotate(-45 "},
        {"Sackgasse", {{-100, 100}, {-95, 100}}, ""},
    };
    {
        auto c = sim::Connection::Create((dir / "strassen.gpkg").string());
        c->Begin();
        c->CreateFeatureTable("STRASSEN", "Geometry", sim::gtLinear, 31255, {{"NAME", "TEXT"}});
        auto insert = c->Prepare("INSERT INTO STRASSEN (Geometry, NAME) VALUES (?1, ?2)");
        for (const Case& k : cases)
            insert.Bind(1, sim::EncodeGeometryBlob(sim::MakePolyline(k.Line), 31255))
                .Bind(2, k.Name)
                .Run();
        c->Commit();
    }
    auto c = sim::Connection::Open((dir / "strassen.gpkg").string(), "KVGDO.Access");
    sim::MapRenderer r(31255);
    r.AddLayer(*c, "STRASSEN");
    sim::Rect view;
    view.Widen(-200, -150);
    view.Widen(400, 300);
    r.SetViewRect(view);
    const std::string svg = r.RenderSvg(1000);
    for (const Case& k : cases) {
        const size_t at = svg.find(std::string(">") + k.Name + "</text>");
        if (!*k.Expected) {
            EXPECT_EQ(at, std::string::npos) << k.Name;
            continue;
        }
        ASSERT_NE(at, std::string::npos) << k.Name << "\n" << svg;
        const std::string element = svg.substr(svg.rfind("<text", at), at - svg.rfind("<text", at));
        EXPECT_NE(element.find(k.Expected), std::string::npos) << element;
    }
    c.reset();
    std::filesystem::remove_all(dir);
}

// A blob of a few WKB bytes behind a header without envelope; `order` 0 writes the
// numbers big endian, as some tools do.
sim::Blob BlobOf(std::uint8_t order, std::uint32_t type, std::vector<std::uint32_t> counts,
                 std::vector<double> coords, std::uint8_t flags = 0x01) {
    sim::Blob b = {'G', 'P', 0, flags, 0, 0, 0, 0, order};
    auto put = [&](const void* p, size_t n) {
        const auto* c = static_cast<const std::uint8_t*>(p);
        for (size_t i = 0; i < n; ++i) b.push_back(c[order ? i : n - 1 - i]);
    };
    put(&type, 4);
    for (std::uint32_t n : counts) put(&n, 4);
    for (double v : coords) put(&v, 8);
    return b;
}

// The map draws most shapes without decoding them into geometries: the outline and the
// extent must be what the decoded geometry gives, every ring closed as PathOf closes it;
// anything else (or anything damaged) is left to the full reading.
TEST(MapDrawingTest, PlainShapesGiveTheOutlineOfTheirGeometry) {
    using sim::Point3;
    const std::vector<Point3> square = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
    const std::vector<Point3> hole = {{1, 1}, {2, 1}, {2, 2}, {1, 1}};
    struct Case {
        const char* Name;
        sim::Blob B;
        bool Plain;
    } cases[] = {
        {"polygon", sim::EncodeGeometryBlob(sim::MakePolygon(square), 31255), true},
        {"polygon with holes",
         sim::EncodeGeometryBlob(
             sim::MakeBoundary(sim::MakePolygon(square), {sim::MakePolygon(hole)}), 31255),
         true},
        {"line", sim::EncodeGeometryBlob(sim::MakeLine({1, 2}, {3, 5}), 0), true},
        {"polyline z",
         sim::EncodeGeometryBlob(sim::MakePolyline({{0, 0, 1}, {1, 2, 3}, {5, 5, 5}}), 0), true},
        {"big-endian polygon", BlobOf(0, 3, {1, 4}, {0, 0, 1, 0, 1, 1, 0, 0}), true},
        {"line with measures (ISO)", BlobOf(1, 2002, {2}, {0, 0, 7, 3, 4, 8}), true},
        {"line with measures (extended flag)", BlobOf(1, 0x40000002u, {2}, {0, 0, 7, 3, 4, 8}),
         true},
        {"polygon without rings", BlobOf(1, 3, {0}, {}), true},
        {"polygon with an empty ring", BlobOf(1, 3, {2, 0, 3}, {0, 0, 1, 0, 0, 1}), true},
        {"multipolygon",
         sim::EncodeGeometryBlob(sim::MakeCollection({sim::MakePolygon(square)}), 0), false},
        {"point", sim::EncodeGeometryBlob(sim::MakePoint(1, 2), 0), false},
        {"rectangle", sim::EncodeGeometryBlob(sim::MakeRectangle({0, 0, 0}, 2, 1), 0), false},
        {"marked empty", BlobOf(1, 3, {0}, {}, 0x11), false},
        {"trailing bytes",
         [] {
             sim::Blob b = BlobOf(1, 2, {2}, {0, 0, 1, 1});
             b.push_back(0);
             return b;
         }(),
         false},
        {"infinite coordinate", BlobOf(1, 2, {2}, {0, 0, HUGE_VAL, 1}), false},
    };
    const sim::Rect view = [] {
        sim::Rect r;
        r.Widen(-10, -10);
        r.Widen(10, 10);
        return r;
    }();
    const sim::MapCanvas cv(view, 7.5, 3, 2);
    std::vector<double> xy;
    std::vector<std::uint32_t> rings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        bool areal = false;
        ASSERT_EQ(sim::ReadPlainShape(c.B.data(), c.B.size(), areal, xy, rings), c.Plain);
        if (!c.Plain) continue;
        const sim::Geometry g = sim::DecodeGeometryBlob(c.B);
        EXPECT_EQ(areal, sim::HostGeometryTypeOf(g.Type) == sim::gtAreal);
        PathData plain, decoded;
        sim::Rect box;
        cv.PathOfPlain(xy, rings, areal, plain, box);
        cv.PathOf(g, decoded);
        std::string a, b;
        sim::SvgPainter::PathText(plain, a);
        sim::SvgPainter::PathText(decoded, b);
        EXPECT_EQ(a, b);
        const sim::Rect e = sim::Envelope(g);
        EXPECT_EQ(box.Valid, e.Valid);
        EXPECT_EQ(std::memcmp(&box.MinX, &e.MinX, 4 * sizeof(double)), 0);
    }
    // A blob cut anywhere is refused without reading past its end.
    const sim::Blob whole = sim::EncodeGeometryBlob(
        sim::MakeBoundary(sim::MakePolygon(square), {sim::MakePolygon(hole)}), 0);
    for (size_t n = 0; n < whole.size(); ++n) {
        bool areal = false;
        const sim::Blob cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(sim::ReadPlainShape(cut.data(), cut.size(), areal, xy, rings)) << n;
    }
}

// A picture that is no longer wanted (the map window moved on) stops between features of
// a feature class as it does between those of a legend entry, so that the next one does
// not wait for the whole table.
TEST(MapDrawingTest, ACancelledPictureStopsBetweenFeatures) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("kv-map-cancel-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        auto c = sim::Connection::Create((dir / "gst.gpkg").string());
        c->Begin();
        c->CreateFeatureTable("GST", "Geometry", sim::gtAreal, 31255, {{"NAME", "TEXT"}});
        auto insert = c->Prepare("INSERT INTO GST (Geometry, NAME) VALUES (?1, ?2)");
        for (int i = 0; i < 200; ++i) {
            const double x = (i % 20) * 10, y = (i / 20) * 10;
            insert
                .Bind(1, sim::EncodeGeometryBlob(
                             sim::MakePolygon({{x, y}, {x + 8, y}, {x + 8, y + 8}, {x, y}}), 31255))
                .Bind(2, "p")
                .Run();
        }
        c->Commit();
    }
    // Wanted no longer once five shapes are drawn (the map has no scale bar here).
    class Impatient : public sim::SvgPainter {
    public:
        using SvgPainter::SvgPainter;
        int Shapes = 0;
        void Path(const PathData& path, const sim::Look& look) override {
            ++Shapes;
            SvgPainter::Path(path, look);
        }
        bool Cancelled() const override { return Shapes >= 5; }
    };
    auto c = sim::Connection::Open((dir / "gst.gpkg").string(), "KVGDO.Access");
    for (bool withView : {false, true}) {
        sim::MapRenderer r(31255);
        r.AddLayer(*c, "GST");
        r.SetDecorations(false);
        if (withView) {
            sim::Rect view;
            view.Widen(0, 0);
            view.Widen(200, 100);
            r.SetViewRect(view);
        }
        r.Prepare(800);
        std::ostringstream svg;
        Impatient p(svg);
        r.Paint(p);
        EXPECT_EQ(p.Shapes, 5) << withView;
    }
    c.reset();
    std::filesystem::remove_all(dir);
}

} // namespace
