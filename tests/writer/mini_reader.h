// A small reader of Korvane files for the writer's round-trip tests. It follows the
// format's reading rules step by step (stack-built trees, cells as storage, block walk)
// and shares no code with the writer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korva::writer::testing {

class BitReader {
  public:
    explicit BitReader(std::span<const uint8_t> data) : data_(data) {}
    uint32_t bit(); // bits past the end read as 0
    uint32_t bits(unsigned n);
    size_t position() const { return pos_; }

  private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};

struct TreeNode {
    bool leaf = false;
    uint16_t value = 0; // leaf value
    int cell = -1;      // big trees: the cell this leaf is, or -1
    uint32_t one = 0;   // internal: index of the 1-child (the 0-child is the next node)
};

struct ByteTree {
    std::vector<TreeNode> nodes;
    uint8_t decode(BitReader& r) const;
};
ByteTree ReadByteTree(BitReader& r);

struct BigTree {
    bool present = false;
    std::array<uint16_t, 3> markers{};
    std::vector<TreeNode> nodes;
    std::array<uint16_t, 3> cells{}; // contents of recent[0..2]

    void resetCells() { cells = {}; }
    uint16_t decode(BitReader& r);
    size_t leafCount() const;
    unsigned deepestCode() const;
};
BigTree ReadBigTree(BitReader& r);

// Samples of a compressed chunk's bit stream, decoded into `count` bytes; nullopt when the
// samples-follow bit is 0.
std::optional<std::vector<uint8_t>> DecodeCompressedAudio(std::span<const uint8_t> bits,
                                                          uint32_t count);

struct DecodedFrame {
    std::vector<uint8_t> picture;       // Width x stored Height, whole blocks only
    std::array<uint8_t, 768> palette{}; // 8-bit components after this frame's chunk
    bool hasPalette = false;
    std::array<std::optional<std::vector<uint8_t>>, 7> audio; // decoded chunk samples
    std::array<bool, 7> audioSilent{}; // compressed chunk with its samples-follow bit 0
};

struct DecodedVideo {
    uint32_t width = 0, height = 0, frames = 0, flags = 0, treeBlockSize = 0;
    int32_t frameTiming = 0;
    std::array<uint32_t, 7> chunkMax{}, audioFormat{};
    std::array<uint32_t, 4> treeSizes{};
    std::vector<uint32_t> frameSizes;
    std::vector<uint8_t> frameTypes;
    std::array<BigTree, 4> trees;
    std::vector<DecodedFrame> decoded; // every stored frame in file order, ring frame last
};

// Reads and decodes every stored frame in order, each on top of the previous picture.
DecodedVideo ReadVideo(std::span<const uint8_t> file);

} // namespace korva::writer::testing
