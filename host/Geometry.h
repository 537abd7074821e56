#pragma once
// The host's geometry objects. Every geometry answers the late-bound "Type"
// (host/HostIds.h, TypeName) and the typed interface of its type below.
// Collections count from 1. Late-bound names are those in the comments.
#include "platform/automation/Dispatch.h"

#include <cstdint>
#include <string>

namespace host {

// "GeoMedia.Point": a coordinate triple, "X", "Y", "Z".
class DGMPoint : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{CE361C90-B00C-11CF-ABEF-08003601B769}"};
    virtual ole::HRESULT get_X(double& value) = 0;
    virtual ole::HRESULT put_X(double value) = 0;
    virtual ole::HRESULT get_Y(double& value) = 0;
    virtual ole::HRESULT put_Y(double value) = 0;
    virtual ole::HRESULT get_Z(double& value) = 0;
    virtual ole::HRESULT put_Z(double value) = 0;
};

// A direction: "I", "J", "K".
class DGMVector : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{8035BAAA-C596-441C-BE21-B4AD4A31A26D}"};
    virtual ole::HRESULT get_I(double& value) = 0;
    virtual ole::HRESULT get_J(double& value) = 0;
    virtual ole::HRESULT get_K(double& value) = 0;
};

// The vertex list of a polyline or polygon. "Add" stores a copy of the point's
// coordinates, before position `index` (1-based) or at the end when it is left out.
class DGMPoints : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{5C6F2556-6BB2-4B9F-BCA5-4A39744499AF}"};
    virtual ole::HRESULT get_Count(std::int32_t& value) = 0; // "Count"
    virtual ole::HRESULT Item(const ole::Variant& index,
                              ole::ComPtr<DGMPoint>& value) = 0;              // "Item"
    virtual ole::HRESULT Add(DGMPoint* point, const ole::Variant& index) = 0; // "Add"
};

// Member geometries of a composite, a collection, or the holes of a boundary.
class DGMGeometries : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{FE996499-6BFF-457B-B6CE-23C4C9C0B593}"};
    virtual ole::HRESULT get_Count(std::int32_t& value) = 0;
    virtual ole::HRESULT Item(const ole::Variant& index, ole::ComPtr<ole::IDispatch>& value) = 0;
};

// "PointGeometry": "Origin".
class DGMPointGeometry : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{EE622580-8CCE-11CF-ABDE-08003601B769}"};
    virtual ole::HRESULT get_Origin(ole::ComPtr<DGMPoint>& value) = 0;
};

// "OrientedPointGeometry": "Origin", "Orientation".
class DGMOrientedPointGeometry : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{EE622588-8CCE-11CF-ABDE-08003601B769}"};
    virtual ole::HRESULT get_Origin(ole::ComPtr<DGMPoint>& value) = 0;
    virtual ole::HRESULT get_Orientation(ole::ComPtr<DGMVector>& value) = 0;
};

// "TextPointGeometry": "Origin", "Text", "Rotation" (degrees), and the two small
// codes "Alignment" and "Format".
class DGMTextPointGeometry : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{EE622589-8CCE-11CF-ABDE-08003601B769}"};
    virtual ole::HRESULT get_Origin(ole::ComPtr<DGMPoint>& value) = 0;
    virtual ole::HRESULT get_Text(std::string& value) = 0;
    virtual ole::HRESULT get_Rotation(double& value) = 0;
    virtual ole::HRESULT get_Alignment(std::uint8_t& value) = 0;
    virtual ole::HRESULT get_Format(std::uint8_t& value) = 0;
};

// "LineGeometry": "Start", "End".
class DGMLineGeometry : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{EE622581-8CCE-11CF-ABDE-08003601B769}"};
    virtual ole::HRESULT get_Start(ole::ComPtr<DGMPoint>& value) = 0;
    virtual ole::HRESULT get_End(ole::ComPtr<DGMPoint>& value) = 0;
};

// "PolylineGeometry": "Points".
class DGMPolylineGeometry : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{EE622582-8CCE-11CF-ABDE-08003601B769}"};
    virtual ole::HRESULT get_Points(ole::ComPtr<DGMPoints>& value) = 0;
};

// "PolygonGeometry" ("GeoMedia.PolygonGeometry"): "Points".
class DGMPolygonGeometry : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{EE622583-8CCE-11CF-ABDE-08003601B769}"};
    virtual ole::HRESULT get_Points(ole::ComPtr<DGMPoints>& value) = 0;
};

// "RectangleGeometry": "Origin", "Width", "Height", "Rotation" (degrees,
// counter-clockwise about the origin).
class DGMRectangleGeometry : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{EE622587-8CCE-11CF-ABDE-08003601B769}"};
    virtual ole::HRESULT get_Origin(ole::ComPtr<DGMPoint>& value) = 0;
    virtual ole::HRESULT get_Width(double& value) = 0;
    virtual ole::HRESULT get_Height(double& value) = 0;
    virtual ole::HRESULT get_Rotation(double& value) = 0;
};

// "ArcGeometry": "Start", "End", "Radius", "Center", "IsLarge" (spans more than
// a half circle) and "Normal" (K below 0: clockwise).
class DGMArcGeometry : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{EE62258A-8CCE-11CF-ABDE-08003601B769}"};
    virtual ole::HRESULT get_Start(ole::ComPtr<DGMPoint>& value) = 0;
    virtual ole::HRESULT get_End(ole::ComPtr<DGMPoint>& value) = 0;
    virtual ole::HRESULT get_Radius(double& value) = 0;
    virtual ole::HRESULT get_Center(ole::ComPtr<DGMPoint>& value) = 0;
    virtual ole::HRESULT get_IsLarge(bool& value) = 0;
    virtual ole::HRESULT get_Normal(ole::ComPtr<DGMVector>& value) = 0;
};

// "BoundaryGeometry": "Exterior" and "Holes".
class DGMBoundaryGeometry : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{EE622585-8CCE-11CF-ABDE-08003601B769}"};
    virtual ole::HRESULT get_Exterior(ole::ComPtr<ole::IDispatch>& value) = 0;
    virtual ole::HRESULT get_Holes(ole::ComPtr<DGMGeometries>& value) = 0;
};

// "CompositePolygonGeometry", "CompositePolylineGeometry", "GeometryCollection":
// "Count" and "Item" over their members.
class DGMCompositePolygonGeometry : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{EE62258C-8CCE-11CF-ABDE-08003601B769}"};
    virtual ole::HRESULT get_Count(std::int32_t& value) = 0;
    virtual ole::HRESULT Item(const ole::Variant& index, ole::ComPtr<ole::IDispatch>& value) = 0;
};

class DGMCompositePolylineGeometry : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{EE62258B-8CCE-11CF-ABDE-08003601B769}"};
    virtual ole::HRESULT get_Count(std::int32_t& value) = 0;
    virtual ole::HRESULT Item(const ole::Variant& index, ole::ComPtr<ole::IDispatch>& value) = 0;
};

class DGMGeometryCollection : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{EE622586-8CCE-11CF-ABDE-08003601B769}"};
    virtual ole::HRESULT get_Count(std::int32_t& value) = 0;
    virtual ole::HRESULT Item(const ole::Variant& index, ole::ComPtr<ole::IDispatch>& value) = 0;
};

} // namespace host
