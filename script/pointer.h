// The software pointer as the drawing commands see it: it must be off the screen before they
// draw under it, and it must notice when the whole screen or the palette was redone. Its
// images refer to bitmaps through BitmapRef, so a freed bitmap is never drawn from.
#pragma once

#include <cstdint>

#include "bitmaps.h"

namespace korva::script {

struct PointerState {
    BitmapRef image;                // none: the built-in arrow
    BitmapRef background;           // the screen under the drawn image
    bool drawn = false;             // the image is on the screen at drawnX, drawnY
    int32_t drawnX = 0, drawnY = 0; // screen-buffer coordinates
    uint32_t drawnWidth = 0, drawnHeight = 0;
    bool coloursOutdated = true; // the arrow's colours must be worked out again
    uint32_t coloursFor = 0;     // the palette change counter they were made for
};

PointerState& Pointer();
// Program start and window changes: not drawn, the arrow image, colours outdated.
void PointerReset();
// Puts the saved background back where the pointer is drawn.
void PointerHide();
// PointerHide when the drawn image overlaps the rectangle (screen-buffer coordinates).
void PointerHideOver(int64_t x, int64_t y, int64_t width, int64_t height);
// After the whole screen was redrawn: the pointer is no longer there; recolour the arrow.
void PointerRefresh();
// SCREENGRAPHICS: the mouse areas of the current set go and the image becomes the arrow.
void PointerNewWindow();

} // namespace korva::script
