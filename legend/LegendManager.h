#pragma once
// The add-in object the host creates as "KVLegendManager.LegendManager". It has
// no window between calls: Initialize keeps the host application, Activate shows
// the legend manager window modally inside the host's modal bracket, Terminate
// lets the application go. The path window of the viewer tools starts it by
// ProgID with the same three calls.
#include "platform/automation/Server.h"
#include "services/GMUtilities.h"

namespace kv {

class ILegendManager : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{88BA2FD2-D6D0-11D2-9181-08001704E9DB}"};
    virtual ole::HRESULT Initialize(ole::IDispatch* theApplication,
                                    ole::IDispatch* theViewListener) = 0; // dispatch id 1
    virtual ole::HRESULT Activate() = 0;                                  // dispatch id 2
    virtual ole::HRESULT Terminate() = 0;                                 // dispatch id 3
};

inline constexpr ole::Guid CLSID_LegendManager{"{88BA2FD4-D6D0-11D2-9181-08001704E9DB}"};
inline constexpr ole::Guid LIBID_KVLegendManager{"{88BA2FD1-D6D0-11D2-9181-08001704E9DB}"};
inline constexpr char LegendManagerProgId[] = "KVLegendManager.LegendManager";

class TLegendManager : public ole::ModuleObject, public ILegendManager {
public:
    TLegendManager();

    // An object that is not the host application fails and keeps the reference held
    // before; no object empties it. The view listener is not used.
    ole::HRESULT Initialize(ole::IDispatch* theApplication,
                            ole::IDispatch* theViewListener) override;
    // Shows a fresh legend manager window until the user closes it. The window is
    // destroyed and the host's modal bracket closed on every path once it was opened.
    ole::HRESULT Activate() override;
    ole::HRESULT Terminate() override;

    const TGMApplication& GeoMedia() const { return FGeoMedia; }
    static const ole::MemberTable& Table();

protected:
    void* FindInterface(const ole::Guid& iid) override;

private:
    void DoActivate();

    TGMApplication FGeoMedia;
};

} // namespace kv
