/*
 * Implements a small dialog that holds a highlight colour, line weight and fill pattern, and draws
 * search results over the host's active map view in that style. The dialog keeps its values in
 * private fields: it copies them from the controls on create and on OK, and back into the controls
 * on show. ShowFoundFeatures first attaches an edit service to the active map view if the caller
 * holds none, and clears that service's earlier highlight. It then reuses or rebuilds the cached
 * style, walks the recordset once to draw each row, accumulates the rows' joint extent, and
 * finally zooms the map view to that extent. RemoveFoundFeatures clears the highlight and releases
 * the edit service, so the next display attaches a fresh one.
 */
#include "search/FormGMStyle.h"

#include "geometry/ComLoaderStruktur.h"
#include "host/Geometry.h"
#include "host/HostIds.h"
#include "host/Styles.h"
#include "platform/automation/ComError.h"
#include "platform/base/Error.h"
#include "platform/locale/Locale.h"
#include "search/FormSupport.h"

namespace kv {

// --- style window -----------------------------------------------------------------------

TfrmGMStyle::TfrmGMStyle(ui::TComponent* AOwner) : ui::TForm(AOwner) {
    InitDialog(*this, "frmGMStyle", "Style", ui::TPosition::poMainFormCenter);

    // Each label sits 4 units below the top of its edit, which lines the caption up with the
    // edit's text.
    Label1 = ui::Place<ui::TLabel>(this, "Label1", 0, 4);
    Label1->SetCaption("Linienstärke:");
    edWeight = ui::Place<TEditQuill>(this, "edWeight", 80, 0, 73, 21);
    edWeight->SetKind(edkInteger);
    edWeight->SetText("50");
    Label3 = ui::Place<ui::TLabel>(this, "Label3", 0, 34);
    Label3->SetCaption("Füllmuster:");
    edPattern = ui::Place<TEditQuill>(this, "edPattern", 80, 30, 73, 21);
    edPattern->SetKind(edkInteger);
    edPattern->SetText("2");
    Label2 = ui::Place<ui::TLabel>(this, "Label2", 0, 64);
    Label2->SetCaption("Farbe:");
    cbColor = ui::Place<TColorButton>(this, "cbColor", 80, 60, 25, 25);
    btOK = ui::Place<ui::TBitBtn>(this, "btOK", 0, 96, 75, 25);
    btOK->SetKind(ui::TBitBtnKind::bkOK);
    btCancel = ui::Place<ui::TBitBtn>(this, "btCancel", 80, 96, 75, 25);
    btCancel->SetKind(ui::TBitBtnKind::bkCancel);

    // The Cancel button gets no click handler, so cancelling keeps the stored values that FormShow
    // copied into the controls.
    OnCreate = ui::Handler(this, &TfrmGMStyle::FormCreate);
    OnShow = ui::Handler(this, &TfrmGMStyle::FormShow);
    btOK->OnClick = ui::Handler(this, &TfrmGMStyle::btOKClick);
}

void TfrmGMStyle::ReadValues() {
    FColor = cbColor->Color();
    FWeight = StrToInt(edWeight->Text());
    // The text is read as an int and narrowed to 16 bits, so the pattern must fit that range.
    FPattern = static_cast<std::int16_t>(StrToInt(edPattern->Text()));
}

void TfrmGMStyle::FormCreate(ui::TObject*) {
    ReadValues();
}

void TfrmGMStyle::FormShow(ui::TObject*) {
    cbColor->SetColor(FColor);
    // The weight is a double but is shown as a whole number; the cast picks the long long overload
    // of IntToStr.
    edWeight->SetText(IntToStr(static_cast<long long>(FWeight)));
    edPattern->SetText(IntToStr(FPattern));
}

void TfrmGMStyle::btOKClick(ui::TObject*) {
    ReadValues();
}

// --- result display ---------------------------------------------------------------------

namespace {

const char NoMapWindow[] = "Kein MapWindow aktiv!";
const char NoGeometry[] = "Keine Geometrie gefunden!";

// Half the side of an address marker, and the margin around addresses, in map units.
constexpr double MarkerHalfSide = 2.5;
constexpr double AddressMargin = 50;

ole::Dispatch CreateHostObject(const TGMApplication& app, const char* progId) {
    // Asks the host application to create the object for `progId` through its CreateService
    // method, and wraps the result for late-bound calls.
    return ole::Dispatch(ole::Dispatch(app).Call(host::AppDispId::CreateService, progId));
}

// The joint extent of a search. It knows whether anything was accumulated, so a
// first feature lying on easting 0 counts like any other.
struct TJointExtent {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool HasExtent = false;
    // The first call takes the rectangle as it is; later calls only widen it. For example,
    // Add(10,20,30,40) followed by Add(5,25,35,38) gives 5,20 to 35,40.
    void Add(double rMin, double hMin, double rMax, double hMax) {
        if (!HasExtent) {
            minX = rMin, minY = hMin, maxX = rMax, maxY = hMax;
            HasExtent = true;
            return;
        }
        if (rMin < minX) minX = rMin;
        if (hMin < minY) minY = hMin;
        if (rMax > maxX) maxX = rMax;
        if (hMax > maxY) maxY = hMax;
    }
};

// A square marker around (x, y): five vertices from one reused point object.
ole::ComPtr<ole::IDispatch> AddressMarker(const TGMApplication& app, double x, double y) {
    auto polygon =
        CreateHostObject(app, host::ProgId::PolygonGeometry).As<host::DGMPolygonGeometry>();
    auto point = CreateHostObject(app, host::ProgId::Point).As<host::DGMPoint>();
    ole::ComPtr<host::DGMPoints> points;
    ole::Check(polygon->get_Points(points));
    const double d = MarkerHalfSide;
    // With d = 2.5 and a centre of (100, 200), this is a 5-unit square from 97.5 to 102.5 on each
    // axis; the fifth vertex repeats the first to close the ring.
    const double corners[5][2] = {
        {x - d, y - d}, {x - d, y + d}, {x + d, y + d}, {x + d, y - d}, {x - d, y - d}};
    for (int i = 0; i < 5; ++i) {
        ole::Check(point->put_X(corners[i][0]));
        ole::Check(point->put_Y(corners[i][1]));
        // Point indices passed to Add start at 1, not 0.
        ole::Check(points->Add(point.Get(), ole::Variant(i + 1)));
    }
    return ole::ComPtr<ole::IDispatch>(polygon.Get());
}

} // namespace

ole::Dispatch GetActiveMapView(const TGMApplication& app) {
    ole::Variant window = ole::Dispatch(app).Get(host::AppDispId::ActiveWindow);
    if (window.IsNothing()) throw Error(NoMapWindow);
    ole::Dispatch w(window);
    // The three checks throw the same message, so a caller cannot tell which one failed.
    if (w.Get("Type").ToText() != host::TypeName::MapWindow) throw Error(NoMapWindow);
    ole::Variant mapView = w.Get("MapView");
    if (mapView.IsNothing()) throw Error(NoMapWindow);
    // The late-bound MapView object is unwrapped through its Dispatch property before it is
    // returned.
    return ole::Dispatch(ole::Dispatch(mapView).Get("Dispatch"));
}

ole::Dispatch CreateHighlightStyle(const TGMApplication& app, ui::TColor C, double W,
                                   std::int16_t P) {
    auto line =
        CreateHostObject(app, host::ProgId::HighlightLinearStyle).As<host::DGMLinearStyle>();
    ole::Check(line->put_StyleUnits(2));
    ole::Check(line->put_LineStyle(P));
    ole::Check(line->put_Color(C));
    // Line features are drawn 10 units wider than area boundaries; with W = 50, lines are 60 wide
    // and boundaries 50.
    ole::Check(line->put_Width(W + 10));

    auto area = CreateHostObject(app, host::ProgId::HighlightAreaStyle).As<host::DGMAreaStyle>();
    ole::Check(area->put_StyleUnits(2));
    ole::ComPtr<host::DGMLinearStyle> boundary;
    ole::Check(area->get_Boundary(boundary));
    // The boundary is set through late-bound property calls rather than the typed interface.
    ole::Dispatch b(boundary);
    b.Put("Color", C);
    b.Put("LineStyle", 0);
    b.Put("Width", W);
    ole::Check(area->put_FillMode(0));
    ole::Check(area->put_FillType(P));
    ole::Check(area->put_ForeColor(C));
    ole::Check(area->put_BackColor(-2));

    auto any = CreateHostObject(app, host::ProgId::HighlightAnyStyle).As<host::DGMAnyStyle>();
    ole::Check(any->putref_AreaStyle(area.Get()));
    ole::Check(any->putref_LinearStyle(line.Get()));
    // Point features reuse the linear style object.
    ole::Check(any->putref_PointStyle(line.Get()));
    return ole::Dispatch(any);
}

void ShowFoundFeatures(const TGMApplication& app, const TfrmGMStyle& style,
                       ole::ComPtr<host::DGMGeometryEditService>& editService,
                       const ole::ComPtr<host::GRecordset>& recordset,
                       const std::string& geometryField, TFoundMode mode,
                       THighlightStyleCache* highlight) {
    if (!editService) {
        // A new edit service invalidates the cached style, because that style was built for the
        // previous service.
        if (highlight) highlight->Style = {};
        ole::Dispatch mapView = GetActiveMapView(app);
        auto service = CreateHostObject(app, host::ProgId::GeometryEditService)
                           .As<host::DGMGeometryEditService>();
        ole::Check(service->putref_MapView(mapView.Object().Get()));
        editService = service;
    }
    // The previous highlight is cleared before any row is read, so an empty result still removes
    // it.
    ole::Check(editService->RemoveAllGeometries());

    THighlightStyleCache fresh;
    // Without a cache, `fresh` starts empty, so the style and storage service are rebuilt on every
    // call.
    THighlightStyleCache& kept = highlight ? *highlight : fresh;
    if (!kept.Style || kept.Color != style.Color() || kept.Weight != style.Weight() ||
        kept.Pattern != style.Pattern()) {
        kept.Style = CreateHighlightStyle(app, style.Color(), style.Weight(), style.Pattern());
        kept.Color = style.Color();
        kept.Weight = style.Weight();
        kept.Pattern = style.Pattern();
    }
    const ole::Dispatch& highlightStyle = kept.Style;
    if (!kept.Storage)
        kept.Storage = CreateHostObject(app, host::ProgId::GeometryStorageService)
                           .As<host::DGMGeometryStorageService>();
    const ole::ComPtr<host::DGMGeometryStorageService>& storage = kept.Storage;
    ole::ComPtr<host::GFields> fields;
    ole::Check(recordset->get_GFields(fields));
    ole::ComPtr<host::GField> field;
    ole::Check(fields->get_Item(ole::Variant(geometryField), field));

    TJointExtent extent;
    bool rows = false;
    ole::Variant stored; // one for all rows: the host may keep its storage from row to row
    for (;;) {
        bool eof = true;
        // EOF is tested before each read, so an empty recordset skips the loop and leaves the map
        // where it is.
        ole::Check(recordset->get_EOF(eof));
        if (eof) break;
        ole::Check(field->get_Value(stored));
        ole::ComPtr<ole::IDispatch> geometry;
        ole::Check(storage->StorageToGeometry(stored, geometry));
        // A parcel without geometry ends the search as an address without one does.
        if (!geometry) throw Error(NoGeometry);

        double rMin = 0, hMin = 0, rMax = 0, hMax = 0;
        const bool hasExtent =
            BerechneGeometrieMBR(ole::Dispatch(geometry), rMin, hMin, rMax, hMax);
        if (hasExtent) extent.Add(rMin, hMin, rMax, hMax);

        std::int32_t id = 0;
        // Parcels are drawn even when they have no extent; addresses are drawn only as a marker at
        // the lower-left corner of their extent.
        if (mode == fmParcel) {
            ole::Check(editService->AddGeometry(geometry.Get(), highlightStyle.Object().Get(),
                                                ole::Missing, id));
        } else if (hasExtent) {
            // An address that yields no point gets no marker.
            auto marker = AddressMarker(app, rMin, hMin);
            ole::Check(editService->AddGeometry(marker.Get(), highlightStyle.Object().Get(),
                                                ole::Missing, id));
        }
        rows = true;
        ole::Check(recordset->MoveNext());
    }
    // With rows but no extent among them there is nowhere sensible to zoom to.
    if (!rows || !extent.HasExtent) return;

    ole::ComPtr<ole::IDispatch> view;
    ole::Check(editService->get_MapView(view));
    ole::Dispatch mapView(view);
    // In address mode the view grows by 50 units on every side; an extent of 1000..1200 zooms to
    // 950..1250. The z values are passed as 0.
    const double m = mode == fmAddress ? AddressMargin : 0;
    mapView.Call("ZoomArea", extent.minX - m, extent.minY - m, 0.0, extent.maxX + m,
                 extent.maxY + m, 0.0);
    mapView.Call("Refresh");
}

void RemoveFoundFeatures(ole::ComPtr<host::DGMGeometryEditService>& editService) {
    if (!editService) return;
    // The caller's pointer is nulled before RemoveAllGeometries runs, so even if that call throws,
    // the next display attaches a new service.
    ole::ComPtr<host::DGMGeometryEditService> service = std::move(editService);
    editService.Reset();
    ole::Check(service->RemoveAllGeometries());
}

} // namespace kv
