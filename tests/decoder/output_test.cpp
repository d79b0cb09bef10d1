// Changed rectangles after a decoded frame.
#include <gtest/gtest.h>

#include <random>

#include "tests/support/clip.h"

namespace korva::test {
namespace {

// Defaulted == and the printer below let whole vectors of rectangles be compared and shown in
// gtest failures.
struct Rect {
    uint32_t x, y, w, h;
    bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Rect& r) {
    return o << "(" << r.x << "," << r.y << " " << r.w << "x" << r.h << ")";
}

// Drains the decoder's rectangle list. Each nonzero return leaves one rectangle in the Dirty
// fields, so a second call after draining returns nothing.
std::vector<Rect> Rects(Korva* k, uint32_t mode) {
    std::vector<Rect> all;
    while (KorvaNextDirtyRect(k, mode))
        all.push_back({k->DirtyX, k->DirtyY, k->DirtyWidth, k->DirtyHeight});
    return all;
}

// One frame where the listed blocks are written (solid, colour 1) and the others skipped.
std::vector<writer::Run> Written(uint32_t totalBlocks, const std::vector<uint32_t>& blocks) {
    std::vector<writer::Run> runs;
    uint32_t at = 0;
    // Blocks must be ascending, unique and below totalBlocks, or b - at and totalBlocks - at wrap
    // around. For example, 10 blocks with {2, 5} give skip 2, solid, skip 2, solid, skip 4.
    for (uint32_t b : blocks) {
        auto skip = RunsOf(writer::Skip, b - at);
        runs.insert(runs.end(), skip.begin(), skip.end());
        runs.push_back({writer::Solid, 0, 1, {}});
        at = b + 1;
    }
    auto rest = RunsOf(writer::Skip, totalBlocks - at);
    runs.insert(runs.end(), rest.begin(), rest.end());
    return runs;
}

struct Placed {
    uint32_t x = 0, y = 0, pitch, height;
    std::vector<uint8_t> buffer;
};

Placed PlaceOutput(Clip& c, uint32_t x, uint32_t y) {
    // The buffer is 8 columns and 4 rows larger than the frame at (x, y), so nothing written past
    // the frame is hidden by the buffer's edge.
    Placed p{x, y, c.k->Width + x + 8, c.k->Height + y + 4, {}};
    p.buffer.resize(size_t(p.pitch) * p.height);
    EXPECT_TRUE(KorvaSetOutput(c.k, x, y, p.pitch, p.height, p.buffer.data(), 0));
    return p;
}

TEST(DirtyRects, ExamplesOfMergingAndAlignment) {
    struct Case {
        const char* name;
        uint32_t width, height, headerFlags, x, y, mode;
        std::vector<uint32_t> blocks;
        std::vector<Rect> expect;
    } cases[] = {
        {"one block", 320, 200, 0, 16, 8, 0, {0}, {{16, 8, 64, 4}}},
        {"one block interlaced", 320, 100, writer::kInterlaced, 0, 0, 0, {0}, {{0, 0, 64, 8}}},
        {"two strips stacked", 320, 200, 0, 0, 0, 0, {0, 80}, {{0, 0, 64, 8}}},
        {"far apart, mode 0", 320, 200, 0, 0, 0, 0, {0, 3999}, {{0, 0, 64, 4}, {256, 196, 64, 4}}},
        {"far apart, mode 1", 320, 200, 0, 0, 0, 1, {0, 3999}, {{0, 0, 320, 200}}},
        // Left edge moved down to a multiple of 8 of the buffer, width rounded up to 8.
        {"aligned left edge", 320, 200, 0, 3, 0, 0, {16}, {{64, 0, 72, 4}}},
        {"two strips side by side", 320, 200, 0, 0, 0, 0, {0, 16}, {{0, 0, 128, 4}}},
        // 82 blocks a row: the group of blocks 80..95 covers 2 blocks of row 0 and 14 of row 1.
        {"group across the row end", 328, 96, 0, 0, 0, 0, {81}, {{320, 0, 8, 4}, {0, 4, 56, 4}}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        writer::Video v =
            VideoOf(t.width, t.height, {Written(t.width / 4 * (t.height / 4), t.blocks)});
        v.headerFlags = t.headerFlags;
        Clip c(v);
        ASSERT_NE(c.k, nullptr);
        Placed p = PlaceOutput(c, t.x, t.y);
        KorvaDecodeFrame(c.k);
        EXPECT_EQ(Rects(c.k, t.mode), t.expect);
        // Rectangles are handed out only once per decoded frame.
        EXPECT_TRUE(Rects(c.k, t.mode).empty());
    }
}

TEST(DirtyRects, PaletteOnlyFrameGivesOneEmptyRectangle) {
    // 64x64 is 256 blocks, all skipped. Only the palette changes, which gives one zero-size
    // rectangle and then none.
    writer::Video v = VideoOf(64, 64, {RunsOf(writer::Skip, 256)});
    v.frames[0].palette = std::vector<uint8_t>{0x01, 0x02, 0x03, 0xFF, 0xFE};
    Clip c(v);
    c.Output();
    KorvaDecodeFrame(c.k);
    EXPECT_EQ(Rects(c.k, 0), (std::vector<Rect>{{0, 0, 0, 0}}));
    EXPECT_EQ(Rects(c.k, 0), std::vector<Rect>{});
}

TEST(DirtyRects, ModeTwoGivesNothing) {
    Clip c(VideoOf(64, 64, {RunsOf(writer::Solid, 256, 4)}));
    c.Output();
    KorvaDecodeFrame(c.k);
    // Mode 2 returns no rectangles even though every block was written.
    EXPECT_TRUE(Rects(c.k, 2).empty());
}

// Whatever the frame, every written block lies inside a returned rectangle, and every
// rectangle lies inside the frame's place in the buffer.
TEST(DirtyRects, RectanglesCoverEveryWrittenBlock) {
    struct Shape {
        uint32_t width, height, flags;
    } shapes[] = {{320, 200, 0},
                  {328, 96, 0},
                  {36, 40, 0},
                  {64, 32, writer::kDoubled},
                  {100, 60, writer::kInterlaced}};
    std::mt19937 rng(5);
    for (const auto& s : shapes) {
        for (uint32_t mode : {0u, 1u}) {
            for (int trial = 0; trial < 20; ++trial) {
                const uint32_t bpr = s.width / 4, total = bpr * (s.height / 4);
                std::vector<uint32_t> blocks;
                // Between 1% and 40% of blocks are written per trial.
                const uint32_t density = 1 + rng() % 40;
                for (uint32_t b = 0; b < total; ++b)
                    if (rng() % 100 < density) blocks.push_back(b);
                writer::Video v = VideoOf(s.width, s.height, {Written(total, blocks)});
                v.headerFlags = s.flags;
                // Doubled output is not written yet: show doubled files interlaced.
                Clip c(v, s.flags == writer::kDoubled ? KORVA_OPEN_INTERLACED : 0);
                ASSERT_NE(c.k, nullptr);
                // The output is placed at the odd offset (5, 3), so the edge alignment cannot
                // simply round a rectangle outside the frame.
                Placed p = PlaceOutput(c, 5, 3);
                KorvaDecodeFrame(c.k);
                const auto rects = Rects(c.k, mode);
                // rowScale is 2 when the output has twice the picture's rows. For example, a
                // 100x60 interlaced file gives Height 120.
                const uint32_t rowScale = c.k->Height / s.height;
                for (const auto& r : rects) {
                    EXPECT_GE(r.x, p.x);
                    EXPECT_GE(r.y, p.y);
                    EXPECT_LE(r.x + r.w, p.x + c.k->Width);
                    EXPECT_LE(r.y + r.h, p.y + c.k->Height);
                }
                for (uint32_t b : blocks) {
                    // Block b's top-left in the buffer: column b % bpr * 4 and row b / bpr * 4 *
                    // rowScale, plus the placement. The whole 4 by 4 * rowScale area must fit in a
                    // single rectangle.
                    const uint32_t x = p.x + b % bpr * 4, y = p.y + b / bpr * 4 * rowScale;
                    bool covered = false;
                    for (const auto& r : rects)
                        covered |= x >= r.x && x + 4 <= r.x + r.w && y >= r.y &&
                                   y + 4 * rowScale <= r.y + r.h;
                    ASSERT_TRUE(covered)
                        << s.width << "x" << s.height << " mode " << mode << " block " << b;
                }
            }
        }
    }
}

} // namespace
} // namespace korva::test
