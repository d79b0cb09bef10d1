// Message boxes through SDL.
#pragma once

#include <SDL.h>

#include "platform/dialogs.h"

namespace korva::platform {

// Waits for the user; a box that cannot be shown answers with its first button.
Answer ShowSdlMessageBox(SDL_Window* owner, const char* title, const char* text, Buttons buttons,
                         BoxIcon icon);

} // namespace korva::platform
