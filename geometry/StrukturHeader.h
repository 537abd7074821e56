#pragma once
// Growable arrays of fixed-size records with 1-based indexes: the storage every
// array of the geometry engine rests on, plus the sorted easting index.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace kv {

// Bounding rectangle of an empty array: min 999999999.0, max -999999999.0.
constexpr double cMBRLeer = 999999999.0;

// Text of the exception raised for an index outside 1..NumItems.
extern const char* const cIndexFehlerText; // "Ungültiger Array-Index!"
[[noreturn]] void IndexFehler();

// The result of the engine's binary search (TArray::SucheDouble and SucheInteger)
// on N ascending keys of which Unter lie below the searched value and Gleich equal
// it, computed from these counts alone: the probes depend only on positions.
int BisektionsPosition(int N, int Unter, int Gleich);

// An easting as a table key: its bits, -0 and 0 as one.
inline std::uint64_t RechtsBits(double Rechts) {
    const double k = Rechts + 0.0;
    std::uint64_t b;
    std::memcpy(&b, &k, sizeof b);
    return b;
}

// One entry of an easting index. Index arrays are sorted ascending by
// (Rechts, Index, Folge).
struct TRechtsIndexEintrag {
    std::int32_t Index; // 1-based index of the record in its data array
    double Rechts;      // sort key: an easting of that record
    std::int32_t Folge; // sequence number from Sortiere(true); makes the order total
};

// A block of bytes that keeps its contents when it grows: small blocks on the
// heap, large ones from HoleSpeicher (geometry/Speicher.h).
class TPuffer {
public:
    TPuffer() = default;
    ~TPuffer();
    TPuffer(const TPuffer&) = delete;
    TPuffer& operator=(const TPuffer&) = delete;
    TPuffer(TPuffer&& b) noexcept : FDaten(b.FDaten), FKapazitaet(b.FKapazitaet) {
        b.FDaten = nullptr;
        b.FKapazitaet = 0;
    }
    TPuffer& operator=(TPuffer&& b) noexcept;

    unsigned char* get() const { return FDaten; }
    std::size_t Kapazitaet() const { return FKapazitaet; }
    // At least Groesse bytes; the first Erhalten bytes keep their contents. Throws
    // std::bad_alloc (the block is then unchanged).
    void Wachse(std::size_t Groesse, std::size_t Erhalten);

private:
    unsigned char* FDaten = nullptr;
    std::size_t FKapazitaet = 0; // a large block (geometry/Speicher.h) from cGrosserBlock on
};

// Growable array of fixed-size records, copied in and out whole. Growth is by
// FBlockSize slots at a time; the buffer always holds one record more than FSlots.
class TArray {
public:
    TArray(int aElementSize, int aBlockSize);
    virtual ~TArray() = default;
    TArray(const TArray&) = delete;
    TArray& operator=(const TArray&) = delete;
    TArray(TArray&&) = default;
    TArray& operator=(TArray&&) = default;

    int NumItems() const { return FNumItems; }
    int BlockSize() const { return FBlockSize; }
    void SetBlockSize(int aBlockSize); // changes only the step of later growths
    bool SafeMode() const { return FSafeMode; }
    void SetSafeMode(bool aSafeMode) { FSafeMode = aSafeMode; }
    int Slots() const { return FSlots; }
    int ElementSize() const { return FelementSize; }

    // NumItems := 0; the buffer keeps its size.
    void Clear() { FNumItems = 0; }
    // Inserts a copy before the record now at Index; Index <= 0 is ignored,
    // Index > NumItems appends.
    virtual void InsertAtIndex(const void* itemptr, int Index);
    virtual void Insert(const void* itemptr);
    // Removes record Index, closing the gap; throws the index exception outside 1..NumItems.
    virtual void DeleteItem(int Index);
    virtual void SetItem(const void* itemptr, int Index);
    virtual void GetItem(void* itemptr, int Index) const;

    // Array of TRechtsIndexEintrag: sorts by (Rechts, Index, Folge); Nummerieren
    // first numbers the entries' Folge 1..NumItems.
    void Sortiere(bool Nummerieren);
    // Binary search on records sorted by their second field, a 32-bit key. Result
    // as SucheDouble.
    int SucheInteger(std::int32_t Wert) const;
    // Binary search on TRechtsIndexEintrag sorted by Rechts: the position of an
    // entry with key Wert (within Toleranz if MitToleranz), else -(k + 1) with k
    // the position of the last entry whose key is below Wert.
    int SucheDouble(bool MitToleranz, double Wert, double Toleranz = 0) const;

    // Typed access for record structs of exactly ElementSize bytes.
    template <class T> T Get(int Index) const {
        PruefeGroesse(sizeof(T));
        T t;
        GetItem(&t, Index);
        return t;
    }
    template <class T> void Set(const T& t, int Index) {
        PruefeGroesse(sizeof(T));
        SetItem(&t, Index);
    }
    template <class T> void Add(const T& t) {
        PruefeGroesse(sizeof(T));
        Insert(&t);
    }
    // Record Index in place, for reading and for writing "directly into the
    // array"; valid until the next insertion. Throws the index exception.
    template <class T> const T& Item(int Index) const {
        PruefeGroesse(sizeof(T));
        return *reinterpret_cast<const T*>(Adresse(Index));
    }
    template <class T> T& ItemRef(int Index) {
        PruefeGroesse(sizeof(T));
        return *reinterpret_cast<T*>(const_cast<unsigned char*>(Adresse(Index)));
    }

protected:
    void PruefeIndex(int Index) const {
        if (Index <= 0 || Index > FNumItems) IndexFehler();
    }
    // Inline, as every typed access checks: only the failure is out of line.
    void PruefeGroesse(std::size_t size) const {
        if (size != static_cast<std::size_t>(FelementSize)) GroessenFehler();
    }
    [[noreturn]] static void GroessenFehler();
    const unsigned char* Adresse(int Index) const {
        PruefeIndex(Index);
        return FItems.get() + static_cast<std::size_t>(Index - 1) * FelementSize;
    }

private:
    void Wachse();

    std::int32_t FNumItems = 0;
    std::int32_t FBlockSize;
    std::int32_t FSlots = 0;
    std::int32_t FelementSize;
    // The buffer is a plain block of memory; nothing outside the array reaches it,
    // so there is nothing to lock and SafeMode only keeps the caller's setting. Its
    // capacity doubles (records are plain bytes) and no slot is filled before a
    // record arrives; see TPuffer for where the bytes come from.
    TPuffer FItems;
    std::size_t FGroesse = 0; // bytes the slots take: (FSlots + 1) * FelementSize
    bool FSafeMode = false;
};

// A TArray whose every record carries one text: the text of record i is FTextList[i - 1].
class TArrayWithString : public TArray {
public:
    TArrayWithString(int aElementSize, int aBlockSize) : TArray(aElementSize, aBlockSize) {}

    using TArray::GetItem;
    using TArray::Insert;
    using TArray::InsertAtIndex;
    using TArray::SetItem;

    // Record and text together; Index <= 0 is ignored, Index beyond the end appends both.
    void InsertAtIndex(const void* itemptr, const std::string& aString, int Index);
    void Insert(const void* itemptr, const std::string& aString);
    void GetItem(void* itemptr, std::string& aString, int Index) const;
    void SetItem(const void* itemptr, const std::string& aString, int Index);
    void DeleteItem(int Index) override;

    const std::string& Text(int Index) const;

private:
    std::vector<std::string> FTextList;
};

// The easting index of a geometry array: entries (Index, Rechts, Folge) addressed
// by 1-based position, with the operations of a TArray of TRechtsIndexEintrag.
// Positions, search results and orders are exactly those of a sorted TArray; only
// the storage behind them differs, so that inserting at a position is cheap.
class TRechtsIndex {
public:
    explicit TRechtsIndex(int aBlockSize);

    int NumItems() const { return FNumItems; }
    int BlockSize() const { return FBlockSize; }
    void Clear();
    TRechtsIndexEintrag GetItem(int Index) const;
    void SetItem(const TRechtsIndexEintrag& Eintrag, int Index);
    // Index <= 0 is ignored, Index > NumItems appends (as TArray.InsertAtIndex).
    void InsertAtIndex(const TRechtsIndexEintrag& Eintrag, int Index);
    void Insert(const TRechtsIndexEintrag& Eintrag) { InsertAtIndex(Eintrag, FNumItems + 1); }
    void DeleteItem(int Index);
    void Sortiere(bool Nummerieren);
    int SucheDouble(bool MitToleranz, double Wert, double Toleranz = 0) const;
    // Whether the keys are finite and ascending (searches then need no probing).
    bool Sortiert() const { return FSortiert; }
    // Number of entries whose key is below Wert (exact comparison); only on a
    // sorted index and a finite Wert.
    int Unter(double Wert) const;
    // SucheDouble(false, Wert), and on a sorted index with a finite Wert also
    // Unter(Wert) (else -1), from one search.
    int SucheDoubleUnter(double Wert, int& Unter) const;
    // The same, and also the number of entries equal to Wert (else -1).
    int SucheDoubleLaengen(double Wert, int& Unter, int& Gleich) const;
    // Appends to ziel the entries from position Index on, stepping by Richtung (+1
    // or -1), as long as their key equals Wert (within Toleranz if MitToleranz).
    void Lauf(int Index, int Richtung, bool MitToleranz, double Wert, double Toleranz,
              std::vector<TRechtsIndexEintrag>& ziel) const;
    // Requests the cache lines that a search for Wert reads first in its block, so
    // that their misses overlap the work before the search. The block found is
    // kept for the next SucheDoubleUnter or Unter of the same Wert while nothing
    // changes.
    void Vormerken(double Wert) const;

private:
    // Entries live in blocks of at most cMaxBlock entries; FErster[b] is the key of
    // the first entry of block b. The blocks' positions come from the sizes of
    // groups of cGruppe consecutive blocks, summed in a Fenwick tree, and the sizes
    // of the blocks before a block in its group: an insertion updates a logarithmic
    // number of sums instead of the start of every later block, and a split (which
    // moves every later block by one) rebuilds one sum per later group, not one per
    // later block.
    static constexpr int cMaxBlock = 256;
    static constexpr std::size_t cGruppe = 16;
    // An entry as stored: 16 bytes instead of the 24 of the padded record, so that
    // a block's search and its shifts touch fewer cache lines.
    struct TEintrag {
        std::int32_t Index;
        std::int32_t Folge;
        double Rechts;
    };
    // The keys of every cSchritt-th entry of a block (of its entries 0, cSchritt,
    // 2 * cSchritt, ...), two cache lines side by side: a search in a block reads
    // them first and then only the cSchritt entries between two of them, instead
    // of probing all over the block's 64 lines one miss after the other.
    static constexpr std::size_t cSchritt = 16;
    struct alignas(64) TProben {
        double Rechts[cMaxBlock / cSchritt];
    };
    static TEintrag Innen(const TRechtsIndexEintrag& e) { return {e.Index, e.Folge, e.Rechts}; }
    static TRechtsIndexEintrag Aussen(const TEintrag& e) { return {e.Index, e.Rechts, e.Folge}; }
    struct Ort {
        int Block;
        int Offset;
    };
    Ort Finde(int Index) const; // 1 <= Index <= NumItems
    // Where an entry inserted at Index goes: from the place the last search found,
    // when nothing changed since and Index lies in its block, else from Finde.
    Ort EinfuegeOrt(int Index) const;
    const TEintrag& An(int Index) const;
    // 0-based position of the first entry of block b.
    int StartVon(std::size_t b) const;
    void AendereGroesse(std::size_t b, int delta);
    // Builds the group sums and the tree's nodes anew from block Ab's group on (the
    // blocks before block Ab are unchanged since they were last right).
    void BaueBaum(std::size_t Ab = 0);
    void PruefeOrdnung(int Index);
    // Renews the samples of block b from its entry Ab on (entries before Ab unchanged).
    void NeueProben(std::size_t b, std::size_t Ab);
    // Number of leading entries of block b whose key satisfies a condition that
    // holds for a prefix.
    template <class Bedingung> std::size_t ImBlock(std::size_t b, const Bedingung& erfuellt) const;
    // Number of leading entries whose key satisfies a condition that holds for a prefix.
    // Bekannt: the number of blocks whose first key satisfies it, if already known.
    template <class Bedingung>
    int Anfangslaenge(const Bedingung& b, std::size_t Bekannt = SIZE_MAX) const;
    // Anfangslaenge of the entries below a value and of those up to the end of the
    // run equal to it that follows them (a short run is counted on the spot).
    template <class BedUnter, class BedBisGleich>
    void Laengen(const BedUnter& unter, const BedBisGleich& bisGleich, int& nUnter, int& nBisGleich,
                 std::size_t Bekannt = SIZE_MAX) const;

    std::int32_t FNumItems = 0;
    std::int32_t FBlockSize;
    // Blocks by number; FReihe holds the numbers in index order, so that a split
    // shifts 4-byte numbers rather than the blocks' vectors.
    std::vector<std::vector<TEintrag>> FBloecke;
    std::vector<TProben> FProben; // by block number, as FBloecke
    std::vector<std::int32_t> FReihe;
    std::vector<std::int32_t> FGroesse; // entries per block, in index order
    std::vector<std::int32_t> FFreieBloecke;
    std::vector<TEintrag>& Bl(std::size_t b) {
        return FBloecke[static_cast<std::size_t>(FReihe[b])];
    }
    const std::vector<TEintrag>& Bl(std::size_t b) const {
        return FBloecke[static_cast<std::size_t>(FReihe[b])];
    }
    // Number of a new empty block (not yet in FReihe).
    std::int32_t NeuerBlock();
    std::vector<std::int32_t> FGruppe; // entries per group of cGruppe blocks
    std::vector<std::int32_t> FBaum;   // Fenwick tree over FGruppe, 1-based
    // The blocks' starts as a plain array while nothing was inserted or deleted
    // since the index was sorted: an index built once and then searched reads them
    // directly.
    std::vector<std::int32_t> FStart;
    bool FStartGueltig = true;
    std::vector<double> FErster;
    bool FSortiert = true; // finite keys in ascending order
    // The place of position FHinweisPos found by the last search (block, offset; the
    // offset may be the block's end), valid until the entries change. An insertion
    // at the position a search gave then needs no second descent.
    mutable int FHinweisPos = 0;
    mutable Ort FHinweis{0, 0};
    // The block Vormerken found for FVorWert, valid until the entries change.
    mutable bool FVorGueltig = false;
    mutable double FVorWert = 0;
    mutable std::size_t FVorBlock = 0;
    // After a change of the entries neither the last search's place nor Vormerken's
    // block holds.
    void VergissHinweise() const {
        FHinweisPos = 0;
        FVorGueltig = false;
    }
};

// Common base of the engine's geometry arrays: the data records, a reusable list
// of search results, the bounding rectangle and the coordinate-system codes.
class TStrukturArray {
public:
    TStrukturArray(int ElementSize, int BlockSize);
    virtual ~TStrukturArray() = default;
    TStrukturArray(const TStrukturArray&) = delete;
    TStrukturArray& operator=(const TStrukturArray&) = delete;

    int ArrayGr() const { return FArrayGr; }
    int ErgebnisAnzahl() const { return FErgebnisArrayGr; }
    double RechtsMin() const { return FRechtsMin; }
    double HochMin() const { return FHochMin; }
    double RechtsMax() const { return FRechtsMax; }
    double HochMax() const { return FHochMax; }
    void SetRechtsMin(double v) { FRechtsMin = v; }
    void SetHochMin(double v) { FHochMin = v; }
    void SetRechtsMax(double v) { FRechtsMax = v; }
    void SetHochMax(double v) { FHochMax = v; }
    std::int32_t TransformationUrsprung() const { return FTransformationUrsprung; }
    std::int32_t TransformationZiel() const { return FTransformationZiel; }

    virtual void Clear();
    // Converts all coordinates from system Ursprung to Ziel; the base has none.
    virtual void Transform(std::uint8_t Ursprung, std::uint8_t Ziel, std::uint8_t Komma,
                           bool SpatialIndex);

    void GetItem(void* itemptr, int Index) const { FDatenArray.GetItem(itemptr, Index); }
    // Removes record Index; no index or rectangle is maintained here.
    void DeleteItem(int Index);

    void LoescheErgebnisArray() { FErgebnisArrayGr = 0; }
    void InsertErgebnisItem(std::int32_t Item);
    // The pos-th result, -1 beyond ErgebnisAnzahl; pos <= 0 throws the index exception.
    std::int32_t GetErgebnisItem(int pos) const;
    bool SucheErgebnisItem(std::int32_t Index) const;

protected:
    void LeereMBR();
    void ErweitereMBR(double RMin, double HMin, double RMax, double HMax);

    TArray FDatenArray;
    std::int32_t FArrayGr = 0;
    TArray FErgebnisArray;
    std::int32_t FErgebnisArrayGr = 0;
    std::int32_t FErgebnisArrayMax = 0;
    double FRechtsMin = cMBRLeer;
    double FHochMin = cMBRLeer;
    double FRechtsMax = -cMBRLeer;
    double FHochMax = -cMBRLeer;
    std::int32_t FTransformationUrsprung = 0;
    std::int32_t FTransformationZiel = 0;
};

} // namespace kv
