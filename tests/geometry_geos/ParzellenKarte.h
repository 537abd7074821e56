/*
 * Loads the segments of a generated parcel map into the engine's segment array and wraps the
 * reentrant GEOS C API so the same segments can be turned into faces on the GEOS side.
 * LadeStrecken builds a new TVektorArray over the caller's point array and inserts every segment
 * in one mode. TGeos owns one GEOS context, sends its notices and errors to stderr, and builds
 * lines, points, polygonized faces and noded multi-lines from the segments. TGeosSuche puts the
 * polygons of a GEOS collection into an STR tree, each with a prepared geometry, and answers point
 * queries with the polygon's index. It keeps a reference to the TGeos and pointers into the
 * collection, so both must outlive it.
 */
#pragma once
// Generated parcel maps (tests/geometry/KartenGenerator.h) loaded into the engine,
// and GEOS on the same segments, for the comparisons with GEOS in tests and benchmarks.
#include "geometry/PolyArray.h"
#include "geometry/PunktArray.h"
#include "geometry/VektorArray.h"
#include "tests/geometry/KartenGenerator.h"

#include <geos_c.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace kv::geostest {

// The segments inserted in mode Art into a new segment array over punkte.
inline std::unique_ptr<TVektorArray> LadeStrecken(const std::vector<TStrecke>& strecken,
                                                  TPunktArray& punkte, std::int8_t Art,
                                                  double Toleranz = 0.001) {
    // The fourth argument is only whether Art is nonzero, and the tolerance is passed on unchanged
    // (0.001 by default).
    auto vektoren =
        std::make_unique<TVektorArray>(sizeof(TVektorArrayVektor), 1000, Toleranz, Art != 0);
    vektoren->SetPunktArray(&punkte);
    // Segments go in in the order of the vector, all with the same mode Art and 0 as the fifth
    // argument.
    for (const auto& s : strecken)
        vektoren->VektorEinbauenRechtsHoch(s.r1, s.h1, s.r2, s.h2, 0, Art);
    return vektoren;
}
// Only the map's Strecken are read; the rest of the map plays no part in loading.
inline std::unique_ptr<TVektorArray> LadeStrecken(const TParzellenKarte& karte, TPunktArray& punkte,
                                                  std::int8_t Art, double Toleranz = 0.001) {
    return LadeStrecken(karte.Strecken, punkte, Art, Toleranz);
}

// ---------------------------------------------------------------- GEOS

inline void GeosMeldung(const char* fmt, ...) {
    // Has the variadic signature GEOS takes for its handlers: the format and its arguments are
    // forwarded to vfprintf on stderr, and a newline ends each message.
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fputc('\n', stderr);
}

// One GEOS context for the life of the object.
class TGeos {
public:
    // The context exists before the handlers are set. Notices and errors share one handler.
    TGeos() : FCtx(GEOS_init_r()) {
        GEOSContext_setNoticeHandler_r(FCtx, GeosMeldung);
        GEOSContext_setErrorHandler_r(FCtx, GeosMeldung);
    }
    // Every geometry made through this context has to be destroyed before the context is finished
    // here.
    ~TGeos() { GEOS_finish_r(FCtx); }
    // Copying is deleted because two copies would finish the same context twice.
    TGeos(const TGeos&) = delete;
    TGeos& operator=(const TGeos&) = delete;
    // Hands out the raw handle for direct GEOS calls, written as *geos.
    GEOSContextHandle_t operator*() const { return FCtx; }

    // A two-point, two-dimensional line from the segment's ends. The coordinate sequence passes to
    // the line, and the caller owns the line.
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
        // GEOSPolygonize_r does not take the input lines, so each one is destroyed here; the
        // returned faces do not depend on them.
        for (auto* l : linien) GEOSGeom_destroy_r(FCtx, l);
        return ergebnis;
    }

    // The segments as one multi-line, noded by GEOS; the caller destroys the result.
    GEOSGeometry* Knote(const TParzellenKarte& karte) const { return Knote(karte.Strecken); }
    GEOSGeometry* Knote(const std::vector<TStrecke>& strecken) const {
        std::vector<GEOSGeometry*> linien;
        linien.reserve(strecken.size());
        for (const auto& s : strecken) linien.push_back(Linie(s));
        // The collection takes ownership of the lines, so destroying multi frees them all and
        // linien is not freed one by one.
        GEOSGeometry* multi = GEOSGeom_createCollection_r(FCtx, GEOS_MULTILINESTRING, linien.data(),
                                                          static_cast<unsigned>(linien.size()));
        // GEOSNode_r splits the lines wherever they cross or touch. Its result is returned
        // unchecked.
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
    // The tree is created with node capacity 10. Each entry holds its index in the collection, the
    // borrowed polygon and a prepared copy, and the tree stores the entry's address as its item.
    TGeosSuche(const TGeos& geos, const GEOSGeometry* polygone)
        : FGeos(geos), FBaum(GEOSSTRtree_create_r(*geos, 10)) {
        const int n = GEOSGetNumGeometries_r(*geos, polygone);
        // The vector is sized once, before any entry address is given to the tree, because a later
        // resize would move the entries away from the pointers the tree holds.
        FEintraege.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            auto& e = FEintraege[static_cast<std::size_t>(i)];
            e.Index = i;
            e.Geometrie = GEOSGetGeometryN_r(*geos, polygone, i);
            e.Vorbereitet = GEOSPrepare_r(*geos, e.Geometrie);
            GEOSSTRtree_insert_r(*geos, FBaum, e.Geometrie, &e);
        }
    }
    // Only the prepared copies and the tree are freed here. The polygons belong to the collection.
    ~TGeosSuche() {
        for (auto& e : FEintraege) GEOSPreparedGeom_destroy_r(*FGeos, e.Vorbereitet);
        GEOSSTRtree_destroy_r(*FGeos, FBaum);
    }
    TGeosSuche(const TGeosSuche&) = delete;
    TGeosSuche& operator=(const TGeosSuche&) = delete;

    // Not const: each query stores the point in FPunkt for the callback and resets FTreffer to -1,
    // so a miss returns -1. The tree yields candidates by envelope, and Besuche does the exact
    // test.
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
    // GEOS calls this once for each candidate. The first entry whose prepared polygon contains the
    // point wins, and later candidates are skipped. A point on a polygon's boundary is not
    // contained, and a return other than 1 from the predicate is no hit.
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
