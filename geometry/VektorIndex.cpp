/*
 * Keeps two indexes that match sorted record arrays without moving records. TPunktVektorIndex
 * holds (segment, point) entries grouped into runs per point. Points 0 .. FGrenze - 1 sit in an
 * array whose run lengths a Fenwick tree in FBaum sums; all other points sit in the ordered map
 * FSonder, and Eintrag walks negative map keys, then the array, then the other map keys.
 * TGleichOrdnung maps each easting, through an open-addressed hash table of its bit pattern, to
 * either one encoded entry or a run stored in pieces. It gives each entry a 64-bit mark that
 * compares like its position in the run. Finde depends on those marks rising strictly along each
 * run, which Einfuegen keeps by placing a mark between its neighbours or by renumbering.
 */
#include "geometry/VektorIndex.h"

#include "geometry/StrukturHeader.h"

#include <algorithm>

namespace kv {

// ---------------------------------------------------------------- TPunktVektorIndex

void TPunktVektorIndex::Clear() {
    // Setting FGrenze back to zero makes every point non-normal again, so the next insertion
    // builds the array afresh through Erweitere.
    FAnzahl = 0;
    FGrenze = 0;
    FLaeufe.clear();
    FBaum.clear();
    FUeberlauf.clear();
    FFrei.clear();
    FSonder.clear();
}

// Fenwick update: the run of point Pkt is slot Pkt + 1 of the 1-based tree, and ~i + 1 equals -i,
// so i & -i is the lowest set bit that climbs to each covering node; only normal points reach
// here, so the start lies inside FBaum.
void TPunktVektorIndex::AddiereBaum(std::int64_t Pkt, int delta) {
    for (auto i = static_cast<std::size_t>(Pkt + 1); i < FBaum.size(); i += i & (~i + 1))
        FBaum[i] += delta;
}

bool TPunktVektorIndex::Erweitere(std::int64_t Pkt) {
    if (Pkt < 0) return false;
    if (Pkt < FGrenze) return true;
    // Point numbers are dense from 1; one far beyond the others stays in the map
    // rather than making the array that long.
    const std::int64_t basis = std::max<std::int64_t>(FGrenze, 1024);
    // Example: with FGrenze 0 the basis is 1024, so point 3000 grows the array but point 5000 (not
    // below 4096) is refused and goes to FSonder; the 2^30 cap bounds the array however large it
    // already is.
    if (Pkt >= 4 * basis || Pkt >= (std::int64_t{1} << 30)) return false;
    // The new bound at least doubles the old one and always covers Pkt, e.g. FGrenze 1024 and Pkt
    // 1500 give 2048.
    const std::int64_t neu = std::max({2 * FGrenze, std::int64_t{1024}, Pkt + 1});
    FLaeufe.resize(static_cast<std::size_t>(neu));
    // Points of the map that the array now covers move into it, their runs as they are.
    for (auto it = FSonder.lower_bound(static_cast<std::int32_t>(FGrenze));
         it != FSonder.end() && it->first < neu;) {
        // Appending at rank r copies the map's run in its order; FAnzahl stays as it is because
        // these entries were counted when they went into the map, and moving them keeps every map
        // key negative or not below the new bound.
        for (std::size_t r = 0; r < it->second.size(); ++r)
            FuegeEin(FLaeufe[static_cast<std::size_t>(it->first)], static_cast<int>(r),
                     it->second[r]);
        it = FSonder.erase(it);
    }
    FGrenze = neu;
    const auto n = static_cast<std::size_t>(neu);
    // The tree is rebuilt from scratch because its node ranges depend on its size: this linear
    // build adds each run length to its node and passes the node's sum on to its parent i +
    // lowbit(i).
    FBaum.assign(n + 1, 0);
    for (std::size_t i = 1; i <= n; ++i) {
        FBaum[i] += FLaeufe[i - 1].Anzahl;
        const std::size_t j = i + (i & (~i + 1));
        if (j <= n) FBaum[j] += FBaum[i];
    }
    return true;
}

int TPunktVektorIndex::Unter(std::int32_t Pkt) const {
    int s = 0;
    // Counts the map entries below Pkt (negative keys and any beyond-array keys under it),
    // stopping at the first key not below Pkt since the map is ordered; the tree then adds points
    // 0 .. min(Pkt, FGrenze) - 1.
    for (const auto& [k, lauf] : FSonder) {
        if (k >= Pkt) break;
        s += static_cast<int>(lauf.size());
    }
    // i &= i - 1 drops the lowest set bit, the Fenwick prefix walk.
    if (Pkt > 0)
        for (auto i = static_cast<std::size_t>(std::min<std::int64_t>(Pkt, FGrenze)); i > 0;
             i &= i - 1)
            s += FBaum[i];
    return s;
}

// Up to cInnen entries stay inline; the first insertion past that, or any insertion into a run
// already in overflow, works on a vector of FUeberlauf, reusing a freed one from FFrei before
// appending a new one.
void TPunktVektorIndex::FuegeEin(TLauf& l, int Rang, std::int32_t Vektor) {
    if (l.Ueberlauf < 0 && l.Anzahl < cInnen) {
        std::copy_backward(l.Innen + Rang, l.Innen + l.Anzahl, l.Innen + l.Anzahl + 1);
        l.Innen[Rang] = Vektor;
    } else {
        if (l.Ueberlauf < 0) {
            if (FFrei.empty()) {
                l.Ueberlauf = static_cast<std::int32_t>(FUeberlauf.size());
                FUeberlauf.emplace_back();
            } else {
                l.Ueberlauf = FFrei.back();
                FFrei.pop_back();
            }
            // The inline entries are copied over first so that the insertion below sees the whole
            // run.
            FUeberlauf[static_cast<std::size_t>(l.Ueberlauf)].assign(l.Innen, l.Innen + l.Anzahl);
        }
        auto& v = FUeberlauf[static_cast<std::size_t>(l.Ueberlauf)];
        v.insert(v.begin() + Rang, Vektor);
    }
    ++l.Anzahl;
}

void TPunktVektorIndex::Einfuegen(std::int32_t Vektor, std::int32_t Pkt) {
    // The binary search meets one entry of the point's run and the new entry goes
    // before it; with at most one entry that is the front of the run.
    auto rang = [&](int gleich) {
        if (gleich <= 1) return 0;
        const int unter = Unter(Pkt);
        // All counts are taken before the new entry is added anywhere (rang runs as an argument
        // before FuegeEin, and before AddiereBaum and ++FAnzahl); the search result, less the
        // unter entries of lower points and one, is used as the 0-based place in the run.
        return BisektionsPosition(FAnzahl, unter, gleich) - unter - 1;
    };
    // Erweitere runs only for non-normal points; once it succeeds Pkt is normal and the rebuilt
    // tree already counts entries moved in from the map.
    if (Normal(Pkt) || Erweitere(Pkt)) {
        TLauf& l = FLaeufe[static_cast<std::size_t>(Pkt)];
        FuegeEin(l, rang(l.Anzahl), Vektor);
        AddiereBaum(Pkt, 1);
    } else {
        // operator[] creates an empty run for a new point; its key equals Pkt, so Unter does not
        // count it.
        auto& v = FSonder[Pkt];
        v.insert(v.begin() + rang(static_cast<int>(v.size())), Vektor);
    }
    ++FAnzahl;
}

// Only the first matching entry of the run is removed, found by a linear search.
bool TPunktVektorIndex::Entfernen(std::int32_t Vektor, std::int32_t Pkt) {
    if (Normal(Pkt)) {
        TLauf& l = FLaeufe[static_cast<std::size_t>(Pkt)];
        const std::int32_t* d = Daten(l);
        const int r = static_cast<int>(std::find(d, d + l.Anzahl, Vektor) - d);
        if (r == l.Anzahl) return false;
        if (l.Ueberlauf < 0) {
            std::copy(l.Innen + r + 1, l.Innen + l.Anzahl, l.Innen + r);
        } else {
            auto& v = FUeberlauf[static_cast<std::size_t>(l.Ueberlauf)];
            v.erase(v.begin() + r);
            // An overflow vector goes back to FFrei only when it empties; a run that shrinks to
            // one or two entries stays in its vector.
            if (v.empty()) {
                FFrei.push_back(l.Ueberlauf);
                l.Ueberlauf = -1;
            }
        }
        --l.Anzahl;
        AddiereBaum(Pkt, -1);
    } else {
        const auto it = FSonder.find(Pkt);
        if (it == FSonder.end()) return false;
        auto& v = it->second;
        const auto w = std::find(v.begin(), v.end(), Vektor);
        if (w == v.end()) return false;
        v.erase(w);
        // Emptied map runs are erased, so a key stays in the map only while it has entries.
        if (v.empty()) FSonder.erase(it);
    }
    --FAnzahl;
    return true;
}

// The pointer refers to the index's own storage, so later insertions or removals may move it or
// change what it shows; a point without entries gives nullptr and Anzahl 0.
const std::int32_t* TPunktVektorIndex::Lauf(std::int32_t Pkt, int& Anzahl) const {
    if (Normal(Pkt)) {
        const TLauf& l = FLaeufe[static_cast<std::size_t>(Pkt)];
        Anzahl = l.Anzahl;
        return Daten(l);
    }
    const auto it = FSonder.find(Pkt);
    if (it == FSonder.end()) {
        Anzahl = 0;
        return nullptr;
    }
    Anzahl = static_cast<int>(it->second.size());
    return it->second.data();
}

TVektorPunktEintrag TPunktVektorIndex::Eintrag(int Pos) const {
    if (Pos <= 0 || Pos > FAnzahl) IndexFehler();
    int rest = Pos - 1;
    // Points below the array, the array, then points beyond it.
    for (const auto& [k, lauf] : FSonder) {
        // Map keys are negative or at least FGrenze, so the negative ones come first in index
        // order and the loop stops at the first non-negative key.
        if (k >= 0) break;
        if (rest < static_cast<int>(lauf.size()))
            return {lauf[static_cast<std::size_t>(rest)], k, 0};
        rest -= static_cast<int>(lauf.size());
    }
    int normal = 0;
    // Total length of all array runs: the tree prefix over every normal point.
    for (auto i = static_cast<std::size_t>(FGrenze); i > 0; i &= i - 1) normal += FBaum[i];
    if (rest < normal) {
        // Fenwick descent: from the highest power of two not above n it finds the largest b whose
        // prefix over points 0 .. b - 1 is at most rest, leaving rest as the offset in run b.
        // Example: lengths 2, 0, 3 give nodes 2, 2, 3; rest 3 takes step 2 (b 2, rest 1), refuses
        // step 1, so it is the second entry of point 2.
        std::size_t b = 0;
        const std::size_t n = FBaum.size() - 1;
        std::size_t schritt = 1;
        while (schritt * 2 <= n) schritt *= 2;
        for (; schritt > 0; schritt /= 2)
            if (b + schritt <= n && FBaum[b + schritt] <= rest) {
                b += schritt;
                rest -= FBaum[b];
            }
        return {Daten(FLaeufe[b])[rest], static_cast<std::int32_t>(b), 0};
    }
    // The non-negative map keys all lie beyond the array, so their entries follow it.
    rest -= normal;
    for (const auto& [k, lauf] : FSonder) {
        if (k < 0) continue;
        if (rest < static_cast<int>(lauf.size()))
            return {lauf[static_cast<std::size_t>(rest)], k, 0};
        rest -= static_cast<int>(lauf.size());
    }
    IndexFehler();
}

// ---------------------------------------------------------------- TGleichOrdnung

namespace {
// Marks lie in (0, cOben); a run is renumbered with gaps of at most cSchritt, so
// that both appending and inserting between two entries find room for long.
constexpr std::uint64_t cOben = std::uint64_t{1} << 62;
constexpr std::uint64_t cSchritt = std::uint64_t{1} << 32;
} // namespace

void TGleichOrdnung::Clear() {
    FSlots.clear();
    FBelegtAnzahl = 0;
    FVerschiebung = 64;
    FLaeufe.clear();
    FFreieLaeufe.clear();
    FMarke.clear();
}

// Doubles the table (64 slots at first), keeping its size a power of two so that masking wraps
// probes; FVerschiebung becomes 64 minus log2 of the size, e.g. 58 for 64 slots, so Heim keeps the
// top bits of the multiplied key.
void TGleichOrdnung::Wachse() {
    const std::size_t neu = std::max<std::size_t>(64, 2 * FSlots.size());
    TGrossVektor<TSlot> alt(neu, TSlot{0, cLeer, false});
    alt.swap(FSlots);
    FVerschiebung = 64;
    for (std::size_t n = neu; n > 1; n >>= 1) --FVerschiebung;
    FBelegtAnzahl = 0;
    const std::size_t maske = neu - 1;
    for (const TSlot& z : alt) {
        if (!z.Belegt || z.Wert == cLeer) continue; // keys whose runs emptied go
        // Linear probing into the fresh table; only live keys are counted and moved, which drops
        // the slots Entfernen left taken with cLeer.
        std::size_t j = Heim(z.Schluessel);
        while (FSlots[j].Belegt) j = (j + 1) & maske;
        FSlots[j] = z;
        ++FBelegtAnzahl;
    }
}

// Probing from the key's home slot stops at the key or at the first free slot. A key found is
// returned even when its value is cLeer, so a key whose run emptied takes its next entry in its
// old slot.
std::int32_t* TGleichOrdnung::Wert(double Rechts, bool Anlegen) {
    if (FSlots.empty()) {
        if (!Anlegen) return nullptr;
        Wachse();
    }
    const std::uint64_t k = RechtsBits(Rechts);
    for (;;) {
        const std::size_t maske = FSlots.size() - 1;
        std::size_t i = Heim(k);
        while (FSlots[i].Belegt && FSlots[i].Schluessel != k) i = (i + 1) & maske;
        if (FSlots[i].Belegt) return &FSlots[i].Wert;
        if (!Anlegen) return nullptr;
        // The load stays at most one half: with 64 slots and 32 taken, 2 * 33 > 64 grows the table
        // to 128, and the probe restarts because every slot moved.
        if (2 * (FBelegtAnzahl + 1) > FSlots.size()) {
            Wachse();
            continue;
        }
        FSlots[i] = TSlot{k, cLeer, true};
        ++FBelegtAnzahl;
        // The returned pointer lasts only until the table next grows.
        return &FSlots[i].Wert;
    }
}

namespace {
// Entries [Von, Bis) of a run in pieces, in order: f(position, entry).
template <class Lauf, class F>
void JeEintrag(const Lauf& l, std::size_t Von, std::size_t Bis, F f) {
    // anfang is the run position of piece k's first entry; the walk ends once a piece starts at or
    // past Bis.
    std::size_t anfang = 0;
    for (std::size_t k = 0; k < l.Stuecke() && anfang < Bis; ++k) {
        const auto& s = l.Stueck(k);
        const std::size_t ende = anfang + s.size();
        for (std::size_t i = std::max(Von, anfang); i < std::min(Bis, ende); ++i)
            f(i, s[i - anfang]);
        anfang = ende;
    }
}

// Entry at position Pos of a run in pieces.
template <class Lauf> std::int32_t An(const Lauf& l, std::size_t Pos) {
    for (std::size_t k = 0; k < l.Stuecke(); ++k) {
        const auto& s = l.Stueck(k);
        if (Pos < s.size()) return s[Pos];
        Pos -= s.size();
    }
    IndexFehler();
}
} // namespace

void TGleichOrdnung::Nummeriere(const TLauf& lauf) {
    // Spreads the run evenly with gaps of at most 2^32, smaller only for runs too long for that
    // below cOben; dividing by Anzahl + 2 leaves room before the first mark and after the last.
    // Example: 10 entries get 2^32, 2 * 2^32, ..., 10 * 2^32.
    const std::uint64_t schritt = std::min(cSchritt, cOben / (lauf.Anzahl + 2));
    JeEintrag(lauf, 0, lauf.Anzahl, [&](std::size_t i, std::int32_t id) {
        FMarke[static_cast<std::size_t>(id)] = (i + 1) * schritt;
    });
}

void TGleichOrdnung::NummeriereUm(const TLauf& lauf, std::size_t r) {
    // Entries going in at one place again and again (as the binary search puts the
    // segments of a grid's column) use up the marks there long before the others:
    // only a window around the place is spread out, widened until the marks beside
    // it leave room for its entries. A whole run is renumbered only when it is full.
    constexpr std::uint64_t cLuecke = std::uint64_t{1} << 20;
    const std::size_t n = lauf.Anzahl;
    // Windows of 16, 32, 64, ... entries are tried while smaller than the run; a run of 16 entries
    // or fewer skips the loop and is renumbered whole.
    for (std::size_t breite = 16; breite < n; breite *= 2) {
        // The window is centred on r and clamped into the run; because r is below n it always
        // contains r, so the new entry's mark is set here as well.
        const std::size_t von = r > breite / 2 ? std::min(r - breite / 2, n - breite) : 0;
        const std::size_t bis = von + breite;
        const std::uint64_t unten =
            von > 0 ? FMarke[static_cast<std::size_t>(An(lauf, von - 1))] : 0;
        const std::uint64_t oben =
            bis < n ? FMarke[static_cast<std::size_t>(An(lauf, bis))] : cOben;
        // The gap between the marks just outside the window (0 or cOben at the run's ends) is
        // shared among breite + 1 steps; below cLuecke per step the next wider window is tried.
        const std::uint64_t schritt = (oben - unten) / (breite + 1);
        if (schritt < cLuecke) continue;
        JeEintrag(lauf, von, bis, [&](std::size_t i, std::int32_t id) {
            FMarke[static_cast<std::size_t>(id)] = unten + (i - von + 1) * schritt;
        });
        return;
    }
    Nummeriere(lauf);
}

void TGleichOrdnung::Einfuegen(std::int32_t Id, double Rechts, int Rang) {
    if (FMarke.size() <= static_cast<std::size_t>(Id))
        FMarke.resize(std::max<std::size_t>(2 * FMarke.size(), static_cast<std::size_t>(Id) + 1));
    std::int32_t& w = *Wert(Rechts, true);
    // A new key keeps its single entry inline as -(Id + 1) with mark cSchritt; Rang is not looked
    // at in this case.
    if (w == cLeer) {
        w = -(Id + 1);
        FMarke[static_cast<std::size_t>(Id)] = cSchritt;
        return;
    }
    if (w < 0) {
        // The second entry of this easting: the run gets its own list.
        const std::int32_t erster = -w - 1;
        std::int32_t l;
        if (FFreieLaeufe.empty()) {
            l = static_cast<std::int32_t>(FLaeufe.size());
            FLaeufe.emplace_back();
        } else {
            l = FFreieLaeufe.back();
            FFreieLaeufe.pop_back();
        }
        TLauf& neu = FLaeufe[static_cast<std::size_t>(l)];
        // The existing single entry becomes the first piece and keeps its mark cSchritt.
        neu.Erstes.assign(1, erster);
        neu.Weitere.clear();
        neu.Anzahl = 1;
        w = l;
    }
    TLauf& lauf = FLaeufe[static_cast<std::size_t>(w)];
    const auto r = static_cast<std::size_t>(Rang);
    if (r > lauf.Anzahl) IndexFehler();
    // The piece that takes the entry: the one it falls in, at a piece's end the
    // piece before the boundary.
    std::size_t k = 0;
    std::size_t o = r;
    while (o > lauf.Stueck(k).size()) o -= lauf.Stueck(k++).size();
    auto& stueck = lauf.Stueck(k);
    // vor and nach are the entries that will neighbour the new one, across piece boundaries; -1
    // marks a run end, whose bound is 0 or cOben.
    const std::int32_t vor = o > 0 ? stueck[o - 1] : (k > 0 ? lauf.Stueck(k - 1).back() : -1);
    const std::int32_t nach = o < stueck.size()        ? stueck[o]
                              : k + 1 < lauf.Stuecke() ? lauf.Stueck(k + 1).front()
                                                       : -1;
    const std::uint64_t unten = vor >= 0 ? FMarke[static_cast<std::size_t>(vor)] : 0;
    const std::uint64_t oben = nach >= 0 ? FMarke[static_cast<std::size_t>(nach)] : cOben;
    stueck.insert(stueck.begin() + static_cast<std::ptrdiff_t>(o), Id);
    ++lauf.Anzahl;
    // Example: a piece of 257 entries keeps 128 and hands 129 to a new piece at Weitere[k], which
    // is piece k + 1; stueck is not used after the split, since inserting into Weitere can move
    // it.
    if (stueck.size() > cStueck) {
        // A full piece gives its back half to a new piece after it.
        const std::size_t haelfte = stueck.size() / 2;
        std::vector<std::int32_t> hinten(stueck.begin() + static_cast<std::ptrdiff_t>(haelfte),
                                         stueck.end());
        stueck.resize(haelfte);
        lauf.Weitere.insert(lauf.Weitere.begin() + static_cast<std::ptrdiff_t>(k),
                            std::move(hinten));
    }
    // With no integer strictly between the neighbours' marks there is no mark for the new entry,
    // so it gets one from the renumbering, which covers position r.
    if (oben - unten < 2) {
        NummeriereUm(lauf, r);
        return;
    }
    const std::uint64_t halb = (oben - unten) / 2;
    std::uint64_t& m = FMarke[static_cast<std::size_t>(Id)];
    // Appending or prepending steps at most cSchritt from the neighbour so a run growing at one
    // end keeps room; in the middle the gap is halved. Example: neighbours 2^32 and 2 * 2^32 give
    // 1.5 * 2^32 between them, and an append after 2 * 2^32 gives 3 * 2^32.
    if (r + 1 == lauf.Anzahl)
        m = unten + std::min(halb, cSchritt);
    else if (r == 0)
        m = oben - std::min(halb, cSchritt);
    else
        m = unten + halb;
}

TGleichOrdnung::TOrt TGleichOrdnung::Finde(const TLauf& l, std::int32_t Id) const {
    // An Id beyond FMarke has never been inserted. The search relies on marks rising strictly
    // along the run: the piece search compares each piece's last mark, then partition_point finds
    // the first entry not below m, which must be Id itself.
    if (static_cast<std::size_t>(Id) >= FMarke.size()) return {-1, 0};
    const std::uint64_t m = FMarke[static_cast<std::size_t>(Id)];
    // The first piece whose last mark is not below m, then the place in it.
    std::size_t unten = 0, oben = l.Stuecke();
    while (unten < oben) {
        const std::size_t mitte = unten + (oben - unten) / 2;
        if (FMarke[static_cast<std::size_t>(l.Stueck(mitte).back())] < m)
            unten = mitte + 1;
        else
            oben = mitte;
    }
    if (unten == l.Stuecke()) return {-1, 0};
    const auto& s = l.Stueck(unten);
    const auto it = std::partition_point(s.begin(), s.end(), [&](std::int32_t a) {
        return FMarke[static_cast<std::size_t>(a)] < m;
    });
    if (it == s.end() || *it != Id) return {-1, 0};
    return {static_cast<std::ptrdiff_t>(unten), static_cast<std::size_t>(it - s.begin())};
}

int TGleichOrdnung::Rang(std::int32_t Id, double Rechts) const {
    const std::int32_t* w = Wert(Rechts);
    if (w == nullptr || *w == cLeer) return -1;
    // A single inline entry has position 0.
    if (*w < 0) return -*w - 1 == Id ? 0 : -1;
    const TLauf& lauf = FLaeufe[static_cast<std::size_t>(*w)];
    const TOrt ort = Finde(lauf, Id);
    if (ort.Stueck < 0) return -1;
    std::size_t r = ort.Stelle;
    // The position adds the sizes of all earlier pieces to the place inside the piece.
    for (std::ptrdiff_t k = 0; k < ort.Stueck; ++k)
        r += lauf.Stueck(static_cast<std::size_t>(k)).size();
    return static_cast<int>(r);
}

int TGleichOrdnung::Anzahl(double Rechts) const {
    const std::int32_t* w = Wert(Rechts);
    if (w == nullptr || *w == cLeer) return 0;
    if (*w < 0) return 1;
    return static_cast<int>(FLaeufe[static_cast<std::size_t>(*w)].Anzahl);
}

bool TGleichOrdnung::Entfernen(std::int32_t Id, double Rechts) {
    std::int32_t* w = Wert(Rechts, false);
    if (w == nullptr || *w == cLeer) return false;
    // A single entry is cleared to cLeer; its slot stays taken until Wachse drops it.
    if (*w < 0) {
        if (-*w - 1 != Id) return false;
        *w = cLeer;
        return true;
    }
    TLauf& lauf = FLaeufe[static_cast<std::size_t>(*w)];
    const TOrt ort = Finde(lauf, Id);
    if (ort.Stueck < 0) return false;
    auto& stueck = lauf.Stueck(static_cast<std::size_t>(ort.Stueck));
    stueck.erase(stueck.begin() + static_cast<std::ptrdiff_t>(ort.Stelle));
    --lauf.Anzahl;
    // An emptied run goes to FFreieLaeufe with its vectors, which Einfuegen reassigns on reuse; a
    // run left with one entry stays a run.
    if (lauf.Anzahl == 0) {
        FFreieLaeufe.push_back(*w);
        *w = cLeer;
    } else if (stueck.empty()) {
        // An emptied piece goes; the second takes the place of an emptied first.
        if (ort.Stueck == 0) lauf.Erstes.swap(lauf.Weitere.front());
        // Example: when piece 0 empties it swaps with Weitere[0], and the emptied vector, now at
        // Weitere[0], is erased; a piece k > 0 is Weitere[k - 1].
        lauf.Weitere.erase(lauf.Weitere.begin() + (ort.Stueck == 0 ? 0 : ort.Stueck - 1));
    }
    return true;
}

} // namespace kv
