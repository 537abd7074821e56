#pragma once
// Opening a GeoWorkspace file (*.gws) as a document of the application: its
// connections (opened on their GeoPackages), map and data windows, query
// folders with their queries, coordinate system and version text.
#include "simhost/ComApplication.h"

#include <string>

namespace sim {

// The document a GeoWorkspace file describes. A bad file, a warehouse that cannot
// be opened or a name that refers to nothing fails with one text naming the file,
// the place in it and the fault ("demo.gws: /connections/1: ...").
ole::ComPtr<TGeoWorkspace> LoadGeoWorkspaceFile(const std::string& path);

// The loader the application uses for member 21 unless another one is installed
// (SetGeoWorkspaceLoader); the default of every new process.
GeoWorkspaceLoader FileGeoWorkspaceLoader();

} // namespace sim
