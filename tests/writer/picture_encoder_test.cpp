/*
 * Checks the picture encoder in two stages: PictureRuns splits an indexed picture into 4 x 4
 * blocks and groups them into runs of Solid, Mono, Full or Skip blocks with run-length codes, and
 * EncodePictures turns Pictures with palettes and audio into a Video that WriteVideo serialises
 * and the test reader decodes back. Canvas draws clipped rectangles into an index buffer, Scene
 * makes frames with moving content, noise and a changing palette, and Scaled and WholeBlocks give
 * what the decoder is expected to output.
 */
#include "tools/writer/picture_encoder.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "mini_reader.h"
#include "tools/writer/audio_writer.h"
#include "tools/writer/run_lengths.h"

namespace korva::writer {
namespace {

struct Canvas {
    uint32_t width, height;
    std::vector<uint8_t> pixels;

    Canvas(uint32_t w, uint32_t h, uint8_t fill = 0) : width(w), height(h), pixels(w * h, fill) {}
    // Drawing stops at the canvas edge, so a rectangle may overhang it.
    void rect(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t c) {
        for (uint32_t j = y; j < y + h && j < height; ++j)
            for (uint32_t i = x; i < x + w && i < width; ++i) pixels[j * width + i] = c;
    }
};

TEST(PictureRuns, BlocksTakeTheCheapestTypeThatHoldsThem) {
    // 16 x 4 pixels is one row of four blocks; block n covers columns 4n to 4n + 3.
    Canvas c(16, 4, 7);    // block 0: solid 7
    c.rect(4, 0, 4, 4, 9); // block 1: 9 and 5
    // Pixels (5,1) and (6,1) are row 1, columns 1 and 2 of block 1, so pattern bits 5 and 6 (bit k
    // is row k / 4, column k % 4) are the cleared ones; set bits mark the larger colour 9.
    c.rect(5, 1, 2, 1, 5);
    c.rect(8, 0, 1, 4, 1); // block 2: 1, 2 and 7
    c.rect(9, 0, 1, 1, 2);
    std::vector<writer::Run> runs = PictureRuns(16, 4, c.pixels, {});
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].type, Solid);
    EXPECT_EQ(runs[0].colour, 7);
    EXPECT_EQ(runs[1].type, Mono);
    ASSERT_EQ(runs[1].blocks.size(), 1u);
    EXPECT_EQ(runs[1].blocks[0].pair, 0x0905) << "low byte is the smaller colour";
    EXPECT_EQ(runs[1].blocks[0].pattern, 0xFFFF ^ (0b0110 << 4));
    EXPECT_EQ(runs[2].type, Full);
    ASSERT_EQ(runs[2].blocks.size(), 1u);
    // Row 0 of block 2 reads 1, 2, 7, 7: b[0] holds columns 0 and 1, low byte first, and a[0]
    // columns 2 and 3.
    EXPECT_EQ(runs[2].blocks[0].b[0], 0x0201);
    EXPECT_EQ(runs[2].blocks[0].a[0], 0x0707);
    EXPECT_EQ(runs[3].type, Solid);
    EXPECT_EQ(runs[3].colour, 7);
    // Code 0 covers one block, so each of the four blocks is a run of its own.
    for (const writer::Run& r : runs) EXPECT_EQ(r.code, 0);

    // Against itself every block is skipped: one run, one code.
    std::vector<writer::Run> same = PictureRuns(16, 4, c.pixels, c.pixels);
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0].type, Skip);
    // Code 3 covers four blocks, the whole picture.
    EXPECT_EQ(same[0].code, 3);
}

TEST(PictureRuns, LongRunsAreCutAndTheLastOneMayReachPastTheEnd) {
    // 320 x 200 is 4000 blocks: one solid colour, then the bottom row changed.
    Canvas a(320, 200, 3), b = a;
    // Rows 196-199 are the bottom block row of 80 blocks; the 3920 blocks above are cut as 2048 +
    // 1024 + 512 + 256 + 59 + 21, and the last 80 end the frame and so take one 128 code.
    b.rect(0, 196, 320, 4, 4);
    struct Case {
        const char* name;
        const Canvas* previous;
        const Canvas* picture;
        std::vector<std::pair<BlockType, uint32_t>> runs; // type, blocks covered
    };
    const Case cases[] = {
        {"one colour", nullptr, &a, {{Solid, 2048}, {Solid, 2048}}},
        {"two colours",
         nullptr,
         &b,
         {{Solid, 2048},
          {Solid, 1024},
          {Solid, 512},
          {Solid, 256},
          {Solid, 59},
          {Solid, 21},
          {Solid, 128}}},
        {"bottom row changed",
         &a,
         &b,
         {{Skip, 2048},
          {Skip, 1024},
          {Skip, 512},
          {Skip, 256},
          {Skip, 59},
          {Skip, 21},
          {Solid, 128}}},
    };
    for (const Case& c : cases) {
        std::vector<writer::Run> runs = PictureRuns(
            320, 200, c.picture->pixels,
            c.previous ? std::span<const uint8_t>(c.previous->pixels) : std::span<const uint8_t>());
        std::vector<std::pair<BlockType, uint32_t>> got;
        for (const writer::Run& r : runs) got.emplace_back(r.type, RunLength(r.code));
        EXPECT_EQ(got, c.runs) << c.name;
    }
}

// Frames that use every block type, moving content, and palette changes.
std::vector<Picture> Scene(uint32_t w, uint32_t h, int frames) {
    std::vector<Picture> out;
    uint32_t seed = 1;
    for (int f = 0; f < frames; ++f) {
        Canvas c(w, h, 10);
        c.rect(0, 0, w / 2, h / 3, 20);                    // solid areas
        c.rect(static_cast<uint32_t>(f * 3), 5, 9, 7, 30); // a moving box: mono edges
        for (uint32_t y = h / 2; y < h; ++y)               // noise that changes a little
            for (uint32_t x = 0; x < w / 3; ++x) {
                // A linear congruential step; seed >> 29 is zero for about one value in eight, so
                // after frame 0 roughly an eighth of the noise pixels change and the rest copy the
                // previous frame.
                seed = seed * 1664525u + 1013904223u;
                if (f == 0 || seed >> 29 == 0)
                    c.pixels[y * w + x] = static_cast<uint8_t>(seed >> 24);
                else
                    c.pixels[y * w + x] = out.back().pixels[y * w + x];
            }
        Picture p;
        p.pixels = c.pixels;
        for (int i = 0; i < 768; ++i)
            p.palette6[i] = static_cast<uint8_t>((i * 7 + (i < 96 ? f : 0)) % 64);
        out.push_back(p);
    }
    return out;
}

std::array<uint8_t, 768> Scaled(const std::array<uint8_t, 768>& p6) {
    std::array<uint8_t, 768> p{};
    // Stretches a 0-63 value to 0-255: 63 becomes 252 + 3 = 255 and 30 becomes 120 + 1 = 121.
    for (int i = 0; i < 768; ++i) p[i] = static_cast<uint8_t>(p6[i] * 4 + p6[i] / 16);
    return p;
}

// The pixels a decoder writes: whole blocks only.
std::vector<uint8_t> WholeBlocks(const std::vector<uint8_t>& pixels, uint32_t w, uint32_t h) {
    // Pixels outside whole blocks are expected as 0; for 66 x 50 only x < 64 and y < 48 are kept.
    std::vector<uint8_t> out(pixels.size(), 0);
    for (uint32_t y = 0; y < h / 4 * 4; ++y)
        for (uint32_t x = 0; x < w / 4 * 4; ++x) out[y * w + x] = pixels[y * w + x];
    return out;
}

TEST(EncodePictures, DecodesBackToThePicturesPalettesAndSound) {
    struct Case {
        const char* name;
        uint32_t width, height;
        bool ring, cells;
    };
    const Case cases[] = {
        {"plain", 64, 48, false, false},
        {"cells and ring frame", 64, 48, true, true},
        {"width and height not multiples of 4", 66, 50, true, true},
    };
    for (const Case& c : cases) {
        std::vector<Picture> pictures = Scene(c.width, c.height, 6);
        EncodeOptions o;
        o.ringFrame = c.ring;
        o.useCells = c.cells;
        o.audioFormat[0] = 11025 | kAudioExists;
        o.audioFormat[2] = 8000 | kAudioExists | kAudioCompressed | kAudioStereo;
        o.audio.resize(pictures.size());
        for (size_t i = 0; i < pictures.size(); ++i) {
            // Track 0 has audio in every frame, 735 + i bytes of the value i; track 2 only in odd
            // frames.
            o.audio[i][0].assign(735 + i, static_cast<uint8_t>(i));
            if (i % 2) o.audio[i][2].assign(2 * (100 + i), static_cast<uint8_t>(i * 3));
        }

        Video v = EncodePictures(c.width, c.height, pictures, o);
        testing::DecodedVideo d = testing::ReadVideo(WriteVideo(v));
        // A ring frame is stored after the others and decodes as frame 0 again, hence the i % size
        // lookups, while the header's frame count leaves it out.
        const size_t stored = pictures.size() + (c.ring ? 1 : 0);
        ASSERT_EQ(d.decoded.size(), stored) << c.name;
        EXPECT_EQ(d.frames, pictures.size()) << c.name;
        for (size_t i = 0; i < stored; ++i) {
            const Picture& want = pictures[i % pictures.size()];
            const testing::DecodedFrame& got = d.decoded[i];
            EXPECT_EQ(got.picture, WholeBlocks(want.pixels, c.width, c.height))
                << c.name << ", frame " << i;
            EXPECT_EQ(got.palette, Scaled(want.palette6)) << c.name << ", frame " << i;
            EXPECT_EQ(got.audio[0], o.audio[i % pictures.size()][0]) << c.name << ", frame " << i;
            EXPECT_EQ(got.audio[2].has_value(), i % pictures.size() % 2 == 1) << c.name;
            if (got.audio[2]) {
                EXPECT_EQ(*got.audio[2], o.audio[i % pictures.size()][2]) << c.name;
            }
        }
        EXPECT_TRUE(d.decoded[0].hasPalette) << "frame 0 always carries its palette";
    }
}

TEST(EncodePictures, UnchangedPaletteSendsNoChunk) {
    std::vector<Picture> pictures = Scene(16, 16, 3);
    pictures[2].palette6 = pictures[1].palette6;
    VideoLayout layout;
    WriteVideo(EncodePictures(16, 16, pictures, {}), &layout);
    // Type bit 0x01 marks a palette chunk; frame 2 reuses frame 1's palette and so carries none.
    EXPECT_EQ(layout.frameTypes, (std::vector<uint8_t>{1, 1, 0}));
}

TEST(EncodePictures, LowerQualityAndMorePassesGiveSmallerFiles) {
    std::vector<Picture> pictures = Scene(64, 48, 8);
    // Shades that differ by one step, so that lossy coding has something to merge.
    for (Picture& p : pictures)
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c) p.palette6[3 * i + c] = uint8_t(i / 4);
    auto size = [&](int quality, unsigned passes) {
        EncodeOptions o;
        o.quality = quality;
        o.passes = passes;
        return WriteVideo(EncodePictures(64, 48, pictures, o)).size();
    };
    // More passes may leave the size unchanged but must not grow it, while quality 50 must be
    // strictly smaller.
    EXPECT_LE(size(100, 2), size(100, 1));
    EXPECT_LT(size(50, 2), size(100, 2));
}

TEST(EncodePictures, PicturesOfTheWrongSizeAreRefused) {
    std::vector<Picture> pictures(1);
    pictures[0].pixels.resize(15);
    EXPECT_THROW(EncodePictures(4, 4, pictures, {}), std::invalid_argument);
    // Fifteen pixels are one short of 4 x 4, and an empty list has no frame at all.
    EXPECT_THROW(EncodePictures(4, 4, {}, {}), std::invalid_argument);
    pictures[0].pixels.resize(3 * 8);
    // Width 3 is narrower than one block, so the picture holds no whole block.
    EXPECT_THROW(EncodePictures(3, 8, pictures, {}), std::invalid_argument) << "no whole block";
}

} // namespace
} // namespace korva::writer
