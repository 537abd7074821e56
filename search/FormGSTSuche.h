#pragma once
// TfrmGSTSuche, the parcel search window ("Grundstückssuche"): on the cadastre page a
// community (KG) by number or name and a parcel number (a pattern) find parcels, which the
// result display highlights in the active map window, or list their zoning in the grid; the
// address page finds a house by street and house number. The window owns its settings
// window (which also holds the host application reference) and its style window, and keeps
// the host's geometry edit service while it is open.
//
// Every value a person types goes into SQL only as a literal: the KG number as a validated
// integer literal, texts in single quotes with quotes doubled. Table and field names come
// from the settings window's editable combo boxes and pass CheckIdentifier first.
#include "host/Recordset.h"
#include "host/Services.h"
#include "platform/ui/Forms.h"
#include "search/FormGMStyle.h"
#include "services/GMUtilities.h"

#include <string>
#include <string_view>

namespace kv {

class TEditQuill;
class TfrmGSTSucheEinst;
class TfrmGMStyle;

class TfrmGSTSuche : public ui::TForm {
public:
    explicit TfrmGSTSuche(ui::TComponent* AOwner);

    // Page control and pages.
    ui::TPageControl* PgSuche;
    ui::TTabSheet* TabSheet1; // "Kataster"
    ui::TTabSheet* TabSheet2; // "Adresse"
    ui::TTabSheet* TabSheet3; // "EZ"
    // Cadastre page.
    ui::TLabel* Label9;
    ui::TLabel* Label10;
    ui::TComboBox* cbKGNummern;
    ui::TComboBox* cbKGNamen;
    ui::TStaticText* StaticText1;
    TEditQuill* edQueryGST;
    ui::TButton* Button1;    // "copy Wi"
    ui::TButton* btSucheWi;  // "zeige Widmung"
    ui::TBitBtn* btSucheGST; // "Suche"
    ui::TStringGrid* sgWi;
    // Address page.
    ui::TLabel* Label1;
    ui::TLabel* Label2;
    ui::TLabel* Label3;
    ui::TComboBox* cbStrassen;
    ui::TComboBox* cbHausnummern;
    ui::TBitBtn* btSucheAdr;
    // Land-register page (no search of its own).
    ui::TLabel* Label4;
    ui::TLabel* Label5;
    ui::TLabel* Label6;
    ui::TComboBox* cbGrundbuch;
    ui::TComboBox* cbEZ;
    ui::TBitBtn* btSucheEZ;
    // Buttons below the pages.
    ui::TButton* btOptionen;
    ui::TButton* btStyle;
    ui::TButton* btStand;
    ui::TBitBtn* btClose;

    // Write-only property GeoMedia: the reference is kept by the settings window.
    void SetGeoMedia(const TGMApplication& value);
    // The host application of all searches (from the settings window).
    const TGMApplication& GeoMedia() const;

    // "Suche" follows the completeness of the cadastre group.
    void SetzeBtSucheGST();
    // Reloads the two community lists (after any change of the cadastral assignment).
    void PrepareKGValues();
    // Two grid rows, row 1 empty.
    void ClearResultGrid();
    // The land-register page has no search.
    void PrepareGBValues() {}
    void SetzeBtSucheEZ() {}
    // "zeige Widmung" follows the completeness of the zoning group.
    void SetzeBtSucheWi();
    // The address "Suche" follows the completeness of the address group.
    void SetzeBtSucheAdr();
    // Reloads the street list while the address page is the current page; empties it otherwise.
    void PrepareStrassenValues();

    // Event handlers.
    void FormCreate(ui::TObject* Sender);
    void FormShow(ui::TObject* Sender);
    void FormClose(ui::TObject* Sender, ui::TCloseAction& Action);
    void FormDestroy(ui::TObject* Sender);
    void cbKGNummernChange(ui::TObject* Sender);
    void cbKGNamenChange(ui::TObject* Sender);
    void btSucheGSTClick(ui::TObject* Sender);
    void btSucheWiClick(ui::TObject* Sender);
    void Button1Click(ui::TObject* Sender);
    void btOptionenClick(ui::TObject* Sender);
    void btStyleClick(ui::TObject* Sender);
    void btStandClick(ui::TObject* Sender);
    void PgSucheChange(ui::TObject* Sender);
    void cbStrassenChange(ui::TObject* Sender);
    void cbStrassenExit(ui::TObject* Sender);
    void btSucheAdrClick(ui::TObject* Sender);

    // Owned windows and the host's edit service; the settings window and the result
    // display work on them.
    TfrmGSTSucheEinst* FEinst = nullptr;
    bool FIsIntern = false; // set while the window itself changes the community boxes
    TfrmGMStyle* FfrmGMStyle = nullptr;
    ole::ComPtr<host::DGMGeometryEditService> FEditService;
    THighlightStyleCache FHighlight;
    TSearchObjects FSearchObjects; // metadata service and transformation pipe of the searches

private:
    // Keeps number and name of a community in step: the entry of `changed`'s text in its
    // own list is shown in `other` at the same position.
    void SyncKGBoxes(ui::TComboBox* changed, ui::TComboBox* other);
};

// The KG number as an SQL integer literal: an optionally signed whole number (blanks
// around it allowed); anything else throws kv::Error with a German message, so no
// query is built from it.
std::string KGNummerLiteral(std::string_view text);

} // namespace kv
