// The grid transformations against PROJ on a grid of points covering Austria.
#include "geometry/Geometrie.h"

#include <gtest/gtest.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace kv {
namespace {

const std::uint8_t cCodes[] = {28, 31, 34, 128, 131, 134, 47};

// The EPSG system PROJ uses for one of our codes. Our Bundesmeldenetz northings are
// reduced by 5000000 like the Gauss-Krueger strips; EPSG:31288..31290 are not.
struct ProjSystem {
    const char* crs;
    double nordVersatz; // ours = EPSG northing + nordVersatz
};

ProjSystem Entsprechung(std::uint8_t code) {
    switch (code) {
    case 28: return {"EPSG:31254", 0};
    case 31: return {"EPSG:31255", 0};
    case 34: return {"EPSG:31256", 0};
    case 128: return {"EPSG:31288", -5000000};
    case 131: return {"EPSG:31289", -5000000};
    case 134: return {"EPSG:31290", -5000000};
    default: return {"EPSG:31287", 0};
    }
}

struct Punkt {
    double r, h;
};

// Central meridian (east of Ferro) of the projection behind a code.
int Meridian(std::uint8_t code) {
    return code % 100 == 47 ? 31 : code % 100;
}

constexpr double cFerro = 17.0 + 40.0 / 60; // degrees west of Greenwich

class TransformProj : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ctx_ = proj_context_create();
        // Geographic MGI longitude/latitude in degrees; a 0.1 by 0.2 degree grid over
        // Austria's bounding box.
        std::vector<PJ_COORD> geo;
        for (double phi = 46.3; phi <= 49.05; phi += 0.1)
            for (double lam = 9.5; lam <= 17.2; lam += 0.2) {
                geo.push_back(proj_coord(lam, phi, 0, 0));
                laengeFerro_.push_back(lam + cFerro);
                breite_.push_back(phi);
            }
        for (std::uint8_t code : cCodes) {
            PJ* roh = proj_create_crs_to_crs(ctx_, "EPSG:4312", Entsprechung(code).crs, nullptr);
            ASSERT_NE(roh, nullptr) << int(code);
            PJ* op = proj_normalize_for_visualization(ctx_, roh);
            proj_destroy(roh);
            ASSERT_NE(op, nullptr);
            std::vector<Punkt>& ziel = punkte_[code];
            for (PJ_COORD c : geo) {
                const PJ_COORD p = proj_trans(op, PJ_FWD, c);
                ASSERT_TRUE(std::isfinite(p.xy.x) && std::isfinite(p.xy.y));
                ziel.push_back({p.xy.x, p.xy.y + Entsprechung(code).nordVersatz});
            }
            proj_destroy(op);
        }
    }
    static void TearDownTestSuite() {
        proj_context_destroy(ctx_);
        ctx_ = nullptr;
    }

    // Whether grid point i lies within 2 degrees of both systems' central meridians,
    // that is, where a strip is actually used (1.5 degrees either side) plus a margin.
    static bool NaheBeiden(size_t i, std::uint8_t a, std::uint8_t b) {
        return std::fabs(laengeFerro_[i] - Meridian(a)) < 2 &&
               std::fabs(laengeFerro_[i] - Meridian(b)) < 2;
    }

    static inline PJ_CONTEXT* ctx_ = nullptr;
    // The grid in each of our systems, as PROJ computes it.
    static inline std::map<int, std::vector<Punkt>> punkte_;
    static inline std::vector<double> laengeFerro_, breite_;
};

// Largest difference from PROJ in metres on the whole grid, by source and target
// projection (Bundesmeldenetz codes behave as their strips): measured, plus about 10 %.
// The series lose accuracy far from the central meridian (up to 7 degrees here).
double GanzToleranz(int von, int nach) {
    struct Eintrag {
        int von, nach;
        double m;
    };
    static const Eintrag tabelle[] = {
        {28, 31, 0.39}, {28, 34, 0.37},  {28, 47, 0.37},  {31, 28, 0.27},
        {31, 34, 0.28}, {31, 47, 0.038}, {34, 28, 0.38},  {34, 31, 0.40},
        {34, 47, 0.38}, {47, 28, 0.24},  {47, 31, 0.024}, {47, 34, 0.25},
    };
    for (const Eintrag& e : tabelle)
        if (e.von == von && e.nach == nach) return e.m;
    return 1e-6; // same projection: only the false easting changes
}

TEST_F(TransformProj, EveryPairAgreesWithProj) {
    for (std::uint8_t von : cCodes)
        for (std::uint8_t nach : cCodes) {
            if (von == nach) continue;
            const auto& quelle = punkte_[von];
            const auto& soll = punkte_[nach];
            double ganz = 0, nahe = 0;
            for (size_t i = 0; i < quelle.size(); ++i) {
                double r = quelle[i].r, h = quelle[i].h;
                TransformiereKoordinate(r, h, von, 6, nach);
                const double d = std::hypot(r - soll[i].r, h - soll[i].h);
                ganz = std::max(ganz, d);
                if (NaheBeiden(i, von, nach)) nahe = std::max(nahe, d);
            }
            EXPECT_LE(ganz, GanzToleranz(von % 100, nach % 100)) << int(von) << "->" << int(nach);
            // Within the strips' own areas the series agree to a few millimetres.
            EXPECT_LE(nahe, 0.0025) << int(von) << "->" << int(nach);
            std::printf("%3d -> %3d  largest difference %.4f m (near the meridians %.4f m)\n", von,
                        nach, ganz, nahe);
        }
}

TEST_F(TransformProj, RoundTripsComeBack) {
    for (std::uint8_t a : cCodes)
        for (std::uint8_t b : cCodes) {
            if (a == b) continue;
            double ganz = 0, nahe = 0;
            const auto& start = punkte_[a];
            for (size_t i = 0; i < start.size(); ++i) {
                double r = start[i].r, h = start[i].h;
                TransformiereKoordinate(r, h, a, 9, b);
                TransformiereKoordinate(r, h, b, 9, a);
                const double d = std::hypot(r - start[i].r, h - start[i].h);
                ganz = std::max(ganz, d);
                if (NaheBeiden(i, a, b)) nahe = std::max(nahe, d);
            }
            // The Gauss-Krueger series are not exact inverses of each other far from
            // the meridian; the Lambert inverse is (see below).
            EXPECT_LE(ganz, 0.65) << int(a) << "->" << int(b);
            EXPECT_LE(nahe, 0.0035) << int(a) << "->" << int(b);
        }
}

TEST_F(TransformProj, LambertInverseUndoesTheForwardComputation) {
    double groesste = 0;
    for (const Punkt& p : punkte_[47]) {
        double phi, lam, r, h;
        SystemZuGeographisch(p.r, p.h, 47, phi, lam);
        GeographischZuSystem(phi, lam, 47, r, h);
        groesste = std::max(groesste, std::hypot(r - p.r, h - p.h));
    }
    EXPECT_LE(groesste, 1e-6);
}

TEST_F(TransformProj, ForwardProjectionsAgreeWithProj) {
    // Geographic to each system, PROJ's forward against ours; Lambert is a closed form
    // and agrees everywhere, the strips near their meridian.
    for (std::uint8_t code : cCodes) {
        double ganz = 0;
        for (size_t i = 0; i < breite_.size(); ++i) {
            if (code != 47 && std::fabs(laengeFerro_[i] - Meridian(code)) >= 2) continue;
            double r, h;
            GeographischZuSystem(breite_[i], laengeFerro_[i], code, r, h);
            ganz = std::max(ganz, std::hypot(r - punkte_[code][i].r, h - punkte_[code][i].h));
        }
        EXPECT_LE(ganz, 0.002) << int(code);
        std::printf("geographic -> %3d  largest difference %.4f m\n", code, ganz);
    }
}

} // namespace
} // namespace kv
