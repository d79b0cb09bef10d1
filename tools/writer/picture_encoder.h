// Pictures to a Video: block choice, runs, palette commands and audio per frame.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "tools/writer/video_writer.h"

namespace korva::writer {

struct Picture {
    std::vector<uint8_t> pixels;         // width x height indexes, row-major, top row first
    std::array<uint8_t, 768> palette6{}; // 6-bit components 0..63, r g b
};

struct EncodeOptions {
    int32_t frameTiming = 67;
    bool ringFrame = false;
    uint32_t headerFlags = 0;
    bool useCells = true;
    bool chooseCells = true; // each tree keeps only the cells that make the file smaller
    // 100 is lossless; lower values let blocks that barely changed be skipped and blocks of
    // nearly two colours be sent as two-colour blocks (Tolerance::ForQuality).
    int quality = 100;
    // Codings of the whole video: each after the first chooses block types with the code
    // lengths the one before led to.
    unsigned passes = 2;
    std::function<void(size_t done, size_t total)> progress; // frames coded so far
    std::array<uint32_t, 7> audioFormat{};                   // per track format word
    // Per frame, per track decoded bytes; an empty vector sends no chunk. With a ring frame,
    // entry pictures.size() (when present) is the ring frame's sound, else it repeats frame
    // 0's, since the ring frame stands in for frame 0 when the video loops.
    std::vector<std::array<std::vector<uint8_t>, 7>> audio;
};

// Runs that turn `previous` into `picture`, block by block without a size model: blocks
// equal to the previous picture are skipped (an empty `previous` codes every block),
// one-colour blocks are solid, two-colour blocks mono (low colour the smaller index), others
// full. Only whole 4x4 blocks are coded.
std::vector<Run> PictureRuns(uint32_t width, uint32_t height, std::span<const uint8_t> picture,
                             std::span<const uint8_t> previous);

// The video of the pictures: frame 0 carries its palette, later frames a palette chunk when
// the palette changed. Throws std::invalid_argument for pictures of the wrong size, smaller
// than one block, or with palette components above 63.
Video EncodePictures(uint32_t width, uint32_t height, const std::vector<Picture>& pictures,
                     const EncodeOptions& o);

} // namespace korva::writer
