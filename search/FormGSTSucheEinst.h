#pragma once
// The search settings: which connection, feature classes and fields the
// cadastre, zoning and address searches use, kept in the registry under
// "\SOFTWARE\Tessaron\GST-Suche", and the window "Einstellungen" in which the
// user assigns them. The window is created by the search window (its owner),
// lives as long as it, and carries the host application reference for the whole
// search.
//
// The settings fields are the stored wishes; the combo texts are the live
// assignment the searches read. A stored name becomes a combo text only when it
// is found in the freshly filled list.
//
// The search window runs the four settings operations: LoadSettings when it is
// created, SelectConnections when it is shown, RememberSettings when it is closed
// and SaveSettings when it is destroyed. Changes of the assignment are reported to
// it (PrepareKGValues, SetzeBtSucheWi, SetzeBtSucheAdr, PrepareStrassenValues), and
// its search buttons tell whether a group is usable.
#include "platform/ui/Forms.h"
#include "services/GMUtilities.h"

#include <string>

namespace kv {

class TfrmGSTSuche;

class TfrmGSTSucheEinst : public ui::TForm {
public:
    explicit TfrmGSTSucheEinst(ui::TComponent* AOwner);

    TGMApplication FGeoMedia;

    // Stored wishes. The three connection names live in memory only.
    std::string FConnectionDKM, FKG, FKG_Nummer, FKG_Name, FGST, FGST_KG, FGST_Nummer, FGST_GB,
        FGST_EZ;
    std::string FConnectionWi, FWi, FWi_KG, FWi_Nummer, FWi_Bez_Lang, FWi_Flaeche, FWi_Von_Datum;
    std::string FConnectionADR, FADR, FStrasse, FHausnummer;

    ui::TPageControl* PageControl1;
    ui::TTabSheet* TabSheet1; // "Kataster"
    ui::TTabSheet* TabSheet2; // "Adresse"
    ui::TComboBox* cbConnectionDKM;
    ui::TComboBox* cbKG;
    ui::TComboBox* cbKG_Nummer;
    ui::TComboBox* cbKG_Name;
    ui::TComboBox* cbGST;
    ui::TComboBox* cbGST_KG;
    ui::TComboBox* cbGST_Nummer;
    ui::TComboBox* cbGST_GB;
    ui::TComboBox* cbGST_EZ;
    ui::TComboBox* cbConnectionWi;
    ui::TComboBox* cbWi;
    ui::TComboBox* cbWi_KG;
    ui::TComboBox* cbWi_Nummer;
    ui::TComboBox* cbWi_Bez_Lang;
    ui::TComboBox* cbWi_Flaeche;
    ui::TComboBox* cbWi_Von_Datum;
    ui::TComboBox* cbConnectionADR;
    ui::TComboBox* cbAdr;
    ui::TComboBox* cbStrasse;
    ui::TComboBox* cbHausnummer;
    ui::TButton* Button1; // "Default Werte"
    ui::TBitBtn* BitBtn1; // closes (hides) the window

    // Fills the seventeen settings from the registry; a missing value, or one that is
    // not text, is written with its default and the default taken.
    void LoadSettings();
    // Writes the seventeen values: a complete group from its combo texts, an incomplete
    // one from its remembered settings, so that a connection missing today does not
    // wipe the stored names. Failures are shown, never thrown.
    void SaveSettings();
    // Copies the combo texts of each group whose search button is enabled into the
    // settings fields (with the connection name).
    void RememberSettings();
    // Chooses a connection for each group: the remembered one, else the first with
    // which the group's search button becomes enabled.
    void SelectConnections();

    // Completeness of the three groups: all their combo texts set.
    bool CadastreComplete() const;
    bool ZoningComplete() const;
    bool AddressComplete() const;

    enum TGroup { grCadastre, grZoning, grAddress };

    void cbConnectionDKMChange(ui::TObject* Sender);
    void cbKGChange(ui::TObject* Sender);
    void cbGSTChange(ui::TObject* Sender);
    void cbKG_NummerChange(ui::TObject* Sender);
    void cbKG_NameChange(ui::TObject* Sender);
    void cbGST_KGChange(ui::TObject* Sender);
    void cbGST_NummerChange(ui::TObject* Sender);
    void cbConnectionWiChange(ui::TObject* Sender);
    void cbWiChange(ui::TObject* Sender);
    void cbConnectionADRChange(ui::TObject* Sender);
    void cbAdrChange(ui::TObject* Sender);
    void cbStrasseChange(ui::TObject* Sender);
    void Button1Click(ui::TObject* Sender);

private:
    // The owner as search window; null when the window stands alone.
    TfrmGSTSuche* SearchWindow() const;
    // The group's search button is enabled (alone: the group is complete).
    bool GroupReady(TGroup group) const;
    bool GroupComplete(TGroup group) const;
    void RunConnectionChange(TGroup group);
    void SelectConnection(TGroup group);
    void PrepareKGValues();
    // Fills a table or field list and applies the stored name to it: the combo text
    // becomes the list's entry (a table also when one of the two carries an owner
    // prefix, a field without regard to letter case), or empty when it is not listed.
    void FillTable(TGeometryKind kind, ui::TComboBox* connection, ui::TComboBox* table,
                   const std::string& stored);
    void FillField(ui::TComboBox* connection, ui::TComboBox* table, ui::TComboBox* field,
                   const std::string& stored);
};

} // namespace kv
