// One frame's blocks as runs: which type each block takes, chosen for size.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tools/writer/block_options.h"
#include "tools/writer/video_writer.h"

namespace korva::writer {

// Estimated bits of each value the video sends, from an earlier coding of the same video.
class CostModel {
  public:
    // Counts the values of all frames' runs as the writer sends them (repeats through the
    // recent-value cells) and prices each at its Huffman code length plus its share of the
    // leaf that describes it in the tree block.
    static CostModel FromFrames(const std::vector<std::vector<Run>>& frames);

    double value(TreeIndex tree, uint16_t v) const;
    // Bits of sending a value through cell k; 0 when the earlier coding never did.
    double cell(TreeIndex tree, unsigned k) const { return cellBits_[tree][k]; }
    // A type value that starts a run of this type (and colour, for solid runs).
    double runStart(BlockType type, uint8_t colour) const;

  private:
    std::array<std::vector<float>, 4> bits_; // per tree, per value; 0 = never sent
    std::array<std::array<float, 3>, 4> cellBits_{};
    std::array<double, 4> unseen_{};        // a value the tree has no leaf for yet
    std::array<double, 4> typeAverage_{};   // per block type
    std::array<float, 256> solidAverage_{}; // per solid colour; 0 = never sent
};

// The screen a frame is coded against: width x stored height indexes, what the decoder has
// shown so far. Empty before the first frame.
struct Screen {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// Codes `picture` (shown with `colours`) on top of `screen` and updates the screen to what
// the decoder will show. Without a model each block takes the first type that holds it of
// skip, solid, mono and full; with one, the types of all blocks together are chosen for the
// fewest estimated bits, which also joins blocks into longer runs.
std::vector<Run> CodeFrame(std::span<const uint8_t> picture, const Rgb8Palette& colours,
                           const Tolerance& tolerance, Screen& screen,
                           const CostModel* model = nullptr);

} // namespace korva::writer
