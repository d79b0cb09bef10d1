// The default sound back end: two wave buffers per track on the platform's sound output.
#pragma once

#include "sound/backend.h"

namespace korva::sound {

// Starts the platform's sound output if needed.
const BackEnd* WaveOutBackEnd();

} // namespace korva::sound
