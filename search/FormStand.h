#pragma once
// The data status window "Stand der dargestellten Widmungsdaten": the dates from
// which the displayed zoning plan documents (type beginning with "ÖROP") and the
// cadastral map deliveries (type beginning with "DKM") are legally valid, newest
// first, read from the metadata table ("AZ") that the window finds by itself in
// the host's connections. Created, given the application reference, shown
// modally and destroyed by the search window for each opening.
#include "platform/ui/Forms.h"
#include "services/GMUtilities.h"

#include <string>

namespace kv {

class TfrmStand : public ui::TForm {
public:
    explicit TfrmStand(ui::TComponent* AOwner);

    TGMApplication FGeoMedia;
    // The metadata table was found and queried in the current selection.
    bool FDatenGefunden = false;

    ui::TPanel* paWidmung;
    ui::TStaticText* StaticText1;
    ui::TStringGrid* sgWidmung;
    ui::TPanel* paDKM;
    ui::TStaticText* StaticText2;
    ui::TStringGrid* sgDKM;
    ui::TComboBox* cbConnection;
    ui::TComboBox* cbAZ;
    ui::TBitBtn* btClose;

    void FormCreate(ui::TObject* Sender);
    void FormShow(ui::TObject* Sender);
    void FormDestroy(ui::TObject* Sender);
    // The user picks a connection: only a table named exactly "AZ" is selected.
    void cbConnectionChange(ui::TObject* Sender);
    // The automatic search of FormShow: "AZ" also with an owner prefix.
    void cbConnection1Change(ui::TObject* Sender);
    void cbAZChange(ui::TObject* Sender);

    // Each lists its rows and returns true when its recordset could be opened.
    bool QueryOEROP();
    bool QueryDKM();

private:
    void SelectMetadataTable(bool withPrefix);
    bool QueryInto(ui::TStringGrid* grid, const std::string& columns, const std::string& typ,
                   const std::string& condition);
};

} // namespace kv
