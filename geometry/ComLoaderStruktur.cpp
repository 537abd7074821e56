#include "geometry/ComLoaderStruktur.h"

#include "geometry/Geometrie.h"
#include "host/Geometry.h"
#include "platform/base/ScopeGuard.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

namespace {

using TQuellPunkt = TLoaderStruktur::TQuellPunkt;

// Out of line, so that the calls made per vertex carry nothing of the error path.
[[gnu::noinline, gnu::cold]] void Fehlgeschlagen(ole::HRESULT hr, const char* Member) {
    ole::Check(hr, Member);
}

// A failed call becomes the host's automation error; a success leaves the
// thread's error info alone (for calls between two that clear it).
inline void PruefeFehler(ole::HRESULT hr, const char* Member) {
    if (ole::Failed(hr)) [[unlikely]]
        Fehlgeschlagen(hr, Member);
}

// ole::Check for calls made once per vertex: the member name becomes a text only
// when the call failed.
inline void Pruefe(ole::HRESULT hr, const char* Member) {
    PruefeFehler(hr, Member);
    ole::ClearErrorInfo();
}

// One property of a host interface; a failure becomes the host's automation error.
// An object property that delivers nothing fails where it is first used.
template <class I, class T> T Wert(I& Objekt, ole::HRESULT (I::*Get)(T&), const char* Member) {
    T v{};
    Pruefe((Objekt.*Get)(v), Member);
    return v;
}

// The three coordinates of a host point, leaving the error info to the caller: a list
// of vertices clears it once at its end instead of after every call.
[[gnu::always_inline]] inline TQuellPunkt LiesKoordinaten(host::DGMPoint& Punkt) {
    TQuellPunkt q;
    PruefeFehler(Punkt.get_X(q.X), "X");
    PruefeFehler(Punkt.get_Y(q.Y), "Y");
    PruefeFehler(Punkt.get_Z(q.Z), "Z");
    return q;
}

TQuellPunkt LiesPunkt(const ole::ComPtr<host::DGMPoint>& p) {
    const TQuellPunkt q = LiesKoordinaten(*p);
    ole::ClearErrorInfo();
    return q;
}

template <class I> std::int32_t Anzahl(I& Collection) {
    return Wert(Collection, &I::get_Count, "Count");
}

// The index arguments 1..cIndexVorrat, made once: a list of vertices passes one per
// vertex, and a variant is not free to make and destroy.
constexpr std::int32_t cIndexVorrat = 4096;

class TIndexArgumente {
public:
    TIndexArgumente() {
        static const std::vector<ole::Variant> Vorrat = [] {
            std::vector<ole::Variant> v;
            v.reserve(cIndexVorrat);
            for (std::int32_t k = 1; k <= cIndexVorrat; ++k) v.emplace_back(k);
            return v;
        }();
        FVorrat = Vorrat.data();
    }
    // The argument for index i, valid until the next call.
    const ole::Variant& operator()(std::int32_t i) {
        if (i >= 1 && i <= cIndexVorrat) [[likely]]
            return FVorrat[i - 1];
        FEinzeln = ole::Variant(i);
        return FEinzeln;
    }

private:
    const ole::Variant* FVorrat;
    ole::Variant FEinzeln;
};

template <class I> ole::Dispatch Mitglied(I& Collection, std::int32_t i) {
    ole::ComPtr<ole::IDispatch> m;
    Pruefe(Collection.Item(ole::Variant(i), m), "Item");
    return ole::Dispatch(m);
}

} // namespace

void TComLoaderStruktur::Load(const ole::Dispatch& oGeometry, std::int32_t UserFlag) {
    FUserFlag = UserFlag;
    LadeGeometrie(oGeometry);
}

void TComLoaderStruktur::LadeGeometrie(const ole::Dispatch& g) {
    struct TTyp {
        std::string_view Name;
        void (TComLoaderStruktur::*Laden)(const ole::Dispatch&);
        bool NurMitLinie; // line-type geometries are loaded only with CanLine
    };
    static constexpr TTyp Typen[] = {
        {"PolygonGeometry", &TComLoaderStruktur::LadePolygon, false},
        {"RectangleGeometry", &TComLoaderStruktur::LadeRechteck, false},
        {"CompositePolygonGeometry", &TComLoaderStruktur::LadeCompositePolygon, false},
        {"BoundaryGeometry", &TComLoaderStruktur::LadeBoundary, false},
        {"GeometryCollection", &TComLoaderStruktur::LadeCollection, false},
        {"LineGeometry", &TComLoaderStruktur::LadeLinie, true},
        {"PolylineGeometry", &TComLoaderStruktur::LadePolyline, true},
        {"ArcGeometry", &TComLoaderStruktur::LadeArc, true},
        {"CompositePolylineGeometry", &TComLoaderStruktur::LadeCompositePolyline, true},
        {"PointGeometry", &TComLoaderStruktur::LadePunktGeometrie, false},
        {"OrientedPointGeometry", &TComLoaderStruktur::LadeOrientedPoint, false},
        {"TextPointGeometry", &TComLoaderStruktur::LadeTextPoint, false},
    };
    const ole::Variant TypWert = g.Get("Type");
    const std::string& Typ = TypWert.Text();
    for (const TTyp& t : Typen) {
        if (Typ != t.Name) continue;
        if (t.NurMitLinie && !FCanLine) return;
        (this->*t.Laden)(g);
        return;
    }
}

void TComLoaderStruktur::LadePunkte(host::DGMPoints& Punkte) {
    const std::int32_t n = Anzahl(Punkte);
    std::int32_t Vorher = 0;
    bool VorherAlt = false;
    // One variable for every vertex: the host may refill the point it holds.
    ole::ComPtr<host::DGMPoint> p;
    TIndexArgumente Index;
    for (std::int32_t i = 1; i <= n; ++i) {
        PruefeFehler(Punkte.Item(Index(i), p), "Item");
        const TQuellPunkt q = LiesKoordinaten(*p);
        double Rechts = q.X, Hoch = q.Y;
        const int Ergebnis = NeuerPunkt(Rechts, Hoch, q.Z, 0);
        const std::int32_t k = std::abs(Ergebnis);
        const bool Alt = Ergebnis > 0;
        if (i == 1) {
            if (!IstFolgeSegment()) {
                SetzeRechteck(q.X, q.Y);
                NeuerPunktTabEintrag(k, 0, 0);
            }
        } else if (k != Vorher) {
            NeuerPunktTabEintrag(k, 0, 0);
            // Only an edge between two points stored before can exist already.
            VerbindePunkte(Vorher, k, 0, Alt && VorherAlt);
        }
        Vorher = k;
        VorherAlt = Alt;
    }
    // Once for the whole list: its successful calls leave no error info behind that a
    // later failure could be mistaken for.
    ole::ClearErrorInfo();
}

void TComLoaderStruktur::LadePolygon(const ole::Dispatch& g) {
    auto Polygon = g.As<host::DGMPolygonGeometry>();
    BeginnePoly();
    LadePunkte(*Wert(*Polygon, &host::DGMPolygonGeometry::get_Points, "Points"));
    BeendePoly();
}

void TComLoaderStruktur::LadePolyline(const ole::Dispatch& g) {
    auto Polyline = g.As<host::DGMPolylineGeometry>();
    BeginnePolyline();
    LadePunkte(*Wert(*Polyline, &host::DGMPolylineGeometry::get_Points, "Points"));
    BeendePolyline();
}

void TComLoaderStruktur::LadeLinie(const ole::Dispatch& g) {
    auto Linie = g.As<host::DGMLineGeometry>();
    BeginnePolyline();
    const TQuellPunkt S = LiesPunkt(Wert(*Linie, &host::DGMLineGeometry::get_Start, "Start"));
    double Rechts = S.X, Hoch = S.Y;
    const std::int32_t k1 = std::abs(NeuerPunkt(Rechts, Hoch, S.Z, 0));
    if (!IstFolgeSegment()) {
        SetzeRechteck(S.X, S.Y);
        NeuerPunktTabEintrag(k1, 0, 0);
    }
    TQuellPunkt E = LiesPunkt(Wert(*Linie, &host::DGMLineGeometry::get_End, "End"));
    const std::int32_t k2 = std::abs(NeuerPunkt(E.X, E.Y, E.Z, 0));
    if (k2 != k1) {
        NeuerPunktTabEintrag(k2, 0, 0);
        VerbindePunkte(k1, k2, 0, true);
    }
    BeendePolyline();
}

void TComLoaderStruktur::LadeRechteck(const ole::Dispatch& g) {
    auto Rechteck = g.As<host::DGMRectangleGeometry>();
    BeginnePoly();
    const TQuellPunkt o =
        LiesPunkt(Wert(*Rechteck, &host::DGMRectangleGeometry::get_Origin, "Origin"));
    const double w = Wert(*Rechteck, &host::DGMRectangleGeometry::get_Width, "Width");
    const double h = Wert(*Rechteck, &host::DGMRectangleGeometry::get_Height, "Height");
    const double Drehung = Wert(*Rechteck, &host::DGMRectangleGeometry::get_Rotation, "Rotation");
    const double Ecken[5][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}};
    std::int32_t Vorher = 0;
    for (int i = 0; i < 5; ++i) {
        double dx = 0, dy = 0;
        DreheVektor(Ecken[i][0], Ecken[i][1], Drehung, dx, dy);
        const double EckeRechts = o.X + dx, EckeHoch = o.Y + dy;
        double Rechts = EckeRechts, Hoch = EckeHoch;
        const std::int32_t k = std::abs(NeuerPunkt(Rechts, Hoch, 0, 0));
        NeuerPunktTabEintrag(k, 0, 0);
        if (i == 0)
            SetzeRechteck(EckeRechts, EckeHoch);
        else if (k != Vorher)
            VerbindePunkte(Vorher, k, 0, true);
        Vorher = k;
    }
    BeendePoly();
}

void TComLoaderStruktur::LadeBoundary(const ole::Dispatch& g) {
    auto Boundary = g.As<host::DGMBoundaryGeometry>();
    LadeGeometrie(
        ole::Dispatch(Wert(*Boundary, &host::DGMBoundaryGeometry::get_Exterior, "Exterior")));
    if (!FCanHole) return;
    auto Loecher = Wert(*Boundary, &host::DGMBoundaryGeometry::get_Holes, "Holes");
    Vorlaeufig<bool> Loch(FIsHole, true);
    const std::int32_t n = Anzahl(*Loecher);
    for (std::int32_t i = 1; i <= n; ++i) LadeGeometrie(Mitglied(*Loecher, i));
}

template <class I> void TComLoaderStruktur::LadeMitglieder(I& Composite) {
    FSegmentZaehler = 1;
    const std::int32_t n = Anzahl(Composite);
    for (std::int32_t i = 1; i <= n; ++i) {
        LadeGeometrie(Mitglied(Composite, i));
        ++FSegmentZaehler;
    }
}

void TComLoaderStruktur::LadeCompositePolygon(const ole::Dispatch& g) {
    auto Composite = g.As<host::DGMCompositePolygonGeometry>();
    BeginnePoly();
    Vorlaeufig<bool> Zusammengesetzt(FIsComposite, true);
    // Its members are lines and arcs, loaded as parts of the ring whatever CanLine says.
    Vorlaeufig<bool> Linien(FCanLine, true);
    LadeMitglieder(*Composite);
    BeendePoly();
}

void TComLoaderStruktur::LadeCompositePolyline(const ole::Dispatch& g) {
    auto Composite = g.As<host::DGMCompositePolylineGeometry>();
    BeginnePolyline();
    {
        Vorlaeufig<bool> Zusammengesetzt(FIsComposite, true);
        LadeMitglieder(*Composite);
    }
    BeendePolyline();
}

void TComLoaderStruktur::LadeCollection(const ole::Dispatch& g) {
    auto Collection = g.As<host::DGMGeometryCollection>();
    const std::int32_t n = Anzahl(*Collection);
    for (std::int32_t i = 1; i <= n; ++i) LadeGeometrie(Mitglied(*Collection, i));
}

void TComLoaderStruktur::LadeArc(const ole::Dispatch& g) {
    auto Arc = g.As<host::DGMArcGeometry>();
    const TQuellPunkt S = LiesPunkt(Wert(*Arc, &host::DGMArcGeometry::get_Start, "Start"));
    const TQuellPunkt E = LiesPunkt(Wert(*Arc, &host::DGMArcGeometry::get_End, "End"));
    const double r = Wert(*Arc, &host::DGMArcGeometry::get_Radius, "Radius");
    auto Mitte = Wert(*Arc, &host::DGMArcGeometry::get_Center, "Center");
    const double MitteX = Wert(*Mitte, &host::DGMPoint::get_X, "X");
    const double MitteY = Wert(*Mitte, &host::DGMPoint::get_Y, "Y");
    const bool GroesserPi = Wert(*Arc, &host::DGMArcGeometry::get_IsLarge, "IsLarge");
    auto Normale = Wert(*Arc, &host::DGMArcGeometry::get_Normal, "Normal");
    const double K = Wert(*Normale, &host::DGMVector::get_K, "K");

    TBogenTabEintrag Bogen{};
    Bogen.Radius = r;
    Bogen.MittelRechts = MitteX;
    Bogen.MittelHoch = MitteY;
    Bogen.GroesserPi = GroesserPi;
    Bogen.Bearbeitet = false;
    Bogen.Richtung = K < 0 ? -1 : 1;
    LadeBogen(Bogen, S, E);
}

void TComLoaderStruktur::LadePunktGeometrie(const ole::Dispatch& g) {
    auto Punkt = g.As<host::DGMPointGeometry>();
    TQuellPunkt o = LiesPunkt(Wert(*Punkt, &host::DGMPointGeometry::get_Origin, "Origin"));
    const std::int32_t k = std::abs(NeuerPunkt(o.X, o.Y, o.Z, 0));
    NeuerOrientedPoint(TOrientedPointEintrag{k, FUserFlag, 0});
}

void TComLoaderStruktur::LadeOrientedPoint(const ole::Dispatch& g) {
    auto Punkt = g.As<host::DGMOrientedPointGeometry>();
    TQuellPunkt o = LiesPunkt(Wert(*Punkt, &host::DGMOrientedPointGeometry::get_Origin, "Origin"));
    const std::int32_t k = std::abs(NeuerPunkt(o.X, o.Y, o.Z, 0));
    auto Richtung = Wert(*Punkt, &host::DGMOrientedPointGeometry::get_Orientation, "Orientation");
    const double I = Wert(*Richtung, &host::DGMVector::get_I, "I");
    const double J = Wert(*Richtung, &host::DGMVector::get_J, "J");
    NeuerOrientedPoint(TOrientedPointEintrag{k, FUserFlag, Winkel(0, 0, I, J)});
}

void TComLoaderStruktur::LadeTextPoint(const ole::Dispatch& g) {
    auto Text = g.As<host::DGMTextPointGeometry>();
    const TQuellPunkt o = LiesPunkt(Wert(*Text, &host::DGMTextPointGeometry::get_Origin, "Origin"));
    double Rechts = o.X, Hoch = o.Y;
    const std::int32_t k = std::abs(NeuerPunkt(Rechts, Hoch, o.Z, 0));
    TTextEintrag Eintrag{};
    Eintrag.Pkt = k;
    Eintrag.UserFlag = FUserFlag;
    Eintrag.Rechts = o.X;
    Eintrag.Hoch = o.Y;
    Eintrag.Drehung = Wert(*Text, &host::DGMTextPointGeometry::get_Rotation, "Rotation");
    Eintrag.Frei1 = 0;
    Eintrag.Frei2 = 0;
    Eintrag.Alignment = Wert(*Text, &host::DGMTextPointGeometry::get_Alignment, "Alignment");
    Eintrag.Format = Wert(*Text, &host::DGMTextPointGeometry::get_Format, "Format");
    NeuerText(Eintrag, Wert(*Text, &host::DGMTextPointGeometry::get_Text, "Text"));
}

namespace {

// The loader behind BerechneGeometrieMBR. The extent is the first ring's
// rectangle, which NeuerPunkt widens by every vertex as the host delivers it,
// before any snapping; only geometries without a ring fall back to the extent
// of their points. So the extent needs neither the snapping point store nor the
// ring areas and orientations computed from it (nor the rings' point table):
// this loader keeps no point array and records the extent of the vertices
// itself, as the point store would (the first vertex sets it, every later one
// widens it).
class TMBRLoader : public TComLoaderStruktur {
public:
    TMBRLoader() : TComLoaderStruktur(nullptr) {}

    // What the base does without a point array (widen the ring's rectangle, answer
    // -1), and the extent of all vertices beside it.
    int NeuerPunkt(double& Rechts, double& Hoch, double, double) override {
        Erweitere(Rechts, Hoch);
        return -1;
    }

    // The host calls of the base's point list, vertex by vertex in the same order,
    // and what its steps come to here: NeuerPunkt answers -1 for every vertex, so
    // every vertex maps to the same "point" and only the first one enters the ring
    // (which sets the ring's rectangle, unless it continues a composite).
    void LadePunkte(host::DGMPoints& Punkte) override {
        const std::int32_t n = Anzahl(Punkte);
        ole::ComPtr<host::DGMPoint> p;
        TIndexArgumente Index;
        for (std::int32_t i = 1; i <= n; ++i) {
            PruefeFehler(Punkte.Item(Index(i), p), "Item");
            const TQuellPunkt q = LiesKoordinaten(*p);
            Erweitere(q.X, q.Y);
            if (i == 1 && !IstFolgeSegment()) SetzeRechteck(q.X, q.Y);
        }
        ole::ClearErrorInfo();
    }

    // The rings' point table entries serve only areas and orientations, which need the
    // point array this loader does not keep.
    void NeuerPunktTabEintrag(std::int32_t, std::int32_t, double) override {}

    bool FHatPunkt = false;
    double FRechtsMin = 0, FHochMin = 0, FRechtsMax = 0, FHochMax = 0;

private:
    void Erweitere(double Rechts, double Hoch) {
        if (!FHatPunkt) {
            FHatPunkt = true;
            FRechtsMin = FRechtsMax = Rechts;
            FHochMin = FHochMax = Hoch;
        }
        FRechtsMin = std::min(FRechtsMin, Rechts);
        FHochMin = std::min(FHochMin, Hoch);
        FRechtsMax = std::max(FRechtsMax, Rechts);
        FHochMax = std::max(FHochMax, Hoch);
        FPoly.RechtsMin = std::min(FPoly.RechtsMin, Rechts);
        FPoly.HochMin = std::min(FPoly.HochMin, Hoch);
        FPoly.RechtsMax = std::max(FPoly.RechtsMax, Rechts);
        FPoly.HochMax = std::max(FPoly.HochMax, Hoch);
    }
};

// The polygon array of the extent computations, kept between them (one per thread) so
// that a call allocates nothing: only the rings' records go into it (no point array, no
// vertex table entries, no easting index, as nothing is searched). A call that finds its
// thread's array in use (a host call that comes back here) takes a fresh one.
class TMBRPolys {
public:
    TMBRPolys() {
        struct TVorrat {
            TPolyArray Polys{sizeof(TPolyArrayPoly), 10};
            bool Belegt = false;
        };
        thread_local TVorrat Vorrat;
        if (!Vorrat.Belegt) {
            Vorrat.Belegt = true;
            FBelegt = &Vorrat.Belegt;
            FPolys = &Vorrat.Polys;
        } else {
            FEigene = std::make_unique<TPolyArray>(sizeof(TPolyArrayPoly), 10);
            FPolys = FEigene.get();
        }
        FPolys->Clear();
        FPolys->SetSpatialIndex(false);
    }
    ~TMBRPolys() {
        if (FBelegt != nullptr) *FBelegt = false;
    }
    TMBRPolys(const TMBRPolys&) = delete;
    TMBRPolys& operator=(const TMBRPolys&) = delete;
    TPolyArray& operator*() const { return *FPolys; }

private:
    bool* FBelegt = nullptr;
    std::unique_ptr<TPolyArray> FEigene;
    TPolyArray* FPolys;
};

} // namespace

bool BerechneGeometrieMBR(const ole::Dispatch& oGeometry, double& RechtsMin, double& HochMin,
                          double& RechtsMax, double& HochMax) {
    // Nothing outlives the call but the kept polygon array, emptied again on every path,
    // also when the host fails.
    TMBRLoader Loader;
    TMBRPolys Speicher;
    TPolyArray& Polys = *Speicher;
    Loader.SetPolyArray(&Polys);
    Loader.Load(oGeometry, 1);
    if (Polys.ArrayGr() >= 1) {
        const TPolyArrayPoly& p = Polys.Poly(1);
        RechtsMin = p.RechtsMin;
        HochMin = p.HochMin;
        RechtsMax = p.RechtsMax;
        HochMax = p.HochMax;
        return true;
    }
    if (Loader.FHatPunkt) {
        RechtsMin = Loader.FRechtsMin;
        HochMin = Loader.FHochMin;
        RechtsMax = Loader.FRechtsMax;
        HochMax = Loader.FHochMax;
        return true;
    }
    return false;
}

} // namespace kv
