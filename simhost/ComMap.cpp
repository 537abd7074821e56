/*
 * Implements the host's coordinate-system objects, the map view with its legend and window, and
 * the geometry storage and edit services, each exposed through a member table built once and
 * shared by all instances. Coordinate systems carry only an EPSG code: EpsgOf recovers it from a
 * system or its manager, and CoordSystemValue and EpsgOfCoordSystemValue turn it into "EPSG:n"
 * text and back. An edit service attaches to one map view and adds highlights tagged with itself
 * as owner. It removes those highlights when it is re-attached, cleared or destroyed, and every
 * change to a view calls NotifyChanged. The storage service decodes byte-array blobs into geometry
 * objects, reusing the geometry a field left through KeepCheckedGeometry when the array stamps
 * match.
 */
#include "simhost/ComMap.h"

#include "host/HostIds.h"
#include "simhost/ComGeometry.h"
#include "simhost/data/CoordSystem.h"
#include "simhost/data/GeometryBlob.h"

namespace sim {

// --- coordinate systems -------------------------------------------------------

TCoordSystem::TCoordSystem(int epsg) : THostObject(Table()), Epsg(epsg) {}

// "Name" and "Code" are computed from Epsg at each read rather than stored, so changing Epsg
// changes them too.
const ole::MemberTable& TCoordSystem::Table() {
    using C = TCoordSystem;
    static const ole::Members<C> table{
        {.Name = "EPSGCode",
         .Id = 1,
         .Get = [](C& c, ole::Args&) -> ole::Variant { return c.Epsg; }},
        {.Name = "Name",
         .Id = 2,
         .Get = [](C& c, ole::Args&) -> ole::Variant { return CoordinateSystemName(c.Epsg); }},
        {.Name = "Code",
         .Id = 3,
         .Get = [](C& c, ole::Args&) -> ole::Variant { return HostCsCode(c.Epsg); }},
    };
    return table;
}

TCoordSystemsMgr::TCoordSystemsMgr(int epsg)
    : THostObject(Table()), CoordSystem(ole::Make<TCoordSystem>(epsg)) {}

const ole::MemberTable& TCoordSystemsMgr::Table() {
    using C = TCoordSystemsMgr;
    static const ole::Members<C> table{
        {.Name = "CoordSystem",
         .Id = 1,
         .Get = [](C& c, ole::Args&) -> ole::Variant { return c.CoordSystem; }},
        {.Name = "CoordSystemCode",
         .Id = 2,
         .Get = [](C& c, ole::Args&) -> ole::Variant { return HostCsCode(c.CoordSystem->Epsg); }},
    };
    return table;
}

int EpsgOf(ole::IUnknown* coordSystem) {
    if (auto* cs = HostImpl<TCoordSystem>(coordSystem)) return cs->Epsg;
    if (auto* mgr = HostImpl<TCoordSystemsMgr>(coordSystem)) return mgr->CoordSystem->Epsg;
    // A null pointer fails both lookups above; this check gives it its own message before the
    // general one.
    if (!coordSystem) HostFail("the coordinate system is nothing");
    HostFail("the object is no coordinate system of this host");
}

std::string CoordSystemValue(int epsg) {
    // For example, 31255 becomes "EPSG:31255".
    return "EPSG:" + std::to_string(epsg);
}

int EpsgOfCoordSystemValue(const ole::Variant& value) {
    // Only a string variant is parsed; any other type becomes empty text and reaches the failure
    // below.
    std::string text = value.ValueType() == ole::VT_BSTR ? value.ToText() : std::string();
    // The rfind at position 0 is a prefix test, and size > 5 rejects a bare "EPSG:" with no
    // digits.
    if (text.rfind("EPSG:", 0) == 0 && text.size() > 5) {
        int epsg = 0;
        for (size_t i = 5; i < text.size(); ++i) {
            // A non-digit sets -1 and stops. The bound is checked before multiplying, so the
            // largest value reached is 100000009 and int never overflows. For example,
            // "EPSG:31255" steps through 3, 31, 312, 3125, 31255.
            if (text[i] < '0' || text[i] > '9' || epsg > 10000000) {
                epsg = -1;
                break;
            }
            epsg = epsg * 10 + (text[i] - '0');
        }
        // Zero (e.g. "EPSG:000") and the -1 of a bad digit both fall through to the failure.
        if (epsg > 0) return epsg;
    }
    HostFail("the coordinate-system value " + value.Describe() + " is not valid");
}

// --- map view, legend, window ---------------------------------------------------

TMapView::TMapView(int epsg) : THostObject(Table()), Epsg(epsg), Legend(ole::Make<TLegend>()) {}

int TMapView::AddHighlight(std::shared_ptr<const Geometry> g, ole::ComPtr<ole::IDispatch> style,
                           const void* owner) {
    // Ids come from a per-view counter starting at 1, so none is ever 0, which RemoveHighlights
    // reserves for "all of the owner". Removed ids are not handed out again.
    int id = FNextId++;
    Highlights.emplace_back(id, std::move(g), std::move(style), owner);
    NotifyChanged();
    return id;
}

int TMapView::AddHighlight(Geometry g, ole::ComPtr<ole::IDispatch> style, const void* owner) {
    // Wraps the value in a shared const pointer, so both overloads store highlights in the same
    // form.
    return AddHighlight(std::make_shared<const Geometry>(std::move(g)), std::move(style), owner);
}

void TMapView::RemoveHighlights(const void* owner, int id) {
    // Only the given owner's highlights can go; id 0 takes all of them. The view is notified even
    // when nothing matched.
    std::erase_if(Highlights,
                  [&](const Highlight& h) { return h.Owner == owner && (id == 0 || h.Id == id); });
    NotifyChanged();
}

const ole::MemberTable& TMapView::Table() {
    using V = TMapView;
    static const ole::Members<V> table{
        {.Name = "Legend",
         .Id = host::MapViewDispId::Legend,
         .Get = [](V& v, ole::Args&) -> ole::Variant { return v.Legend; }},
        {.Name = "CoordSystemsMgr",
         .Id = host::MapViewDispId::CoordSystemsMgr,
         .Get = [](V& v, ole::Args&) -> ole::Variant {
             // Each read makes a new manager and coordinate-system object, so two reads give
             // different objects with the same code.
             return ole::Make<TCoordSystemsMgr>(v.Epsg);
         }},
        {.Name = "Update",
         .Id = host::MapViewDispId::Update,
         .Params = 1,
         .Optional = 1,
         .Call = [](V& v, ole::Args&) -> ole::Variant {
             // Counted apart from "Refresh", which has its own counter.
             ++v.UpdateCount;
             // The view draws again (the legend manager asks for it after a copy).
             v.NotifyChanged();
             return {};
         }},
        {.Name = "Dispatch",
         .Id = 1,
         .Get = [](V& v, ole::Args&) -> ole::Variant { return static_cast<ole::IDispatch*>(&v); }},
        {.Name = "ZoomArea",
         .Id = 2,
         .Params = 6,
         .Call = [](V& v, ole::Args& a) -> ole::Variant {
             // The default Rect is widened to cover both corner points, so the corners may come in
             // either order. Arguments 2 and 5 are accepted but not read.
             Rect r;
             r.Widen(a[0].ToDouble(), a[1].ToDouble());
             r.Widen(a[3].ToDouble(), a[4].ToDouble());
             v.ZoomRect = r;
             v.NotifyChanged();
             return {};
         }},
        {.Name = "Refresh",
         .Id = 4,
         .Params = 1,
         .Optional = 1,
         .Call = [](V& v, ole::Args&) -> ole::Variant {
             ++v.RefreshCount;
             v.NotifyChanged();
             return {};
         }},
    };
    return table;
}

TLegend::TLegend() : THostObject(Table()), Entries(ole::Make<TCollection>()) {
    // Lets the legend layer append entries to this collection.
    Entries->Appendable = true;
}

const ole::MemberTable& TLegend::Table() {
    using L = TLegend;
    static const ole::Members<L> table{
        {.Name = "Name",
         .Id = 1,
         .Get = [](L& l, ole::Args&) -> ole::Variant { return l.Name; },
         .Put = [](L& l, const ole::Variant& v, ole::Args&) { l.Name = v.ToText(); }},
        {.Name = "LegendEntries",
         .Id = 2,
         .Get = [](L& l, ole::Args&) -> ole::Variant { return l.Entries; }},
        {.Name = "Update",
         .Id = 3,
         .Call = [](L& l, ole::Args&) -> ole::Variant {
             // Unlike the map view's "Update", this only counts and does not notify the view.
             ++l.UpdateCount;
             return {};
         }},
    };
    return table;
}

TWindow::TWindow(std::string type, std::string caption, ole::ComPtr<TMapView> view)
    : THostObject(Table()), Type(std::move(type)), Caption(std::move(caption)),
      MapView(std::move(view)) {}

const ole::MemberTable& TWindow::Table() {
    using W = TWindow;
    static const ole::Members<W> table{
        {.Name = "MapView",
         .Id = host::WindowDispId::MapView,
         .Get = [](W& w, ole::Args&) -> ole::Variant {
             // A data window has no view, so a script gets Nothing rather than an empty object.
             if (!w.MapView) return ole::Nothing;
             return w.MapView;
         }},
        {.Name = "Caption",
         .Id = host::WindowDispId::Caption,
         .Get = [](W& w, ole::Args&) -> ole::Variant { return w.Caption; },
         .Put = [](W& w, const ole::Variant& v, ole::Args&) { w.Caption = v.ToText(); }},
        {.Name = "Type", .Id = 1, .Get = [](W& w, ole::Args&) -> ole::Variant { return w.Type; }},
    };
    return table;
}

// --- geometry storage service -----------------------------------------------------

TGeometryStorageService::TGeometryStorageService() : THostObject(Table()) {}

void* TGeometryStorageService::FindInterface(const ole::Guid& iid) {
    // Answers the storage-service interface itself and leaves every other interface to the base
    // object.
    if (iid == host::DGMGeometryStorageService::IID)
        return static_cast<host::DGMGeometryStorageService*>(this);
    return THostObject::FindInterface(iid);
}

namespace {

// The last geometry a field decoded on this thread, with the stamp of the byte array it came from.
struct CheckedGeometry {
    std::uint64_t Stamp = 0;
    std::shared_ptr<Geometry> Shape;
};

CheckedGeometry& Checked() {
    // Kept per thread, so a geometry decoded on one thread is never matched by a storage call on
    // another.
    thread_local CheckedGeometry checked;
    return checked;
}

} // namespace

void KeepCheckedGeometry(std::uint64_t arrayStamp, std::shared_ptr<Geometry> geometry) {
    CheckedGeometry& c = Checked();
    // Replaces any earlier entry, so only the latest array of each thread is remembered.
    c.Stamp = arrayStamp;
    c.Shape = std::move(geometry);
}

ole::HRESULT TGeometryStorageService::StorageToGeometry(const ole::Variant& stored,
                                                        ole::ComPtr<ole::IDispatch>& geometry) {
    return ole::Protect([&] {
        // Reset first, so an empty or null stored value returns a null geometry, which the
        // dispatch member turns into Nothing.
        geometry.Reset();
        const ole::Variant& v = stored.Value();
        if (v.IsEmpty() || v.IsNull()) return;
        if (!v.IsArray() || v.Array().ElementType() != ole::VT_UI1)
            HostFail("the stored geometry value is " + v.Describe() + ", not a geometry blob");
        const ole::SafeArray& bytes = v.Array();
        const auto size = static_cast<size_t>(bytes.Count());
        if (size == 0) {
            // An empty blob still goes through the decoder rather than failing here.
            geometry = MakeGeometryObject(DecodeGeometryBlob(nullptr, 0)); // names the fault
            return;
        }
        // The geometry a field has just decoded from these very bytes is taken as it is;
        // other bytes are read where they lie, without a copy.
        if (CheckedGeometry& c = Checked(); c.Shape && c.Stamp == bytes.Stamp()) {
            geometry = MakeGeometryObject(std::move(c.Shape));
            return;
        }
        geometry = MakeGeometryObject(DecodeGeometryBlob(bytes.ByteData(), size));
    });
}

ole::HRESULT TGeometryStorageService::CoordSystemToStorage(ole::IDispatch* coordSystem,
                                                           ole::Variant& stored) {
    // A null or foreign object fails inside EpsgOf; anything else gives "EPSG:n" text.
    return ole::Protect([&] { stored = CoordSystemValue(EpsgOf(coordSystem)); });
}

const ole::MemberTable& TGeometryStorageService::Table() {
    using S = TGeometryStorageService;
    static const ole::Members<S> table{
        {.Name = "StorageToGeometry",
         .Id = 1,
         .Params = 1,
         .Call = [](S& s, ole::Args& a) -> ole::Variant {
             ole::ComPtr<ole::IDispatch> g;
             // Check turns a failing HRESULT back into an error for the script caller.
             ole::Check(s.StorageToGeometry(a[0], g));
             if (!g) return ole::Nothing;
             return g;
         }},
        {.Name = "CoordSystemToStorage",
         .Id = 2,
         .Params = 1,
         .Call = [](S& s, ole::Args& a) -> ole::Variant {
             ole::Variant v;
             // A non-object argument becomes null and fails inside EpsgOf.
             ole::Check(s.CoordSystemToStorage(a[0].ToDispatchOrNull().Get(), v));
             return v;
         }},
    };
    return table;
}

// --- geometry edit service --------------------------------------------------------

TGeometryEditService::TGeometryEditService() : THostObject(Table()) {}

// The geometries a service drew go with it.
TGeometryEditService::~TGeometryEditService() {
    // Only this service's highlights are removed; those of other services on the same view stay.
    if (FView) FView->RemoveHighlights(this);
}

void* TGeometryEditService::FindInterface(const ole::Guid& iid) {
    if (iid == host::DGMGeometryEditService::IID)
        return static_cast<host::DGMGeometryEditService*>(this);
    return THostObject::FindInterface(iid);
}

TMapView& TGeometryEditService::View() const {
    // Used by the calls that need a view. RemoveAllGeometries and the destructor test FView
    // themselves and do nothing when detached.
    if (!FView) HostFail("the geometry edit service is not attached to a map view");
    return *FView;
}

ole::HRESULT TGeometryEditService::get_MapView(ole::ComPtr<ole::IDispatch>& value) {
    return ole::Protect([&] { value = ole::ComPtr<ole::IDispatch>(&View()); });
}

ole::HRESULT TGeometryEditService::putref_MapView(ole::IDispatch* mapView) {
    return ole::Protect([&] {
        // The argument is checked before anything is detached, so a bad value leaves the current
        // view and its highlights as they were. Attaching, even to the same view, clears this
        // service's earlier highlights.
        ole::ComPtr<TMapView> view(RequireHostImpl<TMapView>(mapView, "the map view"));
        if (FView) FView->RemoveHighlights(this);
        FView = view;
    });
}

ole::HRESULT TGeometryEditService::AddGeometry(ole::IDispatch* geometry, ole::IDispatch* style,
                                               const ole::Variant&, std::int32_t& id) {
    return ole::Protect([&] {
        // Looked up first, so a detached service fails before the geometry or style is examined.
        TMapView& view = View();
        // Drawn as the geometry is now: a later change through its object makes that
        // object a copy of its own.
        std::shared_ptr<const Geometry> g = SharedGeometryOf(geometry);
        // The style must be present and one of this host's objects. The options argument is not
        // read.
        if (!style) HostFail("the style is nothing");
        RequireHostImpl<THostObject>(style, "the style");
        // The service itself is the owner, so an id drawn by another service cannot be removed
        // through this one.
        id = view.AddHighlight(std::move(g), ole::ComPtr<ole::IDispatch>(style), this);
    });
}

ole::HRESULT TGeometryEditService::RemoveGeometry(std::int32_t id) {
    // Passing 0 removes every geometry of this service, the same as RemoveAllGeometries.
    return ole::Protect([&] { View().RemoveHighlights(this, id); });
}

ole::HRESULT TGeometryEditService::RemoveAllGeometries() {
    return ole::Protect([&] {
        if (FView) FView->RemoveHighlights(this);
    });
}

const ole::MemberTable& TGeometryEditService::Table() {
    using S = TGeometryEditService;
    static const ole::Members<S> table{
        {.Name = "MapView",
         .Id = 1,
         .Get = [](S& s, ole::Args&) -> ole::Variant {
             ole::ComPtr<ole::IDispatch> v;
             ole::Check(s.get_MapView(v));
             return v;
         },
         .Put = [](S& s, const ole::Variant& v,
                   ole::Args&) { ole::Check(s.putref_MapView(v.ToDispatchOrNull().Get())); }},
        {.Name = "AddGeometry",
         .Id = 2,
         .Params = 3,
         .Optional = 1,
         .Call = [](S& s, ole::Args& a) -> ole::Variant {
             std::int32_t id = 0;
             // The options argument is optional and is passed on unread.
             ole::Check(s.AddGeometry(a[0].ToDispatchOrNull().Get(), a[1].ToDispatchOrNull().Get(),
                                      a[2], id));
             return id;
         }},
        {.Name = "RemoveGeometry",
         .Id = 3,
         .Params = 1,
         .Call = [](S& s, ole::Args& a) -> ole::Variant {
             ole::Check(s.RemoveGeometry(a[0].ToInt()));
             return {};
         }},
        {.Name = "RemoveAllGeometries",
         .Id = 4,
         .Call = [](S& s, ole::Args&) -> ole::Variant {
             ole::Check(s.RemoveAllGeometries());
             return {};
         }},
    };
    return table;
}

} // namespace sim
