// The display window: opening, placing, reusing a full-screen buffer, focus, the
// full-screen presenter losing and regaining the screen, and closing.
#include "tests/display/display_fixture.h"

namespace korva::test {
namespace {

using platform::PixelFormat;

class Window : public DisplayTest {};

TEST_F(Window, OpeningPlacesTheClientAreaCentredOrWhereAsked) {
    const platform::ScreenFacts screen = platform::Screen();
    // Passing -1 for both coordinates asks for a centred client area; the DIBs flag keeps the test
    // in windowed mode, so no full-screen presenter is involved.
    ASSERT_TRUE(KorvaDisplayOpen(320, 200, -1, -1, KORVA_DISPLAY_DIBS));
    platform::WindowState state = platform::WindowGetState();
    EXPECT_TRUE(state.visible);
    EXPECT_TRUE(state.focused);
    EXPECT_EQ(state.client.Width(), 320);
    EXPECT_EQ(state.client.Height(), 200);
    // Centred, then put on a multiple of 8.
    EXPECT_NEAR(state.client.left, int32_t(screen.width - 320) / 2, 4);
    // Centring is followed by rounding to a multiple of 8, which is why the check above allows 4
    // pixels. On a 1366-wide screen the centre is (1366 - 320) / 2 = 523, which can only become
    // 520 or 528.
    EXPECT_EQ(state.client.left % 8, 0);
    // Only the left edge is rounded, so the top is the exact centre.
    EXPECT_EQ(state.client.top, int32_t(screen.height - 200) / 2);

    // The position asked for is the window's; its frame comes before the client area.
    const platform::WindowFrame frame = platform::WindowGetFrame();
    // The coordinates given here are the window's outer corner. The client area therefore sits one
    // frame width and one caption-plus-frame height further in.
    KorvaDisplayMoveWindow(100, 50, 160, 120);
    state = platform::WindowGetState();
    // Adding 3 and then clearing the low three bits rounds to a multiple of 8, with remainders 0
    // to 4 going down and 5 to 7 going up. With frame.left 8, 108 + 3 = 111 becomes 104; with
    // frame.left 9, 109 + 3 = 112 stays 112.
    EXPECT_EQ(state.client.left, ((100 + frame.left + 3) & ~7));
    EXPECT_EQ(state.client.top, 50 + frame.top);
    EXPECT_EQ(state.client.Width(), 160);

    // A client area larger than the screen starts at its corner.
    KorvaDisplayMoveWindow(-1, -1, screen.width + 100, 100);
    // Centring something wider than the screen would give a negative position. The window is put
    // at 0 instead, so only the frame and the rounding move the client area.
    EXPECT_EQ(platform::WindowGetState().client.left, (frame.left + 3) & ~7);
}

TEST_F(Window, StylesAndTitles) {
    // The title is set while no window exists, so it must be held apart from any window and used
    // by the open that follows.
    KorvaDisplaySetTitle("KorvaScript");
    ASSERT_TRUE(KorvaDisplayOpen(64, 64, 0, 0,
                                 KORVA_DISPLAY_DIBS | KORVA_DISPLAY_NO_CAPTION |
                                     KORVA_DISPLAY_NO_DIALOG_FRAME));
    // With both the caption and the dialog frame turned off, the client area starts exactly at the
    // window's corner.
    const platform::WindowFrame frame = platform::WindowGetFrame();
    EXPECT_EQ(frame.top, 0);
    EXPECT_EQ(frame.left, 0);
    // The caption changes on an open window. The test only requires that this call and the one
    // after the close complete.
    KorvaDisplaySetCaption("KorvaPlay - Frame: 1");
    KorvaDisplayClose();
    // With the window closed, a caption has nothing to go on and must be dropped without failing.
    KorvaDisplaySetCaption("no window: ignored");
    ASSERT_TRUE(KorvaDisplayOpen(64, 64, 0, 0, KORVA_DISPLAY_DIBS));
    // A default window has a caption bar above its client area, so its top frame is thicker than
    // its side border.
    EXPECT_GT(platform::WindowGetFrame().top, platform::WindowGetFrame().left);
    // A null title is accepted and clears the stored title, so it does not reach later opens.
    KorvaDisplaySetTitle(nullptr);
}

TEST_F(Window, FocusFollowsTheUser) {
    ASSERT_TRUE(KorvaDisplayOpen(64, 64, 0, 0, KORVA_DISPLAY_DIBS));
    KorvaDisplayBuffer* b = KorvaDisplayCurrent();
    // Focus changes reach the buffer only when queued window messages are pumped, which is why
    // every headless change below is followed by a pump before HasFocus is read.
    KorvaDisplayPumpMessages();
    EXPECT_EQ(KorvaDisplayHasFocus(b), 1u);
    platform::headless::Focus(false);
    KorvaDisplayPumpMessages();
    EXPECT_EQ(KorvaDisplayHasFocus(b), 0u);
    platform::headless::Focus(true);
    KorvaDisplayPumpMessages();
    EXPECT_EQ(KorvaDisplayHasFocus(b), 1u);
    // Minimising counts as losing focus. A minimised window also has nothing to capture, so the
    // captured width is 0.
    platform::headless::Minimise(true);
    KorvaDisplayPumpMessages();
    EXPECT_EQ(KorvaDisplayHasFocus(b), 0u);
    EXPECT_EQ(platform::CaptureWindow().width, 0u);
    platform::headless::Minimise(false);
    KorvaDisplayPumpMessages();
    EXPECT_EQ(KorvaDisplayHasFocus(b), 1u);
    // A null buffer reports no focus rather than failing.
    EXPECT_EQ(KorvaDisplayHasFocus(nullptr), 0u);
}

TEST_F(Window, ARestoredWindowIsDrawnAgain) {
    ASSERT_TRUE(KorvaDisplayOpen(64, 64, 0, 0, KORVA_DISPLAY_DIBS));
    KorvaDisplayBuffer* b = KorvaDisplayCurrent();
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) SetPixel(b, x, y, uint8_t(x * y));
    KorvaDisplaySetPalette(b, DistinctPalette().data(), 0);
    // A null source and a 64x64 extent blit the whole buffer to the window.
    KorvaDisplayBlit(b, nullptr, 0, 0, 0, 0, 64, 64);
    platform::headless::Minimise(true);
    KorvaDisplayPumpMessages();
    platform::headless::Minimise(false);
    KorvaDisplayPumpMessages();
    // After the restore the window must again match the expected picture. The display therefore
    // redraws from its buffer when the window comes back, not only on the next blit.
    EXPECT_EQ(Differences(platform::CaptureWindow(), ExpectedPicture(b, format_)), 0u);
}

TEST_F(Window, AFullScreenBufferIsReusedAndClearedUnlessAskedToKeepIt) {
    // A 320x200 video is opened in the 320x240 full-screen mode.
    ASSERT_TRUE(KorvaDisplayOpen(320, 200, 0, 0, KORVA_DISPLAY_FULL_320X240));
    KorvaDisplayBuffer* b = KorvaDisplayCurrent();
    KorvaDisplaySetPalette(b, DistinctPalette().data(), 0);
    KorvaDisplayFill(b, 9);
    KorvaDisplayBlit(b, nullptr, 0, 0, 0, 0, b->Width, b->Height);

    // A smaller video keeps the buffer, kept as it is on request...
    ASSERT_TRUE(
        KorvaDisplayOpen(160, 120, 0, 0, KORVA_DISPLAY_FULL_320X240 | KORVA_DISPLAY_KEEP_PICTURE));
    // A 160x120 video fits the buffer already made for 320x240, so the same buffer object is
    // handed back.
    EXPECT_EQ(KorvaDisplayCurrent(), b);
    EXPECT_EQ(PixelAt(b, 100, 100), 9);
    // (160, 120) is the centre of the 320x240 mode, so it falls inside the picture wherever the
    // smaller video is placed.
    EXPECT_EQ(At(platform::CaptureWindow(), 160, 120), Shown(b, 9, PixelFormat::Xrgb8888));
    // ... and cleared and shown cleared otherwise, whatever mode the new open asks for.
    ASSERT_TRUE(KorvaDisplayOpen(160, 120, 0, 0, KORVA_DISPLAY_DIBS));
    EXPECT_EQ(KorvaDisplayCurrent(), b);
    EXPECT_EQ(PixelAt(b, 100, 100), 0);
    EXPECT_EQ(At(platform::CaptureWindow(), 160, 120), Shown(b, 0, PixelFormat::Xrgb8888));

    // A larger one gets a new buffer; a windowed one shows the window again.
    ASSERT_TRUE(KorvaDisplayOpen(400, 300, 10, 10, KORVA_DISPLAY_DIBS));
    b = KorvaDisplayCurrent();
    EXPECT_EQ(b->FullScreen, 0u);
    EXPECT_TRUE(platform::WindowGetState().visible);
    EXPECT_EQ(platform::CaptureWindow().width, 400u);
}

TEST_F(Window, AFailedOpenLeavesTheWindowWithoutABuffer) {
    ASSERT_TRUE(KorvaDisplayOpen(64, 64, 0, 0, KORVA_DISPLAY_DIBS));
    // A 640x480 video cannot fit the 320x200 mode, so the open fails. It drops the old buffer but
    // keeps the window.
    EXPECT_FALSE(KorvaDisplayOpen(640, 480, 0, 0, KORVA_DISPLAY_FULL_320X200));
    EXPECT_EQ(KorvaDisplayCurrent(), nullptr);
    EXPECT_NE(KorvaDisplayWindow(), nullptr);
    // Showing a null frame and pumping messages while no buffer exists must both be harmless.
    KorvaDisplayShowFrame(nullptr);
    KorvaDisplayPumpMessages();
    KorvaDisplayClose();
    // A first open that fails leaves no window at all.
    EXPECT_FALSE(KorvaDisplayOpen(0, 64, 0, 0, 0));
    EXPECT_EQ(KorvaDisplayWindow(), nullptr);
    EXPECT_FALSE(platform::WindowGetState().exists);
}

TEST_F(Window, TheDirectModeSavesVideoMemoryWhileAnotherProgramHasTheScreen) {
    ASSERT_TRUE(KorvaDisplayOpen(320, 200, 0, 0, KORVA_DISPLAY_FULL_320X200));
    KorvaDisplayBuffer* b = KorvaDisplayCurrent();
    // A 320x200 video in the matching mode is given the direct mode, which writes pixels straight
    // to the presenter's video memory.
    ASSERT_EQ(b->Mode, uint32_t(KORVA_MODE_FULL_320X200_DIRECT));
    EXPECT_EQ(KorvaDisplayHasFocus(b), 1u);
    KorvaDisplaySetPalette(b, DistinctPalette().data(), 0);
    for (uint32_t y = 0; y < 200; ++y)
        for (uint32_t x = 0; x < 320; ++x) SetPixel(b, x, y, uint8_t(x + y));
    const platform::Image before = platform::CaptureWindow();

    // The headless presenter wipes its video memory once the program hears that it has the screen
    // back. The picture matching `before` afterwards shows that the display kept a copy while
    // focus was away and wrote it back.
    platform::headless::Focus(false);
    KorvaDisplayPumpMessages();
    EXPECT_EQ(KorvaDisplayHasFocus(b), 0u);
    platform::headless::Focus(true);
    KorvaDisplayPumpMessages();
    EXPECT_EQ(KorvaDisplayHasFocus(b), 1u);
    EXPECT_EQ(Differences(platform::CaptureWindow(), before), 0u);
}

TEST_F(Window, DoubleBufferedFullScreenDrawsAgainWhenItGetsTheScreenBack) {
    ASSERT_TRUE(
        KorvaDisplayOpen(200, 150, 0, 0, KORVA_DISPLAY_FULL_320X200 | KORVA_DISPLAY_DOUBLE_BUFFER));
    KorvaDisplayBuffer* b = KorvaDisplayCurrent();
    KorvaDisplaySetPalette(b, DistinctPalette().data(), 0);
    for (uint32_t y = 0; y < 150; ++y)
        for (uint32_t x = 0; x < 200; ++x) SetPixel(b, x, y, uint8_t(x * 3 + y));
    KorvaDisplayBlit(b, nullptr, 0, 0, 0, 0, 200, 150);
    const platform::Image before = platform::CaptureWindow();
    platform::headless::Focus(false);
    // Focus is lost and regained before any pump, so both changes are handled by a single pump.
    platform::headless::Focus(true);
    KorvaDisplayPumpMessages();
    // The redraw must come from the back buffer. The 200x150 picture is centred in 320x200, so its
    // top-left is at ((320 - 200) / 2, (200 - 150) / 2) = (60, 25), where x * 3 + y gives index 0.
    EXPECT_EQ(Differences(platform::CaptureWindow(), before), 0u);
    // The picture sits in the middle of the mode.
    EXPECT_EQ(At(before, 60, 25), Shown(b, 0, PixelFormat::Xrgb8888));
}

TEST_F(Window, ClosingKeepsTheLastDescription) {
    KorvaDisplayClose(); // nothing open: nothing happens
    ASSERT_TRUE(KorvaDisplayOpen(64, 64, 0, 0, KORVA_DISPLAY_DIBS));
    KorvaDisplayClose();
    EXPECT_EQ(KorvaDisplayCurrent(), nullptr);
    EXPECT_EQ(KorvaDisplayWindow(), nullptr);
    EXPECT_FALSE(platform::WindowGetState().exists);
    // The buffer given must hold KORVA_DISPLAY_DESCRIPTION_SIZE characters.
    char text[KORVA_DISPLAY_DESCRIPTION_SIZE];
    uint32_t colours = 0;
    // After the close, the description and colour count of the mode just closed remain readable.
    // DIBs report 1 << 24 = 16777216 colours.
    KorvaDisplayLastClosed(text, &colours);
    EXPECT_STREQ(text, "Standard Windows DIBs");
    EXPECT_EQ(colours, 1u << 24);
    // Both output pointers may be null.
    KorvaDisplayLastClosed(nullptr, nullptr);
}

} // namespace
} // namespace korva::test
