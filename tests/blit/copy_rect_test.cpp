// The copy cores, plain and SIMD, against a per-pixel model; source skips may be negative.
#include <gtest/gtest.h>

#include <random>

#include "blit/copy_rect.h"
#include "tests/blit/simd_modes.h"

namespace korva::test {
namespace {

// Selects which of the four copy routines a round calls and which rule the per-pixel model
// applies; its number also appears in the failure message.
enum Core { kCopy, kTrans, kMask, kMerge };

// PlainAndSimd runs each test once with SIMD off and once with it on. A run is skipped when
// KorvaUseMMX does not return the requested mode, and TearDown turns SIMD back on afterwards.
class CopyRect : public PlainAndSimd {};

TEST_P(CopyRect, EveryCoreMatchesTheModel) {
    // Each mode gets its own fixed seed, so the two runs draw different rectangles and a failing
    // round can still be repeated.
    std::mt19937 rng(GetParam() ? 21 : 22);
    for (Core core : {kCopy, kTrans, kMask, kMerge}) {
        for (int round = 0; round < 60; ++round) {
            // Widths around the 8- and 16-pixel steps of the SIMD loops.
            const uint32_t w = 1 + rng() % 40, h = 1 + rng() % 5;
            // Both pitches exceed the width by 0 to 4 bytes. The gap bytes at each row end keep
            // their random values in the model, so any write past the width fails the comparison.
            const uint32_t dp = w + rng() % 5, sp = w + rng() % 5;
            const bool upwards = rng() % 2; // source read from its last row up
            // The destination holds 7 bytes beyond its last row that the model never touches, so a
            // write past the rectangle also shows as a mismatch.
            std::vector<uint8_t> src(sp * h), third(sp * h), dest(dp * h + 7);
            // Source and third values range over 0..2 while the key is 1, so about a third of the
            // pixels take each key branch.
            for (auto& v : src) v = uint8_t(rng() % 3);
            for (auto& v : third) v = uint8_t(rng() % 3);
            for (auto& v : dest) v = uint8_t(rng());
            const uint8_t key = 1;
            std::vector<uint8_t> expected = dest;
            for (uint32_t j = 0; j < h; ++j) {
                // The model reads source row h-1-j into destination row j when the source runs
                // upwards; the third buffer follows the same rows.
                const uint32_t row = upwards ? h - 1 - j : j;
                for (uint32_t i = 0; i < w; ++i) {
                    const uint8_t s = src[row * sp + i], t = third[row * sp + i];
                    uint8_t& d = expected[j * dp + i];
                    switch (core) {
                    case kCopy:
                        d = s;
                        break;
                    case kTrans:
                        d = s == key ? d : s;
                        break;
                    case kMask:
                        // Mask: the third buffer's pixel, not the source's, decides whether the
                        // destination is kept.
                        d = t == key ? d : s;
                        break;
                    case kMerge:
                        // Merge: a source pixel equal to the key is replaced by the third buffer's
                        // pixel instead of being skipped.
                        d = s == key ? t : s;
                        break;
                    }
                }
            }
            const ptrdiff_t destSkip = ptrdiff_t(dp) - w;
            // The routines add a skip after each row of w bytes. Upwards, for example with sp 10,
            // w 6 and h 3: reading starts at 20, ends the row at 26, and 26 - 16 = 10 is the row
            // above.
            const ptrdiff_t srcSkip = upwards ? -ptrdiff_t(sp + w) : ptrdiff_t(sp - w);
            const size_t first = upwards ? (h - 1) * sp : 0;
            switch (core) {
            case kCopy:
                CopyRect8(dest.data(), destSkip, &src[first], srcSkip, w, h);
                break;
            case kTrans:
                CopyRect8Trans(dest.data(), destSkip, &src[first], srcSkip, w, h, key);
                break;
            case kMask:
                // The third pointer starts at the same offset and no separate skip is passed, so
                // the model expects it to advance with the source's skip.
                CopyRect8Mask(dest.data(), destSkip, &src[first], srcSkip, w, h, key,
                              &third[first]);
                break;
            case kMerge:
                CopyRect8Merge(dest.data(), destSkip, &src[first], srcSkip, w, h, key,
                               &third[first]);
                break;
            }
            ASSERT_EQ(dest, expected)
                << "core " << core << ", " << w << "x" << h << (upwards ? " upwards" : "");
        }
    }
}

TEST_P(CopyRect, MaskKeepsDestinationWhereMaskHoldsTheKey) {
    // The width of 20 puts mask position 17 past the first 16 pixels, so a key both inside and
    // beyond that step is checked.
    std::vector<uint8_t> dest(20, 0xEE), src(20), mask(20, 0);
    for (uint32_t i = 0; i < 20; ++i) src[i] = uint8_t(i);
    mask[3] = mask[17] = 7;
    CopyRect8Mask(dest.data(), 0, src.data(), 0, 20, 1, 7, mask.data());
    // Positions whose mask equals the key 7 keep 0xEE; every other byte becomes its index.
    for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(dest[i], i == 3 || i == 17 ? 0xEE : i);
}

TEST_P(CopyRect, NullPointersAndEmptyRectanglesWriteNothing) {
    // Each call has a null destination, source or third pointer, or a zero width or height; the
    // destination must keep all its 0xEE bytes.
    std::vector<uint8_t> dest(16, 0xEE), src(16, 1);
    CopyRect8(nullptr, 0, src.data(), 0, 4, 4);
    CopyRect8(dest.data(), 0, nullptr, 0, 4, 4);
    CopyRect8Trans(dest.data(), 0, src.data(), 0, 0, 4, 0);
    CopyRect8Mask(dest.data(), 0, src.data(), 0, 4, 4, 0, nullptr);
    CopyRect8Merge(dest.data(), 0, src.data(), 0, 4, 4, 0, nullptr);
    CopyRect8Merge(dest.data(), 0, src.data(), 0, 4, 0, 0, src.data());
    EXPECT_EQ(dest, std::vector<uint8_t>(16, 0xEE));
}

// Bool() yields false and true; SimdName turns them into the test-name suffixes Plain and Simd.
INSTANTIATE_TEST_SUITE_P(Routines, CopyRect, ::testing::Bool(), SimdName);

} // namespace
} // namespace korva::test
