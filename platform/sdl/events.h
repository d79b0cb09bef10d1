// SDL's events in the window service's terms.
#pragma once

#include <SDL.h>

#include <vector>

#include "platform/input.h"

namespace korva::platform {

// Appends what one SDL event means for the window `windowId` (nothing for events of other
// windows or of no interest). Key presses also give the characters that SDL's text input
// leaves out: Escape, Enter, Tab, Backspace and Ctrl with a letter.
void TranslateSdlEvent(const SDL_Event& e, uint32_t windowId, std::vector<Event>& out);

} // namespace korva::platform
