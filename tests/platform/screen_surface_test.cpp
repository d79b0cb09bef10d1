// The emulated screen: reserved colours of 8-bit screens, realizing palettes, pixel formats.
#include <gtest/gtest.h>

#include "platform/screen_surface.h"

namespace korva::platform {
namespace {

TEST(ScreenSurface, EightBitScreensReserveTheirColoursAtBothEnds) {
    struct Case {
        uint32_t reserved;
        bool noStatic;
        std::vector<uint32_t> kept, free;
    } cases[] = {{20, false, {0, 9, 246, 255}, {10, 128, 245}},
                 {2, false, {0, 255}, {1, 254}},
                 {0, false, {}, {0, 255}},
                 {20, true, {0, 255}, {1, 9, 246, 254}}};
    for (const Case& c : cases) {
        // The trace label packs both settings, e.g. 201 for 20 reserved with noStatic.
        SCOPED_TRACE(c.reserved * 10 + c.noStatic);
        ScreenSurface s;
        s.Reset(PixelFormat::Indexed8, 64, 32, c.reserved, c.noStatic);
        for (uint32_t i : c.kept) EXPECT_TRUE(s.Reserved(i)) << i;
        for (uint32_t i : c.free) EXPECT_FALSE(s.Reserved(i)) << i;
        if (!c.kept.empty()) {
            EXPECT_EQ(s.palette()[0], (Rgb{0, 0, 0}));
            EXPECT_EQ(s.palette()[255], (Rgb{255, 255, 255}));
        }
        // A flush blackens what nobody reserved and keeps the rest.
        const auto before = s.palette();
        s.Flush();
        for (uint32_t i = 0; i < 256; ++i)
            EXPECT_EQ(s.palette()[i], s.Reserved(i) ? before[i] : Rgb{}) << i;
    }
    // A true-colour screen ignores both settings: it reports 0 reserved colours and noStatic
    // false.
    ScreenSurface trueColour;
    trueColour.Reset(PixelFormat::Xrgb8888, 8, 8, 20, true);
    EXPECT_EQ(trueColour.reservedColours(), 0u);
    EXPECT_FALSE(trueColour.noStatic());
}

TEST(ScreenSurface, RealizingInFrontTakesFreeEntriesAndBehindOnlyMatches) {
    ScreenSurface s;
    s.Reset(PixelFormat::Indexed8, 16, 16, 20, false);
    s.Flush();
    LogicalPalette logical;
    // The logical palette asks for a distinct colour in each free entry and, further down, for the
    // screen's own colour in each reserved one. Only the 236 free entries (256 - 20) then differ
    // from the screen.
    for (uint32_t i = 0; i < 256; ++i) {
        logical.colours[i] = {uint8_t(i), 7, uint8_t(255 - i)};
        logical.reserved[i] = s.Reserved(i);
    }
    for (uint32_t i = 0; i < 256; ++i)
        if (s.Reserved(i)) logical.colours[i] = s.palette()[i];
    ColourMap map;
    // Realized behind, nothing is written: 0 entries change, and entry 100 stays black from the
    // Flush.
    EXPECT_EQ(s.Realize(logical, false, map), 0u);
    EXPECT_FALSE(map.identity);
    EXPECT_EQ(s.palette()[100], (Rgb{0, 0, 0}));
    // Behind, index 100 shows the closest colour the screen already has elsewhere.
    EXPECT_NE(map.pixel[100], 100u);

    // In front, all 236 free entries are taken, so every index maps to itself. Realizing again
    // changes 0 entries because the screen already matches.
    EXPECT_EQ(s.Realize(logical, true, map), 236u);
    EXPECT_TRUE(map.identity);
    for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(map.pixel[i], i);
    EXPECT_EQ(s.Realize(logical, true, map), 0u);

    // A reserved entry asking for a colour the screen does not have is matched, not taken.
    logical.colours[3] = {1, 2, 3};
    s.Realize(logical, true, map);
    EXPECT_EQ(s.palette()[3], (Rgb{128, 128, 0}));
    EXPECT_EQ(map.pixel[3], 0u); // black is the closest
    EXPECT_FALSE(map.identity);
}

TEST(ScreenSurface, PixelFormatsStoreAndShowColours) {
    struct Case {
        PixelFormat format;
        Rgb colour, shown;
        uint32_t pixel;
    } cases[] = {{PixelFormat::Rgb555, {255, 255, 255}, {255, 255, 255}, 0x7FFF},
                 {PixelFormat::Rgb565, {255, 255, 255}, {255, 255, 255}, 0xFFFF},
                 {PixelFormat::Rgb555, {128, 64, 32}, {132, 66, 33}, 0x4104},
                 {PixelFormat::Rgb565, {128, 64, 32}, {132, 65, 33}, 0x8204},
                 {PixelFormat::Rgb888, {1, 2, 3}, {1, 2, 3}, 0x010203},
                 {PixelFormat::Xrgb8888, {250, 128, 3}, {250, 128, 3}, 0xFA8003}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        ScreenSurface s;
        s.Reset(c.format, 4, 2, 0, false);
        EXPECT_EQ(s.Pack(c.colour), c.pixel);
        EXPECT_EQ(AsShown(c.format, c.colour), c.shown);
        // Rects end exclusive, so this fills columns 1–2 of row 1. Byte 15 is pixel (1,1) inside
        // the fill, and byte 21 is (3,1) just outside it, checked against what the surface holds
        // there. Byte 0 is (0,0), which must not have the colour.
        s.Fill({1, 1, 3, 2}, c.pixel);
        const Image image = s.Capture({0, 0, 4, 2});
        EXPECT_EQ((Rgb{image.rgb[15], image.rgb[16], image.rgb[17]}), c.shown);
        EXPECT_EQ((Rgb{image.rgb[21], image.rgb[22], image.rgb[23]}), s.Shown(s.At(3, 1)));
        EXPECT_NE((Rgb{image.rgb[0], image.rgb[1], image.rgb[2]}), c.shown);
    }
    EXPECT_EQ(BitsPerPixel(PixelFormat::Rgb555), 16u);
    EXPECT_EQ(BitsPerPixel(PixelFormat::Indexed8), 8u);
}

TEST(ScreenSurface, CapturesOutsideTheSurfaceAreBlackAndChangesAreTracked) {
    ScreenSurface s;
    s.Reset(PixelFormat::Xrgb8888, 8, 8, 0, false);
    // Drains the dirty area left by Reset, so only the Fill below is tracked.
    s.TakeDirty();
    s.Fill({-4, -4, 2, 2}, 0xFFFFFF);
    // The fill is clipped to the surface and the dirty area records the clipped rect; taking it
    // empties it.
    EXPECT_EQ(s.TakeDirty(), (Rect{0, 0, 2, 2}));
    EXPECT_TRUE(s.TakeDirty().Empty());
    // A 2x2 capture is 12 bytes. Byte 0 is surface (-1,-1), outside and black, and byte 9 is image
    // pixel (1,1), which is surface (0,0).
    const Image image = s.Capture({-1, -1, 1, 1});
    ASSERT_EQ(image.rgb.size(), 12u);
    EXPECT_EQ(image.rgb[0], 0);   // outside
    EXPECT_EQ(image.rgb[9], 255); // (0, 0)
    // An empty rect adds nothing to a union.
    EXPECT_EQ(Union({0, 0, 0, 0}, {1, 2, 3, 4}), (Rect{1, 2, 3, 4}));
    EXPECT_TRUE(Intersect({0, 0, 4, 4}, {5, 5, 9, 9}).Empty());
}

} // namespace
} // namespace korva::platform
