// The default sound back end: two wave buffers per track on the platform's sound output.
#pragma once

#include "sound/backend.h"

namespace korva::sound {

// Starts the platform's sound output if needed.
const BackEnd* WaveOutBackEnd();
// Bytes of the track's stream the listener has heard, on a device that keeps its own time;
// false on any other output (and for tracks of another back end).
bool WaveOutHeardBytes(const KorvaTrack* track, uint32_t& bytes);

} // namespace korva::sound
