/*
 * Holds one automation value and converts between it and C++ types. The kind sits in FType and the
 * payload in one of the union, FText, FObject with FDispatch, or FArray. Constructors and the
 * named factories set both together. Every reader goes through Value(), so a by-reference variant
 * reads its target, and each reader either returns a converted value or throws ComError through
 * Mismatch. Copies are deep for arrays. Moves leave the source Empty, so a moved-from variant
 * stays usable.
 */
#include "platform/automation/Variant.h"

#include "platform/automation/Dispatch.h"
#include "platform/automation/SafeArray.h"
#include "platform/locale/Locale.h"

#include <cmath>
#include <limits>

namespace ole {

namespace {

// Compares in long double, so any 32- or 64-bit integer and any double reach the range test
// without wrapping first. For example, 3000000000u is above the limit of 2147483647 and throws
// DISP_E_OVERFLOW.
std::int32_t CheckedInt(long double value) {
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        throw ComError(DISP_E_OVERFLOW, "Out of present range: the number does not fit in a "
                                        "32-bit integer");
    return static_cast<std::int32_t>(value);
}

} // namespace

Currency Currency::FromDouble(double value) {
    // Scales to ten-thousandths and rounds half away from zero: 1.23456 becomes 12345.6, then
    // 12346, which is 1.2346.
    double scaled = std::round(value * 10000.0);
    // Rejects NaN and infinities. The 9.2e18 bound stays below the int64 limit of about 9.22e18,
    // so the cast that follows is defined.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
        throw ComError(DISP_E_OVERFLOW, "Out of present range: the number does not fit in a "
                                        "currency value");
    return Currency{static_cast<std::int64_t>(scaled)};
}

Variant::Variant(const Variant& other) {
    CopyFrom(other);
}
// FInt is taken for every kind, since the real and reference members of the union share its
// storage. A moved reference therefore still points at the same target.
Variant::Variant(Variant&& other) noexcept
    : FType(other.FType), FInt(other.FInt), FText(std::move(other.FText)),
      FObject(std::move(other.FObject)), FDispatch(other.FDispatch),
      FArray(std::move(other.FArray)) {
    // Resets the source to Empty, so it no longer claims a kind whose payload was moved away.
    other.FType = VT_EMPTY;
    other.FInt = 0;
    other.FDispatch = nullptr;
}
Variant& Variant::operator=(const Variant& other) {
    if (this != &other) {
        // Builds the copy first: if copying the array throws, this variant keeps its old value.
        Variant copy(other);
        *this = std::move(copy);
    }
    return *this;
}
Variant& Variant::operator=(Variant&& other) noexcept {
    if (this != &other) {
        FType = other.FType;
        FInt = other.FInt;
        FText = std::move(other.FText);
        FObject = std::move(other.FObject);
        FDispatch = other.FDispatch;
        FArray = std::move(other.FArray);
        other.FType = VT_EMPTY;
        other.FInt = 0;
        other.FDispatch = nullptr;
    }
    return *this;
}
Variant::~Variant() = default;

void Variant::ArrayDeleter::operator()(SafeArray* array) const {
    delete array;
}

// FText and FObject are copied member by member. The array is duplicated into a new SafeArray, so
// the two variants never share one. Copying a reference copies the pointer, so the copy refers to
// the same target.
void Variant::CopyFrom(const Variant& other) {
    FType = other.FType;
    FInt = other.FInt;
    FText = other.FText;
    FObject = other.FObject;
    FDispatch = other.FDispatch;
    if (other.FArray)
        FArray = std::unique_ptr<SafeArray, ArrayDeleter>(new SafeArray(*other.FArray));
}

// Automation truth is -1, so ToInt of a true Boolean gives -1.
Variant::Variant(bool value) : FType(VT_BOOL), FInt(value ? -1 : 0) {}
Variant::Variant(std::uint8_t value) : FType(VT_UI1), FInt(value) {}
Variant::Variant(std::int16_t value) : FType(VT_I2), FInt(value) {}
Variant::Variant(int value) : FType(VT_I4), FInt(value) {}
// Every integer wider than 16 bits is stored as VT_I4 and must pass the 32-bit range check.
Variant::Variant(unsigned value) : FType(VT_I4), FInt(CheckedInt(value)) {}
Variant::Variant(long value) : FType(VT_I4), FInt(CheckedInt(value)) {}
Variant::Variant(unsigned long value) : FType(VT_I4), FInt(CheckedInt(value)) {}
Variant::Variant(long long value) : FType(VT_I4), FInt(CheckedInt(value)) {}
Variant::Variant(unsigned long long value) : FType(VT_I4), FInt(CheckedInt(value)) {}
Variant::Variant(float value) : FType(VT_R4) {
    FReal = value;
}
Variant::Variant(double value) : FType(VT_R8) {
    FReal = value;
}
Variant::Variant(Currency value) : FType(VT_CY), FInt(value.Scaled) {}
Variant::Variant(Date value) : FType(VT_DATE) {
    FReal = value.Value;
}
Variant::Variant(const char* text) : FType(VT_BSTR), FText(text ? text : "") {}
Variant::Variant(std::string_view text) : FType(VT_BSTR), FText(text) {}
Variant::Variant(const std::string& text) : FType(VT_BSTR), FText(text) {}
Variant::Variant(std::string&& text) : FType(VT_BSTR), FText(std::move(text)) {}
Variant::Variant(MissingTag) : FType(VT_ERROR), FInt(DISP_E_PARAMNOTFOUND) {}
// FObject stays null, so IsNothing is true and ToDispatchOrNull gives an empty pointer.
Variant::Variant(NothingTag) : FType(VT_DISPATCH) {}
Variant::Variant(IUnknown* object) : FType(VT_UNKNOWN), FObject(object) {}
// Keeps both the counted IUnknown and the raw IDispatch of the same object. Dispatch readers use
// FDispatch, while Describe and IsNothing look at FObject.
Variant::Variant(IDispatch* object)
    : FType(VT_DISPATCH), FObject(static_cast<IUnknown*>(object)), FDispatch(object) {}
Variant::Variant(SafeArray array)
    : FType(static_cast<std::uint16_t>(VT_ARRAY | array.ElementType())),
      FArray(new SafeArray(std::move(array))) {}

Variant Variant::CopyOfBytes(const std::uint8_t* data, std::size_t size) {
    Variant v;
    v.FArray.reset(new SafeArray(SafeArray::CopyOfBytes(data, size)));
    v.FType = static_cast<std::uint16_t>(VT_ARRAY | VT_UI1);
    return v;
}

void Variant::AssignBytes(const std::uint8_t* data, std::size_t size) {
    // Compares FType exactly, so a by-reference variant never matches and is itself replaced. A
    // locked array is also replaced instead of resized.
    if (FType == (VT_ARRAY | VT_UI1) && FArray && FArray->LockCount() == 0) {
        FArray->AssignBytes(data, size);
        return;
    }
    *this = CopyOfBytes(data, size);
}

Variant Variant::Null() {
    Variant v;
    v.FType = VT_NULL;
    return v;
}
Variant Variant::Error(HRESULT code) {
    Variant v;
    v.FType = VT_ERROR;
    v.FInt = code;
    return v;
}
Variant Variant::ByRef(Variant& target) {
    Variant v;
    v.FType = VT_BYREF | VT_VARIANT;
    // Goes through target.Target(): passing a reference as the target makes the new variant point
    // at that reference's variable, so references never chain.
    v.FRef = &target.Target(); // a reference to a reference points at the variable
    return v;
}

Variant& Variant::Target() {
    return IsByRef() ? *FRef : *this;
}
const Variant& Variant::Value() const {
    return IsByRef() ? *FRef : *this;
}

bool Variant::IsMissing() const {
    const Variant& v = Value();
    // Error(DISP_E_PARAMNOTFOUND) is reported as missing too, because only the kind and the code
    // are compared.
    return v.FType == VT_ERROR && v.FInt == DISP_E_PARAMNOTFOUND;
}

bool Variant::IsNothing() const {
    const Variant& v = Value();
    return v.FType == VT_EMPTY || v.FType == VT_NULL ||
           ((v.FType == VT_DISPATCH || v.FType == VT_UNKNOWN) && !v.FObject);
}

void Variant::Mismatch(const char* wanted) const {
    // The message describes the value seen through any reference, for example "Type mismatch:
    // String 'abc' cannot be read as an integer".
    throw ComError(DISP_E_TYPEMISMATCH,
                   "Type mismatch: " + Value().Describe() + " cannot be read as " + wanted);
}

std::string Variant::ToText() const {
    // Returns a copy of the text; Text() gives the stored string without copying.
    return Text();
}

const std::string& Variant::Text() const {
    const Variant& v = Value();
    if (v.FType != VT_BSTR) Mismatch("text");
    return v.FText;
}

std::int32_t Variant::ToInt() const {
    const Variant& v = Value();
    switch (v.FType) {
    case VT_UI1:
    case VT_I2:
    case VT_I4:
    case VT_BOOL: return static_cast<std::int32_t>(v.FInt);
    case VT_R4:
    case VT_R8:
        // Only whole finite reals pass, then the range check. 3.0 gives 3, while 3.5 or 1e10
        // throw.
        if (std::isfinite(v.FReal) && v.FReal == std::trunc(v.FReal)) return CheckedInt(v.FReal);
        break;
    case VT_CY:
        // A currency converts only with no fraction: a scaled value of 50000 (5.0000) gives 5, but
        // 12345 (1.2345) is a mismatch.
        if (v.FInt % 10000 == 0) return CheckedInt(v.FInt / 10000);
        break;
    default: break;
    }
    Mismatch("an integer");
}

double Variant::ToDouble() const {
    const Variant& v = Value();
    switch (v.FType) {
    case VT_UI1:
    case VT_I2:
    // Booleans are not accepted here, though ToInt and ToBool take them.
    case VT_I4: return static_cast<double>(v.FInt);
    case VT_R4:
    case VT_R8:
    case VT_DATE: return v.FReal;
    case VT_CY: return Currency{v.FInt}.ToDouble();
    default: Mismatch("a number");
    }
}

bool Variant::ToBool() const {
    const Variant& v = Value();
    switch (v.FType) {
    case VT_BOOL:
    case VT_UI1:
    case VT_I2:
    // Reals and currency are rejected; only the integer kinds and Booleans read as truth values.
    case VT_I4: return v.FInt != 0;
    default: Mismatch("a Boolean");
    }
}

Currency Variant::ToCurrency() const {
    const Variant& v = Value();
    if (v.FType == VT_CY) return Currency{v.FInt};
    return Currency::FromDouble(ToDouble());
}

double Variant::ToDate() const {
    const Variant& v = Value();
    if (v.FType == VT_DATE) return v.FReal;
    return ToDouble();
}

HRESULT Variant::ToError() const {
    const Variant& v = Value();
    if (v.FType != VT_ERROR) Mismatch("an error code");
    return static_cast<HRESULT>(v.FInt);
}

ComPtr<IDispatch> Variant::ToDispatchOrNull() const {
    const Variant& v = Value();
    if (v.FType == VT_EMPTY || v.FType == VT_NULL) return {};
    // A Nothing reference holds a null FDispatch and yields an empty pointer, not an exception.
    if (v.FType == VT_DISPATCH) return ComPtr<IDispatch>(v.FDispatch);
    if (v.FType == VT_UNKNOWN) {
        if (!v.FObject) return {};
        // An unknown reference counts as an object only if it also supports IDispatch; otherwise
        // the call falls through to the mismatch.
        ComPtr<IDispatch> d = v.FObject.TryAs<IDispatch>();
        if (d) return d;
    }
    Mismatch("an object");
}

ComPtr<IDispatch> Variant::ToDispatch() const {
    ComPtr<IDispatch> d = ToDispatchOrNull();
    if (!d)
        throw ComError(DISP_E_TYPEMISMATCH,
                       "Type mismatch: " + Value().Describe() + " is no object");
    return d;
}

ComPtr<IUnknown> Variant::ToUnknown() const {
    const Variant& v = Value();
    if ((v.FType == VT_DISPATCH || v.FType == VT_UNKNOWN) && v.FObject) return v.FObject;
    // A reference to nothing gets its own message. Empty, null and other kinds get the general
    // mismatch.
    if (v.FType == VT_DISPATCH || v.FType == VT_UNKNOWN)
        throw ComError(DISP_E_TYPEMISMATCH, "Type mismatch: the object reference is nothing");
    Mismatch("an object");
}

SafeArray& Variant::Array() {
    // Uses Target, so writes through a reference change the referenced variant's array.
    Variant& v = Target();
    if (!v.FArray) Mismatch("an array");
    return *v.FArray;
}

const SafeArray& Variant::Array() const {
    const Variant& v = Value();
    if (!v.FArray) Mismatch("an array");
    return *v.FArray;
}

std::string Variant::TypeName(std::uint16_t type) {
    // Strips one flag per call and recurses: VT_BYREF | VT_VARIANT gives "reference to Variant",
    // and VT_ARRAY | VT_UI1 gives "array of Byte".
    if (type & VT_BYREF) return "reference to " + TypeName(type & ~VT_BYREF);
    if (type & VT_ARRAY) return "array of " + TypeName(type & ~VT_ARRAY);
    switch (type) {
    case VT_EMPTY: return "Empty";
    case VT_NULL: return "Null";
    case VT_I2: return "SmallInt";
    case VT_I4: return "Integer";
    case VT_R4: return "Single";
    case VT_R8: return "Double";
    case VT_CY: return "Currency";
    case VT_DATE: return "Date";
    case VT_BSTR: return "String";
    case VT_DISPATCH: return "Dispatch";
    case VT_ERROR: return "Error";
    case VT_BOOL: return "Boolean";
    case VT_VARIANT: return "Variant";
    case VT_UNKNOWN: return "Unknown";
    case VT_UI1: return "Byte";
    default: return "type " + std::to_string(type);
    }
}

std::string Variant::Describe() const {
    const Variant& v = Value();
    std::string name = TypeName(v.FType);
    switch (v.FType) {
    case VT_EMPTY:
    case VT_NULL: return name;
    case VT_UI1:
    case VT_I2:
    case VT_I4: return name + " " + std::to_string(v.FInt);
    case VT_BOOL: return name + (v.FInt ? " True" : " False");
    case VT_ERROR: return name + " " + HResultHex(static_cast<HRESULT>(v.FInt));
    case VT_R4:
    case VT_R8:
    case VT_DATE: return name + " " + kv::FloatToStr(v.FReal);
    case VT_CY: return name + " " + kv::FloatToStr(Currency{v.FInt}.ToDouble());
    case VT_BSTR: return name + " '" + v.FText + "'";
    case VT_DISPATCH:
    case VT_UNKNOWN: return v.FObject ? name : name + " (nothing)";
    // Array kinds land here, because their type carries VT_ARRAY, and are shown with their lower
    // and upper bounds.
    default:
        if (v.FArray)
            return name + " [" + std::to_string(v.FArray->LBound()) + ".." +
                   std::to_string(v.FArray->UBound()) + "]";
        return name;
    }
}

} // namespace ole
