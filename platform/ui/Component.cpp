#include "platform/ui/Component.h"

#include "platform/base/Text.h"
#include "platform/ui/Backend.h"

#include <algorithm>

namespace ui {

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
    if (FOwner) FOwner->FComponents.push_back(this);
}

TComponent::~TComponent() {
    if (Backend* b = CurrentBackend()) b->ComponentDestroyed(this);
    FDestroying = true;
    DestroyComponents();
    if (FOwner) {
        auto& list = FOwner->FComponents;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

TComponent* TComponent::Components(int index) const {
    return FComponents.at(size_t(index));
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    if (name.empty()) return nullptr;
    for (auto* c : FComponents)
        if (kv::SameText(c->FName, name)) return c;
    return nullptr;
}

void TComponent::DestroyComponents() {
    // Last created first; a destroyed component may take others with it (a panel its
    // child controls), so the list is read afresh each time.
    while (!FComponents.empty()) FComponents.back()->Free();
}

void TComponent::Free() {
    if (!FDestroying) {
        FDestroying = true;
        BeforeDestruction();
        DestroyComponents();
    }
    delete this;
}

} // namespace ui
