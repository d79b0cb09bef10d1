// A whole video file from frames described as runs of blocks, palette commands and audio.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tools/writer/big_tree.h"

namespace korva::writer {

inline constexpr uint32_t kHeaderBytes = 104;

// HeaderFlags bits.
inline constexpr uint32_t kRingFrame = 1;
inline constexpr uint32_t kInterlaced = 2;
inline constexpr uint32_t kDoubled = 4;

// Payload of one block of a run. Mono: colour pair (low byte = colour for 0 bits, high byte
// = colour for 1 bits) and 16-bit pattern (bit k -> pixel (k / 4, k % 4)). Full: per row r,
// a[r] and b[r] (pixels 0, 1 = low, high byte of b; pixels 2, 3 = low, high byte of a).
struct Block {
    uint16_t pair = 0;
    uint16_t pattern = 0;
    std::array<uint16_t, 4> a{}, b{};
};

enum BlockType : uint8_t { Mono = 0, Full = 1, Skip = 2, Solid = 3 };

// One run: type value = type | code << 2 | colour << 8. blocks holds one payload per block
// for Mono and Full runs; exactly blocks.size() payloads are sent, so a run whose code
// reaches past the picture's end carries only the blocks that exist. Skip and Solid runs
// send no payload and their blocks are ignored.
struct Run {
    BlockType type = Skip;
    uint8_t code = 0;
    uint8_t colour = 0;
    std::vector<Block> blocks;

    uint16_t typeValue() const {
        return static_cast<uint16_t>(type | (code & 0x3F) << 2 | colour << 8);
    }
};

struct Frame {
    // Palette commands after the length byte; the writer adds the length byte and pads the
    // chunk to 4 x L bytes.
    std::optional<std::vector<uint8_t>> palette;
    // Decoded sample bytes of track t's chunk: stored as they are for raw tracks, compressed
    // by the writer for compressed tracks.
    std::array<std::optional<std::vector<uint8_t>>, 7> audio;
    // Compressed tracks only: send the chunk with its samples-follow bit 0 (the unpacked
    // count is still audio[t]->size(), and the decoder writes nothing).
    std::array<bool, 7> audioWithoutSamples{};
    std::vector<Run> runs;                        // the video data
    std::optional<uint8_t> typeByte;              // overrides the computed frame type byte
    std::optional<std::vector<uint8_t>> rawVideo; // these bytes instead of coded runs
};

struct Video {
    uint32_t width = 0, height = 0; // stored height (coded rows)
    int32_t frameTiming = 67;
    uint32_t headerFlags = 0; // kRingFrame (frames then holds Frames + 1 entries),
                              // kInterlaced, kDoubled
    std::array<uint32_t, 7> audioFormat{};
    // 0 -> the largest decoded byte count of the track's chunks.
    std::array<uint32_t, 7> audioChunkMax{};
    std::array<TreeOptions, 4> trees; // indexed by TreeIndex: pattern, colour, full, type
    std::vector<Frame> frames;
};

// What WriteVideo decided besides the bytes, for tests and statistics.
struct VideoLayout {
    std::array<std::array<uint16_t, 3>, 4> markers{};
    std::array<uint32_t, 4> nodeArrayBytes{};
    std::array<bool, 4> treePresent{};
    uint32_t treeBlockSize = 0;
    std::vector<uint32_t> frameSizes;
    std::vector<uint8_t> frameTypes;
};

// The whole file image. Throws std::invalid_argument for a description that cannot be
// written as asked, and std::length_error when the values use up the 16-bit space the
// decoder needs for markers and its escape value.
std::vector<uint8_t> WriteVideo(const Video& v, VideoLayout* layout = nullptr);

} // namespace korva::writer
