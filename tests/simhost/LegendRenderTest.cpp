// The legend world shown to people: the text tree of kvhost legend and the
// legend picture of kvhost render.
#include "simhost/LegendRender.h"
#include "LegendSamples.h"
#include "RenderFixture.h"
#include "simhost/ComRender.h"
#include "simhost/LegendModel.h"

#include <gtest/gtest.h>

using namespace simtest;

namespace {

// Builds a record entry titled "Bäume" with a point symbol style of the given size and the sample
// symbol "Baum".
ole::Dispatch PointEntry(double size) {
    ole::Dispatch style = NewHost("GeoMedia.PointSymbolStyle");
    style.Put("Size", size);
    style.PutRef("Symbol", SampleSymbol("Baum"));
    ole::Dispatch entry = NewHost("GeoMedia.RecordLegendEntry");
    entry.Put("Title", "Bäume");
    entry.PutRef("Style", style);
    return entry;
}

} // namespace

TEST_F(RenderFixture, SymbolsAreDrawnFromTheirFilesAtTheirSize) {
    auto one = ole::Make<sim::TLegend>(), two = ole::Make<sim::TLegend>();
    one->Entries->Add(PointEntry(3).Object());
    two->Entries->Add(PointEntry(6).Object()); // what a copy with scale factor 2 holds
    // LegendSvg renders a legend as SVG text under the given heading.
    std::string small = sim::LegendSvg(*one, "Legende"), large = sim::LegendSvg(*two, "Legende");
    // The symbol "Baum" is a circle of the symbol's half size: 3 * 4 / 2 and 6 * 4 / 2 pixels.
    EXPECT_NE(small.find("r=\"6\" fill=\"none\""), std::string::npos) << small;
    EXPECT_NE(large.find("r=\"12\" fill=\"none\""), std::string::npos) << large;
    EXPECT_NE(small.find("Bäume"), std::string::npos);

    // The symbol "Laterne" is not in the symbol file, so an error text is drawn in its place, with
    // the apostrophes escaped as &apos;.
    ole::Dispatch(ole::Dispatch(one->Entries->At(1)).Get("Style"))
        .PutRef("Symbol", SampleSymbol("Laterne"));
    EXPECT_NE(sim::LegendSvg(*one, "Legende")
                  .find("symbol &apos;Laterne&apos; of C:\\Orvana\\Symbols\\natur.fsm not found"),
              std::string::npos);
}

TEST_F(RenderFixture, EveryKindOfEntryIsDrawn) {
    // All sample entries are put into the fixture map's legend.
    for (ole::Dispatch e : SampleEntries()) Legend().Entries->Add(e.Object());
    std::string svg = sim::LegendSvg(Legend(), "Karte 1");
    for (const char* text :
         {"Parzellen", "Orthofoto", "klein (0 .. 500)", "groß", "BW", "GB", "Laubbaum", "Abc"})
        EXPECT_NE(svg.find(text), std::string::npos) << text;
    // The sample area style appears as fill and stroke attributes.
    EXPECT_NE(svg.find("fill=\"#ffc000\" fill-opacity=\"1\" fill-rule=\"evenodd\" "
                       "stroke=\"#404040\" stroke-width=\"2\""),
              std::string::npos); // area
    // Every symbol of the samples was found in its file.
    EXPECT_EQ(svg.find("not found"), std::string::npos) << svg;
}

TEST_F(RenderFixture, TheTreeListsLegendsEntriesStylesAndSymbolPaths) {
    for (ole::Dispatch e : SampleEntries()) Legend().Entries->Add(e.Object());
    auto named = ole::Make<sim::TLegend>();
    named->Name = "Planung";
    App->Document->Legends->Add(sim::AsDispatch(named));
    // The tree lists the map window legend first, then the named legends, then the master legend.
    // Each level is indented two more spaces.
    std::string tree = sim::DescribeLegends(*App->Document);
    for (const char* line :
         {"Map window \"Karte 1\" (5 entries)\n", "  1: RecordLegendEntry\n",
          "    Title = \"Parzellen\"\n", "    Style: AreaStyle\n", "      Boundary: LinearStyle\n",
          "          Symbol: Symbol C:\\Orvana\\Symbols\\natur.fsm ; Baum\n",
          "      Source = \"C:\\Orvana\\Symbols\\natur.fsm;Baum\"\n",
          "Legend \"Planung\" (0 entries)\n", "Master legend (0 entries)\n"})
        EXPECT_NE(tree.find(line), std::string::npos) << line << "\n" << tree;
}

TEST_F(RenderFixture, TheMapPictureHasItsLegendBesideIt) {
    sim::MapPicture bare = sim::PictureOfActiveMap(*App->Document);
    // With no entries, LegendSvg stays empty and the picture keeps the requested width of 400.
    EXPECT_TRUE(bare.LegendSvg.empty()); // an empty legend is not drawn
    EXPECT_EQ(sim::RenderSvg(bare, 400).rfind(
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\"", 0),
              0u);

    Legend().Entries->Add(PointEntry(3).Object());
    std::string svg = sim::RenderSvg(sim::PictureOfActiveMap(*App->Document), 400);
    // The total width of 780 is the map's 400 plus 380 for the legend, which is nested at x=400.
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"780\"", 0), 0u)
        << svg.substr(0, 200);
    size_t legend = svg.find("<svg x=\"400\" y=\"0\"");
    ASSERT_NE(legend, std::string::npos);
    EXPECT_NE(svg.find("Legende Karte 1", legend), std::string::npos);
    EXPECT_NE(svg.find("r=\"6\" fill=\"none\"", legend),
              std::string::npos); // the symbol from its file
}

TEST_F(RenderFixture, StyleDefinitionsAreDrawnLikeTheStylesTheyDescribe) {
    // The record entry of the samples as a newer host shows it: an area style definition.
    Legend().Entries->Add(sim::ToGenericEntry(SampleEntries()[0].Object().Get()));
    Legend().Entries->Add(sim::ToGenericEntry(PointEntry(6).Object().Get()));
    std::string svg = sim::LegendSvg(Legend(), "Karte 1");
    EXPECT_NE(svg.find("fill=\"#ffc000\" fill-opacity=\"1\" fill-rule=\"evenodd\" "
                       "stroke=\"#404040\" stroke-width=\"2\""),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find("r=\"12\" fill=\"none\""), std::string::npos) << svg;
}
