#include "simhost/data/MapRender.h"

#include "platform/base/Error.h"
#include "platform/base/Text.h"
#include "simhost/data/CoordSystem.h"
#include "simhost/data/Warehouse.h"
#include "simhost/data/WorkspaceFile.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

namespace sim {

namespace {

enum class Paint { Tinted, Area, Border, Line, Point, Text };

std::string Num(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    std::string s(buf, r.ptr);
    // Trim the zeros of the fraction: shorter files, same picture.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

std::string Css(std::uint32_t c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return buf;
}

std::string Xml(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

// Tints of the zoning designations: building land reddish, green land green,
// traffic grey; anything else gets a steady colour of its own.
std::uint32_t ZoningColour(const std::string& designation) {
    std::string d = kv::LowerCase(designation);
    struct {
        const char* Prefix;
        std::uint32_t Colour;
    } tints[] = {
        {"bauland-kern", HostColour(214, 96, 77)},     {"bauland-wohn", HostColour(244, 165, 130)},
        {"bauland-dorf", HostColour(240, 190, 120)},   {"bauland-betrieb", HostColour(178, 132, 190)},
        {"bauland", HostColour(250, 200, 170)},        {"grünland-land", HostColour(184, 225, 134)},
        {"grünland-erhol", HostColour(120, 198, 121)}, {"grünland-park", HostColour(102, 189, 99)},
        {"grünland-wald", HostColour(49, 163, 84)},    {"grünland", HostColour(199, 233, 192)},
        {"verkehr", HostColour(200, 200, 200)},        {"gewässer", HostColour(158, 202, 225)},
    };
    for (auto& t : tints)
        if (d.rfind(t.Prefix, 0) == 0) return t.Colour;
    std::uint32_t h = 2166136261u;
    for (char c : d) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
    return HostColour(128 + (h & 0x7F), 128 + ((h >> 8) & 0x7F), 128 + ((h >> 16) & 0x7F));
}

class Canvas {
public:
    Canvas(const Rect& view, int width)
        : FView(view), FScale(width / std::max(view.Width(), 1e-9)), FWidth(width),
          FHeight(static_cast<int>(std::lround(view.Height() * FScale))) {}

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    double Scale() const { return FScale; }
    std::string X(double x) const { return Num((x - FView.MinX) * FScale); }
    std::string Y(double y) const { return Num((FView.MaxY - y) * FScale); }

    // The outline of one geometry as SVG path data (arcs as SVG arcs).
    void PathOf(const Geometry& g, std::string& d) const {
        switch (g.Type) {
        case GeometryType::Line:
            d += "M" + X(g.Start.X) + " " + Y(g.Start.Y) + "L" + X(g.End.X) + " " + Y(g.End.Y);
            break;
        case GeometryType::Polyline:
        case GeometryType::Polygon:
            for (size_t i = 0; i < g.Points.size(); ++i)
                d += (i ? "L" : "M") + X(g.Points[i].X) + " " + Y(g.Points[i].Y);
            if (g.Type == GeometryType::Polygon && !g.Points.empty()) d += "Z";
            break;
        case GeometryType::Rectangle: {
            auto c = RectangleCorners(g);
            for (size_t i = 0; i < 4; ++i) d += (i ? "L" : "M") + X(c[i].X) + " " + Y(c[i].Y);
            d += "Z";
            break;
        }
        case GeometryType::Arc:
            d += "M" + X(g.Start.X) + " " + Y(g.Start.Y);
            ArcTo(g, d);
            break;
        case GeometryType::CompositePolyline:
        case GeometryType::CompositePolygon: {
            bool first = true;
            for (auto& m : g.Members) {
                std::string part;
                PathOf(m, part);
                // Members continue one another: drop each later member's move.
                if (!first && !part.empty() && part[0] == 'M') {
                    size_t next = part.find_first_of("LA", 1);
                    part = next == std::string::npos ? "" : part.substr(next);
                }
                d += part;
                first = false;
            }
            if (g.Type == GeometryType::CompositePolygon) d += "Z";
            break;
        }
        case GeometryType::Boundary:
        case GeometryType::Collection:
            for (auto& m : g.Members) PathOf(m, d);
            break;
        default: break; // points and texts have no outline
        }
    }

    void Draw(const Geometry& g, const DrawStyle& s, std::string& out) const {
        switch (g.Type) {
        case GeometryType::Point:
        case GeometryType::OrientedPoint:
            out += "<circle cx=\"" + X(g.Origin.X) + "\" cy=\"" + Y(g.Origin.Y) + "\" r=\"" +
                   Num(s.PointRadius) + "\" fill=\"" + Css(s.LineColour) + "\"/>\n";
            return;
        case GeometryType::TextPoint:
            out += "<text x=\"" + X(g.Origin.X) + "\" y=\"" + Y(g.Origin.Y) +
                   "\" font-size=\"10\" fill=\"" + Css(s.LineColour) + "\" transform=\"rotate(" +
                   Num(-g.Rotation) + " " + X(g.Origin.X) + " " + Y(g.Origin.Y) + ")\">" +
                   Xml(g.Text) + "</text>\n";
            return;
        case GeometryType::Collection:
            for (auto& m : g.Members) Draw(m, s, out);
            return;
        default: break;
        }
        std::string d;
        PathOf(g, d);
        if (d.empty()) return;
        bool area = HostGeometryTypeOf(g.Type) == gtAreal;
        out += "<path d=\"" + d + "\" fill=\"" +
               (area && s.Filled ? Css(s.FillColour) + "\" fill-opacity=\"" + Num(s.FillOpacity)
                                 : std::string("none")) +
               "\" fill-rule=\"evenodd\" stroke=\"" + Css(s.LineColour) + "\" stroke-width=\"" +
               Num(s.LineWidth) + "\"" + (s.Dashed ? " stroke-dasharray=\"6 3\"" : "") +
               " stroke-linejoin=\"round\"/>\n";
    }

private:
    void ArcTo(const Geometry& a, std::string& d) const {
        std::string r = Num(ArcRadius(a) * FScale);
        // The picture's y axis points down, so counter-clockwise becomes SVG's sweep 1.
        std::string sweep = ArcIsClockwise(a) ? "0" : "1";
        if (a.Start.X == a.End.X && a.Start.Y == a.End.Y) { // a full circle in two halves
            Point3 opposite{2 * a.Centre.X - a.Start.X, 2 * a.Centre.Y - a.Start.Y, 0};
            d += "A" + r + " " + r + " 0 0 " + sweep + " " + X(opposite.X) + " " + Y(opposite.Y);
        }
        d += "A" + r + " " + r + " 0 " + (ArcIsLarge(a) && !(a.Start == a.End) ? "1" : "0") + " " +
             sweep + " " + X(a.End.X) + " " + Y(a.End.Y);
    }
    Rect FView;
    double FScale;
    int FWidth, FHeight;
};

} // namespace

struct MapRenderer::Layer {
    Connection* Conn;
    std::string Table, GeometryField, TintField;
    int SrsId;
    Paint Kind;
    DrawStyle Style;
};

struct MapRenderer::Impl {
    int MapEpsg;
    std::vector<Layer> Layers;
    std::vector<Highlight> Highlights;
    std::optional<Rect> Zoom, View;
    std::string Title;
    std::map<int, CoordinateOperation> ToMap;

    const CoordinateOperation& OperationFrom(int srs) {
        auto it = ToMap.find(srs);
        if (it == ToMap.end()) it = ToMap.emplace(srs, CoordinateOperation(srs, MapEpsg)).first;
        return it->second;
    }
    bool Transforms(int srs) const { return srs > 0 && MapEpsg > 0 && srs != MapEpsg; }
};

MapRenderer::MapRenderer(int mapEpsg) : FImpl(std::make_unique<Impl>()) {
    FImpl->MapEpsg = mapEpsg;
}

MapRenderer::~MapRenderer() = default;

void MapRenderer::AddLayer(Connection& c, const std::string& table, int srsId,
                           const DrawStyle* style) {
    TableInfo t = c.Table(table);
    if (t.PrimaryGeometryField.empty()) throw kv::Error("table " + t.Name + " has no geometry");
    Layer l{&c, t.Name, t.PrimaryGeometryField, "", t.SrsId > 0 ? t.SrsId : srsId, Paint::Area, {}};
    bool hasBez = false;
    for (auto& f : t.Fields) hasBez = hasBez || kv::SameText(f.Name, "BEZ_LANG");
    std::string upper = kv::UpperCase(t.Name);
    switch (t.GeometryType) {
    case gtPoint:
        l.Kind = Paint::Point;
        l.Style = {HostColour(33, 64, 154), 1, false, 0, 0, 2.2, false};
        break;
    case gtGraphicsText: l.Kind = Paint::Text; break;
    case gtLinear:
        l.Kind = Paint::Line;
        l.Style.LineColour = HostColour(90, 90, 90);
        break;
    default:
        if (hasBez) {
            l.Kind = Paint::Tinted;
            l.TintField = "BEZ_LANG";
            l.Style = {HostColour(255, 255, 255), 0, true, 0, 0.85, 0, false};
        } else if (upper.find("KAT_GEM") != std::string::npos) {
            l.Kind = Paint::Border;
            l.Style = {HostColour(150, 30, 30), 2.2, false, 0, 0, 0, true};
        } else {
            l.Kind = Paint::Area;
            l.Style = {HostColour(60, 60, 60), 0.4, false, 0, 0, 0, false};
        }
    }
    if (style) l.Style = *style;
    FImpl->Layers.push_back(std::move(l));
    // Areas first, then lines, points and texts; borders over the parcels.
    std::stable_sort(FImpl->Layers.begin(), FImpl->Layers.end(),
                     [](const Layer& a, const Layer& b) { return a.Kind < b.Kind; });
}

void MapRenderer::AddHighlight(const Geometry& g, const DrawStyle& style) {
    FImpl->Highlights.push_back({g, style});
}

void MapRenderer::SetZoomRect(const Rect& r) { FImpl->Zoom = r; }
void MapRenderer::SetViewRect(const Rect& r) { FImpl->View = r; }
void MapRenderer::SetTitle(const std::string& title) { FImpl->Title = title; }

std::string MapRenderer::RenderSvg(int widthPx) {
    Impl& m = *FImpl;
    // What the picture shows: the view, else the zoom rectangle with a margin, else
    // everything (layer extents from gpkg_contents, highlights).
    Rect view;
    if (m.View) {
        view = *m.View;
    } else if (m.Zoom && m.Zoom->Valid) {
        view = *m.Zoom;
        double margin = std::max(view.Width(), view.Height()) * 0.1 + 1;
        view.Widen(view.MinX - margin, view.MinY - margin);
        view.Widen(view.MaxX + margin, view.MaxY + margin);
    } else {
        for (auto& l : m.Layers) {
            sqlite3_stmt* q = nullptr;
            sqlite3_prepare_v2(l.Conn->Handle(),
                               "SELECT min_x, min_y, max_x, max_y FROM gpkg_contents "
                               "WHERE table_name = ?1 AND min_x IS NOT NULL",
                               -1, &q, nullptr);
            sqlite3_bind_text(q, 1, l.Table.c_str(), -1, SQLITE_TRANSIENT);
            Rect r;
            if (q && sqlite3_step(q) == SQLITE_ROW) {
                r.Widen(sqlite3_column_double(q, 0), sqlite3_column_double(q, 1));
                r.Widen(sqlite3_column_double(q, 2), sqlite3_column_double(q, 3));
            }
            sqlite3_finalize(q);
            if (r.Valid) view.Widen(m.Transforms(l.SrsId) ? m.OperationFrom(l.SrsId).Transform(r) : r);
        }
        for (auto& h : m.Highlights) view.Widen(Envelope(h.G));
    }
    if (!view.Valid || view.Width() <= 0 || view.Height() <= 0) {
        Rect unit;
        unit.Widen(view.Valid ? view.MinX - 50 : 0, view.Valid ? view.MinY - 50 : 0);
        unit.Widen(view.Valid ? view.MaxX + 50 : 100, view.Valid ? view.MaxY + 50 : 100);
        view = unit;
    }
    // Keep the picture within sensible proportions.
    if (view.Height() > 3 * view.Width()) view.Widen(view.MinX - view.Height() / 3, view.MinY);
    if (widthPx < 100) widthPx = 100;
    Canvas cv(view, widthPx);

    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      std::to_string(cv.Width()) + "\" height=\"" + std::to_string(cv.Height() + 30) +
                      "\" viewBox=\"0 0 " + std::to_string(cv.Width()) + " " +
                      std::to_string(cv.Height() + 30) + "\" font-family=\"sans-serif\">\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";

    for (auto& l : m.Layers) {
        out += "<g id=\"" + Xml(l.Table) + "\">\n";
        bool transform = m.Transforms(l.SrsId);
        Rect query = transform ? CoordinateOperation(m.MapEpsg, l.SrsId).Transform(view) : view;
        std::string sql = "SELECT " + QuoteIdentifier(l.GeometryField) +
                          (l.TintField.empty() ? "" : ", " + QuoteIdentifier(l.TintField)) +
                          " FROM " + QuoteIdentifier(l.Table);
        // A plain statement: blobs are looked at in place, without copies.
        sqlite3_stmt* raw = nullptr;
        sqlite3_prepare_v2(l.Conn->Handle(), sql.c_str(), -1, &raw, nullptr);
        while (raw && sqlite3_step(raw) == SQLITE_ROW) {
            const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(raw, 0));
            if (!p) continue;
            size_t n = static_cast<size_t>(sqlite3_column_bytes(raw, 0));
            try {
                if (!BlobEnvelope(p, n).Intersects(query)) continue;
                Geometry g = DecodeGeometryBlob(p, n);
                if (transform) m.OperationFrom(l.SrsId).Transform(g);
                DrawStyle s = l.Style;
                if (!l.TintField.empty()) {
                    const unsigned char* t = sqlite3_column_text(raw, 1);
                    s.FillColour = ZoningColour(t ? reinterpret_cast<const char*>(t) : "");
                    s.LineColour = s.FillColour;
                }
                cv.Draw(g, s, out);
            } catch (const kv::Error&) {
                // A damaged geometry is left out of the picture; the rest is drawn.
            }
        }
        sqlite3_finalize(raw);
        out += "</g>\n";
    }
    if (!m.Highlights.empty()) {
        out += "<g id=\"highlights\">\n";
        for (auto& h : m.Highlights) cv.Draw(h.G, h.Style, out);
        out += "</g>\n";
    }
    if (m.Zoom && m.Zoom->Valid) {
        const Rect& z = *m.Zoom;
        out += "<rect id=\"zoom\" x=\"" + cv.X(z.MinX) + "\" y=\"" + cv.Y(z.MaxY) + "\" width=\"" +
               Num(z.Width() * cv.Scale()) + "\" height=\"" + Num(z.Height() * cv.Scale()) +
               "\" fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"1.5\" "
               "stroke-dasharray=\"8 4\"/>\n";
    }

    // Scale bar of a round length near a fifth of the width, north arrow, caption.
    double target = view.Width() / 5, step = std::pow(10, std::floor(std::log10(target)));
    double len = target >= 5 * step ? 5 * step : target >= 2 * step ? 2 * step : step;
    std::string bar = Num(len * cv.Scale());
    int y0 = cv.Height() + 18;
    out += "<rect x=\"0\" y=\"" + std::to_string(cv.Height()) + "\" width=\"" +
           std::to_string(cv.Width()) + "\" height=\"30\" fill=\"#f4f4f4\"/>\n";
    out += "<path d=\"M10 " + std::to_string(y0) + "h" + bar + "\" stroke=\"#000\" "
           "stroke-width=\"3\"/>\n";
    out += "<text x=\"" + Num(14 + len * cv.Scale()) + "\" y=\"" + std::to_string(y0 + 4) +
           "\" font-size=\"11\">" + Num(len) + " m</text>\n";
    out += "<text x=\"" + std::to_string(cv.Width() - 10) + "\" y=\"" + std::to_string(y0 + 4) +
           "\" font-size=\"11\" text-anchor=\"end\">" +
           Xml((m.Title.empty() ? std::string() : m.Title + "  ·  ") +
               (m.MapEpsg > 0 ? "EPSG:" + std::to_string(m.MapEpsg) : std::string())) +
           "</text>\n";
    out += "<g transform=\"translate(" + std::to_string(cv.Width() - 24) +
           " 14)\"><path d=\"M0 22L8 0L16 22L8 16Z\" fill=\"#222\"/><text x=\"8\" y=\"34\" "
           "font-size=\"11\" text-anchor=\"middle\">N</text></g>\n";
    out += "</svg>\n";
    return out;
}

std::string RenderWorkspaceMap(const std::string& workspaceFile,
                               const std::vector<Highlight>& highlights, int widthPx) {
    Workspace ws = LoadWorkspace(workspaceFile);
    const WindowDef* win = ActiveWindow(ws);
    if (!win || win->Type != kMapWindow) {
        win = nullptr;
        for (auto& w : ws.Windows)
            if (w.Type == kMapWindow) {
                win = &w;
                break;
            }
    }
    if (!win) throw kv::Error(workspaceFile + ": the workspace has no map window");
    std::map<std::string, std::unique_ptr<Connection>> open;
    auto connection = [&](const std::string& name) -> Connection& {
        auto& c = open[name];
        if (!c) {
            const ConnectionDef* def = FindConnection(ws, name);
            if (!def) throw kv::Error(workspaceFile + ": no connection named \"" + name + "\"");
            c = Connection::Open(ResolveConnectionPath(workspaceFile, *def), def->Type, true);
        }
        return *c;
    };
    MapRenderer r(ws.CoordinateSystem);
    r.SetTitle(ws.Name + " – " + win->Caption);
    if (win->MapView.Layers.empty()) {
        for (auto& def : ws.Connections) {
            Connection& c = connection(def.Name);
            for (auto& t : c.TableNames())
                if (c.Table(t).IsFeatureClass) r.AddLayer(c, t, def.CoordinateSystem);
        }
    } else {
        for (auto& l : win->MapView.Layers)
            r.AddLayer(connection(l.Connection), l.Table,
                       FindConnection(ws, l.Connection)->CoordinateSystem);
    }
    for (auto& h : highlights) r.AddHighlight(h.G, h.Style);
    if (win->MapView.Zoom) r.SetZoomRect(*win->MapView.Zoom);
    return r.RenderSvg(widthPx);
}

} // namespace sim
