#include "simhost/data/PgWarehouse.h"

#include "platform/base/Error.h"
#include "platform/base/Text.h"
#include "simhost/data/WorkspaceFile.h"

#include <libpq-fe.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace sim {

namespace {

// Type ids of PostgreSQL's built-in types (fixed by the server's catalogue).
enum : Oid {
    oidBool = 16,
    oidBytea = 17,
    oidInt8 = 20,
    oidInt2 = 21,
    oidInt4 = 23,
    oidText = 25,
    oidFloat4 = 700,
    oidFloat8 = 701,
    oidBpchar = 1042,
    oidVarchar = 1043,
    oidDate = 1082,
    oidTimestamp = 1114,
    oidTimestampTz = 1184,
    oidNumeric = 1700
};

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

struct ConnDeleter {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using Conn = std::unique_ptr<PGconn, ConnDeleter>;

bool IsPlainName(std::string_view n) {
    if (n.empty() || std::isdigit(static_cast<unsigned char>(n[0]))) return false;
    for (char ch : n)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_')) return false;
    return true;
}

// The name the server stores for a name written without quotes.
std::string StoredName(std::string_view n) {
    return IsPlainName(n) ? kv::LowerCase(n) : std::string(n);
}

// The name shown for a stored one: what the server folded is shown in upper case.
std::string ShownName(std::string_view n) {
    // The feature id column keeps the spelling every GeoPackage gives it.
    if (n == "fid") return "fid";
    return IsPlainName(n) && kv::LowerCase(n) == n ? kv::UpperCase(n) : std::string(n);
}

// "KAT.AZ" -> ("KAT", "AZ"); "AZ" -> ("", "AZ").
std::pair<std::string, std::string> SplitOwner(std::string_view name) {
    auto dot = name.find('.');
    if (dot == std::string_view::npos) return {"", std::string(name)};
    return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

std::string Literal(std::string_view s) {
    std::string out = "'";
    for (char ch : s) {
        if (ch == '\'') out += '\'';
        out += ch;
    }
    return out + "'";
}

// ---- WKB: PostGIS speaks extended WKB (flag bits, SRID in the top header), the
// host's codec ISO WKB (thousands for Z and M). The body is the same in both.

class WkbRewriter {
public:
    WkbRewriter(const std::uint8_t* p, size_t n) : FP(p), FEnd(p + n) {}
    // One geometry from extended to ISO WKB; `srid` gets the top header's SRID.
    void ToIso(Blob& out, int* srid) { Geometry(out, true, srid, 0, 0); }
    // One geometry from ISO to extended WKB, the SRID in the top header.
    void ToExtended(Blob& out, int srid) { Geometry(out, false, nullptr, srid, 0); }
    bool AtEnd() const { return FP == FEnd; }

private:
    void Need(size_t n) const {
        if (static_cast<size_t>(FEnd - FP) < n)
            throw kv::Error("geometry from the server is damaged (WKB too short)");
    }
    std::uint32_t U32(bool little) {
        Need(4);
        std::uint32_t v = little ? (FP[0] | FP[1] << 8 | FP[2] << 16 | std::uint32_t(FP[3]) << 24)
                                 : (std::uint32_t(FP[0]) << 24 | FP[1] << 16 | FP[2] << 8 | FP[3]);
        FP += 4;
        return v;
    }
    static void Put(Blob& out, std::uint32_t v, bool little) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(little ? v >> (8 * i) : v >> (8 * (3 - i))));
    }
    void Copy(Blob& out, size_t n) {
        Need(n);
        out.insert(out.end(), FP, FP + n);
        FP += n;
    }
    void Geometry(Blob& out, bool toIso, int* srid, int outSrid, int depth) {
        if (depth > 64) throw kv::Error("geometry from the server is nested too deeply");
        Need(1);
        bool little = *FP == 1;
        out.push_back(*FP++);
        std::uint32_t t = U32(little);
        std::uint32_t base;
        bool z, m;
        if (toIso) {
            z = t & 0x80000000u;
            m = t & 0x40000000u;
            if (t & 0x20000000u) {
                std::uint32_t s = U32(little);
                if (srid && depth == 0) *srid = static_cast<int>(s);
            }
            base = t & 0x0FFFFFFFu;
            Put(out, base + (z ? 1000 : 0) + (m ? 2000 : 0), little);
        } else {
            base = t % 1000;
            z = (t / 1000) & 1;
            m = (t / 1000) & 2;
            if (base > 17 || t >= 4000)
                throw kv::Error("this geometry kind cannot be stored in a PostGIS column");
            std::uint32_t e = base | (z ? 0x80000000u : 0) | (m ? 0x40000000u : 0);
            if (depth == 0 && outSrid > 0) e |= 0x20000000u;
            Put(out, e, little);
            if (depth == 0 && outSrid > 0) Put(out, static_cast<std::uint32_t>(outSrid), little);
        }
        const size_t point = 8 * (2 + (z ? 1 : 0) + (m ? 1 : 0));
        auto counted = [&](size_t each) {
            std::uint32_t n = U32(little);
            Put(out, n, little);
            Need(static_cast<size_t>(n) * each);
            Copy(out, static_cast<size_t>(n) * each);
        };
        switch (base) {
        case 1: Copy(out, point); break;
        case 2:
        case 8: counted(point); break; // linestring, circular string
        case 3:
        case 17: { // polygon, triangle
            std::uint32_t rings = U32(little);
            Put(out, rings, little);
            for (std::uint32_t r = 0; r < rings; ++r) counted(point);
            break;
        }
        case 4:
        case 5:
        case 6:
        case 7:
        case 9:
        case 10:
        case 11:
        case 12:
        case 15:
        case 16: {
            std::uint32_t n = U32(little);
            Put(out, n, little);
            for (std::uint32_t i = 0; i < n; ++i) Geometry(out, toIso, srid, outSrid, depth + 1);
            break;
        }
        default:
            throw kv::Error("geometry from the server has an unknown WKB type " +
                            std::to_string(base));
        }
    }
    const std::uint8_t* FP;
    const std::uint8_t* FEnd;
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

Blob FromHex(std::string_view s) {
    if (s.size() % 2) throw kv::Error("value from the server is damaged (odd hex length)");
    Blob b(s.size() / 2);
    for (size_t i = 0; i < b.size(); ++i) {
        int hi = HexDigit(s[2 * i]), lo = HexDigit(s[2 * i + 1]);
        if (hi < 0 || lo < 0) throw kv::Error("value from the server is damaged (not hex)");
        b[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return b;
}

void AppendHex(std::string& out, const std::uint8_t* p, size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
}

// A PostGIS value (hex extended WKB) as the host's geometry blob.
Blob GeometryBlobOfHexEwkb(std::string_view hex, int columnSrid) {
    Blob ewkb = FromHex(hex);
    Blob iso;
    int srid = columnSrid;
    WkbRewriter w(ewkb.data(), ewkb.size());
    w.ToIso(iso, &srid);
    return EncodeGeometryBlob(DecodeWkb(iso.data(), iso.size(), false), srid);
}

// The host-only shapes on a server. A PostGIS column holds standard shapes only, and
// other GIS tools read the same tables, so the geometry column gets the nearest standard
// shape (a rectangle its corner polygon, an oriented or text point its origin; boundaries
// and collections member by member): it is what those tools draw, select and index, and
// its extent is the exact shape's. The exact shape travels beside it, as the host's own
// geometry blob, in a bytea column "<geometry column>_kv_host_shape" (marked by its
// comment), filled only for rows whose shape is host-only. The warehouse hides that column
// from field lists and metadata and, wherever a read brings both columns, answers with the
// exact shape. Keeping the exact shape in a column of its own (rather than in a table of
// its own, or a private encoding in the geometry column) keeps it in the row it belongs
// to: COPY, updates and deletes by plain SQL carry it along, and SELECT * reads it at no
// extra cost.
Geometry StandardShape(const Geometry& g) {
    switch (g.Type) {
    case GeometryType::Rectangle: return MakePolygon(RectangleCorners(g));
    case GeometryType::OrientedPoint:
    case GeometryType::TextPoint: return MakePoint(g.Origin.X, g.Origin.Y, g.Origin.Z);
    default: {
        if (!NeedsHostExtension(g)) return g;
        Geometry out = g;
        for (Geometry& m : out.Members) m = StandardShape(m);
        return out;
    }
    }
}

constexpr char kHostShapeComment[] = "kv_host_shape of=";
constexpr char kHostShapeSuffix[] = "_kv_host_shape";

// A host geometry as hex extended WKB with its SRID, for COPY: its standard shape.
std::string HexEwkbOfGeometry(const Geometry& g, int srid) {
    Blob iso = NeedsHostExtension(g) ? EncodeWkb(StandardShape(g)) : EncodeWkb(g), ewkb;
    WkbRewriter w(iso.data(), iso.size());
    w.ToExtended(ewkb, srid);
    std::string out;
    out.reserve(ewkb.size() * 2);
    AppendHex(out, ewkb.data(), ewkb.size());
    return out;
}

int FieldTypeOfOid(Oid oid, Oid geometryOid) {
    switch (oid) {
    case oidBool: return ftBoolean;
    case oidInt2: return ftInteger;
    case oidInt4:
    case oidInt8: return ftLong;
    case oidFloat4: return ftSingle;
    case oidFloat8:
    case oidNumeric: return ftDouble;
    case oidDate:
    case oidTimestamp:
    case oidTimestampTz: return ftDate;
    case oidBytea: return ftLongBinary;
    default: return oid == geometryOid && geometryOid ? ftSpatial : ftText;
    }
}

// The server type for a GeoPackage column type.
std::string ServerTypeOf(std::string_view sqlType) {
    std::string d = kv::UpperCase(kv::Trim(sqlType.substr(0, sqlType.find('('))));
    if (d == "BOOLEAN" || d == "BOOL" || d == "BIT") return "boolean";
    if (d == "TINYINT" || d == "SMALLINT") return "smallint";
    if (d == "INT" || d == "INTEGER" || d == "MEDIUMINT" || d == "BIGINT") return "bigint";
    if (d == "FLOAT") return "real";
    if (d == "DOUBLE" || d == "REAL" || d == "NUMERIC" || d == "DECIMAL") return "double precision";
    if (d == "DATE") return "date";
    if (d == "DATETIME") return "timestamp";
    if (d == "BLOB") return "bytea";
    return "text";
}

int HostTypeOfPostgisName(std::string_view name) {
    std::string n = kv::UpperCase(name);
    if (n == "POINT" || n == "MULTIPOINT") return gtPoint;
    if (n == "LINESTRING" || n == "MULTILINESTRING" || n == "CIRCULARSTRING" ||
        n == "COMPOUNDCURVE" || n == "MULTICURVE")
        return gtLinear;
    if (n == "POLYGON" || n == "MULTIPOLYGON" || n == "CURVEPOLYGON" || n == "MULTISURFACE")
        return gtAreal;
    return gtAnySpatial;
}

constexpr char kHostTypeComment[] = "kv_host_geometry type=";
constexpr char kSridComment[] = " srid=";

class PgConnection;

// A whole result of the server, converted field by field as the fields of a row are asked
// for (a search that wants the geometry converts no other field). Each field reads the
// result's column `Columns[i]`; a geometry field whose exact host shape came along reads
// that from column `Exact[i]` (else -1) when the row has one.
class PgRecordset : public Recordset {
public:
    // Exact shapes fetched apart, by the fid in result column `Key`.
    struct ExactByKey {
        int Key = -1;
        std::map<long long, Blob> Shapes;
    };
    PgRecordset(Result result, std::vector<FieldInfo> fields, std::vector<int> columns,
                std::vector<int> exact, std::vector<ExactByKey> byKey)
        : FResult(std::move(result)), FFields(std::move(fields)), FColumns(std::move(columns)),
          FExact(std::move(exact)), FByKey(std::move(byKey)), FRows(PQntuples(FResult.get())),
          FValues(FFields.size()), FRead(FFields.size(), false) {}
    int FieldCount() const override { return static_cast<int>(FFields.size()); }
    const FieldInfo& Field(int index) const override {
        if (index < 0 || index >= FieldCount())
            throw kv::Error("field index " + std::to_string(index) + " out of range");
        return FFields[static_cast<size_t>(index)];
    }
    bool Eof() const override { return FRow >= FRows; }
    void MoveNext() override {
        if (Eof()) throw kv::Error("the recordset is at its end");
        if (++FRow < FRows) FRead.assign(FFields.size(), false);
    }
    // Converted when first asked for in a row, and kept until the next row.
    const Value& GetValue(int index) const override {
        if (Eof()) throw kv::Error("the recordset is at its end");
        Field(index);
        const auto i = static_cast<size_t>(index);
        if (!FRead[i]) {
            FValues[i] = Read(i);
            FRead[i] = true;
        }
        return FValues[i];
    }

private:
    Value Read(size_t i) const {
        PGresult* r = FResult.get();
        const int c = FColumns[i];
        if (FExact[i] >= 0 && !PQgetisnull(r, FRow, FExact[i]))
            return Convert(PQgetvalue(r, FRow, FExact[i]), oidBytea, FieldInfo{});
        if (const ExactByKey& k = FByKey[i]; k.Key >= 0 && !PQgetisnull(r, FRow, k.Key)) {
            auto it = k.Shapes.find(std::atoll(PQgetvalue(r, FRow, k.Key)));
            if (it != k.Shapes.end()) return it->second;
        }
        if (PQgetisnull(r, FRow, c)) return std::monostate{};
        std::string_view s(PQgetvalue(r, FRow, c), static_cast<size_t>(PQgetlength(r, FRow, c)));
        return Convert(s, PQftype(r, c), FFields[i]);
    }
    Value Convert(std::string_view s, Oid oid, const FieldInfo& f) const {
        if (f.IsGeometry()) return GeometryBlobOfHexEwkb(s, f.SrsId);
        switch (oid) {
        case oidBool: return static_cast<long long>(s == "t" ? 1 : 0);
        case oidInt2:
        case oidInt4:
        case oidInt8: {
            long long v = 0;
            std::from_chars(s.data(), s.data() + s.size(), v);
            return v;
        }
        case oidFloat4:
        case oidFloat8:
        case oidNumeric: {
            if (s == "NaN") return std::nan("");
            if (s == "Infinity") return HUGE_VAL;
            if (s == "-Infinity") return -HUGE_VAL;
            double v = 0;
            std::from_chars(s.data(), s.data() + s.size(), v);
            return v;
        }
        case oidDate:
        case oidTimestamp:
        case oidTimestampTz: {
            DateValue d;
            if (IsoToDate(s.substr(0, 19), d)) return d;
            return std::string(s);
        }
        case oidBytea:
            if (s.substr(0, 2) == "\\x") return FromHex(s.substr(2));
            return Blob(s.begin(), s.end());
        default: return std::string(s);
        }
    }
    Result FResult;
    std::vector<FieldInfo> FFields;
    std::vector<int> FColumns, FExact;
    std::vector<ExactByKey> FByKey;
    int FRows;
    int FRow = 0;
    mutable std::vector<Value> FValues; // the current row's, those read so far
    mutable std::vector<bool> FRead;    // which of FValues belong to the current row
};

class PgConnection final : public Connection {
public:
    PgConnection(std::string server, std::string type, std::string schema, std::string label)
        : Connection(std::move(server), std::move(type)), FSchema(std::move(schema)),
          FLabel(std::move(label)) {
        Connect();
    }

    std::unique_ptr<Recordset> OpenRecordset(std::string_view sql) override {
        Result r = Run(sql);
        PGresult* res = r.get();
        int n = PQnfields(res);
        // The exact host shapes that came along: for each result column, the table column
        // whose exact shapes it holds (0 for none).
        std::vector<int> exactOf(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            if (PQftype(res, i) == oidBytea)
                exactOf[static_cast<size_t>(i)] =
                    RoleOf(PQftable(res, i), PQftablecol(res, i)).ExactOf;
        std::vector<FieldInfo> fields;
        std::vector<int> columns, exact;
        std::vector<PgRecordset::ExactByKey> byKey;
        for (int i = 0; i < n; ++i) {
            if (exactOf[static_cast<size_t>(i)]) continue; // never shown as a field
            FieldInfo f;
            f.Name = ShownName(PQfname(res, i));
            Oid type = PQftype(res, i);
            f.Type = FieldTypeOfOid(type, FGeometryOid);
            int from = -1;
            PgRecordset::ExactByKey elsewhere;
            if (f.Type == ftSpatial) {
                const ColumnRole role = RoleOf(PQftable(res, i), PQftablecol(res, i));
                f.Type = role.HostType == gtGraphicsText ? ftGraphic : ftSpatial;
                f.SubType = role.HostType;
                f.SrsId = role.Srid;
                for (int j = 0; j < n && PQftable(res, i) != InvalidOid; ++j)
                    if (exactOf[static_cast<size_t>(j)] == PQftablecol(res, i) &&
                        PQftable(res, j) == PQftable(res, i))
                        from = j;
                if (from < 0 && !role.ExactColumn.empty())
                    elsewhere = ExactShapesByKey(res, PQftable(res, i), role);
            }
            byKey.push_back(std::move(elsewhere));
            fields.push_back(std::move(f));
            columns.push_back(i);
            exact.push_back(from);
        }
        return std::make_unique<PgRecordset>(std::move(r), std::move(fields), std::move(columns),
                                             std::move(exact), std::move(byKey));
    }

    void Execute(std::string_view sql) override {
        // Several statements are allowed here (the host's own scripts), unlike in recordsets.
        Result r(PQexec(Ready(), std::string(sql).c_str()));
        Check(r.get(), sql);
        ForgetNames();
    }

    Statement Prepare(std::string_view sql) override {
        throw kv::Error(Where() +
                        ": prepared writing is available on GeoPackages only; servers "
                        "are loaded with COPY (SQL: " +
                        std::string(sql) + ")");
    }

    std::unique_ptr<Recordset> OpenTable(std::string_view table, std::string_view filter) override {
        std::string sql = "SELECT * FROM " + Resolve(table).Sql;
        if (!kv::Trim(filter).empty()) sql += " WHERE " + std::string(filter);
        return OpenRecordset(sql);
    }

    std::vector<std::string> TableNames() override {
        Result r = Run("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = "
                       "c.relnamespace WHERE c.relkind IN ('r', 'v', 'm', 'p') AND n.nspname = "
                       "current_schema() AND c.relname NOT IN ('spatial_ref_sys') ORDER BY c.oid");
        std::vector<std::string> names;
        for (int i = 0; i < PQntuples(r.get()); ++i)
            names.push_back(ShownName(PQgetvalue(r.get(), i, 0)));
        return names;
    }

    bool HasTable(std::string_view name) override { return Find(name) != nullptr; }

    // Read anew on each call: the server is asked, as for every definition before.
    std::shared_ptr<const TableInfo> TableDefinition(std::string_view name) override {
        const Name& n = Resolve(name);
        auto made = std::make_shared<TableInfo>();
        TableInfo& t = *made;
        t.Name = n.Shown;
        const char* params[] = {n.Sql.c_str()};
        Result r = Run("SELECT a.attname, a.atttypid, col_description(a.attrelid, a.attnum), "
                       "CASE WHEN a.atttypid = $2::oid THEN postgis_typmod_srid(a.atttypmod) END, "
                       "CASE WHEN a.atttypid = $2::oid THEN postgis_typmod_type(a.atttypmod) END, "
                       "obj_description(a.attrelid, 'pg_class') FROM pg_attribute a "
                       "WHERE a.attrelid = $1::regclass AND a.attnum > 0 AND NOT a.attisdropped "
                       "ORDER BY a.attnum",
                       {params[0], std::to_string(FGeometryOid).c_str()});
        PGresult* res = r.get();
        for (int i = 0; i < PQntuples(res); ++i) {
            if (i == 0 && !PQgetisnull(res, i, 5)) t.Description = PQgetvalue(res, i, 5);
            if (std::strncmp(PQgetvalue(res, i, 2), kHostShapeComment,
                             std::strlen(kHostShapeComment)) == 0)
                continue; // the exact host shapes of a geometry column: no field of its own
            FieldInfo f;
            f.Name = ShownName(PQgetvalue(res, i, 0));
            Oid type = static_cast<Oid>(std::strtoul(PQgetvalue(res, i, 1), nullptr, 10));
            f.Type = FieldTypeOfOid(type, FGeometryOid);
            if (f.Type == ftSpatial) {
                f.SubType = HostTypeOf(PQgetvalue(res, i, 2), PQgetvalue(res, i, 4));
                f.Type = f.SubType == gtGraphicsText ? ftGraphic : ftSpatial;
                f.SrsId = SridOf(PQgetvalue(res, i, 2), PQgetvalue(res, i, 3));
                if (t.PrimaryGeometryField.empty()) {
                    t.PrimaryGeometryField = f.Name;
                    t.GeometryType = f.SubType;
                    t.SrsId = f.SrsId;
                    t.IsFeatureClass = true;
                }
            }
            t.Fields.push_back(std::move(f));
        }
        return made;
    }

    Rect StoredExtent(const std::string& table) override {
        TableInfo t = Table(table);
        Rect r;
        if (t.PrimaryGeometryField.empty()) return r;
        std::string g = QuoteIdentifier(StoredName(t.PrimaryGeometryField));
        Result res = Run("SELECT ST_XMin(e), ST_YMin(e), ST_XMax(e), ST_YMax(e) FROM (SELECT "
                         "ST_Extent(" +
                         g + ") AS e FROM " + Resolve(table).Sql + ") x WHERE e IS NOT NULL");
        if (PQntuples(res.get()) == 1) {
            r.Widen(std::atof(PQgetvalue(res.get(), 0, 0)), std::atof(PQgetvalue(res.get(), 0, 1)));
            r.Widen(std::atof(PQgetvalue(res.get(), 0, 2)), std::atof(PQgetvalue(res.get(), 0, 3)));
        }
        return r;
    }

    void ForEachGeometry(const std::string& table, const std::string& geometryField,
                         const std::string& textField, const Rect& box,
                         const GeometryRow& row) override {
        TableInfo t = Table(table);
        int srid = t.SrsId;
        std::string g = QuoteIdentifier(StoredName(geometryField));
        std::string exact = ExactShapeColumn(Resolve(table), geometryField);
        std::string sql = "SELECT " + g + ", " + (exact.empty() ? "NULL::bytea" : exact) +
                          (textField.empty() ? "" : ", " + QuoteIdentifier(StoredName(textField))) +
                          " FROM " + Resolve(table).Sql + " WHERE " + g + " IS NOT NULL";
        if (box.Valid) {
            char buf[200];
            std::snprintf(buf, sizeof buf,
                          " AND %s && ST_MakeEnvelope(%.17g, %.17g, %.17g, %.17g, %d)", g.c_str(),
                          box.MinX, box.MinY, box.MaxX, box.MaxY, srid);
            sql += buf;
        }
        Result r = Run(sql);
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            Blob b;
            try {
                // The exact host shape where the row has one, else the standard shape.
                std::string_view exactHex = PQgetvalue(r.get(), i, 1);
                b = PQgetisnull(r.get(), i, 1)
                        ? GeometryBlobOfHexEwkb(PQgetvalue(r.get(), i, 0), srid)
                        : FromHex(exactHex.substr(2));
            } catch (const kv::Error&) {
                // Passed on undecodable, so that the caller judges it as it judges any blob.
                b.clear();
            }
            std::string_view text =
                textField.empty() ? std::string_view() : PQgetvalue(r.get(), i, 2);
            row(b.data(), b.size(), text);
        }
    }

    std::string QuoteName(std::string_view name) const override {
        auto [owner, table] = SplitOwner(name);
        std::string t = QuoteIdentifier(StoredName(table));
        return owner.empty() ? t : QuoteIdentifier(StoredName(owner)) + "." + t;
    }

    void Begin() override { Execute("BEGIN"); }
    void Commit() override { Execute("COMMIT"); }
    void Rollback() override {
        // The server rolled back a transaction whose connection it lost by itself.
        if (FLostTransaction) {
            FLostTransaction = false;
            return;
        }
        Execute("ROLLBACK");
    }

    void EnsureSrs(int srsId) override {
        if (srsId <= 0) return;
        std::string id = std::to_string(srsId);
        Result r = Run("SELECT 1 FROM spatial_ref_sys WHERE srid = $1::int", {id.c_str()});
        if (PQntuples(r.get()) == 0)
            throw kv::Error(Where() +
                            ": the server does not know the coordinate system EPSG:" + id);
    }

    void CreateFeatureTable(const std::string& name, const std::string& geometryColumn,
                            int hostType, int srsId, const std::vector<ColumnDef>& columns,
                            const std::string& description, const std::string&, bool) override {
        EnsureSrs(srsId);
        std::string t = QuoteName(name), g = QuoteIdentifier(StoredName(geometryColumn));
        // The host's shapes are flat or have heights row by row, and a PostGIS column type
        // fixes one of the two (geometry(Geometry, srid) refuses any Z): the column holds
        // any geometry, its SRID held by a check that other GIS tools read it from, and by
        // the comment that this warehouse reads it from.
        const std::string srid = std::to_string(std::max(srsId, 0));
        std::string sql =
            "BEGIN; " + OwnerSchema(name) + "CREATE TABLE " + t +
            " (fid bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, " + g +
            " geometry CHECK (ST_SRID(" + g + ") = " + srid + ")" + ColumnList(columns) +
            "); COMMENT ON COLUMN " + t + "." + g + " IS " +
            Literal(kHostTypeComment + std::to_string(hostType) + kSridComment + srid) + "; ";
        if (!description.empty())
            sql += "COMMENT ON TABLE " + t + " IS " + Literal(description) + "; ";
        Execute(sql + "COMMIT");
    }

    void CreateAttributeTable(const std::string& name, const std::vector<ColumnDef>& columns,
                              const std::string& description) override {
        std::string t = QuoteName(name);
        std::string sql = "BEGIN; " + OwnerSchema(name) + "CREATE TABLE " + t +
                          " (fid bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY" +
                          ColumnList(columns) + "); ";
        if (!description.empty())
            sql += "COMMENT ON TABLE " + t + " IS " + Literal(description) + "; ";
        Execute(sql + "COMMIT");
    }

    // Adds the column of exact host shapes to a geometry column (see StandardShape) and
    // returns its quoted name.
    std::string AddExactShapeColumn(const std::string& table, const std::string& geometryColumn) {
        std::string t = QuoteName(table), g = StoredName(geometryColumn);
        std::string col = QuoteIdentifier(g + kHostShapeSuffix);
        Execute("ALTER TABLE " + t + " ADD COLUMN " + col + " bytea; COMMENT ON COLUMN " + t + "." +
                col + " IS " + Literal(kHostShapeComment + g));
        return col;
    }

    // The server knows its extents: nothing is recorded.
    void UpdateExtent(const std::string&) override {}

    // Rows in COPY's text format, one line each; the stream ends with Finish.
    class CopyIn {
    public:
        CopyIn(PgConnection& c, const std::string& sql) : FC(c) {
            Result r(PQexec(c.Ready(), sql.c_str()));
            if (PQresultStatus(r.get()) != PGRES_COPY_IN) c.Check(r.get(), sql);
        }
        void Put(const std::string& data) {
            if (PQputCopyData(FC.FConn.get(), data.data(), static_cast<int>(data.size())) != 1)
                FC.Fail("COPY");
        }
        void Finish() {
            if (PQputCopyEnd(FC.FConn.get(), nullptr) != 1) FC.Fail("COPY");
            Result r(PQgetResult(FC.FConn.get()));
            FC.Check(r.get(), "COPY");
            while (PGresult* more = PQgetResult(FC.FConn.get())) PQclear(more);
        }

    private:
        PgConnection& FC;
    };

    std::string Where() const {
        return "server connection " + (FLabel.empty() ? std::string() : "\"" + FLabel + "\" (") +
               Path() + (FLabel.empty() ? "" : ")");
    }

private:
    struct Name {
        std::string Sql, Shown;
    };

    static std::string OwnerSchema(const std::string& name) {
        auto [owner, table] = SplitOwner(name);
        return owner.empty()
                   ? ""
                   : "CREATE SCHEMA IF NOT EXISTS " + QuoteIdentifier(StoredName(owner)) + "; ";
    }

    static std::string ColumnList(const std::vector<ColumnDef>& columns) {
        std::string s;
        for (auto& c : columns)
            s += ", " + QuoteIdentifier(StoredName(c.Name)) + " " + ServerTypeOf(c.SqlType);
        return s;
    }

    // A geometry column's SRID: from its type, else from the comment of a column that
    // takes flat shapes and shapes with heights alike.
    static int SridOf(const char* comment, const char* typeSrid) {
        int srid = typeSrid ? std::atoi(typeSrid) : 0;
        std::string_view c = comment ? comment : "";
        auto at = c.find(kSridComment);
        if (srid == 0 && c.find(kHostTypeComment) != std::string_view::npos &&
            at != std::string_view::npos)
            srid = std::atoi(c.data() + at + std::strlen(kSridComment));
        return srid;
    }

    int HostTypeOf(const char* comment, const char* postgisType) const {
        std::string_view c = comment ? comment : "";
        auto at = c.find(kHostTypeComment);
        if (at != std::string_view::npos)
            return std::atoi(c.data() + at + std::strlen(kHostTypeComment));
        return HostTypeOfPostgisName(postgisType ? postgisType : "");
    }

    // What a column of a result is to the warehouse: for a geometry column its host type,
    // SRID and, when the table keeps exact host shapes for it (see StandardShape), that
    // column's quoted name, the table's and the number of its fid column; for a column of
    // exact host shapes the number of the geometry column they belong to (else 0).
    struct ColumnRole {
        int HostType = gtAnySpatial, Srid = 0, ExactOf = 0;
        std::string ExactColumn, Table;
        int KeyColumn = 0;
    };
    const ColumnRole& RoleOf(Oid table, int column) {
        static const ColumnRole none;
        if (table == InvalidOid || column <= 0) return none;
        auto key = std::make_pair(table, column);
        auto it = FColumnRoles.find(key);
        if (it != FColumnRoles.end()) return it->second;
        std::string t = std::to_string(table), c = std::to_string(column);
        Result r = Run("SELECT col_description(a.attrelid, a.attnum), "
                       "postgis_typmod_srid(a.atttypmod), postgis_typmod_type(a.atttypmod), "
                       "(SELECT g.attnum FROM pg_attribute g WHERE g.attrelid = a.attrelid AND NOT "
                       "g.attisdropped AND $3 || g.attname = col_description(a.attrelid, "
                       "a.attnum)), (SELECT quote_ident(e.attname) FROM pg_attribute e WHERE "
                       "e.attrelid = a.attrelid AND NOT e.attisdropped AND "
                       "col_description(e.attrelid, e.attnum) = $3 || a.attname), "
                       "a.attrelid::regclass::text, (SELECT f.attnum FROM pg_attribute f WHERE "
                       "f.attrelid = a.attrelid AND f.attname = 'fid') FROM pg_attribute a WHERE "
                       "a.attrelid = $1::oid AND a.attnum = $2::int",
                       {t.c_str(), c.c_str(), kHostShapeComment});
        ColumnRole v;
        if (PQntuples(r.get()) == 1)
            v = {HostTypeOf(PQgetvalue(r.get(), 0, 0), PQgetvalue(r.get(), 0, 2)),
                 SridOf(PQgetvalue(r.get(), 0, 0), PQgetvalue(r.get(), 0, 1)),
                 std::atoi(PQgetvalue(r.get(), 0, 3)),
                 PQgetvalue(r.get(), 0, 4),
                 PQgetvalue(r.get(), 0, 5),
                 std::atoi(PQgetvalue(r.get(), 0, 6))};
        return FColumnRoles[key] = v;
    }

    // A result that names a geometry column of a table with exact host shapes but not the
    // column that keeps them: the exact shapes of its rows, by their fid. Without the
    // table's fid in the result, the rows cannot be told apart and keep the standard shape.
    PgRecordset::ExactByKey ExactShapesByKey(PGresult* res, Oid table, const ColumnRole& role) {
        PgRecordset::ExactByKey k;
        for (int j = 0; j < PQnfields(res); ++j)
            if (PQftable(res, j) == table && PQftablecol(res, j) == role.KeyColumn) k.Key = j;
        if (k.Key < 0 || PQntuples(res) == 0) return k;
        std::string keys = "{";
        for (int row = 0; row < PQntuples(res); ++row)
            if (!PQgetisnull(res, row, k.Key))
                keys += std::string(keys.size() > 1 ? "," : "") + PQgetvalue(res, row, k.Key);
        keys += "}";
        Result r = Run("SELECT fid, " + role.ExactColumn + " FROM " + role.Table + " WHERE " +
                           role.ExactColumn + " IS NOT NULL AND fid = ANY ($1::bigint[])",
                       {keys.c_str()});
        for (int row = 0; row < PQntuples(r.get()); ++row) {
            std::string_view hex = PQgetvalue(r.get(), row, 1);
            k.Shapes[std::atoll(PQgetvalue(r.get(), row, 0))] = FromHex(hex.substr(2));
        }
        return k;
    }

    // The column of exact host shapes of a table's geometry column, quoted; empty when the
    // table has none. Kept with the names, as the map asks for it at every drawing.
    std::string ExactShapeColumn(const Name& table, const std::string& geometryField) {
        std::string g = StoredName(geometryField);
        std::string key = table.Sql + " " + g;
        if (auto it = FExactShapeColumns.find(key); it != FExactShapeColumns.end())
            return it->second;
        Result r = Run("SELECT attname FROM pg_attribute WHERE attrelid = $1::regclass AND NOT "
                       "attisdropped AND col_description(attrelid, attnum) = $2 || $3",
                       {table.Sql.c_str(), kHostShapeComment, g.c_str()});
        return FExactShapeColumns[key] =
                   PQntuples(r.get()) == 1 ? QuoteIdentifier(PQgetvalue(r.get(), 0, 0)) : "";
    }

    // The stored table a name means: owner-prefixed names in their schema, plain ones on
    // the search path; letter case does not matter. nullptr when there is none.
    const Name* Find(std::string_view name) {
        std::string key(name);
        auto it = FNames.find(key);
        if (it != FNames.end()) return &it->second;
        auto [owner, table] = SplitOwner(name);
        Result r =
            Run("SELECT n.nspname, c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = "
                "c.relnamespace WHERE c.relkind IN ('r', 'v', 'm', 'p') AND lower(c.relname) "
                "= lower($2) AND CASE WHEN $1 = '' THEN n.nspname = ANY "
                "(current_schemas(false)) ELSE lower(n.nspname) = lower($1) END ORDER BY "
                "array_position(current_schemas(false), n.nspname), c.relname = $2 DESC, "
                "c.relname = lower($2) DESC LIMIT 1",
                {owner.c_str(), table.c_str()});
        if (PQntuples(r.get()) == 0) return nullptr;
        std::string nsp = PQgetvalue(r.get(), 0, 0), rel = PQgetvalue(r.get(), 0, 1);
        Name n{QuoteIdentifier(nsp) + "." + QuoteIdentifier(rel),
               owner.empty() ? ShownName(rel) : ShownName(nsp) + "." + ShownName(rel)};
        return &FNames.emplace(key, std::move(n)).first->second;
    }

    const Name& Resolve(std::string_view name) {
        const Name* n = Find(name);
        if (!n) throw kv::Error(Where() + ": table " + std::string(name) + " not found");
        return *n;
    }

    void Connect() {
        FConn.reset();
        ForgetNames();
        FColumnRoles.clear();
        Conn c(PQconnectdb(Path().c_str()));
        if (!c || PQstatus(c.get()) != CONNECTION_OK) {
            std::string msg = c ? kv::Trim(PQerrorMessage(c.get())) : "out of memory";
            throw kv::Error(Where() + ": the server cannot be reached: " + msg);
        }
        // The server's notices (NOTICE: ... skipping) are no concern of the host's user.
        PQsetNoticeProcessor(
            c.get(), [](void*, const char*) {}, nullptr);
        std::string setup = "SET standard_conforming_strings = on; SET client_encoding = 'UTF8'; "
                            "SET DateStyle = 'ISO, YMD'; SET extra_float_digits = 3; ";
        if (!FSchema.empty())
            setup += "SET search_path TO " + QuoteIdentifier(StoredName(FSchema)) + ", public; ";
        Result r(PQexec(c.get(), setup.c_str()));
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
            throw kv::Error(Where() + ": " + kv::Trim(PQerrorMessage(c.get())));
        Result g(PQexec(c.get(), "SELECT to_regtype('geometry')::oid"));
        if (PQresultStatus(g.get()) != PGRES_TUPLES_OK || PQgetisnull(g.get(), 0, 0))
            throw kv::Error(Where() + ": the database has no PostGIS (CREATE EXTENSION postgis)");
        FGeometryOid = static_cast<Oid>(std::strtoul(PQgetvalue(g.get(), 0, 0), nullptr, 10));
        FConn = std::move(c);
    }

    // Tables may have changed: their names and columns are looked up again.
    void ForgetNames() {
        FNames.clear();
        FExactShapeColumns.clear();
    }

    // A connection that was lost is made again before the next call, except in the middle
    // of a transaction: the server has rolled back what it held, so the rest of it must not
    // run (nor its commit succeed) on a fresh connection as if nothing had happened.
    PGconn* Ready() {
        if (FLostTransaction)
            throw kv::Error(Where() +
                            ": the connection to the server was lost in the middle of a "
                            "transaction and nothing of it was kept; roll the transaction back "
                            "before going on");
        if (!FConn || PQstatus(FConn.get()) != CONNECTION_OK) Connect();
        PGTransactionStatusType t = PQtransactionStatus(FConn.get());
        FInTransaction = t == PQTRANS_INTRANS || t == PQTRANS_INERROR;
        return FConn.get();
    }

    [[noreturn]] void Fail(std::string_view sql) {
        std::string msg = kv::Trim(PQerrorMessage(FConn.get()));
        if (PQstatus(FConn.get()) != CONNECTION_OK) {
            FConn.reset(); // the next call connects again
            FLostTransaction = FInTransaction;
            throw kv::Error(Where() + ": the connection to the server was lost: " + msg +
                            " (SQL: " + std::string(sql) + ")");
        }
        throw kv::Error(Where() + ": " + msg + " (SQL: " + std::string(sql) + ")");
    }

    void Check(PGresult* r, std::string_view sql) {
        ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_EMPTY_QUERY) return;
        if (r && PQstatus(FConn.get()) == CONNECTION_OK) {
            const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
            std::string msg = kv::Trim(primary ? primary : PQresultErrorMessage(r));
            throw kv::Error(Where() + ": " + msg + " (SQL: " + std::string(sql) + ")");
        }
        Fail(sql);
    }

    // One statement with text parameters: the extended protocol refuses a second one.
    Result Run(std::string_view sql, std::initializer_list<const char*> params = {}) {
        PGconn* conn = Ready();
        std::string s(sql);
        std::vector<const char*> p(params);
        Result r(PQexecParams(conn, s.c_str(), static_cast<int>(p.size()), nullptr,
                              p.empty() ? nullptr : p.data(), nullptr, nullptr, 0));
        Check(r.get(), sql);
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) ForgetNames(); // it may have changed tables
        return r;
    }

    std::string FSchema, FLabel;
    Conn FConn;
    Oid FGeometryOid = 0;
    bool FInTransaction = false;   // when the last statement was sent
    bool FLostTransaction = false; // lost with the connection, not yet rolled back
    std::map<std::string, Name> FNames;
    std::map<std::string, std::string> FExactShapeColumns; // see ExactShapeColumn
    std::map<std::pair<Oid, int>, ColumnRole> FColumnRoles;
};

// COPY's text format: backslash, tab, newline and carriage return escaped.
void AppendCopyText(std::string& out, std::string_view s) {
    for (char ch : s) {
        switch (ch) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += ch;
        }
    }
}

void AppendCopyValue(std::string& out, const Value& v) {
    if (IsNull(v)) {
        out += "\\N";
        return;
    }
    if (const Blob* b = std::get_if<Blob>(&v)) {
        out += "\\\\x";
        AppendHex(out, b->data(), b->size());
        return;
    }
    if (const double* d = std::get_if<double>(&v)) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", *d);
        out += buf;
        return;
    }
    AppendCopyText(out, ValueToText(v));
}

std::string SqlTypeOfField(const FieldInfo& f) {
    switch (f.Type) {
    case ftBoolean: return "BOOLEAN";
    case ftByte: return "TINYINT";
    case ftInteger: return "SMALLINT";
    case ftLong: return "BIGINT";
    case ftSingle: return "FLOAT";
    case ftDouble:
    case ftCurrency: return "DOUBLE";
    case ftDate: return "DATETIME";
    case ftLongBinary: return "BLOB";
    default: return "TEXT";
    }
}

} // namespace

bool ServerTextHasPassword(std::string_view server) {
    std::string s(server);
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(s.c_str(), &err);
    if (!opts) {
        PQfreemem(err);
        // Not parseable as a connection text: a service name, which carries none.
        return s.find("password") != std::string::npos;
    }
    bool found = false;
    for (PQconninfoOption* o = opts; o->keyword; ++o)
        if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val) found = true;
    PQconninfoFree(opts);
    return found;
}

const char* PasswordRefused() {
    return "a password is never kept in a GeoWorkspace file; remove it and let libpq's "
           "password file (~/.pgpass), service file or PGPASSWORD supply it";
}

void RequireNoPassword(std::string_view server, std::string_view where) {
    if (ServerTextHasPassword(server))
        throw kv::Error(std::string(where) + ": " + PasswordRefused());
}

std::unique_ptr<Connection> OpenWarehouse(const std::string& workspaceFile,
                                          const ConnectionDef& def, bool readOnly) {
    if (!def.Server.empty()) {
        std::unique_ptr<Connection> c = OpenServer(def.Server, def.Type, def.Schema, def.Name);
        // The server itself refuses every change in a read-only session.
        if (readOnly) c->Execute("SET default_transaction_read_only = on");
        return c;
    }
    return Connection::Open(ResolveConnectionPath(workspaceFile, def), def.Type, readOnly);
}

std::unique_ptr<Connection> OpenServer(const std::string& server, const std::string& type,
                                       const std::string& schema, const std::string& label) {
    std::string where = "server connection " + (label.empty() ? server : "\"" + label + "\"");
    if (LikeDialectOf(type) != LikeDialect::Server)
        throw kv::Error(where + ": type " + type + " is no server connection type");
    RequireNoPassword(server, where);
    // A bare word is a service of libpq's service file.
    std::string text =
        server.find('=') == std::string::npos && server.find("://") == std::string::npos
            ? "service=" + server
            : server;
    return std::make_unique<PgConnection>(text, type, schema, label);
}

void CopyIntoServer(Connection& from, const std::string& server, const std::string& schema) {
    PgConnection to(server.find('=') == std::string::npos && server.find("://") == std::string::npos
                        ? "service=" + server
                        : server,
                    "KVGDO.SQLServer", "", "");
    const std::string nsp = QuoteIdentifier(StoredName(schema));
    to.Execute("DROP SCHEMA IF EXISTS " + nsp + " CASCADE; CREATE SCHEMA " + nsp);
    for (const std::string& name : from.TableNames()) {
        TableInfo t = from.Table(name);
        std::vector<ColumnDef> cols;
        std::vector<std::string> copied;
        for (auto& f : t.Fields) {
            if (kv::SameText(f.Name, "fid") || f.Name == t.PrimaryGeometryField) continue;
            cols.push_back({f.Name, SqlTypeOfField(f)});
        }
        std::string qualified = schema + "." + t.Name;
        if (t.IsFeatureClass)
            to.CreateFeatureTable(qualified, t.PrimaryGeometryField, t.GeometryType, t.SrsId, cols,
                                  t.Description, {}, false);
        else
            to.CreateAttributeTable(qualified, cols, t.Description);

        std::string list;
        for (auto& f : t.Fields)
            list += (list.empty() ? "" : ", ") + QuoteIdentifier(StoredName(f.Name));
        std::string target = to.QuoteName(qualified);
        // Every geometry column gets its column of exact host shapes for the load; those
        // left empty are dropped afterwards, so that plain tables stay plain.
        struct Exact {
            int Field;
            std::string Column;
            bool Used = false;
            bool Row = false; // this row's shape is host-only
        };
        std::vector<Exact> exact;
        for (size_t i = 0; i < t.Fields.size(); ++i)
            if (t.Fields[i].IsGeometry()) {
                exact.push_back(
                    {static_cast<int>(i), to.AddExactShapeColumn(qualified, t.Fields[i].Name)});
                list += ", " + exact.back().Column;
            }
        PgConnection::CopyIn copy(to, "COPY " + target + " (" + list + ") FROM STDIN");
        auto rs = from.OpenRecordset("SELECT * FROM " + QuoteIdentifier(t.Name));
        std::string chunk;
        for (; !rs->Eof(); rs->MoveNext()) {
            for (int i = 0; i < rs->FieldCount(); ++i) {
                if (i) chunk += '\t';
                const Value& v = rs->GetValue(i);
                if (t.Fields[static_cast<size_t>(i)].IsGeometry() && !IsNull(v)) {
                    int srid = 0;
                    Geometry g = DecodeGeometryBlob(std::get<Blob>(v), &srid);
                    chunk += HexEwkbOfGeometry(g, srid > 0 ? srid : t.SrsId);
                    for (Exact& e : exact)
                        if (e.Field == i) e.Row = NeedsHostExtension(g);
                } else {
                    AppendCopyValue(chunk, v);
                }
            }
            for (Exact& e : exact) {
                chunk += '\t';
                if (e.Row) {
                    AppendCopyValue(chunk, rs->GetValue(e.Field));
                    e.Used = true;
                } else {
                    chunk += "\\N";
                }
                e.Row = false;
            }
            chunk += '\n';
            if (chunk.size() > (1 << 20)) {
                copy.Put(chunk);
                chunk.clear();
            }
        }
        if (!chunk.empty()) copy.Put(chunk);
        copy.Finish();
        for (const Exact& e : exact)
            if (!e.Used) to.Execute("ALTER TABLE " + target + " DROP COLUMN " + e.Column);
        // The identity goes on after the copied numbers.
        to.Execute("SELECT setval(pg_get_serial_sequence(" + Literal(target) +
                   ", 'fid'), "
                   "coalesce((SELECT max(fid) FROM " +
                   target + "), 0) + 1, false)");
        // Indexes after loading: the file's own, then the spatial one.
        auto idx = from.OpenRecordset(
            "SELECT m.name, (SELECT group_concat(name, ',') FROM (SELECT name FROM "
            "pragma_index_info(m.name) ORDER BY seqno)) FROM sqlite_master m WHERE m.type = "
            "'index' AND m.tbl_name = " +
            Literal(t.Name) + " AND m.sql IS NOT NULL");
        for (; !idx->Eof(); idx->MoveNext()) {
            std::string columns;
            for (const std::string& c : kv::Split(std::get<std::string>(idx->GetValue(1)), ','))
                columns += (columns.empty() ? "" : ", ") + QuoteIdentifier(StoredName(c));
            to.Execute("CREATE INDEX " +
                       QuoteIdentifier(StoredName(std::get<std::string>(idx->GetValue(0)))) +
                       " ON " + target + " (" + columns + ")");
        }
        if (t.IsFeatureClass)
            to.Execute(
                "CREATE INDEX " +
                QuoteIdentifier(StoredName(t.Name + "_" + t.PrimaryGeometryField + "_gist")) +
                " ON " + target + " USING GIST (" +
                QuoteIdentifier(StoredName(t.PrimaryGeometryField)) + ")");
        to.Execute("ANALYZE " + target);
    }
}

} // namespace sim
