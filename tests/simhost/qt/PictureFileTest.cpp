// Map pictures written as SVG, PNG and PDF by the same drawing routine: each file
// is what its extension says, the PNG shows the entry's fill and the highlight over
// it, and a file that cannot be written is reported.
#include "simhost/qt/PictureFile.h"

#include "../LegendSamples.h"
#include "../RenderFixture.h"
#include "platform/base/Error.h"
#include "simhost/ComRender.h"

#include <QColor>
#include <QImage>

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
            blue += c.blue() > 60 && c.red() > 120 && c.green() < 20; // translucent blue over red
        }
    // The parcel of 20 m fills a good part of the 600 pixels; the highlight of 4 m lies on it.
    EXPECT_GT(red, 20000u);
    EXPECT_GT(blue, 1000u);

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

} // namespace
