/*
 * Moves the demo's DKM and Widmung connections onto a database server. Each one's GeoPackage is
 * copied into a schema named by the prefix plus "dkm" or "widmung" (prefix "a_" gives "a_dkm"),
 * and the connection is rewritten to point at the server. All other connections, and everything
 * else in the workspace, are saved back unchanged.
 */
#include "demo/DemoServer.h"

#include "simhost/data/PgWarehouse.h"
#include "simhost/data/WorkspaceFile.h"

namespace demo {

void MoveToServer(const std::string& workspaceFile, const std::string& server,
                  const std::string& schemaPrefix) {
    sim::Workspace ws = sim::LoadWorkspace(workspaceFile);
    for (sim::ConnectionDef& c : ws.Connections) {
        const char* schema = c.Name == "DKM" ? "dkm" : c.Name == "Widmung" ? "widmung" : nullptr;
        if (!schema) continue;
        auto file =
            sim::Connection::Open(sim::ResolveConnectionPath(workspaceFile, c), c.Type, true);
        sim::CopyIntoServer(*file, server, schemaPrefix + schema);
        c.Type = "KVGDO.OracleR";
        c.Server = server;
        c.Schema = schemaPrefix + schema;
        c.Path.clear();
    }
    sim::SaveWorkspace(ws, workspaceFile);
}

} // namespace demo
