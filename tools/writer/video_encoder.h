// The encoder as a whole: pictures (palette or true colour) and sound tracks to a file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/writer/palette_scenes.h"
#include "tools/writer/picture_encoder.h"

namespace korva::writer {

enum class HeightMode { Full, Interlaced, Doubled };

// Samples of one track in the file's layout: 8-bit unsigned or 16-bit signed little-endian,
// stereo interleaved; the track keeps this rate.
struct TrackSamples {
    uint32_t rate = 0;
    unsigned channels = 1;
    unsigned bits = 8;
    std::vector<uint8_t> samples;
};

// The frames to encode: either palette pictures (kept exactly) or true-colour pictures
// (3 bytes a pixel, quantised), all width x height.
struct SourceFrames {
    uint32_t width = 0, height = 0;
    std::vector<Picture> indexed;
    std::vector<std::vector<uint8_t>> rgb;

    size_t count() const { return indexed.empty() ? rgb.size() : indexed.size(); }
};

struct EncoderSettings {
    // The header's frame duration code: milliseconds when positive, 10-microsecond units when
    // negative, 0 for no timing (only without sound).
    int32_t frameTiming = -6667;
    bool ringFrame = false;
    // Interlaced and doubled files store every other row (rows 0, 2, 4, ...) of the frames;
    // the decoder shows them at the full height again.
    HeightMode height = HeightMode::Full;
    int quality = 100;
    bool compressedSound = false;
    PaletteMode palette = PaletteMode::Scenes;
    // True-colour pictures: error diffusion when mapping to the palette.
    bool dither = false;
    // Leave the 20 entries that 8-bit screens reserve unused (system_colours.h).
    bool freeSystemColours = false;
    unsigned passes = 2;
    std::function<void(const std::string& stage, size_t done, size_t total)> progress;
};

struct EncodeReport {
    std::vector<std::string> warnings;
    size_t palettes = 0; // palettes the frames use
};

// The frame duration code for frames per second (10-microsecond units, rounded).
int32_t FrameTimingForRate(double framesPerSecond);
// Frame duration in 10-microsecond units for a duration code.
uint32_t FramePeriodOf(int32_t frameTiming);

// Throws std::invalid_argument with a message for the user when the input cannot be
// encoded: no frames, frames of different or too small sizes, more than seven tracks, sound
// without a frame rate, sound formats the file cannot hold.
std::vector<uint8_t> EncodeVideo(const SourceFrames& frames,
                                 const std::vector<TrackSamples>& tracks,
                                 const EncoderSettings& settings, EncodeReport* report = nullptr);

} // namespace korva::writer
