#pragma once
// The add-in object the host creates as "KVViewerTools.KVManager": it shows the
// tool bar on Initialize, keeps it at a fixed offset from the host's main window
// on every CanEnable, and takes it down on Terminate.
#include "platform/automation/Server.h"
#include "services/GMUtilities.h"

#include <cstdint>

namespace kv {

class TfrmManager;

// Automation Boolean as the interface carries it.
inline constexpr std::int16_t VARIANT_TRUE = -1, VARIANT_FALSE = 0;

class IKVManager : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{3BEE5B75-6071-4D98-81D7-0ED2CFB54E64}"};
    virtual ole::HRESULT Initialize(ole::IDispatch* theApplication,
                                    ole::IDispatch* theViewListeners) = 0; // dispatch id 1
    virtual ole::HRESULT Terminate() = 0;                                  // dispatch id 2
    virtual ole::HRESULT CanEnable(std::int16_t& Value) = 0;               // dispatch id 4
};

inline constexpr ole::Guid CLSID_KVManager{"{1EED3DD9-3599-4655-BE98-FEEE2AB31E0D}"};
inline constexpr ole::Guid LIBID_KVViewerTools{"{46EFD722-9748-4391-887C-F14188421B25}"};

// Registry key and values of the tool bar offsets (current user).
inline constexpr char ViewerToolsKey[] = "\\SOFTWARE\\Tessaron\\KVViewerTools";
inline constexpr char ViewerTopValue[] = "cOV_ViewerTop";
inline constexpr char ViewerLeftValue[] = "cOV_ViewerLeft";

class TKVManager : public ole::ModuleObject, public IKVManager {
public:
    TKVManager();

    ole::HRESULT Initialize(ole::IDispatch* theApplication,
                            ole::IDispatch* theViewListeners) override;
    ole::HRESULT Terminate() override;
    ole::HRESULT CanEnable(std::int16_t& Value) override;

    static const ole::MemberTable& Table();

protected:
    ~TKVManager() override;
    void* FindInterface(const ole::Guid& iid) override;

private:
    void DoInitialize(ole::IDispatch* theApplication);
    void DoTerminate();
    void FollowHost();

    TGMApplication FGeoMedia;
    TfrmManager* FfrmManager = nullptr; // owned by FGMFormOwner
    ui::Ptr<TGMFormOwner> FGMFormOwner;
    std::int32_t FTop = 0;
    std::int32_t FLeft = 0;
};

} // namespace kv
