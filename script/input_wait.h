// Waiting for the user: keys from the key queue, clicks from the click counters, with the
// software pointer following the mouse. Waits sleep on the window's events instead of
// spinning, move a virtual clock when one runs, and stay short under a step limit.
#pragma once

#include <cstdint>
#include <string>

namespace korva::script {

// The close box's key code: also what a wait cut short by the step limit gives.
constexpr uint8_t kCloseKey = 241;

// INPUTCHAR: the name of the next key, a click's area name, "LEFT MOUSE", "RIGHT MOUSE", or
// "DELAY" once limitMs (negative: no limit) have passed.
std::string WaitForInput(int64_t limitMs);
// The next key code; the pointer is neither tracked nor drawn.
uint8_t WaitForKey();
// Program start: clicks made before it are not pending.
void InputReset();

} // namespace korva::script
