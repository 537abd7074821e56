#pragma once
// Host services the viewer tools create through the application (AppDispId::CreateService).
#include "platform/automation/Dispatch.h"

#include <cstdint>

namespace host {

// "GeoMedia.GeometryEditService": draws geometries with a style over a map view
// until they are removed. Late-bound: "MapView" (get/putref), "AddGeometry",
// "RemoveGeometry", "RemoveAllGeometries".
class DGMGeometryEditService : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{24BD4001-F12A-11CF-AC01-08003601B769}"};
    virtual ole::HRESULT get_MapView(ole::ComPtr<ole::IDispatch>& value) = 0;
    virtual ole::HRESULT putref_MapView(ole::IDispatch* mapView) = 0;
    // Returns the identifier of the drawn geometry; `options` may be ole::Missing.
    virtual ole::HRESULT AddGeometry(ole::IDispatch* geometry, ole::IDispatch* style,
                                     const ole::Variant& options, std::int32_t& id) = 0;
    virtual ole::HRESULT RemoveGeometry(std::int32_t id) = 0;
    virtual ole::HRESULT RemoveAllGeometries() = 0;
};

// "GeoMedia.GeometryStorageService": between stored field values and objects.
// Late-bound: "StorageToGeometry", "CoordSystemToStorage".
class DGMGeometryStorageService : public virtual ole::IDispatch {
public:
    static constexpr ole::Guid IID{"{F88CDD90-C629-11CF-ABF4-08003601B769}"};
    // The geometry object of a stored value; no object (null) for an empty or null value.
    virtual ole::HRESULT StorageToGeometry(const ole::Variant& stored,
                                           ole::ComPtr<ole::IDispatch>& geometry) = 0;
    // The value a pipe takes for the coordinate system `coordSystem`.
    virtual ole::HRESULT CoordSystemToStorage(ole::IDispatch* coordSystem,
                                              ole::Variant& stored) = 0;
};

} // namespace host
