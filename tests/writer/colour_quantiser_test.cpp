#include "tools/writer/colour_quantiser.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace korva::writer {
namespace {

TEST(ColourScale, NearestSixBitValueIsTheClosestOnTheScaleAndInvertsIt) {
    for (int c = 0; c < 64; ++c) EXPECT_EQ(Nearest6(Scale6(uint8_t(c))), c);
    for (int v = 0; v < 256; ++v) {
        const int got = std::abs(Scale6(Nearest6(uint8_t(v))) - v);
        for (int c = 0; c < 64; ++c) ASSERT_LE(got, std::abs(Scale6(uint8_t(c)) - v)) << v;
    }
}

std::vector<uint8_t> Gradient(int width, int height, int step) {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgb.insert(rgb.end(), {uint8_t(x * step), uint8_t(y * step), uint8_t(128)});
    return rgb;
}

TEST(BuildPalette, FewColoursOnTheScaleComeThroughExactly) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 200; ++i)
        rgb.insert(rgb.end(), {Scale6(uint8_t(i % 64)), Scale6(uint8_t(i / 64)), Scale6(9)});
    ColourHistogram h;
    h.add(rgb);
    QuantisedPalette q = BuildPalette(h);
    EXPECT_EQ(q.used, 200u);
    double error = -1;
    std::vector<uint8_t> indexes = PaletteMapper(q.palette, q.used).map(rgb, &error);
    EXPECT_EQ(error, 0);
    for (size_t i = 0; i < indexes.size(); ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(Scale6(q.palette[3 * indexes[i] + c]), rgb[3 * i + c]) << i;
}

TEST(BuildPalette, ManyColoursGet256EntriesOnTheScaleWithSmallError) {
    // 64 x 64 = 4096 colours, every red and green level of the 6-bit scale.
    const std::vector<uint8_t> rgb = Gradient(64, 64, 4);
    ColourHistogram h;
    h.add(rgb);
    for (bool refine : {false, true}) {
        QuantisedPalette q = BuildPalette(h, refine);
        EXPECT_EQ(q.used, 256u);
        for (uint8_t c : q.palette) ASSERT_LE(c, 63);
        double error = 0;
        PaletteMapper(q.palette, q.used).map(rgb, &error);
        // 16 levels a component would give a mean squared error near 2 x 8^2 / 3.
        EXPECT_LT(error, 60) << "refine " << refine;
    }
}

} // namespace
} // namespace korva::writer
