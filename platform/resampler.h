// One sound channel's converter: PCM of any format the tracks use to int16 stereo at the
// output rate, by linear interpolation between neighbouring input frames. It looks ahead
// one input frame only, so sound handed over just in time is heard just in time (a
// converter with a long filter holds back tens of milliseconds, which a just-in-time feed
// hears as gaps); at the output rate it copies samples as they are.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/sound_output.h"

namespace korva::platform {

class Resampler {
  public:
    void Configure(const PcmFormat& format, uint32_t outputRate);
    // Whole input frames only.
    void Put(const uint8_t* data, uint32_t bytes);
    // Output frames that can be made from what was put. Draining, the last input frame is
    // used without waiting for the one after it (held at its value): for the end of the
    // sound, or while none comes; what comes later carries on at the same phase.
    uint32_t Available(bool drain = false) const;
    // Writes up to `frames` interleaved stereo frames; returns how many.
    uint32_t Get(int16_t* out, uint32_t frames, bool drain = false);
    void Clear();

  private:
    uint32_t InputFrames() const { return uint32_t(input_.size() / 2 - head_); }

    PcmFormat format_;
    uint64_t step_ = 1ull << 32; // input frames per output frame, 32.32 fixed point
    uint64_t position_ = 0;      // from the first frame kept, 32.32
    std::vector<int16_t> input_; // stereo pairs
    size_t head_ = 0;            // frames of input_ already used up
};

} // namespace korva::platform
