#pragma once
// Drawing for owner-drawn controls. A device context records what is drawn on it, so
// that tests can read the drawing and snapshots can show it.
#include "platform/ui/Types.h"

#include <string>
#include <vector>

namespace ui {

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
};
enum class TBrushStyle { bsSolid, bsClear };
struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
};

// Flags of a drawn button face and of drawn text.
constexpr unsigned dfcsButtonPush = 0x10, dfcsPushed = 0x200, dfcsInactive = 0x100,
                   dfcsAdjustRect = 0x2000;
constexpr unsigned dtCenter = 0x1, dtVCenter = 0x4, dtSingleLine = 0x20,
                   dtDisabled = 0x10000; // embossed, greyed text

struct DrawOp {
    enum Kind { Rectangle, FillRect, FrameRect, ButtonFace, FocusRect, Text };
    Kind What = Rectangle;
    TRect Area;
    TColor Pen = clBlack; // outline colour (Rectangle, FrameRect)
    TColor Fill = clNone; // fill colour; clNone for a clear brush
    std::string Caption;  // Text
    unsigned Flags = 0;   // ButtonFace, Text
    TFont Font;           // Text
};

// The drawing target of a paint: records operations; save/restore of its state nests.
class TDeviceContext {
public:
    std::vector<DrawOp> Ops;
    int SaveDC() { return ++FSaved; }
    void RestoreDC(int level);
    int SaveLevel() const { return FSaved; }

private:
    int FSaved = 0;
};

class TCanvas {
public:
    TPen Pen;
    TBrush Brush;
    TFont Font;

    TDeviceContext* Handle() const { return FHandle; }
    void SetHandle(TDeviceContext* dc) { FHandle = dc; }
    void Lock() { ++FLocks; }
    void Unlock() { --FLocks; }
    bool Locked() const { return FLocks > 0; }

    // Each drawing call throws kv::Error when no device context is bound.
    void Rectangle(const TRect& r); // outline with the pen, inside with the brush
    void FillRect(const TRect& r);  // the brush only
    void FrameRect(const TRect& r); // one-pixel frame in the brush colour
    void DrawFocusRect(const TRect& r);
    // Standard push-button frame; with dfcsAdjustRect shrinks r to the face (2 pixels).
    void DrawButtonFace(TRect& r, unsigned flags);
    void DrawText(const std::string& text, const TRect& r, unsigned flags);

private:
    TDeviceContext& Target() const;
    TDeviceContext* FHandle = nullptr;
    int FLocks = 0;
};

} // namespace ui
