#include "geometry/StrukturHeader.h"

#include "platform/base/Error.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>

namespace kv {

const char* const cIndexFehlerText = "Ungültiger Array-Index!";

void IndexFehler() { throw Error(cIndexFehlerText); }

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

// The binary search shared by every sorted array of the engine. Key(pos) gives the
// key at 1-based position pos, Gleich(key) whether it counts as equal to Wert.
// The order of the probes is part of the result: with a tolerance the entry found
// is the first probe that lies within it.
template <class T, class KeyAt, class Equal>
int Bisektion(int N, const KeyAt& Key, T Wert, const Equal& Gleich) {
    if (N <= 0) return -1;
    T k = Key(1);
    if (Gleich(k)) return 1;
    if (k > Wert) return -1;
    if (N == 1) return -2;
    k = Key(N);
    if (Gleich(k)) return N;
    if (!(k > Wert)) return -(N + 1);
    if (N == 2) return -2;
    int a = 1, b = N;
    for (;;) {
        if (b - a == 1) return -(a + 1);
        const int m = (a + b) / 2;
        k = Key(m);
        if (Gleich(k)) return m;
        if (k < Wert)
            a = m;
        else
            b = m;
    }
}

template <class KeyAt>
int SucheDoubleIn(int N, const KeyAt& Key, bool MitToleranz, double Wert, double Toleranz) {
    if (MitToleranz)
        return Bisektion(N, Key, Wert, [&](double k) { return std::abs(k - Wert) <= Toleranz; });
    return Bisektion(N, Key, Wert, [&](double k) { return k == Wert; });
}

} // namespace

// ---------------------------------------------------------------- TArray

TArray::TArray(int aElementSize, int aBlockSize)
    : FBlockSize(std::max(aBlockSize, 1)), FelementSize(aElementSize) {
    if (aElementSize <= 0) throw Error("Ungültige Satzgröße eines Arrays!");
    FItems.resize(static_cast<std::size_t>(FelementSize));
}

void TArray::SetBlockSize(int aBlockSize) {
    // A step of 0 would never grow the buffer; the smallest useful step is one record.
    FBlockSize = std::max(aBlockSize, 1);
}

void TArray::PruefeGroesse(std::size_t size) const {
    if (size != static_cast<std::size_t>(FelementSize))
        throw Error("Satzgröße passt nicht zum Array!");
}

void TArray::Wachse() {
    FSlots += FBlockSize;
    // The vector's own capacity grows geometrically, so a small block size costs
    // no quadratic copying; the slot count is what the array reports.
    FItems.resize(static_cast<std::size_t>(FSlots + 1) * FelementSize);
}

void TArray::InsertAtIndex(const void* itemptr, int Index) {
    if (Index <= 0) return;
    const auto size = static_cast<std::size_t>(FelementSize);
    // The record may lie in this very buffer, which growing can move.
    std::vector<unsigned char> kopie;
    const auto* quelle = static_cast<const unsigned char*>(itemptr);
    if (FNumItems >= FSlots) {
        std::less<const unsigned char*> vor;
        if (!vor(quelle, FItems.data()) && vor(quelle, FItems.data() + FItems.size())) {
            kopie.assign(quelle, quelle + size);
            quelle = kopie.data();
        }
        Wachse();
    }
    if (Index > FNumItems) {
        Index = FNumItems + 1;
    } else {
        unsigned char* p = FItems.data() + static_cast<std::size_t>(Index - 1) * size;
        std::memmove(p + size, p, static_cast<std::size_t>(FNumItems - Index + 1) * size);
    }
    ++FNumItems;
    std::memmove(FItems.data() + static_cast<std::size_t>(Index - 1) * size, quelle, size);
}

void TArray::Insert(const void* itemptr) { InsertAtIndex(itemptr, FNumItems + 1); }

void TArray::DeleteItem(int Index) {
    PruefeIndex(Index);
    --FNumItems;
    if (Index > FNumItems) return;
    const auto size = static_cast<std::size_t>(FelementSize);
    unsigned char* p = FItems.data() + static_cast<std::size_t>(Index - 1) * size;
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
    auto* e = reinterpret_cast<TRechtsIndexEintrag*>(FItems.data());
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
    return Bisektion(FNumItems, key, Wert, [&](std::int32_t k) { return k == Wert; });
}

int TArray::SucheDouble(bool MitToleranz, double Wert, double Toleranz) const {
    PruefeGroesse(sizeof(TRechtsIndexEintrag));
    auto key = [this](int pos) { return Item<TRechtsIndexEintrag>(pos).Rechts; };
    return SucheDoubleIn(FNumItems, key, MitToleranz, Wert, Toleranz);
}

// ---------------------------------------------------------------- TArrayWithString

void TArrayWithString::InsertAtIndex(const void* itemptr, const std::string& aString,
                                     int Index) {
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

TRechtsIndex::TRechtsIndex(int aBlockSize) : FBlockSize(std::max(aBlockSize, 1)) {}

void TRechtsIndex::Clear() {
    FNumItems = 0;
    FBloecke.clear();
    FStart.clear();
}

TRechtsIndex::Ort TRechtsIndex::Finde(int Index) const {
    const int pos = Index - 1;
    const auto it = std::upper_bound(FStart.begin(), FStart.end(), pos);
    const int b = static_cast<int>(it - FStart.begin()) - 1;
    return {b, pos - FStart[static_cast<std::size_t>(b)]};
}

double TRechtsIndex::Schluessel(int Index) const {
    const Ort o = Finde(Index);
    return FBloecke[static_cast<std::size_t>(o.Block)][static_cast<std::size_t>(o.Offset)].Rechts;
}

void TRechtsIndex::NeuNummeriere(std::size_t abBlock) {
    for (std::size_t b = std::max<std::size_t>(abBlock, 1); b < FBloecke.size(); ++b)
        FStart[b] = FStart[b - 1] + static_cast<std::int32_t>(FBloecke[b - 1].size());
}

TRechtsIndexEintrag TRechtsIndex::GetItem(int Index) const {
    if (Index <= 0 || Index > FNumItems) IndexFehler();
    const Ort o = Finde(Index);
    return FBloecke[static_cast<std::size_t>(o.Block)][static_cast<std::size_t>(o.Offset)];
}

void TRechtsIndex::SetItem(const TRechtsIndexEintrag& Eintrag, int Index) {
    if (Index <= 0 || Index > FNumItems) IndexFehler();
    const Ort o = Finde(Index);
    FBloecke[static_cast<std::size_t>(o.Block)][static_cast<std::size_t>(o.Offset)] = Eintrag;
}

void TRechtsIndex::InsertAtIndex(const TRechtsIndexEintrag& Eintrag, int Index) {
    if (Index <= 0) return;
    if (FBloecke.empty()) {
        FBloecke.emplace_back();
        FStart.push_back(0);
    }
    Ort o;
    if (Index > FNumItems) {
        o.Block = static_cast<int>(FBloecke.size()) - 1;
        o.Offset = static_cast<int>(FBloecke.back().size());
    } else {
        o = Finde(Index);
    }
    auto& block = FBloecke[static_cast<std::size_t>(o.Block)];
    block.insert(block.begin() + o.Offset, Eintrag);
    ++FNumItems;
    const auto b = static_cast<std::size_t>(o.Block);
    if (block.size() > static_cast<std::size_t>(cMaxBlock)) {
        // Split a full block in halves, so that an insertion moves at most one block.
        std::vector<TRechtsIndexEintrag> rest(block.begin() + cMaxBlock / 2, block.end());
        block.resize(cMaxBlock / 2);
        FBloecke.insert(FBloecke.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(rest));
        FStart.insert(FStart.begin() + static_cast<std::ptrdiff_t>(b) + 1, 0);
    }
    NeuNummeriere(b + 1);
}

void TRechtsIndex::DeleteItem(int Index) {
    if (Index <= 0 || Index > FNumItems) IndexFehler();
    const Ort o = Finde(Index);
    const auto b = static_cast<std::size_t>(o.Block);
    auto& block = FBloecke[b];
    block.erase(block.begin() + o.Offset);
    --FNumItems;
    if (block.empty() && FBloecke.size() > 1) {
        FBloecke.erase(FBloecke.begin() + static_cast<std::ptrdiff_t>(b));
        FStart.erase(FStart.begin() + static_cast<std::ptrdiff_t>(b));
        NeuNummeriere(b);
    } else {
        NeuNummeriere(b + 1);
    }
}

void TRechtsIndex::Sortiere(bool Nummerieren) {
    std::vector<TRechtsIndexEintrag> alle;
    alle.reserve(static_cast<std::size_t>(FNumItems));
    for (const auto& block : FBloecke) alle.insert(alle.end(), block.begin(), block.end());
    if (Nummerieren) Nummeriere(alle.data(), FNumItems);
    if (FNumItems > 1) QuickSort(alle.data(), 0, FNumItems - 1);
    // Refill half-full blocks, so that later insertions have room.
    FBloecke.clear();
    FStart.clear();
    constexpr std::size_t fuellung = cMaxBlock / 2;
    for (std::size_t i = 0; i < alle.size(); i += fuellung) {
        const std::size_t ende = std::min(alle.size(), i + fuellung);
        FStart.push_back(static_cast<std::int32_t>(i));
        FBloecke.emplace_back(alle.begin() + static_cast<std::ptrdiff_t>(i),
                              alle.begin() + static_cast<std::ptrdiff_t>(ende));
    }
}

int TRechtsIndex::SucheDouble(bool MitToleranz, double Wert, double Toleranz) const {
    auto key = [this](int pos) { return Schluessel(pos); };
    return SucheDoubleIn(FNumItems, key, MitToleranz, Wert, Toleranz);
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
