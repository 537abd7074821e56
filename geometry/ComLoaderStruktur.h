#pragma once
// The geometry loader for host geometries reached through automation, and the
// extent of a host geometry as the parcel search needs it.
#include "geometry/LoaderStruktur.h"
#include "platform/automation/Dispatch.h"

#include <cstdint>

namespace host {
class DGMPoint;
class DGMPoints;
} // namespace host

namespace kv {

class TComLoaderStruktur : public TLoaderStruktur {
public:
    using TLoaderStruktur::Load;
    using TLoaderStruktur::TLoaderStruktur;

    // Loads one host geometry; UserFlag tags everything it produces. A failing host
    // call raises its automation error and leaves the arrays as loaded so far.
    void Load(const ole::Dispatch& oGeometry, std::int32_t UserFlag);

protected:
    // The vertices of a polygon's or polyline's point list, each through NeuerPunkt;
    // a loader that only takes the extent reads them the same way more directly.
    virtual void LadePunkte(host::DGMPoints& Punkte);

private:
    void LadeGeometrie(const ole::Dispatch& g);
    void LadePolygon(const ole::Dispatch& g);
    void LadePolyline(const ole::Dispatch& g);
    void LadeLinie(const ole::Dispatch& g);
    void LadeRechteck(const ole::Dispatch& g);
    void LadeBoundary(const ole::Dispatch& g);
    void LadeCompositePolygon(const ole::Dispatch& g);
    void LadeCompositePolyline(const ole::Dispatch& g);
    void LadeCollection(const ole::Dispatch& g);
    void LadeArc(const ole::Dispatch& g);
    void LadePunktGeometrie(const ole::Dispatch& g);
    void LadeOrientedPoint(const ole::Dispatch& g);
    void LadeTextPoint(const ole::Dispatch& g);
    // Loads the members 1..Count of a composite, counting them in FSegmentZaehler.
    template <class I> void LadeMitglieder(I& Composite);
};

// The extent of a host geometry: its first ring's rectangle (for a boundary the
// exterior, for a collection its first ring), else the rectangle of its points.
// False, and the four values unchanged, when the geometry gives neither; lines
// count only as members of composite polygons.
bool BerechneGeometrieMBR(const ole::Dispatch& oGeometry, double& RechtsMin, double& HochMin,
                          double& RechtsMax, double& HochMax);

} // namespace kv
