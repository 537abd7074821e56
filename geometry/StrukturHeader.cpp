#include "geometry/StrukturHeader.h"

#include "geometry/Speicher.h"

#include "platform/base/Error.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

namespace kv {

const char* const cIndexFehlerText = "Ungültiger Array-Index!";

void IndexFehler() {
    throw Error(cIndexFehlerText);
}

namespace {

// Order of the easting index: (Rechts, Index, Folge), exact comparison.
bool Vor(const TRechtsIndexEintrag& a, const TRechtsIndexEintrag& b) {
    if (a.Rechts < b.Rechts) return true;
    if (a.Rechts == b.Rechts) {
        if (a.Index < b.Index) return true;
        if (a.Index == b.Index && a.Folge < b.Folge) return true;
    }
    return false;
}

// Quicksort with a two-pointer partition around a copy of the middle entry. Index
// values are unique within an index array, so the order is total and the result
// does not depend on the partitioning; recursing into the smaller part keeps the
// stack shallow on large indexes.
void QuickSort(TRechtsIndexEintrag* e, int L, int R) {
    while (L < R) {
        int I = L, J = R;
        const TRechtsIndexEintrag P = e[L + (R - L) / 2];
        do {
            while (Vor(e[I], P)) ++I;
            while (Vor(P, e[J])) --J;
            if (I <= J) {
                std::swap(e[I], e[J]);
                ++I;
                --J;
            }
        } while (I <= J);
        if (J - L < R - I) {
            if (L < J) QuickSort(e, L, J);
            L = I;
        } else {
            if (I < R) QuickSort(e, I, R);
            R = J;
        }
    }
}

void Nummeriere(TRechtsIndexEintrag* e, int n) {
    for (int i = 0; i < n; ++i) e[i].Folge = i + 1;
}

// How the key at one position compares with the searched value.
enum Klasse { cUnter, cGleich, cUeber, cWeder };

Klasse Vergleiche(double k, double Wert, bool gleich) {
    if (gleich) return cGleich;
    if (k < Wert) return cUnter;
    if (k > Wert) return cUeber;
    return cWeder; // not comparable (NaN)
}

Klasse KlasseVon(double k, bool MitToleranz, double Wert, double Toleranz) {
    return Vergleiche(k, Wert, MitToleranz ? std::abs(k - Wert) <= Toleranz : k == Wert);
}

// The binary search shared by every sorted array of the engine; K(pos) classifies
// the key at 1-based position pos. The order of the probes is part of the result:
// with a tolerance, or with equal keys, the entry found is the first probe that
// counts as equal.
template <class Klassifiziere> int Bisektion(int N, const Klassifiziere& K) {
    if (N <= 0) return -1;
    Klasse k = K(1);
    if (k == cGleich) return 1;
    if (k == cUeber) return -1;
    if (N == 1) return -2;
    k = K(N);
    if (k == cGleich) return N;
    if (k != cUeber) return -(N + 1);
    if (N == 2) return -2;
    int a = 1, b = N;
    for (;;) {
        if (b - a == 1) return -(a + 1);
        const int m = (a + b) / 2;
        k = K(m);
        if (k == cGleich) return m;
        if (k == cUnter)
            a = m;
        else
            b = m;
    }
}

template <class KeyAt>
int SucheDoubleIn(int N, const KeyAt& Key, bool MitToleranz, double Wert, double Toleranz) {
    return Bisektion(N, [&](int pos) { return KlasseVon(Key(pos), MitToleranz, Wert, Toleranz); });
}

} // namespace

// ---------------------------------------------------------------- TPuffer

TPuffer& TPuffer::operator=(TPuffer&& b) noexcept {
    if (this != &b) {
        GibSpeicher(FDaten, FKapazitaet);
        FDaten = std::exchange(b.FDaten, nullptr);
        FKapazitaet = std::exchange(b.FKapazitaet, 0);
    }
    return *this;
}

TPuffer::~TPuffer() {
    GibSpeicher(FDaten, FKapazitaet);
}

void TPuffer::Wachse(std::size_t Groesse, std::size_t Erhalten) {
    if (Groesse <= FKapazitaet) return;
    if (Groesse < cGrosserBlock) {
        // Below the large blocks both the old and the new block are on the heap.
        auto* p = static_cast<unsigned char*>(std::realloc(FDaten, Groesse));
        if (p == nullptr) throw std::bad_alloc();
        FDaten = p;
        FKapazitaet = Groesse;
        return;
    }
    // A large block of its own.
    FDaten = static_cast<unsigned char*>(WachseSpeicher(FDaten, FKapazitaet, Groesse, Erhalten));
    FKapazitaet = SpeicherKapazitaet(Groesse);
}

// ---------------------------------------------------------------- TArray

TArray::TArray(int aElementSize, int aBlockSize)
    : FBlockSize(std::max(aBlockSize, 1)), FelementSize(aElementSize) {
    if (aElementSize <= 0) throw Error("Ungültige Satzgröße eines Arrays!");
    FGroesse = static_cast<std::size_t>(FelementSize);
    FItems.Wachse(FGroesse, 0);
}

void TArray::SetBlockSize(int aBlockSize) {
    // A step of 0 would never grow the buffer; the smallest useful step is one record.
    FBlockSize = std::max(aBlockSize, 1);
}

void TArray::GroessenFehler() {
    throw Error("Satzgröße passt nicht zum Array!");
}

void TArray::Wachse() {
    // The capacity grows geometrically, so a small block size costs no quadratic
    // copying; the slot count is what the array reports. Nothing changes when the
    // memory cannot be had.
    const std::int32_t slots = FSlots + FBlockSize;
    const std::size_t groesse = static_cast<std::size_t>(slots + 1) * FelementSize;
    if (groesse > FItems.Kapazitaet())
        FItems.Wachse(std::max(groesse, 2 * FItems.Kapazitaet()),
                      static_cast<std::size_t>(FNumItems) * FelementSize);
    FSlots = slots;
    FGroesse = groesse;
}

void TArray::InsertAtIndex(const void* itemptr, int Index) {
    if (Index <= 0) return;
    const auto size = static_cast<std::size_t>(FelementSize);
    // The record may lie in this very buffer, which growing can move.
    std::vector<unsigned char> kopie;
    const auto* quelle = static_cast<const unsigned char*>(itemptr);
    if (FNumItems >= FSlots) {
        std::less<const unsigned char*> vor;
        if (!vor(quelle, FItems.get()) && vor(quelle, FItems.get() + FGroesse)) {
            kopie.assign(quelle, quelle + size);
            quelle = kopie.data();
        }
        Wachse();
    }
    if (Index > FNumItems) {
        Index = FNumItems + 1;
    } else {
        unsigned char* p = FItems.get() + static_cast<std::size_t>(Index - 1) * size;
        std::memmove(p + size, p, static_cast<std::size_t>(FNumItems - Index + 1) * size);
    }
    ++FNumItems;
    std::memmove(FItems.get() + static_cast<std::size_t>(Index - 1) * size, quelle, size);
}

void TArray::Insert(const void* itemptr) {
    InsertAtIndex(itemptr, FNumItems + 1);
}

void TArray::DeleteItem(int Index) {
    PruefeIndex(Index);
    --FNumItems;
    if (Index > FNumItems) return;
    const auto size = static_cast<std::size_t>(FelementSize);
    unsigned char* p = FItems.get() + static_cast<std::size_t>(Index - 1) * size;
    std::memmove(p, p + size, static_cast<std::size_t>(FNumItems - Index + 1) * size);
}

void TArray::SetItem(const void* itemptr, int Index) {
    unsigned char* p = const_cast<unsigned char*>(Adresse(Index));
    std::memmove(p, itemptr, static_cast<std::size_t>(FelementSize));
}

void TArray::GetItem(void* itemptr, int Index) const {
    std::memmove(itemptr, Adresse(Index), static_cast<std::size_t>(FelementSize));
}

void TArray::Sortiere(bool Nummerieren) {
    PruefeGroesse(sizeof(TRechtsIndexEintrag));
    auto* e = reinterpret_cast<TRechtsIndexEintrag*>(FItems.get());
    if (Nummerieren) Nummeriere(e, FNumItems);
    if (FNumItems > 1) QuickSort(e, 0, FNumItems - 1);
}

int TArray::SucheInteger(std::int32_t Wert) const {
    if (FelementSize < 2 * static_cast<int>(sizeof(std::int32_t)))
        throw Error("Satzgröße passt nicht zum Array!");
    auto key = [this](int pos) {
        std::int32_t k;
        std::memcpy(&k, Adresse(pos) + sizeof(std::int32_t), sizeof k);
        return k;
    };
    return Bisektion(FNumItems, [&](int pos) {
        const std::int32_t k = key(pos);
        return k == Wert ? cGleich : (k < Wert ? cUnter : cUeber);
    });
}

int TArray::SucheDouble(bool MitToleranz, double Wert, double Toleranz) const {
    PruefeGroesse(sizeof(TRechtsIndexEintrag));
    auto key = [this](int pos) { return Item<TRechtsIndexEintrag>(pos).Rechts; };
    return SucheDoubleIn(FNumItems, key, MitToleranz, Wert, Toleranz);
}

// ---------------------------------------------------------------- TArrayWithString

void TArrayWithString::InsertAtIndex(const void* itemptr, const std::string& aString, int Index) {
    if (Index <= 0) return;
    const int vorher = NumItems();
    TArray::InsertAtIndex(itemptr, Index);
    // Beyond the end the record is appended, and so is its text: both lists stay in step.
    const int pos = std::min(Index - 1, vorher);
    FTextList.insert(FTextList.begin() + pos, aString);
}

void TArrayWithString::Insert(const void* itemptr, const std::string& aString) {
    InsertAtIndex(itemptr, aString, NumItems() + 1);
}

void TArrayWithString::GetItem(void* itemptr, std::string& aString, int Index) const {
    TArray::GetItem(itemptr, Index);
    aString = FTextList[static_cast<std::size_t>(Index - 1)];
}

void TArrayWithString::SetItem(const void* itemptr, const std::string& aString, int Index) {
    TArray::SetItem(itemptr, Index);
    FTextList[static_cast<std::size_t>(Index - 1)] = aString;
}

void TArrayWithString::DeleteItem(int Index) {
    TArray::DeleteItem(Index);
    FTextList.erase(FTextList.begin() + (Index - 1));
}

const std::string& TArrayWithString::Text(int Index) const {
    PruefeIndex(Index);
    return FTextList[static_cast<std::size_t>(Index - 1)];
}

// ---------------------------------------------------------------- TRechtsIndex

int BisektionsPosition(int N, int Unter, int Gleich) {
    // Without an equal key every probe ends at the boundary after the lower run.
    if (Gleich <= 0 && Unter >= 0 && Unter <= N) return -(Unter + 1);
    return Bisektion(N, [&](int pos) {
        return pos <= Unter ? cUnter : (pos <= Unter + Gleich ? cGleich : cUeber);
    });
}

TRechtsIndex::TRechtsIndex(int aBlockSize) : FBlockSize(std::max(aBlockSize, 1)) {}

std::int32_t TRechtsIndex::NeuerBlock() {
    if (!FFreieBloecke.empty()) {
        const std::int32_t id = FFreieBloecke.back();
        FFreieBloecke.pop_back();
        return id;
    }
    FBloecke.emplace_back();
    FProben.emplace_back();
    return static_cast<std::int32_t>(FBloecke.size()) - 1;
}

void TRechtsIndex::Clear() {
    FNumItems = 0;
    VergissHinweise();
    FBloecke.clear();
    FProben.clear();
    FReihe.clear();
    FGroesse.clear();
    FFreieBloecke.clear();
    FGruppe.clear();
    FBaum.clear();
    FStart.clear();
    FStartGueltig = true;
    FErster.clear();
    FSortiert = true;
}

int TRechtsIndex::StartVon(std::size_t b) const {
    if (FStartGueltig) return FStart[b];
    const std::size_t g = b / cGruppe;
    int s = 0;
    for (std::size_t i = g; i > 0; i &= i - 1) s += FBaum[i];
    // The blocks before b in its group, or the group less those from b on.
    const std::size_t von = g * cGruppe;
    const std::size_t bis = std::min(von + cGruppe, FGroesse.size());
    if (b - von <= bis - b) {
        for (std::size_t i = von; i < b; ++i) s += FGroesse[i];
    } else {
        s += FGruppe[g];
        for (std::size_t i = b; i < bis; ++i) s -= FGroesse[i];
    }
    return s;
}

void TRechtsIndex::AendereGroesse(std::size_t b, int delta) {
    FStartGueltig = false;
    FGroesse[b] += delta;
    const std::size_t g = b / cGruppe;
    FGruppe[g] += delta;
    for (std::size_t i = g + 1; i < FBaum.size(); i += i & (~i + 1)) FBaum[i] += delta;
}

void TRechtsIndex::BaueBaum(std::size_t Ab) {
    const std::size_t n = FReihe.size();
    const std::size_t gruppen = (n + cGruppe - 1) / cGruppe;
    const std::size_t ab = std::min(Ab / cGruppe, gruppen);
    // Grown by doubling: a split adds one block, and tables of exactly the size
    // needed would be allocated (and their pages faulted) anew again and again.
    if (FBaum.capacity() < gruppen + 1) {
        FBaum.reserve(std::max(gruppen + 1, 2 * FBaum.capacity()));
        FGruppe.reserve(FBaum.capacity());
    }
    FGruppe.resize(gruppen);
    FBaum.resize(gruppen + 1);
    FBaum[0] = 0;
    for (std::size_t g = ab; g < gruppen; ++g) {
        const std::int32_t* groesse = FGroesse.data() + g * cGruppe;
        std::int32_t s = 0;
        if (n - g * cGruppe >= cGruppe) {
            for (std::size_t k = 0; k < cGruppe; ++k) s += groesse[k];
        } else {
            for (std::size_t k = 0; k < n - g * cGruppe; ++k) s += groesse[k];
        }
        FGruppe[g] = s;
    }
    // Node i sums the groups (i - t, i], t its lowest bit: group i itself and the
    // nodes i - 1, i - 2, i - 4, ... below i - t / 2, all built before it. Nodes up
    // to ab cover only groups before ab and are kept.
    for (std::size_t i = ab + 1; i <= gruppen; ++i) {
        std::int32_t s = FGruppe[i - 1];
        const std::size_t t = i & (~i + 1);
        for (std::size_t k = 1; k < t; k <<= 1) s += FBaum[i - k];
        FBaum[i] = s;
    }
    FStartGueltig = false;
}

TRechtsIndex::Ort TRechtsIndex::Finde(int Index) const {
    if (FStartGueltig) {
        const int pos = Index - 1;
        const auto it = std::upper_bound(FStart.begin(), FStart.end(), pos);
        const int b = static_cast<int>(it - FStart.begin()) - 1;
        return {b, pos - FStart[static_cast<std::size_t>(b)]};
    }
    // Descend the tree to the first group whose entries reach past position
    // Index - 1, then walk its blocks.
    int rest = Index - 1;
    std::size_t g = 0;
    const std::size_t n = FBaum.size() - 1;
    std::size_t schritt = 1;
    while (schritt * 2 <= n) schritt *= 2;
    for (; schritt > 0; schritt /= 2) {
        if (g + schritt <= n && FBaum[g + schritt] <= rest) {
            g += schritt;
            rest -= FBaum[g];
        }
    }
    // From the nearer end of the group: forwards over the blocks that end at or
    // before the position, or backwards over those that start after it.
    std::size_t b = g * cGruppe;
    const std::size_t ende = std::min(b + cGruppe, FReihe.size());
    if (rest < FGruppe[g] / 2) {
        while (b + 1 < ende && FGroesse[b] <= rest) rest -= FGroesse[b++];
        return {static_cast<int>(b), rest};
    }
    int danach = FGruppe[g] - rest; // entries from the position to the group's end
    b = ende - 1;
    while (b > g * cGruppe && FGroesse[b] < danach) danach -= FGroesse[b--];
    return {static_cast<int>(b), FGroesse[b] - danach};
}

const TRechtsIndex::TEintrag& TRechtsIndex::An(int Index) const {
    const Ort o = Finde(Index);
    return Bl(static_cast<std::size_t>(o.Block))[static_cast<std::size_t>(o.Offset)];
}

void TRechtsIndex::PruefeOrdnung(int Index) {
    // Sorted means: finite keys in ascending order. Anything else (a caller may put
    // entries anywhere) sends searches down the probing path.
    const double k = An(Index).Rechts;
    if (!std::isfinite(k) || (Index > 1 && !(An(Index - 1).Rechts <= k)) ||
        (Index < FNumItems && !(k <= An(Index + 1).Rechts)))
        FSortiert = false;
}

TRechtsIndexEintrag TRechtsIndex::GetItem(int Index) const {
    if (Index <= 0 || Index > FNumItems) IndexFehler();
    return Aussen(An(Index));
}

void TRechtsIndex::SetItem(const TRechtsIndexEintrag& Eintrag, int Index) {
    if (Index <= 0 || Index > FNumItems) IndexFehler();
    const Ort o = Finde(Index);
    const auto b = static_cast<std::size_t>(o.Block);
    Bl(b)[static_cast<std::size_t>(o.Offset)] = Innen(Eintrag);
    if (o.Offset == 0) FErster[b] = Eintrag.Rechts;
    if (static_cast<std::size_t>(o.Offset) % cSchritt == 0)
        FProben[static_cast<std::size_t>(FReihe[b])]
            .Rechts[static_cast<std::size_t>(o.Offset) / cSchritt] = Eintrag.Rechts;
    VergissHinweise();
    if (FSortiert) PruefeOrdnung(Index);
}

TRechtsIndex::Ort TRechtsIndex::EinfuegeOrt(int Index) const {
    if (FHinweisPos > 0 && Index >= FHinweisPos) {
        const auto& block = Bl(static_cast<std::size_t>(FHinweis.Block));
        const int offset = FHinweis.Offset + (Index - FHinweisPos);
        if (offset <= static_cast<int>(block.size())) return {FHinweis.Block, offset};
    }
    return Finde(Index);
}

void TRechtsIndex::InsertAtIndex(const TRechtsIndexEintrag& Eintrag, int Index) {
    if (Index <= 0) return;
    if (Index > FNumItems) Index = FNumItems + 1;
    if (FReihe.empty()) {
        FReihe.push_back(NeuerBlock());
        FGroesse.push_back(0);
        FErster.push_back(Eintrag.Rechts);
        BaueBaum();
        VergissHinweise();
    }
    Ort o;
    if (Index > FNumItems) {
        o.Block = static_cast<int>(FReihe.size()) - 1;
        o.Offset = static_cast<int>(Bl(FReihe.size() - 1).size());
    } else {
        o = EinfuegeOrt(Index);
    }
    VergissHinweise();
    const auto b = static_cast<std::size_t>(o.Block);
    auto& block = Bl(b);
    block.insert(block.begin() + o.Offset, Innen(Eintrag));
    if (o.Offset == 0) FErster[b] = Eintrag.Rechts;
    ++FNumItems;
    if (FSortiert) {
        // Sorted means: finite keys in ascending order. Anything else (a caller may
        // put entries anywhere) sends searches down the probing path. The neighbours
        // are read in place: blocks other than a sole one are never empty.
        const double k = Eintrag.Rechts;
        const auto off = static_cast<std::size_t>(o.Offset);
        const TEintrag* vor = off > 0 ? &block[off - 1] : b > 0 ? &Bl(b - 1).back() : nullptr;
        const TEintrag* nach = off + 1 < block.size()  ? &block[off + 1]
                               : b + 1 < FReihe.size() ? &Bl(b + 1).front()
                                                       : nullptr;
        if (!std::isfinite(k) || (vor != nullptr && !(vor->Rechts <= k)) ||
            (nach != nullptr && !(k <= nach->Rechts)))
            FSortiert = false;
    }
    if (block.size() > static_cast<std::size_t>(cMaxBlock)) {
        // Split a full block in halves, so that an insertion moves at most one block;
        // the tree is rebuilt from the split on once per half block of insertions.
        const std::int32_t id = NeuerBlock(); // may move the blocks: no references kept
        auto& voll = Bl(b);
        auto& rest = FBloecke[static_cast<std::size_t>(id)];
        rest.assign(voll.begin() + cMaxBlock / 2, voll.end());
        voll.resize(cMaxBlock / 2);
        const auto neu = static_cast<std::ptrdiff_t>(b) + 1;
        FErster.insert(FErster.begin() + neu, rest.front().Rechts);
        FReihe.insert(FReihe.begin() + neu, id);
        FGroesse[b] = static_cast<std::int32_t>(voll.size());
        FGroesse.insert(FGroesse.begin() + neu, static_cast<std::int32_t>(rest.size()));
        BaueBaum(b);
        NeueProben(b, static_cast<std::size_t>(o.Offset));
        NeueProben(b + 1, 0);
    } else {
        AendereGroesse(b, 1);
        NeueProben(b, static_cast<std::size_t>(o.Offset));
    }
}

void TRechtsIndex::DeleteItem(int Index) {
    if (Index <= 0 || Index > FNumItems) IndexFehler();
    VergissHinweise();
    const Ort o = Finde(Index);
    const auto b = static_cast<std::size_t>(o.Block);
    auto& block = Bl(b);
    block.erase(block.begin() + o.Offset);
    --FNumItems;
    if (!block.empty()) {
        FErster[b] = block.front().Rechts;
        AendereGroesse(b, -1);
        NeueProben(b, static_cast<std::size_t>(o.Offset));
    } else if (FReihe.size() > 1) {
        const auto weg = static_cast<std::ptrdiff_t>(b);
        FFreieBloecke.push_back(FReihe[b]);
        FReihe.erase(FReihe.begin() + weg);
        FGroesse.erase(FGroesse.begin() + weg);
        FErster.erase(FErster.begin() + weg);
        BaueBaum(b);
    } else {
        AendereGroesse(b, -1);
    }
}

void TRechtsIndex::Sortiere(bool Nummerieren) {
    std::vector<TRechtsIndexEintrag> alle;
    alle.reserve(static_cast<std::size_t>(FNumItems));
    for (const std::int32_t id : FReihe)
        for (const TEintrag& e : FBloecke[static_cast<std::size_t>(id)]) alle.push_back(Aussen(e));
    if (Nummerieren) Nummeriere(alle.data(), FNumItems);
    if (FNumItems > 1) QuickSort(alle.data(), 0, FNumItems - 1);
    const int anzahl = FNumItems;
    Clear();
    FNumItems = anzahl;
    // Refill half-full blocks, so that later insertions have room.
    constexpr std::size_t fuellung = cMaxBlock / 2;
    for (std::size_t i = 0; i < alle.size(); i += fuellung) {
        const std::size_t ende = std::min(alle.size(), i + fuellung);
        FErster.push_back(alle[i].Rechts);
        FReihe.push_back(NeuerBlock());
        auto& block = Bl(FReihe.size() - 1);
        block.reserve(ende - i);
        for (std::size_t j = i; j < ende; ++j) block.push_back(Innen(alle[j]));
        FGroesse.push_back(static_cast<std::int32_t>(ende - i));
        NeueProben(FReihe.size() - 1, 0);
    }
    BaueBaum();
    FStart.clear();
    for (std::size_t i = 0; i < alle.size(); i += fuellung)
        FStart.push_back(static_cast<std::int32_t>(i));
    FStartGueltig = true;
    for (const auto& e : alle) FSortiert = FSortiert && std::isfinite(e.Rechts);
}

void TRechtsIndex::NeueProben(std::size_t b, std::size_t Ab) {
    const auto& block = Bl(b);
    double* proben = FProben[static_cast<std::size_t>(FReihe[b])].Rechts;
    for (std::size_t i = (Ab + cSchritt - 1) / cSchritt * cSchritt; i < block.size(); i += cSchritt)
        proben[i / cSchritt] = block[i].Rechts;
}

template <class Bedingung>
std::size_t TRechtsIndex::ImBlock(std::size_t b, const Bedingung& erfuellt) const {
    const auto& block = Bl(b);
    const std::size_t n = block.size();
    const double* proben = FProben[static_cast<std::size_t>(FReihe[b])].Rechts;
    const std::size_t j = static_cast<std::size_t>(
        std::partition_point(proben, proben + (n + cSchritt - 1) / cSchritt, erfuellt) - proben);
    if (j == 0) return 0;
    // Entry (j - 1) * cSchritt satisfies the condition and entry j * cSchritt does
    // not: the boundary lies between them. Their lines are requested together.
    const TEintrag* von = block.data() + (j - 1) * cSchritt + 1;
    const TEintrag* bis = block.data() + std::min(j * cSchritt, n);
    if (von == bis) return static_cast<std::size_t>(von - block.data());
    for (std::ptrdiff_t i = 0; i < bis - von; i += 4) __builtin_prefetch(von + i);
    __builtin_prefetch(bis - 1);
    return static_cast<std::size_t>(
        std::partition_point(von, bis, [&](const TEintrag& e) { return erfuellt(e.Rechts); }) -
        block.data());
}

template <class Bedingung>
int TRechtsIndex::Anfangslaenge(const Bedingung& erfuellt, std::size_t Bekannt) const {
    const auto b =
        Bekannt != SIZE_MAX
            ? Bekannt
            : static_cast<std::size_t>(
                  std::partition_point(FErster.begin(), FErster.end(), erfuellt) - FErster.begin());
    if (b == 0) {
        FHinweisPos = 1;
        FHinweis = {0, 0};
        return 0;
    }
    const int offset = static_cast<int>(ImBlock(b - 1, erfuellt));
    const int anzahl = StartVon(b - 1) + offset;
    FHinweisPos = anzahl + 1;
    FHinweis = {static_cast<int>(b - 1), offset};
    return anzahl;
}

template <class BedUnter, class BedBisGleich>
void TRechtsIndex::Laengen(const BedUnter& unter, const BedBisGleich& bisGleich, int& nUnter,
                           int& nBisGleich, std::size_t Bekannt) const {
    nUnter = Anfangslaenge(unter, Bekannt);
    // Runs of equal keys are mostly short: walk them from where the first count
    // ended, and search only for a long one.
    constexpr int cKurz = 16;
    std::size_t b = static_cast<std::size_t>(FHinweis.Block);
    std::size_t off = static_cast<std::size_t>(FHinweis.Offset);
    int gleich = 0;
    for (; gleich < cKurz; ++gleich, ++off) {
        if (off >= Bl(b).size()) {
            if (++b >= FReihe.size()) break;
            off = 0;
        }
        if (!bisGleich(Bl(b)[off].Rechts)) break;
    }
    if (gleich < cKurz) {
        nBisGleich = nUnter + gleich;
        return;
    }
    // A long run (whole columns of a grid share one easting) ends in block b or a
    // later one: the first keys of the next few blocks are read in turn, and only a
    // run longer than those is searched for among all blocks.
    constexpr std::size_t cNaechste = 8;
    const std::size_t bloecke = FErster.size();
    const std::size_t grenze = std::min(bloecke, b + 1 + cNaechste);
    std::size_t e = b + 1;
    while (e < grenze && bisGleich(FErster[e])) ++e;
    if (e == grenze && e < bloecke)
        e = static_cast<std::size_t>(
            std::partition_point(FErster.begin() + static_cast<std::ptrdiff_t>(e), FErster.end(),
                                 bisGleich) -
            FErster.begin());
    // The run's end is in block e - 1.
    nBisGleich = StartVon(e - 1) + static_cast<int>(ImBlock(e - 1, bisGleich));
}

void TRechtsIndex::Lauf(int Index, int Richtung, bool MitToleranz, double Wert, double Toleranz,
                        std::vector<TRechtsIndexEintrag>& ziel) const {
    if (Index < 1 || Index > FNumItems) return;
    Ort o = Finde(Index);
    for (;;) {
        const auto& block = Bl(static_cast<std::size_t>(o.Block));
        const auto& e = block[static_cast<std::size_t>(o.Offset)];
        if (KlasseVon(e.Rechts, MitToleranz, Wert, Toleranz) != cGleich) return;
        ziel.push_back(Aussen(e));
        o.Offset += Richtung;
        if (o.Offset < 0) {
            if (--o.Block < 0) return;
            o.Offset = static_cast<int>(Bl(static_cast<std::size_t>(o.Block)).size()) - 1;
        } else if (o.Offset >= static_cast<int>(block.size())) {
            if (++o.Block >= static_cast<int>(FReihe.size())) return;
            o.Offset = 0;
        }
    }
}

void TRechtsIndex::Vormerken(double Wert) const {
    if (!FSortiert || FErster.empty()) return;
    const auto it =
        std::partition_point(FErster.begin(), FErster.end(), [&](double k) { return k < Wert; });
    const auto b = static_cast<std::size_t>(it - FErster.begin());
    FVorGueltig = true;
    FVorWert = Wert;
    FVorBlock = b;
    // The block searched is the one before the first whose first key is not below
    // Wert; the search reads its samples first.
    const double* proben = FProben[static_cast<std::size_t>(FReihe[b > 0 ? b - 1 : 0])].Rechts;
    __builtin_prefetch(proben);
    __builtin_prefetch(proben + 8);
}

int TRechtsIndex::Unter(double Wert) const {
    const std::size_t bekannt = FVorGueltig && FVorWert == Wert ? FVorBlock : SIZE_MAX;
    return Anfangslaenge([&](double k) { return k < Wert; }, bekannt);
}

int TRechtsIndex::SucheDoubleUnter(double Wert, int& Unter) const {
    int gleich = 0;
    return SucheDoubleLaengen(Wert, Unter, gleich);
}

int TRechtsIndex::SucheDoubleLaengen(double Wert, int& Unter, int& Gleich) const {
    Unter = -1;
    Gleich = -1;
    if (!FSortiert || !std::isfinite(Wert)) return SucheDouble(false, Wert);
    Unter = 0;
    Gleich = 0;
    if (FNumItems == 0) return -1;
    int bisGleich = 0;
    const std::size_t bekannt = FVorGueltig && FVorWert == Wert ? FVorBlock : SIZE_MAX;
    Laengen([&](double k) { return k < Wert; }, [&](double k) { return k <= Wert; }, Unter,
            bisGleich, bekannt);
    Gleich = bisGleich - Unter;
    return BisektionsPosition(FNumItems, Unter, Gleich);
}

int TRechtsIndex::SucheDouble(bool MitToleranz, double Wert, double Toleranz) const {
    const bool direkt = FSortiert && std::isfinite(Wert) &&
                        (!MitToleranz || (std::isfinite(Toleranz) && Toleranz >= 0));
    if (!direkt) {
        auto key = [this](int pos) { return An(pos).Rechts; };
        return SucheDoubleIn(FNumItems, key, MitToleranz, Wert, Toleranz);
    }
    if (FNumItems == 0) return -1;
    if (!MitToleranz) {
        // Below and equal are plain comparisons then.
        int unter = 0;
        return SucheDoubleUnter(Wert, unter);
    }
    // On finite ascending keys the entries below the value, the equal ones and
    // those above form three runs. Their lengths decide every probe of the
    // bisection, so it runs on positions alone and reads no entry.
    int unter = 0, bisGleich = 0;
    Laengen([&](double k) { return KlasseVon(k, MitToleranz, Wert, Toleranz) == cUnter; },
            [&](double k) {
                const Klasse c = KlasseVon(k, MitToleranz, Wert, Toleranz);
                return c == cUnter || c == cGleich;
            },
            unter, bisGleich);
    return BisektionsPosition(FNumItems, unter, bisGleich - unter);
}

// ---------------------------------------------------------------- TStrukturArray

TStrukturArray::TStrukturArray(int ElementSize, int BlockSize)
    : FDatenArray(ElementSize, BlockSize), FErgebnisArray(sizeof(std::int32_t), 20) {}

void TStrukturArray::LeereMBR() {
    FRechtsMin = cMBRLeer;
    FHochMin = cMBRLeer;
    FRechtsMax = -cMBRLeer;
    FHochMax = -cMBRLeer;
}

void TStrukturArray::ErweitereMBR(double RMin, double HMin, double RMax, double HMax) {
    FRechtsMin = std::min(FRechtsMin, RMin);
    FHochMin = std::min(FHochMin, HMin);
    FRechtsMax = std::max(FRechtsMax, RMax);
    FHochMax = std::max(FHochMax, HMax);
}

void TStrukturArray::Clear() {
    FDatenArray.Clear();
    FArrayGr = 0;
    LeereMBR();
    LoescheErgebnisArray();
    FTransformationUrsprung = 0;
    FTransformationZiel = 0;
}

void TStrukturArray::Transform(std::uint8_t, std::uint8_t, std::uint8_t, bool) {}

void TStrukturArray::DeleteItem(int Index) {
    FDatenArray.DeleteItem(Index);
    --FArrayGr;
}

void TStrukturArray::InsertErgebnisItem(std::int32_t Item) {
    ++FErgebnisArrayGr;
    // The list keeps its storage between searches: overwrite below the high-water mark.
    if (FErgebnisArrayMax < FErgebnisArrayGr) {
        FErgebnisArrayMax = FErgebnisArrayGr;
        FErgebnisArray.Add(Item);
    } else {
        FErgebnisArray.Set(Item, FErgebnisArrayGr);
    }
}

std::int32_t TStrukturArray::GetErgebnisItem(int pos) const {
    if (pos > FErgebnisArrayGr) return -1;
    return FErgebnisArray.Get<std::int32_t>(pos);
}

bool TStrukturArray::SucheErgebnisItem(std::int32_t Index) const {
    for (int i = 1; i <= FErgebnisArrayGr; ++i)
        if (FErgebnisArray.Item<std::int32_t>(i) == Index) return true;
    return false;
}

} // namespace kv
