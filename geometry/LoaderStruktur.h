#pragma once
// The geometry loader: turns one source geometry into the engine's arrays. Every
// vertex goes through NeuerPunkt into a shared point array (coincident vertices
// become one point), rings become polygons with hole chains, open lines become
// polylines, edges become segments, arcs are stroked and optionally recorded, and
// points and texts land in their tables. The arrays and tables are not owned; any
// of them may be absent, and the loader skips what it cannot store.
//
// This class holds the storing hooks and the ring, line and arc steps; reading a
// concrete source is left to subclasses (TComLoaderStruktur reads host geometries).
#include "geometry/PolyArray.h"
#include "geometry/PunktArray.h"
#include "geometry/StrukturHeader.h"
#include "platform/ui/Component.h"

#include <cstdint>
#include <string>

namespace kv {

class TPolylineArray;
class TVektorArray;

// A point or oriented point of the source.
struct TOrientedPointEintrag {
    std::int32_t Pkt;      // point index in the point array
    std::int32_t UserFlag; // tag of the source geometry
    double Winkel;         // direction in degrees (0 <= w < 360); 0 for plain points
};

// A text point of the source; the text itself is stored beside the record.
struct TTextEintrag {
    std::int32_t Pkt;      // point index of the text origin
    std::int32_t UserFlag; // tag of the source geometry
    double Rechts;         // origin as delivered (before snapping)
    double Hoch;
    double Drehung;         // rotation of the text
    std::uint8_t Frei1;     // always 0
    std::uint8_t Frei2;     // always 0
    std::uint8_t Alignment; // the text point's two small codes, stored unchanged
    std::uint8_t Format;
};

// LochIndex of the polygon record used while a line is built.
constexpr std::int32_t cLochPolyline = -999999998;

class TLoaderStruktur : public ui::TComponent {
public:
    // Defaults of every option; all arrays and tables absent.
    explicit TLoaderStruktur(ui::TComponent* AOwner);

    TPunktArray* PunktArray() const { return FPunktArray; }
    void SetPunktArray(TPunktArray* a) { FPunktArray = a; }
    TVektorArray* VektorArray() const { return FVektorArray; }
    void SetVektorArray(TVektorArray* a) { FVektorArray = a; }
    TPolyArray* PolyArray() const { return FPolyArray; }
    void SetPolyArray(TPolyArray* a) { FPolyArray = a; }
    TPolylineArray* PolylineArray() const { return FPolylineArray; }
    void SetPolylineArray(TPolylineArray* a) { FPolylineArray = a; }
    TArray* BogenTab() const { return FBogenTab; }
    void SetBogenTab(TArray* t) { FBogenTab = t; }
    TArrayWithString* TextTab() const { return FTextTab; }
    void SetTextTab(TArrayWithString* t) { FTextTab = t; }
    TArray* OrientedPointTab() const { return FOrientedPointTab; }
    void SetOrientedPointTab(TArray* t) { FOrientedPointTab = t; }
    TArrayWithString* RasterTab() const { return FRasterTab; }
    void SetRasterTab(TArrayWithString* t) { FRasterTab = t; }

    bool CanHole() const { return FCanHole; }
    void SetCanHole(bool v) { FCanHole = v; }
    bool CanLine() const { return FCanLine; }
    void SetCanLine(bool v) { FCanLine = v; }
    // Orientation decides: a counter-clockwise ring becomes a hole without outer polygon.
    bool CheckHole() const { return FCheckHole; }
    void SetCheckHole(bool v) { FCheckHole = v; }
    bool CheckPunktSnap() const { return FCheckPunktSnap; }
    void SetCheckPunktSnap(bool v) { FCheckPunktSnap = v; }
    double GrenzePunktGleich() const { return FGrenzePunktGleich; }
    void SetGrenzePunktGleich(double v) { FGrenzePunktGleich = v; }
    // 0: edges enter the segment array plainly; otherwise the insertion mode.
    std::int32_t VektorEinfuegeArt() const { return FVektorEinfuegeArt; }
    void SetVektorEinfuegeArt(std::int32_t v) { FVektorEinfuegeArt = v; }
    double ToleranzBogen() const { return FToleranzBogen; }
    void SetToleranzBogen(double v) { FToleranzBogen = v; }
    bool CheckDrehung() const { return FCheckDrehung; }
    void SetCheckDrehung(bool v) { FCheckDrehung = v; }

    // Options of loaders that read database records; none exists in this system.
    bool HasZ() const { return FHasZ; }
    void SetHasZ(bool v) { FHasZ = v; }
    bool HasM() const { return FHasM; }
    void SetHasM(bool v) { FHasM = v; }
    bool HasSRID() const { return FHasSRID; }
    void SetHasSRID(bool v) { FHasSRID = v; }
    std::int32_t SRID() const { return FSRID; }
    void SetSRID(std::int32_t v) { FSRID = v; }
    const std::string& KeyFieldName() const { return FKeyFieldName; }
    void SetKeyFieldName(const std::string& v) { FKeyFieldName = v; }
    const std::string& GeomFieldName() const { return FGeomFieldName; }
    void SetGeomFieldName(const std::string& v) { FGeomFieldName = v; }
    const std::string& FeatureName() const { return FFeatureName; }
    void SetFeatureName(const std::string& v) { FFeatureName = v; }
    const std::string& SQL() const { return FSQL; }
    void SetSQL(const std::string& v) { FSQL = v; }
    const std::string& SQLWhere() const { return FSQLWhere; }
    void SetSQLWhere(const std::string& v) { FSQLWhere = v; }

    // Hooks, called by the loading steps.

    // Stores one vertex; on a coincident stored point, Rechts and Hoch become its
    // position. The point array's result (negative for a new point), -1 without one.
    virtual int NeuerPunkt(double& Rechts, double& Hoch, double Z, double M);
    virtual void NeuerVektor(std::int32_t Pkt1, std::int32_t Pkt2, std::int32_t BogenIndex);
    // The segment Index was met again: its counter goes up.
    virtual void VektorErneutBenutzt(std::int32_t Index);
    virtual void PolyFertig();
    virtual void PolylineFertig();
    virtual void NeuerText(const TTextEintrag& Eintrag, const std::string& Text);
    // Eintrag is a record of the raster table's element size.
    virtual void NeuesRaster(const void* Eintrag, const std::string& Text);
    virtual void NeuerOrientedPoint(const TOrientedPointEintrag& Eintrag);
    virtual void NeuerPunktTabEintrag(std::int32_t Pkt, std::int32_t BogenIndex, double M);

    // Entry points of loaders that read database records; here they only fail.
    virtual void Load();
    virtual void LoadCurrentRecord(std::int32_t UserFlag);
    virtual void LoadKey(const std::string& Key);

    // A point as the source delivers it.
    struct TQuellPunkt {
        double X = 0, Y = 0, Z = 0;
    };

protected:
    // Brackets of every ring and every open line.
    void BeginnePoly();
    // Called by BeginnePoly for a hole: chains it behind the polygon loaded last (the
    // index error when there is none yet); nothing without polygon array.
    virtual void HaengeLochAn();
    void BeendePoly();
    void BeginnePolyline();
    void BeendePolyline();
    // A later member of a composite: its start is the previous member's end.
    bool IstFolgeSegment() const { return FIsComposite && FSegmentZaehler != 1; }
    void SetzeRechteck(double Rechts, double Hoch);
    // Registers the edge Von -> Nach in the segment array. With Suchen, a segment
    // met again (in either direction) is counted instead of stored twice.
    void VerbindePunkte(std::int32_t Von, std::int32_t Nach, std::int32_t BogenIndex, bool Suchen);
    // One arc from S to E, stroked within ToleranzBogen and recorded in the arc table.
    void LadeBogen(const TBogenTabEintrag& Bogen, TQuellPunkt S, TQuellPunkt E);

    TPunktArray* FPunktArray = nullptr;
    std::int32_t FLetzterPunkt = -1;
    TVektorArray* FVektorArray = nullptr;
    TPolyArray* FPolyArray = nullptr;
    TPolylineArray* FPolylineArray = nullptr;
    TArray* FPunktTab = nullptr;
    TArray* FBogenTab = nullptr;
    TArrayWithString* FTextTab = nullptr;
    TArray* FOrientedPointTab = nullptr;
    TArrayWithString* FRasterTab = nullptr;
    TPolyArrayPoly FPoly{};
    std::int32_t FUserFlag = 0;
    std::int32_t FVektorEinfuegeArt = 0;
    std::int32_t FSegmentZaehler = 0;
    bool FIsHole = false;
    bool FIsComposite = false;
    bool FCanHole = true;
    bool FCanLine = false;
    bool FCheckHole = false;
    bool FCheckPunktSnap = false;
    double FGrenzePunktGleich = 1e-5;
    double FToleranzBogen = 0.001;
    bool FCheckDrehung = true;
    bool FHasZ = false;
    bool FHasM = false;
    bool FHasSRID = false;
    std::int32_t FSRID = 0;
    std::string FSQL;
    std::string FSQLWhere;
    std::string FKeyFieldName;
    std::string FGeomFieldName;
    std::string FFeatureName;

private:
    // Closes a ring whose source did not repeat its first vertex.
    void SchliesseRing();
    // The polyline array's vertex table, or null without polyline array.
    TArray* PolylinePunktTab() const;
    // A stored segment between the two points in either direction (Nach -> Von
    // first), or -1.
    std::int32_t SucheVektor(std::int32_t Von, std::int32_t Nach) const;
};

} // namespace kv
