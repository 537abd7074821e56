/*
 * Stores a one-dimensional array in one of two vectors, chosen by element type: FBytes for VT_UI1
 * and FItems for VT_VARIANT. The other vector stays empty. Every successful change, and every Lock
 * or Unlock, replaces FStamp with a fresh value from NewStamp. Copies keep the source's stamp, so
 * equal stamps mean equal contents. While FLocks is nonzero, Redim, AssignBytes and copy
 * assignment throw DISP_E_ARRAYISLOCKED. Lock is the only access that hands out a writable
 * pointer.
 */
#include "platform/automation/SafeArray.h"

#include <atomic>
#include <cstdint>

namespace ole {

namespace {

// Stamps are unique in the process: each thread takes a block of them at a time, so that a
// change costs no locked instruction.
std::uint64_t NewStamp() {
    // Thread-local state means a block-sized range of stamps is taken with one atomic add.
    constexpr std::uint64_t block = 1 << 16;
    static std::atomic<std::uint64_t> blocks{0};
    thread_local std::uint64_t next = 0, end = 0;
    if (next == end) {
        // Block k yields the stamps k*65536+1 through k*65536+65535, because the block is refilled
        // once next reaches end. Block 0, for example, gives 1..65535, so stamp 0 is never issued.
        next = blocks.fetch_add(1, std::memory_order_relaxed) * block + 1;
        end = next + block - 1;
    }
    return next++;
}

} // namespace

SafeArray::SafeArray(VarType elementType, std::int32_t lowerBound, std::int32_t count)
    : FElementType(elementType), FLowerBound(lowerBound), FStamp(NewStamp()) {
    // Only bytes and variants are accepted. A negative count is then rejected by Redim.
    if (elementType != VT_UI1 && elementType != VT_VARIANT)
        throw ComError(E_INVALIDARG,
                       "Safe arrays hold bytes or variants, not " + Variant::TypeName(elementType));
    Redim(count);
}

namespace {

// Count returns a 32-bit value, so larger sizes are refused before any storage is touched.
void CheckByteCount(std::size_t size) {
    if (size > static_cast<std::size_t>(INT32_MAX))
        throw ComError(E_INVALIDARG, "A safe array holds at most 2147483647 elements, not " +
                                         std::to_string(size));
}

} // namespace

SafeArray SafeArray::CopyOfBytes(const std::uint8_t* data, std::size_t size) {
    CheckByteCount(size);
    SafeArray a(VT_UI1, 0, 0);
    // When size is 0 the data pointer is never read.
    if (size != 0) a.FBytes.assign(data, data + size); // no zero fill before the copy
    return a;
}

void SafeArray::AssignBytes(const std::uint8_t* data, std::size_t size) {
    CheckKind(VT_UI1);
    if (FLocks) throw ComError(DISP_E_ARRAYISLOCKED, "The array is locked");
    CheckByteCount(size);
    // The lower bound is reset to 0, so a byte array based at 1 becomes indexed from 0.
    FLowerBound = 0;
    if (size != 0)
        FBytes.assign(data, data + size);
    else
        FBytes.clear();
    FStamp = NewStamp();
}

// FLocks is left at its default of 0, while the stamp is shared because the contents are equal.
SafeArray::SafeArray(const SafeArray& other)
    : FElementType(other.FElementType), FLowerBound(other.FLowerBound), FBytes(other.FBytes),
      FItems(other.FItems), FStamp(other.FStamp) {}

SafeArray& SafeArray::operator=(const SafeArray& other) {
    if (this != &other) {
        // The check happens before any field changes, so a locked target stays intact.
        if (FLocks) throw ComError(DISP_E_ARRAYISLOCKED, "The array is locked");
        FElementType = other.FElementType;
        FLowerBound = other.FLowerBound;
        FBytes = other.FBytes;
        FItems = other.FItems;
        FStamp = other.FStamp;
    }
    return *this;
}

SafeArray::SafeArray(SafeArray&& other) noexcept
    : FElementType(other.FElementType), FLowerBound(other.FLowerBound),
      FBytes(std::move(other.FBytes)), FItems(std::move(other.FItems)), FLocks(other.FLocks),
      FStamp(other.FStamp) {
    // The lock count moves with the data. The source gets a new stamp because its storage was
    // taken and it must no longer compare equal to this array.
    other.FLocks = 0;
    other.FStamp = NewStamp(); // emptied
}

SafeArray& SafeArray::operator=(SafeArray&& other) noexcept {
    FElementType = other.FElementType;
    FLowerBound = other.FLowerBound;
    FBytes = std::move(other.FBytes);
    FItems = std::move(other.FItems);
    // The target takes over the source's lock count, and the source is left unlocked with a fresh
    // stamp.
    FLocks = std::exchange(other.FLocks, 0);
    FStamp = std::exchange(other.FStamp, NewStamp());
    return *this;
}

SafeArray::~SafeArray() = default;

std::int32_t SafeArray::Count() const {
    return static_cast<std::int32_t>(FElementType == VT_UI1 ? FBytes.size() : FItems.size());
}

std::int32_t SafeArray::ElementSize() const {
    return FElementType == VT_UI1 ? 1 : static_cast<std::int32_t>(sizeof(Variant));
}

void SafeArray::Redim(std::int32_t count) {
    if (count < 0) throw ComError(E_INVALIDARG, "A safe array cannot have a negative size");
    if (FLocks) throw ComError(DISP_E_ARRAYISLOCKED, "The array is locked and cannot be resized");
    // The stamp changes even when the count does not.
    FStamp = NewStamp();
    if (FElementType == VT_UI1)
        FBytes.resize(static_cast<size_t>(count));
    else
        FItems.resize(static_cast<size_t>(count));
}

void* SafeArray::Lock() {
    ++FLocks;
    // Writes through the returned pointer bypass PutByte and Put, so the stamp is renewed here and
    // again in Unlock.
    FStamp = NewStamp(); // the holder of the lock may write
    return FElementType == VT_UI1 ? static_cast<void*>(FBytes.data())
                                  : static_cast<void*>(FItems.data());
}

const std::uint8_t* SafeArray::ByteData() const {
    CheckKind(VT_UI1);
    return FBytes.data();
}

void SafeArray::Unlock() {
    if (FLocks == 0) throw ComError(E_UNEXPECTED, "The array is not locked");
    --FLocks;
    // The new stamp covers any writes made through the pointer while the array was locked.
    FStamp = NewStamp();
}

size_t SafeArray::Offset(std::int32_t index) const {
    // The subtraction is done in 64 bits so it cannot overflow. With lower bound 1 and count 3,
    // index 3 maps to offset 2, while index 4 gives 3 and fails with "bounds 1..3".
    std::int64_t i = std::int64_t(index) - FLowerBound;
    if (i < 0 || i >= Count())
        throw ComError(DISP_E_BADINDEX,
                       "Invalid index: " + std::to_string(index) + " is outside the array bounds " +
                           std::to_string(LBound()) + ".." + std::to_string(UBound()));
    return static_cast<size_t>(i);
}

void SafeArray::CheckKind(VarType wanted) const {
    if (FElementType != wanted)
        throw ComError(DISP_E_TYPEMISMATCH, "Type mismatch: the array holds " +
                                                Variant::TypeName(FElementType) + ", not " +
                                                Variant::TypeName(wanted));
}

std::uint8_t SafeArray::GetByte(std::int32_t index) const {
    CheckKind(VT_UI1);
    return FBytes[Offset(index)];
}

void SafeArray::PutByte(std::int32_t index, std::uint8_t value) {
    CheckKind(VT_UI1);
    FBytes[Offset(index)] = value;
    // The stamp is renewed only after a successful write, because Offset throws before anything is
    // stored.
    FStamp = NewStamp();
}

const Variant& SafeArray::Get(std::int32_t index) const {
    CheckKind(VT_VARIANT);
    return FItems[Offset(index)];
}

void SafeArray::Put(std::int32_t index, const Variant& value) {
    CheckKind(VT_VARIANT);
    FItems[Offset(index)] = value.Value();
    FStamp = NewStamp();
}

} // namespace ole
