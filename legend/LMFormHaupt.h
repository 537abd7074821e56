#pragma once
// TfrmLMHaupt, the legend manager window. The user picks a source GeoWorkspace
// (the host's own or, on hosts below version 6, a file opened in a second host
// instance), one of its legends (map windows, named legends, the master legend
// of the own GeoWorkspace) and copies all or some of its entries into the legend
// of the host's active map window. Each entry is bound through TfrmLMNeu and
// copied by CreateLegendEntry; the copies go to the top of the target legend, so
// the loops walk the source from its last entry to its first.
//
// The add-in object creates the window without an owner, sets FApplication1 and
// shows it modally; everything else is built when the window opens.
#include "controls/EditQuill.h"
#include "platform/automation/Dispatch.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "services/GMUtilities.h"

#include <cstdint>
#include <string>

namespace kv {

class TfrmLMNeu;

// The caption of the legend list's last item on the own GeoWorkspace.
inline constexpr char MasterLegendItem[] = "Master Legende";
inline constexpr char BrowseItem[] = "Browse...";

class TfrmLMHaupt : public ui::TForm {
public:
    explicit TfrmLMHaupt(ui::TComponent* AOwner);

    ui::TLabel* Label1;
    ui::TComboBox* cbGeoWorkspace;
    ui::TLabel* Label2;
    ui::TComboBox* cbLegende;
    ui::TLabel* Label3;
    ui::TListBox* lbLeQuelle;
    ui::TLabel* Label4;
    TEditQuill* edScalefactor;
    ui::TButton* btHinzuAlle;
    ui::TButton* btHinzuEins;
    ui::TLabel* Label5;
    ui::TEdit* edGeoworkspace;
    ui::TLabel* Label6;
    ui::TEdit* edMapView;
    ui::TLabel* Label7;
    ui::TListBox* lbLeZiel;
    ui::TButton* btRemoveEntries;
    ui::TButton* btSymbol;
    ui::TBitBtn* btOK;
    ui::TOpenDialog* odGeoWorkspace;

    TfrmLMNeu* FfrmLMNeu = nullptr;  // owned; lives while the window is open
    std::int32_t FOffsetMaster = -1; // last legend-list index of a map window or named legend
    std::int32_t FOffsetNamed = -1;  // last legend-list index of a map window
    TGMApplication FApplicationS;    // whose GeoWorkspace is the source
    TGMApplication FApplication1;    // the add-in's host: the target of every copy
    TGMApplication FApplication2;    // second host instance of a browsed file, or none
    ole::Dispatch FLegendEntryQ;     // the source entry being copied

    void FormShow(ui::TObject* Sender);
    void FormActivate(ui::TObject* Sender);
    void FormDeactivate(ui::TObject* Sender);
    void FormDestroy(ui::TObject* Sender);
    void cbGeoWorkspaceChange(ui::TObject* Sender);
    void cbLegendeChange(ui::TObject* Sender);
    void lbLeQuelleClick(ui::TObject* Sender);
    void btHinzuAlleClick(ui::TObject* Sender);
    void btHinzuEinsClick(ui::TObject* Sender);
    void btSymbolClick(ui::TObject* Sender);

    // The legend for the item shown in cbLegende; none when the text is no item.
    ole::Dispatch GetSourceLegend();
    // FLegendEntryQ through the new legend entry window into CreateLegendEntry;
    // false when the user aborted or the copy failed.
    bool CopyEntryWithDialog();
    // Copies FLegendEntryQ to the top of the active map window's legend, bound to
    // `featureClass` of `connection` (or to the query of that name for "Queries").
    // `geometryField` receives the geometry field used. Errors are shown here and
    // give false; a copy the host does not validate is not inserted, yet gives true.
    bool CreateLegendEntry(const std::string& connection, const std::string& featureClass,
                           std::string& geometryField, const std::string& attributeField,
                           const std::string& title);
    // Rebuilds the thematic classes of a copied generic entry over `recordset`,
    // classified by `attributeField`, or when it is empty by the entry's own field.
    void ApplyThematicClasses(const ole::Dispatch& entry,
                              const ole::ComPtr<host::GRecordset>& recordset,
                              const std::string& attributeField = {});

    // The major version of a host version text ("06.01..." gives 6). A text that
    // does not start with a number counts as a current host.
    static int MajorVersion(const std::string& version);

private:
    void Wait();
    void CopyEntries(bool selectedOnly);
    void ListSourceLegends();
    void CloseSecondHost();
    void BrowseGeoWorkspace();
};

} // namespace kv
