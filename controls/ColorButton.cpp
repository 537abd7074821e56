/*
 * An owner-drawn push button that paints a colour swatch and its caption, and lets the user pick
 * the colour through a colour dialog made on first use. A click seeds the dialog with the current
 * colour and repaints only when the dialog returns a choice. Painting binds a shared canvas to the
 * item's device context for the length of one DrawItem call.
 */
#include "controls/ColorButton.h"

namespace kv {

using namespace ui;

TColorButton::TColorButton(TComponent* AOwner) : TButton(AOwner) {
    FCanvas = std::make_unique<TCanvas>();
    FColor = 255;
    FFullSize = false;
}

// The dialog is an owned component: the component machinery frees it with the button.
TColorButton::~TColorButton() = default;

void TColorButton::CreateParams(TCreateParams& params) {
    TButton::CreateParams(params);
    params.Style |= BS_PUSHBUTTON | BS_OWNERDRAW;
}

TColorDialog& TColorButton::Dialog() {
    // Made lazily with the button as owner, so even reading DialogOptions creates the dialog.
    if (!FColorDialog) FColorDialog = new TColorDialog(this);
    return *FColorDialog;
}

unsigned TColorButton::DialogOptions() {
    return Dialog().Options;
}

void TColorButton::SetDialogOptions(unsigned options) {
    Dialog().Options = options;
}

void TColorButton::SetColor(TColor color) {
    // An unchanged colour returns early and skips the repaint.
    if (color == FColor) return;
    FColor = color;
    Repaint();
}

void TColorButton::SetButtonStyle(bool ADefault) {
    if (ADefault == IsFocused) return;
    IsFocused = ADefault;
    Repaint();
}

void TColorButton::Click() {
    TColorDialog& dialog = Dialog();
    dialog.Color = FColor;
    // A cancelled dialog leaves FColor and the picture as they were.
    if (dialog.Execute()) {
        FColor = dialog.Color;
        Repaint();
    }
}

void TColorButton::MeasureItem(TMeasureItemStruct& request) {
    request.itemWidth = Width();
    request.itemHeight = Height();
}

bool TColorButton::DrawItem(const TDrawItemStruct& request) {
    TDeviceContext& dc = *request.hDC;
    const int saved = dc.SaveDC();
    FCanvas->Lock();
    FCanvas->SetHandle(&dc);
    FCanvas->Font = Font();
    FCanvas->Brush = TBrush{TControl::Color(), TBrushStyle::bsSolid};
    // The handle, lock and saved context state are released on both the normal and the throwing
    // path, so the canvas is never left bound to the caller's context.
    try {
        DrawButton(request.rcItem, request.itemState);
    } catch (...) {
        FCanvas->SetHandle(nullptr);
        FCanvas->Unlock();
        dc.RestoreDC(saved);
        throw;
    }
    FCanvas->SetHandle(nullptr);
    FCanvas->Unlock();
    dc.RestoreDC(saved);
    return true;
}

TRect TColorButton::SwatchRect() const {
    const int w = Width(), h = Height();
    // For a 100x24 button: full size gives (3,3,95,20); otherwise (50,12,96,21), the lower-right
    // quarter.
    if (FFullSize) return Rect(3, 3, w - 5, h - 4);
    return Rect(w / 2, h / 2, w - 4, h - 3);
}

void TColorButton::DrawButton(TRect r, unsigned state) {
    TCanvas& c = *FCanvas;
    const TRect item = r;
    const bool selected = state & odsSelected;
    const bool disabled = state & odsDisabled;
    unsigned flags = dfcsButtonPush | dfcsAdjustRect;
    if (selected) flags |= dfcsPushed;
    if (disabled) flags |= dfcsInactive;

    if (IsFocused || (state & odsFocus)) {
        c.Pen = TPen{clWindowFrame, 1};
        c.Brush.Style = TBrushStyle::bsClear;
        c.Rectangle(r);
        c.Brush.Style = TBrushStyle::bsSolid;
        InflateRect(r, -1, -1);
    }
    if (selected) {
        c.Pen = TPen{clBtnShadow, 1};
        c.Brush = TBrush{clBtnFace, TBrushStyle::bsSolid};
        c.Rectangle(r);
        InflateRect(r, -1, -1);
    } else {
        c.DrawButtonFace(r, flags);
    }
    // Only the caption shifts when pressed: SwatchRect uses the button's size, not r.
    if (selected) OffsetRect(r, 1, 1);

    const TColor brush = c.Brush.Color;
    c.Brush.Color = FColor;
    c.FillRect(SwatchRect());
    c.Brush.Color = brush;

    c.Brush.Style = TBrushStyle::bsClear;
    if (disabled)
        c.DrawText(Caption(), r, dtCenter | dtVCenter | dtSingleLine | dtDisabled);
    else
        c.DrawText(Caption(), r, dtSingleLine | dtCenter | dtVCenter);
    c.Brush.Style = TBrushStyle::bsSolid;

    // Needs both flags, and is inset 4 from the original item rect, ignoring the earlier insets.
    if (IsFocused && (state & odsFocus)) {
        TRect focus = item;
        InflateRect(focus, -4, -4);
        c.DrawFocusRect(focus);
    }
}

} // namespace kv
