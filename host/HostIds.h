#pragma once
// Dispatch ids, ProgIDs, type names and value codes of the host object model.
// The add-ins reach some host members only by their dispatch id; the names we
// give those members here are our own, the numbers are the host's.
#include <cstdint>

namespace host {

// Members of the application (DGMApplication) reached by id.
namespace AppDispId {
inline constexpr int Document = 3;          // get: the open GeoWorkspace
inline constexpr int Left = 7;              // get/put: main window left, screen pixels
inline constexpr int Top = 11;              // get/put: main window top, screen pixels
inline constexpr int Quit = 18;             // method: ends a second host instance
inline constexpr int ActiveWindow = 19;     // get: active window, or no object
inline constexpr int Version = 20;          // get: version text, two leading digits = major
inline constexpr int OpenGeoWorkspace = 21; // method (path, read-only flag)
inline constexpr int SetStatusText = 24;    // method (text, panel)
inline constexpr int CreateService = 25;    // method (ProgID) -> new host object
inline constexpr int hWnd = 26;             // get: main window handle
inline constexpr int BeginModal = 29;       // method: before a modal add-in window
inline constexpr int BusyNotify = 30;       // method: accompanies every wait cursor
inline constexpr int EndModal = 31;         // method: after a modal add-in window
} // namespace AppDispId

// Members of the GeoWorkspace document reached by id.
namespace DocDispId {
inline constexpr int Name = 3;
inline constexpr int Windows = 8;
inline constexpr int Legends = 15;
inline constexpr int MasterLegend = 21;
} // namespace DocDispId

// Host collections reached by id (the document's window collection).
namespace CollectionDispId {
inline constexpr int Item = 0;
inline constexpr int Count = 2;
} // namespace CollectionDispId

namespace WindowDispId {
inline constexpr int MapView = 2;
inline constexpr int Caption = 11;
} // namespace WindowDispId

namespace MapViewDispId {
inline constexpr int Legend = 3;
inline constexpr int CoordSystemsMgr = 5;
inline constexpr int Update = 23; // method (Boolean): refresh after a legend change
} // namespace MapViewDispId

// ProgIDs of host classes, exactly as the add-ins pass them (the three style
// classes of the highlight are spelled with a lower-case m).
namespace ProgId {
inline constexpr char Application[] = "GeoMedia.Application";
inline constexpr char MetadataService[] = "GMService.MetadataService";
inline constexpr char TableProperty[] = "GMService.TableProperty";
inline constexpr char FieldProperty[] = "GMService.FieldProperty";
inline constexpr char GeometryStorageService[] = "GeoMedia.GeometryStorageService";
inline constexpr char GeometryEditService[] = "GeoMedia.GeometryEditService";
inline constexpr char CSSTransformPipe[] = "GeoMedia.CSSTransformPipe";
inline constexpr char HighlightLinearStyle[] = "Geomedia.LinearStyle";
inline constexpr char HighlightAreaStyle[] = "Geomedia.AreaStyle";
inline constexpr char HighlightAnyStyle[] = "Geomedia.AnyStyle";
inline constexpr char LinearStyle[] = "GeoMedia.LinearStyle";
inline constexpr char AreaStyle[] = "GeoMedia.AreaStyle";
inline constexpr char AnyStyle[] = "GeoMedia.AnyStyle";
inline constexpr char PolygonGeometry[] = "GeoMedia.PolygonGeometry";
inline constexpr char Point[] = "GeoMedia.Point";
// Host commands started through the registry, not through CreateService.
inline constexpr char SaveLegendEntry[] = "GMLegendManager.SaveLegendEntry";
inline constexpr char LoadLegendEntry[] = "GMLegendManager.LoadLegendEntry";
inline constexpr char SaveQuery[] = "GMQueryManager.SaveQuery";
inline constexpr char LoadQuery[] = "GMQueryManager.LoadQuery";
} // namespace ProgId

// Texts of the late-bound "Type" member.
namespace TypeName {
inline constexpr char MapWindow[] = "MapWindow";
inline constexpr char DataWindow[] = "DataWindow";
inline constexpr char PolygonGeometry[] = "PolygonGeometry";
inline constexpr char RectangleGeometry[] = "RectangleGeometry";
inline constexpr char CompositePolygonGeometry[] = "CompositePolygonGeometry";
inline constexpr char BoundaryGeometry[] = "BoundaryGeometry";
inline constexpr char GeometryCollection[] = "GeometryCollection";
inline constexpr char LineGeometry[] = "LineGeometry";
inline constexpr char PolylineGeometry[] = "PolylineGeometry";
inline constexpr char ArcGeometry[] = "ArcGeometry";
inline constexpr char CompositePolylineGeometry[] = "CompositePolylineGeometry";
inline constexpr char PointGeometry[] = "PointGeometry";
inline constexpr char OrientedPointGeometry[] = "OrientedPointGeometry";
inline constexpr char TextPointGeometry[] = "TextPointGeometry";
inline constexpr char LinearStyle[] = "LinearStyle";
inline constexpr char AreaStyle[] = "AreaStyle";
inline constexpr char AnyStyle[] = "AnyStyle";
} // namespace TypeName

// The name of the query folder the add-ins list and the one they file feature queries in.
inline constexpr char QueriesFolderName[] = "Queries";
inline constexpr char FeaturesFolderName[] = "Features";
// The recordset extension that carries the query object.
inline constexpr char NameExtension[] = "Name";

// Geometry type codes of tables (metadata service) and subtypes of geometry fields.
// The add-ins take them modulo 10, so a point is 10 and "no geometry" is -1.
namespace GeometryType {
inline constexpr int None = -1;
inline constexpr int Linear = 1;
inline constexpr int Areal = 2;
inline constexpr int AnySpatial = 3;
inline constexpr int Raster = 4;
inline constexpr int GraphicsText = 5;
inline constexpr int Point = 10;
} // namespace GeometryType

// Field type codes of recordset fields and table definitions. Every code from 32 on
// is a geometry field whose subtype is a GeometryType.
namespace FieldType {
inline constexpr int Boolean = 1;
inline constexpr int Byte = 2;
inline constexpr int Integer = 3; // 16-bit
inline constexpr int Long = 4;
inline constexpr int Currency = 5;
inline constexpr int Single = 6;
inline constexpr int Double = 7;
inline constexpr int Date = 8;
inline constexpr int Text = 10;
inline constexpr int LongBinary = 11;
inline constexpr int Memo = 12;
inline constexpr int Spatial = 32; // point, linear, areal, any
inline constexpr int Graphic = 33; // graphics text
inline constexpr bool IsGeometry(int type) {
    return type >= Spatial;
}
} // namespace FieldType

// Connection status: only open connections are offered to the user.
namespace ConnectionStatus {
inline constexpr int Closed = 0;
inline constexpr int Open = 1;
} // namespace ConnectionStatus

// Connection type texts: the server types compare with % and _, every other type
// with the desktop wildcards * and ?.
namespace ConnectionType {
inline constexpr char Access[] = "KVGDO.Access";
inline constexpr char OracleR[] = "KVGDO.OracleR";
inline constexpr char OracleO[] = "KVGDO.OracleO";
inline constexpr char SQLServer[] = "KVGDO.SQLServer";
} // namespace ConnectionType

} // namespace host
