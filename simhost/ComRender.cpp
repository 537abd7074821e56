/*
 * Turns a map window of a GeoWorkspace into a MapPicture. Each drawable legend entry becomes an
 * EntryLayer carrying its recordset source, geometry field, scale range and style classes. Range
 * and unique-value entries give one class per range or value, and a thematic generic entry gives
 * one per class sub-entry. Other drawable entries give one class from their own style. A legend
 * with entries decides what the map shows; without one, the view's Layers list or every feature
 * class of every open connection is drawn. Highlights become marks, and the legend is drawn beside
 * the map as well.
 */
#include "simhost/ComRender.h"

#include "host/HostIds.h"
#include "simhost/ComApplication.h"
#include "simhost/ComLegend.h"
#include "simhost/ComWarehouse.h"
#include "simhost/LegendRender.h"

namespace sim {

namespace {

namespace lp = host::LegendProperty;

ole::IDispatch* StyleOf(TBagObject& b) {
    // May be null; callers then fall back to the entry's own style.
    return b.Obj("Style").Get();
}

// A class value's "Include" (or a sub-entry's "DisplayVisible"): shown unless it is
// set to false.
bool Shown(const ole::Variant& v) {
    const ole::Variant& x = v.Value();
    return x.IsEmpty() || x.IsNull() || x.ToBool();
}

double Number(const ole::Variant& v) {
    const ole::Variant& x = v.Value();
    // Empty or null counts as 0, so a range with an unset bound starts or ends at 0.
    return x.IsEmpty() || x.IsNull() ? 0 : x.ToDouble();
}

EntryLayer::Class RangeClass(const ole::Variant& minimum, const ole::Variant& maximum) {
    EntryLayer::Class c;
    c.Match = EntryLayer::Class::Range;
    c.Minimum = Number(minimum);
    c.Maximum = Number(maximum);
    return c;
}

EntryLayer::Class UniqueClass(const ole::Variant& value) {
    EntryLayer::Class c;
    c.Match = EntryLayer::Class::Unique;
    const ole::Variant& x = value.Value();
    // An empty or null value matches as empty text.
    c.Value = x.IsEmpty() || x.IsNull() ? std::string() : x.ToText();
    return c;
}

// The classes of a generic entry: its style definition, or one class per class
// sub-entry of a thematic entry.
void GenericClasses(TLegendEntry& e, EntryLayer& layer, std::vector<std::string>& problems) {
    TProperty* type = e.PropertySet->Find(lp::LegendEntryType);
    // An entry with no type property counts as standard.
    std::string kind = type ? type->Value.Value().ToText() : lp::Standard;
    // Any kind other than the two thematic ones, including unknown text, gives a single class from
    // the entry's style, and its sub-entries are ignored.
    if (kind != lp::RangeThematic && kind != lp::UniqueValueThematic) {
        EntryLayer::Class c;
        c.Style = ResolveStyle(StyleOf(e), &problems);
        layer.Classes.push_back(std::move(c));
        return;
    }
    // An empty value gives an empty field name; a missing property leaves the layer's field unset.
    if (TProperty* field = e.PropertySet->Find(lp::ThematicAttributeField))
        layer.AttributeField = field->Value.Value().IsEmpty() ? "" : field->Value.Value().ToText();
    for (const auto& item : e.SubEntries->Items()) {
        auto* sub = HostImpl<TLegendEntry>(item.Get());
        // Sub-entries that are not generic entries are skipped.
        if (!sub) continue;
        TProperty* cls = sub->PropertySet->Find(lp::Class);
        ole::Variant value = cls ? cls->Value.Value() : ole::Variant();
        EntryLayer::Class c;
        if (kind == lp::RangeThematic) {
            // An array with at least two elements gives its first two as the bounds, e.g. {10, 20}
            // gives 10 to 20. Anything else uses the same value for both bounds, so 5 gives 5 to
            // 5.
            if (value.IsArray() && value.Array().UBound() > value.Array().LBound())
                c = RangeClass(value.Array().Get(value.Array().LBound()),
                               value.Array().Get(value.Array().LBound() + 1));
            else
                c = RangeClass(value, value);
        } else {
            c = UniqueClass(value);
        }
        TProperty* visible = sub->PropertySet->Find(lp::DisplayVisible);
        // A sub-entry without "DisplayVisible" is shown.
        c.Visible = !visible || Shown(visible->Value);
        c.Style = ResolveStyle(StyleOf(*sub) ? StyleOf(*sub) : StyleOf(e), &problems);
        layer.Classes.push_back(std::move(c));
    }
}

// A visible legend entry as what the map draws of it; false for entries the map
// does not draw (hidden, raster, without a recordset).
bool EntryLayerOf(ole::IDispatch* entry, EntryLayer& layer, std::vector<std::string>& problems) {
    auto* e = HostImpl<TEntryCommon>(entry);
    // Hidden entries, raster entries and entries that are not the host's own give no layer.
    if (!e || !e->Value("Visible").ToBool() || dynamic_cast<TRasterLegendEntry*>(e)) return false;
    auto* rows = HostImpl<TRecordset>(e->Obj("RecordSet").Get());
    if (!rows) return false;
    layer.Title = e->Text("Title");
    layer.Open = rows->Source();
    layer.OpenInside = rows->Inside;
    layer.GeometryField = e->Text("GeometryFieldName");
    layer.MinScale = e->ScaleMinimum;
    layer.MaxScale = e->ScaleMaximum;
    // The casts are tried in this order, with generic entries after the classic thematic kinds;
    // the last branch covers record entries.
    if (auto* range = dynamic_cast<TRangeLegendEntry*>(e)) {
        layer.AttributeField = range->Text("AttributeFieldName");
        for (const auto& item : range->Ranges->Items()) {
            auto* r = HostImpl<TRange>(item.Get());
            if (!r) continue;
            EntryLayer::Class c = RangeClass(r->Minimum, r->Maximum);
            c.Visible = Shown(r->Value("Include"));
            // A range without a style of its own is drawn in the entry's.
            c.Style = ResolveStyle(StyleOf(*r) ? StyleOf(*r) : StyleOf(*e), &problems);
            layer.Classes.push_back(std::move(c));
        }
    } else if (auto* unique = dynamic_cast<TUniqueValueLegendEntry*>(e)) {
        layer.AttributeField = unique->Text("AttributeFieldName");
        for (const auto& item : unique->UniqueValues->Items()) {
            auto* u = HostImpl<TUniqueValue>(item.Get());
            if (!u) continue;
            EntryLayer::Class c = UniqueClass(ole::Variant(u->UniqueValue));
            c.Visible = Shown(u->Value("Include"));
            c.Style = ResolveStyle(StyleOf(*u) ? StyleOf(*u) : StyleOf(*e), &problems);
            layer.Classes.push_back(std::move(c));
        }
    } else if (auto* generic = dynamic_cast<TLegendEntry*>(e)) {
        GenericClasses(*generic, layer, problems);
    } else {
        EntryLayer::Class c;
        c.Style = ResolveStyle(StyleOf(*e), &problems);
        layer.Classes.push_back(std::move(c));
    }
    // An entry that yields no class, such as a range entry with no ranges, is left off the map.
    return !layer.Classes.empty();
}

} // namespace

MapPicture PictureOf(const TGeoWorkspace& ws, const TWindow& window) {
    if (!window.MapView) HostFail("the window '" + window.Caption + "' is not a map window");
    const TMapView& view = *window.MapView;
    MapPicture p;
    p.Epsg = view.Epsg;
    // For example, workspace "W" and caption "Map1" give "W – Map1".
    p.Title = ws.Name + " – " + window.Caption;
    auto add = [&](const TConnection& c, const std::string& table) {
        p.Layers.push_back({c.Warehouse(), table, c.Epsg});
    };
    if (view.Legend) {
        std::vector<std::string>& problems = p.Problems; // the legend beside the map names them
        // A legend stacks: its last entry lies at the bottom and is drawn first.
        for (int i = view.Legend->Entries->Count(); i >= 1; --i) {
            EntryLayer layer;
            if (EntryLayerOf(view.Legend->Entries->At(i).Get(), layer, problems)) {
                layer.SrsId = view.Epsg;
                p.Entries.push_back(std::move(layer));
            }
        }
    }
    // The count of legend entries decides this, not how many layers came out. So a legend whose
    // entries are all hidden still keeps out the fallback layers, and the map shows only marks.
    if (view.Legend && view.Legend->Entries->Count()) {
        // The legend decides what the map shows.
    } else if (view.Layers.empty()) {
        for (const auto& item : ws.Connections->Items()) {
            auto* c = HostImpl<TConnection>(item.Get());
            // Only open connections are drawn, each with every table its warehouse marks as a
            // feature class.
            if (!c || c->Status != host::ConnectionStatus::Open) continue;
            for (const std::string& t : c->Warehouse()->TableNames())
                if (c->Warehouse()->TableDefinition(t)->IsFeatureClass) add(*c, t);
        }
    } else {
        for (const MapLayer& l : view.Layers) {
            ole::ComPtr<TConnection> c = ws.FindConnection(l.Connection);
            // An unknown connection fails the whole picture instead of being skipped.
            if (!c)
                HostFail("the map view shows '" + l.Table + "' of the unknown connection '" +
                         l.Connection + "'");
            add(*c, l.Table);
        }
    }
    for (const Highlight& h : view.Highlights)
        p.Marks.push_back(
            {*h.Shape, DrawStyleOf(h.Style.Get(), HostGeometryTypeOf(h.Shape->Type) == gtAreal)});
    p.Zoom = view.ZoomRect;
    if (view.Legend && view.Legend->Entries->Count()) {
        p.LegendSvg = LegendSvg(*view.Legend, "Legende " + window.Caption, MapPicture::LegendWidth);
        // The lambda holds a reference to the legend, so it can still draw after this call
        // returns, and it draws the legend as it is at drawing time.
        p.DrawLegend = [legend = view.Legend, title = "Legende " + window.Caption](
                           Painter* painter) { return DrawLegend(*legend, title, painter); };
    }
    return p;
}

MapPicture PictureOfActiveMap(const TGeoWorkspace& ws) {
    // The active window is used only when it is a map window; otherwise the first map window of
    // the workspace's window list is used.
    if (ws.ActiveWindow && ws.ActiveWindow->MapView) return PictureOf(ws, *ws.ActiveWindow);
    for (const auto& item : ws.Windows->Items()) {
        auto* w = HostImpl<TWindow>(item.Get());
        if (w && w->MapView) return PictureOf(ws, *w);
    }
    HostFail("the GeoWorkspace '" + ws.Name + "' has no map window");
}

} // namespace sim
