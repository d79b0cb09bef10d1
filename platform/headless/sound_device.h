// The headless sound device: the platform clock plays the mixer at the output rate. With
// the real clock a thread mixes the time that passed every few milliseconds; with the
// virtual clock the thread that moves the clock mixes the time it moved, before its Sleep or
// AdvanceClock returns. Everything played, silence included, can go to a WAV file.
#pragma once

#include <memory>
#include <string>

#include "platform/sound_device.h"
#include "platform/sound_mixer.h"

namespace korva::platform {

// A stalled device never plays: channels accept data that is never taken. Null when the
// WAV file (if one is asked for) cannot be created.
std::unique_ptr<SoundDevice> OpenHeadlessSoundDevice(SoundMixer& mixer, const std::string& wavPath,
                                                     bool stalled);

} // namespace korva::platform
