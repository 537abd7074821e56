/*
 * Reads parcels through the live assignment of the parcel search settings window
 * ("frmGSTSucheEinst"): its combo boxes name the connection, table and fields for FindParcels and
 * ParcelsAt. FindParcels builds one SQL query and appends rows; SortParcels and ParcelListing then
 * order the rows and turn them into a listing with area and extent. ParcelsAt loads the parcels
 * near a point into the geometry engine, locates the point, and looks each hit's community up
 * again. A parcel list passes through PrepareList, then EnterListed for each ToSearch item, then
 * ReportList and ListExitCode. The ListRun items point into that run's own entries.
 */
#include "tools/kvhost/ParcelQuery.h"

#include "geometry/PolyArray.h"
#include "geometry/Wkt.h"
#include "platform/base/ParcelOrder.h"
#include "simhost/ComWarehouse.h"
#include "simhost/data/CoordSystem.h"
#include "simhost/data/GeometryBlob.h"
#include "tools/kvhost/ViewerSession.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <ostream>

namespace sim::kvhost {

namespace {

// Shoelace sum: for the square (0,0),(2,0),(2,2),(0,2) the terms are 0, 4, 4 and the closing 0, so
// twice is 8 and the area is 4. A ring given closed adds a zero term, so open and closed rings
// give the same area.
double RingArea(const std::vector<Point3>& points) {
    double twice = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i)
        twice += points[i].X * points[i + 1].Y - points[i + 1].X * points[i].Y;
    if (points.size() > 2)
        twice += points.back().X * points.front().Y - points.front().X * points.back().Y;
    return std::abs(twice) / 2;
}

// The vertices of a composite polygon's members end to end (arcs by their chord).
std::vector<Point3> CompositeRing(const Geometry& g) {
    // A polyline member adds all its points; any other member adds its start and end. A shared end
    // point of neighbouring members is repeated, which adds nothing to the shoelace sum.
    std::vector<Point3> ring;
    for (const Geometry& m : g.Members) {
        if (m.Type == GeometryType::Polyline)
            ring.insert(ring.end(), m.Points.begin(), m.Points.end());
        else
            ring.insert(ring.end(), {m.Start, m.End});
    }
    return ring;
}

// The rings of a parcel for the engine: a polygon, or a boundary's exterior and holes
// (composite rings by their members' vertices, arcs by their chords).
std::string CellText(const Value& v) {
    // A null cell gives an empty text instead of going through ValueToText.
    return IsNull(v) ? std::string() : ValueToText(v);
}

std::vector<kv::TWktPunkt> RingPoints(const Geometry& g) {
    std::vector<Point3> points;
    // Any other type, such as a point or line, gives no points and an empty ring.
    if (g.Type == GeometryType::Polygon)
        points = g.Points;
    else if (g.Type == GeometryType::CompositePolygon)
        points = CompositeRing(g);
    else if (g.Type == GeometryType::Rectangle)
        for (const Point3& p : RectangleCorners(g)) points.push_back(p);
    std::vector<kv::TWktPunkt> out;
    for (const Point3& p : points) out.push_back({p.X, p.Y});
    // The engine's rings are closed: the last point repeats the first.
    if (!out.empty() &&
        (out.front().Rechts != out.back().Rechts || out.front().Hoch != out.back().Hoch))
        out.push_back(out.front());
    return out;
}

// The polygons of a parcel geometry for the engine (a collection may hold several).
std::vector<kv::TWktPolygon> EnginePolygons(const Geometry& g) {
    std::vector<kv::TWktPolygon> out;
    // Each ring is built as a single piece holding all its points.
    auto ring = [](const Geometry& r) {
        kv::TWktRing ring;
        ring.Stuecke.push_back({false, RingPoints(r)});
        return ring;
    };
    // All members of a boundary become rings of one polygon; PlaneArea treats the first as the
    // exterior and subtracts the rest.
    if (g.Type == GeometryType::Boundary && !g.Members.empty()) {
        kv::TWktPolygon p;
        for (const Geometry& m : g.Members) p.Ringe.push_back(ring(m));
        out.push_back(std::move(p));
    } else if (g.Type == GeometryType::Collection) {
        // The recursion flattens nested collections into one list of polygons.
        for (const Geometry& m : g.Members)
            for (auto& p : EnginePolygons(m)) out.push_back(std::move(p));
    } else if (g.Type == GeometryType::Polygon || g.Type == GeometryType::CompositePolygon ||
               g.Type == GeometryType::Rectangle) {
        out.push_back({{ring(g)}});
    }
    // Drops a polygon whose first ring has fewer than four points, because a closed ring needs
    // three corners plus the repeated first point. Only the first ring is checked.
    for (auto it = out.begin(); it != out.end();)
        it = it->Ringe[0].Stuecke[0].Punkte.size() < 4 ? out.erase(it) : it + 1;
    return out;
}

} // namespace

std::string TextLiteral(const std::string& text) {
    std::string out = "'";
    // "O'Brien" becomes 'O''Brien'; no other character is escaped.
    for (char ch : text) out += ch == '\'' ? std::string("''") : std::string(1, ch);
    return out + "'";
}

double PlaneArea(const Geometry& g) {
    switch (g.Type) {
    case GeometryType::Polygon: return RingArea(g.Points);
    // abs gives a positive area even for a negative width or height.
    case GeometryType::Rectangle: return std::abs(g.Width * g.Height);
    case GeometryType::CompositePolygon: return RingArea(CompositeRing(g));
    case GeometryType::Boundary: {
        // The exterior's area less each hole's: an exterior of 100 with holes of 10 and 5 gives
        // 85. An empty boundary gives 0.
        double area = g.Members.empty() ? 0 : PlaneArea(g.Members[0]);
        for (size_t i = 1; i < g.Members.size(); ++i) area -= PlaneArea(g.Members[i]);
        return area;
    }
    case GeometryType::Collection: {
        double area = 0;
        for (const Geometry& m : g.Members) area += PlaneArea(m);
        return area;
    }
    // Points, lines and any other type have no area.
    default: return 0;
    }
}

void FindParcels(const Session& session, const std::string& kgText, const std::string& pattern,
                 ParcelHits& hits) {
    const std::string einst = "frmGSTSucheEinst";
    auto combo = [&](const char* name) { return ViewerSession::ComboText(einst, name); };
    const std::string connection = combo("cbConnectionDKM"), table = combo("cbGST"),
                      kgField = combo("cbGST_KG"), nrField = combo("cbGST_Nummer");
    long long kg = 0;
    // The community must parse as a whole number to its end: "45101" passes, while "" or "45101a"
    // returns with no hits, so only digits ever reach the SQL text.
    auto [end, ec] = std::from_chars(kgText.data(), kgText.data() + kgText.size(), kg);
    if (ec != std::errc{} || end != kgText.data() + kgText.size()) return;
    ole::ComPtr<TConnection> c = session.Document().FindConnection(connection);
    // With no connection or any of the three names empty, nothing is appended and FieldNames stays
    // as it was.
    if (!c || table.empty() || kgField.empty() || nrField.empty()) return;

    std::vector<std::string> fields = {kgField, nrField};
    // GB and EZ are added only when the settings name them, so a row has two to four fields.
    for (const char* optional : {"cbGST_GB", "cbGST_EZ"})
        if (std::string f = combo(optional); !f.empty()) fields.push_back(f);
    Connection& w = *c->Warehouse();
    std::string sql = "SELECT ";
    for (const std::string& f : fields) sql += w.QuoteName(f) + ", ";
    const TableInfo info = w.Table(table);
    const std::string& geometry = info.PrimaryGeometryField;
    // NULL keeps the geometry at column fields.size() even for a table without geometry, so
    // GetGeometry(g) always reads the same position.
    sql += geometry.empty() ? "NULL" : w.QuoteName(geometry);
    // The community goes in as the number re-formatted from its parsed value, the pattern as a
    // quoted literal.
    sql += " FROM " + w.QuoteName(table) + " WHERE " + w.QuoteName(kgField) + " = " +
           std::to_string(kg) + " AND " + w.QuoteName(nrField) + " LIKE " + TextLiteral(pattern);
    // The connection's own warehouse: its LIKE dialect is the one the window's search used.
    std::unique_ptr<Recordset> rs = w.OpenRecordset(sql);
    // Names and SRS are overwritten while Rows is only appended to, so repeated calls collect rows
    // under the names of the last call.
    hits.FieldNames = fields;
    hits.SrsId = info.SrsId;
    const int g = static_cast<int>(fields.size());
    for (; !rs->Eof(); rs->MoveNext()) {
        ParcelHit hit;
        // Columns 0 to g-1 are the fields in the order of `fields`; column g is the geometry.
        for (int i = 0; i < g; ++i) hit.Fields.push_back(rs->GetValue(i));
        hit.Shape = rs->GetGeometry(g);
        hits.Rows.push_back(std::move(hit));
    }
}

void SortParcels(ParcelHits& hits) {
    // Stable, so rows with equal community and number, such as one number in two GB, keep their
    // query order.
    std::stable_sort(
        hits.Rows.begin(), hits.Rows.end(), [](const ParcelHit& a, const ParcelHit& b) {
            // Field 0 is the community and field 1 the number, as FindParcels selects them; a null
            // cell compares as empty text.
            if (int c = kv::CompareParcelNumbers(CellText(a.Fields[0]), CellText(b.Fields[0])))
                return c < 0;
            return kv::CompareParcelNumbers(CellText(a.Fields[1]), CellText(b.Fields[1])) < 0;
        });
}

Listing ParcelListing(const ParcelHits& hits) {
    Listing l;
    l.Name = "parcels";
    for (size_t i = 0; i < hits.FieldNames.size(); ++i)
        l.Columns.push_back({hits.FieldNames[i], i == 1 ? ColumnKind::Text : ColumnKind::Number});
    // Two decimals for the area, as for the four extent columns.
    l.Columns.push_back({"Fläche", ColumnKind::Number, 2});
    for (const char* c : {"minX", "minY", "maxX", "maxY"})
        l.Columns.push_back({c, ColumnKind::Number, 2});
    for (const ParcelHit& hit : hits.Rows) {
        std::vector<Value> row = hit.Fields;
        // Without geometry the default Rect is used, and only its Valid flag is read.
        const Rect r = hit.Shape ? Envelope(*hit.Shape) : Rect{};
        // No geometry: the area and the extent stay empty (null), not 0.
        row.emplace_back();
        if (hit.Shape) row.back() = PlaneArea(*hit.Shape);
        for (double v : {r.MinX, r.MinY, r.MaxX, r.MaxY}) {
            row.emplace_back();
            // Extent values are set only for a valid envelope; otherwise the cells stay null like
            // the area.
            if (r.Valid) row.back() = v;
        }
        l.Rows.push_back(std::move(row));
    }
    return l;
}

std::vector<ParcelAtPoint> ParcelsAt(const Session& session, double x, double y, double tolerance) {
    const std::string einst = "frmGSTSucheEinst";
    auto combo = [&](const char* name) { return ViewerSession::ComboText(einst, name); };
    const std::string connection = combo("cbConnectionDKM"), table = combo("cbGST"),
                      kgField = combo("cbGST_KG"), nrField = combo("cbGST_Nummer");
    ole::ComPtr<TConnection> c = session.Document().FindConnection(connection);
    // An incomplete assignment gives no parcels rather than an error.
    if (!c || table.empty() || kgField.empty() || nrField.empty()) return {};
    Connection& w = *c->Warehouse();
    const TableInfo info = w.Table(table);
    // Without a geometry field there is nothing to locate the point in.
    if (info.PrimaryGeometryField.empty()) return {};
    // The point in the parcels' own coordinate system.
    Point3 at{x, y, 0};
    const int wsEpsg = session.Document().Epsg;
    // Transformed only when both systems are known and differ; an EPSG of 0 on either side leaves
    // the point as given.
    if (wsEpsg && info.SrsId > 0 && wsEpsg != info.SrsId)
        at = CoordinateOperation(wsEpsg, info.SrsId).Transform(at);

    // The parcels around the point, through the spatial index, into the engine.
    kv::TPunktArray points(sizeof(kv::TPunktArrayPunkt), 1000, 0);
    kv::TPolyArray polys(sizeof(kv::TPolyArrayPoly), 100);
    polys.SetPunktArray(&points);
    // Slot 0 of numbers and owner is unused. Each parcel read adds its number, and the index of
    // that number is the id handed to the engine.
    std::vector<std::string> numbers(1);
    std::vector<int> owner(1, 0); // engine polygon index -> index into numbers
    Rect box;
    // The box is the tolerance plus 0.001 on each side, so even a tolerance of 0 queries a 0.002
    // square around the point.
    box.Widen(at.X - tolerance - 0.001, at.Y - tolerance - 0.001);
    box.Widen(at.X + tolerance + 0.001, at.Y + tolerance + 0.001);
    w.ForEachGeometry(
        table, info.PrimaryGeometryField, nrField, box,
        [&](const std::uint8_t* blob, std::size_t size, std::string_view number) {
            numbers.emplace_back(number);
            for (const kv::TWktPolygon& p : EnginePolygons(DecodeGeometryBlob(blob, size))) {
                kv::LadeWktPolygon(p, polys, static_cast<std::int32_t>(numbers.size() - 1));
                // owner is grown to ArrayGr()+1 entries after each polygon, and the added slots
                // get this parcel's index. An engine index k then finds its number through
                // owner[k].
                owner.resize(static_cast<size_t>(polys.ArrayGr()) + 1,
                             static_cast<int>(numbers.size() - 1));
            }
        });
    polys.SetIstBereinigt(true); // each parcel's holes came chained to it
    std::vector<int> inside, boundary;
    // The results are read from position 1 until GetErgebnisItem returns 0.
    polys.SucheMinMax(at.X, at.Y, tolerance);
    for (int pos = 1;; ++pos) {
        const int k = polys.GetErgebnisItem(pos);
        if (k == 0) break;
        if (polys.Poly(k).LochIndex < 0) continue; // a hole answers through its parcel
        const int where = polys.Innerhalb(at.X, at.Y, tolerance, k, false);
        if (where == kv::cInnerhalb) inside.push_back(owner[static_cast<size_t>(k)]);
        if (where == kv::cAufLinie) boundary.push_back(owner[static_cast<size_t>(k)]);
    }
    // Interior hits win. Boundary hits count only when the point is inside no parcel, and then
    // every such parcel is returned with OnBoundary set; with neither, the result is empty.
    const bool onBoundary = inside.empty();
    std::vector<int>& found = onBoundary ? boundary : inside;

    // The community of each: the parcel of that number whose box holds the point.
    std::vector<ParcelAtPoint> out;
    for (int n : found) {
        const std::string& number = numbers[static_cast<size_t>(n)];
        // The engine gives only the number, so every row with that number in any community is
        // read. Only rows whose envelope, widened by the tolerance, holds the point are kept.
        auto rs =
            w.OpenRecordset("SELECT " + w.QuoteName(kgField) + ", " +
                            w.QuoteName(info.PrimaryGeometryField) + " FROM " + w.QuoteName(table) +
                            " WHERE " + w.QuoteName(nrField) + " = " + TextLiteral(number));
        for (; !rs->Eof(); rs->MoveNext()) {
            std::optional<Geometry> g = rs->GetGeometry(1);
            const Rect r = g ? Envelope(*g) : Rect{};
            if (!r.Valid || at.X < r.MinX - tolerance || at.X > r.MaxX + tolerance ||
                at.Y < r.MinY - tolerance || at.Y > r.MaxY + tolerance)
                continue;
            ParcelAtPoint p{CellText(rs->GetValue(0)), number, onBoundary};
            // The same parcel can come back more than once, from several polygons of one parcel or
            // from a number found twice, so it is added only once.
            const bool seen = std::any_of(out.begin(), out.end(), [&](const ParcelAtPoint& q) {
                return q.Kg == p.Kg && q.Number == p.Number;
            });
            if (!seen) out.push_back(std::move(p));
        }
    }
    // Sorted by community, then number, both by kv::CompareParcelNumbers.
    std::sort(out.begin(), out.end(), [](const ParcelAtPoint& a, const ParcelAtPoint& b) {
        if (int c = kv::CompareParcelNumbers(a.Kg, b.Kg)) return c < 0;
        return kv::CompareParcelNumbers(a.Number, b.Number) < 0;
    });
    return out;
}

ListRun PrepareList(ui::Actor& window, const std::string& file, Streams& io) {
    ListRun run;
    run.File = file;
    // "-" reads standard input instead of a file.
    if (file == "-") {
        run.List = ReadParcelList(io.in);
    } else {
        // Binary mode hands the bytes over unchanged; the reader strips the byte order mark and CR
        // itself.
        std::ifstream in(file, std::ios::binary);
        if (!in) throw kv::Error(file + ": the parcel list cannot be read");
        run.List = ReadParcelList(in);
    }
    if (run.List.Entries.empty())
        throw kv::Error(file + ": the list names no parcel" +
                        (run.List.Malformed.empty()
                             ? std::string()
                             : " (line " + std::to_string(run.List.Malformed[0].Line) + ": " +
                                   run.List.Malformed[0].Why + ")"));
    // The two combo lists are matched by index: the number at i and the name at i are one
    // community.
    const ui::TStrings& numbers = window.Get<ui::TComboBox>("cbKGNummern").Items();
    const ui::TStrings& names = window.Get<ui::TComboBox>("cbKGNamen").Items();
    // The community's place in the window's lists (numbers and names stay in step).
    auto indexOf = [&](const std::string& kg) {
        // Digits only are looked up among the numbers, anything else among the names, so "45101"
        // and "Steindorf" can resolve to the same index.
        const bool byNumber = kg.find_first_not_of("0123456789") == std::string::npos;
        return byNumber ? numbers.IndexOf(kg) : names.IndexOf(kg);
    };
    MarkDuplicates(run.List, [&](const std::string& kg) {
        const int i = indexOf(kg);
        // A known community is keyed by its number, so number and name forms match. An unknown one
        // is keyed "?" plus its text, which matches only the same spelling.
        return i >= 0 && i < numbers.Count() ? numbers[i] : "?" + kg;
    });
    for (const ParcelListEntry& e : run.List.Entries) {
        // Duplicates are neither searched nor counted as not found; they appear only in the
        // duplicates report.
        if (e.DuplicateOf) continue;
        const int i = indexOf(e.Kg);
        // Also checks the index against both lists, should their lengths differ.
        if (i < 0 || i >= numbers.Count() || i >= names.Count())
            run.NotFound.emplace_back(&e, "the search window lists no cadastral community '" +
                                              e.Kg + "'");
        else
            run.ToSearch.push_back({&e, numbers[i], names[i]});
    }
    return run;
}

void EnterListed(ui::Actor& window, const ListRun::Item& item) {
    // The community is entered by its number as the window lists it, whichever form the line used.
    EnterParcel(window, item.KgNumber, item.Entry->Number);
}

void ReportList(std::ostream& out, const ListRun& run, size_t found, const char* foundWord) {
    std::vector<std::string> lines;
    // A sorted copy, so the report follows file order whatever order the reasons were added in.
    auto sorted = run.NotFound;
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.first->Line < b.first->Line; });
    for (const auto& [e, why] : sorted)
        lines.push_back("line " + std::to_string(e->Line) + ": " + e->Kg + " " + e->Number + " (" +
                        why + ")");
    PrintList(out, "Not found:", lines);
    lines.clear();
    // Duplicates are counted here from DuplicateOf, as ListRun stores no count.
    size_t duplicates = 0;
    for (const ParcelListEntry& e : run.List.Entries)
        if (e.DuplicateOf) {
            ++duplicates;
            lines.push_back("line " + std::to_string(e.Line) + ": " + e.Kg + " " + e.Number +
                            " (as line " + std::to_string(e.DuplicateOf) + ")");
        }
    PrintList(out, "Duplicates (searched once):", lines);
    lines.clear();
    for (const ParcelListProblem& p : run.List.Malformed)
        lines.push_back("line " + std::to_string(p.Line) + ": \"" + p.Text + "\": " + p.Why);
    PrintList(out, "Malformed lines (skipped):", lines);
    // E.g. "list.csv: 12 found, 1 not found, 2 duplicates, 0 malformed lines".
    out << run.File << ": " << found << " " << foundWord << ", " << run.NotFound.size()
        << " not found, " << duplicates << (duplicates == 1 ? " duplicate, " : " duplicates, ")
        << run.List.Malformed.size()
        << (run.List.Malformed.size() == 1 ? " malformed line\n" : " malformed lines\n");
}

int ListExitCode(const ListRun& run) {
    // Duplicates alone leave the exit code at ExitOk.
    return run.NotFound.empty() && run.List.Malformed.empty() ? ExitOk : ExitNotFound;
}

} // namespace sim::kvhost
