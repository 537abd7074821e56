/*
 * Implements the three dispatch members of the add-in object. Each one runs its body inside
 * ole::Protect, which turns a thrown exception into the HRESULT returned to the host.
 */
#include "legend/LegendManager.h"

#include "host/AddinMembers.h"
#include "legend/LMFormHaupt.h"
#include "services/GMUtilities.h"

namespace kv {

TLegendManager::TLegendManager() : ole::ModuleObject(Table()) {}

void* TLegendManager::FindInterface(const ole::Guid& iid) {
    if (iid == ILegendManager::IID) return static_cast<ILegendManager*>(this);
    return ModuleObject::FindInterface(iid);
}

const ole::MemberTable& TLegendManager::Table() {
    using M = TLegendManager;
    // The dispatch ids given here must match the ids noted on ILegendManager.
    static const ole::Members<M> table{
        host::AddinInitializeMember<M>(1),
        host::AddinMethodMember<M, &M::Activate>("Activate", 2),
        host::AddinMethodMember<M, &M::Terminate>("Terminate", 3),
    };
    return table;
}

ole::HRESULT TLegendManager::Initialize(ole::IDispatch* theApplication, ole::IDispatch*) {
    return ole::Protect([&] {
        if (!theApplication) {
            FGeoMedia.Reset();
            return;
        }
        // A null pointer empties the reference, while an object that lacks the host interface
        // throws before FGeoMedia is touched.
        TGMApplication app =
            ole::ComPtr<ole::IDispatch>(theApplication).TryAs<host::DGMApplication>();
        if (!app)
            ole::ThrowComError(ole::E_NOINTERFACE, "theApplication is not the host application");
        FGeoMedia = app;
    });
}

ole::HRESULT TLegendManager::Activate() {
    return ole::Protect([&] { DoActivate(); });
}

void TLegendManager::DoActivate() {
    RunInModalBracket(FGeoMedia, [&] {
        // The window has no owner and is released by ui::Ptr when the bracket's callback returns.
        ui::Ptr<TfrmLMHaupt> form(ui::New<TfrmLMHaupt>(nullptr));
        form->FApplication1 = FGeoMedia;
        form->ShowModal();
    });
}

ole::HRESULT TLegendManager::Terminate() {
    return ole::Protect([&] { FGeoMedia.Reset(); });
}

} // namespace kv
