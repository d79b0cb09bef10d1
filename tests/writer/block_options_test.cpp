/*
 * Checks Tolerance::ForQuality and OptionsFor. For a block of palette indexes, and optionally the
 * previous screen, OptionsFor works out which encodings can show the block within the tolerance:
 * skip, solid and two-colour mono, plus a full block that is always offered. It also reports what
 * each encoding would put on screen. Greys makes the distance between indexes a colour distance,
 * so the cases control how far each block is from what an encoding can show.
 */
#include "tools/writer/block_options.h"

#include <gtest/gtest.h>

namespace korva::writer {
namespace {

// Index i shows grey level 2 x i: neighbouring indexes are near colours, far ones are not.
Rgb8Palette Greys() {
    Rgb8Palette p{};
    // All three components are equal, so colours that are far apart in index are also far apart in
    // value.
    for (int i = 0; i < 256; ++i) p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = uint8_t(i);
    return p;
}

BlockPixels Fill(uint8_t c) {
    BlockPixels b;
    b.fill(c);
    return b;
}

TEST(Tolerance, TopQualityIsLosslessAndLowerQualitiesAllowMore) {
    // Qualities of 100 and above are lossless, every quality below 100 is not, and the allowed
    // mean squared error never grows as quality rises.
    EXPECT_TRUE(Tolerance::ForQuality(100).lossless());
    EXPECT_TRUE(Tolerance::ForQuality(250).lossless());
    for (int q = 0; q < 100; ++q) {
        EXPECT_FALSE(Tolerance::ForQuality(q).lossless()) << q;
        EXPECT_GE(Tolerance::ForQuality(q).meanSquared, Tolerance::ForQuality(q + 1).meanSquared);
    }
}

TEST(OptionsFor, TypesThatHoldTheBlockWithinTheTolerance) {
    BlockPixels two = Fill(100);
    two[5] = 180;
    BlockPixels nearTwo = two; // a third colour close to the first
    nearTwo[0] = 102;
    BlockPixels three = two; // a third colour far from both
    three[0] = 10;
    BlockPixels nudged = Fill(101); // one grey level from 100
    BlockPixels moved = Fill(130);

    struct Case {
        const char* name;
        BlockPixels picture;
        std::optional<BlockPixels> previous;
        int quality;
        bool skip, solid, mono;
    };
    // An index of 101 against a previous 100 must not be skipped at quality 100 but may be at 80;
    // 130 is too far even at 80.
    const Case cases[] = {
        {"first frame: no skip", Fill(100), std::nullopt, 100, false, true, false},
        {"unchanged", Fill(100), Fill(100), 100, true, true, false},
        {"barely changed, lossless", nudged, Fill(100), 100, false, true, false},
        {"barely changed, lossy", nudged, Fill(100), 80, true, true, false},
        {"clearly changed, lossy", moved, Fill(100), 80, false, true, false},
        {"two colours", two, std::nullopt, 100, false, false, true},
        {"near two colours, lossless", nearTwo, std::nullopt, 100, false, false, false},
        {"near two colours, lossy", nearTwo, std::nullopt, 80, false, false, true},
        {"three far colours, lossy", three, std::nullopt, 80, false, false, false},
    };
    for (const Case& c : cases) {
        const Tolerance t = Tolerance::ForQuality(c.quality);
        // A null previous block means there is no earlier screen, so skip is never offered.
        BlockOptions o = OptionsFor(c.picture, c.previous ? &*c.previous : nullptr, Greys(), t);
        EXPECT_EQ(o.skip.has_value(), c.skip) << c.name;
        EXPECT_EQ(o.solid.has_value(), c.solid) << c.name;
        EXPECT_EQ(o.mono.has_value(), c.mono) << c.name;
        // Whatever else is offered, the full encoding shows the exact picture.
        EXPECT_EQ(o.full.shown, c.picture) << c.name << ": full blocks are exact";
        if (o.skip) {
            EXPECT_EQ(o.skip->shown, *c.previous) << c.name << ": skip keeps the screen";
        }
    }
}

TEST(OptionsFor, NearTwoColourBlockShowsTheNearerOfItsTwoColours) {
    BlockPixels b = Fill(100);
    b[5] = 180;
    b[0] = 102;
    b[15] = 178;
    BlockOptions o = OptionsFor(b, nullptr, Greys(), Tolerance::ForQuality(80));
    ASSERT_TRUE(o.mono);
    BlockPixels want = Fill(100);
    want[5] = want[15] = 180;
    // 102 is shown as its nearer colour 100 and 178 as 180.
    EXPECT_EQ(o.mono->shown, want);
    // pair holds the first colour in the low byte and the second in the high byte. pattern sets
    // the bits of the pixels that show the second colour, here pixels 5 and 15.
    EXPECT_EQ(o.mono->payload.pair, 100 | 180 << 8);
    EXPECT_EQ(o.mono->payload.pattern, (1 << 5) | (1 << 15));
}

} // namespace
} // namespace korva::writer
