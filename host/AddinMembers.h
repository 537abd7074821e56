#pragma once
// Member-table entries that every add-in object the host creates answers with:
// Initialize(theApplication, theViewListener) and parameterless methods such as
// Activate and Terminate. Each add-in gives its own dispatch ids; the entries call
// the object's typed methods and turn their status into the caller's error.
#include "platform/automation/AutoObject.h"

namespace host {

// Initialize: the application and an optional view listener (left out = none).
template <class T> ole::MemberOf<T> AddinInitializeMember(ole::DispId id) {
    return {.Name = "Initialize",
            .Id = id,
            .Params = 2,
            .Optional = 1,
            .Call = [](T& m, ole::Args& a) -> ole::Variant {
                ole::Check(m.Initialize(a[0].ToDispatchOrNull().Get(),
                                        a.Has(1) ? a[1].ToDispatchOrNull().Get() : nullptr));
                return {};
            }};
}

// A method without parameters and without a result value.
template <class T, ole::HRESULT (T::*Method)()>
ole::MemberOf<T> AddinMethodMember(const char* name, ole::DispId id) {
    return {.Name = name, .Id = id, .Call = [](T& m, ole::Args&) -> ole::Variant {
                ole::Check((m.*Method)());
                return {};
            }};
}

} // namespace host
