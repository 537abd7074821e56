/*
 * Records each canvas drawing call as a DrawOp appended to the bound device context, with colours
 * taken from the canvas's pen, brush and font at the moment of the call; the context also counts
 * nested saves.
 */
#include "platform/ui/Canvas.h"

#include "platform/base/Error.h"

namespace ui {

void TDeviceContext::RestoreDC(int level) {
    // A negative level counts back from the latest save: with 3 saves, -1 means level 3, and
    // restoring it leaves 2 saves.
    if (level < 0) level = FSaved + level + 1; // -1: the last save
    if (level < 1 || level > FSaved) throw kv::Error("RestoreDC without a matching SaveDC");
    FSaved = level - 1;
}

TDeviceContext& TCanvas::Target() const {
    // Every drawing call goes through here, so an unbound canvas throws before anything is
    // recorded.
    if (!FHandle) throw kv::Error("Leinwand/Bild erlaubt kein Zeichnen");
    return *FHandle;
}

void TCanvas::Rectangle(const TRect& r) {
    DrawOp op;
    op.What = DrawOp::Rectangle;
    op.Area = r;
    op.Pen = Pen.Color;
    op.Fill = Brush.Style == TBrushStyle::bsClear ? clNone : Brush.Color;
    Target().Ops.push_back(op);
}

void TCanvas::FillRect(const TRect& r) {
    DrawOp op;
    op.What = DrawOp::FillRect;
    op.Area = r;
    op.Pen = clNone;
    op.Fill = Brush.Color;
    Target().Ops.push_back(op);
}

void TCanvas::FrameRect(const TRect& r) {
    DrawOp op;
    op.What = DrawOp::FrameRect;
    op.Area = r;
    // A frame takes its outline colour from the brush, not the pen.
    op.Pen = Brush.Color;
    op.Fill = clNone;
    Target().Ops.push_back(op);
}

void TCanvas::DrawFocusRect(const TRect& r) {
    DrawOp op;
    op.What = DrawOp::FocusRect;
    op.Area = r;
    op.Pen = clBlack;
    op.Fill = clNone;
    Target().Ops.push_back(op);
}

void TCanvas::DrawButtonFace(TRect& r, unsigned flags) {
    DrawOp op;
    op.What = DrawOp::ButtonFace;
    op.Area = r;
    op.Pen = clBtnShadow;
    op.Fill = clBtnFace;
    op.Flags = flags;
    Target().Ops.push_back(op);
    // The recorded area is the outer frame; r shrinks only afterwards, by 2 pixels on each side.
    if (flags & dfcsAdjustRect) InflateRect(r, -2, -2);
}

void TCanvas::DrawText(const std::string& text, const TRect& r, unsigned flags) {
    DrawOp op;
    op.What = DrawOp::Text;
    op.Area = r;
    op.Caption = text;
    op.Flags = flags;
    op.Font = Font;
    op.Fill = Brush.Style == TBrushStyle::bsClear ? clNone : Brush.Color;
    Target().Ops.push_back(op);
}

} // namespace ui
