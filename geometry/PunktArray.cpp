#include "geometry/PunktArray.h"

#include "geometry/Geometrie.h"
#include "platform/base/Error.h"

#include <algorithm>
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
    FLangeLaeufe.clear();
    FRaster = TPunktRaster();
    FRasterGebautBei = 0;
    FRasterGueltig = true;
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
    ZaehleLauf(p.Rechts, 1);
    // A finite point without a cell could be missed: the next search builds the
    // grid again, with cells coarse enough for it.
    if (FRaster.Aktiv() && !FRaster.Einfuegen(FArrayGr, p.Rechts, p.Hoch) &&
        std::isfinite(p.Rechts) && std::isfinite(p.Hoch)) {
        FRaster = TPunktRaster();
        FRasterGebautBei = 0;
    }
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
        ZaehleLauf(e.Rechts, -1);
        e.Rechts = p.Rechts;
        FRechtsIndexArray.InsertAtIndex(e, std::abs(IndexPosition(p.Rechts)));
        ZaehleLauf(p.Rechts, 1);
    }
    ErweitereMBR(p.Rechts, p.Hoch, p.Rechts, p.Hoch);
    if (FRaster.Aktiv() && (alt.Rechts != p.Rechts || alt.Hoch != p.Hoch)) {
        FRaster.Entfernen(Index, alt.Rechts, alt.Hoch);
        if (!FRaster.Einfuegen(Index, p.Rechts, p.Hoch) && std::isfinite(p.Rechts) &&
            std::isfinite(p.Hoch)) {
            FRaster = TPunktRaster();
            FRasterGebautBei = 0;
        }
    }
    PunktRef(Index) = p;
}

int TPunktArray::Suche(double Rechts, double Hoch) {
    int ergebnis = 0;
    if (RasterSuche(Rechts, Hoch, ergebnis)) return ergebnis;
    if (FSnapToleranz != 0) return SucheToleranz(Rechts, Hoch);
    return SucheExakt(Rechts, Hoch);
}

namespace {
// Below this many points the easting index alone answers quickly.
constexpr int cRasterAb = 64;
// A search over more cells than this (a tolerance large for the cells) scans the index.
constexpr long long cMaxSuchZellen = 16;
} // namespace

bool TPunktArray::RasterBereit() {
    if (!FRasterGueltig || FArrayGr < cRasterAb || !FRechtsIndexArray.Sortiert()) return false;
    // Once per doubling, also after a build that failed.
    if (FArrayGr >= 2 * FRasterGebautBei) BaueRaster();
    return FRaster.Aktiv();
}

void TPunktArray::BaueRaster() {
    // About one point per cell: the smaller of the spacing an even spread over the
    // rectangle would have and the typical step between consecutive points (the
    // vertices of lines, which a rectangle of several clusters would overestimate);
    // never below the tolerance, and coarse enough that every cell number fits.
    const double breite = FRechtsMax - FRechtsMin, hoehe = FHochMax - FHochMin;
    double zelle = std::sqrt(std::max(breite, 0.0) * std::max(hoehe, 0.0) / FArrayGr);
    if (!(zelle > 0)) zelle = std::max(breite, hoehe) / FArrayGr;
    std::vector<double> schritte;
    const int stichprobe = std::min(FArrayGr - 1, 1024);
    for (int k = 1; k <= stichprobe; ++k) {
        const int i = 1 + static_cast<int>(static_cast<long long>(k) * (FArrayGr - 1) / stichprobe);
        const auto& a = Punkt(i - 1);
        const auto& b = Punkt(i);
        const double d = std::max(std::abs(a.Rechts - b.Rechts), std::abs(a.Hoch - b.Hoch));
        if (std::isfinite(d) && d > 0) schritte.push_back(d);
    }
    if (!schritte.empty()) {
        auto mitte = schritte.begin() + static_cast<std::ptrdiff_t>(schritte.size() / 2);
        std::nth_element(schritte.begin(), mitte, schritte.end());
        if (!(zelle <= *mitte)) zelle = *mitte;
    }
    const double groesse = std::max(
        {std::abs(FRechtsMin), std::abs(FRechtsMax), std::abs(FHochMin), std::abs(FHochMax)});
    zelle = std::max({zelle, 4 * FSnapToleranz, groesse * 1e-8});
    if (!std::isfinite(zelle) || !(zelle > 0)) zelle = 1;
    FRasterGebautBei = FArrayGr;
    // A grid whose cells are still within a factor of two of that size is kept: it
    // holds every point already, and only its speed depends on the cells.
    if (FRaster.Aktiv() && zelle <= 2 * FRaster.Zelle() && FRaster.Zelle() <= 2 * zelle) return;
    FRaster = TPunktRaster(zelle);
    for (int i = 1; i <= FArrayGr; ++i) {
        const auto& p = Punkt(i);
        if (!FRaster.Einfuegen(i, p.Rechts, p.Hoch) && std::isfinite(p.Rechts) &&
            std::isfinite(p.Hoch)) {
            // Beyond the rectangle (moved by SetItem past it): searches scan the index.
            FRaster = TPunktRaster();
            return;
        }
    }
}

// The grid finds every point that the index scan would examine and more; the scan's
// order matters only among points equally near the searched position, and there the
// grid leaves the answer to the scan. The position returned when nothing matches
// comes from the index, as the scan's does.
bool TPunktArray::RasterSuche(double Rechts, double Hoch, int& Ergebnis) {
    if (!std::isfinite(Rechts) || !std::isfinite(Hoch) || !RasterBereit()) return false;
    const double t = FSnapToleranz;
    int identisch = 0, identischerPunkt = 0, naechster = 0, gleichNah = 0;
    double best = 0;
    const bool gefunden =
        FRaster.Bereich(Rechts - t, Hoch - t, Rechts + t, Hoch + t, cMaxSuchZellen, [&](int i) {
            const auto& p = Punkt(i);
            if (p.Rechts == Rechts && p.Hoch == Hoch) {
                ++identisch;
                identischerPunkt = i;
                return;
            }
            if (t == 0 || std::abs(p.Rechts - Rechts) > t || std::abs(p.Hoch - Hoch) > t) return;
            const double d = Abstand(p.Rechts, p.Hoch, Rechts, Hoch);
            if (!(d <= t)) return;
            if (naechster == 0 || d < best) {
                best = d;
                naechster = i;
                gleichNah = 1;
            } else if (d == best) {
                ++gleichNah;
            }
        });
    if (!gefunden) return false;
    if (identisch > 1 || (naechster != 0 && (best == 0 || gleichNah > 1))) return false;
    if (identisch == 1) {
        Ergebnis = identischerPunkt;
    } else if (naechster != 0) {
        FDidSnap = true;
        Ergebnis = naechster;
    } else {
        Ergebnis = -std::abs(IndexPosition(Rechts));
    }
    return true;
}

int TPunktArray::IndexPosition(double Rechts) {
    if (!FRechtsIndexArray.Sortiert() || !std::isfinite(Rechts))
        return FRechtsIndexArray.SucheDouble(false, Rechts);
    const auto it = FLangeLaeufe.find(RechtsBits(Rechts));
    if (it != FLangeLaeufe.end())
        return BisektionsPosition(FRechtsIndexArray.NumItems(), FRechtsIndexArray.Unter(Rechts),
                                  it->second);
    int unter = 0, gleich = 0;
    const int pos = FRechtsIndexArray.SucheDoubleLaengen(Rechts, unter, gleich);
    if (gleich >= cLangerLauf) FLangeLaeufe.emplace(RechtsBits(Rechts), gleich);
    return pos;
}

void TPunktArray::ZaehleLauf(double Rechts, int Delta) {
    if (FLangeLaeufe.empty()) return;
    const auto it = FLangeLaeufe.find(RechtsBits(Rechts));
    if (it == FLangeLaeufe.end()) return;
    it->second += Delta;
    if (it->second < cLangerLauf) FLangeLaeufe.erase(it);
}

int TPunktArray::SucheExakt(double Rechts, double Hoch) {
    const int n = IndexPosition(Rechts);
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
    if (best > t) return -std::abs(IndexPosition(Rechts));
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
        // The grid holds the old coordinates, as the index does until it is rebuilt.
        FRasterGueltig = false;
        if (SpatialIndex) BuildSpatialIndex();
    }
    FTransformationUrsprung = Ursprung;
    FTransformationZiel = Ziel;
}

void TPunktArray::BuildSpatialIndex() {
    FRechtsIndexArray = TRechtsIndex(FDatenArray.BlockSize());
    FLangeLaeufe.clear();
    for (int i = 1; i <= FArrayGr; ++i)
        FRechtsIndexArray.Insert(TRechtsIndexEintrag{i, Punkt(i).Rechts, 0});
    FRechtsIndexArray.Sortiere(true);
    FRaster = TPunktRaster();
    FRasterGebautBei = 0;
    FRasterGueltig = true;
}

} // namespace kv
