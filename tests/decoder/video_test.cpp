// Block types, runs and the placement of blocks in the output.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "decoder/output.h"
#include "decoder/trees.h"
#include "tests/support/clip.h"
#include "tools/writer/picture_encoder.h"

namespace korva::test {
namespace {

using writer::Full;
using writer::Mono;

using writer::Skip;
using writer::Solid;

std::vector<writer::Run> Join(std::initializer_list<std::vector<writer::Run>> parts) {
    std::vector<writer::Run> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The reader takes whole words while eight bytes are left and bytes after that: every
// length around that edge reads the same bits, and a read past the end shows.
TEST(Video, BitReaderReadsEveryBitUpToTheEndOfShortStreams) {
    std::mt19937 rng(7);
    for (size_t size = 0; size <= 24; ++size) {
        std::vector<uint8_t> data(size + 8, 0xFF); // bytes past the end must not be read
        for (size_t i = 0; i < size; ++i) data[i] = uint8_t(rng());
        BitReader bits(data.data(), data.data() + size);
        size_t at = 0; // bits read
        while (at < 8 * size) {
            const unsigned n = std::min<unsigned>(1 + rng() % 16, unsigned(8 * size - at));
            if (bits.Count() < n) bits.Refill();
            ASSERT_GE(bits.Count(), n) << size;
            uint32_t want = 0;
            for (unsigned k = 0; k < n; ++k, ++at)
                want |= uint32_t(data[at / 8] >> (at % 8) & 1) << k;
            EXPECT_EQ(bits.Peek(n), want) << "size " << size << " bit " << at;
            bits.Skip(n);
            EXPECT_FALSE(bits.Overrun()) << size;
        }
        EXPECT_EQ(bits.Get(1), 0u) << size;
        EXPECT_TRUE(bits.Overrun()) << size;
        EXPECT_EQ(bits.BitsPastEnd(), 1u) << size;
    }
}

TEST(Video, MonoBlockTakesHighColourWherePatternBitsAreSet) {
    writer::Run mono{Mono, 0, 0, {writer::Block{.pair = 0x2010, .pattern = 0x0001}}};
    Clip c(VideoOf(4, 4, {{mono}}));
    ASSERT_NE(c.k, nullptr);
    c.Output(0xEE);
    KorvaDecodeFrame(c.k);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(c.At(x, y), x == 0 && y == 0 ? 0x20 : 0x10) << x << "," << y;
}

TEST(Video, FullBlockRowReadsLowHighOfBThenLowHighOfA) {
    writer::Block b;
    b.a = {0x0403, 0x1413, 0x2423, 0x3433};
    b.b = {0x0201, 0x1211, 0x2221, 0x3231};
    Clip c(VideoOf(4, 4, {{writer::Run{Full, 0, 0, {b}}}}));
    c.Output();
    KorvaDecodeFrame(c.k);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(c.At(x, y), 0x10 * y + x + 1);
}

TEST(Video, SolidRunCrossesBlockRows) {
    // 320 x 200: 80 blocks a row. Blocks 70..169 solid: the rest of row 0, all of row 1,
    // 10 blocks of row 2.
    Clip c(VideoOf(320, 200,
                   {Join({RunsOf(Skip, 70), RunsOf(Solid, 100, 7), RunsOf(Skip, 4000 - 170)})}));
    c.Output();
    KorvaDecodeFrame(c.k);
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 320; x += 4) {
            const uint32_t block = (y / 4) * 80 + x / 4;
            EXPECT_EQ(c.At(x + 3, y), block >= 70 && block < 170 ? 7 : 0) << x << "," << y;
        }
    }
}

TEST(Video, RunLongerThanPictureEndsFrameWithoutWritingPastIt) {
    // 8 x 8 picture inside a larger buffer: a solid run of 2048 blocks covers the 4 blocks only.
    Clip c(VideoOf(8, 8, {{writer::Run{Solid, 63, 9, {}}}}));
    std::vector<uint8_t> buffer(16 * 12, 0xEE);
    ASSERT_TRUE(KorvaSetOutput(c.k, 4, 2, 16, 12, buffer.data(), 0));
    KorvaDecodeFrame(c.k);
    for (uint32_t y = 0; y < 12; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            const bool inside = x >= 4 && x < 12 && y >= 2 && y < 10;
            EXPECT_EQ(buffer[y * 16 + x], inside ? 9 : 0xEE) << x << "," << y;
        }
    EXPECT_EQ(c.k->Output->map[0], 1);
    EXPECT_EQ(c.k->Output->map[1], 0);
}

TEST(Video, SkipRunOf2048LeavesPictureAndMapsNothing) {
    Clip c(VideoOf(320, 200,
                   {Join({RunsOf(Solid, 4000, 5)}),
                    Join({{writer::Run{Skip, 63, 0, {}}}, RunsOf(Solid, 4000 - 2048, 6)})}));
    c.Output();
    KorvaDecodeFrame(c.k);
    KorvaAdvanceFrame(c.k);
    KorvaDecodeFrame(c.k);
    // 2048 blocks: 25 whole rows and 48 blocks of the next keep frame 0's colour.
    EXPECT_EQ(c.At(0, 0), 5);
    EXPECT_EQ(c.At(47 * 4, 25 * 4), 5);
    EXPECT_EQ(c.At(48 * 4, 25 * 4), 6);
    for (int g = 0; g < 128; ++g) EXPECT_EQ(c.k->Output->map[g], 0) << g;
    EXPECT_EQ(c.k->Output->map[128], 1);
}

TEST(Video, RemainderColumnsAndRowsAreNeverWritten) {
    // 10 x 10: 2 blocks a row, 2 block rows; each block row starts at its own column 0.
    Clip c(VideoOf(10, 10, {Join({RunsOf(Solid, 2, 1), RunsOf(Solid, 2, 2)})}));
    c.Output(0xEE);
    KorvaDecodeFrame(c.k);
    for (uint32_t y = 0; y < 10; ++y)
        for (uint32_t x = 0; x < 10; ++x) {
            const uint8_t want = x >= 8 || y >= 8 ? 0xEE : y < 4 ? 1 : 2;
            EXPECT_EQ(c.At(x, y), want) << x << "," << y;
        }
}

TEST(Video, InterlacedOutputLeavesTheRowsBetween) {
    writer::Video v = VideoOf(4, 8, {RunsOf(Solid, 2, 3)});
    v.headerFlags = writer::kInterlaced;
    Clip c(v);
    ASSERT_EQ(c.k->Height, 16u);
    ASSERT_TRUE(c.k->Flags & KORVA_OPEN_INTERLACED);
    c.Output(0xEE);
    KorvaDecodeFrame(c.k);
    for (uint32_t y = 0; y < 16; ++y) EXPECT_EQ(c.At(1, y), y % 2 ? 0xEE : 3) << y;
}

TEST(Video, BottomUpBufferKeepsThePictureUpright) {
    Clip c(VideoOf(4, 8, {Join({RunsOf(Solid, 1, 1), RunsOf(Solid, 1, 2)})}));
    std::vector<uint8_t> buffer(4 * 8, 0);
    ASSERT_TRUE(KorvaSetOutput(c.k, 0, 0, 4, 8, buffer.data(), KORVA_OUTPUT_BOTTOM_UP));
    KorvaDecodeFrame(c.k);
    // Row 0 of the picture is the last row in memory.
    EXPECT_EQ(buffer[7 * 4], 1);
    EXPECT_EQ(buffer[4 * 4], 1);
    EXPECT_EQ(buffer[3 * 4], 2);
    EXPECT_EQ(buffer[0], 2);
}

TEST(Video, OutputThatCannotHoldTheFrameIsRefused) {
    Clip c(VideoOf(8, 8, {RunsOf(Solid, 4, 1)}));
    std::vector<uint8_t> buffer(64);
    struct Case {
        uint32_t x, y, pitch, height, format;
        bool ok;
    } cases[] = {
        {0, 0, 8, 8, 0, true},  {1, 0, 8, 8, 0, false}, {0, 1, 8, 8, 0, false},
        {0, 0, 7, 9, 0, false}, {0, 0, 8, 8, 1, true},  {0, 0, 8, 8, 0x80000000u, false},
    };
    for (const auto& t : cases) {
        EXPECT_EQ(KorvaSetOutput(c.k, t.x, t.y, t.pitch, t.height, buffer.data(), t.format) != 0,
                  t.ok)
            << t.x << " " << t.y << " " << t.pitch << " " << t.height;
        EXPECT_EQ(c.k->Output != nullptr, t.ok);
    }
    // Without output a frame is decoded for its palette and sound only.
    EXPECT_EQ(KorvaDecodeFrame(c.k), 0u);
}

// Pictures -> encoder -> decoder gives back every whole block, for shapes and options
// that exercise cells, long codes, rings and odd sizes.
TEST(Video, EncodedPicturesDecodeExactly) {
    struct Case {
        uint32_t w, h, frames;
        bool ring, cells;
        int colours;
    } cases[] = {
        {16, 16, 5, false, true, 2},    {64, 48, 6, true, true, 256}, {38, 22, 4, false, false, 5},
        {160, 120, 3, true, false, 40}, {4, 4, 3, false, true, 3},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(std::to_string(t.w) + "x" + std::to_string(t.h));
        std::mt19937 rng(t.w * 7 + t.h);
        std::vector<writer::Picture> pictures(t.frames);
        for (uint32_t f = 0; f < t.frames; ++f) {
            auto& p = pictures[f];
            p.pixels.resize(size_t(t.w) * t.h);
            for (uint32_t y = 0; y < t.h; ++y)
                for (uint32_t x = 0; x < t.w; ++x) {
                    // Flat areas, edges and noise, moving from frame to frame.
                    const uint32_t area = ((x + f * 3) / 8 + y / 8) % 4;
                    p.pixels[y * t.w + x] = area == 0   ? uint8_t(rng() % t.colours)
                                            : area == 1 ? uint8_t((x / 2 + f) % t.colours)
                                                        : uint8_t((area * 17 + f) % t.colours);
                }
            for (int i = 0; i < 768; ++i) p.palette6[i] = uint8_t((i * 5 + f) % 64);
        }
        writer::EncodeOptions o;
        o.ringFrame = t.ring;
        o.useCells = t.cells;
        Clip c(writer::WriteVideo(writer::EncodePictures(t.w, t.h, pictures, o)));
        ASSERT_NE(c.k, nullptr);
        c.Output();
        const uint32_t passes = t.ring ? 2 * t.frames + 1 : t.frames;
        for (uint32_t i = 0; i < passes; ++i) {
            KorvaDecodeFrame(c.k);
            const uint32_t f = c.k->CurrentFrame == t.frames ? 0 : c.k->CurrentFrame;
            for (uint32_t y = 0; y < t.h / 4 * 4; ++y)
                for (uint32_t x = 0; x < t.w / 4 * 4; ++x)
                    ASSERT_EQ(c.At(x, y), pictures[f].pixels[y * t.w + x])
                        << "pass " << i << " frame " << f << " at " << x << "," << y;
            EXPECT_EQ(c.k->BadFrames, 0u);
            KorvaAdvanceFrame(c.k);
        }
    }
}

// Noise over many frames gives a full-block tree of thousands of rare values: codes longer
// than both lookup levels, and more nodes past the first level than get second-level
// tables. Every block comes back, also after the tables are rebuilt by a remap onto the
// video's own colours in reverse order (all distinct, so index i becomes 255 - i).
TEST(Video, NoiseWithCodesBeyondTheLookupTablesDecodesExactly) {
    const uint32_t w = 256, h = 256, frames = 4;
    std::mt19937 rng(1234);
    std::vector<writer::Picture> pictures(frames);
    for (auto& p : pictures) {
        p.pixels.resize(size_t(w) * h);
        for (auto& px : p.pixels) px = uint8_t(rng());
        for (int i = 0; i < 256; ++i) {
            p.palette6[3 * i] = uint8_t(i >> 2);
            p.palette6[3 * i + 1] = uint8_t((i & 3) * 16);
            p.palette6[3 * i + 2] = 0;
        }
    }
    writer::EncodeOptions o;
    o.useCells = true;
    Clip c(writer::WriteVideo(writer::EncodePictures(w, h, pictures, o)));
    ASSERT_NE(c.k, nullptr);

    // The case reaches the paths it is for.
    const BigTree& full = c.k->Trees->tree[kFullTree];
    uint32_t second = 0, firstLong = 0, secondLong = 0;
    for (uint32_t i = 0; i < (1u << full.tableBits); ++i) {
        second += (full.tableUse[i] & kUseKind) == kUseSub;
        firstLong += (full.tableUse[i] & kUseKind) == kUseLong;
    }
    for (uint64_t i = 0; i < (uint64_t{second} << kSubTableBits); ++i)
        secondLong += (full.subUse[i] & kUseKind) == kUseLong;
    EXPECT_EQ(second, full.subRoom);
    EXPECT_GT(firstLong, 0u);
    EXPECT_GT(secondLong, 0u);

    std::vector<uint8_t> reversed(768);
    for (int i = 0; i < 256; ++i)
        std::copy_n(c.k->Palette + 3 * (255 - i), 3, reversed.begin() + 3 * i);
    c.Output();
    for (int remapped = 0; remapped < 2; ++remapped) {
        if (remapped) KorvaColorRemap(c.k, reversed.data(), 256, 0);
        for (uint32_t i = 0; i < frames; ++i) {
            KorvaDecodeFrame(c.k);
            const uint32_t f = c.k->CurrentFrame == frames ? 0 : c.k->CurrentFrame;
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                    ASSERT_EQ(c.At(x, y), remapped ? 255 - pictures[f].pixels[y * w + x]
                                                   : pictures[f].pixels[y * w + x])
                        << "remapped " << remapped << " frame " << f << " at " << x << "," << y;
            EXPECT_EQ(c.k->BadFrames, 0u);
            KorvaAdvanceFrame(c.k);
        }
    }
}

// Repeats too rare for a short code: the cells come out of the second-level tables or bit
// by bit, and still take and give the recent values.
TEST(Video, RareRepeatsThroughCellsBeyondTheFirstLevelDecodeExactly) {
    const uint32_t w = 256, h = 256, frames = 2;
    std::mt19937 rng(99);
    std::vector<writer::Picture> pictures(frames);
    for (auto& p : pictures) {
        p.pixels.resize(size_t(w) * h);
        for (auto& px : p.pixels) px = uint8_t(rng());
        for (int i = 0; i < 256; ++i) p.palette6[3 * i] = uint8_t(i >> 2);
    }
    // A row whose first pair repeats its second, which is decoded just before it, or the
    // second pair of the row above (the value before that).
    for (uint32_t n = 0; n < 20; ++n) {
        uint8_t* row =
            &pictures[0]
                 .pixels[size_t(4 * ((7 * n + 3) % 64) + 1 + n % 3) * w + 4 * ((5 * n + 2) % 64)];
        const uint8_t* from = n % 2 ? row - w + 2 : row + 2;
        row[0] = from[0];
        row[1] = from[1];
    }
    writer::EncodeOptions o;
    o.useCells = true;
    o.chooseCells = false; // even cells this rare
    Clip c(writer::WriteVideo(writer::EncodePictures(w, h, pictures, o)));
    ASSERT_NE(c.k, nullptr);

    const BigTree& full = c.k->Trees->tree[kFullTree];
    uint32_t firstCells = 0, realCells = 0;
    for (uint32_t i = 0; i < (1u << full.tableBits); ++i)
        firstCells += (full.tableUse[i] & kUseKind) == kUseCell;
    for (uint32_t* cell : full.cells) realCells += uint32_t(cell - full.nodes) < full.stored;
    EXPECT_EQ(firstCells, 0u); // the case reaches the paths it is for
    EXPECT_GT(realCells, 0u);

    c.Output();
    for (uint32_t i = 0; i < frames; ++i) {
        KorvaDecodeFrame(c.k);
        const uint32_t f = c.k->CurrentFrame == frames ? 0 : c.k->CurrentFrame;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                ASSERT_EQ(c.At(x, y), pictures[f].pixels[y * w + x])
                    << "frame " << f << " at " << x << "," << y;
        EXPECT_EQ(c.k->BadFrames, 0u);
        KorvaAdvanceFrame(c.k);
    }
}

} // namespace
} // namespace korva::test
