// What only a server warehouse has: connection texts without passwords, a server that
// cannot be reached or drops the connection, owners as schemas.
#include "tests/common/ServerFixture.h"

#include "platform/base/Error.h"
#include "platform/base/Text.h"
#include "simhost/data/WorkspaceFile.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

// A server stopped in the middle of a session and started again: while it is down every
// call names the connection, and the first call after it is back succeeds on the same
// connection. The test stops a private cluster of its own, never the run's shared one.
TEST(ServerRestart, AStoppedServerIsNamedAndTheSessionGoesOnWhenItIsBack) {
    const char* source = std::getenv("KV_SOURCE_DIR");
    if (!kvtest::ServerAvailable() || !source) GTEST_SKIP() << kvtest::kNoServer;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kv_pg_restart_" + std::to_string(::getpid()));
    const std::string script = std::string(source) + "/tools/pg-cluster.sh";
    auto cluster = [&](const char* what) {
        const std::string cmd = "'" + script + "' " + what + " '" + dir.string() + "' >/dev/null";
        return std::system(cmd.c_str());
    };
    struct Cleanup {
        std::function<void()> f;
        ~Cleanup() { f(); }
    } cleanup{[&] {
        cluster("stop");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }};
    ASSERT_EQ(cluster("start"), 0);
    const std::string server = "host=" + dir.string() + " user=postgres dbname=kv";
    std::unique_ptr<Connection> c = OpenServer(server, "KVGDO.SQLServer", {}, "Kataster");
    c->Execute("CREATE TABLE gst (nummer text); INSERT INTO gst VALUES ('35/1'), ('35/2')");

    ASSERT_EQ(cluster("stop"), 0);
    for (int call = 0; call < 2; ++call) {
        const std::string m = Message([&] { c->OpenRecordset("SELECT count(*) FROM gst"); });
        EXPECT_NE(m.find("server connection \"Kataster\""), std::string::npos) << m;
    }

    ASSERT_EQ(cluster("start"), 0);
    auto rs = c->OpenRecordset("SELECT count(*) FROM gst");
    EXPECT_EQ(std::get<long long>(rs->GetValue(0)), 2);
}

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

// The server cuts a session off in the middle of a transaction (restart, network fault,
// an administrator): what was written in it is gone, and the caller must learn so rather
// than have the rest of the transaction run on a fresh connection and its commit succeed.
TEST_F(ServerWarehouseTest, ATransactionCutOffIsNeverReportedAsCommitted) {
    auto c = OpenServer(kvtest::ServerText(), "KVGDO.OracleR", Schema->Name, "DKM");
    const long long backend =
        std::get<long long>(c->OpenRecordset("SELECT pg_backend_pid()")->GetValue(0));
    c->Begin();
    c->Execute("INSERT INTO az (typ) VALUES ('c')");
    OpenServer(kvtest::ServerText(), "KVGDO.OracleR")
        ->OpenRecordset("SELECT pg_terminate_backend(" + std::to_string(backend) + ")");
    std::string m = Message([&] { c->Execute("INSERT INTO az (typ) VALUES ('d')"); });
    EXPECT_TRUE(Has(m, "lost")) << m;
    // Neither the rest of the transaction nor its commit goes through on a new connection.
    m = Message([&] { c->Execute("INSERT INTO az (typ) VALUES ('e')"); });
    EXPECT_TRUE(Has(m, "server connection \"DKM\"") && Has(m, "transaction")) << m;
    m = Message([&] { c->Commit(); });
    EXPECT_TRUE(Has(m, "server connection \"DKM\"") && Has(m, "transaction")) << m;
    c->Rollback();
    EXPECT_EQ(std::get<long long>(c->OpenRecordset("SELECT COUNT(*) FROM az")->GetValue(0)), 2);
    // After the rollback the session goes on as before.
    c->Begin();
    c->Execute("INSERT INTO az (typ) VALUES ('f')");
    c->Commit();
    EXPECT_EQ(std::get<long long>(c->OpenRecordset("SELECT COUNT(*) FROM az")->GetValue(0)), 3);
}

// Several desks search one server while another writes: every search sees the data of a
// whole number of the writer's transactions, never one half done.
TEST_F(ServerWarehouseTest, ProcessesSearchingWhileOneWritesSeeWholeTransactions) {
    const std::string owned = Schema->Name + ".GST";
    constexpr int kFirstKg = 45101, kSteps = 20, kPerStep = 5, kReaders = 4;
    {
        auto c = OpenServer(kvtest::ServerText(), "KVGDO.OracleR");
        c->CreateAttributeTable(owned, {{"KG", "INTEGER"}, {"NUMMER", "TEXT"}});
        c->Execute("INSERT INTO " + owned + " (kg, nummer) SELECT " + std::to_string(kFirstKg) +
                   ", '100/' || i FROM generate_series(1, 10) i");
    }
    // In every committed state all rows carry the same KG, and that KG tells how many
    // rows there are.
    const std::string search = "SELECT COUNT(*), MIN(KG), MAX(KG) FROM GST WHERE NUMMER LIKE "
                               "'%/%' AND NUMMER NOT LIKE '_/%'";
    struct Reader {
        pid_t Pid;
        int Pipe;
    };
    std::vector<Reader> readers;
    for (int r = 0; r < kReaders; ++r) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            std::string verdict;
            try {
                auto c = OpenServer(kvtest::ServerText(), "KVGDO.OracleR", Schema->Name, "DKM");
                int last = -1;
                auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (verdict.empty() && last < kSteps) {
                    auto rs = c->OpenRecordset(search);
                    long long n = std::get<long long>(rs->GetValue(0));
                    long long lo = std::get<long long>(rs->GetValue(1));
                    long long hi = std::get<long long>(rs->GetValue(2));
                    int step = static_cast<int>(hi - kFirstKg);
                    if (lo != hi || n != 10 + kPerStep * step || step < last)
                        verdict = "saw " + std::to_string(n) + " rows with KG " +
                                  std::to_string(lo) + ".." + std::to_string(hi) + " after step " +
                                  std::to_string(last);
                    last = step;
                    if (std::chrono::steady_clock::now() > until)
                        verdict = "never saw the last step (" + std::to_string(last) + ")";
                }
            } catch (const std::exception& e) {
                verdict = e.what();
            }
            if (verdict.empty()) verdict = "ok";
            (void)!::write(fds[1], verdict.data(), std::min<size_t>(verdict.size(), 500));
            ::_exit(0);
        }
        ::close(fds[1]);
        readers.push_back({pid, fds[0]});
    }

    auto w = OpenServer(kvtest::ServerText(), "KVGDO.OracleR", Schema->Name, "Writer");
    for (int step = 1; step <= kSteps; ++step) {
        w->Begin();
        for (int i = 0; i < kPerStep; ++i) {
            w->Execute("INSERT INTO GST (KG, NUMMER) VALUES (" + std::to_string(kFirstKg) + ", '" +
                       std::to_string(100 + step) + "/" + std::to_string(i) + "')");
            ::usleep(500); // the readers look in while the transaction is open
        }
        w->Execute("UPDATE GST SET KG = " + std::to_string(kFirstKg + step));
        w->Commit();
    }

    for (auto& r : readers) {
        char buf[512] = {};
        std::string verdict;
        ssize_t got;
        while ((got = ::read(r.Pipe, buf, sizeof buf)) > 0)
            verdict.append(buf, static_cast<size_t>(got));
        ::close(r.Pipe);
        int status = 0;
        ASSERT_EQ(::waitpid(r.Pid, &status, 0), r.Pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(verdict, "ok");
    }
    EXPECT_EQ(std::get<long long>(w->OpenRecordset(search)->GetValue(0)), 10 + kPerStep * kSteps);
}

} // namespace
