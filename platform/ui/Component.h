#pragma once
// Components: named objects that may own other components and destroy them with themselves.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui {

class TObject {
public:
    virtual ~TObject() = default;
};

class TComponent : public TObject {
public:
    // The owner (may be null) destroys this component when it is destroyed itself.
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    void SetName(std::string name) { FName = std::move(name); }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int index) const;
    // An owned component by name, without regard to letter case (not recursive); null if none.
    TComponent* FindComponent(std::string_view name) const;
    int Tag = 0;

    // Runs after construction by ui::New/ui::Make (a form's OnCreate).
    virtual void AfterConstruction() {}
    // Destroys the component: BeforeDestruction (a form's OnDestroy), then the owned
    // components while this one is still whole, then the object. Never `delete` a
    // component that has events; Free it or hold it in a ui::Ptr.
    void Free();
    bool Destroying() const { return FDestroying; }

protected:
    virtual void BeforeDestruction() {}
    void DestroyComponents();

private:
    TComponent* FOwner;
    std::string FName;
    std::vector<TComponent*> FComponents;
    bool FDestroying = false;
};

struct ComponentFree {
    void operator()(TComponent* c) const {
        if (c) c->Free();
    }
};
// Holder of a component without owner.
template <class T> using Ptr = std::unique_ptr<T, ComponentFree>;

// Creates a component and completes its construction (a form's OnCreate runs here). An
// exception from it frees the half-made component and propagates.
template <class T, class... A> T* New(A&&... args) {
    T* obj = new T(std::forward<A>(args)...);
    try {
        obj->AfterConstruction();
    } catch (...) {
        obj->Free();
        throw;
    }
    return obj;
}
// The same, for a component held by the caller (usually created without owner).
template <class T, class... A> Ptr<T> Make(A&&... args) {
    return Ptr<T>(New<T>(std::forward<A>(args)...));
}

} // namespace ui
