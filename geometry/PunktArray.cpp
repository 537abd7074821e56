#include "geometry/PunktArray.h"

#include "geometry/Geometrie.h"
#include "platform/base/Error.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace kv {

TPunktArray::TPunktArray(int ElementSize, int BlockSize, double Toleranz)
    : TStrukturArray(ElementSize, BlockSize), FRechtsIndexArray(BlockSize),
      FSnapToleranz(Toleranz) {
    if (ElementSize != static_cast<int>(sizeof(TPunktArrayPunkt)))
        throw Error("Satzgröße passt nicht zum Array!");
}

void TPunktArray::SetSnapToleranz(double Toleranz) {
    FSnapToleranz = std::abs(Toleranz);
}

void TPunktArray::Clear() {
    TStrukturArray::Clear();
    FRechtsIndexArray.Clear();
}

int TPunktArray::InsertItem(const TPunktArrayPunkt& p) {
    if (FArrayGr == 0) {
        FRechtsMin = FRechtsMax = p.Rechts;
        FHochMin = FHochMax = p.Hoch;
    }
    // The rectangle grows even when p turns out to be a stored point.
    ErweitereMBR(p.Rechts, p.Hoch, p.Rechts, p.Hoch);
    const int c = Suche(p.Rechts, p.Hoch);
    if (c >= 0) return c;
    ++FArrayGr;
    FDatenArray.InsertAtIndex(&p, FArrayGr);
    FRechtsIndexArray.InsertAtIndex(TRechtsIndexEintrag{FArrayGr, p.Rechts, 0}, -c);
    return -FArrayGr;
}

int TPunktArray::InsertRechtsHoch(double Rechts, double Hoch) {
    TPunktArrayPunkt p{};
    p.Rechts = Rechts;
    p.Hoch = Hoch;
    p.UserFlag = -1;
    p.StrukturFlag = -1;
    return InsertItem(p);
}

void TPunktArray::SetItem(const TPunktArrayPunkt& p, int Index) {
    const TPunktArrayPunkt alt = Punkt(Index);
    if (alt.Rechts != p.Rechts) {
        // Find the point's own entry among those with its old easting. A stale
        // index (after Transform without rebuild) ends in the index exception
        // before anything is changed.
        int pos = FRechtsIndexArray.SucheDouble(false, alt.Rechts);
        auto e = FRechtsIndexArray.GetItem(pos);
        while (e.Index != Index && e.Rechts == alt.Rechts && pos < FArrayGr)
            e = FRechtsIndexArray.GetItem(++pos);
        while (e.Index != Index) e = FRechtsIndexArray.GetItem(--pos);
        FRechtsIndexArray.DeleteItem(pos);
        e.Rechts = p.Rechts;
        FRechtsIndexArray.InsertAtIndex(e,
                                        std::abs(FRechtsIndexArray.SucheDouble(false, p.Rechts)));
    }
    ErweitereMBR(p.Rechts, p.Hoch, p.Rechts, p.Hoch);
    PunktRef(Index) = p;
}

int TPunktArray::Suche(double Rechts, double Hoch) {
    if (FSnapToleranz != 0) return SucheToleranz(Rechts, Hoch);
    return SucheExakt(Rechts, Hoch);
}

int TPunktArray::SucheExakt(double Rechts, double Hoch) {
    const int n = FRechtsIndexArray.SucheDouble(false, Rechts);
    if (n < 0) return n;
    // Downwards from n, then upwards from n + 1, over the entries with this easting.
    FKandidaten.clear();
    FRechtsIndexArray.Lauf(n, -1, false, Rechts, 0, FKandidaten);
    FRechtsIndexArray.Lauf(n + 1, 1, false, Rechts, 0, FKandidaten);
    for (const auto& e : FKandidaten) __builtin_prefetch(&Punkt(e.Index));
    for (const auto& e : FKandidaten) {
        const auto& p = Punkt(e.Index);
        if (p.Rechts == Rechts && p.Hoch == Hoch) return e.Index;
    }
    return -n;
}

// The nearest stored point within t whose coordinates each differ by at most t.
// Among equally near points the first one met wins: downwards from the position
// the bisection found, then upwards from the one after it.
int TPunktArray::SucheToleranz(double Rechts, double Hoch) {
    const double t = FSnapToleranz;
    const int i = FRechtsIndexArray.SucheDouble(true, Rechts, t);
    if (i < 0) return i;
    double best = 2 * t;
    int ergebnis = 0;
    // Returns true when the scan is over (an identical point).
    auto pruefe = [&](const TRechtsIndexEintrag& e) {
        const auto& p = Punkt(e.Index);
        if (p.Hoch == Hoch && p.Rechts == Rechts) {
            best = 0;
            ergebnis = e.Index;
            return true;
        }
        if (std::abs(p.Rechts - Rechts) <= t && std::abs(p.Hoch - Hoch) <= t) {
            const double d = Abstand(p.Rechts, p.Hoch, Rechts, Hoch);
            if (d <= t && d < best) {
                best = d;
                ergebnis = e.Index;
            }
        }
        return false;
    };
    // The candidates are known from the index alone; their points lie anywhere in
    // memory, so all of them are requested before the first is compared.
    FKandidaten.clear();
    FRechtsIndexArray.Lauf(i, -1, true, Rechts, t, FKandidaten);
    const std::size_t abwaerts = FKandidaten.size();
    FRechtsIndexArray.Lauf(i + 1, 1, true, Rechts, t, FKandidaten);
    for (const auto& e : FKandidaten) __builtin_prefetch(&Punkt(e.Index));
    bool fertig = false;
    for (std::size_t k = 0; k < abwaerts && !fertig; ++k) fertig = pruefe(FKandidaten[k]);
    // Upwards only while no identical point was met.
    if (best > 0)
        for (std::size_t k = abwaerts; k < FKandidaten.size() && !fertig; ++k)
            fertig = pruefe(FKandidaten[k]);
    if (best > t) return -std::abs(FRechtsIndexArray.SucheDouble(false, Rechts));
    if (best > 0) FDidSnap = true;
    return ergebnis;
}

// Lower call: the first position whose key is >= Rechts; upper call: the last
// position whose key is <= Rechts.
int TPunktArray::SucheIndexPosition(bool Obergrenze, double Rechts) const {
    int k = FRechtsIndexArray.SucheDouble(false, Rechts);
    if (k < 0) return Obergrenze ? -k - 1 : -k;
    const int anzahl = FRechtsIndexArray.NumItems();
    if (Obergrenze) {
        while (k < anzahl && FRechtsIndexArray.GetItem(k + 1).Rechts == Rechts) ++k;
    } else {
        while (k > 1 && FRechtsIndexArray.GetItem(k - 1).Rechts == Rechts) --k;
    }
    return k;
}

void TPunktArray::SucheBereich(double RechtsMin, double HochMin, double RechtsMax, double HochMax) {
    LoescheErgebnisArray();
    RechtsMin -= FSnapToleranz;
    HochMin -= FSnapToleranz;
    RechtsMax += FSnapToleranz;
    HochMax += FSnapToleranz;
    const int lo = SucheIndexPosition(false, RechtsMin);
    const int hi = SucheIndexPosition(true, RechtsMax);
    if (lo <= 0 || lo > FRechtsIndexArray.NumItems()) return;
    for (int pos = lo; pos <= hi; ++pos) {
        const auto e = FRechtsIndexArray.GetItem(pos);
        const double h = Punkt(e.Index).Hoch;
        if (HochMin <= h && h <= HochMax) InsertErgebnisItem(e.Index);
    }
}

void TPunktArray::ErhoeheZaehler(int Index, std::uint8_t Wert) {
    auto& p = PunktRef(Index);
    p.Zaehler = static_cast<std::uint8_t>(p.Zaehler + Wert);
}

void TPunktArray::SetStrukturBit(int Index, std::uint8_t Bit) {
    auto& p = PunktRef(Index);
    p.StrukturFlag = SetzeBit(p.StrukturFlag, Bit);
}

void TPunktArray::BerechneZMBounds(double& ZMin, double& ZMax, double& MMin, double& MMax) const {
    ZMin = ZMax = MMin = MMax = 0;
    if (FArrayGr == 0) return;
    const auto& erster = Punkt(1);
    ZMin = ZMax = erster.Z;
    MMin = MMax = erster.M;
    for (int i = 2; i <= FArrayGr; ++i) {
        const auto& p = Punkt(i);
        ZMin = std::min(ZMin, p.Z);
        ZMax = std::max(ZMax, p.Z);
        MMin = std::min(MMin, p.M);
        MMax = std::max(MMax, p.M);
    }
}

int TPunktArray::Anzahl_Elemente(int) const {
    return 1;
}

int TPunktArray::Anzahl_ElementeUserFlag(int Index) const {
    const std::int32_t flag = Punkt(Index).UserFlag;
    if (flag <= 0) return 1;
    int anzahl = 0;
    for (int i = Index; i <= FArrayGr && Punkt(i).UserFlag == flag; ++i) ++anzahl;
    return anzahl;
}

void TransformierePunkt(double& Rechts, double& Hoch, std::uint8_t Ursprung, std::uint8_t Komma,
                        std::uint8_t Ziel) {
    if (!std::isfinite(Rechts) || !std::isfinite(Hoch)) return;
    try {
        TransformiereKoordinate(Rechts, Hoch, Ursprung, Komma, Ziel);
    } catch (const RechenFehler&) {
        Rechts = Hoch = std::numeric_limits<double>::quiet_NaN();
    }
}

void TPunktArray::Transform(std::uint8_t Ursprung, std::uint8_t Ziel, std::uint8_t Komma,
                            bool SpatialIndex) {
    if (Ursprung != FTransformationUrsprung || Ziel != FTransformationZiel) {
        // Written straight into the records: the index keeps the old eastings
        // until it is rebuilt, and the rectangle keeps its values.
        for (int i = 1; i <= FArrayGr; ++i) {
            auto& p = PunktRef(i);
            TransformierePunkt(p.Rechts, p.Hoch, Ursprung, Komma, Ziel);
        }
        if (SpatialIndex) BuildSpatialIndex();
    }
    FTransformationUrsprung = Ursprung;
    FTransformationZiel = Ziel;
}

void TPunktArray::BuildSpatialIndex() {
    FRechtsIndexArray = TRechtsIndex(FDatenArray.BlockSize());
    for (int i = 1; i <= FArrayGr; ++i)
        FRechtsIndexArray.Insert(TRechtsIndexEintrag{i, Punkt(i).Rechts, 0});
    FRechtsIndexArray.Sortiere(true);
}

} // namespace kv
