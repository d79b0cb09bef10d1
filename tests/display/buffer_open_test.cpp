// Buffers: which mode a request gets, the geometry of each mode, and refusals.
#include "tests/display/display_fixture.h"

namespace korva::test {
namespace {

using platform::PixelFormat;

// Each test starts with a 64x64 window open, so requests can name a real owner window and
// full-screen modes have the window they need.
class BufferOpen : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        // A window for the buffers to belong to.
        ASSERT_TRUE(KorvaDisplayOpen(64, 64, 0, 0, KORVA_DISPLAY_DIBS));
        // Kept for the direct KorvaDisplayBufferOpen calls below, which take the owner window
        // explicitly instead of using the display's current buffer.
        window_ = KorvaDisplayWindow();
        ASSERT_NE(window_, nullptr);
    }
    KorvaWindow* window_ = nullptr;
};

// Each case opens and closes its own buffer on the same window, so a full-screen case never meets
// another full-screen buffer still open.
TEST_F(BufferOpen, ModesAndTheirGeometry) {
    struct Case {
        const char* name;
        uint32_t request, width, height, displayWidth, displayHeight;
        // Expected results: Pitch is the row stride in bytes, so 300 wide rounds up to 304 (a
        // multiple of 8), and the full 320x200 direct request of 200x100 gets the whole 320x200
        // screen.
        uint32_t mode, bufferHeight, pitch, dirtyMode, bottomUp, fullScreen, capacity;
    } cases[] = {
        {"automatic is a DIB section", 0, 320, 200, 0, 0, 5, 200, 320, 0, 0, 0, 125},
        {"DIBs", 4, 160, 120, 0, 0, 4, 120, 160, 1, 0, 0, 30},
        {"odd width gets a pitch of 8s", 4, 300, 200, 0, 0, 4, 200, 304, 1, 0, 0, 100},
        {"stretched DIB section by quarters", 5, 64, 64, 80, 48, 5, 64, 64, 0, 0, 0, 16},
        {"stretched DIB section otherwise", 5, 64, 64, 70, 48, 5, 64, 64, 1, 0, 0, 16},
        {"full 320x240 raises 200 rows to 204", 1, 320, 200, 0, 0, 1, 204, 320, 1, 1, 1, 125},
        {"full 320x240 keeps 240 rows", 1, 256, 240, 0, 0, 1, 240, 256, 1, 1, 1, 120},
        {"full 320x200", 2, 320, 200, 0, 0, 2, 200, 320, 1, 1, 1, 125},
        {"full 320x200 direct", 3, 200, 100, 0, 0, 3, 200, 320, 2, 0, 1, 37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Width and height are the picture's own size; a nonzero displayWidth makes the buffer
        // stretched, which the check on Stretched below relies on.
        KorvaDisplayBuffer* b = KorvaDisplayBufferOpen(window_, c.request, c.width, c.height,
                                                       c.displayWidth, c.displayHeight);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Mode, c.mode);
        EXPECT_EQ(b->Height, c.bufferHeight);
        EXPECT_EQ(b->Pitch, c.pitch);
        EXPECT_EQ(b->DirtyMode, c.dirtyMode);
        EXPECT_EQ(b->BottomUp, c.bottomUp);
        EXPECT_EQ(b->FullScreen, c.fullScreen);
        EXPECT_EQ(b->RectCapacity, c.capacity);
        // The same value is expected for every mode and size, so it does not depend on the
        // request.
        EXPECT_EQ(b->PaletteFlags, 6u);
        EXPECT_EQ(b->Window, window_);
        EXPECT_EQ(b->Stretched, c.displayWidth != 0);
        // Every row of the picture is there to be written, padding included.
        for (uint32_t y = 0; y < b->Height; ++y) b->Pixels[size_t(y) * b->Pitch + b->Pitch - 1] = 1;
        KorvaDisplayBufferClose(b);
    }
}

// Each case must return null without leaving a buffer behind.
TEST_F(BufferOpen, RefusedRequests) {
    struct Case {
        const char* name;
        uint32_t request, width, height, displayWidth, displayHeight;
    } cases[] = {
        {"stretched full screen", 1, 160, 120, 320, 240},
        {"too wide for full screen", 2, 328, 96, 0, 0},
        {"too high for 320x200", 3, 320, 202, 0, 0},
        {"too high for 320x240", 1, 320, 241, 0, 0},
        {"no such mode", 6, 64, 64, 0, 0},
        {"empty", 4, 0, 64, 0, 0},
        {"absurd width", 4, 0x7FFFFFFF, 2, 0, 0},
        {"absurd height", 5, 2, 0xFFFFFFFF, 0, 0},
        {"absurd display size", 5, 64, 64, 0xFFFFFFFF, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases cover a stretched full-screen request, sizes past the full-screen limits (328
        // wide, 202 or 241 rows), an unknown mode, a zero width, and sizes near the top of the
        // 32-bit range that would overflow a width times height product.
        EXPECT_EQ(KorvaDisplayBufferOpen(window_, c.request, c.width, c.height, c.displayWidth,
                                         c.displayHeight),
                  nullptr);
    }
    // Full screen needs the window; windowed buffers do without and draw nowhere.
    EXPECT_EQ(KorvaDisplayBufferOpen(nullptr, 1, 320, 200, 0, 0), nullptr);
    // With no window a windowed buffer still opens; Blit then reports 0 and HasFocus 0 because
    // there is nowhere to draw.
    KorvaDisplayBuffer* b = KorvaDisplayBufferOpen(nullptr, 4, 32, 32, 0, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(KorvaDisplayBlit(b, nullptr, 0, 0, 0, 0, 32, 32), 0u);
    EXPECT_EQ(KorvaDisplayHasFocus(b), 0u);
    KorvaDisplayBufferClose(b);
    // Closing null must be accepted without effect.
    KorvaDisplayBufferClose(nullptr);
}

// The first full-screen buffer blocks a second one until it is closed, even when the two request
// different modes (3, then 1).
TEST_F(BufferOpen, OnlyOneBufferHasTheFullScreen) {
    KorvaDisplayBuffer* first = KorvaDisplayBufferOpen(window_, 3, 320, 200, 0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(KorvaDisplayBufferOpen(window_, 1, 320, 200, 0, 0), nullptr);
    KorvaDisplayBufferClose(first);
    KorvaDisplayBuffer* second = KorvaDisplayBufferOpen(window_, 1, 320, 200, 0, 0);
    EXPECT_NE(second, nullptr);
    KorvaDisplayBufferClose(second);
}

// Each case opens a fresh display on its own screen format, since the blitter choice depends on
// the screen depth.
TEST_F(BufferOpen, AccelerationOnlyForOneOrTwiceTheSizeOnScreensOf16BitsOrLess) {
    struct Case {
        const char* name;
        PixelFormat screen;
        uint32_t request, displayWidth, displayHeight;
        // Exact flag value expected on the buffer; a nonzero value also means a blitter must
        // exist.
        uint32_t blitFlags; // 0: no blitter
    } cases[] = {
        {"8-bit 1x", PixelFormat::Indexed8, 5, 0, 0, 1},
        {"16-bit 1x", PixelFormat::Rgb565, 5, 0, 0, 0xC0000001u},
        {"15-bit 1x", PixelFormat::Rgb555, 5, 0, 0, 0x80000001u},
        {"16-bit doubled", PixelFormat::Rgb565, 5, 128, 96, 0xC0000002u},
        {"16-bit smoothed", PixelFormat::Rgb565, 5 | KORVA_REQUEST_SMOOTHING, 128, 96, 0xC0000004u},
        {"16-bit interlaced", PixelFormat::Rgb565, 5 | KORVA_REQUEST_INTERLACED, 128, 96,
         0xC0000008u},
        {"smoothing wins", PixelFormat::Indexed8,
         5 | KORVA_REQUEST_SMOOTHING | KORVA_REQUEST_INTERLACED, 128, 96, 4},
        {"three times", PixelFormat::Rgb565, 5, 192, 144, 0},
        {"twice across only", PixelFormat::Rgb565, 5, 128, 48, 0},
        {"refused by the request", PixelFormat::Rgb565, 5 | KORVA_REQUEST_NO_ACCELERATION, 0, 0, 0},
        {"24-bit screen", PixelFormat::Rgb888, 5, 0, 0, 0},
        {"32-bit screen", PixelFormat::Xrgb8888, 5, 0, 0, 0},
        {"DIBs never", PixelFormat::Rgb565, 4, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // UseScreen closes the display from the previous case before switching the headless screen
        // format.
        UseScreen(c.screen);
        ASSERT_TRUE(KorvaDisplayOpen(64, 48, 0, 0, KORVA_DISPLAY_DIBS));
        KorvaDisplayBuffer* b = KorvaDisplayBufferOpen(KorvaDisplayWindow(), c.request, 64, 48,
                                                       c.displayWidth, c.displayHeight);
        ASSERT_NE(b, nullptr);
        // A blitter is only expected for 1x or exactly 2x in both directions on 8-, 15- or 16-bit
        // screens; 3x, 2x across only, 24- or 32-bit screens, DIB mode 4 and the no-acceleration
        // request all get none.
        EXPECT_EQ(b->Blitter != nullptr, c.blitFlags != 0);
        EXPECT_EQ(b->BlitFlags, c.blitFlags);
        // No case here expects a software cursor, whatever the screen or blitter.
        EXPECT_EQ(b->SoftwareCursor, 0u);
        KorvaDisplayBufferClose(b);
    }
    // A screen whose surface cannot be locked gives a plain buffer.
    platform::HeadlessScreenOptions options;
    // The headless screen then refuses surface locks, so an accelerated DIB-section request must
    // fall back to a buffer without a blitter.
    options.lockable = false;
    UseScreen(PixelFormat::Rgb565, options);
    ASSERT_TRUE(KorvaDisplayOpen(64, 48, 0, 0, KORVA_DISPLAY_DIB_SECTION));
    EXPECT_EQ(KorvaDisplayCurrent()->Blitter, nullptr);
}

// ScreenColors reports how many colours the screen has; the free range is where on an 8-bit screen
// the buffer may place its own colours.
TEST_F(BufferOpen, PaletteFieldsFollowTheScreen) {
    struct Case {
        const char* name;
        PixelFormat screen;
        bool noStatic;
        uint32_t request;
        uint32_t screenColors, paletteSize, freeStart, freeEnd;
    } cases[] = {
        {"8-bit", PixelFormat::Indexed8, false, 5, 256, 256, 10, 246},
        {"8-bit without static colours", PixelFormat::Indexed8, true, 4, 256, 256, 1, 255},
        {"8-bit full screen", PixelFormat::Indexed8, false, 1, 256, 256, 0, 256},
        {"16-bit", PixelFormat::Rgb565, false, 5, 65536, 256, 0, 256},
        {"15-bit", PixelFormat::Rgb555, false, 4, 65536, 256, 0, 256},
        {"24-bit", PixelFormat::Rgb888, false, 4, 1u << 24, 256, 0, 256},
        {"32-bit", PixelFormat::Xrgb8888, false, 5, 1u << 24, 256, 0, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::HeadlessScreenOptions options;
        // Without static colours an 8-bit window keeps only indices 0 and 255 reserved (free 1 to
        // 255), against 10 to 246 with them; full screen frees all 256.
        options.noStatic = c.noStatic;
        UseScreen(c.screen, options);
        ASSERT_TRUE(KorvaDisplayOpen(64, 48, 0, 0, KORVA_DISPLAY_DIBS));
        KorvaDisplayBuffer* b =
            KorvaDisplayBufferOpen(KorvaDisplayWindow(), c.request, 64, 48, 0, 0);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->ScreenColors, c.screenColors);
        EXPECT_EQ(b->PaletteSize, c.paletteSize);
        EXPECT_EQ(b->FreeStart, c.freeStart);
        EXPECT_EQ(b->FreeEnd, c.freeEnd);
        // FreeColors must always equal FreeEnd minus FreeStart.
        EXPECT_EQ(b->FreeColors, c.freeEnd - c.freeStart);
        // On palette screens the buffer starts with the system palette: the reserved colours
        // and, after the flush, black.
        if (c.screenColors == 256) {
            const auto system = platform::SystemPalette();
            for (uint32_t i = 0; i < 256; ++i) {
                EXPECT_EQ(b->Palette[4 * i + 2], system[i].r);
                EXPECT_EQ(b->Palette[4 * i + 1], system[i].g);
                EXPECT_EQ(b->Palette[4 * i], system[i].b);
            }
            // Fixes the system palette's last entry as white and entry 128 as black, so the
            // comparison above tests real values.
            EXPECT_EQ(system[255], (platform::Rgb{255, 255, 255}));
            EXPECT_EQ(system[128], (platform::Rgb{0, 0, 0}));
        }
        KorvaDisplayBufferClose(b);
    }
}

} // namespace
} // namespace korva::test
