#pragma once
// TfrmSelectPath: the small modal window that asks for the new symbol folder and
// hands the user over to the host's legend and query transfer commands and to the
// legend manager. The caller creates it without an owner, sets GeoMedia and Path,
// shows it modally, reads Path when the result is mrOk and frees it.
#include "controls/EditQuill.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "services/GMUtilities.h"

#include <string>

namespace kv {

class TfrmSelectPath : public ui::TForm {
public:
    explicit TfrmSelectPath(ui::TComponent* AOwner);

    ui::TBitBtn* btOK;
    ui::TBitBtn* btAbbrechen;
    ui::TLabel* Label1;
    TEditQuill* edPath;
    ui::TBitBtn* btBrowse;
    ui::TButton* btImportLegend;
    ui::TButton* btExportLegend;
    ui::TButton* btImportQuery;
    ui::TButton* btExportQuery;
    ui::TButton* btLegendManager;
    ui::TOpenDialog* OpenDialog;

    // The edit box's text exactly as it stands.
    std::string Path() const;
    void SetPath(const std::string& path);
    const TGMApplication& GeoMedia() const { return FGeoMedia; }
    void SetGeoMedia(const TGMApplication& app) { FGeoMedia = app; }

    void btBrowseClick(ui::TObject* Sender);
    void btImportLegendClick(ui::TObject* Sender);
    void btExportLegendClick(ui::TObject* Sender);
    void btImportQueryClick(ui::TObject* Sender);
    void btExportQueryClick(ui::TObject* Sender);
    void btLegendManagerClick(ui::TObject* Sender);
    void FormDestroy(ui::TObject* Sender);

private:
    // Creates the command by ProgID through the platform, runs Initialize (the
    // application and no view listener), Activate and Terminate, and releases it
    // on every path; a failure reaches the caller, the window stays as it is.
    void RunCommand(const char* progId);

    TGMApplication FGeoMedia;
};

} // namespace kv
