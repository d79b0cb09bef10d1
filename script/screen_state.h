// The script's screen: the window settings made before and after it opens, the origin that
// offsets script coordinates, the screen palette with its locks and fades, and access to the
// screen buffer's rows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "display/korva_display.h"

namespace korva::script {

// 256 entries of red, green, blue.
using Palette = std::array<uint8_t, 768>;

struct ScreenState {
    int32_t originX = 0, originY = 0;
    int32_t windowX = -1, windowY = -1; // -1 centres
    uint32_t displayFlags = 0;
    bool autoPause = false;
    uint32_t fadeStepMs = 15;
    Palette palette{};
    std::array<bool, 256> locked{};
    // Moves whenever a palette change reaches the display; the pointer recolours its arrow
    // when it sees a new value.
    uint32_t paletteChanges = 0;
    std::string title = "KorvaScript";
};

ScreenState& Screen();
// Program start: every setting back to its initial value.
void ResetScreen();

// The screen buffer while the script window is open, else null.
KorvaDisplayBuffer* ScreenBuffer();
// The client size of the window (the mode's size when full screen); 80 x 25 without one.
uint32_t ScreenWidth();
uint32_t ScreenHeight();

// Picture row y of a buffer, whichever way its rows are stored.
inline uint8_t* BufferRow(const KorvaDisplayBuffer& b, uint32_t y) {
    const uint32_t memoryRow = b.BottomUp ? b.Height - 1 - y : y;
    return b.Pixels + size_t(memoryRow) * b.Pitch;
}
// Bytes from one picture row to the next one down, in memory.
inline ptrdiff_t BufferRowStep(const KorvaDisplayBuffer& b) {
    return b.BottomUp ? -ptrdiff_t(b.Pitch) : ptrdiff_t(b.Pitch);
}
// Shows a rectangle of the screen buffer (picture coordinates) at once.
void PresentRect(int64_t x, int64_t y, int64_t width, int64_t height);

// The source palette goes into the screen palette except where entries are locked, and the
// screen palette to the display.
void ApplyPalette(const Palette& source);
// The screen palette as it is, to the display; true colour screens show it again whole.
void GivePaletteToDisplay();

// Darkest: smallest (largest component x 65536 + sum), first on a tie, stopping at black.
// Brightest: largest (smallest component x 65536 + sum), last on a tie.
int DarkestEntry(const Palette& palette);
int BrightestEntry(const Palette& palette);

// Sixteen steps on an absolute schedule of the fade step time, the change counter moved
// once at the end.
void FadeOut();
void FadeIn(const Palette& target);

// The palette every new window starts with: grey, red, green and blue ramps of 64 entries.
Palette StartPalette();

} // namespace korva::script
