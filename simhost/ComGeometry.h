#pragma once
// Automation objects of the host's geometries: one object class for all twelve
// types, answering "Type" and the typed interface of its own type only, plus
// points, vectors and the point list of polylines and polygons.
#include "host/Geometry.h"
#include "simhost/HostObject.h"
#include "simhost/data/Geometry.h"

#include <memory>
#include <optional>

namespace sim {

// The typed interface comes first, so that the loaders' calls through it (three per
// vertex) reach the object without an adjusting step.
class TPoint : public host::DGMPoint, public THostObject {
public:
    explicit TPoint(Point3 p = {});
    Point3 Value;

    ole::HRESULT get_X(double& v) override {
        v = Value.X;
        return ole::S_OK;
    }
    ole::HRESULT put_X(double v) override {
        Value.X = v;
        return ole::S_OK;
    }
    ole::HRESULT get_Y(double& v) override {
        v = Value.Y;
        return ole::S_OK;
    }
    ole::HRESULT put_Y(double v) override {
        Value.Y = v;
        return ole::S_OK;
    }
    ole::HRESULT get_Z(double& v) override {
        v = Value.Z;
        return ole::S_OK;
    }
    ole::HRESULT put_Z(double v) override {
        Value.Z = v;
        return ole::S_OK;
    }
    static const ole::MemberTable& Table();

protected:
    void* FindInterface(const ole::Guid& iid) override;
};

class TVector : public THostObject, public host::DGMVector {
public:
    explicit TVector(Vector3 v = {});
    Vector3 Value;

    ole::HRESULT get_I(double& v) override {
        v = Value.I;
        return ole::S_OK;
    }
    ole::HRESULT get_J(double& v) override {
        v = Value.J;
        return ole::S_OK;
    }
    ole::HRESULT get_K(double& v) override {
        v = Value.K;
        return ole::S_OK;
    }
    static const ole::MemberTable& Table();

protected:
    void* FindInterface(const ole::Guid& iid) override;
};

class TGeometry;

// The live vertex list of a polyline or polygon: "Add" changes the geometry. It is a
// part of its geometry and counts its references there (a holder of the list keeps
// the geometry alive), so that handing it out again costs no new object.
class TPoints : public host::DGMPoints, public THostObject {
public:
    explicit TPoints(TGeometry& owner);
    ~TPoints() override;
    TPoints(const TPoints&) = delete;
    TPoints& operator=(const TPoints&) = delete;
    int Count() const;
    ole::ComPtr<TPoint> ItemAt(int index) const; // 1-based, a copy of the vertex
    void Add(const Point3& p, int index);        // index 0: at the end

    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    ole::HRESULT get_Count(std::int32_t& v) override;
    ole::HRESULT Item(const ole::Variant& index, ole::ComPtr<host::DGMPoint>& v) override;
    ole::HRESULT Add(host::DGMPoint* point, const ole::Variant& index) override;
    static const ole::MemberTable& Table();

protected:
    void* FindInterface(const ole::Guid& iid) override;

private:
    // The point object for a valid index, see FFrei; zurueck is the point the caller holds
    // in the variable the result goes to.
    TPoint* PunktFuer(int index, const host::DGMPoint* zurueck) const;
    // Item the guarded way, for every index the short way does not take; apart, so
    // that the short way carries nothing of it.
    [[gnu::noinline]] ole::HRESULT ItemGeschuetzt(const ole::Variant& index,
                                                  ole::ComPtr<host::DGMPoint>& v);
    TGeometry& FOwner;
    // The point object of the last Item, handed out again when nobody else holds
    // it any more (or only the variable it is handed out into): a caller reading the
    // vertices one by one costs no new object per vertex, and a point still held
    // is never changed behind its holder.
    mutable ole::ComPtr<TPoint> FFrei;
};

class TGeometry : public THostObject,
                  public host::DGMPointGeometry,
                  public host::DGMOrientedPointGeometry,
                  public host::DGMTextPointGeometry,
                  public host::DGMLineGeometry,
                  public host::DGMPolylineGeometry,
                  public host::DGMPolygonGeometry,
                  public host::DGMRectangleGeometry,
                  public host::DGMArcGeometry,
                  public host::DGMBoundaryGeometry,
                  public host::DGMCompositePolygonGeometry,
                  public host::DGMCompositePolylineGeometry,
                  public host::DGMGeometryCollection {
public:
    // The geometry is shared: a highlight drawn from this object, and the objects of its
    // parts, hold it as it is, and a change through this object changes a copy of its own.
    explicit TGeometry(std::shared_ptr<Geometry> g);
    const Geometry& Value() const { return *FValue; }
    std::shared_ptr<const Geometry> Shared() const { return FValue; }
    // The geometry to change, first made this object's own when anyone else holds it.
    Geometry& Changeable();

    ole::HRESULT get_Origin(ole::ComPtr<host::DGMPoint>& v) override;
    ole::HRESULT get_Orientation(ole::ComPtr<host::DGMVector>& v) override;
    ole::HRESULT get_Text(std::string& v) override;
    ole::HRESULT get_Rotation(double& v) override;
    ole::HRESULT get_Alignment(std::uint8_t& v) override;
    ole::HRESULT get_Format(std::uint8_t& v) override;
    ole::HRESULT get_Start(ole::ComPtr<host::DGMPoint>& v) override;
    ole::HRESULT get_End(ole::ComPtr<host::DGMPoint>& v) override;
    ole::HRESULT get_Points(ole::ComPtr<host::DGMPoints>& v) override;
    ole::HRESULT get_Width(double& v) override;
    ole::HRESULT get_Height(double& v) override;
    ole::HRESULT get_Radius(double& v) override;
    ole::HRESULT get_Center(ole::ComPtr<host::DGMPoint>& v) override;
    ole::HRESULT get_IsLarge(bool& v) override;
    ole::HRESULT get_Normal(ole::ComPtr<host::DGMVector>& v) override;
    ole::HRESULT get_Exterior(ole::ComPtr<ole::IDispatch>& v) override;
    ole::HRESULT get_Holes(ole::ComPtr<host::DGMGeometries>& v) override;
    ole::HRESULT get_Count(std::int32_t& v) override;
    ole::HRESULT Item(const ole::Variant& index, ole::ComPtr<ole::IDispatch>& v) override;

    // Fails with "<member> is not a member of <Type>" unless the geometry is of one of `types`.
    void Require(const char* member, std::initializer_list<GeometryType> types) const;
    static const ole::MemberTable& Table();

protected:
    void* FindInterface(const ole::Guid& iid) override;

private:
    // A part of the geometry (exterior, hole, member) for an object of its own.
    std::shared_ptr<Geometry> Part(Geometry& member) const { return {FValue, &member}; }
    std::shared_ptr<Geometry> FValue;
    // The vertex list, made at the first "Points" in place and kept for the geometry's life.
    std::optional<TPoints> FPoints;
};

// The collection object for members and holes.
class TGeometries : public THostObject, public host::DGMGeometries {
public:
    explicit TGeometries(std::vector<ole::ComPtr<ole::IDispatch>> items);
    ole::HRESULT get_Count(std::int32_t& v) override;
    ole::HRESULT Item(const ole::Variant& index, ole::ComPtr<ole::IDispatch>& v) override;
    static const ole::MemberTable& Table();

protected:
    void* FindInterface(const ole::Guid& iid) override;

private:
    std::vector<ole::ComPtr<ole::IDispatch>> FItems;
};

ole::ComPtr<ole::IDispatch> MakeGeometryObject(std::shared_ptr<Geometry> g);
ole::ComPtr<ole::IDispatch> MakeGeometryObject(const Geometry& g);
ole::ComPtr<ole::IDispatch> MakeGeometryObject(Geometry&& g);
// The geometry behind a host geometry object; fails for anything else.
const Geometry& GeometryOf(ole::IUnknown* object);
// The same, shared as it is now: later changes through the object do not reach it.
std::shared_ptr<const Geometry> SharedGeometryOf(ole::IUnknown* object);

} // namespace sim
