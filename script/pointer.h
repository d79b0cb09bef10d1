// The software pointer the interpreter draws into the screen buffer (the system cursor is
// hidden over the script window). Drawing commands take it off the screen before they draw
// under it; INPUTCHAR's wait makes it follow the mouse, take the image of the mouse area
// under it and draws it. Images refer to bitmaps through BitmapRef, so a freed bitmap is
// never drawn from (the arrow shows instead).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bitmaps.h"

namespace korva::script {

constexpr uint32_t kArrowWidth = 10, kArrowHeight = 19;

struct PointerState {
    BitmapRef image; // slot -1: the built-in arrow
    // The hot spot (top-left of the image) in screen-buffer coordinates; -1, -1 while the
    // mouse is outside the window.
    int32_t x = -1, y = -1;
    bool drawn = false;             // the image is on the screen at drawnX, drawnY
    int32_t drawnX = 0, drawnY = 0; // screen-buffer coordinates
    uint32_t drawnWidth = 0, drawnHeight = 0;
    std::vector<uint8_t> background; // the screen under the drawn image, drawnWidth a row
    bool coloursOutdated = true;     // the arrow's colours must be worked out again
    uint32_t coloursFor = 0;         // the palette change counter they were made for
    uint8_t key = 0, outline = 0, fill = 0;
    std::array<uint8_t, kArrowWidth * kArrowHeight> arrow{}; // in the screen's colours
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

// Whether the system has a mouse (always here: X11 and Wayland have a pointer, and the
// headless window has the scripted one).
bool MousePresent();
// Follows the system cursor: the position over the window, clamped so that the image stays
// inside, or -1, -1 (and hidden) when the cursor is elsewhere.
void PointerTrack();
// Takes the image of the mouse area under the position (the arrow outside areas).
void PointerTakeAreaImage();
// Draws the image at the position when it is not there already, recolouring the arrow
// after palette changes.
void PointerDraw();
// MOUSESETXY: the position (screen-buffer coordinates) clamped, and the system cursor moved
// to the matching point of the window.
void PointerMoveTo(int64_t x, int64_t y);

} // namespace korva::script
