/*
 * Checks WriteVideo, which serialises a Video of runs, palettes and audio into a file: a fixed
 * header, per-frame size and type tables, a tree block and then the frames. The tests read header
 * words with Word, build runs and blocks with small helpers and TinyVideo, and decode files with
 * the test reader to compare pixels, while VideoLayout reports the sizes, tree block and type
 * bytes WriteVideo chose.
 */
#include "tools/writer/video_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "mini_reader.h"
#include "tools/writer/audio_writer.h"

namespace korva::writer {
namespace {

uint32_t Word(const std::vector<uint8_t>& d, size_t at) {
    // Little-endian 32-bit word; the top byte is cast first so that shifting it by 24 stays
    // unsigned.
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

Run SolidRun(uint8_t code, uint8_t colour) {
    // Fields in order: type, code, colour, blocks.
    return {Solid, code, colour, {}};
}
Run SkipRun(uint8_t code) {
    return {Skip, code, 0, {}};
}

Block MonoBlock(uint16_t pair, uint16_t pattern) {
    Block b;
    b.pair = pair;
    b.pattern = pattern;
    return b;
}

Block FullBlock(uint8_t seed) {
    Block b;
    for (int r = 0; r < 4; ++r) {
        // Pixel k of the block is seed + k: b[r] holds columns 0 and 1 of row r, low byte first,
        // and a[r] columns 2 and 3.
        b.b[r] = static_cast<uint16_t>((seed + 4 * r) | (seed + 4 * r + 1) << 8);
        b.a[r] = static_cast<uint16_t>((seed + 4 * r + 2) | (seed + 4 * r + 3) << 8);
    }
    return b;
}

// 8 x 4 pixels: two blocks, one solid frame.
Video TinyVideo(size_t frames) {
    Video v;
    v.width = 8;
    v.height = 4;
    for (size_t i = 0; i < frames; ++i) {
        Frame f;
        // Code 1 covers two blocks, the whole 8 x 4 picture, in colour i.
        f.runs = {SolidRun(1, static_cast<uint8_t>(i))};
        v.frames.push_back(f);
    }
    return v;
}

TEST(WriteVideo, HeaderAndTablesFollowTheFileLayout) {
    Video v = TinyVideo(3);
    v.width = 10;
    v.height = 6;
    v.frameTiming = -6667;
    v.headerFlags = kRingFrame | kInterlaced;
    v.audioFormat[0] = 8000 | kAudioExists;
    v.audioFormat[3] = 22050 | kAudioExists | kAudioCompressed | kAudio16Bit;
    v.frames[0].audio[0] = std::vector<uint8_t>(500, 0x80);
    v.frames[1].audio[0] = std::vector<uint8_t>(533, 0x80);
    v.frames[1].audio[3] = std::vector<uint8_t>(1000, 0);
    v.audioChunkMax[6] = 77; // given values are kept

    VideoLayout layout;
    std::vector<uint8_t> file = WriteVideo(v, &layout);
    const size_t n = 3;
    // Header word offsets: magic 0, width 4, height 8, frames 12, timing 16, flags 20, seven chunk
    // maxima from 24, tree block size 52, four node-array sizes from 56, seven audio formats from
    // 72 and a zero word at 100.
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "KRV2");
    EXPECT_EQ(Word(file, 4), 10u);
    EXPECT_EQ(Word(file, 8), 6u);
    EXPECT_EQ(Word(file, 12), 2u) << "Frames leaves out the ring frame";
    EXPECT_EQ(static_cast<int32_t>(Word(file, 16)), -6667);
    EXPECT_EQ(Word(file, 20), kRingFrame | kInterlaced);
    // Each track's maximum is its largest chunk: 533 of 500 and 533 for track 0, 1000 for track 3,
    // and the 77 given for track 6.
    const uint32_t chunkMax[7] = {533, 0, 0, 1000, 0, 0, 77};
    for (int t = 0; t < 7; ++t) EXPECT_EQ(Word(file, 24 + 4 * t), chunkMax[t]) << "track " << t;
    const uint32_t treeBlock = Word(file, 52);
    EXPECT_EQ(treeBlock, layout.treeBlockSize);
    EXPECT_EQ(treeBlock % 4, 0u);
    for (int t = 0; t < 4; ++t) EXPECT_EQ(Word(file, 56 + 4 * t), layout.nodeArrayBytes[t]);
    EXPECT_EQ(Word(file, 56), 4u) << "an unused tree is absent";
    // The fourth node array holds (2 x 3 - 1 + 3) x 4 = 32 bytes.
    EXPECT_EQ(Word(file, 68), (2 * 3 - 1 + 3) * 4u) << "three solid type values";
    for (int t = 0; t < 7; ++t) EXPECT_EQ(Word(file, 72 + 4 * t), v.audioFormat[t]);
    EXPECT_EQ(Word(file, 100), 0u);

    // After the 104-byte header come n frame sizes of four bytes and n type bytes, then the tree
    // block and the frames themselves.
    size_t total = 104 + 5 * n + treeBlock;
    for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(Word(file, 104 + 4 * i), layout.frameSizes[i]);
        EXPECT_EQ(file[104 + 4 * n + i], layout.frameTypes[i]);
        total += layout.frameSizes[i];
    }
    EXPECT_EQ(file.size(), total);
    // Audio in track t sets bit 0x02 << t: track 0 gives 0x02, and tracks 0 and 3 together give
    // 0x12.
    EXPECT_EQ(layout.frameTypes, (std::vector<uint8_t>{0x02, 0x12, 0x00}));
}

TEST(WriteVideo, FrameHoldsPaletteThenAudioInTrackOrderThenVideo) {
    Video v = TinyVideo(2);
    v.audioFormat[1] = 11025 | kAudioExists;
    v.audioFormat[4] = 11025 | kAudioExists | kAudioCompressed;
    Frame& f = v.frames[0];
    f.runs = {SolidRun(0, 1), SolidRun(0, 2)}; // two type values: one bit each
    f.palette = std::vector<uint8_t>{0xFF, 0xFF};
    f.audio[4] = std::vector<uint8_t>{1, 2, 3};
    f.audio[1] = std::vector<uint8_t>{9, 8};
    f.audioWithoutSamples[4] = true;
    v.frames[1].typeByte = 0x80;
    v.frames[1].rawVideo = std::vector<uint8_t>{0xDE, 0xAD};

    VideoLayout layout;
    std::vector<uint8_t> file = WriteVideo(v, &layout);
    // 0x01 is the palette, 0x04 track 1 and 0x20 track 4; frame 1 keeps its given type byte 0x80.
    EXPECT_EQ(layout.frameTypes, (std::vector<uint8_t>{0x01 | 0x04 | 0x20, 0x80}));
    size_t at = 104 + 5 * 2 + layout.treeBlockSize;
    // Audio chunks follow in track order, 1 before 4, whatever order they were set in, each led by
    // a length word that counts itself: 6 = 4 + 2 for track 1.
    const std::vector<uint8_t> prefix = {1,  0xFF, 0xFF, 0,       // palette chunk, L = 1
                                         6,  0,    0,    0, 9, 8, // raw track 1
                                         12, 0,    0,    0, 3, 0, 0, 0, 0, 0, 0, 0}; // track 4
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + at, file.begin() + at + prefix.size()), prefix);
    EXPECT_EQ(layout.frameSizes[0], prefix.size() + 4) << "video data padded to 4 bytes";
    at += layout.frameSizes[0];
    // Frame 1's raw video bytes are written exactly as given and end the file.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + at, file.end()),
              (std::vector<uint8_t>{0xDE, 0xAD}));
}

TEST(WriteVideo, RunsDecodeToTheirPixels) {
    // 16 x 8: two block rows of four blocks.
    Video v;
    v.width = 16;
    v.height = 8;
    v.trees[TypeTree].useCells = true;
    v.trees[ColourTree].useCells = true;
    Frame f0;
    // 16 x 8 is two rows of four blocks; a code n below 59 covers n + 1 blocks.
    f0.runs = {SolidRun(2, 0x11),                                                    // blocks 0-2
               {Mono, 1, 0, {MonoBlock(0x2010, 0x0001), MonoBlock(0x2010, 0x8421)}}, // 3-4
               {Full, 0, 0, {FullBlock(0x40)}},                                      // 5
               SolidRun(0, 0x11),                                                    // 6
               {Mono, 5, 0, {MonoBlock(0x3344, 0xFFF0)}}}; // 7, code for 6
    Frame f1;
    f1.runs = {SkipRun(3), {Full, 0, 0, {FullBlock(0x80)}}, SkipRun(58)}; // 4, 1, 59 blocks
    v.frames = {f0, f1};

    std::vector<uint8_t> file = WriteVideo(v);
    testing::DecodedVideo d = testing::ReadVideo(file);
    ASSERT_EQ(d.decoded.size(), 2u);

    std::vector<uint8_t> expected(16 * 8, 0);
    auto px = [&](int block, int row, int col) -> uint8_t& {
        // Block b sits in block row b / 4 and block column b % 4.
        return expected[(block / 4 * 4 + row) * 16 + block % 4 * 4 + col];
    };
    auto fill = [&](int block, uint8_t c) {
        for (int k = 0; k < 16; ++k) px(block, k / 4, k % 4) = c;
    };
    auto mono = [&](int block, uint16_t pair, uint16_t pattern) {
        for (int k = 0; k < 16; ++k)
            px(block, k / 4, k % 4) = (pattern >> k) & 1 ? pair >> 8 : pair & 0xFF;
    };
    auto full = [&](int block, uint8_t seed) {
        for (int k = 0; k < 16; ++k) px(block, k / 4, k % 4) = static_cast<uint8_t>(seed + k);
    };
    for (int b : {0, 1, 2, 6}) fill(b, 0x11);
    mono(3, 0x2010, 0x0001);
    mono(4, 0x2010, 0x8421);
    full(5, 0x40);
    mono(7, 0x3344, 0xFFF0);
    EXPECT_EQ(d.decoded[0].picture, expected);
    // Frame 1 skips blocks 0-3 and 5-7, so only block 4 changes.
    full(4, 0x80);
    EXPECT_EQ(d.decoded[1].picture, expected);
}

TEST(WriteVideo, TreesOfUnusedBlockTypesAreAbsent) {
    VideoLayout layout;
    WriteVideo(TinyVideo(2), &layout);
    // TinyVideo has solid runs only, so only the fourth tree is written.
    EXPECT_EQ(layout.treePresent, (std::array<bool, 4>{false, false, false, true}));
}

TEST(WriteVideo, ChosenCellsNeverCostMoreThanAllOrNone) {
    // Values that repeat at once (cells pay), values that never repeat (they do not), and
    // values that alternate (only the second cell pays).
    const std::vector<std::vector<uint16_t>> patterns = {
        {7, 7, 7, 7, 9, 9, 9, 9, 7, 7, 7, 7},
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
        {3, 5, 3, 5, 3, 5, 3, 5, 3, 5, 3, 5},
    };
    for (const auto& values : patterns) {
        Video v;
        v.width = 4 * 12;
        v.height = 4;
        for (int frame = 0; frame < 20; ++frame) {
            // Code 11 covers the 12 blocks of the 48 x 4 picture.
            writer::Run run{Mono, 11, 0, {}};
            for (uint16_t value : values) {
                Block b;
                b.pair = static_cast<uint16_t>(0x0100 + value);
                b.pattern = value;
                run.blocks.push_back(b);
            }
            Frame f;
            f.runs = {run};
            v.frames.push_back(f);
        }
        auto size = [&](bool useCells, bool choose) {
            Video w = v;
            for (TreeOptions& t : w.trees) {
                t.useCells = useCells;
                t.chooseCells = choose;
            }
            const std::vector<uint8_t> bytes = WriteVideo(w);
            testing::DecodedVideo d = testing::ReadVideo(bytes);
            // Every setting must decode to the same picture as the default settings.
            EXPECT_EQ(d.decoded.back().picture,
                      testing::ReadVideo(WriteVideo(v)).decoded.back().picture);
            return bytes.size();
        };
        // Cells chosen per tree must never cost more than cells everywhere or nowhere.
        const size_t chosen = size(true, true);
        EXPECT_LE(chosen, size(false, false)) << values[1];
        EXPECT_LE(chosen, size(true, false)) << values[1];
    }
}

TEST(WriteVideo, ImpossibleRequestsAreRefused) {
    EXPECT_THROW(WriteVideo(Video{}), std::invalid_argument);
    Video ringOnly = TinyVideo(1);
    ringOnly.headerFlags = kRingFrame;
    EXPECT_THROW(WriteVideo(ringOnly), std::invalid_argument);
    Video absentType = TinyVideo(1);
    absentType.trees[TypeTree].present = false;
    EXPECT_THROW(WriteVideo(absentType), std::invalid_argument);
}

TEST(WriteVideo, ValuesFillingTheWholeSixteenBitSpaceAreRefused) {
    // 8192 full blocks carry every 16-bit value once: no escape value is left.
    Video v;
    // 256 x 128 pixels is 64 x 32 = 2048 blocks, which code 63 covers in one run.
    v.width = 4 * 64;
    v.height = 4 * 32;
    for (uint32_t frame = 0; frame < 4; ++frame) {
        writer::Run run{Full, 63, 0, {}};
        for (uint32_t b = 0; b < 2048; ++b) {
            Block block;
            // Each block takes the next eight values, so four frames use 4 x 2048 x 8 = 65536
            // distinct values, every 16-bit value once.
            uint32_t base = (frame * 2048 + b) * 8;
            for (int r = 0; r < 4; ++r) {
                block.a[r] = static_cast<uint16_t>(base + 2 * r);
                block.b[r] = static_cast<uint16_t>(base + 2 * r + 1);
            }
            run.blocks.push_back(block);
        }
        Frame f;
        f.runs = {run};
        v.frames.push_back(f);
    }
    EXPECT_THROW(WriteVideo(v), std::length_error);
    // Three frames use 49152 values, leaving room for an escape value.
    v.frames.pop_back();
    EXPECT_NO_THROW(WriteVideo(v));
}

} // namespace
} // namespace korva::writer
