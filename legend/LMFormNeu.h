#pragma once
// TfrmLMNeu, "choose recordset": for one source legend entry the user picks the
// connection (or "Queries"), the feature class or query and, for thematic
// entries, the attribute field its copy gets its data from, and the copy's
// title. The legend manager window prefills the F...Q fields and the field
// visibility before each showing and reads the controls after mrOk; the window
// itself neither reads the source entry nor copies anything.
#include "platform/ui/Forms.h"
#include "services/GMUtilities.h"

#include <string>

namespace kv {

class TfrmLMNeu : public ui::TForm {
public:
    explicit TfrmLMNeu(ui::TComponent* AOwner);

    ui::TLabel* lbConnection;
    ui::TComboBox* cbConnection;
    ui::TLabel* lbFeature;
    ui::TComboBox* cbFeature;
    ui::TStaticText* stField;
    ui::TComboBox* cbField;
    ui::TLabel* lbTitleQ;
    ui::TEdit* edTitleQ;
    ui::TLabel* lbTitle;
    ui::TEdit* edTitle;
    ui::TBitBtn* btOK;
    ui::TBitBtn* BitBtn2;

    TGMApplication FGeoMedia;
    std::string FTitleQ;       // title of the source entry
    std::string FFeatureNameQ; // its feature-class part
    std::string FFieldNameQ;   // its attribute field (thematic entries only)

    void SetGeometryTypes(TGeometryKinds kinds) { FGeometryTypes = kinds; }
    TGeometryKinds GeometryTypes() const { return FGeometryTypes; }
    // The attribute field and its label are shown only for thematic entries; while
    // shown, a field is required.
    void SetFieldVisible(bool visible);
    bool FieldVisible() const { return cbField->Visible(); }

    void FormActivate(ui::TObject* Sender);
    void FormDestroy(ui::TObject* Sender);
    void cbConnectionChange(ui::TObject* Sender);
    void cbFeatureChange(ui::TObject* Sender);
    void cbFieldChange(ui::TObject* Sender);
    void edTitleChange(ui::TObject* Sender);
    // Enables OK when title, connection, feature class (and a shown field) are filled.
    void CheckInput();

private:
    TGeometryKinds FGeometryTypes = AllGeometryKinds;
};

// The name without its owner prefix: the text after the first '.', else the name.
std::string WithoutOwner(const std::string& name);

} // namespace kv
