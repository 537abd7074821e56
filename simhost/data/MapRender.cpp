#include "simhost/data/MapRender.h"

#include "platform/base/Error.h"
#include "platform/base/Text.h"
#include "simhost/data/CoordSystem.h"
#include "simhost/data/GeometryBlob.h"
#include "simhost/data/PgWarehouse.h"
#include "simhost/data/SpatialIndex.h"
#include "simhost/data/Warehouse.h"
#include "simhost/data/WorkspaceFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>
#include <unordered_map>

namespace sim {

namespace {

// The band below the map for scale bar, caption and north arrow.
constexpr int FooterPx = 30;

enum class LayerKind { Tinted, Area, Border, Line, Point, Text };

// Tints of the zoning designations: building land reddish, green land green,
// traffic grey; anything else gets a steady colour of its own.
std::uint32_t ZoningColour(const std::string& designation) {
    std::string d = kv::LowerCase(designation);
    struct {
        const char* Prefix;
        std::uint32_t Colour;
    } tints[] = {
        {"bauland-kern", HostColour(214, 96, 77)},
        {"bauland-wohn", HostColour(244, 165, 130)},
        {"bauland-dorf", HostColour(240, 190, 120)},
        {"bauland-betrieb", HostColour(178, 132, 190)},
        {"bauland", HostColour(250, 200, 170)},
        {"grünland-land", HostColour(184, 225, 134)},
        {"grünland-erhol", HostColour(120, 198, 121)},
        {"grünland-park", HostColour(102, 189, 99)},
        {"grünland-wald", HostColour(49, 163, 84)},
        {"grünland", HostColour(199, 233, 192)},
        {"verkehr", HostColour(200, 200, 200)},
        {"gewässer", HostColour(158, 202, 225)},
    };
    for (auto& t : tints)
        if (d.rfind(t.Prefix, 0) == 0) return t.Colour;
    std::uint32_t h = 2166136261u;
    for (char c : d) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
    return HostColour(128 + (h & 0x7F), 128 + ((h >> 8) & 0x7F), 128 + ((h >> 16) & 0x7F));
}

// One feature of a legend entry as read: its blob (decoded only when it shows; it lives
// while its row is the current one), its envelope and system, and the class it falls in.
struct EntryFeature {
    const std::uint8_t* Shape = nullptr;
    size_t Size = 0;
    Rect Envelope;
    int SrsId;
    int Class;
    std::string Label;       // the parcel number or street name, when the rows carry one
    bool LabelAlong = false; // a street name, written along lines (else a number in areas)
};

// The field that numbers the parcels of a cadastral table: a community field "KG" beside
// a number field. Tables of other kinds get no labels, the zoning neither: its areas
// carry the number of the parcel they were cut from, which would write it twice.
std::string ParcelNumberField(const std::vector<std::string>& names) {
    bool kg = false;
    std::string number;
    for (const std::string& n : names) {
        if (kv::SameText(n, "BEZ_LANG")) return {};
        kg = kg || kv::SameText(n, "KG");
        for (const char* candidate : {"NUMMER", "GNR", "GST_NR", "GSTNR"})
            if (number.empty() && kv::SameText(n, candidate)) number = n;
    }
    return kg ? number : std::string();
}

// The field that names the streets of a line table, when it has one.
std::string StreetNameField(const std::vector<std::string>& names) {
    for (const char* candidate : {"STRASSENNAME", "STRASSE", "STRNAME", "SNAME", "NAME"})
        for (const std::string& n : names)
            if (kv::SameText(n, candidate)) return n;
    return {};
}

// Parcel numbers are written this large (pixels at 96 dpi, 2.6 mm on paper).
constexpr double LabelPx = 10;

// The labels of a picture. They are offered while the layers are drawn and placed at the
// end, when every area symbol is known: a number keeps clear of the symbols (the zoning's
// pattern sits in the middle of the parcel it was cut from) and of the labels placed
// before it, moving below or above a symbol in its way while it stays inside its parcel;
// one that finds no free place is left out.
class LabelPlacer {
public:
    // Offers `text` for the area `path` (picture pixels) when it fits inside the area's
    // box with room to spare: the box wider than the text and 2.5 times its height. The
    // rule goes by the parcel's size on the picture rather than by a scale, so it keeps
    // labels off an overview (parcels a few pixels wide) at any picture size.
    void Offer(const PathData& path, double boxWidth, double boxHeight, std::string text,
               double pictureWidth, double pictureHeight) {
        if (text.empty() || !Fits(text, boxWidth, boxHeight)) return;
        double x = 0, y = 0;
        if (!LabelPoint(path, x, y, pictureWidth, pictureHeight)) return;
        double top = y, bottom = y;
        for (const PathStep& st : path)
            if (st.What != PathStep::Close)
                top = std::min(top, st.Y), bottom = std::max(bottom, st.Y);
        top = std::max(top, 0.0);
        if (pictureHeight > 0) bottom = std::min(bottom, pictureHeight);
        FPending.push_back(
            {{x, y, TextWidth(text) / 2, LabelPx / 2, 0, std::move(text)}, top, bottom});
    }
    // Offers `text` along the longest straight piece of the line `path` (picture pixels)
    // when the piece is longer than the text, turned so that it reads from left to right.
    void OfferAlong(const PathData& path, std::string text) {
        if (text.empty()) return;
        double best = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        for (size_t i = 1; i < path.size(); ++i) {
            const PathStep &a = path[i - 1], &b = path[i];
            if (b.What != PathStep::Line || a.What == PathStep::Close) continue;
            const double len = std::hypot(b.X - a.X, b.Y - a.Y);
            if (len > best) best = len, x1 = a.X, y1 = a.Y, x2 = b.X, y2 = b.Y;
        }
        const double w = TextWidth(text);
        if (best < w + 10) return;
        double angle = std::atan2(-(y2 - y1), x2 - x1) * 180 / std::numbers::pi;
        if (angle > 90) angle -= 180;
        if (angle <= -90) angle += 180;
        // The baseline lies below the line's middle by a third of the text's height, in the
        // text's own direction, so that the line runs through the letters' middle.
        const double r = angle * std::numbers::pi / 180, drop = LabelPx * 0.35;
        const double x = (x1 + x2) / 2 + drop * std::sin(r),
                     y = (y1 + y2) / 2 + drop * std::cos(r) - drop;
        // A turned name stays where its line is: it has no room to move.
        FPending.push_back({{x, y, w / 2, LabelPx / 2, angle, std::move(text)}, y, y});
    }
    static bool Fits(const std::string& text, double boxWidth, double boxHeight) {
        return boxWidth >= TextWidth(text) + 6 && boxHeight >= LabelPx * 2.5;
    }
    // Places the labels offered, clear of the area symbols in `symbols` (picture pixels),
    // and draws them.
    void Draw(const std::vector<Rect>& symbols, Painter& out) {
        for (const Rect& r : symbols)
            Occupy({(r.MinX + r.MaxX) / 2,
                    (r.MinY + r.MaxY) / 2,
                    r.Width() / 2,
                    r.Height() / 2,
                    0,
                    {}});
        std::vector<const Placed*> shown;
        for (Pending& p : FPending) {
            Placed& l = p.Label;
            std::optional<double> at;
            if (const Placed* in = Blocker(l, l.Y); !in) {
                at = l.Y;
            } else if (in->Text.empty()) {
                // Below the symbol in the way, else above it, while the label stays inside.
                for (int side : {1, -1}) {
                    const double y = in->Y + side * (in->HalfHeight + l.HalfHeight + 1);
                    if (y - l.HalfHeight >= p.Top && y + l.HalfHeight <= p.Bottom &&
                        !Blocker(l, y)) {
                        at = y;
                        break;
                    }
                }
            }
            if (!at) continue;
            l.Y = *at;
            shown.push_back(&Occupy(std::move(l)));
        }
        if (shown.empty()) return;
        out.BeginGroup("labels");
        TextLook t;
        t.Size = LabelPx;
        t.Colour = HostColour(0x33, 0x33, 0x33);
        t.ColourSet = true;
        t.Anchor = TextAnchor::Middle;
        for (const Placed* p : shown) {
            t.Rotation = p->Rotation;
            out.Text(p->X, p->Y + LabelPx * 0.35, p->Text, t);
        }
        out.EndGroup();
    }

private:
    // A generous estimate of the text's width: digits and the slash of a sans-serif
    // face are narrower than 0.6 of its size.
    static double TextWidth(const std::string& text) {
        size_t chars = 0;
        for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
        return 0.6 * LabelPx * static_cast<double>(chars);
    }
    struct Placed {
        double X, Y, HalfWidth, HalfHeight, Rotation;
        std::string Text; // empty: a symbol, kept clear of but not written
    };
    struct Pending {
        Placed Label;
        double Top, Bottom; // the room the label may move in
    };
    // The boxes are filed by the cells of a coarse grid they touch, so a picture with many
    // thousand labels compares each only with its neighbours.
    static constexpr double Cell = 128;
    template <class F> void ForCells(const Placed& p, const F& f) const {
        const auto lo = [](double v) { return static_cast<long long>(std::floor(v / Cell)); };
        for (long long cx = lo(p.X - p.HalfWidth); cx <= lo(p.X + p.HalfWidth); ++cx)
            for (long long cy = lo(p.Y - p.HalfHeight); cy <= lo(p.Y + p.HalfHeight); ++cy)
                if (f(cx * 1000003 + cy)) return;
    }
    // The first box placed that `l` would overlap with its middle at height y, or null.
    const Placed* Blocker(const Placed& l, double y) const {
        Placed there = {l.X, y, l.HalfWidth, l.HalfHeight, 0, {}};
        const Placed* found = nullptr;
        ForCells(there, [&](long long key) {
            auto it = FGrid.find(key);
            if (it == FGrid.end()) return false;
            for (size_t i : it->second) {
                const Placed& p = FPlaced[i];
                if (std::abs(p.X - l.X) < p.HalfWidth + l.HalfWidth &&
                    std::abs(p.Y - y) < p.HalfHeight + l.HalfHeight) {
                    found = &p;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    const Placed& Occupy(Placed p) {
        ForCells(p, [&](long long key) {
            FGrid[key].push_back(FPlaced.size());
            return false;
        });
        FPlaced.push_back(std::move(p));
        return FPlaced.back();
    }
    std::deque<Placed> FPlaced; // stable addresses for the labels shown
    std::vector<Pending> FPending;
    std::unordered_map<long long, std::vector<size_t>> FGrid;
};

} // namespace

struct MapRenderer::Layer {
    Connection* Conn;
    std::string Table, GeometryField, TintField, LabelField;
    int SrsId;
    LayerKind Kind;
    DrawStyle Style;
};

struct MapRenderer::Impl {
    int MapEpsg;
    std::vector<Layer> Layers;
    std::vector<EntryLayer> Entries;
    std::vector<Highlight> Highlights;
    std::optional<Rect> Zoom, View;
    std::string Title;
    bool Decorations = true;
    double PixelsPerUnit = 0; // 0: the picture's width decides
    double Scale = 1;         // pixels per unit of what Prepare settled
    std::map<int, CoordinateOperation> ToMap;
    // What Prepare settled for Paint.
    Rect Shown;
    int Width = 0, Height = 0;
    std::vector<char> EntryNoted;      // entries whose damaged geometries Prepare named
    std::map<int, Rect> QueryBySystem; // the view in the system of a layer's geometries
    std::vector<std::string> Notes;    // what the picture left out, and why

    const Rect& QueryIn(int srs, const Rect& view) {
        auto q = QueryBySystem.find(srs);
        if (q == QueryBySystem.end())
            q = QueryBySystem
                    .emplace(srs, Transforms(srs)
                                      ? CoordinateOperation(MapEpsg, srs).Transform(view)
                                      : view)
                    .first;
        return q->second;
    }

    const CoordinateOperation& OperationFrom(int srs) {
        auto it = ToMap.find(srs);
        if (it == ToMap.end()) it = ToMap.emplace(srs, CoordinateOperation(srs, MapEpsg)).first;
        return it->second;
    }
    bool Transforms(int srs) const { return srs > 0 && MapEpsg > 0 && srs != MapEpsg; }

    void NoteDamagedEntry(const EntryLayer& e);
    void NoteDamagedLayer(const Layer& l);
};

namespace {

// The band below the map: scale bar of a round length near a fifth of the width, the
// caption and the north arrow, where they hide nothing of the map.
void DrawFooter(Painter& out, double viewWidth, double pxPerUnit, int width, int height,
                const std::string& title, int epsg) {
    const double len = ScaleBarLength(viewWidth / 5);
    const double bar = len * pxPerUnit, y0 = height + 18;
    Look footer;
    footer.Fill = true;
    footer.FillColour = HostColour(0xf4, 0xf4, 0xf4);
    out.Box(0, height, width, FooterPx, footer);
    Look barLook;
    barLook.Stroke = true;
    barLook.StrokeWidth = 3;
    out.Path({{PathStep::Move, false, false, 10, y0}, {PathStep::Line, false, false, 10 + bar, y0}},
             barLook);
    TextLook caption;
    caption.Size = 11;
    out.Text(14 + bar, y0 + 4, SvgNumber(len) + " m", caption);
    caption.Anchor = TextAnchor::End;
    out.Text(width - 40, y0 + 4,
             (title.empty() ? std::string() : title + "  ·  ") +
                 (epsg > 0 ? "EPSG:" + std::to_string(epsg) : std::string()),
             caption);
    DrawNorthArrow(out, width - 22, height + 4, 22);
    caption.Anchor = TextAnchor::End;
    out.Text(width - 24, y0 + 4, "N", caption);
}

} // namespace

double ScaleBarLength(double target) {
    if (!(target > 0)) return 1;
    const double step = std::pow(10, std::floor(std::log10(target)));
    return target >= 5 * step ? 5 * step : target >= 2 * step ? 2 * step : step;
}

void DrawNorthArrow(Painter& out, double left, double top, double height) {
    const double w = height * 8 / 11;
    Look arrow;
    arrow.Fill = true;
    arrow.FillColour = HostColour(0x22, 0x22, 0x22);
    out.Path({{PathStep::Move, false, false, left, top + height},
              {PathStep::Line, false, false, left + w / 2, top},
              {PathStep::Line, false, false, left + w, top + height},
              {PathStep::Line, false, false, left + w / 2, top + height * 8 / 11},
              {PathStep::Close}},
             arrow);
}

MapRenderer::MapRenderer(int mapEpsg) : FImpl(std::make_unique<Impl>()) {
    FImpl->MapEpsg = mapEpsg;
}

MapRenderer::~MapRenderer() = default;

void MapRenderer::AddLayer(Connection& c, const std::string& table, int srsId,
                           const DrawStyle* style) {
    const auto definition = c.TableDefinition(table);
    const TableInfo& t = *definition;
    if (t.PrimaryGeometryField.empty()) throw kv::Error("table " + t.Name + " has no geometry");
    Layer l{
        &c, t.Name, t.PrimaryGeometryField, "", "", t.SrsId > 0 ? t.SrsId : srsId, LayerKind::Area,
        {}};
    bool hasBez = false;
    std::vector<std::string> names;
    for (auto& f : t.Fields) {
        hasBez = hasBez || kv::SameText(f.Name, "BEZ_LANG");
        names.push_back(f.Name);
    }
    std::string upper = kv::UpperCase(t.Name);
    switch (t.GeometryType) {
    case gtPoint:
        l.Kind = LayerKind::Point;
        l.Style = {HostColour(33, 64, 154), 1, false, 0, 0, 2.2, false};
        break;
    case gtGraphicsText: l.Kind = LayerKind::Text; break;
    case gtLinear:
        l.Kind = LayerKind::Line;
        l.Style.LineColour = HostColour(90, 90, 90);
        l.LabelField = StreetNameField(names);
        break;
    default:
        if (hasBez) {
            l.Kind = LayerKind::Tinted;
            l.TintField = "BEZ_LANG";
            l.Style = {HostColour(255, 255, 255), 0, true, 0, 0.85, 0, false};
        } else if (upper.find("KAT_GEM") != std::string::npos) {
            l.Kind = LayerKind::Border;
            l.Style = {HostColour(150, 30, 30), 2.2, false, 0, 0, 0, true};
        } else {
            l.Kind = LayerKind::Area;
            l.Style = {HostColour(60, 60, 60), 0.4, false, 0, 0, 0, false};
            l.LabelField = ParcelNumberField(names);
        }
    }
    if (style) l.Style = *style;
    FImpl->Layers.push_back(std::move(l));
    // Areas first, then lines, points and texts; borders over the parcels.
    std::stable_sort(FImpl->Layers.begin(), FImpl->Layers.end(),
                     [](const Layer& a, const Layer& b) { return a.Kind < b.Kind; });
}

void MapRenderer::AddEntryLayer(EntryLayer layer) {
    FImpl->Entries.push_back(std::move(layer));
}

void MapRenderer::AddHighlight(const Geometry& g, const DrawStyle& style) {
    FImpl->Highlights.push_back({g, style});
}

void MapRenderer::SetZoomRect(const Rect& r) {
    FImpl->Zoom = r;
}
void MapRenderer::SetViewRect(const Rect& r) {
    FImpl->View = r;
}
void MapRenderer::SetTitle(const std::string& title) {
    FImpl->Title = title;
}
void MapRenderer::SetDecorations(bool on) {
    FImpl->Decorations = on;
}
void MapRenderer::SetPixelsPerUnit(double pixels) {
    FImpl->PixelsPerUnit = pixels;
}

namespace {

// The first visible class of `layer` that `v` falls in, or -1.
int ClassOf(const EntryLayer& layer, const Value* v) {
    std::optional<double> number;
    std::string text;
    if (v) {
        if (auto* i = std::get_if<long long>(v))
            number = static_cast<double>(*i);
        else if (auto* d = std::get_if<double>(v))
            number = *d;
        else if (auto* t = std::get_if<std::string>(v)) {
            double parsed = 0;
            auto r = std::from_chars(t->data(), t->data() + t->size(), parsed);
            if (r.ec == std::errc() && r.ptr == t->data() + t->size()) number = parsed;
        }
        if (!IsNull(*v)) text = ValueToText(*v);
    }
    const auto& classes = layer.Classes;
    for (size_t i = 0; i < classes.size(); ++i) {
        const EntryLayer::Class& c = classes[i];
        bool in = c.Match == EntryLayer::Class::All ||
                  (c.Match == EntryLayer::Class::Unique && v && !IsNull(*v) && text == c.Value) ||
                  (c.Match == EntryLayer::Class::Range && number && c.Minimum <= *number &&
                   *number < c.Maximum);
        if (in) return c.Visible ? static_cast<int>(i) : -1;
    }
    // The upper bound of the last range that holds a value still counts.
    for (size_t i = classes.size(); i-- > 0;)
        if (classes[i].Match == EntryLayer::Class::Range && number && *number == classes[i].Maximum)
            return classes[i].Visible ? static_cast<int>(i) : -1;
    return -1;
}

// Hands every feature of `layer` that falls in a visible class (and that `keep`, given
// its envelope and system, accepts) to `use`, in one pass over its rows, until `use`
// returns false. Nothing is kept: a picture of any number of features holds one row.
// `view` (in the map's system `mapEpsg`), when given, lets the rows be read through
// the warehouse's spatial index.
void ReadEntry(const EntryLayer& layer, const std::function<bool(const Rect&, int)>& keep,
               bool& damaged, const std::function<bool(const EntryFeature&)>& use,
               const Rect* view = nullptr, int mapEpsg = 0) {
    if (!layer.Open) return;
    std::unique_ptr<Recordset> rows;
    try {
        rows = view && layer.OpenInside ? layer.OpenInside(*view, mapEpsg) : layer.Open();
    } catch (const kv::Error& e) {
        throw kv::Error("the legend entry '" + layer.Title + "' cannot be drawn: " + e.what());
    }
    int geometry = layer.GeometryField.empty() ? rows->GeometryFieldIndex()
                                               : rows->FieldIndex(layer.GeometryField);
    if (geometry < 0) return;
    int attribute = layer.AttributeField.empty() ? -1 : rows->FieldIndex(layer.AttributeField);
    std::vector<std::string> names;
    for (int i = 0; i < rows->FieldCount(); ++i) names.push_back(rows->Field(i).Name);
    std::string labelField = ParcelNumberField(names);
    const bool along = labelField.empty();
    if (along) labelField = StreetNameField(names);
    const int label = labelField.empty() ? -1 : rows->FieldIndex(labelField);
    int fieldSrs = rows->Field(geometry).SrsId > 0 ? rows->Field(geometry).SrsId : layer.SrsId;
    EntryFeature f;
    f.LabelAlong = along;
    for (; !rows->Eof(); rows->MoveNext()) {
        const auto* blob = std::get_if<Blob>(&rows->GetValue(geometry));
        if (!blob || blob->empty()) continue;
        int cls = ClassOf(layer, attribute >= 0 ? &rows->GetValue(attribute) : nullptr);
        if (cls < 0) continue;
        Rect envelope;
        try {
            envelope = BlobEnvelope(blob->data(), blob->size());
        } catch (const kv::Error&) {
            // A damaged geometry is left out of the picture (and named); the rest is drawn.
            damaged = true;
            continue;
        }
        int srs = BlobHeaderSrsId(blob->data(), blob->size()).value_or(0);
        if (srs <= 0) srs = fieldSrs;
        // A view that cannot be carried into the feature's system ends the picture with
        // that error, once, instead of being tried again for every feature.
        if (!keep || keep(envelope, srs)) {
            const Value* text = label >= 0 ? &rows->GetValue(label) : nullptr;
            f.Shape = blob->data();
            f.Size = blob->size();
            f.Envelope = envelope;
            f.SrsId = srs;
            f.Class = cls;
            f.Label = text && !IsNull(*text) ? ValueToText(*text) : std::string();
            if (!use(f)) return;
        }
    }
}

// Names the damaged geometries of `rows` (field `geometry`) that the picture left out.
// It runs only once one was met, so a sound table is read once, as before.
void NoteDamaged(Recordset& rows, int geometry, const std::string& source,
                 std::vector<std::string>& notes) {
    if (geometry < 0) return;
    for (int n = 1; !rows.Eof(); rows.MoveNext(), ++n) {
        const auto* blob = std::get_if<Blob>(&rows.GetValue(geometry));
        if (!blob || blob->empty()) continue;
        try {
            DecodeRowGeometry(rows, geometry, *blob);
        } catch (const kv::Error& e) {
            std::string note = source + ": " +
                               (rows.RowPlace(geometry).empty() ? "row " + std::to_string(n) + ": "
                                                                : std::string()) +
                               e.what() + " (left out of the map)";
            if (std::find(notes.begin(), notes.end(), note) == notes.end())
                notes.push_back(std::move(note));
        }
    }
}

// A zoom rectangle near the ends of the number range widens to a view without a finite
// size: it has no scale and would reach the warehouse's index as "inf".
void RequireFiniteView(const Rect& view) {
    if (!std::isfinite(view.Width()) || !std::isfinite(view.Height()))
        throw kv::Error("the map cannot be drawn: its view (" + SvgNumber(view.MinX) + ", " +
                        SvgNumber(view.MinY) + ") – (" + SvgNumber(view.MaxX) + ", " +
                        SvgNumber(view.MaxY) + ") has no finite size");
}

} // namespace

void MapRenderer::Impl::NoteDamagedEntry(const EntryLayer& e) {
    const std::string source = "legend entry '" + e.Title + "'";
    try {
        std::unique_ptr<Recordset> rows = e.Open();
        NoteDamaged(*rows,
                    e.GeometryField.empty() ? rows->GeometryFieldIndex()
                                            : rows->FieldIndex(e.GeometryField),
                    source, Notes);
    } catch (const kv::Error& x) {
        Notes.push_back(source + ": damaged geometries left out of the map (" + x.what() + ")");
    }
}

void MapRenderer::Impl::NoteDamagedLayer(const Layer& l) {
    const std::string source = "map layer " + l.Table;
    try {
        std::unique_ptr<Recordset> rows = l.Conn->OpenTable(l.Table);
        NoteDamaged(*rows, rows->FieldIndex(l.GeometryField), source, Notes);
    } catch (const kv::Error& x) {
        Notes.push_back(source + ": damaged geometries left out of the map (" + x.what() + ")");
    }
}

const std::vector<std::string>& MapRenderer::Notes() const {
    return FImpl->Notes;
}

MapRenderer::Size MapRenderer::Prepare(int widthPx) {
    Impl& m = *FImpl;
    // What the picture shows: the view, else the zoom rectangle with a margin, else
    // everything (layer extents from gpkg_contents, entries' features, highlights).
    auto settle = [](Rect view) {
        if (!view.Valid || view.Width() <= 0 || view.Height() <= 0) {
            Rect unit;
            unit.Widen(view.Valid ? view.MinX - 50 : 0, view.Valid ? view.MinY - 50 : 0);
            unit.Widen(view.Valid ? view.MaxX + 50 : 100, view.Valid ? view.MaxY + 50 : 100);
            view = unit;
        }
        // Keep the picture within sensible proportions.
        if (view.Height() > 3 * view.Width()) view.Widen(view.MinX - view.Height() / 3, view.MinY);
        return view;
    };
    // The view in the system of a layer's geometries.
    m.QueryBySystem.clear();
    Rect view;
    m.Notes.clear();
    std::vector<char> damaged(m.Entries.size(), 0);
    const bool viewKnown = m.View || (m.Zoom && m.Zoom->Valid);
    if (m.View) {
        view = *m.View;
    } else if (m.Zoom && m.Zoom->Valid) {
        // The map is drawn to what the view was zoomed to, not to a frame inside a wider
        // picture.
        view = *m.Zoom;
    }
    if (viewKnown) {
        // The entries' rows are read while the picture is painted.
        view = settle(view);
        RequireFiniteView(view);
    } else {
        // Only the extents of the entries' features are kept, per system.
        std::vector<std::map<int, Rect>> extents(m.Entries.size());
        for (size_t i = 0; i < m.Entries.size(); ++i) {
            bool hit = false;
            ReadEntry(m.Entries[i], nullptr, hit, [&](const EntryFeature& f) {
                extents[i][f.SrsId].Widen(f.Envelope);
                return true;
            });
            damaged[i] = hit;
        }
        for (auto& l : m.Layers) {
            Rect r = l.Conn->StoredExtent(l.Table);
            if (r.Valid)
                view.Widen(m.Transforms(l.SrsId) ? m.OperationFrom(l.SrsId).Transform(r) : r);
        }
        for (auto& bySystem : extents)
            for (auto& [srs, r] : bySystem)
                view.Widen(m.Transforms(srs) ? m.OperationFrom(srs).Transform(r) : r);
        for (auto& h : m.Highlights) view.Widen(Envelope(h.G));
        view = settle(view);
    }
    RequireFiniteView(view);
    for (size_t i = 0; i < m.Entries.size(); ++i)
        if (damaged[i]) m.NoteDamagedEntry(m.Entries[i]);
    m.EntryNoted = std::move(damaged);
    m.Shown = view;
    if (m.PixelsPerUnit > 0) {
        m.Scale = m.PixelsPerUnit;
        m.Width = static_cast<int>(std::ceil(view.Width() * m.Scale));
    } else {
        if (widthPx < 100) widthPx = 100;
        m.Width = widthPx;
        m.Scale = widthPx / std::max(view.Width(), 1e-9);
    }
    m.Height = static_cast<int>(std::lround(view.Height() * m.Scale));
    return {m.Width, m.Height + (m.Decorations ? FooterPx : 0)};
}

Rect MapRenderer::Shown() const {
    return FImpl->Shown;
}

void MapRenderer::Paint(Painter& out) {
    Impl& m = *FImpl;
    const Rect view = m.Shown;
    const int width = m.Width, height = m.Height;
    const bool viewKnown = m.View || (m.Zoom && m.Zoom->Valid);
    auto queryIn = [&m](int srs, const Rect& v) -> const Rect& { return m.QueryIn(srs, v); };
    MapCanvas cv(view, m.Scale);
    std::vector<Rect> areaSymbols;
    cv.AreaSymbols = &areaSymbols;
    out.Begin(width, height + (m.Decorations ? FooterPx : 0));
    LabelPlacer labels;
    PathData outline;
    // Street names go along lines, parcel numbers into areas; nothing else is labelled.
    // `outlineOf` gives the shape's outline in picture pixels, asked for only when a label
    // may go there; `envelope` is an area's extent in map units.
    auto offer = [&](int type, const Rect& envelope, std::string_view text, bool along,
                     const auto& outlineOf) {
        if (text.empty() || along != (type == gtLinear)) return;
        if (along) {
            labels.OfferAlong(outlineOf(), std::string(text));
            return;
        }
        if (type != gtAreal) return;
        // What shows of the parcel decides: one cut by the picture's edge to a sliver gets
        // no number squeezed into it.
        Rect box = envelope;
        box.MinX = std::max(box.MinX, view.MinX), box.MaxX = std::min(box.MaxX, view.MaxX);
        box.MinY = std::max(box.MinY, view.MinY), box.MaxY = std::min(box.MaxY, view.MaxY);
        const std::string t(text);
        if (!LabelPlacer::Fits(t, box.Width() * m.Scale, box.Height() * m.Scale)) return;
        labels.Offer(outlineOf(), box.Width() * m.Scale, box.Height() * m.Scale, t, width, height);
    };
    auto offerLabel = [&](const Geometry& g, std::string_view text, bool along) {
        const int type = HostGeometryTypeOf(g.Type);
        offer(type, type == gtAreal ? Envelope(g) : Rect(), text, along, [&]() -> const PathData& {
            outline.clear();
            cv.PathOf(g, outline);
            return outline;
        });
    };
    // Most shapes are a plain polygon or line: drawn straight from the blob's coordinates,
    // without building a geometry (the same outline, the same picture).
    std::vector<double> plainXy;
    std::vector<std::uint32_t> plainRings;
    PathData plainPath;
    Rect plainBox;
    bool plainAreal = false;
    auto readPlain = [&](const std::uint8_t* p, size_t n) {
        if (!ReadPlainShape(p, n, plainAreal, plainXy, plainRings)) return false;
        plainPath.clear();
        cv.PathOfPlain(plainXy, plainRings, plainAreal, plainPath, plainBox);
        return true;
    };
    auto offerPlain = [&](std::string_view text, bool along) {
        offer(plainAreal ? gtAreal : gtLinear, plainBox, text, along,
              [&]() -> const PathData& { return plainPath; });
    };

    // A newer view stops the picture between features; the warehouse's loop over the rows
    // is left by this (its statement finished on the way out).
    struct Stopped {};
    for (auto& l : m.Layers) {
        if (out.Cancelled()) break;
        out.BeginGroup(l.Table);
        bool transform = m.Transforms(l.SrsId), damagedLayer = false;
        const Rect& query = queryIn(l.SrsId, view);
        // A zoning plan has a handful of designations over many thousand areas.
        std::map<std::string, std::uint32_t, std::less<>> tints;
        // The one text a row brings is the tint's designation or, for parcels, the number.
        try {
            l.Conn->ForEachGeometry(
                l.Table, l.GeometryField, l.TintField.empty() ? l.LabelField : l.TintField,
                viewKnown ? query : Rect{},
                [&](const std::uint8_t* p, size_t n, std::string_view tint) {
                    if (out.Cancelled()) throw Stopped();
                    DrawStyle s = l.Style;
                    if (!l.TintField.empty()) {
                        auto t = tints.find(tint);
                        if (t == tints.end())
                            t = tints.emplace(std::string(tint), ZoningColour(std::string(tint)))
                                    .first;
                        s.FillColour = t->second;
                        s.LineColour = s.FillColour;
                    }
                    if (!transform && readPlain(p, n)) {
                        cv.DrawOutline(plainPath, plainAreal, s, out);
                        if (!l.LabelField.empty()) offerPlain(tint, l.Kind == LayerKind::Line);
                        return;
                    }
                    Geometry g;
                    try {
                        g = DecodeGeometryBlob(p, n);
                    } catch (const kv::Error&) {
                        damagedLayer = true; // named below
                        return;
                    }
                    try {
                        if (transform) m.OperationFrom(l.SrsId).Transform(g);
                        cv.Draw(g, s, out);
                        if (!l.LabelField.empty()) offerLabel(g, tint, l.Kind == LayerKind::Line);
                    } catch (const kv::Error&) {
                        // A geometry the map's system cannot hold is left out
                        // of the picture; the rest is drawn.
                    }
                });
        } catch (const Stopped&) {
        }
        out.EndGroup();
        if (damagedLayer) m.NoteDamagedLayer(l);
    }
    // The scale of the picture on a screen of 96 pixels per inch, for the entries'
    // display scale ranges.
    const double scale = 1 / (m.Scale / 96.0 * 0.0254);
    for (size_t i = 0; i < m.Entries.size(); ++i) {
        const EntryLayer& e = m.Entries[i];
        if ((e.MinScale > 0 && scale < e.MinScale) || (e.MaxScale > 0 && scale > e.MaxScale))
            continue;
        out.BeginGroup({}, "entry", e.Title);
        bool damagedEntry = false;
        auto inView = [&](const Rect& envelope, int srs) {
            return envelope.Intersects(queryIn(srs, view));
        };
        ReadEntry(
            e, inView, damagedEntry,
            [&](const EntryFeature& f) {
                if (out.Cancelled()) return false;
                const bool transform = m.Transforms(f.SrsId);
                const FeatureStyle& style = e.Classes[static_cast<size_t>(f.Class)].Style;
                if (!transform && readPlain(f.Shape, f.Size)) {
                    cv.DrawOutline(plainPath, plainAreal, plainBox, style, out);
                    offerPlain(f.Label, f.LabelAlong);
                    return true;
                }
                Geometry g;
                try {
                    g = DecodeGeometryBlob(f.Shape, f.Size);
                } catch (const kv::Error&) {
                    damagedEntry = true; // named below
                    return true;
                }
                try {
                    if (transform) m.OperationFrom(f.SrsId).Transform(g);
                    cv.Draw(g, style, out);
                    offerLabel(g, f.Label, f.LabelAlong);
                } catch (const kv::Error&) {
                }
                return true;
            },
            viewKnown ? &view : nullptr, m.MapEpsg);
        out.EndGroup();
        if (damagedEntry && !(i < m.EntryNoted.size() && m.EntryNoted[i])) m.NoteDamagedEntry(e);
    }
    if (!m.Highlights.empty()) {
        out.BeginGroup("highlights");
        for (auto& h : m.Highlights) cv.DrawHighlight(h.G, h.Style, out);
        out.EndGroup();
    }
    labels.Draw(areaSymbols, out);
    if (m.Decorations) DrawFooter(out, view.Width(), m.Scale, width, height, m.Title, m.MapEpsg);
    out.End();
}

std::string MapRenderer::RenderSvg(int widthPx) {
    std::ostringstream out;
    RenderSvg(out, widthPx);
    return out.str();
}

void MapRenderer::RenderSvg(std::ostream& out, int widthPx) {
    Prepare(widthPx);
    SvgPainter p(out);
    Paint(p);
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
            c = OpenWarehouse(workspaceFile, *def, true);
        }
        return *c;
    };
    MapRenderer r(ws.CoordinateSystem);
    r.SetTitle(ws.Name + " – " + win->Caption);
    if (win->MapView.Layers.empty()) {
        for (auto& def : ws.Connections) {
            Connection& c = connection(def.Name);
            for (auto& t : c.TableNames())
                if (c.TableDefinition(t)->IsFeatureClass) r.AddLayer(c, t, def.CoordinateSystem);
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
