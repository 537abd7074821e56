/*
 * Exposes geometries to automation clients. TGeometry wraps a shared Geometry and answers only the
 * members and typed interface that fit its GeometryType. TPoint and TVector wrap single
 * coordinates, TPoints is the vertex list of a polyline or polygon, and TGeometries is a fixed
 * list of geometry objects. Reads go to the shared value, and writes go through Changeable, which
 * first copies the value when anyone else shares it. The late-bound member tables call the typed
 * getters, so both paths give the same results and errors, and vertex reads reuse one cached point
 * object per list plus a thread-local spare.
 */
#include "simhost/ComGeometry.h"

namespace sim {

namespace {

// Converts any index variant with ToInt; each caller does its own range check.
int IndexArg(const ole::Variant& index) {
    return index.ToInt();
}

} // namespace

// --- TPoint, TVector --------------------------------------------------------

TPoint::TPoint(Point3 p) : THostObject(Table()), Value(p) {}

// Answers DGMPoint; every other interface goes to the base object.
void* TPoint::FindInterface(const ole::Guid& iid) {
    if (iid == host::DGMPoint::IID) return static_cast<host::DGMPoint*>(this);
    return THostObject::FindInterface(iid);
}

// X, Y and Z read and write the point's own value in place. A point handed out by a vertex list
// holds a copy, so changing it does not change the geometry.
const ole::MemberTable& TPoint::Table() {
    static const ole::Members<TPoint> table{
        {.Name = "X",
         .Id = 1,
         .Get = [](TPoint& p, ole::Args&) -> ole::Variant { return p.Value.X; },
         .Put = [](TPoint& p, const ole::Variant& v, ole::Args&) { p.Value.X = v.ToDouble(); }},
        {.Name = "Y",
         .Id = 2,
         .Get = [](TPoint& p, ole::Args&) -> ole::Variant { return p.Value.Y; },
         .Put = [](TPoint& p, const ole::Variant& v, ole::Args&) { p.Value.Y = v.ToDouble(); }},
        {.Name = "Z",
         .Id = 3,
         .Get = [](TPoint& p, ole::Args&) -> ole::Variant { return p.Value.Z; },
         .Put = [](TPoint& p, const ole::Variant& v, ole::Args&) { p.Value.Z = v.ToDouble(); }},
    };
    return table;
}

TVector::TVector(Vector3 v) : THostObject(Table()), Value(v) {}

void* TVector::FindInterface(const ole::Guid& iid) {
    if (iid == host::DGMVector::IID) return static_cast<host::DGMVector*>(this);
    return THostObject::FindInterface(iid);
}

// Read-only: I, J and K have no Put.
const ole::MemberTable& TVector::Table() {
    static const ole::Members<TVector> table{
        {.Name = "I",
         .Id = 1,
         .Get = [](TVector& p, ole::Args&) -> ole::Variant { return p.Value.I; }},
        {.Name = "J",
         .Id = 2,
         .Get = [](TVector& p, ole::Args&) -> ole::Variant { return p.Value.J; }},
        {.Name = "K",
         .Id = 3,
         .Get = [](TVector& p, ole::Args&) -> ole::Variant { return p.Value.K; }},
    };
    return table;
}

// --- TPoints ----------------------------------------------------------------

TPoints::TPoints(TGeometry& owner) : THostObject(Table()), FOwner(owner) {}

namespace {

// A point object nobody holds any more, left by a vertex list that went, for the next
// list of the same thread: reading geometry after geometry vertex by vertex then makes
// no point object per geometry.
ole::ComPtr<TPoint>& FreierPunkt() {
    // One spare per thread, so lists on different threads never share it.
    thread_local ole::ComPtr<TPoint> frei;
    return frei;
}

} // namespace

TPoints::~TPoints() {
    // A point is handed on only when nobody outside this list still holds it and the thread has no
    // spare yet; otherwise it is released with the list.
    if (FFrei && FFrei->RefCount() == 1) {
        ole::ComPtr<TPoint>& frei = FreierPunkt();
        if (!frei) frei = std::move(FFrei);
    }
}

std::uint32_t TPoints::AddRef() {
    // The list lives inside its TGeometry, so its references are the geometry's own, and a client
    // holding Points keeps the whole geometry alive.
    return FOwner.AddRef();
}

std::uint32_t TPoints::Release() {
    return FOwner.Release();
}

void* TPoints::FindInterface(const ole::Guid& iid) {
    if (iid == host::DGMPoints::IID) return static_cast<host::DGMPoints*>(this);
    return THostObject::FindInterface(iid);
}

int TPoints::Count() const {
    // Counts the current value's points, so the count follows any copy made by Changeable.
    return static_cast<int>(FOwner.Value().Points.size());
}

TPoint* TPoints::PunktFuer(int index, const host::DGMPoint* zurueck) const {
    // index is 1-based and is not checked here; ItemAt and Item check it before calling.
    const Point3& p = FOwner.Value().Points[static_cast<size_t>(index - 1)];
    // Free also when the only other holder is the caller, handing it back for this one.
    const std::uint32_t frei = zurueck && zurueck == FFrei.Get() ? 2 : 1;
    if (FFrei && FFrei->RefCount() == frei) {
        FFrei->Value = p;
        return FFrei.Get();
    }
    // The cached point is held elsewhere, so it stays with its holders and is replaced: by the
    // thread's spare if there is one, or else by a new TPoint.
    if (ole::ComPtr<TPoint>& frei = FreierPunkt(); frei) {
        FFrei = std::move(frei);
        FFrei->Value = p;
    } else {
        FFrei = ole::Make<TPoint>(p);
    }
    return FFrei.Get();
}

ole::ComPtr<TPoint> TPoints::ItemAt(int index) const {
    // Valid positions are 1..Count; for example, with Count 3, index 0 or 4 fails.
    if (index < 1 || index > Count())
        HostFail("point index " + std::to_string(index) + " out of range (1.." +
                 std::to_string(Count()) + ")");
    return PunktFuer(index, nullptr);
}

void TPoints::Add(const Point3& p, int index) {
    auto& pts = FOwner.Changeable().Points;
    // Position 0 or Count + 1 appends, and 1..Count inserts before that vertex. With 3 points,
    // index 2 makes the new point the second and index 4 makes it the fourth.
    if (index == 0 || index == Count() + 1) {
        pts.push_back(p);
        return;
    }
    // Any other position fails, and the message gives 1..Count + 1 as the allowed range.
    if (index < 1 || index > Count())
        HostFail("point position " + std::to_string(index) + " out of range (1.." +
                 std::to_string(Count() + 1) + ")");
    pts.insert(pts.begin() + (index - 1), p);
}

ole::HRESULT TPoints::get_Count(std::int32_t& v) {
    v = Count();
    return ole::S_OK;
}

ole::HRESULT TPoints::Item(const ole::Variant& index, ole::ComPtr<host::DGMPoint>& v) {
    // The loaders read every vertex through here, so a valid whole-number index takes the
    // short way: no exception guard, and at most one new reference where going through
    // ItemAt's ComPtr<TPoint> would take two more and release one. Anything else goes the guarded
    // way, which reports the error.
    if (std::int32_t i = 0; index.IsInt32(i)) {
        const std::vector<Point3>& punkte = FOwner.Value().Points;
        // Non-integer or out-of-range indexes fall through to the guarded path below, which
        // reports the error.
        if (i >= 1 && static_cast<size_t>(i) <= punkte.size()) {
            // A caller reading vertex after vertex into one variable gets the same object
            // back, refilled: no reference counting at all.
            TPoint* frei = FFrei.Get();
            // A count of 2 here means only the list and the caller's variable hold the point.
            if (frei != nullptr && v.Get() == frei && frei->RefCount() == 2) {
                frei->Value = punkte[static_cast<size_t>(i - 1)];
                return ole::S_OK;
            }
            TPoint* p = PunktFuer(i, v.Get());
            // Assigns only when the object differs, which avoids a Release and AddRef of the same
            // point.
            if (v.Get() != p) v = ole::ComPtr<host::DGMPoint>(p);
            return ole::S_OK;
        }
    }
    return ItemGeschuetzt(index, v);
}

ole::HRESULT TPoints::ItemGeschuetzt(const ole::Variant& index, ole::ComPtr<host::DGMPoint>& v) {
    // Protect turns the HostFail of ItemAt into a failing HRESULT.
    return ole::Protect([&] { v = ItemAt(IndexArg(index)); });
}

ole::HRESULT TPoints::Add(host::DGMPoint* point, const ole::Variant& index) {
    return ole::Protect([&] {
        TPoint* p = RequireHostImpl<TPoint>(point, "the point");
        // A missing or empty index appends, as position 0 does.
        Add(p->Value, index.IsMissing() || index.IsEmpty() ? 0 : IndexArg(index));
    });
}

const ole::MemberTable& TPoints::Table() {
    static const ole::Members<TPoints> table{
        {.Name = "Item",
         .Id = 0,
         .Params = 1,
         .Get = [](TPoints& c, ole::Args& a) -> ole::Variant {
             // The late-bound Item always takes the checked ItemAt path, without the reuse
             // shortcut of the typed Item.
             return Disp(c.ItemAt(IndexArg(a[0])));
         }},
        {.Name = "Count",
         .Id = 2,
         .Get = [](TPoints& c, ole::Args&) -> ole::Variant { return c.Count(); }},
        {.Name = "Add",
         .Id = 3,
         .Params = 2,
         .Optional = 1,
         .Call = [](TPoints& c, ole::Args& a) -> ole::Variant {
             // The argument must be one of this host's TPoint objects; any other object fails.
             TPoint* p = RequireHostImpl<TPoint>(UnknownOf(a[0]), "the point");
             // Without the second argument, the point is appended.
             c.Add(p->Value, a.Has(1) ? IndexArg(a[1]) : 0);
             return {};
         }},
    };
    return table;
}

// --- TGeometries ------------------------------------------------------------

TGeometries::TGeometries(std::vector<ole::ComPtr<ole::IDispatch>> items)
    : THostObject(Table()), FItems(std::move(items)) {}

void* TGeometries::FindInterface(const ole::Guid& iid) {
    if (iid == host::DGMGeometries::IID) return static_cast<host::DGMGeometries*>(this);
    return THostObject::FindInterface(iid);
}

ole::HRESULT TGeometries::get_Count(std::int32_t& v) {
    v = static_cast<std::int32_t>(FItems.size());
    return ole::S_OK;
}

ole::HRESULT TGeometries::Item(const ole::Variant& index, ole::ComPtr<ole::IDispatch>& v) {
    return ole::Protect([&] {
        int i = IndexArg(index);
        // 1-based, so an empty list fails for every index.
        if (i < 1 || i > static_cast<int>(FItems.size()))
            HostFail("geometry index " + std::to_string(i) + " out of range (1.." +
                     std::to_string(FItems.size()) + ")");
        v = FItems[static_cast<size_t>(i - 1)];
    });
}

const ole::MemberTable& TGeometries::Table() {
    static const ole::Members<TGeometries> table{
        {.Name = "Item",
         .Id = 0,
         .Params = 1,
         .Get = [](TGeometries& c, ole::Args& a) -> ole::Variant {
             ole::ComPtr<ole::IDispatch> v;
             // Check raises the typed Item's failure as an exception for the late-bound call.
             ole::Check(c.Item(a[0], v));
             return v;
         }},
        {.Name = "Count",
         .Id = 2,
         .Get = [](TGeometries& c, ole::Args&) -> ole::Variant {
             return static_cast<int>(c.FItems.size());
         }},
    };
    return table;
}

// --- TGeometry --------------------------------------------------------------

using GT = GeometryType;

TGeometry::TGeometry(std::shared_ptr<Geometry> g) : THostObject(Table()), FValue(std::move(g)) {}

Geometry& TGeometry::Changeable() {
    // Anyone else holding it (a highlight, the object of a part, the whole of this part)
    // keeps the geometry as it was.
    if (FValue.use_count() > 1) FValue = std::make_shared<Geometry>(*FValue);
    return *FValue;
}

// Passes when the value's type is in the list. Otherwise it fails with DISP_E_MEMBERNOTFOUND, the
// code of an unknown member, and a message naming the member and the type.
void TGeometry::Require(const char* member, std::initializer_list<GeometryType> types) const {
    for (GeometryType t : types)
        if (Value().Type == t) return;
    throw ole::ComError(
        ole::DISP_E_MEMBERNOTFOUND,
        std::string("'") + member + "' is not a member of " + TypeName(Value().Type), "GeoMedia");
}

void* TGeometry::FindInterface(const ole::Guid& iid) {
    // Each geometry type exposes only its own typed interface; a query for any other geometry
    // interface falls through to the base.
    switch (Value().Type) {
    case GT::Point:
        if (iid == host::DGMPointGeometry::IID) return static_cast<host::DGMPointGeometry*>(this);
        break;
    case GT::OrientedPoint:
        if (iid == host::DGMOrientedPointGeometry::IID)
            return static_cast<host::DGMOrientedPointGeometry*>(this);
        break;
    case GT::TextPoint:
        if (iid == host::DGMTextPointGeometry::IID)
            return static_cast<host::DGMTextPointGeometry*>(this);
        break;
    case GT::Line:
        if (iid == host::DGMLineGeometry::IID) return static_cast<host::DGMLineGeometry*>(this);
        break;
    case GT::Polyline:
        if (iid == host::DGMPolylineGeometry::IID)
            return static_cast<host::DGMPolylineGeometry*>(this);
        break;
    case GT::Polygon:
        if (iid == host::DGMPolygonGeometry::IID)
            return static_cast<host::DGMPolygonGeometry*>(this);
        break;
    case GT::Rectangle:
        if (iid == host::DGMRectangleGeometry::IID)
            return static_cast<host::DGMRectangleGeometry*>(this);
        break;
    case GT::Arc:
        if (iid == host::DGMArcGeometry::IID) return static_cast<host::DGMArcGeometry*>(this);
        break;
    case GT::Boundary:
        if (iid == host::DGMBoundaryGeometry::IID)
            return static_cast<host::DGMBoundaryGeometry*>(this);
        break;
    case GT::CompositePolygon:
        if (iid == host::DGMCompositePolygonGeometry::IID)
            return static_cast<host::DGMCompositePolygonGeometry*>(this);
        break;
    case GT::CompositePolyline:
        if (iid == host::DGMCompositePolylineGeometry::IID)
            return static_cast<host::DGMCompositePolylineGeometry*>(this);
        break;
    case GT::Collection:
        if (iid == host::DGMGeometryCollection::IID)
            return static_cast<host::DGMGeometryCollection*>(this);
        break;
    }
    return THostObject::FindInterface(iid);
}

namespace {
// Each call makes a new point holding a copy, so changing the point does not change the geometry.
ole::ComPtr<TPoint> PointOf(const Point3& p) {
    return ole::Make<TPoint>(p);
}
} // namespace

ole::HRESULT TGeometry::get_Origin(ole::ComPtr<host::DGMPoint>& v) {
    return ole::Protect([&] {
        Require("Origin", {GT::Point, GT::OrientedPoint, GT::TextPoint, GT::Rectangle});
        v = PointOf(Value().Origin);
    });
}
ole::HRESULT TGeometry::get_Orientation(ole::ComPtr<host::DGMVector>& v) {
    return ole::Protect([&] {
        Require("Orientation", {GT::OrientedPoint});
        v = ole::Make<TVector>(Value().Orientation);
    });
}
ole::HRESULT TGeometry::get_Text(std::string& v) {
    return ole::Protect([&] {
        Require("Text", {GT::TextPoint});
        v = Value().Text;
    });
}
ole::HRESULT TGeometry::get_Rotation(double& v) {
    return ole::Protect([&] {
        Require("Rotation", {GT::TextPoint, GT::Rectangle});
        v = Value().Rotation;
    });
}
ole::HRESULT TGeometry::get_Alignment(std::uint8_t& v) {
    return ole::Protect([&] {
        Require("Alignment", {GT::TextPoint});
        v = Value().Alignment;
    });
}
ole::HRESULT TGeometry::get_Format(std::uint8_t& v) {
    return ole::Protect([&] {
        Require("Format", {GT::TextPoint});
        v = Value().Format;
    });
}
ole::HRESULT TGeometry::get_Start(ole::ComPtr<host::DGMPoint>& v) {
    return ole::Protect([&] {
        Require("Start", {GT::Line, GT::Arc});
        v = PointOf(Value().Start);
    });
}
ole::HRESULT TGeometry::get_End(ole::ComPtr<host::DGMPoint>& v) {
    return ole::Protect([&] {
        Require("End", {GT::Line, GT::Arc});
        v = PointOf(Value().End);
    });
}
ole::HRESULT TGeometry::get_Points(ole::ComPtr<host::DGMPoints>& v) {
    return ole::Protect([&] {
        Require("Points", {GT::Polyline, GT::Polygon});
        // Created on first use and kept inside the geometry, so every read of Points returns the
        // same list object.
        if (!FPoints) FPoints.emplace(*this);
        // A plain pointer to the embedded list, whose AddRef goes to this geometry.
        v = ole::ComPtr<host::DGMPoints>(&*FPoints);
    });
}
ole::HRESULT TGeometry::get_Width(double& v) {
    return ole::Protect([&] {
        Require("Width", {GT::Rectangle});
        v = Value().Width;
    });
}
ole::HRESULT TGeometry::get_Height(double& v) {
    return ole::Protect([&] {
        Require("Height", {GT::Rectangle});
        v = Value().Height;
    });
}
ole::HRESULT TGeometry::get_Radius(double& v) {
    return ole::Protect([&] {
        Require("Radius", {GT::Arc});
        // Computed from the arc by ArcRadius, as IsLarge is by ArcIsLarge, rather than stored.
        v = ArcRadius(Value());
    });
}
ole::HRESULT TGeometry::get_Center(ole::ComPtr<host::DGMPoint>& v) {
    return ole::Protect([&] {
        Require("Center", {GT::Arc});
        v = PointOf(Value().Centre);
    });
}
ole::HRESULT TGeometry::get_IsLarge(bool& v) {
    return ole::Protect([&] {
        Require("IsLarge", {GT::Arc});
        v = ArcIsLarge(Value());
    });
}
ole::HRESULT TGeometry::get_Normal(ole::ComPtr<host::DGMVector>& v) {
    return ole::Protect([&] {
        Require("Normal", {GT::Arc});
        v = ole::Make<TVector>(Value().Normal);
    });
}
ole::HRESULT TGeometry::get_Exterior(ole::ComPtr<ole::IDispatch>& v) {
    return ole::Protect([&] {
        Require("Exterior", {GT::Boundary});
        // The first member of a boundary is its exterior, so an empty boundary fails.
        if (Value().Members.empty()) HostFail("the boundary has no exterior");
        v = MakeGeometryObject(Part(FValue->Members.front()));
    });
}
ole::HRESULT TGeometry::get_Holes(ole::ComPtr<host::DGMGeometries>& v) {
    return ole::Protect([&] {
        Require("Holes", {GT::Boundary});
        std::vector<ole::ComPtr<ole::IDispatch>> holes;
        // The members after the first are the holes; a boundary with only an exterior gives an
        // empty collection.
        for (size_t i = 1; i < FValue->Members.size(); ++i)
            holes.push_back(MakeGeometryObject(Part(FValue->Members[i])));
        v = ole::Make<TGeometries>(std::move(holes));
    });
}
ole::HRESULT TGeometry::get_Count(std::int32_t& v) {
    return ole::Protect([&] {
        Require("Count", {GT::CompositePolygon, GT::CompositePolyline, GT::Collection});
        v = static_cast<std::int32_t>(Value().Members.size());
    });
}
ole::HRESULT TGeometry::Item(const ole::Variant& index, ole::ComPtr<ole::IDispatch>& v) {
    return ole::Protect([&] {
        Require("Item", {GT::CompositePolygon, GT::CompositePolyline, GT::Collection});
        int i = IndexArg(index);
        // 1-based over Members; for example, a collection of two members accepts only 1 and 2.
        if (i < 1 || i > static_cast<int>(Value().Members.size()))
            HostFail("geometry index " + std::to_string(i) + " out of range (1.." +
                     std::to_string(Value().Members.size()) + ")");
        v = MakeGeometryObject(Part(FValue->Members[static_cast<size_t>(i - 1)]));
    });
}

namespace {
// Late-bound members run the typed ones, so both ways give the same answers.
template <class R, class F> ole::Variant Run(F&& f) {
    // Value-initialised, so the getter always starts from a zero, empty or null value.
    R value{};
    // Check throws on a failing HRESULT, so the typed member's error reaches the late-bound
    // caller.
    ole::Check(f(value));
    // Bytes are widened to int, so the variant carries a number. Anything with Get() is a COM
    // pointer and goes out as IDispatch, and other values convert directly.
    if constexpr (std::is_same_v<R, std::uint8_t>)
        return static_cast<int>(value);
    else if constexpr (requires { value.Get(); })
        return ole::Variant(static_cast<ole::IDispatch*>(value.Get()));
    else
        return value;
}
} // namespace

const ole::MemberTable& TGeometry::Table() {
    using G = TGeometry;
    using PointPtr = ole::ComPtr<host::DGMPoint>;
    using VectorPtr = ole::ComPtr<host::DGMVector>;
    using DispPtr = ole::ComPtr<ole::IDispatch>;
    // Ids 1 to 19 name the members, and 0 makes Item the default member. Every member is listed
    // for every type: all but Type go through Require and fail on a type they do not fit.
    static const ole::Members<G> table{
        {.Name = "Type",
         .Id = 1,
         .Get = [](G& g, ole::Args&) -> ole::Variant { return TypeName(g.Value().Type); }},
        {.Name = "Origin",
         .Id = 2,
         .Get = [](G& g,
                   ole::Args&) { return Run<PointPtr>([&](auto& v) { return g.get_Origin(v); }); }},
        {.Name = "Orientation",
         .Id = 3,
         .Get =
             [](G& g, ole::Args&) {
                 return Run<VectorPtr>([&](auto& v) { return g.get_Orientation(v); });
             }},
        {.Name = "Text",
         .Id = 4,
         .Get =
             [](G& g, ole::Args&) {
                 return Run<std::string>([&](auto& v) { return g.get_Text(v); });
             }},
        {.Name = "Rotation",
         .Id = 5,
         .Get = [](G& g,
                   ole::Args&) { return Run<double>([&](auto& v) { return g.get_Rotation(v); }); }},
        {.Name = "Alignment",
         .Id = 6,
         .Get =
             [](G& g, ole::Args&) {
                 return Run<std::uint8_t>([&](auto& v) { return g.get_Alignment(v); });
             }},
        {.Name = "Format",
         .Id = 7,
         .Get =
             [](G& g, ole::Args&) {
                 return Run<std::uint8_t>([&](auto& v) { return g.get_Format(v); });
             }},
        {.Name = "Start",
         .Id = 8,
         .Get = [](G& g,
                   ole::Args&) { return Run<PointPtr>([&](auto& v) { return g.get_Start(v); }); }},
        {.Name = "End",
         .Id = 9,
         .Get = [](G& g,
                   ole::Args&) { return Run<PointPtr>([&](auto& v) { return g.get_End(v); }); }},
        {.Name = "Points",
         .Id = 10,
         .Get =
             [](G& g, ole::Args&) {
                 return Run<ole::ComPtr<host::DGMPoints>>([&](auto& v) { return g.get_Points(v); });
             }},
        {.Name = "Width",
         .Id = 11,
         .Get = [](G& g,
                   ole::Args&) { return Run<double>([&](auto& v) { return g.get_Width(v); }); }},
        {.Name = "Height",
         .Id = 12,
         .Get = [](G& g,
                   ole::Args&) { return Run<double>([&](auto& v) { return g.get_Height(v); }); }},
        {.Name = "Radius",
         .Id = 13,
         .Get = [](G& g,
                   ole::Args&) { return Run<double>([&](auto& v) { return g.get_Radius(v); }); }},
        {.Name = "Center",
         .Id = 14,
         .Get = [](G& g,
                   ole::Args&) { return Run<PointPtr>([&](auto& v) { return g.get_Center(v); }); }},
        {.Name = "IsLarge",
         .Id = 15,
         .Get = [](G& g,
                   ole::Args&) { return Run<bool>([&](auto& v) { return g.get_IsLarge(v); }); }},
        {.Name = "Normal",
         .Id = 16,
         .Get =
             [](G& g, ole::Args&) {
                 return Run<VectorPtr>([&](auto& v) { return g.get_Normal(v); });
             }},
        {.Name = "Exterior",
         .Id = 17,
         .Get =
             [](G& g, ole::Args&) {
                 return Run<DispPtr>([&](auto& v) { return g.get_Exterior(v); });
             }},
        {.Name = "Holes",
         .Id = 18,
         .Get =
             [](G& g, ole::Args&) {
                 return Run<ole::ComPtr<host::DGMGeometries>>(
                     [&](auto& v) { return g.get_Holes(v); });
             }},
        {.Name = "Count",
         .Id = 19,
         .Get =
             [](G& g, ole::Args&) {
                 return Run<std::int32_t>([&](auto& v) { return g.get_Count(v); });
             }},
        {.Name = "Item",
         .Id = 0,
         .Params = 1,
         .Get =
             [](G& g, ole::Args& a) {
                 // Passes its one argument straight to the typed Item, which checks type and
                 // range.
                 return Run<DispPtr>([&](auto& v) { return g.Item(a[0], v); });
             }},
    };
    return table;
}

ole::ComPtr<ole::IDispatch> MakeGeometryObject(std::shared_ptr<Geometry> g) {
    // Each call makes a new TGeometry over the given shared value.
    return ole::ComPtr<ole::IDispatch>(ole::Make<TGeometry>(std::move(g)).Get());
}

ole::ComPtr<ole::IDispatch> MakeGeometryObject(const Geometry& g) {
    // Copies g into a new shared value, so later changes through the object do not reach g.
    return MakeGeometryObject(std::make_shared<Geometry>(g));
}

ole::ComPtr<ole::IDispatch> MakeGeometryObject(Geometry&& g) {
    // Moves g into the new shared value without copying it.
    return MakeGeometryObject(std::make_shared<Geometry>(std::move(g)));
}

const Geometry& GeometryOf(ole::IUnknown* object) {
    // Fails when the object is not one of this host's geometries.
    return RequireHostImpl<TGeometry>(object, "the geometry")->Value();
}

std::shared_ptr<const Geometry> SharedGeometryOf(ole::IUnknown* object) {
    // Shares the value instead of copying it. While the caller holds it, the object's Changeable
    // copies first, so the returned value stays as it was.
    return RequireHostImpl<TGeometry>(object, "the geometry")->Shared();
}

} // namespace sim
