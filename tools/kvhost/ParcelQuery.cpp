#include "tools/kvhost/ParcelQuery.h"

#include "platform/base/ParcelOrder.h"
#include "simhost/ComWarehouse.h"
#include "tools/kvhost/ViewerSession.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <ostream>

namespace sim::kvhost {

namespace {

std::string TextLiteral(const std::string& text) {
    std::string out = "'";
    for (char ch : text) out += ch == '\'' ? std::string("''") : std::string(1, ch);
    return out + "'";
}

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
    std::vector<Point3> ring;
    for (const Geometry& m : g.Members) {
        if (m.Type == GeometryType::Polyline)
            ring.insert(ring.end(), m.Points.begin(), m.Points.end());
        else
            ring.insert(ring.end(), {m.Start, m.End});
    }
    return ring;
}

std::string CellText(const Value& v) {
    return IsNull(v) ? std::string() : ValueToText(v);
}

} // namespace

double PlaneArea(const Geometry& g) {
    switch (g.Type) {
    case GeometryType::Polygon: return RingArea(g.Points);
    case GeometryType::Rectangle: return std::abs(g.Width * g.Height);
    case GeometryType::CompositePolygon: return RingArea(CompositeRing(g));
    case GeometryType::Boundary: {
        double area = g.Members.empty() ? 0 : PlaneArea(g.Members[0]);
        for (size_t i = 1; i < g.Members.size(); ++i) area -= PlaneArea(g.Members[i]);
        return area;
    }
    case GeometryType::Collection: {
        double area = 0;
        for (const Geometry& m : g.Members) area += PlaneArea(m);
        return area;
    }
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
    auto [end, ec] = std::from_chars(kgText.data(), kgText.data() + kgText.size(), kg);
    if (ec != std::errc{} || end != kgText.data() + kgText.size()) return;
    ole::ComPtr<TConnection> c = session.Document().FindConnection(connection);
    if (!c || table.empty() || kgField.empty() || nrField.empty()) return;

    std::vector<std::string> fields = {kgField, nrField};
    for (const char* optional : {"cbGST_GB", "cbGST_EZ"})
        if (std::string f = combo(optional); !f.empty()) fields.push_back(f);
    Connection& w = *c->Warehouse();
    std::string sql = "SELECT ";
    for (const std::string& f : fields) sql += w.QuoteName(f) + ", ";
    const TableInfo info = w.Table(table);
    const std::string& geometry = info.PrimaryGeometryField;
    sql += geometry.empty() ? "NULL" : w.QuoteName(geometry);
    sql += " FROM " + w.QuoteName(table) + " WHERE " + w.QuoteName(kgField) + " = " +
           std::to_string(kg) + " AND " + w.QuoteName(nrField) + " LIKE " + TextLiteral(pattern);
    // The connection's own warehouse: its LIKE dialect is the one the window's search used.
    std::unique_ptr<Recordset> rs = w.OpenRecordset(sql);
    hits.FieldNames = fields;
    hits.SrsId = info.SrsId;
    const int g = static_cast<int>(fields.size());
    for (; !rs->Eof(); rs->MoveNext()) {
        ParcelHit hit;
        for (int i = 0; i < g; ++i) hit.Fields.push_back(rs->GetValue(i));
        hit.Shape = rs->GetGeometry(g);
        hits.Rows.push_back(std::move(hit));
    }
}

void SortParcels(ParcelHits& hits) {
    std::stable_sort(
        hits.Rows.begin(), hits.Rows.end(), [](const ParcelHit& a, const ParcelHit& b) {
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
    l.Columns.push_back({"Fläche", ColumnKind::Number, 2});
    for (const char* c : {"minX", "minY", "maxX", "maxY"})
        l.Columns.push_back({c, ColumnKind::Number, 2});
    for (const ParcelHit& hit : hits.Rows) {
        std::vector<Value> row = hit.Fields;
        const Rect r = hit.Shape ? Envelope(*hit.Shape) : Rect{};
        // No geometry: the area and the extent stay empty (null), not 0.
        row.emplace_back();
        if (hit.Shape) row.back() = PlaneArea(*hit.Shape);
        for (double v : {r.MinX, r.MinY, r.MaxX, r.MaxY}) {
            row.emplace_back();
            if (r.Valid) row.back() = v;
        }
        l.Rows.push_back(std::move(row));
    }
    return l;
}

ListRun PrepareList(ui::Actor& window, const std::string& file, Streams& io) {
    ListRun run;
    run.File = file;
    if (file == "-") {
        run.List = ReadParcelList(io.in);
    } else {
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
    const ui::TStrings& numbers = window.Get<ui::TComboBox>("cbKGNummern").Items();
    const ui::TStrings& names = window.Get<ui::TComboBox>("cbKGNamen").Items();
    // The community's place in the window's lists (numbers and names stay in step).
    auto indexOf = [&](const std::string& kg) {
        const bool byNumber = kg.find_first_not_of("0123456789") == std::string::npos;
        return byNumber ? numbers.IndexOf(kg) : names.IndexOf(kg);
    };
    MarkDuplicates(run.List, [&](const std::string& kg) {
        const int i = indexOf(kg);
        return i >= 0 && i < numbers.Count() ? numbers[i] : "?" + kg;
    });
    for (const ParcelListEntry& e : run.List.Entries) {
        if (e.DuplicateOf) continue;
        const int i = indexOf(e.Kg);
        if (i < 0 || i >= numbers.Count() || i >= names.Count())
            run.NotFound.emplace_back(&e, "the search window lists no cadastral community '" +
                                              e.Kg + "'");
        else
            run.ToSearch.push_back({&e, numbers[i], names[i]});
    }
    return run;
}

void EnterListed(ui::Actor& window, const ListRun::Item& item) {
    EnterParcel(window, item.KgNumber, item.Entry->Number);
}

void ReportList(std::ostream& out, const ListRun& run, size_t found, const char* foundWord) {
    std::vector<std::string> lines;
    auto sorted = run.NotFound;
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.first->Line < b.first->Line; });
    for (const auto& [e, why] : sorted)
        lines.push_back("line " + std::to_string(e->Line) + ": " + e->Kg + " " + e->Number + " (" +
                        why + ")");
    PrintList(out, "Not found:", lines);
    lines.clear();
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
    out << run.File << ": " << found << " " << foundWord << ", " << run.NotFound.size()
        << " not found, " << duplicates << (duplicates == 1 ? " duplicate, " : " duplicates, ")
        << run.List.Malformed.size()
        << (run.List.Malformed.size() == 1 ? " malformed line\n" : " malformed lines\n");
}

int ListExitCode(const ListRun& run) {
    return run.NotFound.empty() && run.List.Malformed.empty() ? ExitOk : ExitNotFound;
}

} // namespace sim::kvhost
