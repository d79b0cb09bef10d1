// The seam between the sound output and what plays the mixer: an SDL audio device or the
// headless one. A device pulls frames from the mixer from the moment it is made until it is
// destroyed; destroying it stops every pull.
#pragma once

namespace korva::platform {

class SoundDevice {
  public:
    virtual ~SoundDevice() = default;
};

} // namespace korva::platform
