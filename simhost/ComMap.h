#pragma once
// Map windows and views, coordinate-system objects, and the two geometry
// services (storage and edit). A map view keeps what was done to it (zoom
// rectangle, refreshes, highlighted geometries) for tests and the renderer.
#include "host/Services.h"
#include "simhost/HostObject.h"
#include "simhost/data/Geometry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sim {

// A coordinate system: "EPSGCode", "Name", "Code" (the host's 16-bit code).
class TCoordSystem : public THostObject {
public:
    explicit TCoordSystem(int epsg);
    int Epsg;
    static const ole::MemberTable& Table();
};

// The coordinate-system object of a workspace, connection or map view:
// "CoordSystem" and "CoordSystemCode".
class TCoordSystemsMgr : public THostObject {
public:
    explicit TCoordSystemsMgr(int epsg);
    ole::ComPtr<TCoordSystem> CoordSystem;
    static const ole::MemberTable& Table();
};

// The EPSG code of a coordinate-system object or manager of ours; fails for anything else.
int EpsgOf(ole::IUnknown* coordSystem);

// The value a pipe takes for a coordinate system ("EPSG:31255") and back.
std::string CoordSystemValue(int epsg);
int EpsgOfCoordSystemValue(const ole::Variant& value); // fails with a clear text

// A geometry drawn over a map view by an edit service. The struct has a name of
// its own so that it never meets the map renderer's plain highlight (same short
// name, other members) in one program; `Highlight` stays the name to use.
struct MapViewHighlight {
    int Id = 0;
    std::shared_ptr<const Geometry> Shape; // never changes while drawn
    ole::ComPtr<ole::IDispatch> Style;
    const void* Owner = nullptr; // the edit service that drew it
};
using Highlight = MapViewHighlight;

// A feature class a map view shows: connection name and table.
struct MapLayer {
    std::string Connection, Table;
};

class TLegend;

class TMapView : public THostObject {
public:
    explicit TMapView(int epsg);
    int Epsg;
    Rect ZoomRect;        // the last "ZoomArea" (invalid before the first)
    int RefreshCount = 0; // "Refresh" calls
    int UpdateCount = 0;  // calls of member 23
    std::vector<Highlight> Highlights;
    ole::ComPtr<TLegend> Legend;
    // What the view shows; empty: every feature class of every connection.
    std::vector<MapLayer> Layers;
    std::string LegendJson; // the legend as a GeoWorkspace file gives it ("" for none)
    // Called whenever what the view shows changes (highlights, zoom, refresh), so that
    // a map window on screen redraws at once.
    std::function<void()> Changed;
    void NotifyChanged() const {
        if (Changed) Changed();
    }

    int AddHighlight(std::shared_ptr<const Geometry> g, ole::ComPtr<ole::IDispatch> style,
                     const void* owner);
    int AddHighlight(Geometry g, ole::ComPtr<ole::IDispatch> style, const void* owner);
    void RemoveHighlights(const void* owner, int id = 0); // id 0: all of the owner
    static const ole::MemberTable& Table();

private:
    int FNextId = 1;
};

// The legend of a map view; its entries are filled by the legend layer.
class TLegend : public THostObject {
public:
    TLegend();
    std::string Name;
    ole::ComPtr<TCollection> Entries; // appendable
    int UpdateCount = 0;              // calls of "Update" (after an insertion)
    static const ole::MemberTable& Table();
};

// A window of the document: "Type" ("MapWindow" or "DataWindow"), "Caption"
// (id 11) and, for map windows, "MapView" (id 2).
class TWindow : public THostObject {
public:
    TWindow(std::string type, std::string caption, ole::ComPtr<TMapView> view);
    std::string Type, Caption;
    ole::ComPtr<TMapView> MapView; // null for a data window
    static const ole::MemberTable& Table();
};

// A field that checked its geometry bytes for damage on the way out keeps the decoded
// geometry here (one per thread), with the stamp of the byte array it handed out, so that
// the storage service, handed that array (or a copy) next, builds its geometry object
// without decoding the bytes a second time.
void KeepCheckedGeometry(std::uint64_t arrayStamp, std::shared_ptr<Geometry> geometry);

class TGeometryStorageService : public THostObject, public host::DGMGeometryStorageService {
public:
    TGeometryStorageService();
    ole::HRESULT StorageToGeometry(const ole::Variant& stored,
                                   ole::ComPtr<ole::IDispatch>& geometry) override;
    ole::HRESULT CoordSystemToStorage(ole::IDispatch* coordSystem, ole::Variant& stored) override;
    static const ole::MemberTable& Table();

protected:
    void* FindInterface(const ole::Guid& iid) override;
};

class TGeometryEditService : public THostObject, public host::DGMGeometryEditService {
public:
    TGeometryEditService();
    ~TGeometryEditService() override;
    ole::HRESULT get_MapView(ole::ComPtr<ole::IDispatch>& value) override;
    ole::HRESULT putref_MapView(ole::IDispatch* mapView) override;
    ole::HRESULT AddGeometry(ole::IDispatch* geometry, ole::IDispatch* style,
                             const ole::Variant& options, std::int32_t& id) override;
    ole::HRESULT RemoveGeometry(std::int32_t id) override;
    ole::HRESULT RemoveAllGeometries() override;
    static const ole::MemberTable& Table();

protected:
    void* FindInterface(const ole::Guid& iid) override;

private:
    TMapView& View() const; // fails when no map view is attached
    ole::ComPtr<TMapView> FView;
};

} // namespace sim
