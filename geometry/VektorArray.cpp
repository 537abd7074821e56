// The segment array's storage: records, the point and easting indexes, the grid
// behind the rectangle search, the searches, and the search results handed on to
// the pieces of a split segment. Insertion is in
// VektorArrayEinbau.cpp, face and polyline building in VektorArrayFlaechen.cpp.
#include "geometry/VektorArray.h"

#include "geometry/Geometrie.h"
#include "platform/base/Error.h"
#include "platform/base/ScopeGuard.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace kv {

namespace {

// Position of the entry (k, Index) of an easting index by walking its run of equal
// keys, 0 if absent: for an index that does not hold finite keys in order.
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

bool Ueberlappt(const TVektorArrayVektor& v, double rMin, double rMax, double hMin, double hMax) {
    return v.RechtsMin <= rMax && v.RechtsMax >= rMin && v.HochMin <= hMax && v.HochMax >= hMin;
}

} // namespace

// A handed-on search result. Kopf chains the segments in the order of the easting
// index; a node whose segment changed after it was put here (FStand above Stand)
// is stale and dropped when met, the changed segment comes in again through Neu.
// Nodes that do not overlap R are dropped for good when met: the later owners of
// the list have rectangles inside R.
struct TVektorArray::TErbListe {
    struct TKnoten {
        std::int32_t Vektor;
        int Naechster;          // -1 at the end
        std::uint64_t Stand;    // FZeit when it was put here
        std::uint64_t Geprueft; // the handing-on in which it was found to belong
    };
    std::vector<TKnoten> Knoten;
    int Kopf = -1;
    struct TNeu {
        std::int32_t Vektor;
        std::uint64_t Stand;
    };
    // Changed or new since the list was made, overlapping R, in index order: merged
    // into the chain as the walk meets their place.
    std::vector<TNeu> Neu;
    std::size_t NeuGelesen = 0;
    std::vector<std::int32_t> Angehaengt; // inserted since the handing-on, overlapping R
    TRechteck R{};
    std::size_t Protokoll = 0; // log entries from here on are not yet accounted for
    std::uint64_t Ableitung = 0;
};

TVektorArray::~TVektorArray() = default;

TVektorArray::TVektorArray(int ElementSize, int BlockSize, double SnapToleranz, bool KannSchneiden)
    : TStrukturArray(ElementSize, BlockSize), FBogenTab(sizeof(TBogenTabEintrag), 500),
      FRechtsIndexArray(1000), FOrdnungGueltig(KannSchneiden), FSnapToleranz(SnapToleranz),
      FKannSchneiden(KannSchneiden) {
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

void TVektorArray::OhnePunktArray() {
    throw Error("Dem Vektor-Array ist kein Punkt-Array zugewiesen!");
}

TVektorPunktEintrag TVektorArray::Pkt1Eintrag(int Pos) const {
    return FPkt1Array.Eintrag(Pos);
}

TVektorPunktEintrag TVektorArray::Pkt2Eintrag(int Pos) const {
    return FPkt2Array.Eintrag(Pos);
}

void TVektorArray::Clear() {
    TStrukturArray::Clear();
    FPkt1Array.Clear();
    FPkt2Array.Clear();
    FBogenTab.Clear();
    FRechtsIndexArray.Clear();
    FOrdnung.Clear();
    FOrdnungGueltig = FKannSchneiden;
    FBereichErgebnisArrayGr = 0;
    FSuBereichOffen = false;
    FLaengeMax = 0;
    FRaster = TStufenRaster();
    FRasterGebautBei = 0;
    FErbe = nullptr;
    FStand.clear();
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
    FErbe = nullptr;
    FRechtsIndexArray.Sortiere(true);
    FKannSchneiden = true;
    BaueOrdnung();
    FRaster = TStufenRaster();
    FRasterGebautBei = 0;
}

void TVektorArray::BaueOrdnung() {
    FOrdnung.Clear();
    FOrdnungGueltig = FRechtsIndexArray.Sortiert();
    if (!FOrdnungGueltig) return;
    // Sorted, the runs of equal keys are in index order: each entry goes to the end
    // of its run.
    std::vector<int> laenge;
    double vorher = 0;
    int lauf = 0;
    for (int pos = 1; pos <= FRechtsIndexArray.NumItems(); ++pos) {
        const auto e = FRechtsIndexArray.GetItem(pos);
        lauf = pos > 1 && e.Rechts == vorher ? lauf + 1 : 0;
        vorher = e.Rechts;
        FOrdnung.Einfuegen(e.Index, e.Rechts, lauf);
    }
}

void TVektorArray::RechtsIndexEinfuegen(std::int32_t Index, double Rechts) {
    int pos = 0;
    if (FOrdnungGueltig && std::isfinite(Rechts)) {
        // The order marks hold exactly the index's entries (and the index is sorted):
        // the entries below the key come from the index, the number of equal ones
        // from the key's run, so the end of a long run is never searched for.
        FOrdnung.Vormerken(Rechts);
        const int unter = FRechtsIndexArray.Unter(Rechts);
        pos = std::abs(
            BisektionsPosition(FRechtsIndexArray.NumItems(), unter, FOrdnung.Anzahl(Rechts)));
        FOrdnung.Einfuegen(Index, Rechts, pos - unter - 1);
    } else {
        pos = std::abs(FRechtsIndexArray.SucheDouble(false, Rechts));
        FOrdnungGueltig = false;
    }
    FRechtsIndexArray.InsertAtIndex(TRechtsIndexEintrag{Index, Rechts, 0}, pos);
    FOrdnungGueltig = FOrdnungGueltig && FRechtsIndexArray.Sortiert();
}

int TVektorArray::RechtsIndexPosition(std::int32_t Index, double Rechts) const {
    if (!FOrdnungGueltig) return Position(FRechtsIndexArray, Rechts, Index);
    const int rang = FOrdnung.Rang(Index, Rechts);
    return rang < 0 ? 0 : FRechtsIndexArray.Unter(Rechts) + 1 + rang;
}

// ---------------------------------------------------------------- grid behind SucheBereich

void TVektorArray::BaueRaster() {
    // Cells of about the median segment (of an even sample): long segments go to
    // the upper levels.
    std::vector<double> weite;
    const int stichprobe = std::min(FArrayGr, 2048);
    weite.reserve(static_cast<std::size_t>(stichprobe));
    for (int k = 1; k <= stichprobe; ++k) {
        const auto& v = Vektor(static_cast<int>(static_cast<long long>(k) * FArrayGr / stichprobe));
        const double e = std::max(v.RechtsMax - v.RechtsMin, v.HochMax - v.HochMin);
        if (std::isfinite(e) && e > 0) weite.push_back(e);
    }
    double zelle = 1;
    if (!weite.empty()) {
        auto mitte = weite.begin() + static_cast<std::ptrdiff_t>(weite.size() / 2);
        std::nth_element(weite.begin(), mitte, weite.end());
        zelle = *mitte;
    }
    zelle = std::max(zelle, 1e-9);
    FRasterGebautBei = FArrayGr;
    // The grid holds every segment whatever its cells; while the median stays near
    // the cell size, building it anew would only cost.
    if (FRaster.Aktiv() && zelle <= 2 * FRaster.Zelle() && FRaster.Zelle() <= 2 * zelle) return;
    FRaster = TStufenRaster(zelle);
    for (int i = 1; i <= FArrayGr; ++i) FRaster.Einfuegen(i, RechteckVon(Vektor(i)));
}

bool TVektorArray::RasterBereich(double RechtsMin, double RechtsMax, double HochMin,
                                 double HochMax) {
    if (FArrayGr < 64) return false;
    if (!FRaster.Aktiv() || FArrayGr >= 2 * FRasterGebautBei) BaueRaster();
    FMarke.resize(static_cast<std::size_t>(FArrayGr) + 1, 0);
    ++FAbfrage;
    FTreffer.clear();
    auto pruefe = [&](int i) {
        if (FMarke[static_cast<std::size_t>(i)] == FAbfrage) return;
        FMarke[static_cast<std::size_t>(i)] = FAbfrage;
        const auto& v = Vektor(i);
        if (!Ueberlappt(v, RechtsMin, RechtsMax, HochMin, HochMax)) return;
        FTreffer.push_back({v.RechtsMin, 0, i});
    };
    if (!FRaster.Bereich({RechtsMin, HochMin, RechtsMax, HochMax}, pruefe)) return false;
    // Overlapping segments all lie in the key range of the scan; its order is the
    // order of their index positions: by easting, and within equal eastings by the
    // order of their run.
    for (auto& t : FTreffer) {
        if (FOrdnungGueltig) {
            t.Rang = FOrdnung.Marke(t.Vektor);
        } else {
            const int pos = Position(FRechtsIndexArray, t.Rechts, t.Vektor);
            assert(pos > 0); // every segment has its easting-index entry while KannSchneiden
            t.Rechts = 0;
            t.Rang = static_cast<std::uint64_t>(pos);
        }
    }
    std::sort(FTreffer.begin(), FTreffer.end());
    for (const auto& t : FTreffer) NeuesBereichErgebnis(t.Vektor);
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
    if (FKannSchneiden) FRechtsIndexArray.Vormerken(s.RechtsMin);
    ++FArrayGr;
    FDatenArray.InsertAtIndex(&s, FArrayGr);
    if (FArrayGr == 1) {
        FRechtsMin = s.RechtsMin;
        FHochMin = s.HochMin;
        FRechtsMax = s.RechtsMax;
        FHochMax = s.HochMax;
    }
    ErweitereMBR(s.RechtsMin, s.HochMin, s.RechtsMax, s.HochMax);
    FPkt1Array.Einfuegen(FArrayGr, s.Pkt1);
    FPkt2Array.Einfuegen(FArrayGr, s.Pkt2);
    Geaendert(FArrayGr);
    if (!FKannSchneiden) return;
    FLaengeMax = std::max(FLaengeMax, s.RechtsMax - s.RechtsMin);
    RechtsIndexEinfuegen(FArrayGr, s.RechtsMin);
    if (FRaster.Aktiv()) FRaster.Einfuegen(FArrayGr, RechteckVon(s));
    if (FSuBereichOffen && Ueberlappt(s, FSuRechtsMin, FSuRechtsMax, FSuHochMin, FSuHochMax)) {
        if (FErbe != nullptr)
            FErbe->Angehaengt.push_back(FArrayGr);
        else
            NeuesBereichErgebnis(FArrayGr);
    }
}

void TVektorArray::WeiterStand(std::size_t Index) {
    FStand.resize(std::max(Index + 1, 2 * FStand.size()), 0);
}

void TVektorArray::SetItem(const TVektorArrayVektor& s, int Index) {
    const TVektorArrayVektor alt = Vektor(Index);
    ErweitereMBR(s.RechtsMin, s.HochMin, s.RechtsMax, s.HochMax);
    // An entry moves only if it was there (the point indexes and the easting index
    // hold every segment; a caller writing records directly may have broken that).
    if (alt.Pkt1 != s.Pkt1 && FPkt1Array.Entfernen(Index, alt.Pkt1))
        FPkt1Array.Einfuegen(Index, s.Pkt1);
    if (alt.Pkt2 != s.Pkt2 && FPkt2Array.Entfernen(Index, alt.Pkt2))
        FPkt2Array.Einfuegen(Index, s.Pkt2);
    if (FKannSchneiden && (alt.RechtsMin != s.RechtsMin || alt.RechtsMax != s.RechtsMax)) {
        if (alt.RechtsMin != s.RechtsMin) {
            const int p = RechtsIndexPosition(Index, alt.RechtsMin);
            if (p > 0) {
                FRechtsIndexArray.DeleteItem(p);
                if (FOrdnungGueltig) FOrdnung.Entfernen(Index, alt.RechtsMin);
                RechtsIndexEinfuegen(Index, s.RechtsMin);
            }
        }
        FLaengeMax = std::max(FLaengeMax, s.RechtsMax - s.RechtsMin);
    }
    if (FKannSchneiden && FRaster.Aktiv() &&
        (alt.RechtsMin != s.RechtsMin || alt.RechtsMax != s.RechtsMax || alt.HochMin != s.HochMin ||
         alt.HochMax != s.HochMax)) {
        FRaster.Entfernen(Index, RechteckVon(alt));
        FRaster.Einfuegen(Index, RechteckVon(s));
    }
    VektorRef(Index) = s;
    Geaendert(Index);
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
    for (const TPunktVektorIndex* idx : {&FPkt1Array, &FPkt2Array}) {
        int n = 0;
        const std::int32_t* lauf = idx->Lauf(Pkt, n);
        for (int k = 0; k < n; ++k)
            if (!NurStruktur || Vektor(lauf[k]).StrukturFlag >= 0) ziel.push_back(lauf[k]);
    }
}

bool TVektorArray::HatVektoren(std::int32_t Pkt) const {
    int n = 0;
    FPkt1Array.Lauf(Pkt, n);
    if (n > 0) return true;
    FPkt2Array.Lauf(Pkt, n);
    return n > 0;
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
    int n = 0;
    const std::int32_t* lauf = FPkt1Array.Lauf(PktIndex1, n);
    for (int k = 0; k < n; ++k)
        if (Vektor(lauf[k]).Pkt2 == PktIndex2) return lauf[k];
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
template <class Behalten> int Filtere(TArray& liste, int Anzahl, const Behalten& behalten) {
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

void TVektorArray::SucheBereich(double RechtsMin, double RechtsMax, double HochMin,
                                double HochMax) {
    FBereichErgebnisArrayGr = 0;
    FErbe = nullptr;
    if (!FKannSchneiden) {
        FSuBereichOffen = false;
        return;
    }
    FSuBereichOffen = true;
    FSuRechtsMin = RechtsMin;
    FSuRechtsMax = RechtsMax;
    FSuHochMin = HochMin;
    FSuHochMax = HochMax;
    // What a split may hand on to its pieces: the result as it is now, and the log
    // of what changes after.
    FSucheProtokolliert = FProtokollTiefe > 0;
    // With no handed-on list open the log before this search is read no more.
    if (FErbListenBelegt == 0) FProtokoll.clear();
    FSucheZeit = FZeit;
    FSucheProtokoll = FProtokoll.size();
    ScopeExit anzahl([&] { FSucheAnzahl = FBereichErgebnisArrayGr; });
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

// ---------------------------------------------------------------- handed-on results

bool TVektorArray::VorInIndex(std::int32_t a, std::int32_t b) const {
    const double ra = Vektor(a).RechtsMin, rb = Vektor(b).RechtsMin;
    if (FOrdnungGueltig) return ra < rb || (ra == rb && FOrdnung.Marke(a) < FOrdnung.Marke(b));
    return RechtsIndexPosition(a, ra) < RechtsIndexPosition(b, rb);
}

TVektorArray::TErbListe* TVektorArray::NeueErbListe() {
    if (FErbListenBelegt == FErbListen.size()) FErbListen.push_back(std::make_unique<TErbListe>());
    TErbListe& L = *FErbListen[FErbListenBelegt++];
    L.Knoten.clear();
    L.Neu.clear();
    L.NeuGelesen = 0;
    L.Angehaengt.clear();
    // The open search's result as it was made; what was appended since, and what
    // changed, is in the log after FSucheProtokoll.
    for (int i = 0; i < FSucheAnzahl; ++i)
        L.Knoten.push_back({FBereichErgebnisArray[static_cast<std::size_t>(i)],
                            i + 1 < FSucheAnzahl ? i + 1 : -1, FSucheZeit, 0});
    L.Kopf = FSucheAnzahl > 0 ? 0 : -1;
    L.R = {FSuRechtsMin, FSuHochMin, FSuRechtsMax, FSuHochMax};
    L.Protokoll = FSucheProtokoll;
    L.Ableitung = 0;
    return &L;
}

void TVektorArray::GibErbListe(TErbListe* L) {
    assert(FErbListenBelegt > 0 && FErbListen[FErbListenBelegt - 1].get() == L);
    if (FErbe == L) {
        // The open search's result stays readable: it goes to the plain list. This
        // runs when a scope ends, also by an error, and so must not throw itself.
        FErbe = nullptr;
        FBereichErgebnisArrayGr = 0;
        try {
            TErgebnisLauf lauf;
            for (std::int32_t v; (v = NaechstesErbe(*L, lauf)) != 0;) NeuesBereichErgebnis(v);
        } catch (...) {
            FBereichErgebnisArrayGr = 0;
            FSuBereichOffen = false;
        }
    }
    --FErbListenBelegt;
}

bool TVektorArray::ErbeAntreten(TErbListe& L, const TRechteck& R) {
    if (!(R.RechtsMin >= L.R.RechtsMin && R.RechtsMax <= L.R.RechtsMax &&
          R.HochMin >= L.R.HochMin && R.HochMax <= L.R.HochMax) ||
        !FOrdnungGueltig)
        return false;
    auto gilt = [&](std::int32_t v, std::uint64_t stand) {
        return Stand(v) <= stand &&
               Ueberlappt(Vektor(v), R.RechtsMin, R.RechtsMax, R.HochMin, R.HochMax);
    };
    // A segment that overlaps R now either overlapped the larger rectangle of the
    // list's last owner as it is now, and so is in the list, or changed since: the
    // log has it.
    std::size_t w = 0;
    for (std::size_t i = L.NeuGelesen; i < L.Neu.size(); ++i)
        if (gilt(L.Neu[i].Vektor, L.Neu[i].Stand)) L.Neu[w++] = L.Neu[i];
    L.Neu.resize(w);
    for (std::size_t i = L.Protokoll; i < FProtokoll.size(); ++i) {
        const auto& a = FProtokoll[i];
        if (Stand(a.Vektor) == a.Zeit &&
            Ueberlappt(Vektor(a.Vektor), R.RechtsMin, R.RechtsMax, R.HochMin, R.HochMax))
            L.Neu.push_back({a.Vektor, FZeit});
    }
    auto vor = [&](const TErbListe::TNeu& a, const TErbListe::TNeu& b) {
        return VorInIndex(a.Vektor, b.Vektor);
    };
    const auto mitte = L.Neu.begin() + static_cast<std::ptrdiff_t>(w);
    std::sort(mitte, L.Neu.end(), vor);
    std::inplace_merge(L.Neu.begin(), mitte, L.Neu.end(), vor);
    L.NeuGelesen = 0;
    L.Protokoll = FProtokoll.size();
    L.R = R;
    L.Ableitung = ++FAbleitungen;
    L.Angehaengt.clear();
    FErbe = &L;
    FBereichErgebnisArrayGr = 0;
    FSuBereichOffen = true;
    FSuRechtsMin = R.RechtsMin;
    FSuRechtsMax = R.RechtsMax;
    FSuHochMin = R.HochMin;
    FSuHochMax = R.HochMax;
    return true;
}

std::int32_t TVektorArray::NaechstesErbe(TErbListe& L, TErgebnisLauf& l) {
    auto gilt = [&](std::int32_t v, std::uint64_t stand) {
        return Stand(v) <= stand &&
               Ueberlappt(Vektor(v), L.R.RechtsMin, L.R.RechtsMax, L.R.HochMin, L.R.HochMax);
    };
    auto verweis = [&]() -> int& {
        return l.Vor < 0 ? L.Kopf : L.Knoten[static_cast<std::size_t>(l.Vor)].Naechster;
    };
    if (l.Akt == -2) {
        l.Akt = L.Kopf;
        l.Vor = -1;
    }
    // Nodes already found to belong in this handing-on stay, whatever changed since:
    // the result of a search keeps what it found.
    while (l.Akt >= 0) {
        const auto& k = L.Knoten[static_cast<std::size_t>(l.Akt)];
        if (k.Geprueft == L.Ableitung || gilt(k.Vektor, k.Stand)) break;
        verweis() = k.Naechster;
        l.Akt = k.Naechster;
    }
    if (l.Akt < 0 || L.Knoten[static_cast<std::size_t>(l.Akt)].Geprueft != L.Ableitung) {
        while (L.NeuGelesen < L.Neu.size() &&
               !gilt(L.Neu[L.NeuGelesen].Vektor, L.Neu[L.NeuGelesen].Stand))
            ++L.NeuGelesen;
        if (L.NeuGelesen < L.Neu.size() &&
            (l.Akt < 0 || VorInIndex(L.Neu[L.NeuGelesen].Vektor,
                                     L.Knoten[static_cast<std::size_t>(l.Akt)].Vektor))) {
            const auto n = L.Neu[L.NeuGelesen++];
            L.Knoten.push_back({n.Vektor, l.Akt, n.Stand, L.Ableitung});
            const int neu = static_cast<int>(L.Knoten.size()) - 1;
            verweis() = neu;
            l.Vor = neu;
            return n.Vektor;
        }
    }
    if (l.Akt >= 0) {
        auto& k = L.Knoten[static_cast<std::size_t>(l.Akt)];
        k.Geprueft = L.Ableitung;
        l.Vor = l.Akt;
        l.Akt = k.Naechster;
        return k.Vektor;
    }
    if (l.Angehaengt < L.Angehaengt.size()) return L.Angehaengt[l.Angehaengt++];
    return 0;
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

} // namespace kv
