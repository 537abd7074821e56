#pragma once
// Server warehouses: the server connection types served by PostgreSQL with PostGIS
// through libpq, behind the same Connection interface as the GeoPackage files.
//
// A server is named by a libpq connection string ("host=/run/kv dbname=kv"), a
// postgresql:// address, or a bare service name (a section of libpq's service file).
// Passwords never come from the GeoWorkspace: libpq's password file, service file or
// environment supply them.
//
// Names: an owner-prefixed name is a schema-qualified one ("KAT.AZ" is table az of
// schema kat). Plain names are stored as the server folds unquoted names (lower
// case), so that SQL written without quotes finds them; names the server folded are
// shown in upper case, as the add-ins' settings and the file warehouses spell them.
// Geometry columns are PostGIS geometry columns with a GiST index, taking flat shapes and
// shapes with heights alike: their SRID is held by a check (CHECK (ST_SRID(g) = S), which
// PostGIS's geometry_columns reads) and, with the host geometry type, by their comment
// ("kv_host_geometry type=N srid=S").
// Host-only shapes (rectangles, oriented and text points, and what holds them) are kept
// as their nearest standard shape in the geometry column, for every GIS tool, and exactly,
// as the host's geometry blob, in a bytea column "<geometry column>_kv_host_shape"
// (comment "kv_host_shape of=<geometry column>") that the warehouse hides and reads them
// from; a table without such shapes has no such column.
//
// A transaction whose connection the server drops is gone: the calls after it fail,
// naming the connection, until it is rolled back; only then does the next call reconnect.
#include "simhost/data/Warehouse.h"

#include <memory>
#include <string>
#include <string_view>

namespace sim {

// Opens a server warehouse. `schema` is the owner whose tables plain names mean (empty:
// the server's search path); `label` names the connection in every error. Throws
// kv::Error naming the connection when the server cannot be reached or the text
// holds a password.
std::unique_ptr<Connection> OpenServer(const std::string& server, const std::string& type,
                                       const std::string& schema = {},
                                       const std::string& label = {});

struct ConnectionDef;

// Opens the warehouse of a GeoWorkspace connection: its server, or its GeoPackage file
// (relative to the workspace file).
std::unique_ptr<Connection> OpenWarehouse(const std::string& workspaceFile,
                                          const ConnectionDef& def, bool readOnly = false);

// Why a password in a server text is refused.
const char* PasswordRefused();
// True when a server text carries a password (key "password" or one in an address).
bool ServerTextHasPassword(std::string_view server);
// Throws kv::Error when the server text carries a password: a password is never stored
// in a GeoWorkspace file.
void RequireNoPassword(std::string_view server, std::string_view where);

// Copies every table of `from` (a GeoPackage) into `schema` of the server (the schema is
// created; tables of the same names are replaced): rows by COPY, then the GeoPackage's
// own indexes, a GiST index per geometry column, and fresh statistics.
void CopyIntoServer(Connection& from, const std::string& server, const std::string& schema);

} // namespace sim
