/*
 * Writes the parcels of a search as a map layer, either a GeoJSON feature collection or a
 * GeoPackage feature table, chosen by the file extension. The GeoJSON side builds the whole text
 * in memory: geometries become Polygon or MultiPolygon coordinates, with each ring closed and arcs
 * reduced to their end points. The GeoPackage side creates a fresh file, declares one column per
 * field plus area and zoning, and inserts every row inside a single transaction. Both writers take
 * the area from the parcel listing's column after the fields and the zoning text from `zoning`,
 * indexed like `hits.Rows`.
 */
#include "tools/kvhost/HitsExport.h"

#include "host/HostIds.h"
#include "platform/base/Text.h"
#include "simhost/ComWarehouse.h"
#include "simhost/data/CoordSystem.h"
#include "simhost/data/GeometryBlob.h"
#include "tools/kvhost/ViewerSession.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

namespace sim::kvhost {

namespace {

// Lower-cased, so "HITS.GPKG" and "hits.gpkg" select the same format.
std::string Extension(const std::string& path) {
    return kv::LowerCase(std::filesystem::path(path).extension().string());
}

// Longitude and latitude with 7 decimals: a centimetre on the ground.
std::string Position(const Point3& p) {
    // 96 bytes leave room for two %.7f numbers even at large magnitudes, and snprintf truncates
    // rather than overruns.
    char text[96];
    std::snprintf(text, sizeof text, "[%.7f,%.7f]", p.X, p.Y);
    return text;
}

std::string Ring(const std::vector<Point3>& points) {
    std::string out = "[";
    for (size_t i = 0; i < points.size(); ++i) out += (i ? "," : "") + Position(points[i]);
    // GeoJSON rings are closed.
    if (!points.empty() &&
        (points.front().X != points.back().X || points.front().Y != points.back().Y))
        out += "," + Position(points.front());
    // For points A, B, C the result is [A,B,C,A]; when the last point already equals the first,
    // nothing is appended, and no points give "[]".
    return out + "]";
}

// The rings of a polygon, a boundary (exterior, then holes) or a composite ring, as
// GeoJSON polygon coordinates; arcs go in by their end points.
std::string PolygonCoordinates(const Geometry& g) {
    if (g.Type == GeometryType::Boundary) {
        std::string out = "[";
        for (size_t i = 0; i < g.Members.size(); ++i) {
            const std::string one = PolygonCoordinates(g.Members[i]);
            // Each non-boundary member returns "[ring]", so dropping its first and last character
            // leaves the bare ring; the pieces are joined into one polygon, exterior first.
            out += (i ? "," : "") + one.substr(1, one.size() - 2); // the member's one ring
        }
        return out + "]";
    }
    std::vector<Point3> points = g.Points;
    // A rectangle carries its shape as a type rather than as a point list, so its corners replace
    // `g.Points`.
    if (g.Type == GeometryType::Rectangle) points = RectangleCorners(g);
    // Members extend the ring in order: polylines add all their points, any other member kind adds
    // only its start and end.
    for (const Geometry& m : g.Members) {
        if (m.Type == GeometryType::Polyline) {
            points.insert(points.end(), m.Points.begin(), m.Points.end());
        } else {
            points.push_back(m.Start);
            points.push_back(m.End);
        }
    }
    return "[" + Ring(points) + "]";
}

std::string GeoJsonGeometry(const Geometry& g) {
    // Only a collection becomes a MultiPolygon, each of its members being one polygon; every other
    // type is written as a single Polygon.
    if (g.Type != GeometryType::Collection)
        return "{\"type\":\"Polygon\",\"coordinates\":" + PolygonCoordinates(g) + "}";
    std::string out = "{\"type\":\"MultiPolygon\",\"coordinates\":[";
    for (size_t i = 0; i < g.Members.size(); ++i)
        out += (i ? "," : "") + PolygonCoordinates(g.Members[i]);
    return out + "]}";
}

void WriteGeoJson(const std::string& path, const ParcelHits& hits,
                  const std::vector<std::string>& zoning) {
    std::unique_ptr<CoordinateOperation> toWgs84;
    // An SrsId of 0 or below means no known system, and 4326 is already WGS 84; in both cases the
    // coordinates are written as stored.
    if (hits.SrsId > 0 && hits.SrsId != 4326)
        toWgs84 = std::make_unique<CoordinateOperation>(hits.SrsId, 4326);
    const Listing fields = ParcelListing(hits);
    std::string out = "{\"type\":\"FeatureCollection\",\"name\":\"hits\",\"features\":[";
    for (size_t r = 0; r < hits.Rows.size(); ++r) {
        const ParcelHit& hit = hits.Rows[r];
        out += r ? ",\n" : "\n";
        out += "{\"type\":\"Feature\",\"properties\":{";
        for (size_t c = 0; c < hits.FieldNames.size(); ++c)
            out += (c ? "," : "") + JsonString(hits.FieldNames[c]) + ":" + JsonValue(hit.Fields[c]);
        // ParcelListing appends the area as the column just after the found fields, hence index
        // `FieldNames.size()`.
        out += ",\"FLAECHE\":" + JsonValue(fields.Rows[r][hits.FieldNames.size()]);
        // `zoning` must hold at least one text per row.
        out += ",\"WIDMUNG\":" + JsonString(zoning[r]) + "},\"geometry\":";
        if (hit.Shape) {
            // A copy is taken so that the transformation leaves `hits` unchanged.
            Geometry g = *hit.Shape;
            if (toWgs84) toWgs84->Transform(g);
            out += GeoJsonGeometry(g);
        } else {
            out += "null";
        }
        out += "}";
    }
    out += "\n]}\n";
    // The document is written in one piece; binary mode keeps the "\n" line ends untranslated.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file || !(file << out) || !file.flush()) throw kv::Error(path + ": cannot be written");
}

void WriteGeoPackage(const std::string& path, const ParcelHits& hits,
                     const std::vector<std::string>& zoning) {
    std::error_code ec;
    // Removing first makes Create start from an empty file; the error code is ignored so that a
    // file that is not there is not a failure.
    std::filesystem::remove(path, ec);
    auto gpkg = Connection::Create(path);
    const int srs = hits.SrsId > 0 ? hits.SrsId : 0;
    if (srs) gpkg->EnsureSrs(srs);
    std::vector<ColumnDef> columns;
    for (size_t c = 0; c < hits.FieldNames.size(); ++c) {
        // The number keeps its text; the community and the register numbers are whole
        // numbers where the warehouse holds them so.
        const bool whole = c != 1 && !hits.Rows.empty() &&
                           std::holds_alternative<long long>(hits.Rows[0].Fields[c]);
        columns.push_back({hits.FieldNames[c], whole ? "INTEGER" : "TEXT"});
    }
    columns.push_back({"FLAECHE", "DOUBLE"});
    columns.push_back({"WIDMUNG", "TEXT"});
    gpkg->CreateFeatureTable("hits", "GEOMETRIE", host::GeometryType::Areal, srs, columns,
                             "parcels found by the parcel search", "POLYGON");
    // For fields KG and GST this gives "INSERT INTO hits (GEOMETRIE, KG, GST, FLAECHE, WIDMUNG)
    // VALUES (?, ?, ?, ?, ?)", with the names quoted: one placeholder for the geometry plus one
    // per column.
    std::string sql = "INSERT INTO hits (GEOMETRIE";
    for (const ColumnDef& c : columns) sql += ", " + gpkg->QuoteName(c.Name);
    sql += ") VALUES (?";
    for (size_t i = 0; i < columns.size(); ++i) sql += ", ?";
    sql += ")";
    const Listing listed = ParcelListing(hits);
    // One transaction around all inserts, committed before the extent is computed from the rows.
    gpkg->Begin();
    Statement insert = gpkg->Prepare(sql);
    for (size_t r = 0; r < hits.Rows.size(); ++r) {
        const ParcelHit& hit = hits.Rows[r];
        if (hit.Shape)
            insert.Bind(1, EncodeGeometryBlob(*hit.Shape, srs));
        else
            insert.BindNull(1);
        // Parameter 1 is the geometry, so the fields start at 2; each value is bound by its own
        // type in this row, not by the declared column type.
        int i = 2;
        for (const Value& v : hit.Fields) {
            if (const auto* n = std::get_if<long long>(&v))
                insert.Bind(i++, *n);
            else if (IsNull(v))
                insert.BindNull(i++);
            else
                insert.Bind(i++, std::string_view(ValueToText(v)));
        }
        double area = 0;
        // A non-numeric area is stored as NULL instead of 0.
        if (AsNumber(listed.Rows[r][hits.FieldNames.size()], area))
            insert.Bind(i++, area);
        else
            insert.BindNull(i++);
        insert.Bind(i++, std::string_view(zoning[r]));
        insert.Run();
    }
    gpkg->Commit();
    gpkg->UpdateExtent("hits");
}

} // namespace

void CheckExportPath(const std::string& path) {
    const std::string ext = Extension(path);
    // ".json" is accepted as GeoJSON too; any other extension, or none, is a usage error.
    if (ext != ".gpkg" && ext != ".geojson" && ext != ".json")
        throw UsageError("--export writes a .gpkg or a .geojson file, not '" + path + "'");
}

std::string ZoningClassesOf(const Session& session, const Value& kg, const Value& number) {
    // The zoning assignment is read from the combo boxes of the search settings form, so it
    // follows what that form currently shows.
    const std::string einst = "frmGSTSucheEinst";
    auto combo = [&](const char* name) { return ViewerSession::ComboText(einst, name); };
    const std::string connection = combo("cbConnectionWi"), table = combo("cbWi"),
                      kgField = combo("cbWi_KG"), nrField = combo("cbWi_Nummer"),
                      classField = combo("cbWi_Bez_Lang");
    const auto* kgNumber = std::get_if<long long>(&kg);
    ole::ComPtr<TConnection> c = session.Document().FindConnection(connection);
    // Returns "" when the connection is not found, the community is not an integer, the number is
    // null, or any table or field name is empty.
    if (!c || !kgNumber || IsNull(number) || table.empty() || kgField.empty() || nrField.empty() ||
        classField.empty())
        return {};
    Connection& w = *c->Warehouse();
    // The parcel number is compared exactly (=), not as a pattern: a number is no wildcard.
    auto rs = w.OpenRecordset("SELECT DISTINCT " + w.QuoteName(classField) + " FROM " +
                              w.QuoteName(table) + " WHERE " + w.QuoteName(kgField) + " = " +
                              std::to_string(*kgNumber) + " AND " + w.QuoteName(nrField) + " = " +
                              TextLiteral(ValueToText(number)) + " ORDER BY 1");
    std::string out;
    // DISTINCT with ORDER BY 1 yields each class once, sorted; null classes are skipped, so
    // classes "B", null and "A" give "A; B".
    for (; !rs->Eof(); rs->MoveNext())
        if (!IsNull(rs->GetValue(0)))
            out += (out.empty() ? "" : "; ") + ValueToText(rs->GetValue(0));
    return out;
}

void WriteHitsLayer(const std::string& path, const ParcelHits& hits,
                    const std::vector<std::string>& zoning) {
    // The path is checked before the folder is made, so a wrong extension creates nothing on disk.
    CheckExportPath(path);
    MakeParentFolder(path);
    if (Extension(path) == ".gpkg")
        WriteGeoPackage(path, hits, zoning);
    else
        WriteGeoJson(path, hits, zoning);
}

} // namespace sim::kvhost
