// One call of KorvaDisplayBlit: the palette realized for it, the way it draws (the
// realized palette, or the blitter straight into the screen surface) and what it must undo
// at its end.
#pragma once

#include "display/korva_display.h"
#include "platform/window.h"

namespace korva::display {

// A rectangle of the buffer and the offset of the picture in the client area.
struct PresentRect {
    int32_t destX = 0, destY = 0;
    uint32_t srcX = 0, srcY = 0, width = 0, height = 0;
};

struct PresentCall {
    KorvaDisplayBuffer* b = nullptr;
    platform::ColourMap map;
    uint32_t result = 0;
    bool wholeDrawn = false;     // the whole picture was drawn: no collected rectangle follows
    bool first = true;           // no rectangle drawn yet
    bool throughPalette = false; // this call went the realized-palette way after all
    bool nothing = false;        // the window cannot be seen: this call draws nothing
    bool drewThroughPalette = false;
    bool locked = false;
    platform::SurfaceLock lock;
    platform::Rect touched; // surface area written through the lock
    uint32_t cursorHides = 0;
    platform::SurfaceGeometry geometry;
};

// The whole picture instead of `r`, keeping its offset; the result says so.
void WholeInstead(PresentCall& call, PresentRect& r);
// Through the realized palette, stretched to the display size.
void DrawThroughPalette(PresentCall& call, const PresentRect& r);
// Straight into the screen surface with the buffer's blitter, or the other way when the
// window is not in front or the surface cannot be locked.
void DrawAccelerated(PresentCall& call, PresentRect& r);
void FinishAccelerated(PresentCall& call);

// Sets up accelerated presents for a mode-5 buffer (BlitFlags, SoftwareCursor, Blitter);
// any refusal leaves a plain mode-5 buffer.
void SetUpAcceleration(KorvaDisplayBuffer* b, uint32_t modeRequest);

} // namespace korva::display
