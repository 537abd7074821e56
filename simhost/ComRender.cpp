#include "simhost/ComRender.h"

#include "host/HostIds.h"
#include "simhost/ComApplication.h"
#include "simhost/LegendRender.h"

namespace sim {

MapPicture PictureOf(const TGeoWorkspace& ws, const TWindow& window) {
    if (!window.MapView) HostFail("the window '" + window.Caption + "' is not a map window");
    const TMapView& view = *window.MapView;
    MapPicture p;
    p.Epsg = view.Epsg;
    p.Title = ws.Name + " – " + window.Caption;
    auto add = [&](const TConnection& c, const std::string& table) {
        p.Layers.push_back({c.Warehouse(), table, c.Epsg});
    };
    if (view.Layers.empty()) {
        for (const auto& item : ws.Connections->Items()) {
            auto* c = HostImpl<TConnection>(item.Get());
            if (!c || c->Status != host::ConnectionStatus::Open) continue;
            for (const std::string& t : c->Warehouse()->TableNames())
                if (c->Warehouse()->Table(t).IsFeatureClass) add(*c, t);
        }
    } else {
        for (const MapLayer& l : view.Layers) {
            ole::ComPtr<TConnection> c = ws.FindConnection(l.Connection);
            if (!c) HostFail("the map view shows '" + l.Table + "' of the unknown connection '" +
                             l.Connection + "'");
            add(*c, l.Table);
        }
    }
    for (const Highlight& h : view.Highlights)
        p.Marks.push_back(
            {h.Shape, DrawStyleOf(h.Style.Get(), HostGeometryTypeOf(h.Shape.Type) == gtAreal)});
    p.Zoom = view.ZoomRect;
    if (view.Legend && view.Legend->Entries->Count())
        p.LegendSvg = LegendSvg(*view.Legend, "Legende " + window.Caption, 380);
    return p;
}

MapPicture PictureOfActiveMap(const TGeoWorkspace& ws) {
    if (ws.ActiveWindow && ws.ActiveWindow->MapView) return PictureOf(ws, *ws.ActiveWindow);
    for (const auto& item : ws.Windows->Items()) {
        auto* w = HostImpl<TWindow>(item.Get());
        if (w && w->MapView) return PictureOf(ws, *w);
    }
    HostFail("the GeoWorkspace '" + ws.Name + "' has no map window");
}

} // namespace sim
