#pragma once
// Counted references: ole::IUnknown and ole::ComPtr.
//
// Declaring an interface. An interface is a C++ abstract class that derives
// VIRTUALLY from ole::IUnknown or ole::IDispatch and names its identifier in a
// static member IID; ComPtr::As<T>() and QueryInterface find it there:
//
//     class GRecordset : public virtual ole::IDispatch {
//     public:
//         static constexpr ole::Guid IID{"{BCBD18C0-72D2-11CF-8357-08003601E5F9}"};
//         virtual ole::HRESULT get_EOF(bool& value) = 0;
//         virtual ole::HRESULT MoveNext() = 0;
//     };
//
// Methods of typed interfaces return a status and never throw; callers wrap
// them with ole::Check (ComError.h). The inheritance is virtual so that an
// object can derive from ole::AutoObject (which implements IUnknown and
// IDispatch, see AutoObject.h) and from any number of typed interfaces while
// keeping one IUnknown/IDispatch; forgetting `virtual` makes such an object
// abstract, a compile error rather than a silent fault.
//
// Reference rules: a new object starts at count 0 and is owned by the first
// ComPtr (ole::Make<T>(...) does both); QueryInterface hands out an AddRef'ed
// pointer; Release at 0 deletes the object.
#include "platform/automation/ComError.h"
#include "platform/automation/Guid.h"

#include <cstdint>
#include <type_traits>
#include <utility>

namespace ole {

class IUnknown {
public:
    static constexpr Guid IID{"{00000000-0000-0000-C000-000000000046}"};
    // Puts an AddRef'ed pointer to the interface `iid` into `out` (as that
    // interface's pointer type), or null and E_NOINTERFACE.
    virtual HRESULT QueryInterface(const Guid& iid, void** out) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

template <class T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a new reference (AddRef); see Attach to adopt one.
    ComPtr(T* p) : FPtr(p) {
        if (FPtr) FPtr->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.FPtr) {}
    ComPtr(ComPtr&& other) noexcept : FPtr(std::exchange(other.FPtr, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr(const ComPtr<U>& other) : ComPtr(static_cast<T*>(other.Get())) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(FPtr, other.FPtr);
        return *this;
    }

    T* Get() const { return FPtr; }
    T* operator->() const {
        if (!FPtr) ThrowComError(E_POINTER, "object reference is nothing");
        return FPtr;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return FPtr != nullptr; }

    void Reset() {
        if (FPtr) std::exchange(FPtr, nullptr)->Release();
    }
    // Adopts a pointer that already carries a reference for us.
    void Attach(T* p) {
        Reset();
        FPtr = p;
    }
    T* Detach() { return std::exchange(FPtr, nullptr); }

    // The object's interface I, or a null ComPtr when it has none.
    template <class I> ComPtr<I> TryAs() const {
        ComPtr<I> result;
        if (FPtr) {
            void* p = nullptr;
            if (Succeeded(FPtr->QueryInterface(I::IID, &p)) && p) result.Attach(static_cast<I*>(p));
        }
        return result;
    }
    // The object's interface I; ComError E_NOINTERFACE (or E_POINTER on nothing).
    template <class I> ComPtr<I> As() const {
        if (!FPtr) ThrowComError(E_POINTER, "object reference is nothing");
        ComPtr<I> result = TryAs<I>();
        if (!result) ThrowComError(E_NOINTERFACE, I::IID.ToString());
        return result;
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.FPtr == b.FPtr; }

private:
    T* FPtr = nullptr;
};

// Creates an object and hands it to its first counted reference.
template <class T, class... A> ComPtr<T> Make(A&&... args) {
    return ComPtr<T>(new T(std::forward<A>(args)...));
}

// Same object? Compares the IUnknown identities, as the home platform does.
bool SameObject(IUnknown* a, IUnknown* b);

} // namespace ole
