// Audio chunks: raw PCM and the delta-coded compressed stream.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace korva::writer {

// AudioFormat word bits (bits 0-23 are the sample rate).
inline constexpr uint32_t kAudioStereo = 1u << 28;
inline constexpr uint32_t kAudio16Bit = 1u << 29;
inline constexpr uint32_t kAudioExists = 1u << 30;
inline constexpr uint32_t kAudioCompressed = 1u << 31;

// Bytes one sample frame takes in a track of this format: 1, 2 or 4.
constexpr uint32_t SampleFrameBytes(uint32_t format) {
    return ((format & kAudio16Bit) ? 2u : 1u) * ((format & kAudioStereo) ? 2u : 1u);
}

// Raw chunk: the 32-bit chunk length (counting itself), then the samples as they are.
void AppendRawAudioChunk(std::vector<uint8_t>& out, std::span<const uint8_t> samples);

// Compressed chunk: length word, unpacked byte count, then the bit stream: samples-follow
// bit, stereo and 16-bit bits, the delta byte trees, the first sample of each channel sent
// plainly (second channel first, 16-bit high byte first), then the deltas. With
// samplesFollow false only the first bit is sent and the decoder writes nothing, although
// the count still says samples.size(). Throws std::invalid_argument when the byte count is
// not a whole number of sample frames.
void AppendCompressedAudioChunk(std::vector<uint8_t>& out, std::span<const uint8_t> samples,
                                uint32_t format, bool samplesFollow = true);

// Either of the above, as the format word says.
void AppendAudioChunk(std::vector<uint8_t>& out, std::span<const uint8_t> samples, uint32_t format,
                      bool samplesFollow = true);

} // namespace korva::writer
