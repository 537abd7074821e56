#pragma once
// One-dimensional safe arrays of bytes (VT_UI1) and of variants (VT_VARIANT),
// with a lower bound. Values copy deeply, like the home platform's array copy.
//
// Lock() pins the data and returns its address; while any lock is held the
// array cannot be resized (DISP_E_ARRAYISLOCKED). An index outside
// LBound()..UBound() fails with DISP_E_BADINDEX; nothing is changed then.
#include "platform/automation/Variant.h"

#include <cstdint>
#include <vector>

namespace ole {

class SafeArray {
public:
    // Element kind VT_UI1 or VT_VARIANT; `count` elements from `lowerBound`.
    SafeArray(VarType elementType, std::int32_t lowerBound, std::int32_t count);
    static SafeArray Bytes(std::int32_t count, std::int32_t lowerBound = 0) {
        return SafeArray(VT_UI1, lowerBound, count);
    }
    // A byte array holding a copy of `size` bytes at `data`, from index 0.
    static SafeArray CopyOfBytes(const std::uint8_t* data, std::size_t size);
    static SafeArray Variants(std::int32_t count, std::int32_t lowerBound = 0) {
        return SafeArray(VT_VARIANT, lowerBound, count);
    }
    // Copies never carry the source's locks.
    SafeArray(const SafeArray& other);
    SafeArray& operator=(const SafeArray& other);
    SafeArray(SafeArray&& other) noexcept;
    SafeArray& operator=(SafeArray&& other) noexcept;
    ~SafeArray();

    VarType ElementType() const { return FElementType; }
    std::int32_t LBound() const { return FLowerBound; }
    std::int32_t UBound() const { return FLowerBound + Count() - 1; }
    std::int32_t Count() const;
    // Element size in bytes (1 for bytes, the size of a Variant otherwise).
    std::int32_t ElementSize() const;

    // New element count; kept elements stay, new ones are zero/empty.
    void Redim(std::int32_t count);
    // A byte array becomes a copy of `size` bytes at `data` from index 0, in the storage it
    // has (DISP_E_ARRAYISLOCKED while locked, DISP_E_TYPEMISMATCH for an array of variants).
    void AssignBytes(const std::uint8_t* data, std::size_t size);

    void* Lock();
    void Unlock(); // E_UNEXPECTED when not locked
    // The bytes of a byte array, to read where they lie: reading needs no lock and no
    // copy. Valid until the array is resized, assigned or destroyed. DISP_E_TYPEMISMATCH
    // for an array of variants.
    const std::uint8_t* ByteData() const;
    int LockCount() const { return FLocks; }
    // Tells contents apart without reading them: arrays with the same stamp hold the same
    // elements (a copy keeps its original's stamp), and every change gives a new one.
    std::uint64_t Stamp() const { return FStamp; }

    std::uint8_t GetByte(std::int32_t index) const;
    void PutByte(std::int32_t index, std::uint8_t value);
    const Variant& Get(std::int32_t index) const;
    void Put(std::int32_t index, const Variant& value);

private:
    size_t Offset(std::int32_t index) const; // checked
    void CheckKind(VarType wanted) const;

    VarType FElementType;
    std::int32_t FLowerBound;
    std::vector<std::uint8_t> FBytes;
    std::vector<Variant> FItems;
    int FLocks = 0;
    std::uint64_t FStamp;
};

// Holds a lock for its scope.
class SafeArrayLock {
public:
    explicit SafeArrayLock(SafeArray& array) : FArray(array), FData(array.Lock()) {}
    ~SafeArrayLock() { FArray.Unlock(); }
    SafeArrayLock(const SafeArrayLock&) = delete;
    SafeArrayLock& operator=(const SafeArrayLock&) = delete;
    void* Data() const { return FData; }

private:
    SafeArray& FArray;
    void* FData;
};

} // namespace ole
