/*
 * Builds the three-page parcel search window in code, fills its community and street lists from
 * SQL run on the GeoWorkspace's connections, and turns what a person enters either into a filter
 * for the feature display or into rows of the zoning grid. The settings window FEinst holds the
 * table and field names, the connection choices and the host application, and its change handlers
 * call back into PrepareKGValues, the SetzeBtSuche methods and PrepareStrassenValues. FEinst
 * exists only once FormCreate has run, so GeoMedia and SetGeoMedia must not be called before that.
 * Each showing re-selects the connections; closing remembers the choices and drops the highlight,
 * and destroying saves and frees both owned windows.
 */
#include "search/FormGSTSuche.h"

#include "controls/EditQuill.h"
#include "platform/automation/ComError.h"
#include "platform/base/Error.h"
#include "platform/base/ParcelOrder.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Text.h"
#include "platform/locale/Locale.h"
#include "platform/ui/Clipboard.h"
#include "search/FormGMStyle.h"
#include "search/FormGSTSucheEinst.h"
#include "search/FormStand.h"
#include "search/FormSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace kv {

namespace {

// Places a caption label at the given position on `parent` and hands it back so callers can
// restyle it.
ui::TLabel* NewLabel(ui::TWinControl* parent, const char* name, const char* text, int left,
                     int top) {
    auto* l = ui::Place<ui::TLabel>(parent, name, left, top);
    l->SetCaption(text);
    return l;
}

// The bold heading of each page.
ui::TLabel* Heading(ui::TWinControl* parent, const char* name) {
    // Every page's heading sits at 8,8 with the same caption; only the owning page differs.
    auto* l = NewLabel(parent, name, "Suchwerte:", 8, 8);
    l->Font().Style = ui::fsBold;
    l->Font().Size = 10;
    return l;
}

// Leaves the box disabled as well as empty; callers enable it again only once a list has actually
// been loaded into it.
void EmptyBox(ui::TComboBox* box) {
    box->Items().Clear();
    box->SetText("");
    box->SetEnabled(false);
}

// Unassigned, null and error values are missing: lists leave them out.
bool IsMissing(const ole::Variant& value) {
    auto t = value.Value().ValueType();
    return t == ole::VT_EMPTY || t == ole::VT_NULL || t == ole::VT_ERROR;
}

// Every COM result on the way, the field lookup and the value read, goes through ole::Check.
ole::Variant FieldValue(const ole::ComPtr<host::GFields>& fields, int index) {
    ole::ComPtr<host::GField> field;
    ole::Check(fields->get_Item(index, field));
    ole::Variant value;
    ole::Check(field->get_Value(value));
    return value;
}

// Runs an SQL text on the database object of a connection of the GeoWorkspace.
ole::ComPtr<host::GRecordset> OpenSql(const ole::Dispatch& connection, const std::string& sql) {
    // Reads the connection's "Database" property and asks it for the database interface that runs
    // the SQL.
    ole::Dispatch database = connection.Get("Database");
    auto db = database.As<host::GDatabase>();
    ole::ComPtr<host::GRecordset> rs;
    ole::Check(db->OpenRecordset(sql, rs));
    return rs;
}

// Calls `row` with the field collection for each row until the end of the recordset.
template <class F> void ForEachRow(const ole::ComPtr<host::GRecordset>& rs, F&& row) {
    // The field collection is fetched once before the loop, and the same object is handed to `row`
    // for each record after every MoveNext.
    ole::ComPtr<host::GFields> fields;
    ole::Check(rs->get_GFields(fields));
    for (;;) {
        bool eof = true;
        ole::Check(rs->get_EOF(eof));
        if (eof) break;
        row(fields);
        ole::Check(rs->MoveNext());
    }
}

// Appends the values of field 0 that are not missing to a list.
void AddListValues(const ole::ComPtr<host::GRecordset>& rs, ui::TStrings& items) {
    ForEachRow(rs, [&](const ole::ComPtr<host::GFields>& fields) {
        ole::Variant v = FieldValue(fields, 0);
        if (!IsMissing(v)) items.Add(FieldText(v, true));
    });
}

// The text of a settings combo box as a name for SQL (plain identifiers only).
const std::string& SqlName(const ui::TComboBox* box) {
    // Every table or field name taken from the settings window goes through CheckIdentifier before
    // it becomes part of an SQL text.
    return CheckIdentifier(box->Text());
}

// Opens the rows of `table` that meet `filter` (in the GeoWorkspace's coordinate system)
// and hands them to the result display; an unknown connection finds nothing.
void ShowFeatures(TfrmGSTSuche& form, const std::string& connection, const std::string& table,
                  const std::string& filter, TFoundMode mode) {
    std::string geometryField;
    ole::ComPtr<host::GRecordset> rs;
    // `rs` stays null when the connection is not found; FSearchObjects is handed in so the
    // searches of one showing share their metadata service and transformation pipe.
    OpenFeatureRecordset(form.GeoMedia(), connection, table, filter, false, geometryField, rs,
                         &form.FSearchObjects);
    // The display also gets the highlight cache, which FormClose resets together with the found
    // features.
    if (rs)
        ShowFoundFeatures(form.GeoMedia(), *form.FfrmGMStyle, form.FEditService, rs, geometryField,
                          mode, &form.FHighlight);
}

// Same order as the SELECT in btSucheWiClick: column 0 is the parcel number and column 4 the
// community, which is what SortZoningRows and Button1Click index.
const char* const GridHeaders[] = {"GStNr", "Widmungsart", "Fläche", "seit", "KG"};

// Puts the result rows 1 .. rows - 1 into natural parcel order: by community, then by
// parcel number ("2" before "10", "10/2" before "10/10"). The rows of one parcel keep the
// order the server gave them. The server's own order is storage order, which a person
// cannot read on a community with hundreds of parcels.
void SortZoningRows(ui::TStringGrid* grid, int rows) {
    // Row 0 is the header, so `list[i]` holds grid row i + 1. Example: rows = 4 copies rows 1 to
    // 3, and rows = 1 copies nothing and writes nothing back.
    std::vector<std::vector<std::string>> list;
    for (int r = 1; r < rows; ++r) list.push_back(grid->Rows(r));
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        if (int c = CompareParcelNumbers(a[4], b[4])) return c < 0;
        return CompareParcelNumbers(a[0], b[0]) < 0;
    });
    // Only the five grid columns are written back, in the sorted order.
    for (int r = 1; r < rows; ++r)
        for (int c = 0; c < 5; ++c) grid->SetCells(c, r, list[r - 1][c]);
}

} // namespace

// Examples: " 42 " gives "42", "+7" gives "7", and "007" gives "7"; "", "+", "4a" and "1.5" throw,
// and so does a number too large for long long. The message quotes the text as given, not the
// trimmed text.
std::string KGNummerLiteral(std::string_view text) {
    std::string t = Trim(text);
    // `digits` is the index of the first character that must be a digit, so a leading sign is
    // skipped.
    size_t digits = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
    // A lone sign or an empty text is not whole: at least one digit must follow the sign.
    bool whole = t.size() > digits;
    for (size_t i = digits; i < t.size() && whole; ++i) whole = t[i] >= '0' && t[i] <= '9';
    if (whole) {
        // strtoll only sets errno on failure, so errno is cleared first; ERANGE then rejects an
        // overflow, and the `end` check rejects anything left unparsed.
        errno = 0;
        char* end = nullptr;
        long long n = std::strtoll(t.c_str(), &end, 10);
        if (errno == 0 && end == t.c_str() + t.size()) return IntToStr(n);
    }
    throw Error("Die KG-Nummer \"" + std::string(text) + "\" ist keine ganze Zahl!");
}

TfrmGSTSuche::TfrmGSTSuche(ui::TComponent* AOwner) : ui::TForm(AOwner) {
    SetName("frmGSTSuche");
    SetCaption("Grundstückssuche");
    SetBorderWidth(4);
    AutoSize = true;
    BorderStyle = ui::TFormBorderStyle::bsDialog;

    PgSuche = ui::Place<ui::TPageControl>(this, "PgSuche", 0, 0, 430, 330);
    // The pages are owned by the form and joined to PgSuche through SetPageControl.
    TabSheet1 = new ui::TTabSheet(this);
    TabSheet1->SetName("TabSheet1");
    TabSheet1->SetCaption("Kataster");
    TabSheet1->SetPageControl(PgSuche);
    TabSheet2 = new ui::TTabSheet(this);
    TabSheet2->SetName("TabSheet2");
    TabSheet2->SetCaption("Adresse");
    TabSheet2->SetPageControl(PgSuche);
    TabSheet3 = new ui::TTabSheet(this);
    TabSheet3->SetName("TabSheet3");
    TabSheet3->SetCaption("EZ");
    TabSheet3->SetPageControl(PgSuche);
    PgSuche->SetActivePage(TabSheet1);
    // Every page change reloads or empties the street list; see PrepareStrassenValues.
    PgSuche->OnChange = ui::Handler(this, &TfrmGSTSuche::PgSucheChange);

    // Cadastre page.
    Label9 = Heading(TabSheet1, "Label9");
    Label10 = NewLabel(TabSheet1, "Label10", "KG:", 8, 38);
    // Number and name boxes are filled in parallel by PrepareKGValues, so one index stands for one
    // community in both.
    cbKGNummern = ui::Place<ui::TComboBox>(TabSheet1, "cbKGNummern", 80, 34, 70, 21);
    cbKGNummern->OnChange = ui::Handler(this, &TfrmGSTSuche::cbKGNummernChange);
    cbKGNamen = ui::Place<ui::TComboBox>(TabSheet1, "cbKGNamen", 156, 34, 160, 21);
    cbKGNamen->OnChange = ui::Handler(this, &TfrmGSTSuche::cbKGNamenChange);
    StaticText1 = ui::Place<ui::TStaticText>(TabSheet1, "StaticText1", 8, 68, 0, 17);
    StaticText1->SetCaption("GST Nummer:");
    // Its text goes into SQL after LIKE, so a person may type a pattern here.
    edQueryGST = ui::Place<TEditQuill>(TabSheet1, "edQueryGST", 80, 64, 120, 21);
    edQueryGST->SetKind(edkDefault);
    btSucheGST = ui::Place<ui::TBitBtn>(TabSheet1, "btSucheGST", 330, 32, 84, 25);
    btSucheGST->SetCaption("Suche");
    btSucheGST->SetDefault(true);
    // Stays disabled until PrepareKGValues has loaded at least one community.
    btSucheGST->SetEnabled(false);
    btSucheGST->OnClick = ui::Handler(this, &TfrmGSTSuche::btSucheGSTClick);
    btSucheWi = ui::Place<ui::TButton>(TabSheet1, "btSucheWi", 330, 62, 84, 25);
    btSucheWi->SetCaption("zeige Widmung");
    btSucheWi->SetDefault(true);
    btSucheWi->SetEnabled(false);
    btSucheWi->OnClick = ui::Handler(this, &TfrmGSTSuche::btSucheWiClick);
    Button1 = ui::Place<ui::TButton>(TabSheet1, "Button1", 330, 92, 84, 25);
    Button1->SetCaption("copy Wi");
    Button1->OnClick = ui::Handler(this, &TfrmGSTSuche::Button1Click);
    // One fixed header row; ClearResultGrid and btSucheWiClick set the number of data rows.
    sgWi = ui::Place<ui::TStringGrid>(TabSheet1, "sgWi", 8, 124, 406, 170);
    sgWi->SetColCount(5);
    sgWi->SetRowCount(2);
    sgWi->FixedRows = 1;
    sgWi->FixedCols = 0;
    sgWi->DefaultRowHeight = 20;
    const int widths[] = {47, 134, 60, 63, 64};
    for (int c = 0; c < 5; ++c) sgWi->SetColWidths(c, widths[c]);
    sgWi->ScrollBars = ui::TScrollStyle::ssVertical;
    sgWi->Options = ui::goFixedVertLine | ui::goFixedHorzLine | ui::goVertLine | ui::goHorzLine |
                    ui::goRangeSelect | ui::goColSizing;

    // Address page.
    Label1 = Heading(TabSheet2, "Label1");
    Label2 = NewLabel(TabSheet2, "Label2", "Straße:", 8, 38);
    cbStrassen = ui::Place<ui::TComboBox>(TabSheet2, "cbStrassen", 90, 34, 220, 21);
    cbStrassen->OnChange = ui::Handler(this, &TfrmGSTSuche::cbStrassenChange);
    // House numbers load only when focus leaves the street box, not on each keystroke.
    cbStrassen->OnExit = ui::Handler(this, &TfrmGSTSuche::cbStrassenExit);
    Label3 = NewLabel(TabSheet2, "Label3", "Hausnummer:", 8, 68);
    cbHausnummern = ui::Place<ui::TComboBox>(TabSheet2, "cbHausnummern", 90, 64, 90, 21);
    btSucheAdr = ui::Place<ui::TBitBtn>(TabSheet2, "btSucheAdr", 330, 32, 84, 25);
    btSucheAdr->SetCaption("Suche");
    btSucheAdr->SetDefault(true);
    btSucheAdr->SetEnabled(false);
    btSucheAdr->OnClick = ui::Handler(this, &TfrmGSTSuche::btSucheAdrClick);

    // Land-register page: shown, but without a search.
    Label4 = Heading(TabSheet3, "Label4");
    Label5 = NewLabel(TabSheet3, "Label5", "Grundbuch:", 8, 38);
    cbGrundbuch = ui::Place<ui::TComboBox>(TabSheet3, "cbGrundbuch", 90, 34, 120, 21);
    cbGrundbuch->SetEnabled(false);
    Label6 = NewLabel(TabSheet3, "Label6", "EZ:", 8, 68);
    cbEZ = ui::Place<ui::TComboBox>(TabSheet3, "cbEZ", 90, 64, 90, 21);
    cbEZ->SetEnabled(false);
    btSucheEZ = ui::Place<ui::TBitBtn>(TabSheet3, "btSucheEZ", 330, 32, 84, 25);
    btSucheEZ->SetCaption("Suche");
    // The land-register search button is hidden and gets no click handler.
    btSucheEZ->SetVisible(false);
    btSucheEZ->SetEnabled(false);

    // Buttons below the pages.
    btOptionen = ui::Place<ui::TButton>(this, "btOptionen", 0, 338, 90, 25);
    btOptionen->SetCaption("Einstellungen");
    btOptionen->OnClick = ui::Handler(this, &TfrmGSTSuche::btOptionenClick);
    btStyle = ui::Place<ui::TButton>(this, "btStyle", 96, 338, 75, 25);
    btStyle->SetCaption("Style");
    btStyle->OnClick = ui::Handler(this, &TfrmGSTSuche::btStyleClick);
    btStand = ui::Place<ui::TButton>(this, "btStand", 177, 338, 75, 25);
    btStand->SetCaption("Stand");
    btStand->OnClick = ui::Handler(this, &TfrmGSTSuche::btStandClick);
    btClose = ui::Place<ui::TBitBtn>(this, "btClose", 355, 338, 75, 25);
    btClose->SetKind(ui::TBitBtnKind::bkClose);

    // The settings and style windows are made in FormCreate, not in the constructor.
    OnCreate = ui::Handler(this, &TfrmGSTSuche::FormCreate);
    OnShow = ui::Handler(this, &TfrmGSTSuche::FormShow);
    OnClose = ui::Handler(this, &TfrmGSTSuche::FormClose);
    OnDestroy = ui::Handler(this, &TfrmGSTSuche::FormDestroy);
}

void TfrmGSTSuche::SetGeoMedia(const TGMApplication& value) {
    // Goes through FEinst, so FormCreate must already have run.
    FEinst->FGeoMedia = value;
}

const TGMApplication& TfrmGSTSuche::GeoMedia() const {
    return FEinst->FGeoMedia;
}

// --- life cycle --------------------------------------------------------------------------

void TfrmGSTSuche::FormCreate(ui::TObject*) {
    // The settings window is owned by this form: its SearchWindow() finds this window through
    // Owner(), and without that its callbacks do nothing.
    FEinst = ui::New<TfrmGSTSucheEinst>(this);
    // Loads the stored names into memory before FormShow selects the connections that use them.
    FEinst->LoadSettings();
    FfrmGMStyle = ui::New<TfrmGMStyle>(this);
    FfrmGMStyle->SetPattern(2);
    for (int c = 0; c < 5; ++c) sgWi->SetCells(c, 0, GridHeaders[c]);
}

void TfrmGSTSuche::FormShow(ui::TObject*) {
    // Selecting the connections fills tables and fields and, through the settings window's change
    // handlers, reloads the community list and sets all three search buttons.
    FEinst->SelectConnections();
}

void TfrmGSTSuche::FormClose(ui::TObject*, ui::TCloseAction&) {
    // Copies the current choices of the groups that are ready into memory, so that the next
    // showing selects them again.
    FEinst->RememberSettings();
    // The highlight belongs to this showing of the window only.
    if (FEditService) RemoveFoundFeatures(FEditService);
    FHighlight = {};
    FSearchObjects = {}; // nor do a connection and its last rows outlive it here
}

void TfrmGSTSuche::FormDestroy(ui::TObject*) {
    // The null checks cover a destroy without a FormCreate before it; the settings are saved
    // before their window is freed.
    if (FEinst) FEinst->SaveSettings();
    if (FfrmGMStyle) FfrmGMStyle->Free();
    FfrmGMStyle = nullptr;
    if (FEinst) FEinst->Free();
    FEinst = nullptr;
}

// --- cadastre page -----------------------------------------------------------------------

void TfrmGSTSuche::SetzeBtSucheGST() {
    // Enabled only when every required cadastre name in the settings window has a text;
    // PrepareKGValues may turn it off again.
    btSucheGST->SetEnabled(FEinst->CadastreComplete());
}

void TfrmGSTSuche::PrepareKGValues() {
    SetzeBtSucheGST();
    // Kept so that a reload shows the same community again if it is still listed.
    std::string remembered = cbKGNummern->Text();
    EmptyBox(cbKGNummern);
    EmptyBox(cbKGNamen);
    FIsIntern = false;
    // An incomplete cadastre group leaves both boxes empty and the button disabled.
    if (!btSucheGST->Enabled()) return;
    // "Suche" comes back only with a community list to search in.
    btSucheGST->SetEnabled(false);
    ole::Dispatch connection;
    // An unknown connection leaves everything empty and disabled.
    if (!GetConnection(GeoMedia(), FEinst->cbConnectionDKM->Text(), connection)) return;
    // With the defaults this reads "SELECT KG, NAME FROM DKM_KAT_GEM".
    std::string sql = "SELECT " + SqlName(FEinst->cbKG_Nummer) + ", " + SqlName(FEinst->cbKG_Name) +
                      " FROM " + SqlName(FEinst->cbKG);
    auto rs = OpenSql(connection, sql);
    ForEachRow(rs, [&](const ole::ComPtr<host::GFields>& fields) {
        // Unlike AddListValues, missing values are added too, so the two lists keep the same
        // length and stay aligned by index.
        cbKGNummern->Items().Add(FieldText(FieldValue(fields, 0), true));
        cbKGNamen->Items().Add(FieldText(FieldValue(fields, 1), true));
    });
    if (cbKGNummern->Items().Count() == 0) return;
    {
        // While FIsIntern is set, the OnChange calls fired by SetItemIndex return at once in
        // SyncKGBoxes instead of syncing.
        Vorlaeufig<bool> intern(FIsIntern, true);
        cbKGNummern->SetEnabled(true);
        cbKGNamen->SetEnabled(true);
        int index = cbKGNummern->Items().IndexOf(remembered);
        // A remembered number that is no longer listed falls back to the first community.
        if (index < 0) index = 0;
        cbKGNummern->SetItemIndex(index);
        cbKGNamen->SetItemIndex(index);
    }
    btSucheGST->SetEnabled(true);
}

void TfrmGSTSuche::SyncKGBoxes(ui::TComboBox* changed, ui::TComboBox* other) {
    // Setting `other`'s index fires `other`'s OnChange, which would call back here; the flag stops
    // that loop.
    if (FIsIntern) return;
    Vorlaeufig<bool> intern(FIsIntern, true);
    int index = changed->Items().IndexOf(changed->Text());
    // Text typed that is not in the list leaves `other` unchanged, and the count check guards
    // lists of unequal length.
    if (index >= 0 && index < other->Items().Count()) other->SetItemIndex(index);
}

void TfrmGSTSuche::cbKGNummernChange(ui::TObject*) {
    SyncKGBoxes(cbKGNummern, cbKGNamen);
}

void TfrmGSTSuche::cbKGNamenChange(ui::TObject*) {
    SyncKGBoxes(cbKGNamen, cbKGNummern);
}

void TfrmGSTSuche::ClearResultGrid() {
    ResetGrid(sgWi);
}

void TfrmGSTSuche::btSucheGSTClick(ui::TObject*) {
    ui::TCursorGuard cursor(ui::crHourGlass);
    // The grid is cleared even for a parcel search, so it never shows zoning rows of an earlier
    // search.
    ClearResultGrid();
    if (edQueryGST->Text().empty()) return;
    const TfrmGSTSucheEinst& e = *FEinst;
    // With the defaults, KG " 1234 " and parcel "12/%" give: KG = 1234 AND NUMMER LIKE '12/%'. A
    // bad KG number throws here, before any query runs.
    std::string filter = SqlName(e.cbGST_KG) + " = " + KGNummerLiteral(cbKGNummern->Text()) +
                         " AND " + SqlName(e.cbGST_Nummer) + " LIKE " +
                         SqlTextLiteral(edQueryGST->Text());
    ShowFeatures(*this, e.cbConnectionDKM->Text(), SqlName(e.cbGST), filter, fmParcel);
}

// --- zoning ------------------------------------------------------------------------------

void TfrmGSTSuche::SetzeBtSucheWi() {
    btSucheWi->SetEnabled(FEinst->ZoningComplete());
}

void TfrmGSTSuche::btSucheWiClick(ui::TObject*) {
    ui::TCursorGuard cursor(ui::crHourGlass);
    ClearResultGrid();
    if (edQueryGST->Text().empty()) return;
    const TfrmGSTSucheEinst& e = *FEinst;
    ole::Dispatch connection;
    if (!GetConnection(GeoMedia(), e.cbConnectionWi->Text(), connection)) return;
    const std::string& kg = SqlName(e.cbWi_KG);
    const std::string& nummer = SqlName(e.cbWi_Nummer);
    const std::string& bez = SqlName(e.cbWi_Bez_Lang);
    const std::string& datum = SqlName(e.cbWi_Von_Datum);
    // Groups by community, parcel, zoning and start date and sums the area, so each zoning of a
    // parcel is one row; the column order matches GridHeaders.
    std::string sql = "SELECT " + nummer + ", " + bez + ", SUM(" + SqlName(e.cbWi_Flaeche) +
                      ") AS \"Fläche\", " + datum + ", " + kg + " FROM " + SqlName(e.cbWi) +
                      " WHERE " + kg + " = " + KGNummerLiteral(cbKGNummern->Text()) + " AND " +
                      nummer + " LIKE " + SqlTextLiteral(edQueryGST->Text()) + " GROUP BY " + kg +
                      ", " + nummer + ", " + bez + ", " + datum;
    auto rs = OpenSql(connection, sql);
    // Rows grow one per record: after three records r is 4 and the grid has four rows. With no
    // records r stays 1, row 1 stays empty and the sort does nothing.
    sgWi->SetRowCount(2);
    int r = 1;
    ForEachRow(rs, [&](const ole::ComPtr<host::GFields>& fields) {
        sgWi->SetRowCount(r + 1);
        for (int c = 0; c < 5; ++c) sgWi->SetCells(c, r, FieldText(FieldValue(fields, c), true));
        ++r;
    });
    // Sorted once all rows are there: a failing row leaves the rows read so far as read.
    SortZoningRows(sgWi, r);
}

// Copies the header row too, as tab-separated lines ending in CR LF.
void TfrmGSTSuche::Button1Click(ui::TObject*) {
    // The KG column comes first in the copy, so that the list reads well elsewhere.
    std::string text;
    for (int r = 0; r < sgWi->RowCount(); ++r) {
        text += sgWi->Cells(4, r);
        for (int c = 0; c < 4; ++c) text += "\t" + sgWi->Cells(c, r);
        text += "\r\n";
    }
    ui::Clipboard().Clear();
    ui::Clipboard().SetAsText(text);
}

// --- address page ------------------------------------------------------------------------

void TfrmGSTSuche::SetzeBtSucheAdr() {
    btSucheAdr->SetEnabled(FEinst->AddressComplete());
}

void TfrmGSTSuche::PrepareStrassenValues() {
    ui::TCursorGuard cursor(ui::crHourGlass);
    // The boxes are emptied first on every call, so leaving the address page clears them.
    SetzeBtSucheAdr();
    EmptyBox(cbStrassen);
    EmptyBox(cbHausnummern);
    // Streets load only while the address page is the current page, which makes the list load when
    // that page is opened.
    if (!btSucheAdr->Enabled() || PgSuche->ActivePage() != TabSheet2) return;
    const TfrmGSTSucheEinst& e = *FEinst;
    ole::Dispatch connection;
    if (!GetConnection(GeoMedia(), e.cbConnectionADR->Text(), connection)) return;
    const std::string& strasse = SqlName(e.cbStrasse);
    // Distinct street names in sorted order; AddListValues drops missing values.
    auto rs = OpenSql(connection, "SELECT DISTINCT " + strasse + " FROM " + SqlName(e.cbAdr) +
                                      " ORDER BY " + strasse);
    AddListValues(rs, cbStrassen->Items());
    // Both boxes are enabled only when at least one street was found.
    if (cbStrassen->Items().Count() > 0) {
        cbStrassen->SetEnabled(true);
        cbHausnummern->SetEnabled(true);
    }
}

void TfrmGSTSuche::cbStrassenChange(ui::TObject*) {
    // A new street makes a typed house number meaningless; its list is reloaded in cbStrassenExit.
    cbHausnummern->SetText("");
}

void TfrmGSTSuche::cbStrassenExit(ui::TObject*) {
    ui::TCursorGuard cursor(ui::crHourGlass);
    cbHausnummern->Items().Clear();
    cbHausnummern->SetText("");
    const std::string& street = cbStrassen->Text();
    // Only a street that matches a list entry loads house numbers; any other text leaves the list
    // empty.
    if (street.empty() || cbStrassen->Items().IndexOf(street) < 0) return;
    const TfrmGSTSucheEinst& e = *FEinst;
    ole::Dispatch connection;
    if (!GetConnection(GeoMedia(), e.cbConnectionADR->Text(), connection)) return;
    const std::string& nummer = SqlName(e.cbHausnummer);
    // The street as typed, not the list entry it matched.
    auto rs = OpenSql(connection, "SELECT DISTINCT " + nummer + " FROM " + SqlName(e.cbAdr) +
                                      " WHERE " + SqlName(e.cbStrasse) + " = " +
                                      SqlTextLiteral(street) + " ORDER BY " + nummer);
    AddListValues(rs, cbHausnummern->Items());
}

void TfrmGSTSuche::btSucheAdrClick(ui::TObject*) {
    ui::TCursorGuard cursor(ui::crHourGlass);
    // Without a house number nothing is searched; both street and house number must match exactly.
    if (cbHausnummern->Text().empty()) return;
    const TfrmGSTSucheEinst& e = *FEinst;
    std::string filter = SqlName(e.cbStrasse) + " = " + SqlTextLiteral(cbStrassen->Text()) +
                         " AND " + SqlName(e.cbHausnummer) + " = " +
                         SqlTextLiteral(cbHausnummern->Text());
    ShowFeatures(*this, e.cbConnectionADR->Text(), SqlName(e.cbAdr), filter, fmAddress);
}

// --- other buttons -----------------------------------------------------------------------

void TfrmGSTSuche::btOptionenClick(ui::TObject*) {
    // While this modal window is open, its change handlers update this window's lists and buttons.
    FEinst->ShowModal();
}

void TfrmGSTSuche::btStyleClick(ui::TObject*) {
    FfrmGMStyle->ShowModal();
}

void TfrmGSTSuche::btStandClick(ui::TObject*) {
    // A status window is made for this one showing and is held by ui::Ptr for the scope of the
    // call.
    ui::Ptr<TfrmStand> stand(ui::New<TfrmStand>(this));
    stand->FGeoMedia = GeoMedia();
    stand->ShowModal();
}

void TfrmGSTSuche::PgSucheChange(ui::TObject*) {
    PrepareStrassenValues();
}

} // namespace kv
