#pragma once
// The highlight of found features in the active map window: the style window
// TfrmGMStyle (line weight, fill pattern, colour), and the operations that draw
// the rows of a recordset with the host's geometry edit service and zoom the map
// view to them. The search window holds the edit service between searches and
// hands it in; the first search that draws creates it.
#include "controls/ColorButton.h"
#include "controls/EditQuill.h"
#include "host/Recordset.h"
#include "host/Services.h"
#include "platform/ui/Forms.h"
#include "services/GMUtilities.h"

#include <cstdint>
#include <string>

namespace kv {

class TfrmGMStyle : public ui::TForm {
public:
    explicit TfrmGMStyle(ui::TComponent* AOwner);

    ui::TLabel* Label1;
    TEditQuill* edWeight;
    ui::TLabel* Label3;
    TEditQuill* edPattern;
    ui::TLabel* Label2;
    TColorButton* cbColor;
    ui::TBitBtn* btOK;
    ui::TBitBtn* btCancel;

    // The stored values; they hide the form's own colour on purpose.
    ui::TColor Color() const { return FColor; }
    void SetColor(ui::TColor value) { FColor = value; }
    double Weight() const { return FWeight; }
    void SetWeight(double value) { FWeight = value; }
    std::int16_t Pattern() const { return FPattern; }
    void SetPattern(std::int16_t value) { FPattern = value; }

    // Takes the three values from the controls; a weight or pattern that is not a
    // whole number is a conversion error and leaves that value as it was.
    void ReadValues();

    void FormCreate(ui::TObject* Sender);
    void FormShow(ui::TObject* Sender);
    void btOKClick(ui::TObject* Sender);

private:
    ui::TColor FColor = ui::clRed;
    double FWeight = 50;
    std::int16_t FPattern = 2;
};

enum TFoundMode { fmParcel, fmAddress };

// The map view of the host's active map window; "Kein MapWindow aktiv!" when the
// active window is none, no map window, or has no map view.
ole::Dispatch GetActiveMapView(const TGMApplication& app);

// The any style of the highlight: line features W + 10 wide, area boundaries W wide,
// all in colour C, areas filled with pattern P.
ole::Dispatch CreateHighlightStyle(const TGMApplication& app, ui::TColor C, double W,
                                   std::int16_t P);

// The highlight style of the last display, reused by the next one while its colour,
// weight and pattern stay and the edit service it was made with is held; and the geometry
// storage service, made at the first display (it keeps nothing of a display).
struct THighlightStyleCache {
    ui::TColor Color = 0;
    double Weight = 0;
    std::int16_t Pattern = 0;
    ole::Dispatch Style;
    ole::ComPtr<host::DGMGeometryStorageService> Storage;
};

// Draws every row of `recordset` (its geometry field `geometryField`) in the style of
// `style` over the active map view and zooms to them: parcels exactly to their joint
// extent, addresses as 5-unit squares with a margin of 50. The previous highlight
// goes first, also when nothing is found; with no row the map stays where it is.
// A row without geometry ends the search with "Keine Geometrie gefunden!" (the rows
// drawn so far stay, there is no zoom). `editService` is created and attached to the
// active map view when it is null. With `highlight`, the style is taken from and kept in it.
void ShowFoundFeatures(const TGMApplication& app, const TfrmGMStyle& style,
                       ole::ComPtr<host::DGMGeometryEditService>& editService,
                       const ole::ComPtr<host::GRecordset>& recordset,
                       const std::string& geometryField, TFoundMode mode,
                       THighlightStyleCache* highlight = nullptr);

// Removes the highlight of a held edit service and releases it.
void RemoveFoundFeatures(ole::ComPtr<host::DGMGeometryEditService>& editService);

} // namespace kv
