#include "geometry/ComLoaderStruktur.h"

#include "geometry/Geometrie.h"
#include "host/Geometry.h"
#include "platform/base/ScopeGuard.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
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
    TIndexArgumente() : FVorrat(Vorrat()) {}
    // The argument for index i, valid until the next call.
    const ole::Variant& operator()(std::int32_t i) {
        if (i >= 1 && i <= cIndexVorrat) [[likely]]
            return FVorrat[i - 1];
        return Einzeln(i);
    }

private:
    static const ole::Variant* Vorrat() {
        static const std::vector<ole::Variant> v = [] {
            std::vector<ole::Variant> w;
            w.reserve(cIndexVorrat);
            for (std::int32_t k = 1; k <= cIndexVorrat; ++k) w.emplace_back(k);
            return w;
        }();
        return v.data();
    }
    // Beyond the prepared ones; the variant is made only for a list that long.
    [[gnu::noinline]] const ole::Variant& Einzeln(std::int32_t i) { return FEinzeln.emplace(i); }

    const ole::Variant* FVorrat;
    std::optional<ole::Variant> FEinzeln;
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

// A rectangle widened vertex by vertex in the order the host delivers them, as the
// point store widens its own: a coordinate that is no number is passed over, a
// rectangle that holds one keeps it, and of equal values (0 and -0) the first stays.
struct TMBR {
    double RechtsMin, HochMin, RechtsMax, HochMax;

    void Setze(double Rechts, double Hoch) {
        RechtsMin = RechtsMax = Rechts;
        HochMin = HochMax = Hoch;
    }
    void Erweitere(double Rechts, double Hoch) {
        RechtsMin = std::min(RechtsMin, Rechts);
        HochMin = std::min(HochMin, Hoch);
        RechtsMax = std::max(RechtsMax, Rechts);
        HochMax = std::max(HochMax, Hoch);
    }
    // The same as widening by every vertex that went into r, where r began empty.
    void Erweitere(const TMBR& r) {
        RechtsMin = std::min(RechtsMin, r.RechtsMin);
        HochMin = std::min(HochMin, r.HochMin);
        RechtsMax = std::max(RechtsMax, r.RechtsMax);
        HochMax = std::max(HochMax, r.HochMax);
    }
    // Holds no vertex: widening by it changes nothing, the first number widening it
    // takes its place.
    static constexpr TMBR Leer() {
        constexpr double u = std::numeric_limits<double>::infinity();
        return {u, u, -u, -u};
    }
};

// The loader behind BerechneGeometrieMBR. The extent is the first ring's
// rectangle, which NeuerPunkt widens by every vertex as the host delivers it,
// before any snapping; only geometries without a ring fall back to the extent
// of their points. So the extent needs neither the snapping point store nor the
// ring areas and orientations computed from it, nor a polygon array: this loader
// keeps the first finished ring's rectangle and records the extent of the
// vertices itself, as the point store would (the first vertex sets it, every
// later one widens it). A hole before any ring fails with the index error, as
// chaining it in an empty polygon array does.
class TMBRLoader : public TComLoaderStruktur {
public:
    TMBRLoader() : TComLoaderStruktur(nullptr) {}

    // Back to the state of a loader just made, for the next geometry (a kept loader
    // may have been left halfway by a failing host call).
    void Beginne() {
        FPoly = TPolyArrayPoly{};
        FLetzterPunkt = -1;
        FPunktTab = nullptr;
        FSegmentZaehler = 0;
        FIsHole = false;
        FIsComposite = false;
        FCanLine = false;
        FHatRing = false;
        FHatPunkt = false;
    }

    // What the base does without a point array (widen the ring's rectangle, answer
    // -1), and the extent of all vertices beside it.
    int NeuerPunkt(double& Rechts, double& Hoch, double, double) override {
        Nimm({Rechts, Hoch, Rechts, Hoch}, Rechts, Hoch);
        return -1;
    }

    // The host calls of the base's point list, vertex by vertex in the same order,
    // and what its steps come to here: NeuerPunkt answers -1 for every vertex, so
    // every vertex maps to the same "point" and only the first one enters the ring
    // (which sets the ring's rectangle, unless it continues a composite). Both
    // rectangles are widened by the list's own one once it is read: the same as
    // vertex by vertex, as TMBR widens, and no rectangles to keep across the calls
    // to the host. A failing call leaves them as they were, which nobody reads then.
    void LadePunkte(host::DGMPoints& Punkte) override {
        const std::int32_t n = Anzahl(Punkte);
        ole::ComPtr<host::DGMPoint> p;
        TIndexArgumente Index;
        const auto Ecke = [&](std::int32_t i) {
            PruefeFehler(Punkte.Item(Index(i), p), "Item");
            return LiesKoordinaten(*p);
        };
        if (n >= 1) {
            const TQuellPunkt Erste = Ecke(1);
            TMBR Liste = TMBR::Leer();
            Liste.Erweitere(Erste.X, Erste.Y);
            for (std::int32_t i = 2; i <= n; ++i) {
                const TQuellPunkt q = Ecke(i);
                Liste.Erweitere(q.X, q.Y);
            }
            if (!IstFolgeSegment()) SetzeRechteck(Erste.X, Erste.Y);
            Nimm(Liste, Erste.X, Erste.Y);
        }
        ole::ClearErrorInfo();
    }

    // The rings' point table entries serve only areas and orientations, which need the
    // point array this loader does not keep.
    void NeuerPunktTabEintrag(std::int32_t, std::int32_t, double) override {}

    void PolyFertig() override {
        if (FHatRing) return;
        FHatRing = true;
        FErsterRing = RingRechteck();
    }

    void HaengeLochAn() override {
        if (!FHatRing) IndexFehler();
    }

    bool FHatRing = false;
    TMBR FErsterRing{};
    bool FHatPunkt = false;
    TMBR FPunkte{};

private:
    TMBR RingRechteck() const {
        return {FPoly.RechtsMin, FPoly.HochMin, FPoly.RechtsMax, FPoly.HochMax};
    }
    // The vertices' rectangle and the ring's, widened by r, whose first vertex is
    // (Rechts, Hoch): the first vertex of all sets the vertices' rectangle.
    void Nimm(const TMBR& r, double Rechts, double Hoch) {
        if (!FHatPunkt) {
            FHatPunkt = true;
            FPunkte.Setze(Rechts, Hoch);
        }
        FPunkte.Erweitere(r);
        TMBR Ring = RingRechteck();
        Ring.Erweitere(r);
        FPoly.RechtsMin = Ring.RechtsMin;
        FPoly.HochMin = Ring.HochMin;
        FPoly.RechtsMax = Ring.RechtsMax;
        FPoly.HochMax = Ring.HochMax;
    }
};

// The loader of the extent computations, one per thread, made at the thread's first
// call and kept (so a call constructs and destroys no component): it holds nothing
// allocated, so it is never destroyed, and its end reaches no window backend from a
// thread that is not the backend's. A call that finds it in use (a host call that
// comes back here) makes a loader of its own.
struct TMBRLoaderSpeicher {
    TMBRLoader* Loader = nullptr;
    bool Belegt = false;
    alignas(TMBRLoader) unsigned char Platz[sizeof(TMBRLoader)] = {};
};
thread_local TMBRLoaderSpeicher tMBRLoader;

class TMBRLoaderVorrat {
public:
    TMBRLoaderVorrat() {
        TMBRLoaderSpeicher& s = tMBRLoader;
        if (!s.Belegt) {
            if (s.Loader == nullptr) s.Loader = new (s.Platz) TMBRLoader;
            s.Belegt = true;
            FBelegt = &s.Belegt;
            FLoader = s.Loader;
        } else {
            FLoader = &FEigener.emplace();
        }
        FLoader->Beginne();
    }
    ~TMBRLoaderVorrat() {
        if (FBelegt != nullptr) *FBelegt = false;
    }
    TMBRLoaderVorrat(const TMBRLoaderVorrat&) = delete;
    TMBRLoaderVorrat& operator=(const TMBRLoaderVorrat&) = delete;
    TMBRLoader& operator*() const { return *FLoader; }

private:
    bool* FBelegt = nullptr;
    TMBRLoader* FLoader;
    std::optional<TMBRLoader> FEigener;
};

} // namespace

bool BerechneGeometrieMBR(const ole::Dispatch& oGeometry, double& RechtsMin, double& HochMin,
                          double& RechtsMax, double& HochMax) {
    TMBRLoaderVorrat Vorrat;
    TMBRLoader& Loader = *Vorrat;
    Loader.Load(oGeometry, 1);
    const TMBR* Ergebnis = Loader.FHatRing    ? &Loader.FErsterRing
                           : Loader.FHatPunkt ? &Loader.FPunkte
                                              : nullptr;
    if (Ergebnis == nullptr) return false;
    RechtsMin = Ergebnis->RechtsMin;
    HochMin = Ergebnis->HochMin;
    RechtsMax = Ergebnis->RechtsMax;
    HochMax = Ergebnis->HochMax;
    return true;
}

} // namespace kv
