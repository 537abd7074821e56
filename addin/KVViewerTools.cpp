// The in-process server of the viewer tools: its type library, its one class and
// the four entry points.
#include "addin/KVManager.h"

#include "platform/automation/Server.h"

namespace {

const ole::TypeLibInfo Library{kv::LIBID_KVViewerTools, "KVViewerTools", 1, 0,
                               "KVViewerTools Bibliothek"};

ole::ClassRegistration KVManagerClass{{
    .Clsid = kv::CLSID_KVManager,
    .ProgId = "KVViewerTools.KVManager",
    .Description = "KVManager Objekt",
    .Threading = ole::ThreadingModel::Apartment,
    .Library = &Library,
    .Create = [] { return ole::ComPtr<ole::IUnknown>(ole::Make<kv::TKVManager>()); },
}};

} // namespace

OLE_SERVER_MODULE()
