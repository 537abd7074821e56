// kvhost sql: an SQL text on a connection of a GeoWorkspace, rows as a text table.
#include "tools/kvhost/KvHost.h"
#include "tools/kvhost/Listing.h"

#include "host/HostIds.h"
#include "platform/base/Text.h"
#include "simhost/data/PgWarehouse.h"
#include "simhost/data/Warehouse.h"
#include "simhost/data/WorkspaceFile.h"

#include <istream>
#include <iterator>
#include <ostream>

namespace sim::kvhost {

namespace {

int Sql(const kv::cli::Parsed& parsed, Streams& io) {
    const long long limit = parsed.Number("--max-rows", 1000, 1, 100000000);
    const bool write = parsed.Has("--write");
    const std::vector<std::string>& args = parsed.Args();
    std::string sql = args[2];
    if (sql == "-") {
        // The SQL text from standard input, for texts too long for a command line.
        sql.assign(std::istreambuf_iterator<char>(io.in), std::istreambuf_iterator<char>());
    }
    Session session(args[0]);
    ole::ComPtr<TConnection> c = session.Document().FindConnection(args[1]);
    if (!c) throw kv::Error("the GeoWorkspace has no connection named '" + args[1] + "'");
    if (c->Status != host::ConnectionStatus::Open)
        throw kv::Error("the connection '" + args[1] + "' is not open");
    // A connection of its own on the connection's GeoPackage with its type (so that its LIKE
    // dialect applies as in the host), opened read-only unless --write: a statement that
    // changes data is refused by the database itself, whatever the SQL text looks like.
    std::unique_ptr<Connection> warehouse;
    for (const ConnectionDef& def : LoadWorkspace(session.Document().Path).Connections)
        if (kv::SameText(def.Name, args[1]))
            warehouse = OpenWarehouse(session.Document().Path, def, !write);
    if (!warehouse)
        warehouse = Connection::Open(c->Warehouse()->Path(), c->Warehouse()->TypeText(), !write);
    std::unique_ptr<Recordset> rs;
    try {
        rs = warehouse->OpenRecordset(sql);
        (void)rs->Eof(); // a statement runs on its first read
    } catch (const kv::Error& e) {
        const std::string why = e.what();
        if (!write && (why.find("readonly") != std::string::npos ||
                       why.find("read-only") != std::string::npos))
            throw kv::Error("the SQL text changes data; nothing was changed (kvhost sql runs "
                            "such statements only with --write)");
        throw;
    }
    // The values as the warehouse gives them: numbers stay numbers for CSV and JSON.
    Listing listing;
    listing.Name = "rows";
    listing.NullText = "NULL";
    std::vector<bool> geometry;
    for (int i = 0; i < rs->FieldCount(); ++i) {
        const FieldInfo& f = rs->Field(i);
        geometry.push_back(f.IsGeometry());
        listing.Columns.push_back({f.Name});
    }
    std::vector<bool> numeric(geometry.size(), true), dated(geometry.size(), true);
    long long count = 0;
    for (; !rs->Eof(); rs->MoveNext(), ++count) {
        if (count >= limit) continue;
        std::vector<Value> row;
        for (int i = 0; i < rs->FieldCount(); ++i) {
            const Value& v = rs->GetValue(i);
            double d = 0;
            numeric[i] = numeric[i] && (IsNull(v) || AsNumber(v, d));
            dated[i] = dated[i] && (IsNull(v) || std::holds_alternative<DateValue>(v));
            if (!geometry[i] && !std::holds_alternative<Blob>(v)) {
                row.push_back(v);
                continue;
            }
            if (IsNull(v)) {
                row.emplace_back();
                continue;
            }
            std::string text = ValueToText(v);
            if (geometry[i])
                if (auto g = rs->GetGeometry(i)) text = std::string(TypeName(g->Type)) + " " + text;
            row.emplace_back(std::move(text));
        }
        for (Value& v : row)
            if (auto* t = std::get_if<std::string>(&v))
                for (char& ch : *t)
                    if (ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
        listing.Rows.push_back(std::move(row));
    }
    // A column's kind is what its values are (SQLite types values, not columns).
    for (size_t i = 0; i < listing.Columns.size(); ++i)
        listing.Columns[i].Kind = listing.Rows.empty() || geometry[i] ? ColumnKind::Text
                                  : numeric[i]                        ? ColumnKind::Number
                                  : dated[i]                          ? ColumnKind::Date
                                                                      : ColumnKind::Text;
    ListingOutput output(parsed, io);
    output.Show(std::move(listing));
    output.Report() << "(" << count << (count == 1 ? " row" : " rows");
    if (count > limit) output.Report() << ", the first " << limit << " shown";
    output.Report() << ")\n";
    output.Finish();
    return ExitOk;
}

const bool registered = RegisterCommand(
    {"sql",
     "runs an SQL text on a connection and prints the rows",
     {"kvhost sql",
      "Runs the SQL text as given on the connection's GeoPackage, in the connection's LIKE\n"
      "dialect (file warehouses: * and ?; server types: % and _), and prints the rows as a\n"
      "table (numbers right-aligned with the regional decimal mark, dates in the regional\n"
      "format, geometries as their type and size), or as CSV or JSON (--format). The\n"
      "GeoPackage is opened read-only: a statement that changes data fails unless --write\n"
      "is given.",
      {WorkspaceArg(),
       {"CONNECTION", "the connection's name"},
       {"SQL", "one SQL statement ('-': read from standard input)"}},
      Join({{"--max-rows", "N", "print at most N rows (default 1000); all are counted"},
            {"--write", "", "allow statements that change data", kv::cli::Option::Flag}},
           ListingOptions()),
      "./kv run sql DKM \"SELECT KG, GST FROM DKM_GST WHERE GST LIKE '35*'\"\n"
      "kvhost sql demo.gws DKM \"DELETE FROM AZ WHERE KG = 45101\" --write"},
     &Sql});

} // namespace

} // namespace sim::kvhost
