#pragma once
// The demo municipality on a PostgreSQL/PostGIS server.
#include <string>

namespace demo {

// Loads the cadastre (schema dkm) and the zoning (schema widmung) of a generated demo
// GeoWorkspace into `server` and rewrites the workspace so that those two connections
// are server connections ("KVGDO.OracleR"); the addresses stay in their GeoPackage.
// `schemaPrefix` keeps several demos on one server apart.
void MoveToServer(const std::string& workspaceFile, const std::string& server,
                  const std::string& schemaPrefix = {});

} // namespace demo
