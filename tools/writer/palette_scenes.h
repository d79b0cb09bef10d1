// True-colour frames to palette pictures: one palette for the whole video, or a new one
// wherever the picture changes so much that the old palette no longer fits.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/writer/picture_encoder.h"

namespace korva::writer {

enum class PaletteMode { Single, Scenes };

struct QuantiseOptions {
    PaletteMode mode = PaletteMode::Scenes;
    // A frame starts a new palette when its error under the running palette exceeds twice
    // its error under a palette of its own plus this (mean squared distance, 8-bit units).
    double sceneThreshold = 48;
    // The pictures use palette entries firstEntry .. endEntry - 1 only; the others keep the
    // colours they had (black at first) and no pixel shows them.
    unsigned firstEntry = 0, endEntry = 256;
    // Floyd-Steinberg error diffusion when mapping pixels to the palette.
    bool dither = false;
    std::function<void(size_t done, size_t total)> progress;
};

// rgb: one entry per frame, width x height pixels of 3 bytes. Within a palette's frames the
// indexes of a colour stay the same, so unchanged areas stay skippable; entries a palette
// does not need keep the previous palette's colours, and colours that both palettes hold
// keep their index, so that palette chunks stay small.
std::vector<Picture> QuantiseFrames(uint32_t width, uint32_t height,
                                    const std::vector<std::vector<uint8_t>>& rgb,
                                    const QuantiseOptions& o = {});

// Where the palettes begin (frame indexes, the first always 0).
std::vector<size_t> PaletteStarts(const std::vector<Picture>& pictures);

} // namespace korva::writer
