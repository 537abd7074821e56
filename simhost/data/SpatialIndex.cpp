/*
 * Gives SQLite the envelope functions of GeoPackage blobs, builds a geometry column's R-tree index
 * with its triggers, and turns a query box into a key condition read through that index.
 * CreateSpatialIndex needs RegisterSpatialFunctions on the connection first, because both its
 * triggers and its initial fill call ST_MinX … ST_IsEmpty. SpatialCondition and OpenTableInside
 * find the index by the name SpatialIndexOf returns. Null, empty and unparseable blobs all count
 * as empty, so they never get an index entry.
 */
#include "simhost/data/SpatialIndex.h"

#include "platform/base/Error.h"
#include "simhost/data/CoordSystem.h"
#include "simhost/data/GeometryBlob.h"
#include "simhost/data/Warehouse.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>

namespace sim {

namespace {

// The envelope of a GeoPackage blob argument; invalid for null, empty or damaged ones.
Rect EnvelopeArgument(sqlite3_value* v) {
    // Non-blob values (NULL, text, numbers) give an invalid Rect: Bound then returns SQL NULL and
    // IsEmpty returns 1.
    if (sqlite3_value_type(v) != SQLITE_BLOB) return {};
    const auto* p = static_cast<const std::uint8_t*>(sqlite3_value_blob(v));
    size_t n = static_cast<size_t>(sqlite3_value_bytes(v));
    // Flags bit 4 marks an empty geometry.
    if (n >= 4 && (p[3] & 0x10)) return {};
    // A parse error must not leave SQLite's callback as an exception. Treating it as empty keeps
    // an insert of a damaged blob working; the row simply gets no index entry.
    try {
        return BlobEnvelope(p, n);
    } catch (const kv::Error&) {
        return {};
    }
}

// Which indexes the bounds in the order MinX, MaxX, MinY, MaxY, so Bound<2> is ST_MinY, matching
// the registrations below.
template <int Which> void Bound(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Rect r = EnvelopeArgument(argv[0]);
    if (!r.Valid) return sqlite3_result_null(ctx);
    const double values[] = {r.MinX, r.MaxX, r.MinY, r.MaxY};
    sqlite3_result_double(ctx, values[Which]);
}

void IsEmpty(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_result_int(ctx, EnvelopeArgument(argv[0]).Valid ? 0 : 1);
}

// An SQL text literal: single quotes doubled.
std::string Literal(std::string_view text) {
    std::string out = "'";
    // For example, O'Hara becomes 'O''Hara'.
    for (char ch : text) out.append(ch == '\'' ? 2 : 1, ch);
    return out + "'";
}

std::string Number(double v) {
    char buf[32];
    // With no precision given, to_chars writes the shortest text that reads back as the same
    // double, so the box in the SQL equals the box passed in.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The integer primary key column of a table (GeoPackage feature tables have one).
std::string KeyColumn(Connection& c, std::string_view table) {
    // pk = 1 is the first column of the primary key; with a composite key, only that first column
    // is returned.
    auto rows =
        c.OpenRecordset("SELECT name FROM pragma_table_info(" + Literal(table) + ") WHERE pk = 1");
    if (rows->Eof()) throw kv::Error("table " + std::string(table) + " has no primary key");
    return std::get<std::string>(rows->GetValue(0));
}

} // namespace

void RegisterSpatialFunctions(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "ST_MinX", 1, flags, nullptr, Bound<0>, nullptr, nullptr);
    sqlite3_create_function(db, "ST_MaxX", 1, flags, nullptr, Bound<1>, nullptr, nullptr);
    sqlite3_create_function(db, "ST_MinY", 1, flags, nullptr, Bound<2>, nullptr, nullptr);
    sqlite3_create_function(db, "ST_MaxY", 1, flags, nullptr, Bound<3>, nullptr, nullptr);
    sqlite3_create_function(db, "ST_IsEmpty", 1, flags, nullptr, IsEmpty, nullptr, nullptr);
}

std::string SpatialIndexOf(Connection& c, std::string_view table, std::string_view column) {
    // The lookup ignores letter case, so an index created with different capitals is still found,
    // and the name is returned as the schema stores it.
    std::string name = "rtree_" + std::string(table) + "_" + std::string(column);
    auto rows = c.OpenRecordset("SELECT name FROM sqlite_master WHERE type = 'table' AND name = " +
                                Literal(name) + " COLLATE NOCASE");
    return rows->Eof() ? std::string() : std::get<std::string>(rows->GetValue(0));
}

void CreateSpatialIndex(Connection& c, const std::string& table, const std::string& column) {
    // An existing index ends the call, so calling it twice is harmless.
    if (!SpatialIndexOf(c, table, column).empty()) return;
    const std::string rtree = "rtree_" + table + "_" + column;
    const std::string t = QuoteIdentifier(table), g = QuoteIdentifier(column),
                      r = QuoteIdentifier(rtree), id = QuoteIdentifier(KeyColumn(c, table));
    const std::string present = "NEW." + g + " NOTNULL AND NOT ST_IsEmpty(NEW." + g + ")";
    const std::string absent = "NEW." + g + " ISNULL OR ST_IsEmpty(NEW." + g + ")";
    const std::string put = "INSERT OR REPLACE INTO " + r + " VALUES (NEW." + id +
                            ", ST_MinX(NEW." + g + "), ST_MaxX(NEW." + g + "), ST_MinY(NEW." + g +
                            "), ST_MaxY(NEW." + g + "));";
    auto trigger = [&](const std::string& suffix, const std::string& event, const std::string& when,
                       const std::string& body) {
        c.Execute("CREATE TRIGGER " + QuoteIdentifier(rtree + "_" + suffix) + " AFTER " + event +
                  " ON " + t + " WHEN " + when + " BEGIN " + body + " END");
    };
    // The savepoint undoes a half-built set of table, triggers and extension row together, whether
    // or not an outer transaction is open.
    c.Execute("SAVEPOINT kv_rtree");
    try {
        c.Execute("CREATE VIRTUAL TABLE " + r + " USING rtree(id, minx, maxx, miny, maxy)");
        // The triggers of the standard, so that every program keeps the index current.
        trigger("insert", "INSERT", present, put);
        trigger("update1", "UPDATE OF " + g,
                "OLD." + id + " = NEW." + id + " AND (" + present + ")", put);
        trigger("update2", "UPDATE OF " + g, "OLD." + id + " = NEW." + id + " AND (" + absent + ")",
                "DELETE FROM " + r + " WHERE id = OLD." + id + ";");
        // When the key changes, the entry under the old key is deleted before the row is put under
        // its new key.
        trigger("update3", "UPDATE", "OLD." + id + " != NEW." + id + " AND (" + present + ")",
                "DELETE FROM " + r + " WHERE id = OLD." + id + "; " + put);
        trigger("update4", "UPDATE", "OLD." + id + " != NEW." + id + " AND (" + absent + ")",
                "DELETE FROM " + r + " WHERE id IN (OLD." + id + ", NEW." + id + ");");
        trigger("delete", "DELETE", "OLD." + g + " NOT NULL",
                "DELETE FROM " + r + " WHERE id = OLD." + id + ";");
        // The initial fill applies the same present condition as the triggers.
        c.Execute("INSERT OR REPLACE INTO " + r + " SELECT " + id + ", ST_MinX(" + g +
                  "), ST_MaxX(" + g + "), ST_MinY(" + g + "), ST_MaxY(" + g + ") FROM " + t +
                  " WHERE " + g + " NOTNULL AND NOT ST_IsEmpty(" + g + ")");
        c.Execute("INSERT INTO gpkg_extensions (table_name, column_name, extension_name, "
                  "definition, scope) "
                  "VALUES (" +
                  Literal(table) + ", " + Literal(column) +
                  ", 'gpkg_rtree_index', 'http://www.geopackage.org/spec120/#extension_rtree', "
                  "'write-only')");
        c.Execute("RELEASE kv_rtree");
    } catch (...) {
        // Rolling back to the savepoint and then releasing it leaves the savepoint stack as it was
        // before the call; the error is then rethrown.
        c.Execute("ROLLBACK TO kv_rtree");
        c.Execute("RELEASE kv_rtree");
        throw;
    }
}

bool CoversMostOf(const Rect& box, const Rect& extent) {
    if (!box.Valid || !extent.Valid) return false;
    // w and h are the sides of the overlap, negative when the boxes are apart. For example, extent
    // 0..100 × 0..100 and box 40..200 × 0..100 give w = 60 and h = 100; 6000 ≥ 5000, so the box
    // covers most of the extent.
    const double w = std::min(box.MaxX, extent.MaxX) - std::max(box.MinX, extent.MinX);
    const double h = std::min(box.MaxY, extent.MaxY) - std::max(box.MinY, extent.MinY);
    if (w < 0 || h < 0) return false;
    const double area = extent.Width() * extent.Height();
    // A table whose rows lie on one line or point: covered when the box holds it.
    if (area <= 0) return w >= extent.Width() && h >= extent.Height();
    return w * h >= 0.5 * area;
}

std::string SpatialCondition(Connection& c, std::string_view table, const Rect& box) {
    const auto definition = c.TableDefinition(table);
    const TableInfo& info = *definition;
    // An empty result means no spatial filter: the caller reads every row.
    if (info.PrimaryGeometryField.empty() || !box.Valid) return {};
    std::string rtree = SpatialIndexOf(c, info.Name, info.PrimaryGeometryField);
    if (rtree.empty()) return {};
    // Most rows are candidates anyway: one pass over the table reads them faster than
    // a look-up per row through the index.
    if (CoversMostOf(box, c.StoredExtent(info.Name))) return {};
    return QuoteIdentifier(KeyColumn(c, info.Name)) + " IN (SELECT id FROM " +
           QuoteIdentifier(rtree) + " WHERE minx <= " + Number(box.MaxX) +
           " AND maxx >= " + Number(box.MinX) + " AND miny <= " + Number(box.MaxY) +
           " AND maxy >= " + Number(box.MinY) + ")";
}

std::unique_ptr<Recordset> OpenTableInside(Connection& c, std::string_view table,
                                           std::string_view filter, const Rect& box, int boxEpsg) {
    Rect query = box;
    int srs = c.TableDefinition(table)->SrsId;
    // The box is transformed only when both systems are known and differ; 0 on either side takes
    // the box as already in the table's system.
    if (boxEpsg > 0 && srs > 0 && boxEpsg != srs)
        query = CoordinateOperation(boxEpsg, srs).Transform(box);
    std::string inside = SpatialCondition(c, table, query);
    if (inside.empty()) return c.OpenTable(table, filter);
    std::string f(filter);
    // A filter that is only whitespace is replaced by the condition. Otherwise the filter is
    // wrapped in parentheses, so an OR inside it cannot escape the AND.
    return c.OpenTable(table, f.find_first_not_of(" \t\r\n") == std::string::npos
                                  ? inside
                                  : "(" + f + ") AND " + inside);
}

} // namespace sim
