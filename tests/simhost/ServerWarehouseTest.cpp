// What only a server warehouse has: connection texts without passwords, a server that
// cannot be reached or drops the connection, owners as schemas.
#include "tests/common/ServerFixture.h"

#include "platform/base/Error.h"
#include "platform/base/Text.h"
#include "simhost/data/WorkspaceFile.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sim;

namespace {

std::string Message(const std::function<void()>& f) {
    try {
        f();
    } catch (const kv::Error& e) {
        return e.what();
    }
    return "(no error)";
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(ServerConnectionText, PasswordsAreNeverKept) {
    struct {
        const char* Text;
        bool Password;
    } cases[] = {
        {"host=/run/kv dbname=kv", false},
        {"host=/run/kv dbname=kv password=geheim", true},
        {"host=/run/kv password = 'a b' dbname=kv", true},
        {"postgresql://kv:geheim@db.example/kv", true},
        {"postgresql://kv@db.example/kv", false},
        {"kataster", false}, // a service name
    };
    for (auto& c : cases) EXPECT_EQ(ServerTextHasPassword(c.Text), c.Password) << c.Text;

    // Neither loaded from nor saved into a GeoWorkspace file; the message says what serves.
    const std::string file =
        R"({"name": "W", "connections": [{"name": "DKM", "type": "KVGDO.OracleR",
            "server": "host=/run/kv dbname=kv password=geheim"}]})";
    std::string loaded = Message([&] { ParseWorkspace(file, "w.gws"); });
    EXPECT_TRUE(Has(loaded, "w.gws: /connections/0/server")) << loaded;
    EXPECT_TRUE(Has(loaded, "password file")) << loaded;
    EXPECT_FALSE(Has(loaded, "geheim")) << loaded;
    Workspace ws;
    ws.Connections.push_back({"DKM", "KVGDO.OracleR", "", 0, "", "", "dbname=kv password=x", ""});
    EXPECT_THROW(WorkspaceToJson(ws), kv::Error);
    ws.Connections[0].Server = "dbname=kv";
    ws.Connections[0].Schema = "kat";
    Workspace back = ParseWorkspace(WorkspaceToJson(ws), "w.gws");
    EXPECT_EQ(back.Connections[0].Server, "dbname=kv");
    EXPECT_EQ(back.Connections[0].Schema, "kat");
    // Only server types name a server.
    ws.Connections[0].Type = "KVGDO.Access";
    EXPECT_TRUE(Has(Message([&] { ParseWorkspace(WorkspaceToJson(ws), "w.gws"); }),
                    "/connections/0/server"));
}

TEST(ServerConnectionText, UnreachableServerNamesTheConnection) {
    std::string m = Message(
        [] { OpenServer("host=/nonexistent/kv-socket dbname=kv", "KVGDO.OracleR", "", "DKM"); });
    EXPECT_TRUE(Has(m, "server connection \"DKM\"")) << m;
    EXPECT_TRUE(Has(m, "cannot be reached")) << m;
}

class ServerWarehouseTest : public testing::Test {
protected:
    void SetUp() override {
        if (!kvtest::ServerAvailable()) GTEST_SKIP() << kvtest::kNoServer;
        Schema = std::make_unique<kvtest::ServerSchema>();
        auto c = OpenServer(kvtest::ServerText(), "KVGDO.OracleR");
        c->CreateAttributeTable(Schema->Name + ".AZ", {{"TYP", "TEXT"}});
        c->Execute("INSERT INTO " + Schema->Name + ".az (typ) VALUES ('a'), ('b')");
    }
    std::unique_ptr<kvtest::ServerSchema> Schema;
};

TEST_F(ServerWarehouseTest, OwnerPrefixedNamesAreSchemas) {
    auto c = OpenServer(kvtest::ServerText(), "KVGDO.OracleR", "", "DKM");
    const std::string owned = kv::UpperCase(Schema->Name) + ".AZ";
    EXPECT_TRUE(c->HasTable(owned));
    EXPECT_FALSE(c->HasTable("AZ")); // not on the search path
    EXPECT_EQ(c->Table(owned).Name, owned);
    auto rs = c->OpenTable(owned, "TYP LIKE 'b%'");
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(std::get<std::string>(rs->GetValue(rs->RequireField("TYP"))), "b");
    // Unquoted SQL finds what the warehouse created.
    rs = c->OpenRecordset("SELECT COUNT(*) FROM " + owned);
    EXPECT_EQ(std::get<long long>(rs->GetValue(0)), 2);
    // The owner given with the connection makes plain names mean its tables.
    auto own = OpenServer(kvtest::ServerText(), "KVGDO.OracleR", Schema->Name, "DKM");
    EXPECT_EQ(own->TableNames(), std::vector<std::string>{"AZ"});
}

TEST_F(ServerWarehouseTest, DroppedConnectionIsNamedAndTheNextCallReconnects) {
    auto c = OpenServer(kvtest::ServerText(), "KVGDO.OracleR", Schema->Name, "DKM");
    auto pid = c->OpenRecordset("SELECT pg_backend_pid()");
    const long long backend = std::get<long long>(pid->GetValue(0));
    // Another session ends this one, as a server restart or a network fault would.
    OpenServer(kvtest::ServerText(), "KVGDO.OracleR")
        ->OpenRecordset("SELECT pg_terminate_backend(" + std::to_string(backend) + ")");
    std::string m = Message([&] { c->OpenRecordset("SELECT COUNT(*) FROM AZ"); });
    EXPECT_TRUE(Has(m, "server connection \"DKM\"")) << m;
    EXPECT_TRUE(Has(m, "lost")) << m;
    auto rs = c->OpenRecordset("SELECT COUNT(*) FROM AZ");
    EXPECT_EQ(std::get<long long>(rs->GetValue(0)), 2);
    EXPECT_NE(std::get<long long>(c->OpenRecordset("SELECT pg_backend_pid()")->GetValue(0)),
              backend);
}

} // namespace
