// The names INPUTCHAR gives the key codes of the key queue.
#pragma once

#include <cstdint>
#include <string>

namespace korva::script {

// "ENTER", "F1", "SHIFT F3", ...; a code without a name is the one-character text of itself.
std::string KeyName(uint8_t code);

} // namespace korva::script
