// Accelerated presents: the blitter writing the locked screen surface of 8- and 16-bit
// screens at 1x or doubled, the switch to the palette way when the window is not in front,
// one lock per present, the clip to the work area and the cursor.
#include "tests/display/display_fixture.h"

namespace korva::test {
namespace {

using platform::PixelFormat;
using platform::Rgb;
constexpr Rgb kBlack{0, 0, 0};

class Accelerated : public DisplayTest {
  protected:
    // Opens a 64x48 DIB-section buffer shown `scale` times, the client area at x, y, with a
    // pattern and a palette, not yet presented.
    KorvaDisplayBuffer* Open(PixelFormat screen, uint32_t scale, int32_t x, int32_t y,
                             uint32_t flags = 0) {
        UseScreen(screen);
        KorvaDisplaySetStretch(64 * scale, 48 * scale);
        const platform::WindowFrame frame{4, 23, 4, 4}; // the headless caption window's
        if (!KorvaDisplayOpen(64, 48, x - frame.left, y - frame.top,
                              KORVA_DISPLAY_DIB_SECTION | flags))
            return nullptr;
        KorvaDisplayBuffer* b = KorvaDisplayCurrent();
        for (uint32_t row = 0; row < 48; ++row)
            for (uint32_t col = 0; col < 64; ++col) SetPixel(b, col, row, uint8_t(col * 4 + row));
        KorvaDisplaySetPalette(b, DistinctPalette(7).data(), 0);
        return b;
    }
};

TEST_F(Accelerated, PresentsShowThePictureOnEveryDepthAndScale) {
    struct Case {
        const char* name;
        PixelFormat screen;
        uint32_t scale, flags;
        bool interlaced;
    } cases[] = {{"8-bit 1x", PixelFormat::Indexed8, 1, 0, false},
                 {"8-bit 2x", PixelFormat::Indexed8, 2, 0, false},
                 {"8-bit 2x interlaced", PixelFormat::Indexed8, 2, KORVA_DISPLAY_INTERLACED, true},
                 {"16-bit 1x", PixelFormat::Rgb565, 1, 0, false},
                 {"16-bit 2x", PixelFormat::Rgb565, 2, 0, false},
                 {"15-bit 2x interlaced", PixelFormat::Rgb555, 2, KORVA_DISPLAY_INTERLACED, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KorvaDisplayBuffer* b = Open(c.screen, c.scale, 96, 80, c.flags);
        ASSERT_NE(b, nullptr);
        ASSERT_NE(b->Blitter, nullptr);
        // The first accelerated present redraws everything.
        EXPECT_EQ(KorvaDisplayBlit(b, nullptr, 0, 0, 10, 10, 4, 4), uint32_t(KORVA_PRESENT_WHOLE));
        EXPECT_EQ(b->AcceleratedOn, 1u);
        EXPECT_EQ(b->ClipKnown, 1u);
        const platform::Image expected = ExpectedPicture(b, c.screen);
        platform::Image shown = platform::CaptureWindow();
        ASSERT_EQ(shown.height, 48 * c.scale);
        for (uint32_t y = 0; y < shown.height; ++y)
            for (uint32_t x = 0; x < shown.width; ++x)
                ASSERT_EQ(At(shown, x, y), c.interlaced && y % 2 ? kBlack : At(expected, x, y))
                    << x << "," << y;
        // Later presents draw what they are asked for.
        SetPixel(b, 33, 22, 200);
        EXPECT_EQ(KorvaDisplayBlit(b, nullptr, 0, 0, 32, 22, 2, 1), 0u);
        shown = platform::CaptureWindow();
        EXPECT_EQ(At(shown, 33 * c.scale, 22 * c.scale), Shown(b, 200, c.screen));
        KorvaDisplayClose();
    }
}

TEST_F(Accelerated, EachSwitchBetweenTheWaysRedrawsTheWholePictureOnce) {
    KorvaDisplayBuffer* b = Open(PixelFormat::Indexed8, 1, 96, 80);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(KorvaDisplayBlit(b, nullptr, 0, 0, 0, 0, 8, 8), uint32_t(KORVA_PRESENT_WHOLE));
    EXPECT_EQ(KorvaDisplayBlit(b, nullptr, 0, 0, 0, 0, 8, 8), 0u);
    platform::headless::Focus(false);
    EXPECT_EQ(KorvaDisplayBlit(b, nullptr, 0, 0, 0, 0, 8, 8), uint32_t(KORVA_PRESENT_WHOLE));
    EXPECT_EQ(b->AcceleratedOn, 0u);
    EXPECT_EQ(KorvaDisplayBlit(b, nullptr, 0, 0, 0, 0, 8, 8), 0u);
    platform::headless::Focus(true);
    EXPECT_EQ(KorvaDisplayBlit(b, nullptr, 0, 0, 0, 0, 8, 8), uint32_t(KORVA_PRESENT_WHOLE));
    EXPECT_EQ(b->AcceleratedOn, 1u);
    EXPECT_EQ(Differences(platform::CaptureWindow(), ExpectedPicture(b, format_)), 0u);
}

TEST_F(Accelerated, OneLockPerPresentAndThePaletteWayWhenTheSurfaceIsRefused) {
    KorvaDisplayBuffer* b = Open(PixelFormat::Rgb565, 1, 96, 80);
    ASSERT_NE(b, nullptr);
    KorvaDisplayBlit(b, nullptr, 0, 0, 0, 0, 64, 48);
    const uint32_t locks = platform::headless::SurfaceLocks();
    KorvaDisplayBeginRects(b);
    for (uint32_t i = 0; i < 6; ++i) KorvaDisplayBlit(b, nullptr, 0, 0, i * 8, i * 4, 8, 4);
    KorvaDisplayEndRects(b);
    EXPECT_EQ(platform::headless::SurfaceLocks(), locks + 1);

    platform::headless::SetSurfaceLockable(false);
    for (uint32_t x = 0; x < 64; ++x) SetPixel(b, x, 5, 99);
    EXPECT_EQ(KorvaDisplayBlit(b, nullptr, 0, 0, 0, 5, 64, 1), 0u);
    EXPECT_EQ(Differences(platform::CaptureWindow(), ExpectedPicture(b, format_)), 0u);
}

TEST_F(Accelerated, AWindowNobodyCanSeeIsNotDrawn) {
    KorvaDisplayBuffer* b = Open(PixelFormat::Rgb565, 1, 96, 80);
    ASSERT_NE(b, nullptr);
    KorvaDisplayBlit(b, nullptr, 0, 0, 0, 0, 64, 48);
    platform::headless::Minimise(true);
    const platform::Image desktop = platform::headless::CaptureDesktop();
    EXPECT_EQ(KorvaDisplayBlit(b, nullptr, 0, 0, 0, 0, 64, 48), 0u);
    EXPECT_EQ(Differences(platform::headless::CaptureDesktop(), desktop), 0u);
    platform::headless::Minimise(false);
    KorvaDisplayPumpMessages();
    EXPECT_EQ(Differences(platform::CaptureWindow(), ExpectedPicture(b, format_)), 0u);
}

TEST_F(Accelerated, NothingIsWrittenOutsideTheWorkArea) {
    // The client area's lower rows lie on the task bar (the work area ends at row 736).
    KorvaDisplayBuffer* b = Open(PixelFormat::Indexed8, 1, 200, 700);
    ASSERT_NE(b, nullptr);
    KorvaDisplayBlit(b, nullptr, 0, 0, 0, 0, 64, 48);
    const platform::Image shown = platform::CaptureWindow();
    const platform::Image expected = ExpectedPicture(b, format_);
    for (uint32_t y = 0; y < 48; ++y)
        for (uint32_t x = 0; x < 64; x += 7)
            EXPECT_EQ(At(shown, x, y), y < 36 ? At(expected, x, y) : kBlack) << y;
}

// Doubled pictures hanging over the screen's edges by an odd number of pixels: a doubled
// pixel that would straddle the edge is left out whole, and nothing outside the screen's
// writable area changes.
TEST_F(Accelerated, DoubledPicturesOverTheEdgesLoseTheStraddlingPixel) {
    struct Case {
        int32_t destX, destY;
    } cases[] = {{-3, -3}, {1024 - 128 + 3, 0}, {0, 736 - 96 + 5}, {-5, 736 - 96 + 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.destX) + "," + std::to_string(c.destY));
        KorvaDisplayBuffer* b = Open(PixelFormat::Indexed8, 2, 0, 0);
        ASSERT_NE(b, nullptr);
        platform::Image expected = platform::headless::CaptureDesktop();
        for (uint32_t row = 0; row < 48; ++row)
            for (uint32_t col = 0; col < 64; ++col) {
                const int32_t x = c.destX + 2 * int32_t(col), y = c.destY + 2 * int32_t(row);
                if (x < 0 || y < 0 || x + 2 > 1024 || y + 2 > 736) continue;
                const Rgb colour = Shown(b, PixelAt(b, col, row), format_);
                for (int32_t dy = 0; dy < 2; ++dy)
                    for (int32_t dx = 0; dx < 2; ++dx) {
                        uint8_t* o = &expected.rgb[(size_t(y + dy) * 1024 + size_t(x + dx)) * 3];
                        o[0] = colour.r;
                        o[1] = colour.g;
                        o[2] = colour.b;
                    }
            }
        // The first present of the buffer: accelerated, the whole picture at the offset.
        EXPECT_EQ(KorvaDisplayBlit(b, nullptr, c.destX, c.destY, 0, 0, 64, 48),
                  uint32_t(KORVA_PRESENT_WHOLE));
        EXPECT_EQ(Differences(platform::headless::CaptureDesktop(), expected), 0u);
        KorvaDisplayClose();
    }
}

TEST_F(Accelerated, TheCursorIsHiddenOnlyOverTheRectangle) {
    ASSERT_TRUE(KorvaDisplayOpen(64, 48, 100, 100, KORVA_DISPLAY_DIBS));
    platform::headless::MoveMouse(10, 10);
    EXPECT_EQ(KorvaDisplayHideCursorOver(KorvaDisplayWindow(), 42, 42, 8, 8), 0u);
    const platform::WindowState state = platform::WindowGetState();
    // The cursor's square reaches 32 pixels right and down from its hot spot.
    EXPECT_EQ(KorvaDisplayHideCursorOver(nullptr, state.client.left + 41, state.client.top, 8, 11),
              1u);
    EXPECT_EQ(platform::headless::CursorCount(), -1);
    KorvaDisplayShowCursor(1);
    EXPECT_EQ(platform::headless::CursorCount(), 0);
    platform::ShowCursor(true);
    const uint32_t hides = KorvaDisplayHideCursorOver(KorvaDisplayWindow(), 0, 0, 64, 48);
    EXPECT_EQ(hides, 2u);
    EXPECT_LT(platform::headless::CursorCount(), 0);
    KorvaDisplayShowCursor(hides);
    EXPECT_EQ(platform::headless::CursorCount(), 1);
    platform::ShowCursor(false);
}

} // namespace
} // namespace korva::test
