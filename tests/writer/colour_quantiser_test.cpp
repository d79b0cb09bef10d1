/*
 * Tests the 6-bit colour scale helpers, the palette built from a ColourHistogram, and
 * PaletteMapper, which turns packed 8-bit RGB triples into palette indexes with or without
 * dithering. Palettes hold 6-bit components, and Scale6 widens them for any comparison with input
 * pixels. The data flows one way: pixels go into the histogram through add, BuildPalette turns it
 * into a palette with a count of used entries, and the mapper is built from that palette and
 * count. When map is given a pointer, it writes a squared-error figure there.
 */
#include "tools/writer/colour_quantiser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <span>

namespace korva::writer {
namespace {

TEST(ColourScale, NearestSixBitValueIsTheClosestOnTheScaleAndInvertsIt) {
    // Every 6-bit level must come back unchanged after Scale6 then Nearest6.
    for (int c = 0; c < 64; ++c) EXPECT_EQ(Nearest6(Scale6(uint8_t(c))), c);
    for (int v = 0; v < 256; ++v) {
        // For each 8-bit value, the chosen level's widened value must be no farther from v than
        // any other level's; ties pass because the check is less-or-equal.
        const int got = std::abs(Scale6(Nearest6(uint8_t(v))) - v);
        for (int c = 0; c < 64; ++c) ASSERT_LE(got, std::abs(Scale6(uint8_t(c)) - v)) << v;
    }
}

// Builds width x height triples in row order: red x*step, green y*step, blue fixed at 128. The
// uint8_t casts wrap if x*step passes 255, so callers keep the product in range; Gradient(64, 64,
// 4) reaches 252.
std::vector<uint8_t> Gradient(int width, int height, int step) {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgb.insert(rgb.end(), {uint8_t(x * step), uint8_t(y * step), uint8_t(128)});
    return rgb;
}

TEST(BuildPalette, FewColoursOnTheScaleComeThroughExactly) {
    std::vector<uint8_t> rgb;
    // 200 pixels, red level i % 64 and green level i / 64 (0 to 3), so all 200 colours differ and
    // lie exactly on the scale.
    for (int i = 0; i < 200; ++i)
        rgb.insert(rgb.end(), {Scale6(uint8_t(i % 64)), Scale6(uint8_t(i / 64)), Scale6(9)});
    ColourHistogram h;
    h.add(rgb);
    QuantisedPalette q = BuildPalette(h);
    // 200 distinct colours fit under 256 entries, so each must get an entry of its own.
    EXPECT_EQ(q.used, 200u);
    // Starts at -1 so that the zero check below proves map wrote the value.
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
    // The count and range checks must hold with and without the refinement pass.
    for (bool refine : {false, true}) {
        QuantisedPalette q = BuildPalette(h, refine);
        EXPECT_EQ(q.used, 256u);
        // Entries are 6-bit components, so none may pass 63.
        for (uint8_t c : q.palette) ASSERT_LE(c, 63);
        double error = 0;
        PaletteMapper(q.palette, q.used).map(rgb, &error);
        // 16 levels a component would give a mean squared error near 2 x 8^2 / 3.
        EXPECT_LT(error, 60) << "refine " << refine;
    }
}

// Mean over 8x8 squares of how far the shown colours lie from the picture's: what the eye
// sees from a little way off. 8-bit units, all three components together.
double SquareMeanError(std::span<const uint8_t> rgb, const std::vector<uint8_t>& indexes,
                       const Palette6& palette, uint32_t width) {
    // Partial squares at the right or bottom edge are left out by the sy + 8 and sx + 8 bounds.
    const uint32_t height = uint32_t(indexes.size() / width);
    double total = 0;
    int squares = 0;
    for (uint32_t sy = 0; sy + 8 <= height; sy += 8)
        for (uint32_t sx = 0; sx + 8 <= width; sx += 8, ++squares)
            for (int c = 0; c < 3; ++c) {
                double want = 0, shown = 0;
                for (uint32_t y = sy; y < sy + 8; ++y)
                    for (uint32_t x = sx; x < sx + 8; ++x) {
                        const size_t at = size_t(y) * width + x;
                        want += rgb[3 * at + c];
                        shown += Scale6(palette[3 * indexes[at] + c]);
                    }
                // Dividing the summed difference by 64 gives the difference of the square's two
                // mean component values. This makes errors of opposite sign inside a square
                // cancel, which is what dithering relies on.
                total += std::abs(want - shown) / 64;
            }
    return total / squares;
}

TEST(PaletteMapper, DitheringKeepsTheMeanColourOfAGradient) {
    // A grey ramp and a colour ramp, each shown with far fewer colours than it has.
    constexpr uint32_t kW = 256, kH = 32;
    struct Case {
        const char* name;
        std::vector<std::array<uint8_t, 3>> palette;
        std::function<std::array<uint8_t, 3>(uint32_t x, uint32_t y)> pixel;
    } cases[] = {
        {"grey on black and white",
         {{0, 0, 0}, {63, 63, 63}},
         [](uint32_t x, uint32_t) {
             // Each column holds one grey value, 0 at the left to 255 at the right.
             return std::array<uint8_t, 3>{uint8_t(x), uint8_t(x), uint8_t(x)};
         }},
        {"orange to blue on eight colours",
         {{0, 0, 0},
          {63, 0, 0},
          {0, 63, 0},
          {0, 0, 63},
          {63, 63, 0},
          {63, 0, 63},
          {0, 63, 63},
          {63, 63, 63}},
         [](uint32_t x, uint32_t y) {
             // Green runs from 128 at x = 0, y = 0 down to 1 at x = 255 and up to 159 at y = 31,
             // so no component wraps.
             return std::array<uint8_t, 3>{uint8_t(255 - x), uint8_t(128 - x / 2 + y), uint8_t(x)};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The palette starts zero-filled; entries past the case's colours stay black and are kept
        // out of use by the count given to the mapper.
        Palette6 palette{};
        for (size_t i = 0; i < c.palette.size(); ++i)
            for (int k = 0; k < 3; ++k) palette[3 * i + k] = c.palette[i][size_t(k)];
        std::vector<uint8_t> rgb;
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x)
                for (uint8_t v : c.pixel(x, y)) rgb.push_back(v);
        PaletteMapper mapper(palette, unsigned(c.palette.size()));
        // Undithered mapping gives the baseline that dithering must beat.
        const double plain = SquareMeanError(rgb, mapper.map(rgb), palette, kW);
        const std::vector<uint8_t> dithered = mapper.mapDithered(rgb, kW);
        const double error = SquareMeanError(rgb, dithered, palette, kW);
        // Dithering must bring the 8x8 mean error below a quarter of the plain mapping's error and
        // under 12 in 8-bit units.
        EXPECT_LT(error, plain / 4) << "plain " << plain << ", dithered " << error;
        EXPECT_LT(error, 12);
        // Diffused error must never push a pixel onto an entry beyond the given count.
        for (uint8_t i : dithered) EXPECT_LT(i, c.palette.size());
    }
}

TEST(PaletteMapper, DitheringLeavesColoursThePaletteHoldsAlone) {
    Palette6 palette{};
    const std::array<uint8_t, 3> colours[] = {{10, 20, 30}, {40, 50, 60}, {63, 0, 31}};
    for (size_t i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) palette[3 * i + k] = colours[i][size_t(k)];
    std::vector<uint8_t> rgb, expected;
    for (uint32_t p = 0; p < 64 * 16; ++p) {
        // The index changes every 7 pixels and shifts on each 64-pixel row. Every pixel is the
        // exact widened colour of its entry, so there is no error to spread and the output must
        // equal this pattern.
        const uint8_t i = uint8_t((p / 7 + p / 64) % 3);
        expected.push_back(i);
        for (uint8_t v : colours[i]) rgb.push_back(Scale6(v));
    }
    EXPECT_EQ(PaletteMapper(palette, 3).mapDithered(rgb, 64), expected);
}

TEST(PaletteMapper, ARangeOfEntriesLeavesTheOthersUnused) {
    Palette6 palette{};
    // Entry i holds grey level i / 4, so each level appears in four neighbouring entries.
    for (unsigned i = 0; i < 256; ++i)
        for (int k = 0; k < 3; ++k) palette[3 * i + k] = uint8_t(i / 4);
    std::vector<uint8_t> rgb;
    for (int v = 0; v < 256; ++v) rgb.insert(rgb.end(), {uint8_t(v), uint8_t(v), uint8_t(v)});
    // Only entries 10 to 245 may be chosen. Levels 0 to 2 and 61 to 63 live only outside that
    // range, so dark and bright greys must fall back to the nearest entry inside it.
    PaletteMapper mapper(palette, 10, 246);
    // The 256 pixels are read as a 16 x 16 picture for dithering.
    for (const std::vector<uint8_t>& indexes : {mapper.map(rgb), mapper.mapDithered(rgb, 16)})
        for (uint8_t i : indexes) {
            EXPECT_GE(i, 10);
            EXPECT_LT(i, 246);
        }
}

} // namespace
} // namespace korva::writer
