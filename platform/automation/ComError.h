#pragma once
// Failures at the automation boundary.
//
// Inside C++ a failure is an exception: ole::ComError (a kv::Error, so windows
// show it like any other) carries the status code and the text. Across an
// interface a failure is a status code plus the text left in the calling
// thread's error info. The two meet in two helpers:
//   - ole::Protect([&]{ ... }) runs a body at an interface boundary and turns
//     any exception into a failure status with its text as error info;
//   - ole::Check(hr) turns a failure status back into an ole::ComError with
//     the text of the error info (or the standard text of the code).
#include "platform/automation/HResult.h"
#include "platform/base/Error.h"

#include <exception>
#include <new>
#include <string>

namespace ole {

class ComError : public kv::Error {
public:
    ComError(HRESULT code, const std::string& text, const std::string& source = {})
        : kv::Error(text), FCode(code), FSource(source) {}
    HRESULT Code() const { return FCode; }
    const std::string& Source() const { return FSource; }

private:
    HRESULT FCode;
    std::string FSource;
};

// The error info of the calling thread (one per thread, as on the home platform).
struct ErrorInfo {
    std::string Description;
    std::string Source;
};
void SetErrorInfo(const std::string& description, const std::string& source = {});
void ClearErrorInfo();
// Takes the thread's error info; false (and `info` unchanged) when there is none.
bool TakeErrorInfo(ErrorInfo& info);

// Throws ComError for a failure code; the text is the thread's error info when
// the callee left one, else the standard text of the code. `context` (e.g. a
// member name) is appended to a standard text only.
void Check(HRESULT hr, const std::string& context = {});
[[noreturn]] void ThrowComError(HRESULT hr, const std::string& context = {});

// The status for the exception being handled, with its text left as error info.
// Call only inside a catch block.
HRESULT StatusFromCurrentException() noexcept;

// Runs `body` at an interface boundary: S_OK when it returns, otherwise the
// failure status of what it threw (a ComError keeps its code, anything else is
// E_FAIL), with the exception's text as the thread's error info. Nothing escapes.
template <class F> HRESULT Protect(F&& body) noexcept {
    try {
        body();
        return S_OK;
    } catch (...) {
        return StatusFromCurrentException();
    }
}

} // namespace ole
