/*
 * Holds the table and field names of three search groups (cadastre, zoning, address) both as
 * memory fields and as editable combo boxes, tied together by the tables Settings, Connections and
 * Places through member pointers. LoadSettings reads the registry into the memory fields;
 * SelectConnections then fills each connection list and runs a cascade: connection, then table
 * list, then field lists, each pre-selecting the stored name and ending in a callback to the
 * owning search window. RememberSettings copies box texts back into memory for groups that are
 * ready, and SaveSettings rewrites the whole registry key in one batch. The callbacks run only
 * when the owner is a TfrmGSTSuche.
 */
#include "search/FormGSTSucheEinst.h"

#include "platform/base/Error.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Dialogs.h"
#include "search/FormGSTSuche.h"
#include "search/FormSupport.h"

#include <exception>
#include <optional>

namespace kv {

namespace {

// The key under the current-user hive that holds all seventeen values.
const char SettingsKey[] = "\\SOFTWARE\\Tessaron\\GST-Suche";

using TField = std::string TfrmGSTSucheEinst::*;
using TCombo = ui::TComboBox* TfrmGSTSucheEinst::*;
using G = TfrmGSTSucheEinst;

// The seventeen stored settings, in registry order. `Required` marks the texts
// that make their group complete (the land-register fields are kept, not needed).
struct TSetting {
    const char* Value;
    const char* Default;
    TField Field;
    TCombo Combo;
    // Used as an index into arrays of three, so the group values must be grCadastre, grZoning and
    // grAddress as 0, 1 and 2.
    G::TGroup Group;
    bool Required;
};
const TSetting Settings[] = {
    {"DEFAULT_KG", "DKM_KAT_GEM", &G::FKG, &G::cbKG, G::grCadastre, true},
    {"DEFAULT_KG_NUMMER", "KG", &G::FKG_Nummer, &G::cbKG_Nummer, G::grCadastre, true},
    {"DEFAULT_KG_NAME", "NAME", &G::FKG_Name, &G::cbKG_Name, G::grCadastre, true},
    {"DEFAULT_GST", "DKM_GST", &G::FGST, &G::cbGST, G::grCadastre, true},
    {"DEFAULT_GST_KG", "KG", &G::FGST_KG, &G::cbGST_KG, G::grCadastre, true},
    {"DEFAULT_GST_NUMMER", "NUMMER", &G::FGST_Nummer, &G::cbGST_Nummer, G::grCadastre, true},
    {"DEFAULT_GST_GB", "GB", &G::FGST_GB, &G::cbGST_GB, G::grCadastre, false},
    {"DEFAULT_GST_EZ", "EZ", &G::FGST_EZ, &G::cbGST_EZ, G::grCadastre, false},
    {"DEFAULT_WI", "WIDMUNG", &G::FWi, &G::cbWi, G::grZoning, true},
    {"DEFAULT_WI_KG", "KG", &G::FWi_KG, &G::cbWi_KG, G::grZoning, true},
    {"DEFAULT_WI_NUMMER", "NUMMER", &G::FWi_Nummer, &G::cbWi_Nummer, G::grZoning, true},
    {"DEFAULT_WI_BEZ_LANG", "BEZ_LANG", &G::FWi_Bez_Lang, &G::cbWi_Bez_Lang, G::grZoning, true},
    {"DEFAULT_WI_FLAECHE", "FLAECHE", &G::FWi_Flaeche, &G::cbWi_Flaeche, G::grZoning, true},
    {"DEFAULT_WI_VON_DATUM", "WI_VON_DATUM", &G::FWi_Von_Datum, &G::cbWi_Von_Datum, G::grZoning,
     true},
    {"DEFAULT_ADR", "GWR_ADRESSEN", &G::FADR, &G::cbAdr, G::grAddress, true},
    {"DEFAULT_STRASSE", "SNAME", &G::FStrasse, &G::cbStrasse, G::grAddress, true},
    {"DEFAULT_HAUSNUMMER", "HNR", &G::FHausnummer, &G::cbHausnummer, G::grAddress, true},
};

// The connection of each group, remembered in memory only.
struct TConnectionSetting {
    TField Field;
    TCombo Combo;
};
// Indexed by group, so the order must match the group values; these choices are never written to
// the registry.
const TConnectionSetting Connections[] = {
    {&G::FConnectionDKM, &G::cbConnectionDKM},
    {&G::FConnectionWi, &G::cbConnectionWi},
    {&G::FConnectionADR, &G::cbConnectionADR},
};

// Where each combo box stands: page (0 "Kataster", 1 "Adresse"), column and row,
// with the caption of the label above it.
struct TPlace {
    TCombo Combo;
    const char* Name;
    const char* Caption;
    int Page, Col, Row;
};
// Twenty boxes: the seventeen settings plus three connections. Each box is created from this
// table, so every member named here exists once the constructor has run.
const TPlace Places[] = {
    {&G::cbConnectionDKM, "cbConnectionDKM", "Verbindung DKM:", 0, 0, 0},
    {&G::cbKG, "cbKG", "Feature Klasse KG-Daten:", 0, 0, 1},
    {&G::cbKG_Nummer, "cbKG_Nummer", "Datenfeld KG-Nummer:", 0, 0, 2},
    {&G::cbKG_Name, "cbKG_Name", "Datenfeld KG-Name:", 0, 0, 3},
    {&G::cbGST, "cbGST", "Feature Klasse GST-Daten:", 0, 1, 0},
    {&G::cbGST_KG, "cbGST_KG", "Datenfeld KG-Nummer:", 0, 1, 1},
    {&G::cbGST_Nummer, "cbGST_Nummer", "Datenfeld GST-Nummer:", 0, 1, 2},
    {&G::cbGST_GB, "cbGST_GB", "Datenfeld GB-Nummer::", 0, 1, 3},
    {&G::cbGST_EZ, "cbGST_EZ", "Datenfeld EZ-Nummer:", 0, 1, 4},
    {&G::cbConnectionWi, "cbConnectionWi", "Verbindung Widmung:", 0, 2, 0},
    {&G::cbWi, "cbWi", "Feature Klasse Wi-Daten:", 0, 2, 1},
    {&G::cbWi_KG, "cbWi_KG", "Datenfeld KG-Nummer:", 0, 2, 2},
    {&G::cbWi_Nummer, "cbWi_Nummer", "Datenfeld GST-Nummer:", 0, 3, 0},
    {&G::cbWi_Bez_Lang, "cbWi_Bez_Lang", "Datenfeld Bez_Lang:", 0, 3, 1},
    {&G::cbWi_Flaeche, "cbWi_Flaeche", "Datenfeld Flaeche:", 0, 3, 2},
    {&G::cbWi_Von_Datum, "cbWi_Von_Datum", "Datenfeld Von_Datum:", 0, 3, 3},
    {&G::cbConnectionADR, "cbConnectionADR", "Verbindung Adresse:", 1, 0, 0},
    {&G::cbAdr, "cbAdr", "Feature Klasse Adressdaten:", 1, 0, 1},
    {&G::cbStrasse, "cbStrasse", "Datenfeld: Strasse:", 1, 0, 2},
    {&G::cbHausnummer, "cbHausnummer", "Datenfeld: Hausnummer:", 1, 0, 3},
};

// Example: cbGST_EZ in column 1, row 4 has its label at 158, 184 and its box at 158, 200; five
// rows and four columns fit the page size set below.
constexpr int ColumnWidth = 150, RowHeight = 44, ComboWidth = 140;

} // namespace

TfrmGSTSucheEinst::TfrmGSTSucheEinst(ui::TComponent* AOwner) : ui::TForm(AOwner) {
    InitDialog(*this, "frmGSTSucheEinst", "Einstellungen", ui::TPosition::poDesktopCenter);

    PageControl1 = ui::Place<ui::TPageControl>(this, "PageControl1", 0, 0, 4 * ColumnWidth + 16,
                                               5 * RowHeight + 40);
    TabSheet1 = ui::Place<ui::TTabSheet>(PageControl1, "TabSheet1", 0, 0);
    TabSheet1->SetPageControl(PageControl1);
    TabSheet1->SetCaption("Kataster");
    TabSheet2 = ui::Place<ui::TTabSheet>(PageControl1, "TabSheet2", 0, 0);
    TabSheet2->SetPageControl(PageControl1);
    TabSheet2->SetCaption("Adresse");
    PageControl1->SetActivePage(TabSheet1);

    // Numbers the labels Label1 to Label20 in table order.
    int label = 0;
    for (const TPlace& p : Places) {
        ui::TTabSheet* page = p.Page == 0 ? TabSheet1 : TabSheet2;
        const int left = 8 + p.Col * ColumnWidth, top = 8 + p.Row * RowHeight;
        auto* l = ui::Place<ui::TLabel>(page, "Label" + std::to_string(++label), left, top);
        l->SetCaption(p.Caption);
        this->*p.Combo = ui::Place<ui::TComboBox>(page, p.Name, left, top + 16, ComboWidth, 21);
        // The label focuses its box, so its accelerator reaches the box.
        l->FocusControl = this->*p.Combo;
    }

    const int bottom = PageControl1->Top() + PageControl1->Height() + 8;
    Button1 = ui::Place<ui::TButton>(this, "Button1", 0, bottom, 100, 25);
    Button1->SetCaption("Default Werte");
    BitBtn1 = ui::Place<ui::TBitBtn>(this, "BitBtn1", PageControl1->Width() - 85, bottom, 85, 25);
    BitBtn1->SetKind(ui::TBitBtnKind::bkClose);

    cbConnectionDKM->OnChange = ui::Handler(this, &G::cbConnectionDKMChange);
    cbKG->OnChange = ui::Handler(this, &G::cbKGChange);
    cbGST->OnChange = ui::Handler(this, &G::cbGSTChange);
    cbKG_Nummer->OnChange = ui::Handler(this, &G::cbKG_NummerChange);
    cbKG_Name->OnChange = ui::Handler(this, &G::cbKG_NameChange);
    cbGST_KG->OnChange = ui::Handler(this, &G::cbGST_KGChange);
    cbGST_Nummer->OnChange = ui::Handler(this, &G::cbGST_NummerChange);
    // Changes of the land-register fields also reload the community list.
    cbGST_GB->OnChange = ui::Handler(this, &G::cbGST_NummerChange);
    cbGST_EZ->OnChange = ui::Handler(this, &G::cbGST_NummerChange);
    cbConnectionWi->OnChange = ui::Handler(this, &G::cbConnectionWiChange);
    cbWi->OnChange = ui::Handler(this, &G::cbWiChange);
    cbConnectionADR->OnChange = ui::Handler(this, &G::cbConnectionADRChange);
    cbAdr->OnChange = ui::Handler(this, &G::cbAdrChange);
    cbStrasse->OnChange = ui::Handler(this, &G::cbStrasseChange);
    // A house-number field change also reloads the streets.
    cbHausnummer->OnChange = ui::Handler(this, &G::cbStrasseChange);
    Button1->OnClick = ui::Handler(this, &G::Button1Click);
}

// --- settings ---------------------------------------------------------------------------

void TfrmGSTSucheEinst::LoadSettings() {
    // A registry that cannot be read leaves the defaults in memory: the search window
    // must still open whole.
    std::optional<reg::Key> key;
    try {
        // A failing Create leaves `key` empty: every value then takes its default, and nothing is
        // queued for writing.
        key = reg::Key::Create(reg::Hive::CurrentUser, SettingsKey);
    } catch (const Error&) {
    }
    // The defaults of missing values are stored together, in one write of the file.
    reg::Batch defaults;
    for (const TSetting& s : Settings) {
        std::string value = s.Default;
        try {
            if (key) {
                // A value that is not text counts as missing.
                if (key->KindOf(s.Value) == reg::ValueKind::Text)
                    value = key->ReadString(s.Value);
                else
                    defaults.WriteString(reg::Hive::CurrentUser, SettingsKey, s.Value, s.Default);
            }
        } catch (const Error&) {
            // A value that cannot be read falls back to its default and is not queued for
            // rewriting.
            value = s.Default;
        }
        this->*s.Field = std::move(value);
    }
    try {
        // Committed only when some default was queued; a failing commit is swallowed.
        if (!defaults.Empty()) defaults.Commit();
    } catch (const Error&) {
        // Not stored today: the defaults serve from memory and are offered again next time.
    }
}

void TfrmGSTSucheEinst::SaveSettings() {
    try {
        // The key is written afresh, as one step: a kill half-way must leave the old
        // settings or the new ones, never an empty or half-written key.
        reg::Batch batch;
        // Delete, create and all the writes go into one batch and are committed together.
        batch.DeleteKey(reg::Hive::CurrentUser, SettingsKey);
        batch.CreateKey(reg::Hive::CurrentUser, SettingsKey);
        const bool complete[] = {CadastreComplete(), ZoningComplete(), AddressComplete()};
        for (const TSetting& s : Settings)
            batch.WriteString(reg::Hive::CurrentUser, SettingsKey, s.Value,
                              complete[s.Group] ? (this->*s.Combo)->Text() : this->*s.Field);
        batch.Commit();
    } catch (const std::exception& e) {
        // Runs while the search window is destroyed: tell the user, never throw.
        ui::Application().ShowException(e.what());
    }
}

void TfrmGSTSucheEinst::RememberSettings() {
    // Readiness is the state of the search window's buttons: for the cadastre group that means a
    // community list was loaded, not only that every field is named.
    const bool ready[] = {GroupReady(grCadastre), GroupReady(grZoning), GroupReady(grAddress)};
    for (const TSetting& s : Settings)
        if (s.Required && ready[s.Group]) this->*s.Field = (this->*s.Combo)->Text();
    for (int g = grCadastre; g <= grAddress; ++g)
        if (ready[g]) this->*Connections[g].Field = (this->*Connections[g].Combo)->Text();
}

void TfrmGSTSucheEinst::SelectConnections() {
    SelectConnection(grCadastre);
    SelectConnection(grZoning);
    SelectConnection(grAddress);
}

void TfrmGSTSucheEinst::SelectConnection(TGroup group) {
    ui::TComboBox* combo = this->*Connections[group].Combo;
    const std::string& remembered = this->*Connections[group].Field;
    FillConnectionList(FGeoMedia, false, combo);
    // A remembered connection that is no longer listed, or none at all, skips straight to the
    // search below.
    const int i = remembered.empty() ? -1 : combo->Items().IndexOf(remembered);
    if (i >= 0) {
        combo->SetText(combo->Items()[i]);
        RunConnectionChange(group);
    }
    // Tries the entries in list order until the group is ready. Example: list A, B, C with
    // remembered B not ready tries A, then B again, then C. If none works, the last entry stays
    // selected; an empty list tries nothing.
    for (int j = 0; j < combo->Items().Count() && !GroupReady(group); ++j) {
        combo->SetText(combo->Items()[j]);
        RunConnectionChange(group);
    }
}

bool TfrmGSTSucheEinst::GroupComplete(TGroup group) const {
    for (const TSetting& s : Settings)
        if (s.Group == group && s.Required && (this->*s.Combo)->Text().empty()) return false;
    return true;
}

bool TfrmGSTSucheEinst::CadastreComplete() const {
    return GroupComplete(grCadastre);
}
bool TfrmGSTSucheEinst::ZoningComplete() const {
    return GroupComplete(grZoning);
}
bool TfrmGSTSucheEinst::AddressComplete() const {
    return GroupComplete(grAddress);
}

TfrmGSTSuche* TfrmGSTSucheEinst::SearchWindow() const {
    // Null when the owner is not a search window; each callback then does nothing.
    return dynamic_cast<TfrmGSTSuche*>(Owner());
}

bool TfrmGSTSucheEinst::GroupReady(TGroup group) const {
    TfrmGSTSuche* s = SearchWindow();
    // Without a search window, readiness falls back to completeness.
    if (!s) return GroupComplete(group);
    switch (group) {
    case grCadastre: return s->btSucheGST->Enabled();
    case grZoning: return s->btSucheWi->Enabled();
    // The default branch serves grAddress.
    default: return s->btSucheAdr->Enabled();
    }
}

void TfrmGSTSucheEinst::RunConnectionChange(TGroup group) {
    switch (group) {
    case grCadastre: cbConnectionDKMChange(this); break;
    case grZoning: cbConnectionWiChange(this); break;
    default: cbConnectionADRChange(this); break;
    }
}

void TfrmGSTSucheEinst::FillTable(TGeometryKind kind, ui::TComboBox* connection,
                                  ui::TComboBox* table, const std::string& stored) {
    // Lists only tables of the given geometry kind on the chosen connection.
    FillTableList(FGeoMedia, GeometryKinds({kind}), connection, table);
    const int i = FindTableName(table->Items(), stored);
    // A stored name that FindTableName does not find leaves the box empty, which makes the group
    // incomplete.
    table->SetText(i >= 0 ? table->Items()[i] : std::string());
}

void TfrmGSTSucheEinst::FillField(ui::TComboBox* connection, ui::TComboBox* table,
                                  ui::TComboBox* field, const std::string& stored) {
    FillFieldList(FGeoMedia, connection, table, false, field);
    const int i = field->Items().IndexOf(stored);
    // Fields match the stored name exactly; no match leaves an empty text.
    field->SetText(i >= 0 ? field->Items()[i] : std::string());
}

void TfrmGSTSucheEinst::PrepareKGValues() {
    if (TfrmGSTSuche* s = SearchWindow()) s->PrepareKGValues();
}

// --- reactions to changes ---------------------------------------------------------------

void TfrmGSTSucheEinst::cbConnectionDKMChange(ui::TObject*) {
    // The community table and its fields come first, then the parcel table; each step ends in
    // PrepareKGValues, so the last reload sees every field set.
    FillTable(gkAreal, cbConnectionDKM, cbKG, FKG);
    cbKGChange(this);
    FillTable(gkAreal, cbConnectionDKM, cbGST, FGST);
    cbGSTChange(this);
}

void TfrmGSTSucheEinst::cbKGChange(ui::TObject*) {
    FillField(cbConnectionDKM, cbKG, cbKG_Nummer, FKG_Nummer);
    FillField(cbConnectionDKM, cbKG, cbKG_Name, FKG_Name);
    PrepareKGValues();
}

void TfrmGSTSucheEinst::cbGSTChange(ui::TObject*) {
    FillField(cbConnectionDKM, cbGST, cbGST_KG, FGST_KG);
    FillField(cbConnectionDKM, cbGST, cbGST_Nummer, FGST_Nummer);
    // The community list is reloaded before the land-register fields, which are not required for
    // completeness.
    PrepareKGValues();
    FillField(cbConnectionDKM, cbGST, cbGST_GB, FGST_GB);
    FillField(cbConnectionDKM, cbGST, cbGST_EZ, FGST_EZ);
}

void TfrmGSTSucheEinst::cbKG_NummerChange(ui::TObject*) {
    PrepareKGValues();
}
void TfrmGSTSucheEinst::cbKG_NameChange(ui::TObject*) {
    PrepareKGValues();
}
void TfrmGSTSucheEinst::cbGST_KGChange(ui::TObject*) {
    PrepareKGValues();
}
void TfrmGSTSucheEinst::cbGST_NummerChange(ui::TObject*) {
    PrepareKGValues();
}

void TfrmGSTSucheEinst::cbConnectionWiChange(ui::TObject*) {
    FillTable(gkAreal, cbConnectionWi, cbWi, FWi);
    cbWiChange(this);
}

void TfrmGSTSucheEinst::cbWiChange(ui::TObject*) {
    FillField(cbConnectionWi, cbWi, cbWi_KG, FWi_KG);
    FillField(cbConnectionWi, cbWi, cbWi_Nummer, FWi_Nummer);
    FillField(cbConnectionWi, cbWi, cbWi_Bez_Lang, FWi_Bez_Lang);
    FillField(cbConnectionWi, cbWi, cbWi_Flaeche, FWi_Flaeche);
    FillField(cbConnectionWi, cbWi, cbWi_Von_Datum, FWi_Von_Datum);
    // Sets the zoning button once all five zoning fields have been chosen.
    if (TfrmGSTSuche* s = SearchWindow()) s->SetzeBtSucheWi();
}

void TfrmGSTSucheEinst::cbConnectionADRChange(ui::TObject*) {
    FillTable(gkPoint, cbConnectionADR, cbAdr, FADR);
    cbAdrChange(this);
}

void TfrmGSTSucheEinst::cbAdrChange(ui::TObject*) {
    FillField(cbConnectionADR, cbAdr, cbStrasse, FStrasse);
    FillField(cbConnectionADR, cbAdr, cbHausnummer, FHausnummer);
    // The button is set before the street list is reloaded, since PrepareStrassenValues loads only
    // when that button is enabled.
    if (TfrmGSTSuche* s = SearchWindow()) s->SetzeBtSucheAdr();
    cbStrasseChange(this);
}

void TfrmGSTSucheEinst::cbStrasseChange(ui::TObject*) {
    if (TfrmGSTSuche* s = SearchWindow()) s->PrepareStrassenValues();
}

void TfrmGSTSucheEinst::Button1Click(ui::TObject*) {
    // Only the memory names are reset; the connections stay as chosen, and the cascades below pick
    // the defaults wherever the tables and fields exist.
    for (const TSetting& s : Settings) this->*s.Field = s.Default;
    cbConnectionDKMChange(this);
    cbConnectionWiChange(this);
    cbConnectionADRChange(this);
}

} // namespace kv
