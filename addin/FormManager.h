#pragma once
// The floating tool bar over the host's main window: one button for the symbol
// path updater, one for the parcel search window. It is parented to the host
// window through its owner, a TGMFormOwner, and stays above other windows.
#include "platform/ui/Forms.h"
#include "services/GMUtilities.h"

namespace kv {

class TfrmGSTSuche;

// Runs the symbol path updater for the application's active map view.
void RunSymbolPathUpdater(const TGMApplication& app);

class TfrmManager : public ui::TForm {
public:
    explicit TfrmManager(ui::TComponent* AOwner);

    ui::TSpeedButton* btLegende;
    ui::TSpeedButton* btGSTSuche;

    const TGMApplication& GeoMedia() const { return FGeoMedia; }
    void SetGeoMedia(const TGMApplication& app) { FGeoMedia = app; }
    // The search window once the search button was used (null before).
    TfrmGSTSuche* SearchWindow() const { return FfrmGSTSuche.get(); }

    void FormCreate(ui::TObject* Sender);
    void FormDestroy(ui::TObject* Sender);
    void btLegendeClick(ui::TObject* Sender);
    void btGSTSucheClick(ui::TObject* Sender);

protected:
    void CreateParams(ui::TCreateParams& params) override;

private:
    TGMApplication FGeoMedia;
    ui::Ptr<TfrmGSTSuche> FfrmGSTSuche;
};

} // namespace kv
