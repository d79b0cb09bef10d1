// Sound files through libsndfile, as the samples of a Korvane track: 8-bit unsigned or
// 16-bit signed little-endian, mono or stereo interleaved.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace korva::tools {

struct Sound {
    uint32_t rate = 0;
    unsigned channels = 1; // 1 or 2
    unsigned bits = 16;    // 8 or 16
    std::vector<uint8_t> samples;

    size_t frameBytes() const { return size_t{channels} * bits / 8; }
};

// Any format libsndfile reads. 8-bit files stay 8-bit; every other depth becomes 16-bit.
// Throws std::runtime_error naming the file for unreadable files, more than two channels,
// or a rate the format cannot hold (0 or at least 2^24).
Sound ReadSound(const std::string& path);

// A WAV file of the same samples, byte for byte.
void WriteWav(const std::string& path, const Sound& s);

} // namespace korva::tools
