#include "platform/resampler.h"

#include <algorithm>

namespace korva::platform {

namespace {
constexpr uint64_t kOne = 1ull << 32;
}

void Resampler::Configure(const PcmFormat& format, uint32_t outputRate) {
    format_ = format;
    step_ = (uint64_t(format.rate) << 32) / outputRate;
    // Buffers of a quarter second at most arrive at once: no allocation while mixing.
    input_.reserve(2 * (size_t(format.rate) / 2 + 1024));
    Clear();
}

void Resampler::Clear() {
    input_.clear();
    head_ = 0;
    position_ = 0;
}

void Resampler::Put(const uint8_t* data, uint32_t bytes) {
    // Drop what is used up before growing, so the buffer stays about one pull long.
    if (head_ > 0 && (head_ >= 4096 || head_ * 2 >= input_.size() / 2)) {
        input_.erase(input_.begin(), input_.begin() + std::ptrdiff_t(2 * head_));
        head_ = 0;
    }
    const uint32_t frameBytes = uint32_t(format_.channels) * (format_.bits / 8);
    const uint32_t frames = bytes / frameBytes;
    const size_t at = input_.size();
    input_.resize(at + 2 * size_t(frames));
    int16_t* out = input_.data() + at;
    if (format_.bits == 8) {
        for (uint32_t i = 0; i < frames; ++i) {
            const int16_t left = int16_t((data[0] ^ 0x80) << 8);
            const int16_t right = format_.channels == 2 ? int16_t((data[1] ^ 0x80) << 8) : left;
            out[2 * i] = left;
            out[2 * i + 1] = right;
            data += frameBytes;
        }
    } else {
        for (uint32_t i = 0; i < frames; ++i) {
            const int16_t left = int16_t(data[0] | data[1] << 8);
            const int16_t right = format_.channels == 2 ? int16_t(data[2] | data[3] << 8) : left;
            out[2 * i] = left;
            out[2 * i + 1] = right;
            data += frameBytes;
        }
    }
}

uint32_t Resampler::Available(bool drain) const {
    const uint64_t frames = InputFrames();
    const uint64_t whole = position_ >> 32;
    if (step_ == kOne) return frames > whole ? uint32_t(frames - whole) : 0;
    // An output frame at position p needs input frames floor(p) and floor(p) + 1, or only
    // floor(p) when draining.
    const uint64_t usable = drain ? frames : frames - std::min<uint64_t>(frames, 1);
    if (usable <= whole) return 0;
    const uint64_t room = (usable << 32) - position_;
    return uint32_t((room + step_ - 1) / step_);
}

uint32_t Resampler::Get(int16_t* out, uint32_t frames, bool drain) {
    const uint32_t interpolated = std::min(frames, Available());
    frames = std::min(frames, Available(drain));
    const int16_t* in = input_.data() + 2 * head_;
    uint64_t p = position_;
    if (step_ == kOne) {
        std::copy_n(in + 2 * (p >> 32), 2 * size_t(frames), out);
        p += uint64_t(frames) << 32;
    } else {
        uint32_t j = 0;
        for (; j < interpolated; ++j, p += step_) {
            const int16_t* a = in + 2 * (p >> 32);
            const int64_t f = int64_t(p & (kOne - 1));
            out[2 * j] = int16_t(a[0] + ((int64_t(a[2] - a[0]) * f) >> 32));
            out[2 * j + 1] = int16_t(a[1] + ((int64_t(a[3] - a[1]) * f) >> 32));
        }
        for (; j < frames; ++j, p += step_) { // draining: the last frame, held
            const int16_t* a = in + 2 * (p >> 32);
            out[2 * j] = a[0];
            out[2 * j + 1] = a[1];
        }
    }
    // Draining may step past the last frame: the position keeps that for what comes next.
    const uint64_t used = std::min<uint64_t>(p >> 32, InputFrames());
    head_ += size_t(used);
    position_ = p - (used << 32);
    return frames;
}

} // namespace korva::platform
