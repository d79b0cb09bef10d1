// Copies between display buffers keep the picture upright whatever the row orders.
#include <gtest/gtest.h>

#include <random>

#include "blit/korva_blit.h"

namespace korva::test {
namespace {

struct Picture {
    KorvaDisplayBuffer b{};
    std::vector<uint8_t> memory;

    Picture(uint32_t width, uint32_t height, bool bottomUp, uint32_t seed) {
        // The pitch rounds the width up to a multiple of 8, so widths 19, 20 and 23 all get 24.
        // Values 0 to 2 make the key 1 common.
        b.Width = width, b.Height = height, b.Pitch = (width + 7) & ~7u, b.BottomUp = bottomUp;
        memory.resize(size_t(b.Pitch) * height);
        std::mt19937 rng(seed);
        for (auto& v : memory) v = uint8_t(rng() % 3);
        b.Pixels = memory.data();
    }
    // Picture row 0 is the top row whatever the order in memory.
    uint8_t& at(uint32_t x, uint32_t y) {
        // In a bottom-up picture, picture row y is memory row Height - 1 - y.
        return memory[size_t(b.BottomUp ? b.Height - 1 - y : y) * b.Pitch + x];
    }
};

enum Op { kCopy, kTrans, kMask, kMerge };

// The key is always 1. Only Mask and Merge receive the third buffer.
uint32_t Copy(Op op, Picture& dest, uint32_t dx, uint32_t dy, Picture& src, uint32_t sx,
              uint32_t sy, uint32_t w, uint32_t h, Picture* third) {
    const KorvaDisplayBuffer* t = third ? &third->b : nullptr;
    switch (op) {
    case kCopy:
        return KorvaBufferToBuffer(&dest.b, dx, dy, &src.b, sx, sy, w, h);
    case kTrans:
        return KorvaBufferToBufferTrans(&dest.b, dx, dy, &src.b, sx, sy, w, h, 1);
    case kMask:
        return KorvaBufferToBufferMask(&dest.b, dx, dy, &src.b, sx, sy, w, h, 1, t);
    case kMerge:
        return KorvaBufferToBufferMerge(&dest.b, dx, dy, &src.b, sx, sy, w, h, 1, t);
    }
    return 0;
}

TEST(BufferToBuffer, EveryRowOrderKeepsThePictureUpright) {
    uint32_t seed = 1;
    for (Op op : {kCopy, kTrans, kMask, kMerge}) {
        for (bool destUp : {false, true}) {
            for (bool srcUp : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << "operation " << op << (destUp ? " to bottom-up" : " to top-down")
                             << (srcUp ? " from bottom-up" : " from top-down"));
                // An increasing seed gives each picture different content. The third buffer has
                // the source's size and row order.
                Picture dest(23, 9, destUp, seed++), src(19, 11, srcUp, seed++),
                    third(19, 11, srcUp, seed++);
                Picture expected = dest;
                // The rectangle covers destination x 3 to 19 and y 2 to 7 of 23 x 9, and source x
                // 1 to 17 and y 4 to 9 of 19 x 11.
                const uint32_t dx = 3, dy = 2, sx = 1, sy = 4, w = 17, h = 6;
                for (uint32_t j = 0; j < h; ++j) {
                    for (uint32_t i = 0; i < w; ++i) {
                        const uint8_t s = src.at(sx + i, sy + j), t = third.at(sx + i, sy + j);
                        uint8_t& d = expected.at(dx + i, dy + j);
                        // Trans skips source pixels equal to the key, and Mask skips where the
                        // third buffer holds the key. Merge takes the third buffer's pixel where
                        // the source is the key.
                        if (op == kCopy || (op == kTrans && s != 1) || (op == kMask && t != 1))
                            d = s;
                        if (op == kMerge) d = s == 1 ? t : s;
                    }
                }
                ASSERT_EQ(Copy(op, dest, dx, dy, src, sx, sy, w, h, &third), 1u);
                EXPECT_EQ(dest.memory, expected.memory);
            }
        }
    }
}

TEST(BufferToBuffer, RefusesWhatDoesNotFit) {
    Picture dest(16, 8, false, 1), src(16, 8, true, 2);
    // src is bottom-up with pitch 16. otherOrder is top-down, otherPitch's width of 20 gives pitch
    // 24, and shorter has only 4 rows.
    Picture otherOrder(16, 8, false, 4), otherPitch(20, 8, true, 5), shorter(16, 4, true, 6);
    const auto before = dest.memory;
    struct Case {
        const char* name;
        Op op;
        uint32_t dx, dy, sx, sy, w, h;
        Picture* third;
    } cases[] = {
        {"zero width", kCopy, 0, 0, 0, 0, 0, 4, nullptr},
        {"past the destination's right edge", kCopy, 10, 0, 0, 0, 8, 4, nullptr},
        {"past the destination's bottom", kCopy, 0, 5, 0, 0, 8, 4, nullptr},
        {"past the source's right edge", kTrans, 0, 0, 9, 0, 8, 4, nullptr},
        {"past the source's bottom", kCopy, 0, 0, 0, 6, 8, 4, nullptr},
        {"huge position", kCopy, 0xFFFFFFFFu, 0, 0, 0, 8, 4, nullptr},
        {"mask missing", kMask, 0, 0, 0, 0, 8, 4, nullptr},
        {"mask in another row order", kMask, 0, 0, 0, 0, 8, 4, &otherOrder},
        {"background with another pitch", kMerge, 0, 0, 0, 0, 8, 4, &otherPitch},
        {"background without the source's rows", kMerge, 0, 0, 0, 0, 8, 8, &shorter},
    };
    // Examples: dx 10 + w 8 = 18 passes 16 columns, and dy 5 + h 4 = 9 passes 8 rows. 0xFFFFFFFF
    // plus 8 no longer fits in 32 bits.
    for (const auto& c : cases)
        EXPECT_EQ(Copy(c.op, dest, c.dx, c.dy, src, c.sx, c.sy, c.w, c.h, c.third), 0u) << c.name;
    EXPECT_EQ(KorvaBufferToBuffer(nullptr, 0, 0, &src.b, 0, 0, 4, 4), 0u);
    EXPECT_EQ(KorvaBufferToBuffer(&dest.b, 0, 0, nullptr, 0, 0, 4, 4), 0u);
    // This source is valid in every way except its null pixel pointer.
    src.b.Pixels = nullptr;
    EXPECT_EQ(KorvaBufferToBuffer(&dest.b, 0, 0, &src.b, 0, 0, 4, 4), 0u);
    // No refused call may have written to the destination.
    EXPECT_EQ(dest.memory, before);
}

} // namespace
} // namespace korva::test
