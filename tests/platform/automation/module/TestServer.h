#pragma once
// Identity and typed interface of the test server module KVTestServer.
#include "platform/automation/Dispatch.h"

#include <string>

namespace testserver {

inline constexpr ole::Guid LIBID{"{6A1E3C52-0F4B-4D7A-9C21-3B5E8D7F1A01}"};
inline constexpr ole::Guid CLSID_Thing{"{6A1E3C52-0F4B-4D7A-9C21-3B5E8D7F1A02}"};
inline constexpr ole::Guid CLSID_Plain{"{6A1E3C52-0F4B-4D7A-9C21-3B5E8D7F1A03}"};
inline constexpr const char* PROGID_Thing = "KVTestServer.Thing";
inline constexpr const char* PROGID_Plain = "KVTestServer.Plain";

// The dual interface of Thing: the same members are reachable late-bound.
class IThing : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{6A1E3C52-0F4B-4D7A-9C21-3B5E8D7F1A04}"};
    virtual ole::HRESULT GetTitle(std::string& value) = 0;
    // Always fails with the error info "Keine Geometrie gefunden!".
    virtual ole::HRESULT Fail() = 0;
};

} // namespace testserver
