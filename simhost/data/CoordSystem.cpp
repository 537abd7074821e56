/*
 * Maps EPSG codes to and from the host's 16-bit coordinate-system codes, describes EPSG systems
 * through PROJ (name, WKT, whether geographic), and carries points, geometries, rectangles and
 * recordset geometry fields from one EPSG system into another. Each PROJ object gets its own
 * context, so no PROJ state is shared between calls or instances. CoordinateOperation builds one
 * PROJ transformation, or none when it is the identity, and every geometry and rectangle transform
 * reduces to its point Transform. TransformedRecordset wraps another recordset and rewrites one
 * geometry field on read, caching the current row's result until MoveNext and keeping one
 * operation per source system it meets.
 */
#include "simhost/data/CoordSystem.h"

#include "platform/base/Error.h"
#include "simhost/data/GeometryBlob.h"
#include "simhost/data/Warehouse.h"

#include <proj.h>

#include <cmath>
#include <map>
#include <numbers>

namespace sim {

namespace {

// Degrees per radian: dividing degrees by it gives radians, e.g. 90 / kDeg = pi/2, and multiplying
// radians by it gives degrees.
constexpr double kDeg = 180.0 / std::numbers::pi;

// A PROJ context that stays quiet on the terminal: errors come back as kv::Error.
struct Context {
    PJ_CONTEXT* Ctx;
    Context() : Ctx(proj_context_create()) { proj_log_level(Ctx, PJ_LOG_NONE); }
    ~Context() { proj_context_destroy(Ctx); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    // The message of the context's current error, or a fixed text when the errno is zero or PROJ
    // has no string for it.
    std::string LastError() const {
        int e = proj_context_errno(Ctx);
        const char* s = e ? proj_context_errno_string(Ctx, e) : nullptr;
        return s ? s : "unknown PROJ error";
    }
};

// Codes of zero or below throw without asking PROJ; the context is declared before P, so the
// destructor body frees P while the context still exists.
struct Crs {
    Context C;
    PJ* P = nullptr;
    explicit Crs(int epsg) {
        std::string def = "EPSG:" + std::to_string(epsg);
        P = epsg > 0 ? proj_create(C.Ctx, def.c_str()) : nullptr;
        if (!P) throw kv::Error(def + " is not a known coordinate system");
    }
    ~Crs() { proj_destroy(P); }
    Crs(const Crs&) = delete;
    Crs& operator=(const Crs&) = delete;
};

} // namespace

// The host code is a signed 16-bit value, so only EPSG 1 to 32767 fit: 4326 passes through
// unchanged, while 0 and 32768 throw.
std::int16_t HostCsCode(int epsg) {
    if (epsg >= 1 && epsg <= 32767) return static_cast<std::int16_t>(epsg);
    throw kv::Error("EPSG:" + std::to_string(epsg) + " has no host coordinate-system code");
}

// Positive host codes are the EPSG code itself; zero and negative codes throw.
int EpsgOfHostCsCode(std::int16_t code) {
    if (code >= 1) return code;
    throw kv::Error("unknown host coordinate-system code " + std::to_string(code));
}

std::string CoordinateSystemName(int epsg) {
    Crs crs(epsg);
    const char* n = proj_get_name(crs.P);
    return n ? n : "";
}

std::string CoordinateSystemWkt(int epsg) {
    Crs crs(epsg);
    // The WKT text belongs to the PJ object, and it is copied into the returned string before crs
    // is destroyed.
    const char* w = proj_as_wkt(crs.C.Ctx, crs.P, PJ_WKT1_GDAL, nullptr);
    if (!w) throw kv::Error("EPSG:" + std::to_string(epsg) + " has no WKT form");
    return w;
}

// Projected, geocentric, compound and any other CRS types give false.
bool IsGeographic(int epsg) {
    Crs crs(epsg);
    auto t = proj_get_type(crs.P);
    return t == PJ_TYPE_GEOGRAPHIC_2D_CRS || t == PJ_TYPE_GEOGRAPHIC_3D_CRS ||
           t == PJ_TYPE_GEOGRAPHIC_CRS;
}

// As in Crs, the context outlives P because ~Impl frees P before the member context is destroyed.
struct CoordinateOperation::Impl {
    Context C;
    PJ* P = nullptr;
    double Step = 1; // a small distance in source units, for directions
    ~Impl() { proj_destroy(P); }
};

CoordinateOperation::CoordinateOperation(int sourceEpsg, int targetEpsg)
    : FSource(sourceEpsg), FTarget(targetEpsg) {
    // The identity needs no PROJ objects, not even a context: a search whose warehouse is in
    // the GeoWorkspace's system makes one for every recordset it opens.
    if (IsIdentity()) return;
    FImpl = std::make_unique<Impl>();
    std::string from = "EPSG:" + std::to_string(sourceEpsg);
    std::string to = "EPSG:" + std::to_string(targetEpsg);
    PJ* raw = proj_create_crs_to_crs(FImpl->C.Ctx, from.c_str(), to.c_str(), nullptr);
    if (!raw)
        throw kv::Error("no coordinate operation from " + from + " to " + to + ": " +
                        FImpl->C.LastError());
    // Easting/northing order on both sides, whatever the EPSG axis order says.
    FImpl->P = proj_normalize_for_visualization(FImpl->C.Ctx, raw);
    // The normalized operation is a separate object, so raw is freed here in both cases, before
    // the null check can throw.
    proj_destroy(raw);
    if (!FImpl->P)
        throw kv::Error("no coordinate operation from " + from + " to " + to + ": " +
                        FImpl->C.LastError());
    // A geographic source works in degrees, so a 1e-5 degree step stays local; other sources keep
    // a step of 1 unit, e.g. one metre.
    if (IsGeographic(sourceEpsg)) FImpl->Step = 1e-5;
}

CoordinateOperation::CoordinateOperation(CoordinateOperation&&) noexcept = default;
CoordinateOperation& CoordinateOperation::operator=(CoordinateOperation&&) noexcept = default;
CoordinateOperation::~CoordinateOperation() = default;

Point3 CoordinateOperation::Transform(const Point3& p) const {
    if (IsIdentity()) return p;
    // The time component is 0. PROJ reports a failed point as HUGE_VAL (infinite) coordinates,
    // which the check below catches, and the error left on the operation is cleared before
    // throwing.
    PJ_COORD c = proj_trans(FImpl->P, PJ_FWD, proj_coord(p.X, p.Y, p.Z, 0));
    if (!std::isfinite(c.xyz.x) || !std::isfinite(c.xyz.y) || c.xyz.x == HUGE_VAL) {
        proj_errno_reset(FImpl->P);
        throw kv::Error("point (" + std::to_string(p.X) + ", " + std::to_string(p.Y) +
                        ") cannot be transformed from EPSG:" + std::to_string(FSource) +
                        " to EPSG:" + std::to_string(FTarget));
    }
    return {c.xyz.x, c.xyz.y, c.xyz.z};
}

namespace {

// Turns a direction given by its angle at `at` into the target grid.
double TurnAngle(const CoordinateOperation& op, const Point3& at, const Point3& atTarget,
                 double angleDeg, double step) {
    // Steps `step` source units along the direction from `at`, transforms that tip, and measures
    // the direction from the transformed origin to it. For example, 90 degrees in a geographic
    // source probes (X, Y + 1e-5). Callers treat the result as degrees.
    double a = angleDeg / kDeg;
    Point3 tip = op.Transform(Point3{at.X + step * std::cos(a), at.Y + step * std::sin(a), at.Z});
    return DirectionAngle(tip.X - atTarget.X, tip.Y - atTarget.Y);
}

} // namespace

void CoordinateOperation::Transform(Geometry& g) const {
    if (IsIdentity()) return;
    switch (g.Type) {
    case GeometryType::Point: g.Origin = Transform(g.Origin); break;
    case GeometryType::OrientedPoint: {
        Point3 o = Transform(g.Origin);
        // Only the direction of (I, J) is turned and its length is kept; a zero vector is left as
        // it is.
        double len = std::hypot(g.Orientation.I, g.Orientation.J);
        if (len > 0) {
            double a = TurnAngle(*this, g.Origin, o,
                                 DirectionAngle(g.Orientation.I, g.Orientation.J), FImpl->Step) /
                       kDeg;
            g.Orientation.I = len * std::cos(a);
            g.Orientation.J = len * std::sin(a);
        }
        // The origin is replaced only now, because TurnAngle above needs the untransformed one.
        g.Origin = o;
        break;
    }
    case GeometryType::TextPoint: {
        Point3 o = Transform(g.Origin);
        g.Rotation = TurnAngle(*this, g.Origin, o, g.Rotation, FImpl->Step);
        g.Origin = o;
        break;
    }
    case GeometryType::Line:
        g.Start = Transform(g.Start);
        g.End = Transform(g.End);
        break;
    case GeometryType::Polyline:
    case GeometryType::Polygon:
        for (auto& p : g.Points) p = Transform(p);
        break;
    case GeometryType::Rectangle: {
        // Width and height are measured again from the transformed corners 0, 1 and 3, and the
        // rotation follows the width edge. When the width is zero that edge has no direction, so
        // the old rotation is turned instead. The result is still a rectangle even where the
        // projected shape is skewed.
        auto c = RectangleCorners(g);
        Point3 o = Transform(c[0]), w = Transform(c[1]), h = Transform(c[3]);
        g.Width = std::hypot(w.X - o.X, w.Y - o.Y);
        g.Height = std::hypot(h.X - o.X, h.Y - o.Y);
        g.Rotation = g.Width > 0 ? DirectionAngle(w.X - o.X, w.Y - o.Y)
                                 : TurnAngle(*this, g.Origin, o, g.Rotation, FImpl->Step);
        g.Origin = o;
        break;
    }
    case GeometryType::Arc: {
        // An arc is rebuilt through its transformed start, mid and end points rather than by
        // mapping its own parameters.
        Point3 m = Transform(ArcMidPoint(g));
        g = MakeArcThrough(Transform(g.Start), m, Transform(g.End));
        break;
    }
    case GeometryType::CompositePolyline:
    case GeometryType::CompositePolygon:
    case GeometryType::Boundary:
    case GeometryType::Collection:
        // Composite kinds recurse into each member, so nested collections are handled to any
        // depth.
        for (auto& m : g.Members) Transform(m);
        break;
    }
}

Rect CoordinateOperation::Transform(const Rect& r) const {
    // Invalid rectangles come back unchanged. Each edge is sampled at 9 points (i = 0..8), 36
    // transforms in all with corners done twice, and the samples are widened into the bounding
    // box.
    if (IsIdentity() || !r.Valid) return r;
    Rect out;
    const int n = 8; // samples per edge: projected edges bend
    for (int i = 0; i <= n; ++i) {
        double fx = r.MinX + r.Width() * i / n, fy = r.MinY + r.Height() * i / n;
        for (const Point3& p : {Point3{fx, r.MinY, 0}, Point3{fx, r.MaxY, 0}, Point3{r.MinX, fy, 0},
                                Point3{r.MaxX, fy, 0}}) {
            Point3 t = Transform(p);
            out.Widen(t.X, t.Y);
        }
    }
    return out;
}

namespace {

class TransformedRecordset : public Recordset {
public:
    // Throws for an out-of-range index or a non-geometry field. The wrapped field's info is copied
    // with its SrsId set to the target, so readers see the target system.
    TransformedRecordset(std::unique_ptr<Recordset> in, int field, int target)
        : FIn(std::move(in)), FField(field), FTarget(target) {
        if (field < 0 || field >= FIn->FieldCount() || !FIn->Field(field).IsGeometry())
            throw kv::Error("transformation: field " + std::to_string(field) +
                            " is not a geometry field");
        FInfo = FIn->Field(field);
        FInfo.SrsId = target;
    }
    int FieldCount() const override { return FIn->FieldCount(); }
    const FieldInfo& Field(int index) const override {
        return index == FField ? FInfo : FIn->Field(index);
    }
    std::string TableOf(int index) const override { return FIn->TableOf(index); }
    int KeyField() const override { return FIn->KeyField(); }
    bool Eof() const override { return FIn->Eof(); }
    void MoveNext() override {
        FIn->MoveNext();
        // The cached geometry belongs to the previous row.
        FCached = false;
    }
    const Value& GetValue(int index) const override {
        if (index != FField) return FIn->GetValue(index);
        if (!FCached) {
            const Value& v = FIn->GetValue(index);
            const Blob* b = std::get_if<Blob>(&v);
            // A geometry already in the target system passes as it is: its header says so
            // without decoding it (whoever reads it decodes it and names a damage).
            if (!b) return v;
            if (const auto header = BlobHeaderSrsId(b->data(), b->size())) {
                // A header srs of zero or below falls back to the field's SrsId; e.g. header 0,
                // field 4326, target 4326 returns the blob untouched. A blob without a readable
                // header goes on to a full decode.
                const int srs = *header > 0 ? *header : FIn->Field(FField).SrsId;
                if (srs <= 0 || srs == FTarget) return v;
            }
            int srs = 0;
            Geometry g = DecodeRowGeometry(*FIn, FField, *b, &srs);
            if (srs <= 0) srs = FIn->Field(FField).SrsId;
            if (srs > 0 && srs != FTarget) {
                OperationFor(srs).Transform(g);
                // The transformed geometry is encoded again with the target srs, so later readers
                // of this blob see it as already converted.
                FValue = EncodeGeometryBlob(g, FTarget);
            } else {
                FValue = v; // unknown or already the target system
            }
            FCached = true;
        }
        // The reference stays valid until MoveNext clears the cache and the field is read again.
        return FValue;
    }

private:
    // One operation per source srs is built on first use and kept for the recordset's life;
    // std::map nodes do not move, so returned references stay valid.
    const CoordinateOperation& OperationFor(int srs) const {
        auto it = FOps.find(srs);
        if (it == FOps.end()) it = FOps.emplace(srs, CoordinateOperation(srs, FTarget)).first;
        return it->second;
    }
    std::unique_ptr<Recordset> FIn;
    int FField, FTarget;
    FieldInfo FInfo;
    mutable std::map<int, CoordinateOperation> FOps;
    mutable Value FValue;
    mutable bool FCached = false;
};

} // namespace

// Throws as the wrapper's constructor does when geometryField is not a geometry field of input.
std::unique_ptr<Recordset> TransformRecordset(std::unique_ptr<Recordset> input, int geometryField,
                                              int targetEpsg) {
    return std::make_unique<TransformedRecordset>(std::move(input), geometryField, targetEpsg);
}

} // namespace sim
