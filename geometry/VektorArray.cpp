#include "geometry/VektorArray.h"

#include "geometry/BogenSchritte.h"
#include "geometry/Geometrie.h"
#include "platform/base/Error.h"
#include "platform/base/ScopeGuard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

namespace kv {

namespace {

// The point indexes keep (segment, point) pairs in a TRechtsIndex keyed by the
// point number: its exact search probes like the integer search of a sorted
// TArray, so positions and orders are the same, while insertions stay cheap.
TRechtsIndexEintrag PunktEintrag(std::int32_t Vektor, std::int32_t Pkt) {
    return TRechtsIndexEintrag{Vektor, static_cast<double>(Pkt), 0};
}

// Entries of idx with key k, in index order.
void Lauf(const TRechtsIndex& idx, double k, std::vector<TRechtsIndexEintrag>& ziel) {
    ziel.clear();
    const int n = idx.SucheDouble(false, k);
    if (n < 0) return;
    idx.Lauf(n, -1, false, k, 0, ziel);
    std::reverse(ziel.begin(), ziel.end());
    idx.Lauf(n + 1, 1, false, k, 0, ziel);
}

// Position of the entry (k, Index), 0 if absent.
int Position(const TRechtsIndex& idx, double k, std::int32_t Index) {
    const int n = idx.SucheDouble(false, k);
    if (n < 0) return 0;
    for (int p = n; p >= 1; --p) {
        const auto e = idx.GetItem(p);
        if (e.Rechts != k) break;
        if (e.Index == Index) return p;
    }
    for (int p = n + 1; p <= idx.NumItems(); ++p) {
        const auto e = idx.GetItem(p);
        if (e.Rechts != k) break;
        if (e.Index == Index) return p;
    }
    return 0;
}

void Verschiebe(TRechtsIndex& idx, double alt, double neu, std::int32_t Index) {
    const int p = Position(idx, alt, Index);
    if (p == 0) return;
    idx.DeleteItem(p);
    idx.InsertAtIndex(TRechtsIndexEintrag{Index, neu, 0}, std::abs(idx.SucheDouble(false, neu)));
}

bool Ueberlappt(const TVektorArrayVektor& v, double rMin, double rMax, double hMin, double hMax) {
    return v.RechtsMin <= rMax && v.RechtsMax >= rMin && v.HochMin <= hMax && v.HochMax >= hMin;
}

// Whether the directions from P to A and from P to B differ by more than 90 and
// less than 270 degrees: P lies between A and B.
bool Zwischen(const TPunktArrayPunkt& p, const TPunktArrayPunkt& a, const TPunktArrayPunkt& b) {
    const double d = std::abs(Winkel(p.Rechts, p.Hoch, a.Rechts, a.Hoch) -
                              Winkel(p.Rechts, p.Hoch, b.Rechts, b.Hoch));
    return d > 90 && d < 270;
}

// Angle from direction von to direction nach, counter-clockwise, in [0, 360).
double Gegenuhr(double von, double nach) {
    double d = nach - von;
    while (d < 0) d += 360;
    while (d >= 360) d -= 360;
    return d;
}

} // namespace

TVektorArray::TVektorArray(int ElementSize, int BlockSize, double SnapToleranz, bool KannSchneiden)
    : TStrukturArray(ElementSize, BlockSize), FPkt1Array(BlockSize), FPkt2Array(BlockSize),
      FBogenTab(sizeof(TBogenTabEintrag), 500), FRechtsIndexArray(1000),
      FSnapToleranz(SnapToleranz), FKannSchneiden(KannSchneiden) {
    if (ElementSize != static_cast<int>(sizeof(TVektorArrayVektor)))
        throw Error("Satzgröße passt nicht zum Array!");
}

void TVektorArray::SetPunktArray(TPunktArray* a) {
    FPunktArray = a;
    if (a != nullptr) a->SetSnapToleranz(FSnapToleranz);
}

void TVektorArray::SetKannSchneiden(bool v) {
    if (!v || FKannSchneiden) return;
    SetzeMBR();
    ErzeugeMaxIndex();
}

const TPunktArrayPunkt& TVektorArray::Punkt(std::int32_t Pkt) const {
    if (FPunktArray == nullptr) throw Error("Dem Vektor-Array ist kein Punkt-Array zugewiesen!");
    return FPunktArray->Punkt(Pkt);
}

TVektorPunktEintrag TVektorArray::Pkt1Eintrag(int Pos) const {
    const auto e = FPkt1Array.GetItem(Pos);
    return {e.Index, static_cast<std::int32_t>(e.Rechts), 0};
}

TVektorPunktEintrag TVektorArray::Pkt2Eintrag(int Pos) const {
    const auto e = FPkt2Array.GetItem(Pos);
    return {e.Index, static_cast<std::int32_t>(e.Rechts), 0};
}

void TVektorArray::Clear() {
    TStrukturArray::Clear();
    FPkt1Array.Clear();
    FPkt2Array.Clear();
    FBogenTab.Clear();
    FRechtsIndexArray.Clear();
    FBereichErgebnisArrayGr = 0;
    FSuBereichOffen = false;
    FLaengeMax = 0;
    FRaster = TRechteckRaster();
}

void TVektorArray::Rechteck(TVektorArrayVektor& v) const {
    const auto& a = Punkt(v.Pkt1);
    const auto& b = Punkt(v.Pkt2);
    v.RechtsMin = std::min(a.Rechts, b.Rechts);
    v.RechtsMax = std::max(a.Rechts, b.Rechts);
    v.HochMin = std::min(a.Hoch, b.Hoch);
    v.HochMax = std::max(a.Hoch, b.Hoch);
}

void TVektorArray::SetzeMBR() {
    for (int i = 1; i <= FArrayGr; ++i) Rechteck(VektorRef(i));
}

void TVektorArray::ErzeugeMaxIndex() {
    FRechtsIndexArray = TRechtsIndex(std::max(FArrayGr / 4, FDatenArray.BlockSize()));
    FLaengeMax = 0;
    for (int i = 1; i <= FArrayGr; ++i) {
        const auto& v = Vektor(i);
        FRechtsIndexArray.Insert(TRechtsIndexEintrag{i, v.RechtsMin, 0});
        FLaengeMax = std::max(FLaengeMax, v.RechtsMax - v.RechtsMin);
    }
    FBereichErgebnisArrayGr = 0;
    FRechtsIndexArray.Sortiere(true);
    FKannSchneiden = true;
    FRaster = TRechteckRaster();
}

// ---------------------------------------------------------------- grid behind SucheBereich

namespace {
// A segment over more cells goes to the grid's long list.
constexpr long long cMaxZellenVektor = 256;
} // namespace

bool TVektorArray::RasterBereich(double RechtsMin, double RechtsMax, double HochMin, double HochMax) {
    if (!FRaster.Aktiv()) {
        if (FArrayGr < 64) return false;
        // Cells of about twice the mean segment extent.
        double summe = 0;
        for (int i = 1; i <= FArrayGr; ++i) {
            const auto& v = Vektor(i);
            const double e = std::max(v.RechtsMax - v.RechtsMin, v.HochMax - v.HochMin);
            if (std::isfinite(e)) summe += e;
        }
        const double zelle = std::max(2 * summe / FArrayGr, 1e-6);
        FRaster = TRechteckRaster(zelle, zelle, cMaxZellenVektor);
        for (int i = 1; i <= FArrayGr; ++i) FRaster.Einfuegen(i, RechteckVon(Vektor(i)));
    }
    FMarke.resize(static_cast<std::size_t>(FArrayGr) + 1, 0);
    ++FAbfrage;
    FTreffer.clear();
    auto pruefe = [&](int i) {
        if (FMarke[static_cast<std::size_t>(i)] == FAbfrage) return;
        FMarke[static_cast<std::size_t>(i)] = FAbfrage;
        const auto& v = Vektor(i);
        if (Ueberlappt(v, RechtsMin, RechtsMax, HochMin, HochMax))
            FTreffer.emplace_back(Position(FRechtsIndexArray, v.RechtsMin, i), i);
    };
    if (!FRaster.Bereich({RechtsMin, HochMin, RechtsMax, HochMax}, pruefe))
        return false; // a large rectangle: the index scan is as good
    // Overlapping segments all lie in the key range of the scan; its order is the
    // order of their index positions.
    std::sort(FTreffer.begin(), FTreffer.end());
    for (const auto& t : FTreffer) NeuesBereichErgebnis(t.second);
    return true;
}

void TVektorArray::NeuesBereichErgebnis(std::int32_t Index) {
    // Same reuse scheme as the result list: the storage is kept between searches.
    ++FBereichErgebnisArrayGr;
    if (static_cast<int>(FBereichErgebnisArray.size()) < FBereichErgebnisArrayGr)
        FBereichErgebnisArray.push_back(Index);
    else
        FBereichErgebnisArray[static_cast<std::size_t>(FBereichErgebnisArrayGr - 1)] = Index;
}

void TVektorArray::InsertItem(const TVektorArrayVektor& s) {
    ++FArrayGr;
    FDatenArray.InsertAtIndex(&s, FArrayGr);
    if (FArrayGr == 1) {
        FRechtsMin = s.RechtsMin;
        FHochMin = s.HochMin;
        FRechtsMax = s.RechtsMax;
        FHochMax = s.HochMax;
    }
    ErweitereMBR(s.RechtsMin, s.HochMin, s.RechtsMax, s.HochMax);
    FPkt1Array.InsertAtIndex(PunktEintrag(FArrayGr, s.Pkt1),
                             std::abs(FPkt1Array.SucheDouble(false, s.Pkt1)));
    FPkt2Array.InsertAtIndex(PunktEintrag(FArrayGr, s.Pkt2),
                             std::abs(FPkt2Array.SucheDouble(false, s.Pkt2)));
    if (!FKannSchneiden) return;
    FLaengeMax = std::max(FLaengeMax, s.RechtsMax - s.RechtsMin);
    FRechtsIndexArray.InsertAtIndex(TRechtsIndexEintrag{FArrayGr, s.RechtsMin, 0},
                                    std::abs(FRechtsIndexArray.SucheDouble(false, s.RechtsMin)));
    if (FRaster.Aktiv()) FRaster.Einfuegen(FArrayGr, RechteckVon(s));
    if (FSuBereichOffen && Ueberlappt(s, FSuRechtsMin, FSuRechtsMax, FSuHochMin, FSuHochMax))
        NeuesBereichErgebnis(FArrayGr);
}

void TVektorArray::SetItem(const TVektorArrayVektor& s, int Index) {
    const TVektorArrayVektor alt = Vektor(Index);
    ErweitereMBR(s.RechtsMin, s.HochMin, s.RechtsMax, s.HochMax);
    if (alt.Pkt1 != s.Pkt1) Verschiebe(FPkt1Array, alt.Pkt1, s.Pkt1, Index);
    if (alt.Pkt2 != s.Pkt2) Verschiebe(FPkt2Array, alt.Pkt2, s.Pkt2, Index);
    if (FKannSchneiden && (alt.RechtsMin != s.RechtsMin || alt.RechtsMax != s.RechtsMax)) {
        if (alt.RechtsMin != s.RechtsMin) Verschiebe(FRechtsIndexArray, alt.RechtsMin, s.RechtsMin, Index);
        FLaengeMax = std::max(FLaengeMax, s.RechtsMax - s.RechtsMin);
    }
    if (FKannSchneiden && FRaster.Aktiv() &&
        (alt.RechtsMin != s.RechtsMin || alt.RechtsMax != s.RechtsMax || alt.HochMin != s.HochMin ||
         alt.HochMax != s.HochMax)) {
        FRaster.Entfernen(Index, RechteckVon(alt));
        FRaster.Einfuegen(Index, RechteckVon(s));
    }
    VektorRef(Index) = s;
}

void TVektorArray::InsertVektor(TVektorArrayVektor Daten) {
    Rechteck(Daten);
    InsertItem(Daten);
}

void TVektorArray::SetVektor(TVektorArrayVektor Daten, int Index) {
    Rechteck(Daten);
    SetItem(Daten, Index);
}

// ---------------------------------------------------------------- searches

void TVektorArray::Nachbarn(std::int32_t Pkt, bool NurStruktur, std::vector<int>& ziel) const {
    ziel.clear();
    for (const TRechtsIndex* idx : {&FPkt1Array, &FPkt2Array}) {
        Lauf(*idx, Pkt, FLauf);
        for (const auto& e : FLauf)
            if (!NurStruktur || Vektor(e.Index).StrukturFlag >= 0) ziel.push_back(e.Index);
    }
}

void TVektorArray::SucheOder(std::int32_t PktIndex) {
    Nachbarn(PktIndex, false, FNachbarn);
    LoescheErgebnisArray();
    for (int v : FNachbarn) InsertErgebnisItem(v);
}

void TVektorArray::SucheOderStruktur(std::int32_t PktIndex) {
    Nachbarn(PktIndex, true, FNachbarn);
    LoescheErgebnisArray();
    for (int v : FNachbarn) InsertErgebnisItem(v);
}

int TVektorArray::SucheUnd(std::int32_t PktIndex1, std::int32_t PktIndex2) const {
    Lauf(FPkt1Array, PktIndex1, FLauf);
    for (const auto& e : FLauf)
        if (Vektor(e.Index).Pkt2 == PktIndex2) return e.Index;
    return -1;
}

int TVektorArray::VorhandenerVektor(std::int32_t Pkt1, std::int32_t Pkt2) const {
    const int v = SucheUnd(Pkt1, Pkt2);
    return v > 0 ? v : SucheUnd(Pkt2, Pkt1);
}

void TVektorArray::SuchePolyVektoren(std::int32_t PolyIndex) {
    LoescheErgebnisArray();
    for (int i = 1; i <= FArrayGr; ++i) {
        const auto& v = Vektor(i);
        if (v.StrukturFlag >= 0 && (v.Links == PolyIndex || v.Rechts == PolyIndex))
            InsertErgebnisItem(i);
    }
}

namespace {

// Removes the entries failing Behalten from the first Anzahl of liste, closing the
// gaps (entries beyond Anzahl move up as well); returns the number removed.
template <class Behalten>
int Filtere(TArray& liste, int Anzahl, const Behalten& behalten) {
    int entfernt = 0;
    for (int pos = 1; pos <= Anzahl - entfernt;) {
        if (behalten(liste.Get<std::int32_t>(pos))) {
            ++pos;
        } else {
            liste.DeleteItem(pos);
            ++entfernt;
        }
    }
    return entfernt;
}

} // namespace

void TVektorArray::FilterErgebnisMengeUserFlagGroesser(std::int32_t Wert) {
    const int n = Filtere(FErgebnisArray, FErgebnisArrayGr,
                          [&](std::int32_t v) { return Vektor(v).UserFlag > Wert; });
    FErgebnisArrayGr -= n;
    FErgebnisArrayMax -= n;
}

void TVektorArray::FilterErgebnisMengeUserFlagKleiner(std::int32_t Wert) {
    const int n = Filtere(FErgebnisArray, FErgebnisArrayGr,
                          [&](std::int32_t v) { return Vektor(v).UserFlag < Wert; });
    FErgebnisArrayGr -= n;
    FErgebnisArrayMax -= n;
}

void TVektorArray::SucheBereich(double RechtsMin, double RechtsMax, double HochMin, double HochMax) {
    FBereichErgebnisArrayGr = 0;
    if (!FKannSchneiden) {
        FSuBereichOffen = false;
        return;
    }
    FSuBereichOffen = true;
    FSuRechtsMin = RechtsMin;
    FSuRechtsMax = RechtsMax;
    FSuHochMin = HochMin;
    FSuHochMax = HochMax;
    if (RasterBereich(RechtsMin, RechtsMax, HochMin, HochMax)) return;
    // No segment is wider than FLaengeMax, so none starting west of k0 reaches the rectangle.
    const double k0 = RechtsMin - FLaengeMax - 2 * FSnapToleranz;
    const double k1 = RechtsMax + 2 * FSnapToleranz;
    int pos = FRechtsIndexArray.SucheDouble(false, k0);
    if (pos < 0) {
        pos = -pos;
    } else {
        while (pos > 1 && FRechtsIndexArray.GetItem(pos - 1).Rechts == k0) --pos;
    }
    for (; pos <= FRechtsIndexArray.NumItems(); ++pos) {
        const auto e = FRechtsIndexArray.GetItem(pos);
        if (e.Rechts > k1) break;
        if (Ueberlappt(Vektor(e.Index), RechtsMin, RechtsMax, HochMin, HochMax))
            NeuesBereichErgebnis(e.Index);
    }
}

std::int32_t TVektorArray::GetErgebnisItemSucheBereich(int pos) const {
    if (pos <= 0 || pos > FBereichErgebnisArrayGr) return 0;
    return FBereichErgebnisArray[static_cast<std::size_t>(pos - 1)];
}

double TVektorArray::Laenge(int Index) const {
    const auto& v = Vektor(Index);
    const auto& a = Punkt(v.Pkt1);
    const auto& b = Punkt(v.Pkt2);
    return Abstand(a.Rechts, a.Hoch, b.Rechts, b.Hoch);
}

// ---------------------------------------------------------------- insertion

void TVektorArray::VektorEinbauen(TVektorArrayVektor V, std::int8_t cArt) {
    if (!FKannSchneiden) cArt = 0;
    if (V.Pkt1 == V.Pkt2) return;
    int vorhanden = VorhandenerVektor(V.Pkt1, V.Pkt2);
    if (vorhanden > 0) {
        ++VektorRef(vorhanden).Zaehler;
        FDidSnap = true;
        return;
    }
    bool nochmals = false;
    if (cArt != 0) {
        Rechteck(V);
        SucheBereich(V.RechtsMin - FSnapToleranz, V.RechtsMax + FSnapToleranz,
                     V.HochMin - FSnapToleranz, V.HochMax + FSnapToleranz);
    }
    if (cArt >= 2 && !FNurSchneiden) PunktZuLinie(V, cArt, nochmals);
    if (cArt == 3 && !LinieZuPunkt(V, cArt)) return;
    if (cArt != 0 && !Verschneiden(V, cArt)) return;
    if (nochmals) {
        if (V.Pkt1 == V.Pkt2) return;
        vorhanden = VorhandenerVektor(V.Pkt1, V.Pkt2);
        if (vorhanden > 0) {
            ++VektorRef(vorhanden).Zaehler;
            return;
        }
    }
    InsertVektor(V);
}

void TVektorArray::VektorEinbauenPkt(std::int32_t Pkt1, std::int32_t Pkt2, std::int32_t BogenIndex,
                                     std::int8_t cArt) {
    TVektorArrayVektor v{};
    v.Pkt1 = Pkt1;
    v.Pkt2 = Pkt2;
    v.BogenIndex = BogenIndex;
    v.StrukturFlag = 3;
    v.Zaehler = 1;
    v.UserFlag = FUserFlag;
    VektorEinbauen(v, cArt);
}

std::int32_t TVektorArray::NeuerPunkt(double Rechts, double Hoch) {
    if (FPunktArray == nullptr) throw Error("Dem Vektor-Array ist kein Punkt-Array zugewiesen!");
    TPunktArrayPunkt p{};
    p.Rechts = Rechts;
    p.Hoch = Hoch;
    p.UserFlag = FUserFlag;
    p.Zaehler = 1;
    const int k = FPunktArray->InsertItem(p);
    if (k > 0) FDidSnap = true;
    return std::abs(k);
}

void TVektorArray::VektorEinbauenRechtsHoch(double Rechts1, double Hoch1, double Rechts2,
                                            double Hoch2, std::int32_t BogenIndex, std::int8_t cArt) {
    const std::int32_t k1 = NeuerPunkt(Rechts1, Hoch1);
    const std::int32_t k2 = NeuerPunkt(Rechts2, Hoch2);
    VektorEinbauenPkt(k1, k2, BogenIndex, cArt);
}

void TVektorArray::VektorEinbauenGMOracleBogen(double Rechts1, double Hoch1, double Rechts2,
                                               double Hoch2, double Radius, bool GreaterThanPi,
                                               std::int8_t Normal3, std::int8_t cArt) {
    double mr = 0, mh = 0;
    if (FSnapToleranz / 2 >= Radius ||
        BogenMittelpunkt(Rechts1, Hoch1, Rechts2, Hoch2, Radius, 5 * FSnapToleranz, GreaterThanPi,
                         Normal3, mr, mh) == 0) {
        VektorEinbauenRechtsHoch(Rechts1, Hoch1, Rechts2, Hoch2, 0, cArt);
        return;
    }
    // Stroked like the loader strokes arcs, with the snap tolerance as chord tolerance.
    double a0 = Winkel(mr, mh, Rechts1, Hoch1);
    const double sweep = BogenSweep(a0, Winkel(mr, mh, Rechts2, Hoch2), Normal3, false);
    const int n = BogenSchritte(sweep, Radius, FSnapToleranz, "VektorEinbauenGMOracleBogen");
    FBogenTab.Add(TBogenTabEintrag{Radius, mr, mh, GreaterThanPi, false, Normal3});
    const std::int32_t b = FBogenTab.NumItems();
    double schritt = sweep / (n + 1);
    if (Normal3 < 0) schritt = -schritt;
    std::int32_t k = NeuerPunkt(Rechts1, Hoch1);
    for (int j = 1; j <= n; ++j) {
        a0 += schritt;
        double dx = 0, dy = 0;
        PolarZuXY(a0, Radius, dx, dy);
        const std::int32_t k2 = NeuerPunkt(mr + dx, mh + dy);
        VektorEinbauenPkt(k, k2, b, cArt);
        k = k2;
    }
    VektorEinbauenPkt(k, NeuerPunkt(Rechts2, Hoch2), b, cArt);
}

void TVektorArray::Teile(int s, std::int32_t k) {
    TVektorArrayVektor teil1 = Vektor(s), teil2 = Vektor(s);
    teil1.Pkt2 = k;
    teil2.Pkt1 = k;
    SetVektor(teil1, s);
    InsertVektor(teil2);
}

void TVektorArray::BaueTeileEin(const TVektorArrayVektor& V, std::int32_t k, std::int8_t cArt) {
    TVektorArrayVektor teil = V;
    teil.Pkt2 = k;
    VektorEinbauen(teil, cArt);
    teil = V;
    teil.Pkt1 = k;
    VektorEinbauen(teil, cArt);
}

void TVektorArray::PunktEinbauen(std::int32_t Pkt, std::int8_t cArt) {
    if (cArt < 2 || !FKannSchneiden) return;
    const auto& p = Punkt(Pkt);
    SucheBereich(p.Rechts - FSnapToleranz, p.Rechts + FSnapToleranz, p.Hoch - FSnapToleranz,
                 p.Hoch + FSnapToleranz);
    bool nochmals = false;
    DoPunktZuLinie(Pkt, nochmals);
}

void TVektorArray::DoPunktZuLinie(std::int32_t Pkt, bool& bNochmalsPruefen) {
    Nachbarn(Pkt, false, FNachbarn);
    if (!FNachbarn.empty()) return;
    for (int pos = 1; pos <= FBereichErgebnisArrayGr; ++pos) {
        const int s = GetErgebnisItemSucheBereich(pos);
        const TVektorArrayVektor S = Vektor(s);
        const TPunktArrayPunkt p = Punkt(Pkt);
        const TPunktArrayPunkt& q1 = Punkt(S.Pkt1);
        const TPunktArrayPunkt& q2 = Punkt(S.Pkt2);
        if (AbstandPunktLinie(p.Rechts, p.Hoch, q1.Rechts, q1.Hoch, q2.Rechts, q2.Hoch) > FSnapToleranz ||
            !Zwischen(p, q1, q2))
            continue;
        // The foot point: the line meets the perpendicular through P.
        const double dr = q2.Rechts - q1.Rechts, dh = q2.Hoch - q1.Hoch;
        double fr, fh;
        if (!SchnittGerade(q1.Rechts, q1.Hoch, dr, dh, p.Rechts, p.Hoch, -dh, dr, fr, fh)) continue;
        TPunktArrayPunkt neu = p;
        neu.Rechts = fr;
        neu.Hoch = fh;
        neu.StrukturFlag = SetzeBit(neu.StrukturFlag, cBitAufLinie);
        neu.Zaehler = static_cast<std::uint8_t>(neu.Zaehler + S.Zaehler);
        FPunktArray->SetItem(neu, Pkt);
        Teile(s, Pkt);
        bNochmalsPruefen = true;
        FDidSnap = true;
        return;
    }
}

void TVektorArray::PunktZuLinie(TVektorArrayVektor& VektorNeu, std::int8_t, bool& bNochmalsPruefen) {
    DoPunktZuLinie(VektorNeu.Pkt1, bNochmalsPruefen);
    DoPunktZuLinie(VektorNeu.Pkt2, bNochmalsPruefen);
}

bool TVektorArray::LinieZuPunkt(const TVektorArrayVektor& VektorNeu, std::int8_t cArt) {
    const std::int32_t p1 = VektorNeu.Pkt1, p2 = VektorNeu.Pkt2;
    for (int pos = 1; pos <= FBereichErgebnisArrayGr; ++pos) {
        const TVektorArrayVektor S = Vektor(GetErgebnisItemSucheBereich(pos));
        for (const std::int32_t q : {S.Pkt1, S.Pkt2}) {
            if (q == p1 || q == p2) continue;
            const TPunktArrayPunkt& Q = Punkt(q);
            const TPunktArrayPunkt& A = Punkt(p1);
            const TPunktArrayPunkt& B = Punkt(p2);
            if (AbstandPunktLinie(Q.Rechts, Q.Hoch, A.Rechts, A.Hoch, B.Rechts, B.Hoch) >
                    FSnapToleranz / 2 ||
                !Zwischen(Q, A, B))
                continue;
            FDidSnap = true;
            FPunktArray->ErhoeheZaehler(q, 1);
            FPunktArray->SetStrukturBit(q, cBitGeteilt);
            BaueTeileEin(VektorNeu, q, cArt);
            return false;
        }
    }
    return true;
}

bool TVektorArray::Verschneiden(const TVektorArrayVektor& VektorNeu, std::int8_t cArt) {
    const std::int32_t p1 = VektorNeu.Pkt1, p2 = VektorNeu.Pkt2;
    for (int pos = 1; pos <= FBereichErgebnisArrayGr; ++pos) {
        const int s = GetErgebnisItemSucheBereich(pos);
        const TVektorArrayVektor S = Vektor(s);
        if (S.Pkt1 == p1 || S.Pkt1 == p2 || S.Pkt2 == p1 || S.Pkt2 == p2) continue;
        const TPunktArrayPunkt A = Punkt(p1), B = Punkt(p2);
        const TPunktArrayPunkt& Q1 = Punkt(S.Pkt1);
        const TPunktArrayPunkt& Q2 = Punkt(S.Pkt2);
        const double o1 = KreuzProdukt(A.Rechts, A.Hoch, B.Rechts, B.Hoch, Q1.Rechts, Q1.Hoch);
        const double o2 = KreuzProdukt(A.Rechts, A.Hoch, B.Rechts, B.Hoch, Q2.Rechts, Q2.Hoch);
        if (!(o1 * o2 < 0)) continue;
        const double o3 = KreuzProdukt(Q1.Rechts, Q1.Hoch, Q2.Rechts, Q2.Hoch, A.Rechts, A.Hoch);
        const double o4 = KreuzProdukt(Q1.Rechts, Q1.Hoch, Q2.Rechts, Q2.Hoch, B.Rechts, B.Hoch);
        if (!(o3 * o4 < 0)) continue;
        double xr, xh;
        if (!SchnittGerade(A.Rechts, A.Hoch, B.Rechts - A.Rechts, B.Hoch - A.Hoch, Q1.Rechts,
                           Q1.Hoch, Q2.Rechts - Q1.Rechts, Q2.Hoch - Q1.Hoch, xr, xh))
            continue;
        TPunktArrayPunkt x = A;
        x.Rechts = xr;
        x.Hoch = xh;
        x.Zaehler = static_cast<std::uint8_t>(x.Zaehler + S.Zaehler);
        x.StrukturFlag = SetzeBit(x.StrukturFlag, cBitSchnitt);
        std::int32_t k;
        {
            // The crossing must become a point of its own, however close others lie.
            const double toleranz = FPunktArray->SnapToleranz();
            ScopeExit zurueck([&] { FPunktArray->SetSnapToleranz(toleranz); });
            FPunktArray->SetSnapToleranz(0);
            k = std::abs(FPunktArray->InsertItem(x));
        }
        // A crossing that rounds onto an end point would make a segment of length 0.
        if (k == S.Pkt1 || k == S.Pkt2 || k == p1 || k == p2) continue;
        FDidSnap = true;
        Teile(s, k);
        Vorlaeufig<bool> nurSchneiden(FNurSchneiden, true);
        BaueTeileEin(VektorNeu, k, cArt);
        return false;
    }
    return true;
}

void TVektorArray::SetzeStrukturBitFuerPunkteOhneKnick(double MaxKnick, bool CheckStrukturBit) {
    if (FPunktArray == nullptr) return;
    std::vector<int> seg, weiter;
    // The end of the chain of bend-free points that starts at Von and leaves it by
    // segment s: the first point that is not such a point.
    auto anker = [&](std::int32_t von, int s) {
        std::int32_t vor = von;
        std::int32_t p = Vektor(s).Pkt1 == von ? Vektor(s).Pkt2 : Vektor(s).Pkt1;
        for (int schritte = 0; schritte < FArrayGr; ++schritte) {
            const auto& pt = Punkt(p);
            if (!IstBitGesetzt(pt.StrukturFlag, cBitOhneKnick) || pt.Zaehler >= 3) break;
            Nachbarn(p, CheckStrukturBit, weiter);
            if (weiter.size() != 2 || Vektor(weiter[0]).BogenIndex != 0 ||
                Vektor(weiter[1]).BogenIndex != 0)
                break;
            const int naechster = Vektor(weiter[0]).Pkt1 == vor || Vektor(weiter[0]).Pkt2 == vor
                                      ? weiter[1]
                                      : weiter[0];
            vor = p;
            p = Vektor(naechster).Pkt1 == p ? Vektor(naechster).Pkt2 : Vektor(naechster).Pkt1;
        }
        return p;
    };
    for (std::int32_t p = 1; p <= FPunktArray->ArrayGr(); ++p) {
        if (Punkt(p).Zaehler > 2) continue;
        Nachbarn(p, CheckStrukturBit, seg);
        if (seg.size() != 2 || Vektor(seg[0]).BogenIndex != 0 || Vektor(seg[1]).BogenIndex != 0)
            continue;
        const int s0 = seg[0], s1 = seg[1];
        const auto& a = Punkt(anker(p, s0));
        const auto& b = Punkt(anker(p, s1));
        const auto& pt = Punkt(p);
        if (AbstandPunktLinie(pt.Rechts, pt.Hoch, a.Rechts, a.Hoch, b.Rechts, b.Hoch) <= MaxKnick)
            FPunktArray->SetStrukturBit(p, cBitOhneKnick);
    }
}

// ---------------------------------------------------------------- polygon building

void TVektorArray::ResetStruktur() {
    for (int i = 1; i <= FArrayGr; ++i) {
        auto& v = VektorRef(i);
        v.Links = v.Rechts = 0;
        v.StrukturFlag = v.Pkt1 == v.Pkt2 ? -1 : 3;
    }
}

void TVektorArray::BereinigeBoegen() {
    std::vector<int> seg;
    for (int i = 1; i <= FArrayGr; ++i) {
        const std::int32_t b = Vektor(i).BogenIndex;
        if (b == 0 || FBogenTab.Item<TBogenTabEintrag>(std::abs(b)).Bearbeitet) continue;
        TBogenTabEintrag kopie = FBogenTab.Get<TBogenTabEintrag>(std::abs(b));
        kopie.Bearbeitet = true;
        FBogenTab.Add(kopie);
        const std::int32_t neu = b < 0 ? -FBogenTab.NumItems() : FBogenTab.NumItems();
        VektorRef(i).BogenIndex = neu;
        // Follow the chain through points with exactly two segments in both directions.
        std::int32_t enden[2] = {Vektor(i).Pkt1, Vektor(i).Pkt2};
        for (std::int32_t& p : enden) {
            int vorher = i;
            for (;;) {
                Nachbarn(p, true, seg);
                if (seg.size() != 2) break;
                const int s = seg[0] == vorher ? seg[1] : seg[0];
                if (Vektor(s).BogenIndex != b) break;
                VektorRef(s).BogenIndex = neu;
                p = Vektor(s).Pkt1 == p ? Vektor(s).Pkt2 : Vektor(s).Pkt1;
                vorher = s;
            }
        }
        const auto& s = Punkt(enden[0]);
        const auto& e = Punkt(enden[1]);
        const double kreuz = KreuzProdukt(kopie.MittelRechts, kopie.MittelHoch, s.Rechts, s.Hoch,
                                          e.Rechts, e.Hoch);
        FBogenTab.ItemRef<TBogenTabEintrag>(FBogenTab.NumItems()).GroesserPi =
            (kreuz < 0 && kopie.Richtung > 0) || (kreuz > 0 && kopie.Richtung < 0);
    }
}

void TVektorArray::MarkiereFliegende(std::int8_t Art) {
    if (FPunktArray == nullptr || (Art != 1 && Art != 2)) return;
    std::int32_t marke = -2;
    std::vector<int> seg;
    auto markiere = [&](int s) {
        auto& v = VektorRef(s);
        v.StrukturFlag = -1;
        v.Links = v.Rechts = marke--;
    };
    if (Art == 1) {
        // The ends as they are before marking, so that the order of the points does not matter.
        std::vector<int> lose;
        for (std::int32_t p = 1; p <= FPunktArray->ArrayGr(); ++p) {
            Nachbarn(p, true, seg);
            if (seg.size() == 1) lose.push_back(seg[0]);
        }
        for (int s : lose)
            if (Vektor(s).StrukturFlag >= 0) markiere(s);
        return;
    }
    bool geaendert = true;
    while (geaendert) {
        geaendert = false;
        for (std::int32_t p = 1; p <= FPunktArray->ArrayGr(); ++p) {
            std::int32_t q = p;
            for (;;) {
                Nachbarn(q, true, seg);
                if (seg.size() != 1) break;
                const int s = seg[0];
                markiere(s);
                geaendert = true;
                q = Vektor(s).Pkt1 == q ? Vektor(s).Pkt2 : Vektor(s).Pkt1;
            }
        }
    }
}

void TVektorArray::FuegeRingEin(const std::vector<TPunktTabEintrag>& Ring, std::int32_t LochIndex) {
    TArray& tab = FPolyArray->PunktTab();
    TPolyArrayPoly p{};
    p.Anfang = tab.NumItems() + 1;
    for (const auto& e : Ring) tab.Add(e);
    p.Ende = tab.NumItems();
    p.RechtsMin = p.HochMin = cMBRLeer;
    p.RechtsMax = p.HochMax = -cMBRLeer;
    // Shoelace relative to the first point keeps the products of grid coordinates small.
    const auto& p0 = Punkt(Ring.front().Pkt);
    double summe = 0;
    for (std::size_t i = 0; i < Ring.size(); ++i) {
        const auto& a = Punkt(Ring[i].Pkt);
        const auto& b = Punkt(Ring[(i + 1) % Ring.size()].Pkt);
        summe += (a.Rechts - p0.Rechts) * (b.Hoch - p0.Hoch) - (b.Rechts - p0.Rechts) * (a.Hoch - p0.Hoch);
        p.RechtsMin = std::min(p.RechtsMin, a.Rechts);
        p.HochMin = std::min(p.HochMin, a.Hoch);
        p.RechtsMax = std::max(p.RechtsMax, a.Rechts);
        p.HochMax = std::max(p.HochMax, a.Hoch);
        p.HatArc = p.HatArc || Ring[i].BogenIndex != 0;
    }
    const double flaeche = summe / 2;
    p.LochIndex = LochIndex != 0 ? LochIndex : (flaeche <= 0 ? 0 : cLochEnde);
    p.Flaeche = std::abs(flaeche);
    p.MutterIndex = -1;
    p.UserFlag = -1;
    FPolyArray->InsertItem(p);
}

void TVektorArray::BildeRing(int Start, std::int32_t RingNr) {
    // Takes the side of segment s that faces the ring when it is walked from point
    // von (the right side walking Pkt1 -> Pkt2, the left side the other way).
    auto nimmSeite = [&](int s, std::int32_t von, bool rechtsDesWegs) {
        auto& v = VektorRef(s);
        const bool vorwaerts = v.Pkt1 == von;
        const bool rechts = vorwaerts == rechtsDesWegs;
        if (rechts) {
            if (v.StrukturFlag != 3 && v.StrukturFlag != 2) return false;
            v.Rechts = RingNr;
            v.StrukturFlag = v.StrukturFlag == 3 ? 1 : 0;
        } else {
            if (v.StrukturFlag != 3 && v.StrukturFlag != 1) return false;
            v.Links = RingNr;
            v.StrukturFlag = v.StrukturFlag == 3 ? 2 : 0;
        }
        return true;
    };
    auto ferner = [&](int s, std::int32_t p) { return Vektor(s).Pkt1 == p ? Vektor(s).Pkt2 : Vektor(s).Pkt1; };
    auto eintrag = [&](int s, std::int32_t von) {
        const auto& v = Vektor(s);
        return TPunktTabEintrag{von, v.Pkt1 == von ? v.BogenIndex : -v.BogenIndex, 0};
    };
    // Among the segments at p other than ankunft, the one with the smallest angle from
    // the direction back to vor (counter-clockwise, or clockwise); nurFrei: only those
    // that still have a free side. 0 if none.
    auto waehle = [&](std::int32_t p, std::int32_t vor, int ankunft, bool gegenUhr, bool nurFrei) {
        const auto& pp = Punkt(p);
        const auto& pv = Punkt(vor);
        const double zurueck = Winkel(pp.Rechts, pp.Hoch, pv.Rechts, pv.Hoch);
        int beste = 0;
        double besterWinkel = 0;
        for (int s : FNachbarn) {
            if (s == ankunft || (nurFrei && Vektor(s).StrukturFlag <= 0)) continue;
            const auto& pf = Punkt(ferner(s, p));
            const double w = Winkel(pp.Rechts, pp.Hoch, pf.Rechts, pf.Hoch);
            const double d = gegenUhr ? Gegenuhr(zurueck, w) : Gegenuhr(w, zurueck);
            if (beste == 0 || d < besterWinkel) {
                beste = s;
                besterWinkel = d;
            }
        }
        return beste;
    };

    const TVektorArrayVektor erster = Vektor(Start);
    const bool vorwaerts = erster.StrukturFlag == 3 || erster.StrukturFlag == 2;
    const std::int32_t start = vorwaerts ? erster.Pkt1 : erster.Pkt2;
    nimmSeite(Start, start, true);
    std::vector<TPunktTabEintrag> ring{eintrag(Start, start)};
    std::int32_t vor = start, p = ferner(Start, start);
    int ankunft = Start;
    std::int32_t fehler = 0;
    // Every step takes one side of a segment, so the walk ends.
    for (;;) {
        Nachbarn(p, true, FNachbarn);
        int naechster = 0;
        if (p == start) {
            naechster = waehle(p, vor, ankunft, true, false);
            if (naechster == 0) break;
            const auto& v = Vektor(naechster);
            const bool frei = v.Pkt1 == p ? (v.StrukturFlag == 3 || v.StrukturFlag == 2)
                                          : (v.StrukturFlag == 3 || v.StrukturFlag == 1);
            if (!frei) break;
        } else if (FNachbarn.empty()) {
            fehler = cRingOhneFortsetzung;
        } else if (FNachbarn.size() == 1) {
            fehler = cRingSackgasse;
        } else if (FNachbarn.size() == 2) {
            naechster = FNachbarn[0] == ankunft ? FNachbarn[1] : FNachbarn[0];
        } else {
            naechster = waehle(p, vor, ankunft, true, true);
            if (naechster == 0) fehler = cRingOhneFortsetzung;
        }
        if (fehler == 0 && !nimmSeite(naechster, p, true)) fehler = cRingOhneFortsetzung;
        if (fehler != 0) {
            ring.push_back(TPunktTabEintrag{p, 0, 0});
            break;
        }
        ring.push_back(eintrag(naechster, p));
        if (Vektor(naechster).Links == RingNr && Vektor(naechster).Rechts == RingNr) {
            fehler = cRingBeidseitig;
            const std::int32_t f = ferner(naechster, p);
            ring.push_back(TPunktTabEintrag{f, 0, 0});
            break;
        }
        vor = p;
        p = ferner(naechster, p);
        ankunft = naechster;
    }
    if (fehler == 0) {
        ring.push_back(TPunktTabEintrag{start, 0, 0});
        FuegeRingEin(ring, 0);
        return;
    }
    // Complete the broken ring backwards from its start: the same rule, measured
    // clockwise, with the ring on the other hand.
    std::vector<TPunktTabEintrag> zurueck;
    vor = ferner(Start, start);
    p = start;
    ankunft = Start;
    for (int schritte = 0; schritte < 2 * FArrayGr; ++schritte) {
        Nachbarn(p, true, FNachbarn);
        if (FNachbarn.size() < 2) break;
        const int naechster = FNachbarn.size() == 2 ? (FNachbarn[0] == ankunft ? FNachbarn[1] : FNachbarn[0])
                                                    : waehle(p, vor, ankunft, false, true);
        if (naechster == 0 || !nimmSeite(naechster, p, false)) break;
        const std::int32_t f = ferner(naechster, p);
        zurueck.push_back(eintrag(naechster, f));
        if (f == start) break;
        vor = p;
        p = f;
        ankunft = naechster;
    }
    std::vector<TPunktTabEintrag> ganz(zurueck.rbegin(), zurueck.rend());
    ganz.insert(ganz.end(), ring.begin(), ring.end());
    FuegeRingEin(ganz, fehler);
    FPolyArray->SetFehler(true);
}

void TVektorArray::TeileRingeOpenGIS() {
    TArray& tab = FPolyArray->PunktTab();
    std::unordered_map<std::int32_t, int> gesehen;
    for (int i = 1; i <= FPolyArray->ArrayGr(); ++i) {
        for (;;) {
            TPolyArrayPoly p = FPolyArray->Poly(i);
            if (p.LochIndex <= cLochAusgeschlossen) break;
            gesehen.clear();
            int a = 0, b = 0;
            for (int pos = p.Anfang; pos < p.Ende && b == 0; ++pos) {
                const auto [it, neu] = gesehen.emplace(tab.Item<TPunktTabEintrag>(pos).Pkt, pos);
                if (!neu) a = it->second, b = pos;
            }
            if (b == 0) break;
            // The loop a..b stays; the rest goes round it: Anfang..a-1, b..Ende.
            std::vector<TPunktTabEintrag> rest;
            for (int pos = p.Anfang; pos < a; ++pos) rest.push_back(tab.Get<TPunktTabEintrag>(pos));
            for (int pos = b; pos <= p.Ende; ++pos) rest.push_back(tab.Get<TPunktTabEintrag>(pos));
            tab.ItemRef<TPunktTabEintrag>(b).BogenIndex = 0;
            auto neuBerechnen = [&](TPolyArrayPoly& q) {
                const double d = FPolyArray->BerechneFlaecheDrehung(q.Anfang, q.Ende, false);
                q.LochIndex = d <= 0 ? 0 : cLochEnde;
                q.MutterIndex = -1;
                q.UserFlag = -1;
                q.Flaeche = std::abs(d);
                q.HatArc = false;
                for (int pos = q.Anfang; pos <= q.Ende; ++pos)
                    q.HatArc = q.HatArc || tab.Item<TPunktTabEintrag>(pos).BogenIndex != 0;
                FPolyArray->BerechneMBR(q.Anfang, q.Ende, q.RechtsMin, q.HochMin, q.RechtsMax, q.HochMax);
            };
            p.Anfang = a;
            p.Ende = b;
            neuBerechnen(p);
            FPolyArray->SetItem(p, i);
            TPolyArrayPoly q{};
            q.Anfang = tab.NumItems() + 1;
            for (const auto& e : rest) tab.Add(e);
            q.Ende = tab.NumItems();
            neuBerechnen(q);
            FPolyArray->InsertItem(q);
        }
    }
}

void TVektorArray::BildePolygon(TPolyArray* PolyArray, bool ResetFlag, bool BereinigeBogen,
                                bool OpenGIS, std::int8_t BereinigeFliegende,
                                bool PruefeAufSchnittPunkt) {
    if (PolyArray == nullptr) return;
    FPolyArray = PolyArray;
    FPolyArray->SetSpatialIndex(false);
    if (ResetFlag) ResetStruktur();
    if (BereinigeBogen) BereinigeBoegen();
    MarkiereFliegende(BereinigeFliegende);
    FPolyArray->SetIstBereinigt(false);
    FPolyArray->SetFehler(false);
    FPolyArray->SetPunktArray(FPunktArray);
    FPolyArray->SetBogenTab(&FBogenTab);

    const int erstesNeues = FPolyArray->ArrayGr() + 1;
    std::int32_t ringNr = 0;
    // The search for the next free segment continues after the last start; a last
    // pass takes up sides left free by broken rings.
    for (int i = 1; i <= FArrayGr; ++i)
        if (Vektor(i).StrukturFlag > 0) BildeRing(i, ++ringNr);
    for (int i = 1; i <= FArrayGr; ++i)
        while (Vektor(i).StrukturFlag > 0) BildeRing(i, ++ringNr);

    if (OpenGIS) TeileRingeOpenGIS();
    if (PruefeAufSchnittPunkt) {
        for (int i = erstesNeues; i <= FPolyArray->ArrayGr(); ++i) {
            TPolyArrayPoly p = FPolyArray->Poly(i);
            double r, h;
            if (p.LochIndex > cLochAusgeschlossen && FPolyArray->InnererSchnittpunkt(i, r, h)) {
                p.LochIndex = cRingBeidseitig;
                FPolyArray->SetItem(p, i);
                FPolyArray->SetFehler(true);
            }
        }
    }
    FPolyArray->BuildSpatialIndex();

    const TArray& tab = FPolyArray->PunktTab();
    for (int i = erstesNeues; i <= FPolyArray->ArrayGr(); ++i) {
        const TPolyArrayPoly p = FPolyArray->Poly(i);
        if (p.LochIndex <= cLochAusgeschlossen || !p.HatArc) continue;
        const std::int32_t b = tab.Item<TPunktTabEintrag>(p.Anfang).BogenIndex;
        if (b != 0 && p.Ende - p.Anfang >= 2 && tab.Item<TPunktTabEintrag>(p.Ende - 1).BogenIndex == b) {
            // The ring starts inside an arc: start it where the arc starts.
            int anzahl = 0;
            while (p.Anfang + anzahl < p.Ende && tab.Item<TPunktTabEintrag>(p.Anfang + anzahl).BogenIndex == b)
                ++anzahl;
            FPolyArray->DrehePoly(i, anzahl);
        }
        FPolyArray->SetzeFlaecheNurObjekt(i);
    }

    {
        // Only MutterIndex changes here, so one snapshot serves every search.
        TPolyArray::TSuchSerie serie(*FPolyArray);
        for (int i = erstesNeues; i <= FPolyArray->ArrayGr(); ++i) {
            TPolyArrayPoly p = FPolyArray->Poly(i);
            if (p.LochIndex != cLochEnde || p.MutterIndex != -1) continue;
            int mutter = -1;
            for (int pos = p.Anfang; pos < p.Ende; ++pos) {
                const auto& a = Punkt(tab.Item<TPunktTabEintrag>(pos).Pkt);
                const auto& b = Punkt(tab.Item<TPunktTabEintrag>(pos + 1).Pkt);
                if (b.Rechts - a.Rechts > 2 * FSnapToleranz || b.Hoch - a.Hoch > 2 * FSnapToleranz) {
                    mutter = FPolyArray->Suche((a.Rechts + b.Rechts) / 2, (a.Hoch + b.Hoch) / 2, false);
                    break;
                }
            }
            if (mutter == -1 && p.Anfang + 2 <= p.Ende) {
                const auto& c = Punkt(tab.Item<TPunktTabEintrag>(p.Anfang + 2).Pkt);
                mutter = FPolyArray->Suche(c.Rechts, c.Hoch, false);
            }
            p.MutterIndex = mutter;
            FPolyArray->SetItem(p, i);
        }
    }

    // Holes join the end of their outer polygon's chain; the chain's last hole is remembered.
    std::unordered_map<int, int> letztesLoch;
    for (int i = erstesNeues; i <= FPolyArray->ArrayGr(); ++i) {
        TPolyArrayPoly loch = FPolyArray->Poly(i);
        if (loch.LochIndex != cLochEnde || loch.MutterIndex <= 0) continue;
        const int m = loch.MutterIndex;
        TPolyArrayPoly mutter = FPolyArray->Poly(m);
        mutter.Flaeche -= loch.Flaeche;
        auto it = letztesLoch.find(m);
        int letztes = 0;
        if (it != letztesLoch.end()) {
            letztes = it->second;
        } else if (mutter.LochIndex > 0) {
            for (int k = mutter.LochIndex;;) {
                const std::int32_t l = FPolyArray->Poly(k).LochIndex;
                if (l >= 0 || l <= cLochEnde) {
                    letztes = k;
                    break;
                }
                k = -l;
            }
        }
        if (letztes == 0) {
            mutter.LochIndex = i;
        } else {
            TPolyArrayPoly l = FPolyArray->Poly(letztes);
            l.LochIndex = -i;
            FPolyArray->SetItem(l, letztes);
        }
        FPolyArray->SetItem(mutter, m);
        letztesLoch[m] = i;
    }
    FPolyArray->SetIstBereinigt(true);
}

void TVektorArray::BildePolyline(TPolylineArray* PolylineArray, bool UserFlag, bool LinksRechts,
                                 bool ResetFlag) {
    if (PolylineArray == nullptr) return;
    if (ResetFlag) ResetStruktur();
    PolylineArray->SetPunktArray(FPunktArray);
    PolylineArray->SetBogenTab(&FBogenTab);
    TArray& tab = PolylineArray->PunktTab();
    std::vector<int> seg;
    for (int i = 1; i <= FArrayGr; ++i) {
        if (Vektor(i).StrukturFlag <= 0) continue;
        const TVektorArrayVektor s = Vektor(i);
        TPolylineArrayPolyline l{};
        l.UserFlag = UserFlag ? s.UserFlag : -1;
        l.Links = LinksRechts ? s.Links : -1;
        l.Rechts = LinksRechts ? s.Rechts : -1;
        l.RechtsMin = s.RechtsMin;
        l.HochMin = s.HochMin;
        l.RechtsMax = s.RechtsMax;
        l.HochMax = s.HochMax;
        l.HatArc = s.BogenIndex != 0;
        VektorRef(i).StrukturFlag = 0;
        // Whether the chain may continue from segment s over t.
        auto passt = [&](int t) {
            const auto& v = Vektor(t);
            if (v.StrukturFlag <= 0) return false;
            if (UserFlag) return v.UserFlag == l.UserFlag;
            if (LinksRechts)
                return (v.Links == s.Links && v.Rechts == s.Rechts) ||
                       (v.Links == s.Rechts && v.Rechts == s.Links);
            return true;
        };
        // Walks from point p away from segment von; returns the segments and far points met.
        auto verlaengere = [&](std::int32_t p, int von, std::vector<std::pair<int, std::int32_t>>& weg) {
            for (;;) {
                Nachbarn(p, true, seg);
                if (seg.size() != 2) return;
                const int t = seg[0] == von ? seg[1] : seg[0];
                if (!passt(t)) return;
                auto& v = VektorRef(t);
                v.StrukturFlag = 0;
                l.RechtsMin = std::min(l.RechtsMin, v.RechtsMin);
                l.HochMin = std::min(l.HochMin, v.HochMin);
                l.RechtsMax = std::max(l.RechtsMax, v.RechtsMax);
                l.HochMax = std::max(l.HochMax, v.HochMax);
                p = v.Pkt1 == p ? v.Pkt2 : v.Pkt1;
                weg.emplace_back(t, p);
                von = t;
            }
        };
        std::vector<std::pair<int, std::int32_t>> rueckwaerts, vorwaerts;
        verlaengere(s.Pkt1, i, rueckwaerts);
        verlaengere(s.Pkt2, i, vorwaerts);
        // Vertex entries in the polyline's direction; each carries the arc of the
        // segment leaving it (negated when the segment runs the other way).
        auto bogen = [&](int t, std::int32_t von) {
            const auto& v = Vektor(t);
            const std::int32_t b = v.Pkt1 == von ? v.BogenIndex : -v.BogenIndex;
            l.HatArc = l.HatArc || b != 0;
            return b;
        };
        l.Anfang = tab.NumItems() + 1;
        for (auto it = rueckwaerts.rbegin(); it != rueckwaerts.rend(); ++it)
            tab.Add(TPunktTabEintrag{it->second, bogen(it->first, it->second), 0});
        tab.Add(TPunktTabEintrag{s.Pkt1, s.BogenIndex, 0});
        std::int32_t von = s.Pkt2;
        for (const auto& [t, p] : vorwaerts) {
            tab.Add(TPunktTabEintrag{von, bogen(t, von), 0});
            von = p;
        }
        tab.Add(TPunktTabEintrag{von, 0, 0});
        l.Ende = tab.NumItems();
        l.Laenge = PolylineArray->BerechneSegmentLaenge(l.Anfang, l.Ende);
        PolylineArray->InsertItem(l);
    }
}

void TVektorArray::BereinigeLinksRechts() {
    if (FPolyArray == nullptr) return;
    auto bereinige = [&](std::int32_t& seite) {
        if (seite <= 0 || seite > FPolyArray->ArrayGr()) return;
        const auto& p = FPolyArray->Poly(seite);
        if (p.MutterIndex > 0)
            seite = p.MutterIndex;
        else if (p.LochIndex == cLochEnde)
            seite = 0;
    };
    for (int i = 1; i <= FArrayGr; ++i) {
        auto& v = VektorRef(i);
        if (v.StrukturFlag < 0) continue;
        bereinige(v.Links);
        bereinige(v.Rechts);
    }
}

void TVektorArray::BereinigePolygoneInInseln(TPolyArray* PolyArray) {
    if (PolyArray == nullptr || FPolyArray == nullptr) return;
    auto markiere = [&](std::int32_t i) {
        if (i < 1 || i > PolyArray->ArrayGr()) return;
        TPolyArrayPoly p = PolyArray->Poly(i);
        p.LochIndex = cPolygonInInsel;
        PolyArray->SetItem(p, i);
    };
    auto hatMutter = [&](std::int32_t i) {
        return i >= 1 && i <= FPolyArray->ArrayGr() && FPolyArray->Poly(i).MutterIndex > 0;
    };
    for (int i = 1; i <= FArrayGr; ++i) {
        const auto& v = Vektor(i);
        if (v.StrukturFlag < 0 || v.Links < 1 || v.Rechts < 1) continue;
        if (hatMutter(v.Links)) markiere(v.Rechts);
        if (hatMutter(v.Rechts)) markiere(v.Links);
    }
}

} // namespace kv
