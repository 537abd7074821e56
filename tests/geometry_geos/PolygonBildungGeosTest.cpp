// The polygon building and point location of the engine against GEOS on generated
// parcel maps.
#include "tests/geometry_geos/ParzellenKarte.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace kv::geostest {
namespace {

// Face areas sorted ascending, plus their total, so that two face sets can be compared by value
// without matching faces one to one.
struct Flaechen {
    std::vector<double> werte;
    double summe = 0;
};

// Polygons are indexed from 1 to ArrayGr. Only polygons with a non-negative LochIndex are counted,
// and their number is expected to equal Parzellen + Inseln.
Flaechen UnsereFlaechen(const TPolyArray& polys) {
    Flaechen f;
    for (int i = 1; i <= polys.ArrayGr(); ++i)
        if (polys.Poly(i).LochIndex >= 0) f.werte.push_back(polys.Poly(i).Flaeche);
    // Sorting first makes the list independent of array order, and the sum then adds the smallest
    // areas first.
    std::sort(f.werte.begin(), f.werte.end());
    for (double w : f.werte) f.summe += w;
    return f;
}

// Every member of the GEOS collection counts. The return code of GEOSArea_r is not checked, so a
// failed area stays 0.
Flaechen GeosFlaechen(const TGeos& geos, const GEOSGeometry* polygone) {
    Flaechen f;
    for (int i = 0; i < GEOSGetNumGeometries_r(*geos, polygone); ++i) {
        double a = 0;
        GEOSArea_r(*geos, GEOSGetGeometryN_r(*geos, polygone, i), &a);
        f.werte.push_back(a);
    }
    std::sort(f.werte.begin(), f.werte.end());
    for (double w : f.werte) f.summe += w;
    return f;
}

// Parameterized by the insertion mode for LadeStrecken. Each test gets a fresh fixture, so the map
// and both face sets are built anew for every test.
class PolygonBildungGeos : public ::testing::TestWithParam<int> {
protected:
    TGeos geos;
    TParzellenKarte karte = ErzeugeParzellenKarte(30, 25);
    TPunktArray punkte{sizeof(TPunktArrayPunkt), 1000, 0.001};
    TPolyArray polys{sizeof(TPolyArrayPoly), 1000};
    std::unique_ptr<TVektorArray> vektoren;
    GEOSGeometry* geosPolygone = nullptr;

    void SetUp() override {
        // The map must have more than ten islands and more than ten Fliegende so the comparison
        // covers them. An ASSERT in SetUp ends the test.
        ASSERT_GT(karte.Inseln, 10);
        ASSERT_GT(karte.Fliegende, 10);
        // punkte is declared before vektoren, so it is constructed before the array that uses it
        // and destroyed after it.
        vektoren = LadeStrecken(karte, punkte, static_cast<std::int8_t>(GetParam()));
        vektoren->BildePolygon(&polys, /*ResetFlag=*/true, /*BereinigeBogen=*/false,
                               /*OpenGIS=*/false,
                               /*BereinigeFliegende=*/2, /*PruefeAufSchnittPunkt=*/false);
        // The GEOS faces come from the very same segments.
        geosPolygone = geos.Polygonisiere(karte);
        ASSERT_NE(geosPolygone, nullptr);
    }
    void TearDown() override {
        polys.SetPunktArray(nullptr);
        polys.SetBogenTab(nullptr);
        // geosPolygone is still null if SetUp stopped early. Otherwise it is destroyed while the
        // context in geos is still alive.
        if (geosPolygone != nullptr) GEOSGeom_destroy_r(*geos, geosPolygone);
    }
};

TEST_P(PolygonBildungGeos, SameFacesWithTheSameAreas) {
    EXPECT_FALSE(polys.Fehler());
    const Flaechen unsere = UnsereFlaechen(polys), ihre = GeosFlaechen(geos, geosPolygone);
    ASSERT_EQ(unsere.werte.size(), ihre.werte.size());
    // One face for each parcel and one for each island.
    EXPECT_EQ(static_cast<int>(unsere.werte.size()), karte.Parzellen + karte.Inseln);
    for (std::size_t i = 0; i < unsere.werte.size(); ++i)
        EXPECT_NEAR(unsere.werte[i], ihre.werte[i], 1e-6) << i;
    EXPECT_NEAR(unsere.summe, ihre.summe, 1e-4);
    // Face by face: a point inside each GEOS face finds our face of the same area.
    for (int i = 0; i < GEOSGetNumGeometries_r(*geos, geosPolygone); ++i) {
        const GEOSGeometry* g = GEOSGetGeometryN_r(*geos, geosPolygone, i);
        // GEOSPointOnSurface_r gives a point inside the face even where the face is concave. The
        // point is destroyed as soon as its coordinates have been read.
        GEOSGeometry* p = GEOSPointOnSurface_r(*geos, g);
        double r = 0, h = 0, a = 0;
        GEOSGeomGetX_r(*geos, p, &r);
        GEOSGeomGetY_r(*geos, p, &h);
        GEOSGeom_destroy_r(*geos, p);
        GEOSArea_r(*geos, g, &a);
        const int unser = polys.Suche(r, h, false);
        // polys.Suche gives a 1-based polygon index, and a value of 0 or less means no face was
        // found.
        ASSERT_GT(unser, 0) << i;
        EXPECT_NEAR(polys.Poly(unser).Flaeche, a, 1e-6) << i;
    }
}

TEST_P(PolygonBildungGeos, SucheLocatesLikeAGeosPointInPolygonQuery) {
    TGeosSuche geosSuche(geos, geosPolygone);
    // The fixed seed 3 makes the 5000 points repeatable. The ranges reach 5 units past the map on
    // every side, so some points miss every face.
    std::mt19937 zufall(3);
    std::uniform_real_distribution<double> r(karte.RechtsMin - 5, karte.RechtsMax + 5),
        h(karte.HochMin - 5, karte.HochMax + 5);
    std::vector<int> unsere;
    int getroffen = 0;
    for (int i = 0; i < 5000; ++i) {
        const double x = r(zufall), y = h(zufall);
        const int ihr = geosSuche.Suche(x, y);
        const int unser = polys.Suche(x, y, false);
        unsere.push_back(unser);
        // Both sides must agree on hit or miss: ours counts from 1, GEOS from 0.
        ASSERT_EQ(unser > 0, ihr >= 0) << x << " " << y;
        if (ihr < 0) continue;
        ++getroffen;
        double a = 0;
        GEOSArea_r(*geos, GEOSGetGeometryN_r(*geos, geosPolygone, ihr), &a);
        // Equal areas show that both found the same face.
        EXPECT_NEAR(polys.Poly(unser).Flaeche, a, 1e-6) << x << " " << y;
    }
    // More than 4000 hits out of 5000 keeps the comparison from resting mostly on misses.
    EXPECT_GT(getroffen, 4000);
    // The same answers from a search series, with and without its copy of the rings.
    for (bool ringe : {false, true}) {
        TPolyArray::TSuchSerie serie(polys, ringe);
        // Reseeding with 3 replays the same 5000 points, so each answer is checked against the one
        // stored in unsere.
        zufall.seed(3);
        for (int i = 0; i < 5000; ++i) {
            const double x = r(zufall), y = h(zufall);
            ASSERT_EQ(polys.Suche(x, y, false), unsere[static_cast<std::size_t>(i)]) << ringe;
        }
    }
}

// Instantiated for modes 0 and 3, with the name suffix Art followed by the mode.
INSTANTIATE_TEST_SUITE_P(Einfuegeart, PolygonBildungGeos, ::testing::Values(0, 3),
                         [](const auto& info) { return "Art" + std::to_string(info.param); });

// Lines crossing many parcels: our intersection on insertion against GEOS's noding.
TEST(PolygonBildungGeosVerschnitt, CrossingLinesGiveTheFacesOfGeosNoding) {
    TGeos geos;
    TParzellenKarte karte = ErzeugeParzellenKarte(20, 20, 7);
    // Three extra lines run across the map: two long diagonals and one steep line that starts and
    // ends 1 unit outside it. They cross many parcels and each other.
    karte.Strecken.push_back(
        {karte.RechtsMin + 3.3, karte.HochMin + 1.1, karte.RechtsMax - 7.7, karte.HochMax - 2.9});
    karte.Strecken.push_back(
        {karte.RechtsMin + 0.7, karte.HochMax - 13.1, karte.RechtsMax - 21.3, karte.HochMin + 5.9});
    karte.Strecken.push_back(
        {karte.RechtsMin + 55.5, karte.HochMin - 1, karte.RechtsMin + 61.7, karte.HochMax + 1});
    TPunktArray punkte{sizeof(TPunktArrayPunkt), 1000, 0.001};
    TPolyArray polys{sizeof(TPolyArrayPoly), 1000};
    // polys and punkte are detached and cleared at the start of each pass, so mode 3 does not
    // build on what mode 1 left.
    for (std::int8_t art : {1, 3}) {
        SCOPED_TRACE(static_cast<int>(art));
        polys.SetPunktArray(nullptr);
        polys.SetBogenTab(nullptr);
        polys.Clear();
        punkte.Clear();
        auto vektoren = LadeStrecken(karte, punkte, art);
        vektoren->BildePolygon(&polys, /*ResetFlag=*/true, /*BereinigeBogen=*/false,
                               /*OpenGIS=*/false,
                               /*BereinigeFliegende=*/2, /*PruefeAufSchnittPunkt=*/false);
        EXPECT_FALSE(polys.Fehler());
        // On the GEOS side the crossings are not split in the input, so the segments are noded
        // first. The one noded multi-line is then polygonized.
        GEOSGeometry* geknotet = geos.Knote(karte);
        const GEOSGeometry* teile[] = {geknotet};
        GEOSGeometry* geosPolygone = GEOSPolygonize_r(*geos, teile, 1);
        const Flaechen unsere = UnsereFlaechen(polys), ihre = GeosFlaechen(geos, geosPolygone);
        // The crossings must add more than 50 faces to the plain map's count.
        EXPECT_GT(unsere.werte.size(),
                  static_cast<std::size_t>(karte.Parzellen + karte.Inseln + 50));
        ASSERT_EQ(unsere.werte.size(), ihre.werte.size());
        for (std::size_t i = 0; i < unsere.werte.size(); ++i)
            EXPECT_NEAR(unsere.werte[i], ihre.werte[i], 1e-4) << i;
        EXPECT_NEAR(unsere.summe, ihre.summe, 1e-3);
        // Both GEOS results are destroyed in every pass. vektoren goes out of scope at the end of
        // the loop body.
        GEOSGeom_destroy_r(*geos, geosPolygone);
        GEOSGeom_destroy_r(*geos, geknotet);
        polys.SetPunktArray(nullptr);
        polys.SetBogenTab(nullptr);
    }
}

} // namespace
} // namespace kv::geostest
