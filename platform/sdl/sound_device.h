// The SDL audio device: one per process, its callback mixing straight into SDL's buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/sound_device.h"
#include "platform/sound_mixer.h"

namespace korva::platform {

// Null when SDL's audio cannot start; `error` then says why.
std::unique_ptr<SoundDevice> OpenSdlSoundDevice(SoundMixer& mixer, std::string& error);

} // namespace korva::platform
