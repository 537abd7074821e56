/*
 * Builds the data status window in code and, on each showing, walks the host's open connections
 * until one holds a metadata table "AZ" whose zoning and cadastre rows can be read.
 * FillConnectionList and FillTableList feed the two drop-downs. SelectMetadataTable picks "AZ" in
 * the table list, and cbAZChange refills both grids through QueryInto, which turns one SQL select
 * into grid rows. FDatenGefunden carries the outcome of cbAZChange back to the search loop of
 * FormShow, so the loop stops at the first connection that works.
 */
#include "search/FormStand.h"

#include "platform/automation/ComError.h"
#include "platform/ui/Dialogs.h"
#include "search/FormSupport.h"

namespace kv {

namespace {

const char MetadataTable[] = "AZ";

// Shapes a result grid with one column per width, a fixed header row and one empty data row below
// it. Headers fill row 0 from the left, so both lists are given with the same length. QueryInto
// reads exactly ColCount fields per record, so the widths also decide how many select columns are
// shown.
void SetupGrid(ui::TStringGrid* grid, std::initializer_list<int> widths,
               std::initializer_list<const char*> headers) {
    grid->SetColCount(static_cast<int>(widths.size()));
    grid->SetRowCount(2);
    grid->FixedRows = 1;
    grid->FixedCols = 0;
    grid->DefaultRowHeight = 20;
    grid->Options = ui::goFixedVertLine | ui::goFixedHorzLine | ui::goVertLine | ui::goHorzLine |
                    ui::goRangeSelect | ui::goColSizing;
    int col = 0;
    for (int w : widths) grid->SetColWidths(col++, w);
    col = 0;
    for (const char* h : headers) grid->SetCells(col++, 0, h);
}

} // namespace

TfrmStand::TfrmStand(ui::TComponent* AOwner) : ui::TForm(AOwner) {
    InitDialog(*this, "frmStand", "Stand der dargestellten Widmungsdaten",
               ui::TPosition::poDesktopCenter);

    paWidmung = ui::Place<ui::TPanel>(this, "paWidmung", 0, 0, 544, 170);
    paWidmung->Align = ui::TAlign::alTop;
    StaticText1 = ui::Place<ui::TStaticText>(paWidmung, "StaticText1", 8, 4);
    StaticText1->SetCaption("Widmung:");
    StaticText1->Font().Style = ui::fsBold;
    sgWidmung = ui::Place<ui::TStringGrid>(paWidmung, "sgWidmung", 8, 24, 528, 138);

    paDKM = ui::Place<ui::TPanel>(this, "paDKM", 0, 176, 408, 150);
    StaticText2 = ui::Place<ui::TStaticText>(paDKM, "StaticText2", 8, 4);
    StaticText2->SetCaption("DKM:");
    StaticText2->Font().Style = ui::fsBold;
    sgDKM = ui::Place<ui::TStringGrid>(paDKM, "sgDKM", 8, 24, 392, 118);

    cbConnection = ui::Place<ui::TComboBox>(this, "cbConnection", 416, 200, 128, 21);
    cbAZ = ui::Place<ui::TComboBox>(this, "cbAZ", 416, 232, 128, 21);
    btClose = ui::Place<ui::TBitBtn>(this, "btClose", 459, 334, 85, 25);
    btClose->SetKind(ui::TBitBtnKind::bkClose);

    OnCreate = ui::Handler(this, &TfrmStand::FormCreate);
    OnShow = ui::Handler(this, &TfrmStand::FormShow);
    OnDestroy = ui::Handler(this, &TfrmStand::FormDestroy);
    cbConnection->OnChange = ui::Handler(this, &TfrmStand::cbConnectionChange);
    cbAZ->OnChange = ui::Handler(this, &TfrmStand::cbAZChange);
}

void TfrmStand::FormCreate(ui::TObject*) {
    // Five columns for the five columns QueryOEROP selects and four for QueryDKM, in the same
    // order as the select lists.
    SetupGrid(sgWidmung, {72, 91, 148, 133, 80},
              {"Rechtskraft", "Typ", "Subtyp", "verordnet auf", "AZ"});
    SetupGrid(sgDKM, {71, 93, 132, 93}, {"Stichtag", "Typ", "Subtyp", "AZ"});
}

void TfrmStand::FormShow(ui::TObject*) {
    // It is cleared first, so that with no open connection at all the loop is skipped and the
    // warning appears.
    FDatenGefunden = false;
    FillConnectionList(FGeoMedia, false, cbConnection);
    for (int i = 0; i < cbConnection->Items().Count() && !FDatenGefunden; ++i) {
        // Each connection is put into the box by hand and searched with the variant that accepts
        // an owner prefix. cbAZChange sets FDatenGefunden, which ends the loop at the first
        // connection whose queries run.
        cbConnection->SetText(cbConnection->Items()[i]);
        cbConnection1Change(this);
    }
    if (!FDatenGefunden)
        ui::Application().MessageBox("Die Tabelle mit den Metadaten konnten nicht automatisch "
                                     "ermittelt werden!",
                                     "Fehler", ui::MB_ICONWARNING | ui::MB_OK);
}

void TfrmStand::FormDestroy(ui::TObject*) {
    FGeoMedia.Reset();
}

void TfrmStand::cbConnectionChange(ui::TObject*) {
    SelectMetadataTable(false);
}

void TfrmStand::cbConnection1Change(ui::TObject*) {
    SelectMetadataTable(true);
}

void TfrmStand::SelectMetadataTable(bool withPrefix) {
    // Lists the connection's tables without geometry (gkNone only) and then looks for "AZ" among
    // them. When it is not listed, the table box stays empty and cbAZChange only clears the grids.
    FillTableList(FGeoMedia, GeometryKinds({gkNone}), cbConnection, cbAZ);
    cbAZ->SetText("");
    // FindTableName also matches an entry such as "OWNER.AZ"; IndexOf matches only the exact entry
    // "AZ".
    const int i = withPrefix ? FindTableName(cbAZ->Items(), MetadataTable)
                             : cbAZ->Items().IndexOf(MetadataTable);
    if (i >= 0) cbAZ->SetText(cbAZ->Items()[i]);
    cbAZChange(this);
}

void TfrmStand::cbAZChange(ui::TObject*) {
    // Rows of an earlier table, or of a query that failed half-way, never stay.
    ResetGrid(sgWidmung);
    ResetGrid(sgDKM);
    FDatenGefunden = false;
    if (cbAZ->Text().empty()) return;
    // The cadastre rows are queried only when the zoning query ran. FDatenGefunden ends true only
    // when both returned true, even when they found no rows.
    FDatenGefunden = QueryOEROP();
    if (FDatenGefunden) FDatenGefunden = QueryDKM();
}

bool TfrmStand::QueryOEROP() {
    return QueryInto(sgWidmung, "STICHTAG_RECHTSKRAFT, TYP, SUBTYP, PLANGRUNDLAGE, AZ", "ÖROP",
                     " and STICHTAG_RECHTSKRAFT is not NULL");
}

bool TfrmStand::QueryDKM() {
    return QueryInto(sgDKM, "STICHTAG_RECHTSKRAFT, TYP, SUBTYP, AZ", "DKM", "");
}

bool TfrmStand::QueryInto(ui::TStringGrid* grid, const std::string& columns, const std::string& typ,
                          const std::string& condition) {
    // Shows the wait cursor for the whole query, also when it throws.
    ui::TCursorGuard wait;
    ole::Dispatch connection;
    // An unknown connection name gives false without touching the grid. Failures of the database
    // calls further down are left to ole::Check and never give false.
    if (!GetConnection(FGeoMedia, cbConnection->Text(), connection)) return false;
    // The table name comes from an editable list: it reaches SQL only as a plain name.
    const std::string& table = CheckIdentifier(cbAZ->Text());
    // The LIKE pattern for the type: for example "DKM%" on a connection for which
    // UsesPercentWildcard holds, "DKM*" on the others.
    const char* wildcard = UsesPercentWildcard(connection.Get("Type").ToText()) ? "%" : "*";
    const std::string sql = "select " + columns + "  from " + table + " where TYP like '" + typ +
                            wildcard + "'" + condition + " order by STICHTAG_RECHTSKRAFT desc";

    auto database = ole::Dispatch(connection.Get("Database")).As<host::GDatabase>();
    ole::ComPtr<host::GRecordset> rows;
    ole::Check(database->OpenRecordset(sql, rows));
    ole::ComPtr<host::GFields> fields;
    ole::Check(rows->get_GFields(fields));
    // Record r goes into grid row r, and the grid grows by one row per record, so with no records
    // it keeps the empty row left by ResetGrid. Fields are read by position, so column col shows
    // the col-th select column.
    for (int r = 1;; ++r) {
        bool eof = true;
        ole::Check(rows->get_EOF(eof));
        if (eof) break;
        grid->SetRowCount(r + 1);
        for (int col = 0; col < grid->ColCount(); ++col) {
            ole::ComPtr<host::GField> field;
            ole::Check(fields->get_Item(ole::Variant(col), field));
            ole::Variant value;
            ole::Check(field->get_Value(value));
            grid->SetCells(col, r, FieldText(value, false));
        }
        ole::Check(rows->MoveNext());
    }
    return true;
}

} // namespace kv
