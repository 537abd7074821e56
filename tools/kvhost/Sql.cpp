// kvhost sql: an SQL text on a connection of a GeoWorkspace, rows as a text table.
#include "tools/kvhost/KvHost.h"

#include "host/HostIds.h"

#include <ostream>

namespace sim::kvhost {

namespace {

int Sql(const std::vector<std::string>& argsIn, Streams& io) {
    std::vector<std::string> args = argsIn;
    std::string limitText = TakeOption(args, "--max-rows");
    long long limit = limitText.empty() ? 1000 : WholeNumber("--max-rows", limitText, 1, 100000000);
    RequireArgs(args, 3, "a GeoWorkspace file, a connection name and an SQL text");
    Session session(args[0]);
    ole::ComPtr<TConnection> c = session.Document().FindConnection(args[1]);
    if (!c) throw kv::Error("the GeoWorkspace has no connection named '" + args[1] + "'");
    if (c->Status != host::ConnectionStatus::Open)
        throw kv::Error("the connection '" + args[1] + "' is not open");
    // The connection's own warehouse, so that its LIKE dialect applies as in the host.
    std::unique_ptr<Recordset> rs = c->Warehouse()->OpenRecordset(args[2]);
    std::vector<std::string> header;
    for (int i = 0; i < rs->FieldCount(); ++i) header.push_back(rs->Field(i).Name);
    std::vector<std::vector<std::string>> rows;
    long long count = 0;
    for (; !rs->Eof(); rs->MoveNext(), ++count) {
        if (count >= limit) continue;
        std::vector<std::string> row;
        for (int i = 0; i < rs->FieldCount(); ++i) {
            const Value& v = rs->GetValue(i);
            std::string text = IsNull(v) ? "NULL" : ValueToText(v);
            if (rs->Field(i).IsGeometry() && !IsNull(v)) {
                if (auto g = rs->GetGeometry(i)) text = std::string(TypeName(g->Type)) + " " + text;
            }
            for (char& ch : text)
                if (ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
            row.push_back(std::move(text));
        }
        rows.push_back(std::move(row));
    }
    io.out << FormatTable(header, rows);
    io.out << "(" << count << (count == 1 ? " row" : " rows");
    if (count > limit) io.out << ", the first " << limit << " shown";
    io.out << ")\n";
    return ExitOk;
}

const bool registered = RegisterCommand(
    {"sql", "runs an SQL text on a connection and prints the rows",
     "usage: kvhost sql WORKSPACE.gws CONNECTION \"SELECT ...\" [--max-rows N]\n"
     "Runs the SQL text as given on the connection's GeoPackage, in the connection's LIKE\n"
     "dialect (file warehouses: * and ?; server types: % and _), and prints the rows as a\n"
     "table: numbers with '.', dates as ISO text, geometries as their type and size.\n"
     "--max-rows N  print at most N rows (default 1000); all are counted\n",
     &Sql});

} // namespace

} // namespace sim::kvhost
