#pragma once
// Generated parcel maps for the comparisons with GEOS (tests and benchmarks): a
// jittered grid of parcels with shared boundaries, small islands (buildings) inside
// some parcels and a few dangling lines, given as noded straight segments.
#include "geometry/PolyArray.h"
#include "geometry/PunktArray.h"
#include "geometry/VektorArray.h"

#include <geos_c.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace kv::geostest {

struct TStrecke {
    double r1, h1, r2, h2;
};

struct TParzellenKarte {
    std::vector<TStrecke> Strecken;
    int Parzellen = 0;
    int Inseln = 0;
    int Fliegende = 0;
    double RechtsMin = 0, HochMin = 0, RechtsMax = 0, HochMax = 0;
};

// nx * ny parcels of about 10 m, their corners jittered by up to 2 m.
inline TParzellenKarte ErzeugeParzellenKarte(int nx, int ny, unsigned seed = 42) {
    constexpr double a = 10, jitter = 2;
    // Grid coordinates of a national grid, so that large numbers are met.
    constexpr double r0 = 500000, h0 = 5300000;
    std::mt19937 zufall(seed);
    std::uniform_real_distribution<double> j(-jitter, jitter);
    std::vector<double> vr((nx + 1) * (ny + 1)), vh(vr.size());
    auto v = [&](int i, int k) { return static_cast<std::size_t>(k) * (nx + 1) + i; };
    for (int k = 0; k <= ny; ++k)
        for (int i = 0; i <= nx; ++i) {
            // Quantised to a millimetre, as surveyed coordinates are.
            vr[v(i, k)] = r0 + std::round((i * a + j(zufall)) * 1000) / 1000;
            vh[v(i, k)] = h0 + std::round((k * a + j(zufall)) * 1000) / 1000;
        }
    TParzellenKarte karte;
    karte.Parzellen = nx * ny;
    karte.RechtsMin = r0 - jitter;
    karte.HochMin = h0 - jitter;
    karte.RechtsMax = r0 + nx * a + jitter;
    karte.HochMax = h0 + ny * a + jitter;
    auto& s = karte.Strecken;
    for (int k = 0; k <= ny; ++k)
        for (int i = 0; i <= nx; ++i) {
            if (i < nx) s.push_back({vr[v(i, k)], vh[v(i, k)], vr[v(i + 1, k)], vh[v(i + 1, k)]});
            if (k < ny) s.push_back({vr[v(i, k)], vh[v(i, k)], vr[v(i, k + 1)], vh[v(i, k + 1)]});
        }
    for (int k = 0; k < ny; ++k)
        for (int i = 0; i < nx; ++i) {
            const double mr = r0 + i * a + a / 2, mh = h0 + k * a + a / 2;
            if ((i * 7 + k * 13) % 10 == 0) {
                // A building of 2 m x 2 m in the middle of the parcel.
                const double q[5][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
                for (int e = 0; e < 4; ++e)
                    s.push_back({mr + q[e][0], mh + q[e][1], mr + q[e + 1][0], mh + q[e + 1][1]});
                ++karte.Inseln;
            } else if ((i * 3 + k * 5) % 17 == 0) {
                // A line from the parcel's corner two metres towards its middle.
                const double cr = vr[v(i, k)], ch = vh[v(i, k)];
                const double l = std::hypot(mr - cr, mh - ch);
                s.push_back({cr, ch, cr + 2 * (mr - cr) / l, ch + 2 * (mh - ch) / l});
                ++karte.Fliegende;
            }
        }
    return karte;
}

// The segments inserted in mode Art into a new segment array over punkte.
inline std::unique_ptr<TVektorArray> LadeStrecken(const TParzellenKarte& karte, TPunktArray& punkte,
                                                  std::int8_t Art, double Toleranz = 0.001) {
    auto vektoren =
        std::make_unique<TVektorArray>(sizeof(TVektorArrayVektor), 1000, Toleranz, Art != 0);
    vektoren->SetPunktArray(&punkte);
    for (const auto& s : karte.Strecken)
        vektoren->VektorEinbauenRechtsHoch(s.r1, s.h1, s.r2, s.h2, 0, Art);
    return vektoren;
}

// ---------------------------------------------------------------- GEOS

inline void GeosMeldung(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fputc('\n', stderr);
}

// One GEOS context for the life of the object.
class TGeos {
public:
    TGeos() : FCtx(GEOS_init_r()) {
        GEOSContext_setNoticeHandler_r(FCtx, GeosMeldung);
        GEOSContext_setErrorHandler_r(FCtx, GeosMeldung);
    }
    ~TGeos() { GEOS_finish_r(FCtx); }
    TGeos(const TGeos&) = delete;
    TGeos& operator=(const TGeos&) = delete;
    GEOSContextHandle_t operator*() const { return FCtx; }

    GEOSGeometry* Linie(const TStrecke& s) const {
        GEOSCoordSequence* cs = GEOSCoordSeq_create_r(FCtx, 2, 2);
        GEOSCoordSeq_setXY_r(FCtx, cs, 0, s.r1, s.h1);
        GEOSCoordSeq_setXY_r(FCtx, cs, 1, s.r2, s.h2);
        return GEOSGeom_createLineString_r(FCtx, cs);
    }
    GEOSGeometry* Punkt(double r, double h) const {
        return GEOSGeom_createPointFromXY_r(FCtx, r, h);
    }

    // The faces GEOS's polygonizer builds from the segments; the caller destroys the
    // returned collection.
    GEOSGeometry* Polygonisiere(const TParzellenKarte& karte) const {
        std::vector<GEOSGeometry*> linien;
        linien.reserve(karte.Strecken.size());
        for (const auto& s : karte.Strecken) linien.push_back(Linie(s));
        GEOSGeometry* ergebnis =
            GEOSPolygonize_r(FCtx, linien.data(), static_cast<unsigned>(linien.size()));
        for (auto* l : linien) GEOSGeom_destroy_r(FCtx, l);
        return ergebnis;
    }

    // The segments as one multi-line, noded by GEOS; the caller destroys the result.
    GEOSGeometry* Knote(const TParzellenKarte& karte) const {
        std::vector<GEOSGeometry*> linien;
        linien.reserve(karte.Strecken.size());
        for (const auto& s : karte.Strecken) linien.push_back(Linie(s));
        GEOSGeometry* multi = GEOSGeom_createCollection_r(FCtx, GEOS_MULTILINESTRING, linien.data(),
                                                          static_cast<unsigned>(linien.size()));
        GEOSGeometry* ergebnis = GEOSNode_r(FCtx, multi);
        GEOSGeom_destroy_r(FCtx, multi);
        return ergebnis;
    }

private:
    GEOSContextHandle_t FCtx;
};

// Point location over prepared polygons in an STR tree: the index of the polygon of
// the collection that contains the point, or -1.
class TGeosSuche {
public:
    TGeosSuche(const TGeos& geos, const GEOSGeometry* polygone)
        : FGeos(geos), FBaum(GEOSSTRtree_create_r(*geos, 10)) {
        const int n = GEOSGetNumGeometries_r(*geos, polygone);
        FEintraege.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            auto& e = FEintraege[static_cast<std::size_t>(i)];
            e.Index = i;
            e.Geometrie = GEOSGetGeometryN_r(*geos, polygone, i);
            e.Vorbereitet = GEOSPrepare_r(*geos, e.Geometrie);
            GEOSSTRtree_insert_r(*geos, FBaum, e.Geometrie, &e);
        }
    }
    ~TGeosSuche() {
        for (auto& e : FEintraege) GEOSPreparedGeom_destroy_r(*FGeos, e.Vorbereitet);
        GEOSSTRtree_destroy_r(*FGeos, FBaum);
    }
    TGeosSuche(const TGeosSuche&) = delete;
    TGeosSuche& operator=(const TGeosSuche&) = delete;

    int Suche(double r, double h) {
        GEOSGeometry* p = FGeos.Punkt(r, h);
        FPunkt = p;
        FTreffer = -1;
        GEOSSTRtree_query_r(*FGeos, FBaum, p, &TGeosSuche::Besuche, this);
        GEOSGeom_destroy_r(*FGeos, p);
        return FTreffer;
    }

private:
    struct Eintrag {
        int Index;
        const GEOSGeometry* Geometrie;
        const GEOSPreparedGeometry* Vorbereitet;
    };
    static void Besuche(void* item, void* userdata) {
        auto* self = static_cast<TGeosSuche*>(userdata);
        const auto* e = static_cast<const Eintrag*>(item);
        if (self->FTreffer < 0 &&
            GEOSPreparedContains_r(*self->FGeos, e->Vorbereitet, self->FPunkt) == 1)
            self->FTreffer = e->Index;
    }

    const TGeos& FGeos;
    GEOSSTRtree* FBaum;
    std::vector<Eintrag> FEintraege;
    const GEOSGeometry* FPunkt = nullptr;
    int FTreffer = -1;
};

} // namespace kv::geostest
