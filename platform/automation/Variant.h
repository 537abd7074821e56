#pragma once
// ole::Variant: the value that crosses every late-bound call.
//
// Kinds (VarType values are those of the home platform): empty, null, error
// (ole::Missing is the error "parameter not found", the way an optional
// argument is left out), Boolean (true is -1 at the boundary), 8-bit unsigned,
// 16/32-bit integers, single and double, currency (fixed point, 4 decimals),
// date (an automation date), text (UTF-8), dispatch and unknown references,
// one-dimensional safe arrays (see SafeArray.h) and by-reference variants.
//
// Construction converts implicitly from bool, the integer types, double,
// text, ComPtr and interface pointers, Currency, Date, ole::Missing,
// ole::Nothing and SafeArray. Reading is strict: ToText, ToInt, ToDouble,
// ToBool, ToDispatch... throw ole::ComError (DISP_E_TYPEMISMATCH) with a clear
// text on a wrong kind, on null and on empty; IsNothing() tests for "no
// object". A by-reference variant reads and writes through to its target.
#include "platform/automation/Unknown.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ole {

class IDispatch;
class SafeArray;

enum VarType : std::uint16_t {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_UI1 = 17,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
};

// Currency: a 64-bit integer of ten-thousandths.
struct Currency {
    std::int64_t Scaled = 0;
    // Rounds to 4 decimals; ComError DISP_E_OVERFLOW when out of range.
    static Currency FromDouble(double value);
    double ToDouble() const { return static_cast<double>(Scaled) / 10000.0; }
    friend bool operator==(Currency, Currency) = default;
};

// An automation date: days since 30 December 1899, the time as the fraction.
struct Date {
    double Value = 0;
};

// Tags: an optional argument left out, and an empty object reference.
struct MissingTag {};
inline constexpr MissingTag Missing{};
struct NothingTag {};
inline constexpr NothingTag Nothing{};

class Variant {
public:
    Variant() = default;
    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    ~Variant();

    Variant(bool value);
    Variant(std::uint8_t value);
    Variant(std::int16_t value);
    Variant(int value);
    Variant(unsigned value); // ComError DISP_E_OVERFLOW beyond 32-bit signed
    Variant(long value);     // same
    Variant(unsigned long value);
    Variant(long long value);
    Variant(unsigned long long value);
    Variant(float value);
    Variant(double value);
    Variant(Currency value);
    Variant(Date value);
    Variant(const char* text);
    Variant(std::string_view text);
    Variant(const std::string& text);
    Variant(std::string&& text);
    Variant(MissingTag);
    Variant(NothingTag); // a dispatch reference to nothing
    Variant(IUnknown* object);
    Variant(IDispatch* object);
    template <class T> Variant(T* object) {
        if constexpr (std::is_same_v<std::remove_cv_t<T>, char>) {
            *this = Variant(static_cast<const char*>(object));
            return;
        } else if constexpr (std::is_base_of_v<IDispatch, T>)
            *this = Variant(static_cast<IDispatch*>(object));
        else {
            static_assert(std::is_base_of_v<IUnknown, T>,
                          "only interface pointers become variants");
            *this = Variant(static_cast<IUnknown*>(object));
        }
    }
    template <class T> Variant(const ComPtr<T>& object) : Variant(object.Get()) {}
    Variant(SafeArray array);

    static Variant Null();
    static Variant Error(HRESULT code);
    // A byte array holding a copy of `size` bytes at `data` (from index 0), made where the
    // variant keeps it.
    static Variant CopyOfBytes(const std::uint8_t* data, std::size_t size);
    // This variant (not one it refers to) becomes such a byte array; a byte array it holds
    // already, unlocked, keeps its storage for the copy (a reader of row after row of
    // bytes allocates once).
    void AssignBytes(const std::uint8_t* data, std::size_t size);
    // A reference to `target`, which must outlive the variant.
    static Variant ByRef(Variant& target);

    // The kind, VT_BYREF | VT_VARIANT for a reference (see ValueType()).
    std::uint16_t Type() const { return FType; }
    // The kind of the value seen through a reference.
    std::uint16_t ValueType() const { return Value().FType; }
    bool IsByRef() const { return FType == (VT_BYREF | VT_VARIANT); }
    // The referenced variant for a reference, else this one.
    Variant& Target();
    const Variant& Value() const;

    bool IsEmpty() const { return ValueType() == VT_EMPTY; }
    bool IsNull() const { return ValueType() == VT_NULL; }
    bool IsMissing() const;
    // Empty, null or an object reference to nothing.
    bool IsNothing() const;
    bool IsArray() const { return (ValueType() & VT_ARRAY) != 0; }

    // Strict readers.
    std::string ToText() const;           // text only
    const std::string& Text() const;      // the same, read where it lies
    std::int32_t ToInt() const;           // integers, Booleans as 0/-1, whole reals in range
    double ToDouble() const;              // any number, currency and date
    bool ToBool() const;                  // Booleans and integers (non-zero is true)
    Currency ToCurrency() const;          // any number
    double ToDate() const;                // dates, and numbers as automation dates
    HRESULT ToError() const;              // error kind only
    ComPtr<IDispatch> ToDispatch() const; // a dispatch reference that is not nothing
    ComPtr<IUnknown> ToUnknown() const;   // a dispatch/unknown reference that is not nothing
    // A dispatch reference or nothing (null for empty, null, or nothing).
    ComPtr<IDispatch> ToDispatchOrNull() const;
    // The value of a VT_I4 variant held directly (not by reference) into `out`; false,
    // `out` unchanged, for anything else. The quick way for an index passed as an integer.
    bool IsInt32(std::int32_t& out) const {
        if (FType != VT_I4) return false;
        out = static_cast<std::int32_t>(FInt);
        return true;
    }
    // The safe array held (reads and writes through a reference).
    SafeArray& Array();
    const SafeArray& Array() const;

    // A short description for messages: "Integer 5", "String 'abc'", "Null".
    std::string Describe() const;
    // The name of a kind: "Integer", "String", "Dispatch", "Array of Variant"...
    static std::string TypeName(std::uint16_t type);

private:
    [[noreturn]] void Mismatch(const char* wanted) const;
    void Clear();
    void CopyFrom(const Variant& other);

    std::uint16_t FType = VT_EMPTY;
    union {
        std::int64_t FInt = 0; // Boolean, UI1, I2, I4, error, currency
        double FReal;          // R4, R8, date
        Variant* FRef;         // by reference
    };
    std::string FText;
    ComPtr<IUnknown> FObject;       // the counted reference of a dispatch/unknown
    IDispatch* FDispatch = nullptr; // the same object's IDispatch, for dispatch kinds
    struct ArrayDeleter {
        void operator()(SafeArray* array) const;
    };
    std::unique_ptr<SafeArray, ArrayDeleter> FArray;
};

// A by-reference argument: the callee reads and may replace `target`.
inline Variant ByRef(Variant& target) {
    return Variant::ByRef(target);
}

} // namespace ole
