/*
 * The main window of the legend manager: it lists the legends of a source GeoWorkspace and copies
 * their entries into the legend of the active map view of the own host. The source is the own
 * host's document, or a second host instance opened on a chosen GeoWorkspace file; FApplicationS
 * points at whichever is current. Control runs as a chain: FormActivate fills the target list and
 * calls cbGeoWorkspaceChange, which picks the source and calls ListSourceLegends, which fills the
 * legend list and calls cbLegendeChange to list the entries. The copy buttons lead through
 * CopyEntries and CopyEntryWithDialog, which asks for the target feature class in TfrmLMNeu, to
 * CreateLegendEntry. FOffsetNamed and FOffsetMaster are set while listing and read by
 * GetSourceLegend, and FLegendEntryQ holds the source entry for the length of one copy.
 */
#include "legend/LMFormHaupt.h"

#include "host/HostIds.h"
#include "host/Legend.h"
#include "legend/LMFormNeu.h"
#include "legend/LegendUtilities.h"
#include "platform/automation/ComServer.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/WinPath.h"
#include "platform/locale/Locale.h"
#include "services/UpdateSymbolPath.h"

#include <exception>
#include <utility>

namespace kv {

namespace {

namespace app_id = host::AppDispId;
namespace lp = host::LegendProperty;

// Hosts from this version on show generic legend entries and open no second GeoWorkspace.
constexpr int CurrentHostVersion = 6;
// Point, linear, areal and graphics text: what a copied entry may be bound to.
constexpr TGeometryKinds CopyTargetKinds =
    GeometryKinds({gkPoint, gkLinear, gkAreal, gkGraphicsText});
// Pairs of description and pattern, separated by "|", as the open dialog reads them.
const char GeoWorkspaceFilter[] =
    "GeoWorkspaces (*.gws)|*.gws|GeoWorkspaces Templates (*.gwt)|*.gwt|Alle Dateien (*.*)|*.*";

// A property value as text; nothing counts as the empty text.
std::string TextOf(const ole::Variant& value) {
    return value.IsNothing() ? std::string() : value.ToText();
}

// The collections here are walked from 1 to this count.
int CountOf(const ole::Dispatch& collection) {
    return collection.Get("Count").ToInt();
}

// The value of the named property of a property set.
ole::Variant PropertyValue(const ole::Dispatch& propertySet, const char* name) {
    // A failure of either late-bound call propagates to the caller; GenericEntryType turns it into
    // "Standard".
    return ole::Dispatch(propertySet.Get("Item", name)).Get("Value");
}

// "LegendEntryType" of a generic entry; "Standard" when it cannot be read.
std::string GenericEntryType(const ole::Dispatch& entry) {
    try {
        return TextOf(PropertyValue(entry.Get("PropertySet"), lp::LegendEntryType));
    } catch (const std::exception&) {
        return lp::Standard;
    }
}

// The value of the last "Thematic Attribute Field" of a property set ("" when none).
std::string ThematicAttributeField(const ole::Dispatch& propertySet) {
    // Every property is looked at without stopping, so when the name occurs more than once the
    // last match wins; names are compared exactly, letter case included.
    std::string field;
    const int count = CountOf(propertySet);
    for (int i = 1; i <= count; ++i) {
        ole::Dispatch property = propertySet.Get("Item", i);
        if (property.Get("Name").ToText() == lp::ThematicAttributeField)
            field = TextOf(property.Get("Value"));
    }
    return field;
}

void Inform(const std::string& text) {
    ui::MessageDlg(text, ui::TMsgDlgType::mtInformation, ui::mbOK);
}

// Disables a window for a long operation and gives it back the enabled state it had.
class TDisabledWindow {
public:
    // With enableAfter false the window gets back the state it had. When cbGeoWorkspaceChange's
    // guard has already disabled the window and cbLegendeChange builds a second one, the inner
    // guard records false and the outer one restores the original state. With enableAfter true the
    // window is enabled afterwards in any case.
    explicit TDisabledWindow(ui::TForm& form, bool enableAfter)
        : FForm(form), FAfter(enableAfter || form.Enabled()) {
        FForm.SetEnabled(false);
    }
    ~TDisabledWindow() { FForm.SetEnabled(FAfter); }
    TDisabledWindow(const TDisabledWindow&) = delete;
    TDisabledWindow& operator=(const TDisabledWindow&) = delete;

private:
    ui::TForm& FForm;
    bool FAfter;
};

ole::ComPtr<host::GRecordset> AsRecordset(const ole::Variant& value) {
    return ole::ComPtr<ole::IDispatch>(ole::Dispatch(value).Object()).As<host::GRecordset>();
}

// The recordset must not be null; a failing status throws through ole::Check.
ole::ComPtr<host::DGMQuery> NameExtensionOf(const ole::ComPtr<host::GRecordset>& recordset) {
    ole::ComPtr<ole::IDispatch> extension;
    ole::Check(recordset->GetExtension(host::NameExtension, extension));
    return extension.As<host::DGMQuery>();
}

ui::TLabel* NewLabel(ui::TForm* form, const char* name, const char* text, int left, int top) {
    auto* l = ui::Place<ui::TLabel>(form, name, left, top);
    l->SetCaption(text);
    return l;
}

// Every button is 25 pixels high.
ui::TButton* Button(ui::TForm* form, const char* name, const char* text, int left, int top,
                    int width) {
    auto* b = ui::Place<ui::TButton>(form, name, left, top, width, 25);
    b->SetCaption(text);
    return b;
}

} // namespace

// The layout is built in code: source controls in the left column, target controls from x = 370.
// FormShow fits the client area to btOK.
TfrmLMHaupt::TfrmLMHaupt(ui::TComponent* AOwner) : ui::TForm(AOwner) {
    SetName("frmLMHaupt");
    SetCaption("LegendManager V 6.0.10");
    BorderStyle = ui::TFormBorderStyle::bsDialog;
    BorderIcons = ui::biSystemMenu;
    Position = ui::TPosition::poScreenCenter;

    Label1 = NewLabel(this, "Label1", "from GeoWorkspace:", 8, 8);
    cbGeoWorkspace = ui::Place<ui::TComboBox>(this, "cbGeoWorkspace", 8, 24, 225, 21);
    Label2 = NewLabel(this, "Label2", "Legend:", 8, 52);
    cbLegende = ui::Place<ui::TComboBox>(this, "cbLegende", 8, 68, 225, 21);
    Label3 = NewLabel(this, "Label3", "LegendEntries:", 8, 96);
    lbLeQuelle = ui::Place<ui::TListBox>(this, "lbLeQuelle", 8, 112, 225, 217);
    // Multiple selection is what "copy selected" works on.
    lbLeQuelle->MultiSelect = true;
    Label4 = NewLabel(this, "Label4", "Scalefactor (text, symbol):", 8, 338);
    edScalefactor = ui::Place<TEditQuill>(this, "edScalefactor", 160, 334, 73, 21);
    // A real number; CreateLegendEntry reads it with StrToFloat as the scale factor of every copy.
    edScalefactor->SetKind(edkReal);
    edScalefactor->SetText("1");
    btHinzuAlle = Button(this, "btHinzuAlle", "copy all  >>", 241, 140, 121);
    // Both copy buttons stay off until cbLegendeChange and lbLeQuelleClick find entries and a
    // selection.
    btHinzuAlle->SetEnabled(false);
    btHinzuEins = Button(this, "btHinzuEins", "copy selected  >", 241, 172, 121);
    btHinzuEins->SetEnabled(false);
    Label5 = NewLabel(this, "Label5", "to GeoWorkspace:", 370, 8);
    edGeoworkspace = ui::Place<ui::TEdit>(this, "edGeoworkspace", 370, 24, 225, 21);
    edGeoworkspace->SetReadOnly(true);
    Label6 = NewLabel(this, "Label6", "MapView", 370, 52);
    edMapView = ui::Place<ui::TEdit>(this, "edMapView", 370, 68, 225, 21);
    edMapView->SetReadOnly(true);
    Label7 = NewLabel(this, "Label7", "LegendEntries:", 370, 96);
    lbLeZiel = ui::Place<ui::TListBox>(this, "lbLeZiel", 370, 112, 225, 217);
    btRemoveEntries =
        Button(this, "btRemoveEntries", "remove unused legend entries", 370, 334, 225);
    btSymbol = Button(this, "btSymbol", "update symbol-path", 8, 372, 225);
    btOK = ui::Place<ui::TBitBtn>(this, "btOK", 506, 372, 89, 25);
    btOK->SetKind(ui::TBitBtnKind::bkClose);
    btOK->SetCaption("Close");

    odGeoWorkspace = new ui::TOpenDialog(this);
    odGeoWorkspace->SetName("odGeoWorkspace");
    odGeoWorkspace->Filter = GeoWorkspaceFilter;

    OnShow = ui::Handler(this, &TfrmLMHaupt::FormShow);
    OnActivate = ui::Handler(this, &TfrmLMHaupt::FormActivate);
    OnDeactivate = ui::Handler(this, &TfrmLMHaupt::FormDeactivate);
    OnDestroy = ui::Handler(this, &TfrmLMHaupt::FormDestroy);
    cbGeoWorkspace->OnChange = ui::Handler(this, &TfrmLMHaupt::cbGeoWorkspaceChange);
    cbLegende->OnChange = ui::Handler(this, &TfrmLMHaupt::cbLegendeChange);
    lbLeQuelle->OnClick = ui::Handler(this, &TfrmLMHaupt::lbLeQuelleClick);
    btHinzuAlle->OnClick = ui::Handler(this, &TfrmLMHaupt::btHinzuAlleClick);
    btHinzuEins->OnClick = ui::Handler(this, &TfrmLMHaupt::btHinzuEinsClick);
    btSymbol->OnClick = ui::Handler(this, &TfrmLMHaupt::btSymbolClick);
}

// Reads the first two characters as an integer, so "06.00" gives 6. A version text that does not
// start with an integer, an empty one included, counts as the current version.
int TfrmLMHaupt::MajorVersion(const std::string& version) {
    int major = 0;
    if (TryStrToInt(version.substr(0, 2), major)) return major;
    return CurrentHostVersion;
}

// The busy notice goes to the own host only, also while a second instance is the source.
void TfrmLMHaupt::Wait() {
    ui::Screen().SetCursor(ui::crHourGlass);
    ole::Dispatch(FApplication1).Call(app_id::BusyNotify);
}

void TfrmLMHaupt::FormShow(ui::TObject*) {
    // Leaves 8 pixels to the right of btOK and 6 below it, so btOK sits in the bottom-right
    // corner.
    SetClientWidth(btOK->Left() + btOK->Width() + 8);
    SetClientHeight(btOK->Top() + btOK->Height() + 6);
}

void TfrmLMHaupt::FormActivate(ui::TObject*) {
    ui::TCursorGuard wait;
    // Each activation gives a new copy dialog; FormDeactivate has already quit a second host, so
    // only the reference to it is dropped here.
    if (FfrmLMNeu) std::exchange(FfrmLMNeu, nullptr)->Free();
    FfrmLMNeu = ui::New<TfrmLMNeu>(this);
    FfrmLMNeu->FGeoMedia = FApplication1;
    FApplication2.Reset();

    ole::Dispatch app(FApplication1);
    const std::string name =
        ole::Dispatch(app.Get(app_id::Document)).Get(host::DocDispId::Name).ToText();
    // Item 0 is always the own GeoWorkspace and the last item is always the browse entry;
    // cbGeoWorkspaceChange tells them apart by these positions.
    cbGeoWorkspace->Items().Clear();
    cbGeoWorkspace->Items().Add(name);
    cbGeoWorkspace->Items().Add(BrowseItem);
    cbGeoWorkspace->SetItemIndex(0);
    edGeoworkspace->SetText(name);

    // Without an active map window there is no target to show; the sources are
    // still listed, and each copy reports the missing map window.
    ole::Dispatch window = app.Get(app_id::ActiveWindow);
    edMapView->SetText(window ? window.Get(host::WindowDispId::Caption).ToText() : std::string());
    lbLeZiel->Items().Clear();
    if (window) {
        // Target entries are listed by title in the order of the legend.
        ole::Dispatch entries = ole::Dispatch(ole::Dispatch(window.Get(host::WindowDispId::MapView))
                                                  .Get(host::MapViewDispId::Legend))
                                    .Get("LegendEntries");
        const int count = CountOf(entries);
        for (int i = 1; i <= count; ++i)
            lbLeZiel->Items().Add(ole::Dispatch(entries.Get("Item", i)).Get("Title").ToText());
    }

    // Lists the sources of item 0, the own host.
    cbGeoWorkspaceChange(this);

    // Current hosts read no second GeoWorkspace. Removing unused entries is
    // offered on no host.
    btRemoveEntries->SetEnabled(false);
    // Once the browse entry is gone only item 0 is left, which cbGeoWorkspaceChange tests before
    // the last position and so treats as the own host.
    if (MajorVersion(TextOf(app.Get(app_id::Version))) >= CurrentHostVersion &&
        cbGeoWorkspace->Items().Count() > 1)
        cbGeoWorkspace->Items().Delete(1);
}

// The member is cleared before Quit, so a failing Quit still leaves no instance behind and a
// second call does nothing.
void TfrmLMHaupt::CloseSecondHost() {
    if (!FApplication2) return;
    ole::Dispatch second(std::exchange(FApplication2, nullptr));
    second.Call(app_id::Quit);
}

void TfrmLMHaupt::FormDeactivate(ui::TObject*) {
    // Both are rebuilt by the next FormActivate.
    if (FfrmLMNeu) std::exchange(FfrmLMNeu, nullptr)->Free();
    CloseSecondHost();
}

void TfrmLMHaupt::FormDestroy(ui::TObject*) {
    // A window that ends without closing (a failure while it was shown) must not
    // leave the second host instance running.
    FfrmLMNeu = nullptr; // owned: destroyed with this window
    FLegendEntryQ = ole::Dispatch();
    try {
        CloseSecondHost();
    } catch (const std::exception&) {
        // The instance is released either way; it may have ended on its own.
    }
    FApplicationS.Reset();
    FApplication1.Reset();
}

// Cancelling the dialog returns to item 0 and the own host. On success item 1 takes the file name,
// and the browse entry is appended when fewer than three items are listed: [own, Browse] becomes
// [own, a.gws, Browse], while a later browse only renames item 1.
void TfrmLMHaupt::BrowseGeoWorkspace() {
    if (!odGeoWorkspace->Execute()) {
        ui::Screen().SetCursor(ui::crHourGlass);
        cbGeoWorkspace->SetItemIndex(0);
        FApplicationS = FApplication1;
        return;
    }
    const std::string path = odGeoWorkspace->FileName;
    try {
        Wait();
        cbGeoWorkspace->Items().Put(1, WinFileNamePart(path));
        cbGeoWorkspace->SetItemIndex(1);
        FApplication2.Reset();
        FApplication2 = ole::ComPtr<ole::IDispatch>(ole::CreateOleObject(host::ProgId::Application))
                            .As<host::DGMApplication>();
        Wait();
        // Opens the chosen file in the new instance; Wait before and after keeps the hourglass and
        // the own host's busy notice up during the slow steps.
        ole::Dispatch(FApplication2).Call(app_id::OpenGeoWorkspace, path, false);
        Wait();
        FApplicationS = FApplication2;
        cbGeoWorkspace->SetItemIndex(1);
        if (cbGeoWorkspace->Items().Count() < 3) cbGeoWorkspace->Items().Add(BrowseItem);
    } catch (const std::exception&) {
        // Falls back to the own GeoWorkspace without a message. An instance that
        // could not open the file is closed, and the list offers "Browse..." again
        // instead of a file name that stands for nothing.
        try {
            CloseSecondHost();
        } catch (const std::exception&) {
        }
        FApplication2.Reset();
        while (cbGeoWorkspace->Items().Count() > 1) cbGeoWorkspace->Items().Delete(1);
        cbGeoWorkspace->Items().Add(BrowseItem);
        cbGeoWorkspace->SetItemIndex(0);
        FApplicationS = FApplication1;
    }
    // The new host instance may have taken the foreground.
    BringToFront();
}

// Works on the text of the combo box: a text that is not a listed item is cleared and nothing is
// listed. With three items, index 1 means the second host and index 2 opens the file dialog.
void TfrmLMHaupt::cbGeoWorkspaceChange(ui::TObject*) {
    ui::TCursorGuard wait;
    TDisabledWindow disabled(*this, false);
    cbLegende->Items().Clear();
    lbLeQuelle->Items().Clear();
    // ListSourceLegends counts up from -1, so each offset ends on the last index of its group.
    FOffsetNamed = -1;
    FOffsetMaster = -1;
    // Nothing listed, nothing to copy until a legend is chosen.
    btHinzuAlle->SetEnabled(false);
    btHinzuEins->SetEnabled(false);

    const int chosen = cbGeoWorkspace->Items().IndexOf(cbGeoWorkspace->Text());
    if (chosen < 0 || cbGeoWorkspace->Text().empty()) {
        cbGeoWorkspace->SetText("");
        return;
    }
    const int last = cbGeoWorkspace->Items().Count() - 1;
    if (chosen == 0)
        FApplicationS = FApplication1;
    else if (chosen == last)
        BrowseGeoWorkspace();
    else
        FApplicationS = FApplication2;
    // The index as the choice or BrowseGeoWorkspace left it, set again once the legends are
    // listed.
    const int shown = cbGeoWorkspace->ItemIndex();

    ListSourceLegends();
    cbGeoWorkspace->SetItemIndex(shown);
}

// Items are added in three groups: map-window captions, then named legends, then the master legend
// for the own host only. Example: 2 map windows and 3 named legends give FOffsetNamed = 1 and
// FOffsetMaster = 4, with the master legend at index 5.
void TfrmLMHaupt::ListSourceLegends() {
    Wait();
    ole::Dispatch doc = ole::Dispatch(FApplicationS).Get(app_id::Document);
    ole::Dispatch windows = doc.Get(host::DocDispId::Windows);
    const int windowCount = windows.Get(host::CollectionDispId::Count).ToInt();
    for (int i = 1; i <= windowCount; ++i) {
        ole::Dispatch window = windows.Get(host::CollectionDispId::Item, i);
        if (window.Get("Type").ToText() != host::TypeName::MapWindow) continue;
        cbLegende->Items().Add(window.Get("Caption").ToText());
        ++FOffsetNamed;
        ++FOffsetMaster;
    }
    ole::Dispatch legends = doc.Get(host::DocDispId::Legends);
    // A document may have no legends collection; then only map windows are listed.
    if (legends) {
        const int legendCount = CountOf(legends);
        for (int i = 1; i <= legendCount; ++i) {
            cbLegende->Items().Add(ole::Dispatch(legends.Get("Item", i)).Get("Name").ToText());
            ++FOffsetMaster;
        }
    }
    if (FApplicationS == FApplication1) cbLegende->Items().Add(MasterLegendItem);
    // With no items the text stays empty and cbLegendeChange clears the entry list.
    if (cbLegende->Items().Count() > 0) cbLegende->SetItemIndex(0);
    cbLegendeChange(this);
}

// Maps the chosen index back through the offsets: above FOffsetMaster is the master legend, above
// FOffsetNamed a named legend, otherwise a map window's legend. A second host has no master item,
// so its highest index equals FOffsetMaster and never takes the first branch.
ole::Dispatch TfrmLMHaupt::GetSourceLegend() {
    const int index = cbLegende->Items().IndexOf(cbLegende->Text());
    if (index < 0 || cbLegende->Text().empty()) return {};
    // The item itself, so that a text typed in other letter case finds it too.
    const std::string item = cbLegende->Items()[index];
    ole::Dispatch doc = ole::Dispatch(FApplicationS).Get(app_id::Document);
    // The master-legend item is the last one, listed only when the source is the own host.
    if (index > FOffsetMaster) return doc.Get(host::DocDispId::MasterLegend);
    if (index > FOffsetNamed) {
        ole::Dispatch legends = doc.Get(host::DocDispId::Legends);
        ole::Dispatch legend;
        const int count = CountOf(legends);
        for (int i = 1; i <= count; ++i) {
            legend = legends.Get("Item", i);
            // With duplicate names the first legend of that name is taken.
            if (legend.Get("Name").ToText() == item) break;
        }
        return legend;
    }
    ole::Dispatch windows = doc.Get(host::DocDispId::Windows);
    const int count = windows.Get(host::CollectionDispId::Count).ToInt();
    for (int i = 1; i <= count; ++i) {
        ole::Dispatch window = windows.Get(host::CollectionDispId::Item, i);
        // The first map window with that caption gives the legend, as captions were listed in the
        // same window order.
        if (window.Get("Type").ToText() == host::TypeName::MapWindow &&
            window.Get("Caption").ToText() == item)
            return ole::Dispatch(window.Get("MapView")).Get("Legend");
    }
    return {};
}

// GetSourceLegend is called only once the text is known to be a listed item.
void TfrmLMHaupt::cbLegendeChange(ui::TObject*) {
    ui::TCursorGuard wait;
    TDisabledWindow disabled(*this, false);
    lbLeQuelle->Items().Clear();
    lbLeQuelle->SetEnabled(false);
    const std::string text = cbLegende->Text();
    if (!text.empty() && cbLegende->Items().IndexOf(text) >= 0) {
        lbLeQuelle->SetEnabled(true);
        ole::Dispatch entries = GetSourceLegend().Get("LegendEntries");
        const int count = CountOf(entries);
        for (int i = 1; i <= count; ++i)
            lbLeQuelle->Items().Add(ole::Dispatch(entries.Get("Item", i)).Get("Title").ToText());
    } else {
        cbLegende->SetText("");
    }
    // "Copy all" needs entries; "copy selected" is set by lbLeQuelleClick from the selection.
    btHinzuAlle->SetEnabled(lbLeQuelle->Items().Count() > 0);
    lbLeQuelleClick(this);
}

void TfrmLMHaupt::lbLeQuelleClick(ui::TObject*) {
    btHinzuEins->SetEnabled(lbLeQuelle->SelCount() > 0);
}

void TfrmLMHaupt::btHinzuAlleClick(ui::TObject*) {
    CopyEntries(false);
}

void TfrmLMHaupt::btHinzuEinsClick(ui::TObject*) {
    CopyEntries(true);
}

// The window is enabled afterwards whatever state it had. A failure ends the whole loop: the
// message is shown, the copy context released and no later entry is copied.
void TfrmLMHaupt::CopyEntries(bool selectedOnly) {
    ScopeExit restore([saved = ui::Screen().Cursor()] { ui::Screen().SetCursor(saved); });
    TDisabledWindow disabled(*this, true);
    try {
        ole::Dispatch entries = GetSourceLegend().Get("LegendEntries");
        const int n = lbLeQuelle->Items().Count();
        // Last to first: every copy goes to the top of the target legend. Counting
        // from the end keeps finding the right source entry even when the source
        // legend is the target and grows with each copy.
        for (int i = 1; i <= n; ++i) {
            // Example: with three listed entries, the second pass takes list item 1; if one copy
            // has been prepended to that same legend, it now holds 4 entries and Item(4 - 2 + 1) =
            // Item(3) is still that entry.
            const int item = lbLeQuelle->Items().Count() - i;
            if (selectedOnly && !lbLeQuelle->Selected(item)) continue;
            // The member through which CopyEntryWithDialog and CreateLegendEntry reach the entry
            // being copied.
            FLegendEntryQ = entries.Get("Item", CountOf(entries) - i + 1);
            // Only a copy reported as done is appended to the target list, at its end.
            if (CopyEntryWithDialog()) lbLeZiel->Items().Add(lbLeQuelle->Items()[item]);
            // Deselecting each handled item leaves the selection showing what was not reached.
            lbLeQuelle->SetSelected(item, false);
        }
    } catch (const std::exception& e) {
        Inform(e.what());
        ReleaseCopyContext();
    }
    FLegendEntryQ = ole::Dispatch();
}

// Generic entries ("LegendEntry") are sorted by the type in their property set. The kind decides
// whether the dialog offers a field, filled from "AttributeFieldName" or from the thematic
// attribute property; a kind in none of the three groups leaves the field settings as the previous
// copy set them.
bool TfrmLMHaupt::CopyEntryWithDialog() {
    std::string kind = FLegendEntryQ.Get("Type").ToText();
    if (kind == host::LegendTypeName::LegendEntry) kind = GenericEntryType(FLegendEntryQ);

    const std::string title = FLegendEntryQ.Get("Title").ToText();
    FfrmLMNeu->FTitleQ = title;
    FfrmLMNeu->FFeatureNameQ = GetFeatureClassFromTitle(title);
    FfrmLMNeu->SetGeometryTypes(CopyTargetKinds);
    if (kind == host::LegendTypeName::RecordLegendEntry || kind == lp::Standard ||
        kind == host::LegendTypeName::RasterLegendEntry) {
        FfrmLMNeu->FFieldNameQ.clear();
        FfrmLMNeu->SetFieldVisible(false);
    } else if (kind == host::LegendTypeName::RangeLegendEntry ||
               kind == host::LegendTypeName::UniqueValueLegendEntry) {
        FfrmLMNeu->FFieldNameQ = TextOf(FLegendEntryQ.Get("AttributeFieldName"));
        FfrmLMNeu->SetFieldVisible(true);
    } else if (kind == lp::RangeThematic || kind == lp::UniqueValueThematic) {
        FfrmLMNeu->FFieldNameQ = ThematicAttributeField(FLegendEntryQ.Get("PropertySet"));
        FfrmLMNeu->SetFieldVisible(true);
    }

    const ui::TModalResult result = FfrmLMNeu->ShowModal();
    // Runs on cancel too, before the result is checked.
    Wait();
    if (result != ui::mrOk) return false;
    // Filled by CreateLegendEntry and not used afterwards.
    std::string geometryField;
    return CreateLegendEntry(FfrmLMNeu->cbConnection->Text(), FfrmLMNeu->cbFeature->Text(),
                             geometryField, FfrmLMNeu->cbField->Text(), FfrmLMNeu->edTitle->Text());
}

// The target is always the active map view of the own host. The recordset comes from a query of
// the own host's queries entry or from a feature query on the named connection, and is put through
// a coordinate-system transform to the map view. Any failure shows a message and gives false.
bool TfrmLMHaupt::CreateLegendEntry(const std::string& connection, const std::string& featureClass,
                                    std::string& geometryField, const std::string& attributeField,
                                    const std::string& title) {
    try {
        ole::Dispatch app(FApplication1);
        ole::Dispatch window = app.Get(app_id::ActiveWindow);
        if (!window) throw Error("Kein MapWindow aktiv!");
        ole::Dispatch mapView = window.Get(host::WindowDispId::MapView);
        ole::Dispatch legend = mapView.Get(host::MapViewDispId::Legend);
        app.Call(app_id::SetStatusText, "create LegendEntry for " + title, 1);

        ole::ComPtr<host::GRecordset> recordset;
        if (connection == QueriesEntry) {
            ole::Dispatch query;
            if (!GetQuery(FApplication1, featureClass, query))
                throw Error("query '" + featureClass + "' not found");
            recordset = AsRecordset(query.Get("OutputRecordset"));
            geometryField.clear();
            FindGeometryField(recordset, geometryField);
        } else {
            geometryField.clear();
            OpenFeatureQuery(FApplication1, connection, featureClass, geometryField, recordset);
            // A connection that cannot be found leaves the recordset null.
            if (!recordset) throw Error("connection '" + connection + "' not found");
        }

        // Stays the untransformed recordset when the transform fails; the copy goes on after the
        // message.
        ole::ComPtr<host::GRecordset> shown = recordset;
        try {
            ole::Dispatch pipe = app.Call(app_id::CreateService, host::ProgId::CSSTransformPipe);
            pipe.PutRef("InputRecordset", recordset);
            pipe.Put("InputGeometryFieldName", geometryField);
            pipe.PutRef("CoordSystemsMgr", mapView.Get(host::MapViewDispId::CoordSystemsMgr));
            ole::ComPtr<host::GRecordset> output = AsRecordset(pipe.Get("OutputRecordset"));
            // The name and description of the input's query object are copied to the output's, so
            // the transformed recordset carries the source query's name.
            ole::ComPtr<host::DGMQuery> from = NameExtensionOf(recordset);
            ole::ComPtr<host::DGMQuery> to = NameExtensionOf(output);
            std::string text;
            ole::Check(from->get_Name(text));
            ole::Check(to->put_Name(text));
            ole::Check(from->get_Description(text));
            ole::Check(to->put_Description(text));
            shown = output;
        } catch (const std::exception&) {
            Inform("Cannot transform\rthe FeatureClass");
        }

        // A text that is no number throws and ends in the message of the outer handler.
        const double scaleFactor = StrToFloat(edScalefactor->Text());
        ole::Dispatch entry =
            CopyLegendEntry(FApplication1, FLegendEntryQ, attributeField, scaleFactor);
        // A null entry means CopyLegendEntry cannot copy entries of this kind.
        if (!entry)
            throw Error("legend entries of the kind '" + FLegendEntryQ.Get("Type").ToText() +
                        "' cannot be copied");
        ui::Screen().SetCursor(ui::crHourGlass);
        app.Call(app_id::BusyNotify);

        entry.Put("Title", title);
        // Generic entries get their recordset through ApplyThematicClasses; all others take it as
        // "RecordSet".
        if (FLegendEntryQ.Get("Type").ToText() == host::LegendTypeName::LegendEntry)
            ApplyThematicClasses(entry, shown, attributeField);
        else
            entry.PutRef("RecordSet", shown);
        entry.Put("GeometryFieldName", geometryField);
        // When the source does not validate, the entry is not added to the legend, yet true is
        // returned and the title is listed as copied.
        if (!entry.Call("ValidateSource").ToBool()) return true;

        ole::Dispatch entries = legend.Get("LegendEntries");
        // A non-empty legend gets the entry at position 1, its top; an empty one takes a plain
        // Append.
        if (CountOf(entries) == 0)
            entries.Call("Append", entry);
        else
            entries.Call("Append", entry, 1);
        legend.Call("Update");

        // Loads the entry's data and redraws the map view; the status text is cleared afterwards.
        app.Call(app_id::SetStatusText, "loading " + featureClass, 1);
        entry.Call("LoadData");
        app.Call(app_id::SetStatusText, "", 1);
        mapView.Call(host::MapViewDispId::Update, false);
        return true;
    } catch (const std::exception& e) {
        Inform(std::string("Cannot copy the LegendEntry!:\r") + e.what());
        return false;
    }
}

// Standard generic entries need only the recordset. Thematic ones get one class per sub-entry,
// built from the sub-entry's property set, which the classification service applies to the entry
// with the chosen field; the sub-entries it creates are then loaded. Failures throw and reach
// CreateLegendEntry's handler.
void TfrmLMHaupt::ApplyThematicClasses(const ole::Dispatch& entry,
                                       const ole::ComPtr<host::GRecordset>& recordset,
                                       const std::string& attributeField) {
    ole::Check(entry.As<host::DGMLegendEntry>()->putref_Recordset(recordset.Get()));
    if (GenericEntryType(entry) == lp::Standard) return;
    // The field the user chose for the copy, as for range and unique-value entries;
    // the source's own field serves only when none was chosen.
    const std::string field =
        !attributeField.empty() ? attributeField : ThematicAttributeField(entry.Get("PropertySet"));

    ole::Dispatch app(FApplication1);
    ole::Dispatch service =
        app.Call(app_id::CreateService, host::LegendProgId::ThematicClassificationService);
    ole::Dispatch classes = app.Call(app_id::CreateService, host::LegendProgId::GMCollection);
    {
        ole::Dispatch subEntries = entry.Get("SubEntries");
        const int count = CountOf(subEntries);
        for (int i = 1; i <= count; ++i) {
            ole::Dispatch sub = subEntries.Get("Item", i);
            ole::Dispatch properties = sub.Get("PropertySet");
            ole::Dispatch cls = app.Call(app_id::CreateService, host::LegendProgId::ThematicClass);
            // Class type and visibility are stored as integers; the class value is passed on as it
            // is.
            cls.Put("ClassType", PropertyValue(properties, lp::ClassType).ToInt());
            cls.Put("Value", PropertyValue(properties, lp::Class));
            cls.Put("Title", TextOf(PropertyValue(properties, lp::Title)));
            cls.Put("DisplayVisible", PropertyValue(properties, lp::DisplayVisible).ToInt());
            // The sub-entry's own style: the entry is a clone already.
            cls.PutRef("Style", sub.Get("Style"));
            classes.Call("Add", cls);
        }
    }
    // Example: with no field chosen, an entry whose property set names "Pop" is classified on
    // "Pop".
    service.Put("AttributeField", ole::Variant(field));
    service.PutRef("LegendEntry", entry);
    service.Call("Apply", classes);

    // The classification replaced the sub-entries: load the new ones.
    ole::Dispatch subEntries = entry.Get("SubEntries");
    const int count = CountOf(subEntries);
    for (int i = 1; i <= count; ++i)
        ole::Dispatch(subEntries.Get("Item", i)).Call("LoadData", true);
}

void TfrmLMHaupt::btSymbolClick(ui::TObject*) {
    // Brings the window back to the front also when the updater throws.
    ScopeExit front([this] { BringToFront(); });
    auto updater = ui::Make<TUpdateSymbolPath>(nullptr);
    updater->SetGeoMedia(FApplication1);
    updater->Execute();
}

} // namespace kv
