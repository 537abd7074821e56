/*
 * Turns status codes into readable text and exceptions, keeps a per-thread pending error
 * description, and supplies GUID text, random GUIDs and an object identity test. Failures travel
 * one way: StatusFromCurrentException, called inside a catch, stores the exception's text with
 * SetErrorInfo and returns a failure code, and ThrowComError later throws a ComError that prefers
 * that stored text over the generic one. Every successful Check clears the stored text, so it
 * cannot attach to an unrelated later failure.
 */
#include "platform/automation/ComError.h"

#include "platform/automation/Guid.h"
#include "platform/automation/Unknown.h"

#include <cstdio>
#include <optional>
#include <random>

namespace ole {

// The unsigned cast prints a failure code as eight hex digits, so E_FAIL becomes 0x80004005.
std::string HResultHex(HRESULT hr) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
    return buf;
}

std::string HResultText(HRESULT hr) {
    switch (hr) {
    case S_OK: return "The operation completed successfully.";
    case S_FALSE: return "The operation completed (false).";
    case E_NOTIMPL: return "Not implemented.";
    case E_NOINTERFACE: return "No such interface supported.";
    case E_POINTER: return "Invalid pointer.";
    case E_ABORT: return "Operation aborted.";
    case E_FAIL: return "Unspecified error.";
    case E_UNEXPECTED: return "Catastrophic failure.";
    case E_OUTOFMEMORY: return "Not enough memory.";
    case E_INVALIDARG: return "The parameter is incorrect.";
    case DISP_E_UNKNOWNINTERFACE: return "Unknown interface.";
    case DISP_E_MEMBERNOTFOUND: return "Member not found.";
    case DISP_E_PARAMNOTFOUND: return "Parameter not found.";
    case DISP_E_TYPEMISMATCH: return "Type mismatch.";
    case DISP_E_UNKNOWNNAME: return "Unknown name.";
    case DISP_E_EXCEPTION: return "Exception occurred.";
    case DISP_E_OVERFLOW: return "Out of present range.";
    case DISP_E_BADINDEX: return "Invalid index.";
    case DISP_E_ARRAYISLOCKED: return "Memory is locked.";
    case DISP_E_BADPARAMCOUNT: return "Invalid number of parameters.";
    case DISP_E_PARAMNOTOPTIONAL: return "Parameter not optional.";
    case CLASS_E_NOAGGREGATION: return "Class does not support aggregation.";
    case CLASS_E_CLASSNOTAVAILABLE: return "ClassFactory cannot supply requested class.";
    case REGDB_E_CLASSNOTREG: return "Class not registered.";
    case CO_E_CLASSSTRING: return "Invalid class string.";
    case CO_E_DLLNOTFOUND: return "DLL for class not found.";
    case CO_E_ERRORINDLL: return "Error in the DLL.";
    case SELFREG_E_CLASS: return "Failed to register or unregister the class.";
    // Codes not listed fall back to their hex form wrapped as "Error 0x........." with a closing
    // period.
    default: return "Error " + HResultHex(hr) + ".";
    }
}

namespace {
// The optional is touched only when tErrorInfoGesetzt says it may hold a text.
thread_local std::optional<ErrorInfo> tErrorInfo;
// Whether tErrorInfo may hold a text. Every successful Check clears the error
// info; a plain flag (no constructor, no destructor) spares that frequent call
// the per-thread set-up of the optional, which is touched only when a text is
// set or taken.
thread_local bool tErrorInfoGesetzt = false;
} // namespace

void SetErrorInfo(const std::string& description, const std::string& source) {
    tErrorInfo = ErrorInfo{description, source};
    tErrorInfoGesetzt = true;
}

void ClearErrorInfo() {
    if (!tErrorInfoGesetzt) return;
    tErrorInfo.reset();
    tErrorInfoGesetzt = false;
}

// The flag is cleared before the optional is checked, so the flag is reset even when the optional
// is empty. The text is moved out and reset, so one stored description is taken at most once.
bool TakeErrorInfo(ErrorInfo& info) {
    if (!tErrorInfoGesetzt) return false;
    tErrorInfoGesetzt = false;
    if (!tErrorInfo) return false;
    info = std::move(*tErrorInfo);
    tErrorInfo.reset();
    return true;
}

// A stored description with empty text is consumed but not used, and the generic text is built
// instead. For example, E_FAIL with context "Open" gives "Unspecified error: Open", because the
// trailing period is dropped before the context is appended.
void ThrowComError(HRESULT hr, const std::string& context) {
    ErrorInfo info;
    if (TakeErrorInfo(info) && !info.Description.empty())
        throw ComError(hr, info.Description, info.Source);
    std::string text = HResultText(hr);
    if (!context.empty()) {
        if (!text.empty() && text.back() == '.') text.pop_back();
        text += ": " + context;
    }
    throw ComError(hr, text);
}

void Check(HRESULT hr, const std::string& context) {
    if (Failed(hr)) ThrowComError(hr, context);
    // A success leaves no stale text behind for the next failure.
    ClearErrorInfo();
}

// Must run only inside a catch block, because the bare throw rethrows the exception being handled.
// A ComError carrying a success code still reports E_FAIL, so the caller sees a failure.
HRESULT StatusFromCurrentException() noexcept {
    try {
        throw;
    } catch (const ComError& e) {
        SetErrorInfo(e.what(), e.Source());
        return Failed(e.Code()) ? e.Code() : E_FAIL;
    } catch (const std::bad_alloc&) {
        SetErrorInfo(HResultText(E_OUTOFMEMORY));
        return E_OUTOFMEMORY;
    } catch (const std::exception& e) {
        SetErrorInfo(e.what());
        return E_FAIL;
    } catch (...) {
        SetErrorInfo("Unknown exception.");
        return E_FAIL;
    }
}

// --- Guid -------------------------------------------------------------------

void ThrowBadGuidText(std::string_view text) {
    throw ComError(CO_E_CLASSSTRING,
                   "Invalid class string: '" + std::string(text) +
                       "' is not a GUID of the form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}");
}

// A 40-byte buffer holds the 38 characters of the braced form plus the terminator.
std::string Guid::ToString() const {
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(Data1), Data2, Data3, Data4[0], Data4[1], Data4[2],
                  Data4[3], Data4[4], Data4[5], Data4[6], Data4[7]);
    return buf;
}

// Each thread seeds its own engine once. Data1 takes the top 32 bits of a, Data2 the next 16, and
// Data3 the lowest 12 with the version nibble 4 set above them. Data4 takes the bytes of b, low
// byte first, with the two variant bits set to binary 10 at the top of Data4[0].
Guid Guid::Create() {
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    Guid g;
    std::uint64_t a = engine(), b = engine();
    g.Data1 = static_cast<std::uint32_t>(a >> 32);
    g.Data2 = static_cast<std::uint16_t>(a >> 16);
    g.Data3 = static_cast<std::uint16_t>((a & 0x0FFF) | 0x4000); // version 4
    for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<std::uint8_t>(b >> (8 * i));
    g.Data4[0] = static_cast<std::uint8_t>((g.Data4[0] & 0x3F) | 0x80); // variant 1
    return g;
}

// Compares the IUnknown pointers both objects return, which identify one object even when a and b
// are different interfaces of it. Two nulls count as the same object and one null does not.
// References gained by the queries are released on every path, including when only the first query
// succeeds.
bool SameObject(IUnknown* a, IUnknown* b) {
    if (!a || !b) return a == b;
    void* pa = nullptr;
    void* pb = nullptr;
    bool same = false;
    if (Succeeded(a->QueryInterface(IUnknown::IID, &pa)) &&
        Succeeded(b->QueryInterface(IUnknown::IID, &pb)))
        same = pa == pb;
    if (pa) static_cast<IUnknown*>(pa)->Release();
    if (pb) static_cast<IUnknown*>(pb)->Release();
    return same;
}

} // namespace ole
