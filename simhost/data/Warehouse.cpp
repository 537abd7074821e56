#include "simhost/data/Warehouse.h"

#include "platform/base/Error.h"
#include "platform/base/Text.h"
#include "platform/locale/Locale.h"
#include "simhost/data/CoordSystem.h"
#include "simhost/data/SpatialIndex.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>

namespace sim {

// A read-only statement of a finished recordset, reset and unbound, with its fields.
struct CachedStatement {
    std::string Key; // the SQL text SQLite runs (parameters in place of a filter's values)
    SqliteStatement Stmt;
    std::vector<FieldInfo> Fields;
};

struct Database {
    sqlite3* Db = nullptr;
    // Preparing a query costs about as much as a short search reading its rows, and a
    // search asks the same query again with other values: statements of finished
    // recordsets wait here, newest first, for the next recordset with the same text. Only
    // statements that are reset wait here (none holds a lock or a cursor); they go when the
    // connection closes or its cached metadata is dropped (a schema change among others).
    std::vector<CachedStatement> Cached;
    bool Closed = false;
    static constexpr size_t kMaxCached = 16;

    std::optional<CachedStatement> Take(std::string_view key) {
        for (auto it = Cached.begin(); it != Cached.end(); ++it)
            if (it->Key == key) {
                CachedStatement hit = std::move(*it);
                Cached.erase(it);
                return hit;
            }
        return std::nullopt;
    }
    void Keep(CachedStatement entry) {
        sqlite3_reset(entry.Stmt.get());
        sqlite3_clear_bindings(entry.Stmt.get());
        if (Closed) return;
        for (auto& c : Cached)
            if (c.Key == entry.Key) return; // one waiting statement per text is enough
        Cached.insert(Cached.begin(), std::move(entry));
        if (Cached.size() > kMaxCached) Cached.pop_back();
    }
    // The read transaction of a host operation (see Connection::ReadScope). It begins with the
    // first statement that reads inside the scope, so that an operation answered from the
    // caches alone costs no BEGIN and COMMIT; a deferred BEGIN took no lock before then either.
    int ReadDepth = 0;
    bool ReadPending = false; // a scope is open and nothing has read in it yet
    bool OwnRead = false;     // the scope began it: it ends with the scope or before a write
    SqliteStatement BeginRead, CommitRead;
    bool Run(SqliteStatement& stmt, const char* sql) noexcept {
        if (!stmt) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(Db, sql, -1, &st, nullptr) != SQLITE_OK) {
                sqlite3_finalize(st);
                return false;
            }
            stmt.reset(st);
        }
        const int rc = sqlite3_step(stmt.get());
        sqlite3_reset(stmt.get());
        return rc == SQLITE_DONE;
    }
    // Before a statement of the connection reads the file.
    void BeforeRead() noexcept {
        if (!ReadPending) return;
        ReadPending = false;
        if (sqlite3_get_autocommit(Db) && Run(BeginRead, "BEGIN")) OwnRead = true;
    }
    // Before anything that may write: what follows runs in a transaction of its own.
    void EndOwnRead() noexcept {
        ReadPending = false;
        if (!OwnRead) return;
        OwnRead = false;
        if (sqlite3_get_autocommit(Db)) return;
        // Only reads ran: COMMIT cannot lose anything; should it fail, ROLLBACK ends it.
        if (!Run(CommitRead, "COMMIT")) sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    ~Database() {
        Cached.clear(); // finalized before the handle closes, so that it really closes
        BeginRead.reset();
        CommitRead.reset();
        sqlite3_close_v2(Db);
    }
};

namespace {
// A value taken out of a filter, bound to the parameter that stands in its place.
struct SqlLiteral {
    bool IsText = true;
    std::string Text;
    long long Number = 0;
};
} // namespace

// The GeoPackage warehouse.
class GpkgConnection final : public Connection {
public:
    GpkgConnection(std::string path, std::string type);
    ~GpkgConnection() override;
    std::unique_ptr<Recordset> OpenRecordset(std::string_view sql) override;
    void Execute(std::string_view sql) override;
    Statement Prepare(std::string_view sql) override;
    std::unique_ptr<Recordset> OpenTable(std::string_view table, std::string_view filter) override;
    std::vector<std::string> TableNames() override;
    bool HasTable(std::string_view name) override;
    std::shared_ptr<const TableInfo> TableDefinition(std::string_view name) override;
    Rect StoredExtent(const std::string& table) override;
    void ForEachGeometry(const std::string& table, const std::string& geometryField,
                         const std::string& textField, const Rect& box,
                         const GeometryRow& row) override;
    void Begin() override;
    void Commit() override;
    void Rollback() override;
    void EnsureSrs(int srsId) override;
    void CreateFeatureTable(const std::string& name, const std::string& geometryColumn,
                            int hostType, int srsId, const std::vector<ColumnDef>& columns,
                            const std::string& description, const std::string& gpkgType,
                            bool hostShapes) override;
    void CreateAttributeTable(const std::string& name, const std::vector<ColumnDef>& columns,
                              const std::string& description) override;
    void UpdateExtent(const std::string& table) override;
    sqlite3* Handle() const override;

protected:
    void BeginRead() override {
        if (FDb->ReadDepth++ == 0) FDb->ReadPending = true;
    }
    void EndRead() noexcept override {
        if (--FDb->ReadDepth == 0) FDb->EndOwnRead();
    }

private:
    friend class Connection;
    // Runs `text` with `values` bound to its parameters ?1, ?2, ...; `sql` is the same query
    // with the values written out, as messages name it.
    std::unique_ptr<Recordset> OpenQuery(std::string_view sql, std::string_view text,
                                         const std::vector<SqlLiteral>& values);
    struct GeometryColumn {
        std::string Table, Column;
        int HostType = gtAnySpatial;
        int SrsId = 0;
    };
    const GeometryColumn* FindGeometryColumn(std::string_view table, std::string_view column);
    void LoadGeometryColumns();
    // The name as the warehouse spells it (found without regard to case); throws
    // "table X not found".
    std::string StoredTableName(std::string_view name);
    // Drops the cached names and tables when the file changed since they were read.
    void CheckCache();
    std::shared_ptr<Database> FDb;
    // By upper-case "table\ncolumn": every field of every recordset is looked up here.
    static std::string GeometryColumnKey(std::string_view table, std::string_view column);
    std::map<std::string, GeometryColumn, std::less<>> FGeometryColumns;
    bool FGeometryColumnsStale = true;
    // Names and table definitions cached per connection: a search asks for the same ones
    // several times, and each look-up would be a statement of its own. They hold while the
    // file's data version and this connection's count of changed rows stay as they were
    // when they were read, and this connection ran no statement that may change the schema.
    unsigned int FDataVersion = 0;
    long long FChanges = -1;
    std::map<std::string, std::string, std::less<>> FStoredNames; // upper-case name -> stored
    std::map<std::string, std::shared_ptr<const TableInfo>, std::less<>> FTables; // by stored name
    std::map<std::string, bool, std::less<>> FRangeSafe; // by "stored table\ncolumn" as written
};

namespace {

[[noreturn]] void SqlError(sqlite3* db, std::string_view sql) {
    throw kv::Error(std::string(sqlite3_errmsg(db)) + " (SQL: " + std::string(sql) + ")");
}

// ---- the desktop LIKE ---------------------------------------------------

bool IsAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Plain ASCII text (parcel numbers are) folded byte by byte as it is read, as UpperCase
// would fold it: the text of every row a LIKE looks at needs no folded copy.
struct FoldedAscii {
    std::string_view Text;
    size_t size() const { return Text.size(); }
    char32_t operator[](size_t i) const {
        return kv::UpperAscii(static_cast<unsigned char>(Text[i]));
    }
};

void FoldInto(std::string_view s, std::u32string& out) {
    out.clear();
    if (IsAscii(s)) {
        const FoldedAscii folded{s};
        out.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i) out[i] = folded[i];
        return;
    }
    std::string up = kv::UpperCase(s);
    size_t pos = 0;
    while (pos < up.size()) out.push_back(kv::DecodeUtf8(up, pos));
}

// `Text` is a folded text: size() and operator[] giving char32_t.
template <class Text> bool MatchFolded(const std::u32string& p, const Text& t) {
    size_t pi = 0, ti = 0, starP = std::u32string::npos, starT = 0;
    while (ti < t.size()) {
        if (pi < p.size() && (p[pi] == U'?' || (p[pi] != U'*' && p[pi] == t[ti]))) {
            ++pi;
            ++ti;
        } else if (pi < p.size() && p[pi] == U'*') {
            starP = pi++;
            starT = ti;
        } else if (starP != std::u32string::npos) {
            pi = starP + 1;
            ti = ++starT;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == U'*') ++pi;
    return pi == p.size();
}

// `text` matched against a folded pattern.
bool MatchText(const std::u32string& pattern, std::string_view text) {
    if (IsAscii(text)) return MatchFolded(pattern, FoldedAscii{text});
    thread_local std::u32string folded;
    FoldInto(text, folded);
    return MatchFolded(pattern, folded);
}

std::string_view TextArg(sqlite3_value* v) {
    const unsigned char* s = sqlite3_value_text(v);
    return s ? std::string_view(reinterpret_cast<const char*>(s),
                                static_cast<size_t>(sqlite3_value_bytes(v)))
             : std::string_view();
}

// like(pattern, text) as SQLite calls it for "text LIKE pattern".
void DesktopLikeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc != 2) {
        sqlite3_result_error(ctx, "LIKE ... ESCAPE is not available with the '*' and '?' wildcards",
                             -1);
        return;
    }
    // The pattern is folded once per statement and kept as SQLite's auxiliary data, which
    // SQLite keeps only while the pattern stays the same (so a kept one is not NULL).
    auto* cached = static_cast<const std::u32string*>(sqlite3_get_auxdata(ctx, 0));
    // A NULL text has no text; any other value has one (a value that is not text, as its
    // text), and only a NULL one is read as none.
    const unsigned char* text = sqlite3_value_text(argv[1]);
    if ((!cached && sqlite3_value_type(argv[0]) == SQLITE_NULL) ||
        (!text && sqlite3_value_type(argv[1]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    try {
        std::u32string local;
        if (!cached) FoldInto(TextArg(argv[0]), local);
        const std::string_view t =
            text ? std::string_view(reinterpret_cast<const char*>(text),
                                    static_cast<size_t>(sqlite3_value_bytes(argv[1])))
                 : std::string_view();
        const bool match = MatchText(cached ? *cached : local, t);
        sqlite3_result_int(ctx, match ? 1 : 0);
        if (!cached)
            sqlite3_set_auxdata(ctx, 0, new std::u32string(std::move(local)),
                                [](void* p) { delete static_cast<std::u32string*>(p); });
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// ---- types ----------------------------------------------------------------

int FieldTypeOfDecl(std::string_view decl) {
    std::string d = kv::UpperCase(kv::Trim(decl.substr(0, decl.find('('))));
    if (d.empty()) return 0;
    if (d == "BOOLEAN" || d == "BOOL" || d == "BIT") return ftBoolean;
    if (d == "TINYINT") return ftByte;
    if (d == "SMALLINT") return ftInteger;
    if (d == "INT" || d == "INTEGER" || d == "MEDIUMINT" || d == "BIGINT") return ftLong;
    if (d == "FLOAT") return ftSingle;
    if (d == "DOUBLE" || d == "REAL" || d == "NUMERIC" || d == "DECIMAL") return ftDouble;
    if (d == "DATE" || d == "DATETIME") return ftDate;
    if (d == "BLOB") return ftLongBinary;
    return ftText;
}

int HostTypeOfGpkgName(std::string_view name) {
    std::string n = kv::UpperCase(name);
    if (n == "POINT" || n == "MULTIPOINT") return gtPoint;
    if (n == "LINESTRING" || n == "MULTILINESTRING" || n == "CIRCULARSTRING" ||
        n == "COMPOUNDCURVE" || n == "CURVE" || n == "MULTICURVE")
        return gtLinear;
    if (n == "POLYGON" || n == "MULTIPOLYGON" || n == "CURVEPOLYGON" || n == "SURFACE" ||
        n == "MULTISURFACE")
        return gtAreal;
    return gtAnySpatial;
}

const char* GpkgNameOfHostType(int hostType) {
    switch (hostType) {
    case gtPoint:
    case gtGraphicsText: return "POINT";
    case gtLinear: return "LINESTRING";
    case gtAreal: return "POLYGON";
    default: return "GEOMETRY";
    }
}

FieldInfo GeometryField(std::string name, int hostType, int srsId) {
    FieldInfo f;
    f.Name = std::move(name);
    f.Type = hostType == gtGraphicsText ? ftGraphic : ftSpatial;
    f.SubType = hostType;
    f.SrsId = srsId;
    return f;
}

// Holds the connection's mutex for a scope: the value of a column read under it is a
// protected one, and the calls inside take the mutex again without a locked instruction.
class ConnectionMutex {
public:
    explicit ConnectionMutex(sqlite3* db) : FMutex(sqlite3_db_mutex(db)) {
        sqlite3_mutex_enter(FMutex);
    }
    ~ConnectionMutex() { sqlite3_mutex_leave(FMutex); }
    ConnectionMutex(const ConnectionMutex&) = delete;
    ConnectionMutex& operator=(const ConnectionMutex&) = delete;

private:
    sqlite3_mutex* FMutex;
};

// Column i of the statement's current row into `out`; a text or bytes value that `out`
// already holds lends its buffer, so reading row after row allocates only when a value grows.
void ReadColumn(sqlite3_stmt* st, int i, int fieldType, Value& out) {
    // One call for the column's value, read under the connection's mutex (which the map's
    // drawing thread shares), instead of one mutex round per property of it.
    ConnectionMutex guard(sqlite3_db_handle(st));
    sqlite3_value* v = sqlite3_column_value(st, i);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: out = static_cast<long long>(sqlite3_value_int64(v)); return;
    case SQLITE_FLOAT: out = sqlite3_value_double(v); return;
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        std::string_view s(text, text ? static_cast<size_t>(sqlite3_value_bytes(v)) : 0);
        DateValue d;
        if (fieldType == ftDate && IsoToDate(s, d)) {
            out = d;
            return;
        }
        if (auto* held = std::get_if<std::string>(&out))
            held->assign(s);
        else
            out = std::string(s);
        return;
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_value_blob(v));
        const size_t n = p ? static_cast<size_t>(sqlite3_value_bytes(v)) : 0;
        if (auto* bytes = std::get_if<Blob>(&out))
            bytes->assign(p, p + n);
        else
            out = n ? Blob(p, p + n) : Blob();
        return;
    }
    default: out = std::monostate{};
    }
}

// A recordset on one SQLite statement. Its first row is read only when a row or the end is
// first asked for, a field's value only when it is first asked for in a row (a search that
// wants the geometry does not copy every other field of every row), and a statement read to
// its end is reset: a statement that is running keeps its cursors open, and SQLite walks every
// running statement of the connection each time another one starts, so recordsets that are
// held but not read (legend entries keep theirs) would make every later query slower.
class SqlRecordset : public Recordset {
public:
    // `eager` reads the first row at once: expressions have no declared type, so the
    // first row's values must tell it, and a statement that writes runs when opened.
    // A recordset with a `cacheKey` hands its statement back to the connection's cache
    // when it goes (read-only statements whose fields do not depend on the first row).
    SqlRecordset(std::shared_ptr<Database> db, SqliteStatement st, std::string sql,
                 std::vector<FieldInfo> fields, bool eager, std::string cacheKey = {})
        : FDb(std::move(db)), FStmt(std::move(st)), FSql(std::move(sql)),
          FFields(std::move(fields)), FCacheKey(std::move(cacheKey)) {
        if (!eager) return;
        FCacheKey.clear();
        Start(); // a failing first step: the statement's owner finalizes it
        for (size_t i = 0; i < FFields.size(); ++i) {
            if (FFields[i].Type != 0) continue;
            int t = FEof ? SQLITE_NULL : sqlite3_column_type(FStmt.get(), static_cast<int>(i));
            FFields[i].Type = t == SQLITE_INTEGER ? ftLong
                              : t == SQLITE_FLOAT ? ftDouble
                              : t == SQLITE_BLOB  ? ftLongBinary
                                                  : ftText;
        }
    }
    ~SqlRecordset() override {
        if (!FCacheKey.empty())
            FDb->Keep({std::move(FCacheKey), std::move(FStmt), std::move(FFields)});
    }
    int FieldCount() const override { return static_cast<int>(FFields.size()); }
    const FieldInfo& Field(int index) const override {
        if (index < 0 || index >= FieldCount())
            throw kv::Error("field index " + std::to_string(index) + " out of range");
        return FFields[static_cast<size_t>(index)];
    }
    bool Eof() const override {
        Start();
        return FEof;
    }
    void MoveNext() override {
        if (Eof()) throw kv::Error("the recordset is at its end");
        Step();
    }
    const Value& GetValue(int index) const override {
        if (Eof()) throw kv::Error("the recordset is at its end");
        Field(index);
        // Read from the statement's current row, which stays until the next step: the value
        // is kept, so it stays valid until MoveNext as before.
        const auto i = static_cast<size_t>(index);
        if (!FRead[i]) {
            ReadColumn(FStmt.get(), index, FFields[i].Type, FRow[i]);
            FRead[i] = true;
        }
        return FRow[i];
    }
    std::string TableOf(int index) const override {
        Field(index);
        const char* table = sqlite3_column_table_name(FStmt.get(), index);
        return table ? table : "";
    }
    int KeyField() const override {
        // A field is the key when it is the integer primary key of the table it comes from.
        for (int i = 0; i < FieldCount(); ++i) {
            const char* table = sqlite3_column_table_name(FStmt.get(), i);
            const char* column = sqlite3_column_origin_name(FStmt.get(), i);
            const char* type = nullptr;
            int key = 0;
            if (table && column &&
                sqlite3_table_column_metadata(FDb->Db, sqlite3_column_database_name(FStmt.get(), i),
                                              table, column, &type, nullptr, nullptr, &key,
                                              nullptr) == SQLITE_OK &&
                key && type && kv::SameText(type, "INTEGER"))
                return i;
        }
        return -1;
    }

private:
    void Start() const {
        if (FStarted) return;
        FStarted = true;
        Step();
    }
    void Step() const {
        FDb->BeforeRead();
        int rc = sqlite3_step(FStmt.get());
        if (!FChecked) {
            FChecked = true;
            // The fields were learnt from the schema this connection knew; when another
            // connection changed it since, SQLite has just prepared the statement again.
            if (sqlite3_stmt_status(FStmt.get(), SQLITE_STMTSTATUS_REPREPARE, 0) != FReprepared)
                FollowNewSchema();
        }
        if (rc == SQLITE_ROW) {
            // The values of the row before keep their buffers for this row's values.
            FRow.resize(FFields.size());
            FRead.assign(FFields.size(), false);
            return;
        }
        FEof = true;
        FRow.clear();
        FRead.clear();
        std::string failure;
        if (rc != SQLITE_DONE)
            failure = std::string(sqlite3_errmsg(FDb->Db)) + " (SQL: " + FSql + ")";
        // Done or failed: the statement gives up its cursors now, not when it is destroyed.
        sqlite3_reset(FStmt.get());
        if (rc != SQLITE_DONE) {
            FCacheKey.clear(); // a failing statement is not kept for the next query
            throw kv::Error(failure);
        }
    }
    // The fields of the statement as prepared again: a field that is still there keeps what
    // was known of it (geometry columns among them), a new one is typed by its declaration.
    // The statement is not kept: its text may mean another query now.
    void FollowNewSchema() const {
        FCacheKey.clear();
        std::vector<FieldInfo> fields;
        const int n = sqlite3_column_count(FStmt.get());
        for (int i = 0; i < n; ++i) {
            const std::string name = sqlite3_column_name(FStmt.get(), i);
            auto known = std::find_if(FFields.begin(), FFields.end(),
                                      [&](const FieldInfo& f) { return f.Name == name; });
            if (known != FFields.end()) {
                fields.push_back(*known);
                continue;
            }
            FieldInfo f;
            f.Name = name;
            const char* decl = sqlite3_column_decltype(FStmt.get(), i);
            f.Type = decl ? FieldTypeOfDecl(decl) : 0;
            if (f.Type == 0) f.Type = ftText;
            fields.push_back(std::move(f));
        }
        FFields = std::move(fields);
    }
    std::shared_ptr<Database> FDb;
    SqliteStatement FStmt;
    std::string FSql;
    mutable std::vector<FieldInfo> FFields;
    mutable std::string FCacheKey;
    int FReprepared = sqlite3_stmt_status(FStmt.get(), SQLITE_STMTSTATUS_REPREPARE, 0);
    mutable bool FChecked = false;
    mutable std::vector<Value> FRow; // the current row's values, those read so far
    mutable std::vector<bool> FRead; // which of FRow belong to the current row
    mutable bool FStarted = false;
    mutable bool FEof = false;
};

// A statement for the connection's own queries, stepped row by row.
class Query {
public:
    Query(sqlite3* db, std::string_view sql)
        : FDb(db), FSql(sql), FStmt(PrepareStatement(db, FSql)) {}
    Query& Bind(int i, std::string_view s) {
        Check(sqlite3_bind_text(Raw(), i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Query& Bind(int i, double v) {
        Check(sqlite3_bind_double(Raw(), i, v));
        return *this;
    }
    Query& Bind(int i, long long v) {
        Check(sqlite3_bind_int64(Raw(), i, v));
        return *this;
    }
    bool Next() {
        int rc = sqlite3_step(Raw());
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        SqlError(FDb, FSql);
    }
    std::string Text(int i) const {
        const unsigned char* s = sqlite3_column_text(Raw(), i);
        return s ? reinterpret_cast<const char*>(s) : "";
    }
    long long Int(int i) const { return sqlite3_column_int64(Raw(), i); }
    sqlite3_stmt* Raw() const { return FStmt.get(); }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK) SqlError(FDb, FSql);
    }
    sqlite3* FDb;
    std::string FSql;
    SqliteStatement FStmt;
};

const char* const kGpkgSchema = R"SQL(
PRAGMA application_id = 1196444487;
PRAGMA user_version = 10300;
CREATE TABLE gpkg_spatial_ref_sys (
  srs_name TEXT NOT NULL, srs_id INTEGER NOT NULL PRIMARY KEY, organization TEXT NOT NULL,
  organization_coordsys_id INTEGER NOT NULL, definition TEXT NOT NULL, description TEXT);
CREATE TABLE gpkg_contents (
  table_name TEXT NOT NULL PRIMARY KEY, data_type TEXT NOT NULL, identifier TEXT UNIQUE,
  description TEXT DEFAULT '',
  last_change DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  min_x DOUBLE, min_y DOUBLE, max_x DOUBLE, max_y DOUBLE, srs_id INTEGER,
  CONSTRAINT fk_gc_r_srs_id FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys(srs_id));
CREATE TABLE gpkg_geometry_columns (
  table_name TEXT NOT NULL, column_name TEXT NOT NULL, geometry_type_name TEXT NOT NULL,
  srs_id INTEGER NOT NULL, z TINYINT NOT NULL, m TINYINT NOT NULL,
  CONSTRAINT pk_geom_cols PRIMARY KEY (table_name, column_name),
  CONSTRAINT uk_gc_table_name UNIQUE (table_name),
  CONSTRAINT fk_gc_tn FOREIGN KEY (table_name) REFERENCES gpkg_contents(table_name),
  CONSTRAINT fk_gc_srs FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys (srs_id));
CREATE TABLE gpkg_extensions (
  table_name TEXT, column_name TEXT, extension_name TEXT NOT NULL, definition TEXT NOT NULL,
  scope TEXT NOT NULL, CONSTRAINT ge_tce UNIQUE (table_name, column_name, extension_name));
INSERT INTO gpkg_spatial_ref_sys VALUES
  ('Undefined cartesian SRS', -1, 'NONE', -1, 'undefined',
   'undefined cartesian coordinate reference system'),
  ('Undefined geographic SRS', 0, 'NONE', 0, 'undefined',
   'undefined geographic coordinate reference system');
)SQL";

} // namespace

// ---- free functions -----------------------------------------------------------

LikeDialect LikeDialectOf(std::string_view type) {
    return type == "KVGDO.OracleR" || type == "KVGDO.OracleO" || type == "KVGDO.SQLServer"
               ? LikeDialect::Server
               : LikeDialect::Desktop;
}

bool DesktopLike(std::string_view pattern, std::string_view text) {
    std::u32string p;
    FoldInto(pattern, p);
    return MatchText(p, text);
}

namespace {

// One token of a filter, as far as the prefix ranges need to tell them apart.
struct FilterToken {
    enum Kind { Word, Quoted, String, Other } Type;
    std::string_view Text; // as written
};

bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// Splits `sql` into tokens; false for anything the scanner does not follow (a comment, an
// unterminated quote), where the caller leaves the text alone.
bool ScanFilter(std::string_view sql, std::vector<FilterToken>& out) {
    out.reserve(out.size() + sql.size() / 3 + 8);
    size_t i = 0;
    while (i < sql.size()) {
        char c = sql[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        if ((c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') ||
            (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*'))
            return false;
        size_t start = i;
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            char close = c == '[' ? ']' : c;
            for (++i;; ++i) {
                if (i >= sql.size()) return false;
                if (sql[i] != close) continue;
                if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
                    ++i;
                    continue;
                }
                break;
            }
            ++i;
            out.push_back({c == '\'' ? FilterToken::String : FilterToken::Quoted,
                           sql.substr(start, i - start)});
        } else if (IsWordChar(c)) {
            while (i < sql.size() && IsWordChar(sql[i])) ++i;
            out.push_back({FilterToken::Word, sql.substr(start, i - start)});
        } else {
            out.push_back({FilterToken::Other, sql.substr(i++, 1)});
        }
    }
    return true;
}

// The text inside quotes, with doubled quotes made single.
std::string Unquote(std::string_view quoted) {
    char close = quoted.front() == '[' ? ']' : quoted.front();
    std::string out;
    for (size_t i = 1; i + 1 < quoted.size(); ++i) {
        out += quoted[i];
        if (quoted[i] == close && close != ']') ++i;
    }
    return out;
}

// SQL keywords (`word` in upper case) are matched as SQLite matches them: ASCII letters
// without regard to case.
bool IsKeyword(const FilterToken& t, std::string_view word) {
    if (t.Type != FilterToken::Word || t.Text.size() != word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (kv::UpperAscii(static_cast<unsigned char>(t.Text[i])) !=
            static_cast<unsigned char>(word[i]))
            return false;
    return true;
}

} // namespace

std::string WithPrefixRanges(std::string_view filter, LikeDialect dialect,
                             const std::function<bool(std::string_view column)>& textColumn) {
    std::vector<FilterToken> t;
    if (!ScanFilter(filter, t)) return std::string(filter);
    // A subquery's names may belong to another table than the one the caller checked, and
    // "a IS NOT b LIKE ..." or "a BETWEEN b AND c LIKE ..." bind the LIKE to more than c.
    for (auto& k : t)
        if (IsKeyword(k, "SELECT") || IsKeyword(k, "IS") || IsKeyword(k, "BETWEEN"))
            return std::string(filter);
    const std::string_view wildcards = dialect == LikeDialect::Desktop ? "*?" : "%_";
    std::string out;
    size_t copied = 0; // of `filter`
    for (size_t i = 0; i + 2 < t.size(); ++i) {
        const FilterToken &column = t[i], &like = t[i + 1], &pattern = t[i + 2];
        // The LIKE must be a whole condition: after the start, AND, OR, NOT or '(' and
        // before the end, AND, OR or ')' (so no ESCAPE, COLLATE or comparison binds to it).
        bool starts = i == 0 || IsKeyword(t[i - 1], "AND") || IsKeyword(t[i - 1], "OR") ||
                      IsKeyword(t[i - 1], "NOT") || t[i - 1].Text == "(";
        bool ends = i + 3 == t.size() || IsKeyword(t[i + 3], "AND") || IsKeyword(t[i + 3], "OR") ||
                    t[i + 3].Text == ")";
        if (!starts || !ends || !IsKeyword(like, "LIKE") || pattern.Type != FilterToken::String)
            continue;
        if (column.Type == FilterToken::Other ||
            (column.Type == FilterToken::Word &&
             (IsKeyword(column, "AND") || IsKeyword(column, "OR") || IsKeyword(column, "NOT"))))
            continue;
        std::string text = Unquote(pattern.Text);
        std::string prefix = text.substr(0, text.find_first_of(wildcards));
        // Parcel numbers begin with a digit; a prefix that does not narrows nothing worth it.
        if (prefix.empty() || prefix[0] < '0' || prefix[0] > '9' ||
            prefix.find_first_not_of("0123456789/") != std::string::npos)
            continue;
        std::string name =
            column.Type == FilterToken::Quoted ? Unquote(column.Text) : std::string(column.Text);
        if (!textColumn(name)) continue;
        // Digits and '/' end before '9' + 1, so raising the last byte gives the bound.
        std::string bound = prefix;
        ++bound.back();
        const size_t from = static_cast<size_t>(column.Text.data() - filter.data());
        const size_t to =
            static_cast<size_t>(pattern.Text.data() - filter.data()) + pattern.Text.size();
        out.append(filter.substr(copied, from - copied));
        out.append("(").append(column.Text).append(" >= '").append(prefix).append("' AND ");
        out.append(column.Text).append(" < '").append(bound).append("' AND ");
        out.append(filter.substr(from, to - from)).append(")");
        copied = to;
        i += 2;
    }
    out.append(filter.substr(copied));
    return out;
}

namespace {

// `sql` with each text literal and each plain whole number written in it replaced by a
// parameter ?1, ?2, ... in `text`, the values in `values`, in order. A bound value means
// what the literal meant (neither has an affinity), except where SQL reads the literal
// itself: "ORDER BY 2", a number with a decimal point, a blob X'..', and parameters already
// there. For those, and for anything the scanner does not follow, false (use `sql`).
bool ParameterizeLiterals(std::string_view sql, std::string& text,
                          std::vector<SqlLiteral>& values) {
    std::vector<FilterToken> t;
    if (!ScanFilter(sql, t)) return false;
    for (size_t i = 0; i < t.size(); ++i) {
        const FilterToken& k = t[i];
        if (k.Type == FilterToken::Other &&
            (k.Text == "." || k.Text == "?" || k.Text == ":" || k.Text == "@" || k.Text == ";"))
            return false;
        if (k.Type == FilterToken::Word &&
            (k.Text.front() == '$' || IsKeyword(k, "ORDER") || IsKeyword(k, "GROUP") ||
             IsKeyword(k, "LIMIT") || IsKeyword(k, "OFFSET") || IsKeyword(k, "HAVING") ||
             IsKeyword(k, "WINDOW") || IsKeyword(k, "OVER")))
            return false;
        if (k.Type == FilterToken::String && i > 0 && t[i - 1].Type == FilterToken::Word &&
            t[i - 1].Text.data() + t[i - 1].Text.size() == k.Text.data())
            return false; // X'00' and the like
    }
    text.clear();
    values.clear();
    values.reserve(8);
    size_t copied = 0;
    for (const FilterToken& k : t) {
        SqlLiteral v;
        if (k.Type == FilterToken::String) {
            v.Text = Unquote(k.Text);
        } else if (k.Type == FilterToken::Word && k.Text.size() <= 18 &&
                   k.Text.find_first_not_of("0123456789") == std::string_view::npos) {
            v.IsText = false;
            v.Number = std::stoll(std::string(k.Text));
        } else {
            continue;
        }
        const size_t from = static_cast<size_t>(k.Text.data() - sql.data());
        text.append(sql.substr(copied, from - copied));
        values.push_back(std::move(v));
        text += "?" + std::to_string(values.size());
        copied = from + k.Text.size();
        if (copied < sql.size() && IsWordChar(sql[copied])) text += ' ';
    }
    text.append(sql.substr(copied));
    return true;
}

} // namespace

std::string QuoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

bool IsoToDate(std::string_view s, DateValue& date) {
    int y, mo, d, h = 0, mi = 0;
    double sec = 0;
    int n = 0;
    std::string str(s);
    if (std::sscanf(str.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &n) != 3 || n != 10) return false;
    if (str.size() > 10) {
        char sep = str[10];
        if ((sep != 'T' && sep != ' ') ||
            std::sscanf(str.c_str() + 11, "%2d:%2d:%lf", &h, &mi, &sec) != 3)
            return false;
        if (h > 23 || mi > 59 || sec < 0 || sec >= 60) return false;
    }
    double days;
    if (!kv::TryEncodeDate(y, mo, d, days)) return false;
    double frac = (h * 3600 + mi * 60 + sec) / 86400.0;
    date.Days = days < 0 ? days - frac : days + frac;
    return true;
}

std::string DateToIso(DateValue date) {
    int y, mo, d;
    kv::DecodeDate(date.Days, y, mo, d);
    double frac = std::fabs(date.Days - std::trunc(date.Days));
    long secs = std::lround(frac * 86400);
    char buf[40];
    if (secs == 0 || secs >= 86400)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, mo, d);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02ld:%02ld:%02ld", y, mo, d, secs / 3600,
                      secs / 60 % 60, secs % 60);
    return buf;
}

std::string ValueToText(const Value& v) {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(long long i) const { return std::to_string(i); }
        std::string operator()(double d) const {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.15g", d); // parsing and listings use '.'
            return buf;
        }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(DateValue d) const { return DateToIso(d); }
        std::string operator()(const Blob& b) const {
            return "(" + std::to_string(b.size()) + " bytes)";
        }
    };
    return std::visit(Visitor{}, v);
}

// ---- recordsets ---------------------------------------------------------------

int Recordset::FieldIndex(std::string_view name) const {
    int n = FieldCount();
    for (int i = 0; i < n; ++i)
        if (Field(i).Name == name) return i;
    for (int i = 0; i < n; ++i)
        if (kv::SameText(Field(i).Name, name)) return i;
    return -1;
}

int Recordset::RequireField(std::string_view name) const {
    int i = FieldIndex(name);
    if (i < 0) throw kv::Error("field " + std::string(name) + " not found");
    return i;
}

int Recordset::GeometryFieldIndex() const {
    int n = FieldCount();
    for (int i = 0; i < n; ++i)
        if (Field(i).IsGeometry()) return i;
    return -1;
}

std::optional<Geometry> Recordset::GetGeometry(int index) const {
    const Value& v = GetValue(index);
    if (IsNull(v)) return std::nullopt;
    const Blob* b = std::get_if<Blob>(&v);
    if (!b) throw kv::Error("field " + Field(index).Name + " holds no geometry");
    return DecodeRowGeometry(*this, index, *b);
}

Geometry DecodeRowGeometry(const Recordset& rows, int index, const Blob& blob, int* srsId) {
    try {
        return DecodeGeometryBlob(blob, srsId);
    } catch (const kv::Error& e) {
        // One damaged row among many: the message says which, so it can be mended.
        const std::string place = rows.RowPlace(index);
        if (place.empty()) throw;
        throw kv::Error(place + ": " + e.what());
    }
}

std::string Recordset::RowPlace(int index) const {
    std::string place = TableOf(index);
    if (!place.empty()) place = "table " + place;
    const int key = KeyField();
    if (key >= 0 && !Eof() && !IsNull(GetValue(key)))
        place += (place.empty() ? "row " : ", row ") + ValueToText(GetValue(key));
    return place;
}

MemoryRecordset::MemoryRecordset(std::vector<FieldInfo> fields,
                                 std::vector<std::vector<Value>> rows)
    : FFields(std::move(fields)), FRows(std::move(rows)) {
    for (auto& r : FRows)
        if (r.size() != FFields.size()) throw kv::Error("row and field count differ");
}

const FieldInfo& MemoryRecordset::Field(int index) const {
    if (index < 0 || index >= FieldCount())
        throw kv::Error("field index " + std::to_string(index) + " out of range");
    return FFields[static_cast<size_t>(index)];
}

void MemoryRecordset::MoveNext() {
    if (Eof()) throw kv::Error("the recordset is at its end");
    ++FRow;
}

const Value& MemoryRecordset::GetValue(int index) const {
    if (Eof()) throw kv::Error("the recordset is at its end");
    Field(index);
    return FRows[FRow][static_cast<size_t>(index)];
}

// ---- statements ---------------------------------------------------------------

void SqliteStatementFree::operator()(sqlite3_stmt* stmt) const noexcept {
    sqlite3_finalize(stmt);
}

SqliteStatement PrepareStatement(sqlite3* db, std::string_view sql, const char** tail) {
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &st, tail);
    SqliteStatement owned(st); // SQLite may hand out a statement also when it fails
    if (rc != SQLITE_OK) SqlError(db, sql);
    return owned;
}

Statement::Statement(std::shared_ptr<Database> db, SqliteStatement stmt, std::string sql)
    : FDb(std::move(db)), FStmt(std::move(stmt)), FSql(std::move(sql)) {}

Statement::~Statement() = default;

void Statement::Check(int rc) {
    if (rc != SQLITE_OK) SqlError(FDb->Db, FSql);
}

Statement& Statement::Bind(int i, long long v) {
    Check(sqlite3_bind_int64(FStmt.get(), i, v));
    return *this;
}

Statement& Statement::Bind(int i, double v) {
    Check(sqlite3_bind_double(FStmt.get(), i, v));
    return *this;
}

Statement& Statement::Bind(int i, std::string_view v) {
    Check(
        sqlite3_bind_text(FStmt.get(), i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::Bind(int i, const Blob& v) {
    Check(
        sqlite3_bind_blob(FStmt.get(), i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::BindNull(int i) {
    Check(sqlite3_bind_null(FStmt.get(), i));
    return *this;
}

void Statement::Run() {
    if (!sqlite3_stmt_readonly(FStmt.get())) FDb->EndOwnRead();
    int rc;
    while ((rc = sqlite3_step(FStmt.get())) == SQLITE_ROW) {
    }
    sqlite3_reset(FStmt.get());
    sqlite3_clear_bindings(FStmt.get());
    if (rc != SQLITE_DONE) SqlError(FDb->Db, FSql);
}

// ---- connections --------------------------------------------------------------

Connection::Connection(std::string path, std::string type)
    : FPath(std::move(path)), FType(std::move(type)), FDialect(LikeDialectOf(FType)) {}

Connection::~Connection() = default;

std::string Connection::QuoteName(std::string_view name) const {
    return QuoteIdentifier(name);
}

GpkgConnection::GpkgConnection(std::string path, std::string type)
    : Connection(std::move(path), std::move(type)), FDb(std::make_shared<Database>()) {}

GpkgConnection::~GpkgConnection() {
    // Recordsets still held keep the handle; what waits in the cache goes now, and
    // statements of those recordsets are finalized when they go, not kept.
    FDb->Closed = true;
    FDb->Cached.clear();
}

sqlite3* GpkgConnection::Handle() const {
    return FDb->Db;
}

namespace {

void Configure(sqlite3* db, LikeDialect dialect) {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    RegisterSpatialFunctions(db);
    if (dialect == LikeDialect::Desktop) {
        for (int args : {2, 3})
            sqlite3_create_function(db, "like", args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                    DesktopLikeFunction, nullptr, nullptr);
    }
}

} // namespace

std::unique_ptr<Connection> Connection::Open(const std::string& path, const std::string& type,
                                             bool readOnly) {
    std::unique_ptr<GpkgConnection> c(new GpkgConnection(path, type));
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (sqlite3_open_v2(path.c_str(), &c->FDb->Db, flags, nullptr) != SQLITE_OK) {
        std::string msg = c->FDb->Db ? sqlite3_errmsg(c->FDb->Db) : "out of memory";
        throw kv::Error("cannot open warehouse " + path + ": " + msg);
    }
    Configure(c->FDb->Db, c->FDialect);
    bool gpkg = false;
    try {
        Query q(c->FDb->Db,
                "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'gpkg_contents'");
        gpkg = q.Next();
    } catch (const kv::Error&) {
        throw kv::Error("cannot open warehouse " + path + ": " + sqlite3_errmsg(c->FDb->Db));
    }
    if (!gpkg) throw kv::Error(path + " is not a GeoPackage (it has no gpkg_contents table)");
    return c;
}

std::unique_ptr<Connection> Connection::Create(const std::string& path, const std::string& type) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::unique_ptr<GpkgConnection> c(new GpkgConnection(path, type));
    if (sqlite3_open_v2(path.c_str(), &c->FDb->Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        std::string msg = c->FDb->Db ? sqlite3_errmsg(c->FDb->Db) : "out of memory";
        throw kv::Error("cannot create warehouse " + path + ": " + msg);
    }
    Configure(c->FDb->Db, c->FDialect);
    c->Execute(kGpkgSchema);
    c->EnsureSrs(4326);
    return c;
}

void GpkgConnection::Execute(std::string_view sql) {
    FDb->EndOwnRead();
    std::string s(sql);
    char* err = nullptr;
    if (sqlite3_exec(FDb->Db, s.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(FDb->Db);
        sqlite3_free(err);
        throw kv::Error(msg + " (SQL: " + s + ")");
    }
    FGeometryColumnsStale = true;
}

Statement GpkgConnection::Prepare(std::string_view sql) {
    FDb->EndOwnRead();
    SqliteStatement st = PrepareStatement(FDb->Db, sql);
    FGeometryColumnsStale = true;
    return Statement(FDb, std::move(st), std::string(sql));
}

void GpkgConnection::LoadGeometryColumns() {
    FDb->BeforeRead();
    FGeometryColumns.clear();
    Query q(FDb->Db, "SELECT g.table_name, g.column_name, g.geometry_type_name, g.srs_id, "
                     "e.definition FROM gpkg_geometry_columns g LEFT JOIN gpkg_extensions e "
                     "ON e.table_name = g.table_name AND e.column_name = g.column_name "
                     "AND e.extension_name = 'kv_host_geometry'");
    while (q.Next()) {
        GeometryColumn c;
        c.Table = q.Text(0);
        c.Column = q.Text(1);
        c.HostType = HostTypeOfGpkgName(q.Text(2));
        c.SrsId = static_cast<int>(q.Int(3));
        // Our extension's definition may name the host type the column stands for.
        std::string def = q.Text(4);
        auto at = def.find("type=");
        if (at != std::string::npos) c.HostType = std::atoi(def.c_str() + at + 5);
        std::string key = GeometryColumnKey(c.Table, c.Column);
        FGeometryColumns.emplace(std::move(key), std::move(c));
    }
    FGeometryColumnsStale = false;
}

const GpkgConnection::GeometryColumn* GpkgConnection::FindGeometryColumn(std::string_view table,
                                                                         std::string_view column) {
    if (FGeometryColumnsStale) LoadGeometryColumns();
    auto it = FGeometryColumns.find(GeometryColumnKey(table, column));
    return it == FGeometryColumns.end() ? nullptr : &it->second;
}

std::string GpkgConnection::GeometryColumnKey(std::string_view table, std::string_view column) {
    return kv::UpperCase(table) + '\n' + kv::UpperCase(column);
}

void GpkgConnection::CheckCache() {
    // The pager's data version changes with every commit of another connection (schema
    // changes included) and with this connection's own commits; it is read without a
    // statement, so a cache hit costs no lock on the file. Own changes inside a transaction
    // show in the count of changed rows, own schema changes in the stale flag.
    unsigned int data = 0;
    if (sqlite3_file_control(FDb->Db, "main", SQLITE_FCNTL_DATA_VERSION, &data) != SQLITE_OK)
        FGeometryColumnsStale = true;
    long long changes = sqlite3_total_changes64(FDb->Db);
    if (data == FDataVersion && changes == FChanges && !FGeometryColumnsStale) return;
    FStoredNames.clear();
    FTables.clear();
    FRangeSafe.clear();
    FDb->Cached.clear();
    FGeometryColumnsStale = true;
    FDataVersion = data;
    FChanges = changes;
}

std::string GpkgConnection::StoredTableName(std::string_view name) {
    CheckCache();
    std::string key = kv::UpperCase(name);
    auto it = FStoredNames.find(key);
    if (it == FStoredNames.end()) {
        FDb->BeforeRead();
        Query q(FDb->Db, "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                         "AND name = ?1 COLLATE NOCASE");
        q.Bind(1, name);
        it = FStoredNames.emplace(key, q.Next() ? q.Text(0) : std::string()).first;
    }
    if (it->second.empty()) throw kv::Error("table " + std::string(name) + " not found");
    return it->second;
}

namespace {

// True when a range on `column` of `table` keeps the rows whose text starts with a prefix
// of digits and '/': text affinity (numbers are stored as text) and a collation of
// SQLite's own, which all order such prefixes bytewise.
bool RangeSafeColumn(sqlite3* db, const std::string& table, std::string_view column) {
    const char* type = nullptr;
    const char* collation = nullptr;
    if (sqlite3_table_column_metadata(db, "main", table.c_str(), std::string(column).c_str(), &type,
                                      &collation, nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    std::string decl = kv::UpperCase(type ? type : "");
    bool text = decl.find("INT") == std::string::npos &&
                (decl.find("CHAR") != std::string::npos || decl.find("CLOB") != std::string::npos ||
                 decl.find("TEXT") != std::string::npos);
    return text && collation &&
           (kv::SameText(collation, "BINARY") || kv::SameText(collation, "NOCASE") ||
            kv::SameText(collation, "RTRIM"));
}

} // namespace

std::unique_ptr<Recordset> GpkgConnection::OpenRecordset(std::string_view sql) {
    return OpenQuery(sql, sql, {});
}

std::unique_ptr<Recordset> GpkgConnection::OpenQuery(std::string_view sql, std::string_view text,
                                                     const std::vector<SqlLiteral>& values) {
    CheckCache(); // cached statements carry field metadata that may have changed
    SqliteStatement owned;
    std::vector<FieldInfo> fields;
    bool cached = false;
    if (auto hit = FDb->Take(text)) {
        owned = std::move(hit->Stmt);
        fields = std::move(hit->Fields);
        cached = true;
    } else {
        const char* tail = nullptr;
        owned = PrepareStatement(FDb->Db, text, &tail);
        if (!owned)
            throw kv::Error("the SQL text holds no statement (SQL: " + std::string(sql) + ")");
        // One statement per recordset: a second one would run unseen.
        if (tail && !kv::Trim(std::string_view(tail, text.data() + text.size() - tail)).empty() &&
            kv::Trim(std::string_view(tail, text.data() + text.size() - tail)) != ";")
            throw kv::Error("only one SQL statement is allowed (SQL: " + std::string(sql) + ")");
    }
    sqlite3_stmt* st = owned.get();
    for (size_t i = 0; i < values.size(); ++i) {
        const SqlLiteral& v = values[i];
        const int at = static_cast<int>(i) + 1;
        const int rc = v.IsText
                           ? sqlite3_bind_text(st, at, v.Text.data(),
                                               static_cast<int>(v.Text.size()), SQLITE_TRANSIENT)
                           : sqlite3_bind_int64(st, at, v.Number);
        if (rc != SQLITE_OK) SqlError(FDb->Db, sql);
    }
    if (cached)
        return std::make_unique<SqlRecordset>(FDb, std::move(owned), std::string(sql),
                                              std::move(fields), false, std::string(text));
    bool readOnly = sqlite3_stmt_readonly(st);
    // A writing statement runs when it is opened; one without columns may be the caller's
    // own BEGIN, COMMIT or SAVEPOINT (SQLite counts those as reading).
    if (!readOnly || sqlite3_column_count(st) == 0) FDb->EndOwnRead();
    int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) {
        FieldInfo f;
        f.Name = sqlite3_column_name(st, i);
        const char* table = sqlite3_column_table_name(st, i);
        const char* origin = sqlite3_column_origin_name(st, i);
        const GeometryColumn* g = table && origin ? FindGeometryColumn(table, origin) : nullptr;
        if (g) {
            f = GeometryField(f.Name, g->HostType, g->SrsId);
        } else {
            const char* decl = sqlite3_column_decltype(st, i);
            f.Type = decl ? FieldTypeOfDecl(decl) : 0;
        }
        fields.push_back(std::move(f));
    }
    // Rows are read on demand only when nothing needs the first row now.
    bool eager =
        !readOnly || fields.empty() ||
        std::any_of(fields.begin(), fields.end(), [](const FieldInfo& f) { return f.Type == 0; });
    // Only what reads and knows its fields without a row is kept for the next query.
    auto rs =
        std::make_unique<SqlRecordset>(FDb, std::move(owned), std::string(sql), std::move(fields),
                                       eager, eager ? std::string() : std::string(text));
    if (!readOnly) FGeometryColumnsStale = true;
    return rs;
}

std::unique_ptr<Recordset> GpkgConnection::OpenTable(std::string_view table,
                                                     std::string_view filter) {
    // Only the stored spelling of the name is needed here, not the whole table definition.
    const std::string stored = StoredTableName(table);
    std::string sql = "SELECT * FROM " + QuoteIdentifier(stored);
    if (std::all_of(filter.begin(), filter.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= ' '; }))
        return OpenRecordset(sql);
    sql += " WHERE " + WithPrefixRanges(filter, FDialect, [&](std::string_view column) {
               std::string key = stored + '\n' + std::string(column);
               auto it = FRangeSafe.find(key);
               if (it == FRangeSafe.end())
                   it = FRangeSafe.emplace(std::move(key), RangeSafeColumn(FDb->Db, stored, column))
                            .first;
               return it->second;
           });
    // Searches differ in their values only: with parameters in their place, the next search
    // finds the statement of the last one prepared.
    std::vector<SqlLiteral> values;
    std::string text;
    if (!ParameterizeLiterals(sql, text, values)) return OpenRecordset(sql);
    return OpenQuery(sql, text, values);
}

std::vector<std::string> GpkgConnection::TableNames() {
    FDb->BeforeRead();
    std::vector<std::string> names;
    Query q(FDb->Db,
            "SELECT table_name FROM gpkg_contents WHERE data_type IN ('features', 'attributes') "
            "AND table_name IN (SELECT name FROM sqlite_master WHERE type IN ('table', 'view')) "
            "ORDER BY rowid");
    while (q.Next()) names.push_back(q.Text(0));
    // Plain tables that nobody registered are tables of the warehouse too.
    Query rest(FDb->Db, "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                        "AND substr(name, 1, 5) <> 'gpkg_' AND substr(name, 1, 6) <> 'rtree_' "
                        "AND substr(name, 1, 7) <> 'sqlite_' "
                        "AND name NOT IN (SELECT table_name FROM gpkg_contents) ORDER BY name");
    while (rest.Next()) names.push_back(rest.Text(0));
    return names;
}

bool GpkgConnection::HasTable(std::string_view name) {
    try {
        StoredTableName(name);
        return true;
    } catch (const kv::Error&) {
        return false;
    }
}

std::shared_ptr<const TableInfo> GpkgConnection::TableDefinition(std::string_view name) {
    std::string stored = StoredTableName(name);
    auto cached = FTables.find(stored);
    if (cached != FTables.end()) return cached->second;
    FDb->BeforeRead();
    auto made = std::make_shared<TableInfo>();
    TableInfo& t = *made;
    t.Name = std::move(stored);
    {
        Query q(FDb->Db, "SELECT description, srs_id FROM gpkg_contents WHERE table_name = ?1 "
                         "COLLATE NOCASE");
        q.Bind(1, t.Name);
        if (q.Next()) {
            t.Description = q.Text(0);
            t.SrsId = static_cast<int>(q.Int(1));
        }
    }
    Query q(FDb->Db, "SELECT name, type FROM pragma_table_info(?1)");
    q.Bind(1, t.Name);
    while (q.Next()) {
        std::string field = q.Text(0);
        if (const GeometryColumn* g = FindGeometryColumn(t.Name, field)) {
            t.Fields.push_back(GeometryField(field, g->HostType, g->SrsId));
            if (t.PrimaryGeometryField.empty()) {
                t.PrimaryGeometryField = field;
                t.GeometryType = g->HostType;
                t.SrsId = g->SrsId;
                t.IsFeatureClass = true;
            }
        } else {
            FieldInfo f;
            f.Name = field;
            f.Type = FieldTypeOfDecl(q.Text(1));
            if (f.Type == 0) f.Type = ftText;
            t.Fields.push_back(std::move(f));
        }
    }
    FTables.emplace(t.Name, made);
    return made;
}

void GpkgConnection::Begin() {
    Execute("BEGIN");
}
void GpkgConnection::Commit() {
    Execute("COMMIT");
}
void GpkgConnection::Rollback() {
    Execute("ROLLBACK");
}

void GpkgConnection::EnsureSrs(int srsId) {
    if (srsId <= 0) return;
    FDb->EndOwnRead(); // it may write
    {
        Query q(FDb->Db, "SELECT 1 FROM gpkg_spatial_ref_sys WHERE srs_id = ?1");
        q.Bind(1, static_cast<long long>(srsId));
        if (q.Next()) return;
    }
    Query ins(FDb->Db, "INSERT INTO gpkg_spatial_ref_sys (srs_name, srs_id, organization, "
                       "organization_coordsys_id, definition, description) "
                       "VALUES (?1, ?2, 'EPSG', ?2, ?3, ?1)");
    ins.Bind(1, CoordinateSystemName(srsId))
        .Bind(2, static_cast<long long>(srsId))
        .Bind(3, CoordinateSystemWkt(srsId));
    ins.Next();
}

namespace {

std::string ColumnList(const std::vector<ColumnDef>& columns) {
    std::string s;
    for (auto& c : columns) s += ", " + QuoteIdentifier(c.Name) + " " + c.SqlType;
    return s;
}

// Runs `body` inside a savepoint, so that a failing step leaves nothing half made.
template <class F> void Atomically(Connection& c, F body) {
    c.Execute("SAVEPOINT kv_create");
    try {
        body();
    } catch (...) {
        c.Execute("ROLLBACK TO kv_create; RELEASE kv_create");
        throw;
    }
    c.Execute("RELEASE kv_create");
}

} // namespace

void GpkgConnection::CreateFeatureTable(const std::string& name, const std::string& geometryColumn,
                                        int hostType, int srsId,
                                        const std::vector<ColumnDef>& columns,
                                        const std::string& description, const std::string& gpkgType,
                                        bool hostShapes) {
    std::string typeName = gpkgType.empty() ? GpkgNameOfHostType(hostType) : gpkgType;
    Atomically(*this, [&] {
        EnsureSrs(srsId);
        Execute("CREATE TABLE " + QuoteIdentifier(name) +
                " (fid INTEGER PRIMARY KEY AUTOINCREMENT, " + QuoteIdentifier(geometryColumn) +
                " " + typeName + ColumnList(columns) + ")");
        Query c(FDb->Db, "INSERT INTO gpkg_contents (table_name, data_type, identifier, "
                         "description, srs_id) VALUES (?1, 'features', ?1, ?2, ?3)");
        c.Bind(1, name).Bind(2, description).Bind(3, static_cast<long long>(srsId));
        c.Next();
        Query g(FDb->Db, "INSERT INTO gpkg_geometry_columns VALUES (?1, ?2, ?3, ?4, 0, 0)");
        g.Bind(1, name)
            .Bind(2, geometryColumn)
            .Bind(3, typeName)
            .Bind(4, static_cast<long long>(srsId));
        g.Next();
        if (hostShapes || hostType == gtGraphicsText) {
            Query e(FDb->Db, "INSERT INTO gpkg_extensions VALUES (?1, ?2, 'kv_host_geometry', ?3, "
                             "'read-write')");
            e.Bind(1, name)
                .Bind(2, geometryColumn)
                .Bind(3, "Host-only shapes (rectangle, oriented point, text point) in extended "
                         "GeoPackage blobs with the code KVHG; type=" +
                             std::to_string(hostType));
            e.Next();
        }
        CreateSpatialIndex(*this, name, geometryColumn);
    });
    FGeometryColumnsStale = true;
}

void GpkgConnection::CreateAttributeTable(const std::string& name,
                                          const std::vector<ColumnDef>& columns,
                                          const std::string& description) {
    Atomically(*this, [&] {
        Execute("CREATE TABLE " + QuoteIdentifier(name) +
                " (fid INTEGER PRIMARY KEY AUTOINCREMENT" + ColumnList(columns) + ")");
        Query c(FDb->Db, "INSERT INTO gpkg_contents (table_name, data_type, identifier, "
                         "description) VALUES (?1, 'attributes', ?1, ?2)");
        c.Bind(1, name).Bind(2, description);
        c.Next();
    });
}

void GpkgConnection::UpdateExtent(const std::string& table) {
    TableInfo t = Table(table);
    if (t.PrimaryGeometryField.empty()) return;
    FDb->BeforeRead();
    Rect r;
    Query q(FDb->Db, "SELECT " + QuoteIdentifier(t.PrimaryGeometryField) + " FROM " +
                         QuoteIdentifier(t.Name));
    while (q.Next()) {
        const void* p = sqlite3_column_blob(q.Raw(), 0);
        if (p)
            r.Widen(BlobEnvelope(static_cast<const std::uint8_t*>(p),
                                 static_cast<size_t>(sqlite3_column_bytes(q.Raw(), 0))));
    }
    if (!r.Valid) return;
    FDb->EndOwnRead();
    Query u(FDb->Db, "UPDATE gpkg_contents SET min_x = ?2, min_y = ?3, max_x = ?4, max_y = ?5, "
                     "last_change = strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE table_name = ?1");
    u.Bind(1, t.Name).Bind(2, r.MinX).Bind(3, r.MinY).Bind(4, r.MaxX).Bind(5, r.MaxY);
    u.Next();
}

Rect GpkgConnection::StoredExtent(const std::string& table) {
    FDb->BeforeRead();
    Query q(FDb->Db, "SELECT min_x, min_y, max_x, max_y FROM gpkg_contents "
                     "WHERE table_name = ?1 AND min_x IS NOT NULL");
    q.Bind(1, table);
    Rect r;
    if (q.Next()) {
        r.Widen(sqlite3_column_double(q.Raw(), 0), sqlite3_column_double(q.Raw(), 1));
        r.Widen(sqlite3_column_double(q.Raw(), 2), sqlite3_column_double(q.Raw(), 3));
    }
    return r;
}

void GpkgConnection::ForEachGeometry(const std::string& table, const std::string& geometryField,
                                     const std::string& textField, const Rect& box,
                                     const GeometryRow& row) {
    std::string sql = "SELECT " + QuoteIdentifier(geometryField) +
                      (textField.empty() ? "" : ", " + QuoteIdentifier(textField)) + " FROM " +
                      QuoteIdentifier(table);
    // Through the R-tree only the rows whose envelope may meet the box are read.
    if (box.Valid) {
        const std::string inside = SpatialCondition(*this, table, box);
        if (!inside.empty()) sql += " WHERE " + inside;
    }
    // A plain statement: blobs are looked at in place, without copies.
    FDb->BeforeRead();
    Query q(FDb->Db, sql);
    while (q.Next()) {
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(q.Raw(), 0));
        if (!p) continue;
        size_t n = static_cast<size_t>(sqlite3_column_bytes(q.Raw(), 0));
        if (box.Valid) {
            try {
                if (!BlobEnvelope(p, n).Intersects(box)) continue;
            } catch (const kv::Error&) {
                // A damaged blob is the caller's to judge: it decodes it and fails there.
            }
        }
        std::string_view text;
        if (!textField.empty()) {
            const unsigned char* t = sqlite3_column_text(q.Raw(), 1);
            if (t)
                text = std::string_view(reinterpret_cast<const char*>(t),
                                        static_cast<size_t>(sqlite3_column_bytes(q.Raw(), 1)));
        }
        row(p, n, text);
    }
}

} // namespace sim
