// Map pictures written as SVG, PNG and PDF by the same drawing routine: each file
// is what its extension says, the PNG shows the entry's fill and the highlight over
// it, and a file that cannot be written is reported.
#include "simhost/qt/PictureFile.h"
#include "simhost/qt/PlanFile.h"

#include "../LegendSamples.h"
#include "../RenderFixture.h"
#include "platform/base/Error.h"
#include "simhost/ComRender.h"

#include <QColor>
#include <QImage>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

using namespace simtest;

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class PictureFileTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        ole::Dispatch fill = NewHost("GeoMedia.AreaStyle");
        fill.Put("ForeColor", 0x0000FF); // red
        fill.Put("FillType", 1);
        fill.Put("BackColor", 0x0000FF);
        ole::Dispatch e = NewHost("GeoMedia.RecordLegendEntry");
        e.Put("Title", "Parzellen");
        e.PutRef("RecordSet", ole::Dispatch(ConnDisp().Get("Database"))
                                  .Call("OpenRecordSet", "select * from DKM_GST"));
        e.Put("GeometryFieldName", "Geometry");
        e.PutRef("Style", fill);
        Legend().Entries->Add(e.Object());
        ole::Dispatch blue = NewHost("GeoMedia.AreaStyle");
        blue.Put("ForeColor", 0xFF0000);
        blue.Put("FillType", 1);
        blue.Put("BackColor", 0xFF0000);
        Map->MapView->AddHighlight(Square(2008, 6008, 4), blue.Object(), this);
        sim::Rect zoom;
        zoom.Widen(1995, 5995);
        zoom.Widen(2025, 6025);
        Map->MapView->ZoomRect = zoom;
    }
};

TEST_F(PictureFileTest, EveryFormatIsWrittenAndValid) {
    sim::MapPicture picture = sim::PictureOfActiveMap(*App->Document);
    for (const char* name : {"m.svg", "m.PNG", "m.pdf"})
        sim::WritePicture(picture, (FDir / name).string(), 600);

    std::string svg = ReadAll(FDir / "m.svg");
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"980\"", 0), 0u)
        << svg.substr(0, 200);
    EXPECT_NE(svg.find("<g class=\"entry\" data-title=\"Parzellen\">"), std::string::npos);
    EXPECT_NE(svg.find("<svg x=\"600\""), std::string::npos); // the legend beside the map
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    EXPECT_EQ(sim::RenderSvg(picture, 600), svg); // streamed and in memory alike

    QImage png(QString::fromStdString((FDir / "m.PNG").string()), "PNG");
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.width(), 980);
    size_t red = 0, blue = 0;
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < 600; ++x) {
            QColor c = png.pixelColor(x, y);
            red += c.red() > 240 && c.green() < 20 && c.blue() < 20;
            blue += c.blue() > 100 && c.green() < 60; // its outline and hatch over the red
        }
    // The parcel of 20 m fills a good part of the 600 pixels; the highlight of 4 m (80
    // pixels) lies on it, outlined and hatched.
    EXPECT_GT(red, 20000u);
    EXPECT_GT(blue, 250u);
    // Inside the highlight the parcel's own colour still shows on most pixels: it is not
    // covered by a fill of the highlight's colour.
    size_t redInside = 0;
    for (int y = 265; y < 335; ++y)
        for (int x = 265; x < 335; ++x) {
            QColor c = png.pixelColor(x, y);
            redInside += c.red() > 240 && c.green() < 20 && c.blue() < 20;
        }
    EXPECT_GT(redInside, 70u * 70 / 2);

    std::string pdf = ReadAll(FDir / "m.pdf");
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_NE(pdf.find("%%EOF", pdf.size() - 16), std::string::npos);
}

TEST_F(PictureFileTest, AFileThatCannotBeWrittenIsReported) {
    sim::MapPicture picture = sim::PictureOfActiveMap(*App->Document);
    for (const char* name : {"m.svg", "m.png", "m.pdf"}) {
        std::string path = (FDir / "missing" / name).string();
        try {
            sim::WritePicture(picture, path, 300);
            ADD_FAILURE() << name << " was reported written";
        } catch (const kv::Error& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

// A plan printed to scale: the 20 m parcel at 1:200 is 100 mm on the paper, measured in
// the PNG at 254 dpi (10 pixels to the millimetre) where the layout puts it; the PDF has
// the paper's size and its text as text.
TEST_F(PictureFileTest, APlanHasTheExactScaleOnThePaper) {
    sim::MapPicture picture = sim::PictureOfActiveMap(*App->Document);
    sim::PlanSheet sheet;
    sheet.Layout = sim::LayOutPlan(210, 297, 200, 2010, 6010);
    sheet.Title = "Plan";
    sheet.CoordinateSystem = "EPSG:31255";
    sheet.Status = {"DKM Stand 01.04.2023"};
    sheet.Dpi = 254;
    const sim::PlanLayout& l = sheet.Layout;
    EXPECT_DOUBLE_EQ(l.SheetX(2020) - l.SheetX(2000), 100);
    EXPECT_DOUBLE_EQ(l.SheetY(6000) - l.SheetY(6020), 100);

    sim::WritePlan(picture, sheet, (FDir / "plan.png").string());
    QImage png(QString::fromStdString((FDir / "plan.png").string()), "PNG");
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.width(), 2100);
    EXPECT_EQ(png.height(), 2970);
    EXPECT_EQ(png.dotsPerMeterX(), 10000);
    auto red = [&](int x, int y) {
        QColor c = png.pixelColor(x, y);
        return c.red() > 240 && c.green() < 20 && c.blue() < 20;
    };
    // Along the row through the parcel's lower quarter (clear of the highlight in its
    // middle), from the white left of it to the white right of it (the map shows 38 m).
    const int row = static_cast<int>(std::lround(l.SheetY(6005) * 10));
    int firstInk = -1, firstRed = -1, lastRed = -1, lastInk = -1;
    for (int x = static_cast<int>(l.SheetX(1995) * 10); x < l.SheetX(2025) * 10; ++x) {
        if (png.pixelColor(x, row) != QColor(Qt::white)) {
            if (firstInk < 0) firstInk = x;
            lastInk = x;
        }
        if (red(x, row)) {
            if (firstRed < 0) firstRed = x;
            lastRed = x;
        }
    }
    ASSERT_GE(firstRed, 0);
    // The parcel's edge is the middle of its outline, which begins in the white around it
    // and ends in the red fill.
    const double left = (firstInk + firstRed) / 2.0, right = (lastRed + lastInk) / 2.0;
    EXPECT_NEAR(left, l.SheetX(2000) * 10, 2);
    EXPECT_NEAR(right, l.SheetX(2020) * 10, 2);
    EXPECT_NEAR(right - left, 1000, 2); // 20 m at 1:200 are 100 mm

    sim::WritePlan(picture, sheet, (FDir / "plan.pdf").string());
    const std::string pdf = ReadAll(FDir / "plan.pdf");
    ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u);
    double width = 0, height = 0;
    const size_t box = pdf.find("/MediaBox [0 0 ");
    ASSERT_NE(box, std::string::npos);
    ASSERT_EQ(std::sscanf(pdf.c_str() + box, "/MediaBox [0 0 %lf %lf]", &width, &height), 2);
    EXPECT_NEAR(width / 72 * 25.4, 210, 0.5);
    EXPECT_NEAR(height / 72 * 25.4, 297, 0.5);
    EXPECT_NE(pdf.find("/ToUnicode"), std::string::npos); // text that can be selected

    EXPECT_THROW(sim::WritePlan(picture, sheet, (FDir / "plan.svg").string()), kv::Error);
}

// Every paper and orientation: the boxes lie on the page without overlapping, and the map
// box shows as many metres as its millimetres at the scale.
TEST(PlanLayoutTest, BoxesFitThePaperAndTheViewFollowsTheScale) {
    struct Case {
        const char* Paper;
        bool Landscape;
        double Width, Height, Scale;
    } cases[] = {{"A4", false, 210, 297, 1000},
                 {"a4", true, 297, 210, 5000},
                 {"A3", false, 297, 420, 2000},
                 {"A3", true, 420, 297, 500}};
    for (const Case& c : cases) {
        double w = 0, h = 0;
        ASSERT_TRUE(sim::PaperSize(c.Paper, c.Landscape, w, h)) << c.Paper;
        EXPECT_EQ(w, c.Width);
        EXPECT_EQ(h, c.Height);
        const sim::PlanLayout l = sim::LayOutPlan(w, h, c.Scale, 8000, 300000);
        const sim::SheetBox boxes[] = {l.Title, l.Map, l.Legend, l.Notes};
        for (size_t i = 0; i < 4; ++i) {
            const sim::SheetBox& b = boxes[i];
            EXPECT_GE(b.X, 10);
            EXPECT_GE(b.Y, 10);
            EXPECT_LE(b.X + b.Width, w - 10 + 1e-9);
            EXPECT_LE(b.Y + b.Height, h - 10 + 1e-9);
            EXPECT_GT(b.Width, 0);
            EXPECT_GT(b.Height, 0);
            for (size_t j = 0; j < i; ++j) {
                const sim::SheetBox& o = boxes[j];
                const bool apart = b.X >= o.X + o.Width || o.X >= b.X + b.Width ||
                                   b.Y >= o.Y + o.Height || o.Y >= b.Y + b.Height;
                EXPECT_TRUE(apart)
                    << c.Paper << (c.Landscape ? " landscape" : "") << " " << i << " " << j;
            }
        }
        EXPECT_GT(l.Map.Width * l.Map.Height, w * h / 3) << "the map takes most of the sheet";
        EXPECT_NEAR(l.View.Width(), l.Map.Width * c.Scale / 1000, 1e-6);
        EXPECT_NEAR(l.View.Height(), l.Map.Height * c.Scale / 1000, 1e-6);
        EXPECT_NEAR((l.View.MinX + l.View.MaxX) / 2, 8000, 1e-6);
        EXPECT_NEAR((l.View.MinY + l.View.MaxY) / 2, 300000, 1e-6);
    }
    double w = 0, h = 0;
    EXPECT_FALSE(sim::PaperSize("Letter", false, w, h));
}

} // namespace
