// Decoded frames in every output layout (8 or 16 bits; plain, interlaced or doubled rows;
// top-down or bottom-up), against the plain 8-bit decode of the same video.
#include <gtest/gtest.h>

#include <random>

#include "tests/blit/models.h"
#include "tests/support/clip.h"
#include "tools/writer/palette_commands.h"

namespace korva::test {
namespace {

// A 24 x 12 frame holds 6 x 3 blocks of 4 x 4 pixels.
constexpr uint32_t kWidth = 24, kHeight = 12; // 6 x 3 blocks
constexpr uint32_t kBlocks = (kWidth / 4) * (kHeight / 4);

// written records, per frame and per block, whether the frame drew that block, so the test knows
// which blocks must keep their earlier bytes.
struct Frames {
    writer::Video video;
    std::vector<std::vector<bool>> written; // per frame, per block
};

// Every component is below 64.
writer::Palette6 RandomPalette6(std::mt19937& rng) {
    writer::Palette6 p;
    for (auto& v : p) v = uint8_t(rng() % 64);
    return p;
}

// Random runs of every type, some crossing block rows; every frame brings a new palette.
Frames RandomFrames(uint32_t seed) {
    std::mt19937 rng(seed);
    Frames f;
    f.video.width = kWidth;
    f.video.height = kHeight;
    // Each frame's palette commands are built from the previous frame's palette to its own.
    writer::Palette6 previous{};
    for (int frame = 0; frame < 4; ++frame) {
        writer::Frame out;
        const writer::Palette6 palette = RandomPalette6(rng);
        out.palette = writer::PaletteCommands(previous, palette);
        previous = palette;
        std::vector<bool> written;
        while (written.size() < kBlocks) {
            // A run is 1 to 8 blocks long, cut to the blocks still left, so each frame's runs
            // cover exactly kBlocks blocks.
            const uint32_t n =
                std::min<uint32_t>(1 + rng() % 8, kBlocks - uint32_t(written.size()));
            const auto type = writer::BlockType(rng() % 4);
            // The run stores its length as n - 1. Only Mono and Full runs carry per-block data,
            // and the other types get none.
            writer::Run run{type, uint8_t(n - 1), uint8_t(rng()), {}};
            if (type == writer::Mono || type == writer::Full) {
                run.blocks.resize(n);
                for (auto& b : run.blocks) {
                    b.pair = uint16_t(rng()), b.pattern = uint16_t(rng());
                    for (int r = 0; r < 4; ++r) b.a[r] = uint16_t(rng()), b.b[r] = uint16_t(rng());
                }
            }
            out.runs.push_back(run);
            // A Skip run leaves its blocks undrawn, and every other type draws them.
            written.insert(written.end(), n, type != writer::Skip);
        }
        f.video.frames.push_back(out);
        f.written.push_back(written);
    }
    return f;
}

struct Reference {
    std::vector<std::vector<uint8_t>> pictures; // plain 8-bit decode after each frame
    std::vector<Palette> palettes;
};

// The reference is the plain-height 8-bit decode. After each frame it keeps the picture and the
// 768-byte palette, both taken before the next frame is advanced to.
Reference PlainDecode(const writer::Video& v) {
    Reference r;
    Clip c(v, KORVA_OPEN_PLAIN_HEIGHT);
    c.Output();
    for (uint32_t f = 0; f < c.k->Frames; ++f) {
        KorvaDecodeFrame(c.k);
        r.pictures.push_back(c.picture);
        Palette p;
        std::copy(c.k->Palette, c.k->Palette + 768, p.begin());
        r.palettes.push_back(p);
        KorvaAdvanceFrame(c.k);
    }
    return r;
}

struct Layout {
    uint32_t heightMode; // open flags
    uint32_t format;     // KorvaSetOutput format
    uint32_t x, y;
};

std::string Describe(const Layout& l) {
    std::ostringstream s;
    // The top two format bits name the pixel format: 2 is 5-5-5, 3 is 5-6-5, and anything else is
    // 8-bit.
    s << (l.format >> 30 == 2   ? "5-5-5"
          : l.format >> 30 == 3 ? "5-6-5"
                                : "8-bit")
      << (l.heightMode == KORVA_OPEN_DOUBLED      ? " doubled"
          : l.heightMode == KORVA_OPEN_INTERLACED ? " interlaced"
                                                  : " plain")
      << (l.format & KORVA_OUTPUT_BOTTOM_UP ? " bottom-up" : " top-down") << " at " << l.x << ","
      << l.y;
    return s.str();
}

TEST(DecodedLayouts, EveryLayoutMatchesThePlainDecode) {
    const Frames frames = RandomFrames(4);
    const Reference ref = PlainDecode(frames.video);
    std::vector<Layout> layouts;
    // 3 height modes x 3 formats x 2 row orders x 2 positions make 36 layouts.
    for (uint32_t mode : {KORVA_OPEN_PLAIN_HEIGHT, KORVA_OPEN_INTERLACED, KORVA_OPEN_DOUBLED})
        for (uint32_t format : {0u, 0x80000000u, 0xC0000000u})
            for (uint32_t order : {0u, uint32_t(KORVA_OUTPUT_BOTTOM_UP)})
                for (auto [x, y] : {std::pair{0u, 0u}, std::pair{3u, 2u}})
                    layouts.push_back({mode, format | order, x, y});

    for (const Layout& l : layouts) {
        SCOPED_TRACE(Describe(l));
        Clip c(frames.video, l.heightMode);
        ASSERT_NE(c.k, nullptr);
        const bool wide = l.format & 0xC0000000, bottomUp = l.format & KORVA_OUTPUT_BOTTOM_UP;
        const uint32_t bpp = wide ? 2 : 1;
        // Each row has 3 spare bytes and the buffer has 2 spare rows, so writes past the frame
        // change bytes that must stay 0xA5.
        const uint32_t pitch = (l.x + kWidth) * bpp + 3, rows = l.y + c.k->Height + 2;
        std::vector<uint8_t> buffer(size_t(pitch) * rows, 0xA5);
        // The expected buffer persists across frames, so bytes of skipped blocks keep whatever an
        // earlier frame wrote.
        std::vector<uint8_t> expected = buffer;
        ASSERT_EQ(KorvaSetOutput(c.k, l.x, l.y, pitch, rows, buffer.data(), l.format), 1u);

        for (uint32_t f = 0; f < frames.written.size(); ++f) {
            KorvaDecodeFrame(c.k);
            const auto& picture = ref.pictures[f];
            const Palette& palette = ref.palettes[f];
            for (uint32_t block = 0; block < kBlocks; ++block) {
                if (!frames.written[f][block]) continue; // skipped: the buffer keeps its bytes
                // Blocks are numbered row by row, six to a row. Example: block 7 starts at pixel
                // (4, 4).
                const uint32_t bx = block % (kWidth / 4) * 4, by = block / (kWidth / 4) * 4;
                for (uint32_t r = by; r < by + 4; ++r) {
                    // Target rows of coded row r, counted from the frame's first row.
                    std::vector<uint32_t> targets = {r};
                    if (l.heightMode == KORVA_OPEN_INTERLACED) targets = {2 * r};
                    if (l.heightMode == KORVA_OPEN_DOUBLED) targets = {2 * r, 2 * r + 1};
                    for (uint32_t t : targets) {
                        // Bottom-up output counts rows from the last memory row. Example: with
                        // rows 16, y 2 and target 0, the row written is memory row 13.
                        const uint32_t row = bottomUp ? rows - l.y - 1 - t : l.y + t;
                        for (uint32_t col = bx; col < bx + 4; ++col) {
                            const uint8_t index = picture[r * kWidth + col];
                            uint8_t* p = &expected[size_t(row) * pitch + (l.x + col) * bpp];
                            if (!wide) {
                                *p = index;
                                continue;
                            }
                            // 16-bit pixels take that frame's palette colour and are stored low
                            // byte first.
                            const uint16_t v = (l.format >> 30) == 3
                                                   ? Model565(&palette[3 * index])
                                                   : Model555(&palette[3 * index]);
                            p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
                        }
                    }
                }
            }
            ASSERT_EQ(buffer, expected) << "frame " << f;
            KorvaAdvanceFrame(c.k);
        }
    }
}

TEST(DecodedLayouts, BottomUpAtRowZeroStartsInTheLastMemoryRow) {
    Clip c(VideoOf(4, 4, {{writer::Run{writer::Solid, 0, 9, {}}}}), KORVA_OPEN_DOUBLED);
    std::vector<uint8_t> buffer(4 * 10, 0);
    // Format 0 with only the bottom-up flag selects 8-bit output, with row 0 at the end of memory.
    ASSERT_EQ(KorvaSetOutput(c.k, 0, 0, 4, 10, buffer.data(), KORVA_OUTPUT_BOTTOM_UP), 1u);
    KorvaDecodeFrame(c.k);
    for (uint32_t row = 0; row < 10; ++row)
        EXPECT_EQ(buffer[row * 4], row >= 2 ? 9 : 0) << row; // the 8 last memory rows
}

TEST(DecodedLayouts, OutputMustHoldTheFrameInBytesAndRows) {
    // A 16 x 8 frame stored at half height: 16 x 16 when doubled or interlaced.
    struct Case {
        // Examples: 5-6-5 at x 2 needs (2 + 16) x 2 = 36 bytes, so 35 is refused. Doubled at y 3
        // needs 3 + 16 = 19 rows. Interlaced 5-5-5 at x 1 needs (1 + 16) x 2 = 34 bytes.
        uint32_t mode, format, x, y, pitch, rows, accepted;
    } cases[] = {
        {KORVA_OPEN_PLAIN_HEIGHT, 0x80000000, 0, 0, 32, 8, 1},
        {KORVA_OPEN_PLAIN_HEIGHT, 0x80000000, 0, 0, 31, 8, 0}, // the pitch counts bytes
        {KORVA_OPEN_PLAIN_HEIGHT, 0xC0000000, 2, 1, 36, 9, 1},
        {KORVA_OPEN_PLAIN_HEIGHT, 0xC0000000, 2, 1, 35, 9, 0},
        {KORVA_OPEN_DOUBLED, 0, 0, 0, 16, 16, 1},
        {KORVA_OPEN_DOUBLED, 0, 0, 0, 16, 15, 0},
        {KORVA_OPEN_DOUBLED, 0xC0000001, 0, 3, 32, 19, 1},
        {KORVA_OPEN_DOUBLED, 0xC0000001, 0, 3, 32, 18, 0},
        {KORVA_OPEN_INTERLACED, 0x80000000, 1, 0, 34, 16, 1},
        {KORVA_OPEN_INTERLACED, 0x80000000, 1, 0, 34, 15, 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << t.mode << " " << t.format << std::dec
                                          << " pitch " << t.pitch << " rows " << t.rows);
        Clip c(VideoOf(16, 8, {RunsOf(writer::Solid, 8, 1)}), t.mode);
        std::vector<uint8_t> buffer(size_t(t.pitch) * t.rows);
        EXPECT_EQ(KorvaSetOutput(c.k, t.x, t.y, t.pitch, t.rows, buffer.data(), t.format),
                  t.accepted);
        // Only accepted outputs are decoded into.
        if (t.accepted) KorvaDecodeFrame(c.k); // the sanitizers watch the writes
    }
}

} // namespace
} // namespace korva::test
