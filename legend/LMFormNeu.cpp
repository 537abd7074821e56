/*
 * Builds the "choose recordset" dialog in code and chains its change handlers so that each choice
 * refills the next control. Activation clears the field and title, refills the connections and
 * runs the connection handler. That handler lists the feature classes and preselects the one
 * matching the source's feature name. The feature handler lists the attribute fields and
 * preselects the source's field, then derives the new title. Every handler ends in CheckInput, so
 * OK is enabled only while the required controls hold text.
 */
#include "legend/LMFormNeu.h"

namespace kv {

namespace {

// Owner-prefixed names are compared by their part after the first dot, cut as the
// classic copy of a text tail cuts it.
constexpr std::size_t MaxNamePart = 1000;

// Places a label at the fixed left margin of 8, with only its top varying, so every caption lines
// up with the others.
ui::TLabel* NewLabel(ui::TForm* form, const char* name, const char* text, int top) {
    auto* l = ui::Place<ui::TLabel>(form, name, 8, top);
    l->SetCaption(text);
    return l;
}

} // namespace

// Only the first dot splits the name, so "a.b.c" gives "b.c". A name without a dot comes back
// whole, and the tail is cut to MaxNamePart characters.
std::string WithoutOwner(const std::string& name) {
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos) return name;
    return name.substr(dot + 1, MaxNamePart);
}

TfrmLMNeu::TfrmLMNeu(ui::TComponent* AOwner) : ui::TForm(AOwner) {
    SetName("frmLMNeu");
    SetCaption("choose recordset");
    BorderStyle = ui::TFormBorderStyle::bsDialog;
    BorderIcons = ui::biSystemMenu;
    Position = ui::TPosition::poScreenCenter;
    SetClientWidth(361);
    SetClientHeight(214);

    lbConnection = NewLabel(this, "lbConnection", "Connection:", 12);
    cbConnection = ui::Place<ui::TComboBox>(this, "cbConnection", 96, 8, 257, 21);
    lbFeature = NewLabel(this, "lbFeature", "FeatureClass:", 44);
    cbFeature = ui::Place<ui::TComboBox>(this, "cbFeature", 96, 40, 257, 21);
    cbFeature->SetSorted(true);
    stField = ui::Place<ui::TStaticText>(this, "stField", 8, 76);
    stField->SetCaption("Attribut:");
    cbField = ui::Place<ui::TComboBox>(this, "cbField", 96, 72, 257, 21);
    lbTitleQ = NewLabel(this, "lbTitleQ", "Title Source:", 108);
    edTitleQ = ui::Place<ui::TEdit>(this, "edTitleQ", 96, 104, 257, 21);
    // Shows the source entry's title for reference only. FormActivate fills it from FTitleQ each
    // time the window opens.
    edTitleQ->SetEnabled(false);
    lbTitle = NewLabel(this, "lbTitle", "Title:", 140);
    edTitle = ui::Place<ui::TEdit>(this, "edTitle", 96, 136, 257, 21);
    btOK = ui::Place<ui::TBitBtn>(this, "btOK", 96, 176, 89, 25);
    btOK->SetKind(ui::TBitBtnKind::bkOK);
    btOK->SetEnabled(false);
    BitBtn2 = ui::Place<ui::TBitBtn>(this, "BitBtn2", 264, 176, 89, 25);
    BitBtn2->SetKind(ui::TBitBtnKind::bkAbort);
    BitBtn2->SetCaption("Abort");

    OnActivate = ui::Handler(this, &TfrmLMNeu::FormActivate);
    OnDestroy = ui::Handler(this, &TfrmLMNeu::FormDestroy);
    cbConnection->OnChange = ui::Handler(this, &TfrmLMNeu::cbConnectionChange);
    cbFeature->OnChange = ui::Handler(this, &TfrmLMNeu::cbFeatureChange);
    cbField->OnChange = ui::Handler(this, &TfrmLMNeu::cbFieldChange);
    edTitle->OnChange = ui::Handler(this, &TfrmLMNeu::edTitleChange);
    // The read-only source title shares the title handler, so setting it in FormActivate also runs
    // CheckInput.
    edTitleQ->OnChange = ui::Handler(this, &TfrmLMNeu::edTitleChange);
}

void TfrmLMNeu::SetFieldVisible(bool visible) {
    cbField->SetVisible(visible);
    stField->SetVisible(visible);
}

void TfrmLMNeu::FormActivate(ui::TObject*) {
    // The cursor guard keeps a wait cursor for the whole refill chain, which can query the host
    // several times.
    ui::TCursorGuard wait;
    cbField->Items().Clear();
    cbField->SetText("");
    edTitle->SetText("");
    edTitleQ->SetText(FTitleQ);
    // The connection chosen for one entry is offered again for the next.
    const std::string chosen = cbConnection->Text();
    // Refilling can drop the earlier choice, so it is looked up again by text and restored only
    // when it is still listed.
    FillConnectionList(FGeoMedia, true, cbConnection);
    if (int i = cbConnection->Items().IndexOf(chosen); i >= 0 && !chosen.empty())
        cbConnection->SetItemIndex(i);
    // The chain is run explicitly so the feature classes, fields and title are rebuilt for the
    // entry this showing is for.
    cbConnectionChange(this);
}

void TfrmLMNeu::FormDestroy(ui::TObject*) {
    FGeoMedia.Reset();
}

void TfrmLMNeu::cbConnectionChange(ui::TObject*) {
    ui::TCursorGuard wait;
    FillTableList(FGeoMedia, FGeometryTypes, cbConnection, cbFeature);
    // Both sides are compared without their owner prefix. With FFeatureNameQ "GDO.Parcels", both
    // the item "Parcels" and the item "X.Parcels" match "Parcels". The first match in list order
    // wins.
    const std::string wanted = WithoutOwner(FFeatureNameQ);
    int match = -1;
    const ui::TStrings& items = cbFeature->Items();
    for (int i = 0; i < items.Count() && match < 0; ++i) {
        const std::string& item = items[i];
        if (item == wanted || (item.find('.') != std::string::npos && WithoutOwner(item) == wanted))
            match = i;
    }
    if (match >= 0)
        cbFeature->SetItemIndex(match);
    else
        cbFeature->SetText("");
    cbFeatureChange(this);
}

void TfrmLMNeu::cbFeatureChange(ui::TObject*) {
    ui::TCursorGuard wait;
    if (cbField->Visible()) {
        // Fields are listed and preselected only for thematic entries. The source's field is
        // preferred, and otherwise the first listed field is taken.
        FillFieldList(FGeoMedia, cbConnection, cbFeature, false, cbField);
        const int i = cbField->Items().IndexOf(FFieldNameQ);
        if (i >= 0)
            cbField->SetItemIndex(i);
        else if (cbField->Items().Count() > 0)
            cbField->SetItemIndex(0);
    } else {
        cbField->SetText("");
    }
    if (!cbFeature->Text().empty())
        edTitle->SetText(ReplaceAll(FTitleQ, FFeatureNameQ, cbFeature->Text()));
    else
        edTitle->SetText("");
    CheckInput();
}

void TfrmLMNeu::cbFieldChange(ui::TObject*) {
    // Text typed into the field box that matches no listed field is cleared, so OK cannot be
    // enabled with an unknown field.
    if (cbField->Items().IndexOf(cbField->Text()) < 0) cbField->SetText("");
    CheckInput();
}

void TfrmLMNeu::edTitleChange(ui::TObject*) {
    CheckInput();
}

void TfrmLMNeu::CheckInput() {
    btOK->SetEnabled(!edTitle->Text().empty() && !cbConnection->Text().empty() &&
                     !cbFeature->Text().empty() &&
                     (!cbField->Visible() || !cbField->Text().empty()));
}

} // namespace kv
