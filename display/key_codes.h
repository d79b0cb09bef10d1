// The key queue's vocabulary: what each key press and typed character queues.
#pragma once

#include <cstdint>

#include "platform/input.h"

namespace korva::display {

// The code a key press queues, or -1 for keys that queue nothing (their characters still
// arrive as Char events).
int KeyDownCode(platform::Key key, uint8_t modifiers);
// The code a typed character queues, or -1.
int CharCode(uint8_t character, uint8_t modifiers);

} // namespace korva::display
