#pragma once
// The PostgreSQL/PostGIS server of the server-backed tests: `./kv test` starts a private
// cluster and names it in KV_PG_CONNINFO. Without it those tests are skipped with
// kNoServer. Each test works in a schema of its own, dropped afterwards, so that test
// processes running side by side never meet.
#include "simhost/data/PgWarehouse.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace kvtest {

inline constexpr char kNoServer[] =
    "KV_PG_CONNINFO is not set: no PostgreSQL server for the server-backed tests "
    "(./kv test starts a private one)";

inline const char* ServerTextOrNull() {
    const char* s = std::getenv("KV_PG_CONNINFO");
    return s && *s ? s : nullptr;
}
inline bool ServerAvailable() {
    return ServerTextOrNull() != nullptr;
}
inline std::string ServerText() {
    return ServerTextOrNull() ? ServerTextOrNull() : "";
}

// A schema of this process, dropped with everything in it when the object goes.
class ServerSchema {
public:
    ServerSchema() {
        static std::atomic<int> counter{0};
        Name = "kvt_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    }
    ~ServerSchema() {
        try {
            sim::OpenServer(ServerText(), "KVGDO.SQLServer")
                ->Execute("DROP SCHEMA IF EXISTS " + Name + " CASCADE");
        } catch (...) {
            // A server that went away takes the schema with it at the end of the run.
        }
    }
    ServerSchema(const ServerSchema&) = delete;
    ServerSchema& operator=(const ServerSchema&) = delete;
    std::string Name;
};

} // namespace kvtest
