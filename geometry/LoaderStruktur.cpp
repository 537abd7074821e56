#include "geometry/LoaderStruktur.h"

#include "geometry/BogenSchritte.h"
#include "geometry/Geometrie.h"
#include "geometry/PolylineArray.h"
#include "geometry/VektorArray.h"
#include "platform/base/Error.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kv {

namespace {

// A table handed in for records of another size would be read past their end.
void PruefeSatzGroesse(const TArray& Tab, std::size_t Groesse) {
    if (Tab.ElementSize() != static_cast<int>(Groesse))
        throw Error("Satzgröße passt nicht zum Array!");
}

} // namespace

TLoaderStruktur::TLoaderStruktur(ui::TComponent* AOwner) : ui::TComponent(AOwner) {}

// --- hooks -----------------------------------------------------------------

int TLoaderStruktur::NeuerPunkt(double& Rechts, double& Hoch, double Z, double M) {
    FPoly.RechtsMin = std::min(FPoly.RechtsMin, Rechts);
    FPoly.HochMin = std::min(FPoly.HochMin, Hoch);
    FPoly.RechtsMax = std::max(FPoly.RechtsMax, Rechts);
    FPoly.HochMax = std::max(FPoly.HochMax, Hoch);
    if (FPunktArray == nullptr) return -1;

    TPunktArrayPunkt p{};
    p.Rechts = Rechts;
    p.Hoch = Hoch;
    p.UserFlag = FUserFlag;
    p.StrukturFlag = 0;
    p.Zaehler = 1;
    p.Z = Z;
    p.M = M;
    const int Ergebnis = FPunktArray->InsertItem(p);
    FLetzterPunkt = std::abs(Ergebnis);
    if (Ergebnis > 0) {
        FPunktArray->ErhoeheZaehler(FLetzterPunkt, 1);
        const TPunktArrayPunkt& alt = FPunktArray->Punkt(FLetzterPunkt);
        if (FCheckPunktSnap && Abstand(Rechts, Hoch, alt.Rechts, alt.Hoch) > FGrenzePunktGleich) {
            FPunktArray->SetStrukturBit(FLetzterPunkt, 0);
            FPunktArray->SetDidSnap(true);
            FPoly.GeomMod = true;
        }
        // The caller goes on with the stored position, so that everything built
        // from this vertex lies exactly on the shared point.
        Rechts = alt.Rechts;
        Hoch = alt.Hoch;
    }
    return Ergebnis;
}

void TLoaderStruktur::PolyFertig() {
    if (FPolyArray == nullptr) return;
    FPoly.UserFlag = FUserFlag;
    double d = 0;
    if (FPunktArray != nullptr && FPolyArray->PunktArray() != nullptr) {
        d = FPolyArray->BerechneFlaecheDrehung(FPoly.Anfang, FPoly.Ende, true);
        if (FCheckHole && d > 0) FPoly.LochIndex = cLochEnde;
        FPoly.Flaeche = std::fabs(d);
    }
    FPolyArray->InsertItem(FPoly);
    if (FPoly.MutterIndex >= 0) {
        TPolyArrayPoly Mutter = FPolyArray->Poly(FPoly.MutterIndex);
        Mutter.Flaeche -= FPoly.Flaeche;
        FPolyArray->SetItem(Mutter, FPoly.MutterIndex);
    }
    if (!FCheckHole && FCheckDrehung) {
        const bool Loch = FPoly.LochIndex == cLochEnde;
        if ((Loch && d < 0) || (!Loch && d > 0))
            FPolyArray->AendereDrehrichtung(FPoly.Anfang, FPoly.Ende, FPoly.HatArc);
    }
}

void TLoaderStruktur::NeuerText(const TTextEintrag& Eintrag, const std::string& Text) {
    if (FTextTab == nullptr) return;
    PruefeSatzGroesse(*FTextTab, sizeof(TTextEintrag));
    FTextTab->Insert(&Eintrag, Text);
}

void TLoaderStruktur::NeuesRaster(const void* Eintrag, const std::string& Text) {
    if (FRasterTab != nullptr) FRasterTab->Insert(Eintrag, Text);
}

void TLoaderStruktur::NeuerPunktTabEintrag(std::int32_t Pkt, std::int32_t BogenIndex, double M) {
    if (FPunktTab != nullptr) FPunktTab->Add(TPunktTabEintrag{Pkt, BogenIndex, M});
}

void TLoaderStruktur::Load() {
    throw Error("Abstrakter Fehler");
}
void TLoaderStruktur::LoadCurrentRecord(std::int32_t) {
    throw Error("Abstrakter Fehler");
}
void TLoaderStruktur::LoadKey(const std::string&) {
    throw Error("Abstrakter Fehler");
}

// --- rings and lines -------------------------------------------------------

void TLoaderStruktur::HaengeLochAn() {
    if (FPolyArray == nullptr) return;
    // Chain the new hole behind the polygon loaded last: behind the outer ring
    // itself, or behind the hole that ends its chain so far.
    const int n = FPolyArray->ArrayGr();
    TPolyArrayPoly L = FPolyArray->Poly(n);
    if (L.LochIndex == cLochEnde) {
        L.LochIndex = -(n + 1);
        FPoly.MutterIndex = L.MutterIndex;
    } else {
        L.LochIndex = n + 1;
        FPoly.MutterIndex = n;
    }
    FPolyArray->SetItem(L, n);
}

void TLoaderStruktur::BeginnePoly() {
    FLetzterPunkt = -1;
    if (FIsHole) HaengeLochAn();
    FPunktTab = FPolyArray != nullptr ? &FPolyArray->PunktTab() : nullptr;
    FPoly.Anfang = (FPunktTab != nullptr ? FPunktTab->NumItems() : 0) + 1;
    FPoly.HatArc = false;
    FPoly.GeomMod = false;
    FPoly.Flaeche = 0;
    if (FIsHole) {
        FPoly.LochIndex = cLochEnde;
    } else {
        FPoly.LochIndex = 0;
        FPoly.MutterIndex = -1;
    }
}

void TLoaderStruktur::SchliesseRing() {
    if (FPunktArray == nullptr || FPunktTab == nullptr) return;
    const int Letzter = FPunktTab->NumItems();
    if (Letzter - FPoly.Anfang < 1) return;
    const std::int32_t Erster = FPunktTab->Item<TPunktTabEintrag>(FPoly.Anfang).Pkt;
    const std::int32_t Vorher = FPunktTab->Item<TPunktTabEintrag>(Letzter).Pkt;
    if (Erster == Vorher) return;
    // Deliberately a ring delivered open is closed here: its own data leaves it open,
    // but an open ring has no area and no inside, and every later step (faces, areas,
    // point in polygon) expects the closing vertex.
    // As if the source had repeated its first vertex: the closing vertex counts on
    // the first point, which BeendePoly then corrects like any closing vertex.
    FPunktArray->ErhoeheZaehler(Erster, 1);
    FLetzterPunkt = Erster;
    NeuerPunktTabEintrag(Erster, 0, 0);
    VerbindePunkte(Vorher, Erster, 0, true);
}

void TLoaderStruktur::BeendePoly() {
    SchliesseRing();
    FPoly.Ende = FPunktTab != nullptr ? FPunktTab->NumItems() : 0;
    PolyFertig();
    // The closing vertex repeats the first point, whose counter went up twice.
    if (FPunktArray != nullptr && FLetzterPunkt > 0)
        FPunktArray->ErhoeheZaehler(FLetzterPunkt, 255);
}

void TLoaderStruktur::BeginnePolyline() {
    if (FIsComposite) return;
    FPunktTab = PolylinePunktTab();
    FPoly.Anfang = (FPunktTab != nullptr ? FPunktTab->NumItems() : 0) + 1;
    FPoly.HatArc = false;
    FPoly.GeomMod = false;
    FPoly.LochIndex = cLochPolyline;
}

void TLoaderStruktur::BeendePolyline() {
    if (FPunktTab != nullptr) FPoly.Ende = FPunktTab->NumItems();
    if (!FIsComposite) PolylineFertig();
}

void TLoaderStruktur::SetzeRechteck(double Rechts, double Hoch) {
    FPoly.RechtsMin = FPoly.RechtsMax = Rechts;
    FPoly.HochMin = FPoly.HochMax = Hoch;
}

void TLoaderStruktur::VerbindePunkte(std::int32_t Von, std::int32_t Nach, std::int32_t BogenIndex,
                                     bool Suchen) {
    if (FVektorArray == nullptr) return;
    const std::int32_t Gefunden = Suchen ? SucheVektor(Von, Nach) : -1;
    if (Gefunden > 0)
        VektorErneutBenutzt(Gefunden);
    else
        NeuerVektor(Von, Nach, BogenIndex);
}

// --- arcs ------------------------------------------------------------------

void TLoaderStruktur::LadeBogen(const TBogenTabEintrag& Bogen, TQuellPunkt S, TQuellPunkt E) {
    BeginnePolyline();

    const double r = Bogen.Radius;
    const bool Geschlossen = S.X == E.X && S.Y == E.Y;
    double a0 = Winkel(Bogen.MittelRechts, Bogen.MittelHoch, S.X, S.Y);
    const double a1 = Winkel(Bogen.MittelRechts, Bogen.MittelHoch, E.X, E.Y);
    // Deliberately a closed arc (start = end) is stroked as the full circle: read
    // literally its sweep would be 0 and a circular parcel would collapse to a point.
    const double Sweep = BogenSweep(a0, a1, Bogen.Richtung, Geschlossen);
    // Counted before anything is stored, so that an arc refused leaves no trace.
    const int n = BogenSchritte(Sweep, r, FToleranzBogen, "LadeBogen");
    std::int32_t b = 0;
    if (!Geschlossen && r > FToleranzBogen && FBogenTab != nullptr) {
        FBogenTab->Add(Bogen);
        b = FBogenTab->NumItems();
    }

    std::int32_t k = std::abs(NeuerPunkt(S.X, S.Y, S.Z, 0));
    // The end point is registered before the stroke; its index is taken again at the end.
    NeuerPunkt(E.X, E.Y, E.Z, 0);
    if (IstFolgeSegment()) {
        // The previous member ended where this arc starts: its last vertex starts the arc.
        if (FPunktTab != nullptr && FPunktTab->NumItems() > 0)
            FPunktTab->ItemRef<TPunktTabEintrag>(FPunktTab->NumItems()).BogenIndex = b;
    } else {
        SetzeRechteck(S.X, S.Y);
        NeuerPunktTabEintrag(k, b, 0);
    }

    double Schritt = Sweep / (n + 1);
    if (Bogen.Richtung < 0) Schritt = -Schritt;
    for (int j = 1; j <= n; ++j) {
        a0 += Schritt;
        double dx = 0, dy = 0;
        PolarZuXY(a0, r, dx, dy);
        double Rechts = Bogen.MittelRechts + dx, Hoch = Bogen.MittelHoch + dy;
        const std::int32_t k2 = std::abs(NeuerPunkt(Rechts, Hoch, S.Z, 0));
        if (k2 != k) {
            VerbindePunkte(k, k2, b, true);
            NeuerPunktTabEintrag(k2, b, 0);
        }
        k = k2;
    }
    const std::int32_t k2 = std::abs(NeuerPunkt(E.X, E.Y, E.Z, 0));
    if (k2 != k) {
        VerbindePunkte(k, k2, b, true);
        NeuerPunktTabEintrag(k2, 0, 0);
    }

    if (b != 0) FPoly.HatArc = true;
    BeendePolyline();
}

// --- polyline and segment arrays ---------------------------------------------

TArray* TLoaderStruktur::PolylinePunktTab() const {
    return FPolylineArray != nullptr ? &FPolylineArray->PunktTab() : nullptr;
}

std::int32_t TLoaderStruktur::SucheVektor(std::int32_t Von, std::int32_t Nach) const {
    const std::int32_t Gefunden = FVektorArray->SucheUnd(Nach, Von);
    return Gefunden > 0 ? Gefunden : FVektorArray->SucheUnd(Von, Nach);
}

void TLoaderStruktur::NeuerVektor(std::int32_t Pkt1, std::int32_t Pkt2, std::int32_t BogenIndex) {
    if (FVektorArray == nullptr) return;
    TVektorArrayVektor v{};
    v.Pkt1 = Pkt1;
    v.Pkt2 = Pkt2;
    v.BogenIndex = BogenIndex;
    v.StrukturFlag = 0;
    v.Zaehler = 1;
    v.UserFlag = FUserFlag;
    if (FVektorEinfuegeArt == 0)
        FVektorArray->InsertVektor(v);
    else
        FVektorArray->VektorEinbauen(v, static_cast<std::int8_t>(FVektorEinfuegeArt));
}

void TLoaderStruktur::VektorErneutBenutzt(std::int32_t Index) {
    if (FVektorArray == nullptr) return;
    auto& v = FVektorArray->VektorRef(Index);
    v.Zaehler = static_cast<std::uint8_t>(v.Zaehler + 1);
}

void TLoaderStruktur::PolylineFertig() {
    if (FPolylineArray == nullptr) return;
    TPolylineArrayPolyline p{};
    p.Anfang = FPoly.Anfang;
    p.Ende = FPoly.Ende;
    p.Links = -1;
    p.Rechts = -1;
    p.RechtsMin = FPoly.RechtsMin;
    p.HochMin = FPoly.HochMin;
    p.RechtsMax = FPoly.RechtsMax;
    p.HochMax = FPoly.HochMax;
    p.Laenge = FPolylineArray->BerechneSegmentLaenge(FPoly.Anfang, FPoly.Ende);
    p.HatArc = FPoly.HatArc;
    p.GeomMod = FPoly.GeomMod;
    p.UserFlag = FUserFlag;
    FPolylineArray->InsertItem(p);
}

void TLoaderStruktur::NeuerOrientedPoint(const TOrientedPointEintrag& Eintrag) {
    if (FOrientedPointTab != nullptr) FOrientedPointTab->Add(Eintrag);
    if (FVektorArray != nullptr)
        FVektorArray->PunktEinbauen(Eintrag.Pkt, static_cast<std::int8_t>(FVektorEinfuegeArt));
}

} // namespace kv
