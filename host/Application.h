#pragma once
// The host application. The add-ins reach its members by dispatch id
// (host/HostIds.h, AppDispId); the typed interface only proves that an object
// is the host's application.
#include "platform/automation/Dispatch.h"

namespace host {

class DGMApplication : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{D8172C2C-6296-11D1-BC6B-080036D10B03}"};
};

} // namespace host
