#pragma once
// TColorButton: an owner-drawn push button showing a colour swatch; a click picks the
// colour with the colour dialog.
#include "platform/ui/Canvas.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"

#include <memory>

namespace kv {

class TColorButton : public ui::TButton {
public:
    explicit TColorButton(ui::TComponent* AOwner);
    ~TColorButton() override;

    ui::TColor Color() const { return FColor; }
    // Repaints only when the colour changes.
    void SetColor(ui::TColor color);
    // Null until the first click or the first use of DialogOptions.
    ui::TColorDialog* ColorDialog() const { return FColorDialog; }
    bool FullSize() const { return FFullSize; }
    void SetFullSize(bool v) { FFullSize = v; }
    unsigned DialogOptions();
    void SetDialogOptions(unsigned options);

    // Colour selection; replaces the base click, so no OnClick and no modal result.
    void Click() override;
    void SetButtonStyle(bool ADefault) override;
    bool Focus() const { return IsFocused; }
    // The swatch in control coordinates for the present size and FullSize.
    ui::TRect SwatchRect() const;

protected:
    void CreateParams(ui::TCreateParams& params) override;
    bool DrawItem(const ui::TDrawItemStruct& request) override;
    void MeasureItem(ui::TMeasureItemStruct& request) override;

private:
    ui::TColorDialog& Dialog();
    void DrawButton(ui::TRect r, unsigned state);

    std::unique_ptr<ui::TCanvas> FCanvas;
    bool IsFocused = false;
    ui::TColor FColor;
    ui::TColorDialog* FColorDialog = nullptr; // owned as a component of the button
    bool FFullSize;
};

} // namespace kv
