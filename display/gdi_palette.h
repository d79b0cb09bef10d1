// The palette a windowed buffer realizes on the screen, made from its Palette: free
// entries may take system entries, reserved ones are matched.
#pragma once

#include "display/korva_display.h"
#include "platform/window.h"

struct KorvaDisplayPalette {
    korva::platform::LogicalPalette logical;
};

namespace korva::display {

// Replaces the buffer's realized palette; false when memory is short (it then has none).
bool SetGdiPalette(KorvaDisplayBuffer* b, const platform::LogicalPalette& logical);
// Makes it from Palette when the buffer has none.
bool EnsureGdiPalette(KorvaDisplayBuffer* b);
void FreeGdiPalette(KorvaDisplayBuffer* b);
// Realizes it (in the foreground when the window has the focus) and gives the screen
// pixel of every index; returns how many system entries changed.
uint32_t RealizeGdiPalette(KorvaDisplayBuffer* b, platform::ColourMap& map);

} // namespace korva::display
