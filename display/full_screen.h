// The full-screen modes 1 to 3 on the platform's full-screen presenter: begin a 320x240 or
// 320x200 mode, set its palette, draw the picture, end; and what the buffer does when
// another program takes the screen and gives it back.
#pragma once

#include "display/korva_display.h"

namespace korva::display {

// False when the presenter cannot start or already shows another buffer.
bool BeginFullScreen(KorvaDisplayBuffer* b);
void EndFullScreen(KorvaDisplayBuffer* b);
void DrawFullScreen(const KorvaDisplayBuffer* b);
void SetFullScreenPalette(const KorvaDisplayBuffer* b);
// The presenter got the screen back (mode 3 puts the saved video memory back, modes 1 and 2
// draw again) or lost it (mode 3 saves the video memory first).
void FullScreenActivated(bool active);

} // namespace korva::display
