// A back end that takes every byte the moment it is queued, for converting a video's
// sound without playing it in real time.
#pragma once

#include <cstdint>
#include <functional>

#include "sound/backend.h"

namespace korva::sound {

// Receives each track's bytes in order, as the decoder writes them (silence included).
using CaptureSink = std::function<void(const KorvaTrack& track, const uint8_t* data, uint32_t n)>;

const BackEnd* CaptureBackEnd();
// Installs the capture back end with its sink; false when another back end is in use.
bool UseCapture(CaptureSink sink);

} // namespace korva::sound
