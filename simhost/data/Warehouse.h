#pragma once
// Warehouses of the stand-in host: a connection is a GeoPackage file opened
// with SQLite or a PostgreSQL/PostGIS server. SQL texts run as they are given; the connection's
// type text decides the LIKE dialect. Results come as forward-only recordsets whose fields
// (0-based) carry the host's field type codes.
#include "simhost/data/GeometryBlob.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sim {

struct Database;

// Field type codes as the host reports them for recordset fields and table
// definitions. Geometry fields have 32 or more; their subtype is the host
// geometry type (HostGeometryType: 10 point, 1 linear, 2 areal, 3 any, 5 text).
enum FieldTypeCode : int {
    ftBoolean = 1,
    ftByte = 2,
    ftInteger = 3, // 16-bit
    ftLong = 4,    // 32/64-bit whole numbers
    ftCurrency = 5,
    ftSingle = 6,
    ftDouble = 7,
    ftDate = 8,
    ftText = 10,
    ftLongBinary = 11,
    ftMemo = 12,
    ftSpatial = 32, // geometry of the feature class
    ftGraphic = 33  // graphics text geometry
};

// File warehouses match LIKE with the desktop-database wildcards '*' (any run)
// and '?' (one character), Latin letters (umlauts too) without regard to case;
// '%' and '_' are plain characters there. Server warehouses keep SQL's '%' and '_'.
enum class LikeDialect { Desktop, Server };
// Server for "KVGDO.OracleR", "KVGDO.OracleO", "KVGDO.SQLServer" (exact); Desktop otherwise.
LikeDialect LikeDialectOf(std::string_view connectionType);
// The desktop LIKE: true when `text` matches `pattern`.
bool DesktopLike(std::string_view pattern, std::string_view text);

// `filter` (an SQL condition) with an indexable range in front of each `column LIKE 'pattern'`
// whose pattern starts with a digit, then digits or '/', before its first wildcard (`dialect`'s):
// the column must then start with those very bytes, since no other character folds to a digit or
// '/', so "column >= '12/' AND column < '120'" keeps exactly the rows the LIKE keeps and lets
// SQLite use an index on the column. The LIKE stays as the final filter. Only columns for which
// `textColumn` says yes (text affinity, a built-in collation) are touched, and a filter the scanner
// does not fully understand (comments, subqueries) is returned as given.
std::string WithPrefixRanges(std::string_view filter, LikeDialect dialect,
                             const std::function<bool(std::string_view column)>& textColumn);

// A date as the host passes it: days since 30 December 1899, time as the fraction.
struct DateValue {
    double Days = 0;
    bool operator==(const DateValue&) const = default;
};

// One field value of the current row: null, whole number, float, text, date, or bytes
// (geometry fields hold GeoPackage blobs).
using Value = std::variant<std::monostate, long long, double, std::string, DateValue, Blob>;

inline bool IsNull(const Value& v) {
    return std::holds_alternative<std::monostate>(v);
}
// Plain text of a value for listings: numbers with '.', dates as ISO, bytes as "(n bytes)".
std::string ValueToText(const Value& v);
// Dates are stored as ISO 8601 text ("2019-04-01" or "2019-04-01T12:30:00Z").
bool IsoToDate(std::string_view iso, DateValue& date);
std::string DateToIso(DateValue date);

struct FieldInfo {
    std::string Name;
    int Type = ftText;
    int SubType = 0; // geometry fields: host geometry type; 0 otherwise
    int SrsId = 0;   // geometry fields: the srs id of their column
    bool Displayable = true;
    bool IsGeometry() const { return Type >= 32; }
};

class Recordset {
public:
    virtual ~Recordset() = default;
    virtual int FieldCount() const = 0;
    virtual const FieldInfo& Field(int index) const = 0; // 0-based
    virtual bool Eof() const = 0;
    virtual void MoveNext() = 0; // throws kv::Error past the end or on a failing step
    virtual const Value& GetValue(int index) const = 0; // of the current row

    // Index of the field named so (exact first, then without regard to case), or -1.
    int FieldIndex(std::string_view name) const;
    // As FieldIndex, but throws kv::Error "field X not found".
    int RequireField(std::string_view name) const;
    // The first geometry field, or -1.
    int GeometryFieldIndex() const;
    // The geometry of field `index` in the current row; nothing for a null value. A damaged
    // blob throws kv::Error naming its place (see RowPlace).
    std::optional<Geometry> GetGeometry(int index) const;

    // The table field `index` comes from ("" when the recordset does not know).
    virtual std::string TableOf(int /*index*/) const { return {}; }
    // The field holding the table's integer key, or -1 when none is among the fields.
    virtual int KeyField() const { return -1; }
    // Where the current row's field `index` lies, for messages: "table DKM_GST, row 17"
    // (the row by its key), as much of it as is known; "" when nothing is.
    std::string RowPlace(int index) const;
};

// The geometry of `blob`, a value of field `index` in the current row of `rows`; a
// damaged blob throws kv::Error naming its place ("table DKM_GST, row 17: ...").
Geometry DecodeRowGeometry(const Recordset& rows, int index, const Blob& blob,
                           int* srsId = nullptr);

// Rows held in memory, for pipes that produce their own results.
class MemoryRecordset : public Recordset {
public:
    MemoryRecordset(std::vector<FieldInfo> fields, std::vector<std::vector<Value>> rows);
    int FieldCount() const override { return static_cast<int>(FFields.size()); }
    const FieldInfo& Field(int index) const override;
    bool Eof() const override { return FRow >= FRows.size(); }
    void MoveNext() override;
    const Value& GetValue(int index) const override;

private:
    std::vector<FieldInfo> FFields;
    std::vector<std::vector<Value>> FRows;
    size_t FRow = 0;
};

struct TableInfo {
    std::string Name;
    bool IsFeatureClass = false;
    int GeometryType = gtNone;        // host geometry type of the primary geometry field
    std::string PrimaryGeometryField; // empty for tables without geometry
    int SrsId = 0;
    std::string Description;
    std::vector<FieldInfo> Fields;
};

struct ColumnDef {
    std::string Name;
    std::string SqlType; // GeoPackage type: INTEGER, DOUBLE, TEXT, DATE, BOOLEAN, BLOB, ...
};

// The one owner of an SQLite statement: finalized when the owner goes, on every path.
struct SqliteStatementFree {
    void operator()(sqlite3_stmt* stmt) const noexcept;
};
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteStatementFree>;
// The one prepare of the GeoPackage warehouse: throws kv::Error with SQLite's message and
// the SQL text. `tail`, when given, receives where the first statement ends.
SqliteStatement PrepareStatement(sqlite3* db, std::string_view sql, const char** tail = nullptr);

// A prepared statement for writing many rows; parameters count from 1.
class Statement {
public:
    Statement(Statement&& other) noexcept = default;
    Statement& operator=(Statement&&) = delete;
    ~Statement();
    Statement& Bind(int index, long long v);
    Statement& Bind(int index, double v);
    Statement& Bind(int index, std::string_view v);
    Statement& Bind(int index, const Blob& v);
    Statement& BindNull(int index);
    // Runs the statement to its end and makes it ready for the next binding.
    void Run();

private:
    friend class GpkgConnection;
    Statement(std::shared_ptr<Database> db, SqliteStatement stmt, std::string sql);
    void Check(int rc);
    std::shared_ptr<Database> FDb;
    SqliteStatement FStmt;
    std::string FSql;
};

// A warehouse connection: a GeoPackage file (Open, Create) or a PostgreSQL server
// (OpenServer in PgWarehouse.h). The add-ins reach both through this interface.
class Connection {
public:
    // Opens an existing GeoPackage. Throws kv::Error naming the file when it cannot be
    // opened or is no GeoPackage.
    static std::unique_ptr<Connection>
    Open(const std::string& path, const std::string& type = "KVGDO.Access", bool readOnly = false);
    // Creates an empty GeoPackage (an existing file is replaced).
    static std::unique_ptr<Connection> Create(const std::string& path,
                                              const std::string& type = "KVGDO.Access");
    virtual ~Connection();

    // The file, or the server's connection text (never with a password).
    const std::string& Path() const { return FPath; }
    const std::string& TypeText() const { return FType; }
    LikeDialect Dialect() const { return FDialect; }

    // Runs an SQL text as given; errors carry the warehouse's message and the SQL.
    virtual std::unique_ptr<Recordset> OpenRecordset(std::string_view sql) = 0;
    virtual void Execute(std::string_view sql) = 0;
    // Statements for writing many rows exist on GeoPackages only (servers load with COPY).
    virtual Statement Prepare(std::string_view sql) = 0;

    // The originating pipe's query: all fields of `table`, rows meeting `filter` (an SQL
    // condition in this warehouse's syntax, used as given; empty for all rows).
    virtual std::unique_ptr<Recordset> OpenTable(std::string_view table,
                                                 std::string_view filter = {}) = 0;

    // User tables: feature classes and attribute tables, in the order they were registered.
    virtual std::vector<std::string> TableNames() = 0;
    virtual bool HasTable(std::string_view name) = 0;
    // The definition of a table, shared: a warehouse that keeps definitions hands out the one
    // it keeps while the schema stays, so that asking costs no copy. Throws kv::Error "table X
    // not found".
    virtual std::shared_ptr<const TableInfo> TableDefinition(std::string_view name) = 0;
    // A copy of TableDefinition(name), for callers that keep or change it.
    TableInfo Table(std::string_view name) { return *TableDefinition(name); }

    // The extent a feature table's metadata records; invalid when it records none.
    virtual Rect StoredExtent(const std::string& table) = 0;
    // Calls `row` with the geometry blob and the text of `textField` (empty when no field
    // is named) of every row of `table` whose geometry may meet `box` (every row when the
    // box is invalid). Rows without geometry are passed over.
    using GeometryRow =
        std::function<void(const std::uint8_t* blob, std::size_t size, std::string_view text)>;
    virtual void ForEachGeometry(const std::string& table, const std::string& geometryField,
                                 const std::string& textField, const Rect& box,
                                 const GeometryRow& row) = 0;

    // Writing.
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual void EnsureSrs(int srsId) = 0;
    // `gpkgType` overrides the GeoPackage geometry type name derived from hostType
    // (POINT, LINESTRING, POLYGON, GEOMETRY); host-only shapes are allowed in the column
    // when `hostShapes` is set or hostType is graphics text.
    virtual void CreateFeatureTable(const std::string& name, const std::string& geometryColumn,
                                    int hostType, int srsId, const std::vector<ColumnDef>& columns,
                                    const std::string& description = {},
                                    const std::string& gpkgType = {}, bool hostShapes = false) = 0;
    virtual void CreateAttributeTable(const std::string& name,
                                      const std::vector<ColumnDef>& columns,
                                      const std::string& description = {}) = 0;
    // Writes the extent of a feature table's geometries into its metadata.
    virtual void UpdateExtent(const std::string& table) = 0;

    // A table or field name as this warehouse's SQL writes it, quoted (an owner prefix
    // is kept apart from the name).
    virtual std::string QuoteName(std::string_view name) const;

    // The SQLite handle of a GeoPackage; nullptr for a server.
    virtual sqlite3* Handle() const { return nullptr; }

    // One read transaction for a host operation that reads: the statements it runs take the
    // file's read lock once and see one state of the file. Scopes nest (the outermost one
    // counts); a transaction the caller began is left to the caller; a write inside the scope
    // ends the read transaction first, so a write is never held back to the scope's end.
    // Hold a scope only while the operation runs, never while a person is asked something.
    class ReadScope {
    public:
        explicit ReadScope(Connection& c) : FC(c) { FC.BeginRead(); }
        ~ReadScope() { FC.EndRead(); }
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;

    private:
        Connection& FC;
    };

protected:
    Connection(std::string path, std::string type);
    virtual void BeginRead() {}
    virtual void EndRead() noexcept {}
    std::string FPath, FType;
    LikeDialect FDialect;
};

// Quotes an SQL identifier ("a""b").
std::string QuoteIdentifier(std::string_view name);

} // namespace sim
