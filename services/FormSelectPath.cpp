/*
 * Builds the path window in code and serves its buttons. Browse takes a folder from a file choice
 * into the edit box. The five command buttons each run a host command, or the legend manager,
 * against the application reference the caller set. The edit box is the only state Path reads;
 * FGeoMedia is handed to every command and released in FormDestroy.
 */
#include "services/FormSelectPath.h"

#include "host/HostIds.h"
#include "platform/automation/ComServer.h"
#include "platform/base/WinPath.h"

namespace kv {

namespace {

const char LegendManagerProgId[] = "KVLegendManager.LegendManager";

// A command button at the left margin, 281 wide; only its vertical position differs between the
// five.
ui::TButton* CommandButton(ui::TForm* form, const char* name, const char* caption, int top) {
    auto* b = ui::Place<ui::TButton>(form, name, 8, top, 281, 25);
    b->SetCaption(caption);
    return b;
}

} // namespace

TfrmSelectPath::TfrmSelectPath(ui::TComponent* AOwner) : ui::TForm(AOwner) {
    SetName("frmSelectPath");
    SetCaption("set new path:");
    // The same dialog frame that InitDialog sets up, except that the border width here is 8.
    BorderStyle = ui::TFormBorderStyle::bsDialog;
    BorderIcons = ui::biSystemMenu;
    SetBorderWidth(8);
    AutoSize = true;
    Position = ui::TPosition::poDesktopCenter;

    // Created in tab order.
    btOK = ui::Place<ui::TBitBtn>(this, "btOK", 8, 64, 89, 25);
    btOK->SetKind(ui::TBitBtnKind::bkOK);
    btAbbrechen = ui::Place<ui::TBitBtn>(this, "btAbbrechen", 200, 64, 89, 25);
    btAbbrechen->SetKind(ui::TBitBtnKind::bkAbort);
    Label1 = ui::Place<ui::TLabel>(this, "Label1", 8, 8);
    Label1->SetCaption("new path:");
    edPath = ui::Place<TEditQuill>(this, "edPath", 8, 28, 193, 21);
    edPath->SetKind(edkDefault);
    btBrowse = ui::Place<ui::TBitBtn>(this, "btBrowse", 208, 26, 81, 25);
    btBrowse->SetCaption("browse...");
    btImportLegend = CommandButton(this, "btImportLegend", "import legend...", 104);
    btExportLegend = CommandButton(this, "btExportLegend", "export legend...", 136);
    btImportQuery = CommandButton(this, "btImportQuery", "import query...", 168);
    btExportQuery = CommandButton(this, "btExportQuery", "export query...", 200);
    btLegendManager = CommandButton(this, "btLegendManager", "LegendManager", 232);

    // Owned by the window, so it goes with it. The filter offers symbol files first.
    OpenDialog = new ui::TOpenDialog(this);
    OpenDialog->SetName("OpenDialog");
    OpenDialog->Filter = "Symbol Dateien (*.fsm)|*.fsm|alle Dateien (*.*)|*.*";

    btBrowse->OnClick = ui::Handler(this, &TfrmSelectPath::btBrowseClick);
    btImportLegend->OnClick = ui::Handler(this, &TfrmSelectPath::btImportLegendClick);
    btExportLegend->OnClick = ui::Handler(this, &TfrmSelectPath::btExportLegendClick);
    btImportQuery->OnClick = ui::Handler(this, &TfrmSelectPath::btImportQueryClick);
    btExportQuery->OnClick = ui::Handler(this, &TfrmSelectPath::btExportQueryClick);
    btLegendManager->OnClick = ui::Handler(this, &TfrmSelectPath::btLegendManagerClick);
    OnDestroy = ui::Handler(this, &TfrmSelectPath::FormDestroy);
}

std::string TfrmSelectPath::Path() const {
    return edPath->Text();
}

void TfrmSelectPath::SetPath(const std::string& path) {
    edPath->SetText(path);
}

void TfrmSelectPath::btBrowseClick(ui::TObject*) {
    // An empty box leaves the dialog in its default folder.
    if (!edPath->Text().empty()) OpenDialog->InitialDir = WinFolderPart(edPath->Text());
    // The preset file name stands in the dialog's name box; only the folder part of what the
    // dialog returns is kept.
    OpenDialog->FileName = "Dummy.txt";
    // Any file of the folder will do; a cancelled choice empties the box.
    if (OpenDialog->Execute())
        edPath->SetText(WinFolderPart(OpenDialog->FileName));
    else
        edPath->SetText("");
    // Puts the path window back on top after the file dialog.
    BringToFront();
}

void TfrmSelectPath::RunCommand(const char* progId) {
    ole::Dispatch command = ole::CreateOleObject(progId);
    // Both arguments are passed by reference: the application wrapped in a variant, and the
    // listener as Nothing.
    ole::Variant app(FGeoMedia), listener(ole::Nothing);
    // The three calls run in this order on the same object; a throw from one skips the calls after
    // it.
    command.Call("Initialize", ole::ByRef(app), ole::ByRef(listener));
    command.Call("Activate");
    command.Call("Terminate");
}

void TfrmSelectPath::btImportLegendClick(ui::TObject*) {
    RunCommand(host::ProgId::LoadLegendEntry);
}

void TfrmSelectPath::btExportLegendClick(ui::TObject*) {
    RunCommand(host::ProgId::SaveLegendEntry);
}

void TfrmSelectPath::btImportQueryClick(ui::TObject*) {
    RunCommand(host::ProgId::LoadQuery);
}

void TfrmSelectPath::btExportQueryClick(ui::TObject*) {
    RunCommand(host::ProgId::SaveQuery);
}

void TfrmSelectPath::btLegendManagerClick(ui::TObject*) {
    RunCommand(LegendManagerProgId);
}

void TfrmSelectPath::FormDestroy(ui::TObject*) {
    // Drops the application reference when the window is destroyed.
    FGeoMedia.Reset();
}

} // namespace kv
