/*
 * Checks that QuantiseFrames turns true-colour frames into indexed Pictures, opening a new palette
 * where the picture changes a lot and keeping colours shared across palettes at one index. Frame
 * builds 32 x 16 RGB frames in one of two hues with a grey bar in rows 0 and 1, ColourOf reads a
 * pixel's colour back through its palette6, and PaletteStarts lists the frames at which a palette
 * begins.
 */
#include "tools/writer/palette_scenes.h"

#include <gtest/gtest.h>

#include "tools/writer/colour_quantiser.h"

namespace korva::writer {
namespace {

constexpr uint32_t kW = 32, kH = 16;

// A smooth picture of many colours in one hue, with a grey bar that every frame shares.
std::vector<uint8_t> Frame(int hue, int shift) {
    std::vector<uint8_t> rgb;
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            if (y < 2) {
                rgb.insert(rgb.end(), {Scale6(30), Scale6(30), Scale6(30)});
                continue;
            }
            // v ramps along the row and wraps at 256, so each row holds many shades; for x = 1, y
            // = 2, shift 0, v = 14 and w = 32, and hue 0 gives (14, 16, 8).
            const uint8_t v = uint8_t((x * 8 + y * 3 + shift) & 255);
            const uint8_t w = uint8_t(y * 16);
            rgb.insert(rgb.end(), {uint8_t(hue == 0 ? v : w / 4), uint8_t(w / 2),
                                   uint8_t(hue == 0 ? w / 4 : v)});
        }
    return rgb;
}

std::array<uint8_t, 3> ColourOf(const Picture& p, size_t pixel) {
    const uint8_t i = p.pixels[pixel];
    return {p.palette6[3 * i], p.palette6[3 * i + 1], p.palette6[3 * i + 2]};
}

TEST(QuantiseFrames, NewPaletteWhereThePictureChangesALot) {
    std::vector<std::vector<uint8_t>> frames{Frame(0, 0), Frame(0, 2), Frame(0, 4), Frame(1, 0),
                                             Frame(1, 2)};
    struct Case {
        PaletteMode mode;
        std::vector<size_t> starts;
    };
    // Frames 0-2 share hue 0 and frames 3-4 hue 1, so Scenes mode is expected to start palettes at
    // 0 and 3 while Single keeps one palette.
    for (const Case& c : {Case{PaletteMode::Scenes, {0, 3}}, Case{PaletteMode::Single, {0}}}) {
        QuantiseOptions o;
        o.mode = c.mode;
        std::vector<Picture> pictures = QuantiseFrames(kW, kH, frames, o);
        ASSERT_EQ(pictures.size(), frames.size());
        EXPECT_EQ(PaletteStarts(pictures), c.starts);
        // The bar looks the same everywhere and, in one palette, has the same index.
        for (size_t f = 0; f < pictures.size(); ++f) {
            // Pixel 0 lies in the bar, built from Scale6(30) per channel, and must read back as
            // palette6 values 30, 30, 30.
            EXPECT_EQ(ColourOf(pictures[f], 0), (std::array<uint8_t, 3>{30, 30, 30}));
            if (f > 0 && pictures[f].palette6 == pictures[f - 1].palette6) {
                EXPECT_EQ(pictures[f].pixels[0], pictures[f - 1].pixels[0]);
            }
        }
    }
}

TEST(QuantiseFrames, ColoursBothPalettesHoldKeepTheirIndex) {
    std::vector<std::vector<uint8_t>> frames{Frame(0, 0), Frame(1, 0)};
    std::vector<Picture> p = QuantiseFrames(kW, kH, frames);
    ASSERT_EQ(PaletteStarts(p).size(), 2u);
    EXPECT_EQ(p[0].pixels[0], p[1].pixels[0]) << "the grey bar's entry stays where it was";
}

TEST(QuantiseFrames, FramesOfTheWrongSizeAreRefused) {
    // Ten bytes is not the 32 x 16 x 3 = 1536 that one frame needs.
    EXPECT_THROW(QuantiseFrames(kW, kH, {std::vector<uint8_t>(10)}), std::invalid_argument);
}

} // namespace
} // namespace korva::writer
