// The ways one 4x4 block can be sent, and what each leaves on the screen.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "tools/writer/video_writer.h"

namespace korva::writer {

using BlockPixels = std::array<uint8_t, 16>; // row by row
using Rgb8Palette = std::array<uint8_t, 768>;

// How far a block may stray from the picture, in squared RGB distance (8-bit units): its
// mean over the 16 pixels and its largest single pixel. Zero for both is lossless.
struct Tolerance {
    uint32_t meanSquared = 0;
    uint32_t pixelSquared = 0;

    bool lossless() const { return meanSquared == 0 && pixelSquared == 0; }
    // Quality 100 is lossless; lower qualities allow more, up to a mean distance of about 40
    // at quality 0.
    static Tolerance ForQuality(int quality);
};

struct BlockOption {
    BlockType type = Full;
    uint8_t colour = 0; // solid
    Block payload;      // mono and full
    BlockPixels shown{};
};

// Every type that can send the block within the tolerance; full is always possible.
struct BlockOptions {
    std::optional<BlockOption> skip, solid, mono;
    BlockOption full;
};

// previous: what the screen holds there now (null before the first frame); colours: the
// palette the frame shows with. Skip within the tolerance compares the screen to the
// picture; mono within it takes the best two of the block's colours.
BlockOptions OptionsFor(const BlockPixels& picture, const BlockPixels* previous,
                        const Rgb8Palette& colours, const Tolerance& tolerance);

} // namespace korva::writer
