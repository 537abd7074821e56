// The in-process server of the legend manager: its type library, its one class
// (registered without a threading model) and the four entry points.
#include "legend/LegendManager.h"

#include "platform/automation/Server.h"

namespace {

const ole::TypeLibInfo Library{kv::LIBID_KVLegendManager, "KVLegendManager", 1, 0,
                               "KVLegendManager Bibliothek"};

ole::ClassRegistration LegendManagerClass{{
    .Clsid = kv::CLSID_LegendManager,
    .ProgId = kv::LegendManagerProgId,
    .Description = "LegendManager Objekt",
    .Threading = ole::ThreadingModel::None,
    .Library = &Library,
    .Create = [] { return ole::ComPtr<ole::IUnknown>(ole::Make<kv::TLegendManager>()); },
}};

} // namespace

OLE_SERVER_MODULE()
