#include "addin/KVManager.h"

#include "addin/FormManager.h"
#include "host/AddinMembers.h"
#include "host/HostIds.h"
#include "platform/locale/Locale.h"
#include "platform/registry/Registry.h"

namespace kv {

namespace {

// An offset of the tool bar from the registry, created with its default on first use.
// A value of another kind than text counts as absent: the default serves, and the
// administrator's entry is left as it is.
std::int32_t ReadOffset(reg::Key& key, const char* name, const char* fallback) {
    switch (key.KindOf(name)) {
    case reg::ValueKind::None: key.WriteString(name, fallback); return StrToInt(fallback);
    case reg::ValueKind::Text: return StrToInt(key.ReadString(name));
    default: return StrToInt(fallback);
    }
}

} // namespace

TKVManager::TKVManager() : ole::ModuleObject(Table()) {}

TKVManager::~TKVManager() {
    // A host that releases the object without Terminate must not leave a tool bar
    // behind whose code may be unloaded with the module.
    DoTerminate();
}

void* TKVManager::FindInterface(const ole::Guid& iid) {
    if (iid == IKVManager::IID) return static_cast<IKVManager*>(this);
    return ModuleObject::FindInterface(iid);
}

const ole::MemberTable& TKVManager::Table() {
    using M = TKVManager;
    static const ole::Members<M> table{
        host::AddinInitializeMember<M>(1),
        host::AddinMethodMember<M, &M::Terminate>("Terminate", 2),
        {.Name = "CanEnable",
         .Id = 4,
         .Call = [](M& m, ole::Args&) -> ole::Variant {
             std::int16_t value = VARIANT_FALSE;
             ole::Check(m.CanEnable(value));
             return value != VARIANT_FALSE;
         }},
    };
    return table;
}

ole::HRESULT TKVManager::Initialize(ole::IDispatch* theApplication, ole::IDispatch*) {
    return ole::Protect([&] { DoInitialize(theApplication); });
}

ole::HRESULT TKVManager::Terminate() {
    return ole::Protect([&] { DoTerminate(); });
}

ole::HRESULT TKVManager::CanEnable(std::int16_t& Value) {
    // The command is always enabled, even when following the host fails below.
    Value = VARIANT_TRUE;
    return ole::Protect([&] { FollowHost(); });
}

void TKVManager::DoInitialize(ole::IDispatch* theApplication) {
    // A repeated Initialize starts afresh instead of leaving a second tool bar.
    DoTerminate();
    if (!theApplication) ole::ThrowComError(ole::E_POINTER, "theApplication is nothing");
    FGeoMedia = ole::ComPtr<ole::IDispatch>(theApplication).As<host::DGMApplication>();

    reg::Key key = reg::Key::Create(reg::Hive::CurrentUser, ViewerToolsKey);
    FTop = ReadOffset(key, ViewerTopValue, "46");
    FLeft = ReadOffset(key, ViewerLeftValue, "10");

    ole::Dispatch app(FGeoMedia);
    FGMFormOwner = ui::Make<TGMFormOwner>(nullptr);
    FGMFormOwner->SetParentWindowHdl(app.Get(host::AppDispId::hWnd).ToInt());
    FfrmManager = ui::New<TfrmManager>(FGMFormOwner.get());
    FfrmManager->SetGeoMedia(FGeoMedia);
    FfrmManager->Show();
}

void TKVManager::FollowHost() {
    // Without a tool bar (Initialize failed) there is nothing to move.
    if (!FfrmManager) return;
    ole::Dispatch app(FGeoMedia);
    const int top = app.Get(host::AppDispId::Top).ToInt() + FTop;
    if (top != FfrmManager->Top()) FfrmManager->SetTop(top);
    const int left = app.Get(host::AppDispId::Left).ToInt() + FLeft;
    if (left != FfrmManager->Left()) FfrmManager->SetLeft(left);
}

void TKVManager::DoTerminate() {
    if (FfrmManager) {
        TfrmManager* form = std::exchange(FfrmManager, nullptr);
        form->Close();
        form->Free();
    }
    FGMFormOwner.reset();
    FGeoMedia.Reset();
}

} // namespace kv
