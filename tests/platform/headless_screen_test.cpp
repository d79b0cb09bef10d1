// The headless window system: choosing it, the window on its desktop, drawing pictures,
// the scripted user, message boxes, the full-screen presenter and saving what it shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "platform/clock.h"
#include "platform/headless/screen.h"
#include "platform/png_file.h"
#include "platform/window_driver.h"
#include "tools/common/png_file.h"

namespace korva::platform {
namespace {

// Each test runs on the headless window system with a virtual clock starting at 0. TearDown
// destroys any window and goes back to the real clock, so neither leaks into the next test.
class Headless : public ::testing::Test {
  protected:
    void SetUp() override {
        headless::Use();
        UseVirtualClock(0);
    }
    void TearDown() override {
        WindowDestroy();
        UseRealClock();
    }
    // A window whose client area is w x h at x, y, shown.
    void Window(int32_t x, int32_t y, uint32_t w, uint32_t h) {
        // Create, place and show must come in this order for the window to appear at x, y.
        // Draining the queue afterwards removes the events these steps cause, so tests that count
        // events see only their own.
        ASSERT_TRUE(WindowCreate("test", {}));
        WindowPlace(x, y, w, h);
        WindowShow();
        Event e;
        while (PollEvent(e)) {
        }
    }
};

Rgb Pixel(const Image& image, uint32_t x, uint32_t y) {
    // An Image holds 3 bytes per pixel in unpadded rows; pixel (5, 2) of a 48-wide image starts at
    // (2 * 48 + 5) * 3 = 303.
    const uint8_t* p = &image.rgb[(size_t(y) * image.width + x) * 3];
    return {p[0], p[1], p[2]};
}

// Index i maps to the grey (i, i, i), so a drawn index can be read back directly as a colour
// value.
ColourMap Greys() {
    LogicalPalette grey;
    for (uint32_t i = 0; i < 256; ++i) grey.colours[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    ColourMap map;
    RealizePalette(grey, true, map);
    return map;
}

TEST_F(Headless, TheChoiceIsMadeOnceAndForcedByTheEnvironment) {
    // Clearing the driver makes the next WindowSystemStart choose again.
    ReplaceDriver(nullptr);
    EXPECT_EQ(WindowSystemRunning(), WindowBackend::None);
    // The environment variable forces headless mode silently, with nothing written to stderr.
    setenv("KORVANE_HEADLESS", "1", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(WindowSystemStart(), WindowBackend::Headless);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    unsetenv("KORVANE_HEADLESS");
    // With the variable gone the answer stays headless: once made, the choice is kept until the
    // driver is replaced.
    EXPECT_EQ(WindowSystemStart(), WindowBackend::Headless);

    // Without a display that shows anything, one line says so.
    ReplaceDriver(nullptr);
    // The SDL dummy driver shows nothing, so starting falls back to headless mode and writes
    // exactly one line containing "headless". The depth variable then picks the 5-6-5 screen
    // format.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("KORVANE_SCREEN_DEPTH", "16", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(WindowSystemStart(), WindowBackend::Headless);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("headless"), std::string::npos) << said;
    EXPECT_EQ(Screen().format, PixelFormat::Rgb565);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("KORVANE_SCREEN_DEPTH");
}

TEST_F(Headless, PicturesAreDrawnUprightStretchedAndCutToTheClientAreaAndScreen) {
    Window(1000, 740, 48, 48); // hangs over the right and bottom edges of the desktop
    // Each row has three pixels and one padding byte, so the pitch is 4 and the padding must never
    // be drawn.
    uint8_t pixels[4 * 3] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}; // 3x3, pitch 4
    const ColourMap map = Greys();
    // When bottomUp is set, memory row 0 is the picture's bottom row, so the top row is 7, 8, 9
    // instead of 1, 2, 3.
    for (bool bottomUp : {false, true}) {
        SCOPED_TRACE(bottomUp);
        const Picture picture{pixels, 4, 3, 3, bottomUp};
        // Shown three times over, its top-left at (-3, 0) of the client area.
        DrawPicture(picture, -3, 0, 9, 9, {-100, -100, 100, 100}, map);
        const Image shown = CaptureWindow();
        ASSERT_EQ(shown.width, 48u);
        const uint8_t top = bottomUp ? 7 : 1;
        EXPECT_EQ(Pixel(shown, 0, 0), (Rgb{uint8_t(top + 1), uint8_t(top + 1), uint8_t(top + 1)}));
        EXPECT_EQ(Pixel(shown, 5, 2), (Rgb{uint8_t(top + 2), uint8_t(top + 2), uint8_t(top + 2)}));
        EXPECT_EQ(Pixel(shown, 6, 0), (Rgb{}));
        // Columns beyond the desktop's right edge are not there to be seen or written.
        EXPECT_EQ(Pixel(shown, 30, 0), (Rgb{}));
    }
    // Only the part asked for is drawn.
    FillBlack({0, 0, 48, 48});
    // The clip {1, 1, 2, 2} excludes its right and bottom edges, so it covers only pixel (1, 1).
    // That is the middle of row 4, 5, 6, which is 5.
    DrawPicture({pixels, 4, 3, 3, false}, 0, 0, 3, 3, {1, 1, 2, 2}, map);
    const Image shown = CaptureWindow();
    EXPECT_EQ(Pixel(shown, 1, 1), (Rgb{5, 5, 5}));
    EXPECT_EQ(Pixel(shown, 0, 0), (Rgb{}));
    EXPECT_EQ(Pixel(shown, 2, 2), (Rgb{}));
    // Bad pictures draw nothing.
    DrawPicture({nullptr, 4, 3, 3, false}, 0, 0, 3, 3, {0, 0, 3, 3}, map);
    DrawPicture({pixels, 2, 3, 3, false}, 0, 0, 3, 3, {0, 0, 3, 3}, map);
    DrawPicture({pixels, 4, 3, 3, false}, 0, 0, 0, 3, {0, 0, 3, 3}, map);
    EXPECT_EQ(Pixel(CaptureWindow(), 0, 0), (Rgb{}));
}

TEST_F(Headless, AHiddenWindowIsNotDrawn) {
    // The window is placed but never shown. Drawing must then leave the desktop unchanged, and
    // capturing it gives an empty image.
    ASSERT_TRUE(WindowCreate("hidden", {}));
    WindowPlace(10, 10, 8, 8);
    uint8_t pixel = 200;
    const Image desktop = headless::CaptureDesktop();
    DrawPicture({&pixel, 1, 1, 1, false}, 0, 0, 8, 8, {0, 0, 8, 8}, Greys());
    EXPECT_EQ(headless::CaptureDesktop().rgb, desktop.rgb);
    EXPECT_EQ(CaptureWindow().width, 0u);
}

TEST_F(Headless, TheScriptedUserIsHeardInOrder) {
    Window(100, 100, 64, 64);
    // A shifted F2 gives only a KeyDown. Enter with character 13 gives a KeyDown followed by a
    // Char event whose key is Other.
    headless::KeyDown(Key::F2, kShift);
    headless::KeyDown(Key::Enter, 0, 13);
    // A click is delivered as one MouseUp in client coordinates. It also moves the cursor, which
    // is read in desktop coordinates: 100 + 3 = 103.
    headless::Click(MouseButton::Right, 3, 4);
    headless::Focus(false);
    headless::Focus(false); // no change, no event
    headless::CloseBox();
    struct Expect {
        EventKind kind;
        Key key;
        uint8_t character;
    } expected[] = {{EventKind::KeyDown, Key::F2, 0},      {EventKind::KeyDown, Key::Enter, 0},
                    {EventKind::Char, Key::Other, 13},     {EventKind::MouseUp, Key::Other, 0},
                    {EventKind::FocusLost, Key::Other, 0}, {EventKind::Close, Key::Other, 0}};
    for (const Expect& x : expected) {
        Event e;
        ASSERT_TRUE(PollEvent(e));
        EXPECT_EQ(e.kind, x.kind);
        EXPECT_EQ(e.key, x.key);
        EXPECT_EQ(e.character, x.character);
        if (e.kind == EventKind::MouseUp) {
            EXPECT_EQ(e.button, MouseButton::Right);
            EXPECT_EQ(e.x, 3);
            EXPECT_EQ(CursorPosition().x, 103);
        }
    }
    Event e;
    EXPECT_FALSE(PollEvent(e));
    // After the single FocusLost event the window is unfocused, and the queue holds nothing more.
    EXPECT_FALSE(WindowGetState().focused);
}

TEST_F(Headless, WaitingWithNothingScriptedLetsTimePassThenCloses) {
    Window(0, 0, 8, 8);
    // The typed "k" comes out as one event: it is polled once below, and the next event is Close.
    headless::Type("k");
    const uint32_t start = Milliseconds();
    // Because an event is already queued, waiting returns at once and the virtual clock does not
    // move.
    WaitEvents(50);
    EXPECT_EQ(Milliseconds(), start); // something was waiting
    Event e;
    ASSERT_TRUE(PollEvent(e));
    // With the queue empty, the wait lets the full 50 ms pass on the virtual clock and then, by
    // default, queues a Close.
    WaitEvents(50);
    EXPECT_EQ(Milliseconds(), start + 50);
    ASSERT_TRUE(PollEvent(e));
    EXPECT_EQ(e.kind, EventKind::Close);

    HeadlessScreenOptions patient;
    // With closeWhenIdle off, an idle wait passes time without queuing a Close.
    patient.closeWhenIdle = false;
    headless::Use(patient);
    WaitEvents(20);
    EXPECT_FALSE(PollEvent(e));
}

TEST_F(Headless, MessageBoxesTakeScriptedAnswersOrTheirFirstButton) {
    // The scripted answer applies only to the next box. Later boxes take their first button: Yes,
    // Abort and Retry.
    headless::AnswerNextBox(Answer::No);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox("Quit?", "Really\r\nquit?", Buttons::YesNo, BoxIcon::Question),
              Answer::No);
    EXPECT_EQ(MessageBox("Again", "x", Buttons::YesNoCancel, BoxIcon::None), Answer::Yes);
    EXPECT_EQ(MessageBox("Disk", "x", Buttons::AbortRetryIgnore, BoxIcon::Stop), Answer::Abort);
    // A null title and a null text are accepted.
    EXPECT_EQ(MessageBox(nullptr, nullptr, Buttons::RetryCancel, BoxIcon::Warning), Answer::Retry);
    const std::string err = testing::internal::GetCapturedStderr();
    // Each box is written to stderr as "title: text", with "\r\n" turned into "\n". The recorded
    // text is turned the same way.
    EXPECT_NE(err.find("Quit?: Really\nquit?\n"), std::string::npos) << err;
    ASSERT_EQ(headless::BoxesShown().size(), 4u);
    EXPECT_EQ(headless::BoxesShown()[0].text, "Really\nquit?");
    EXPECT_EQ(headless::BoxesShown()[2].icon, BoxIcon::Stop);

    // A run that shows boxes without end keeps only the last few.
    testing::internal::CaptureStderr();
    // The 1000 boxes are added to the 4 shown above, giving a count of 1004. Only the newest
    // kBoxesKept are kept, the last of them being "999".
    for (int i = 0; i < 1000; ++i)
        MessageBox("Many", std::to_string(i).c_str(), Buttons::Ok, BoxIcon::None);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(headless::BoxesShownCount(), 1004u);
    EXPECT_EQ(headless::BoxesShown().size(), headless::kBoxesKept);
    EXPECT_EQ(headless::BoxesShown().back().text, "999");
    headless::ForgetBoxes();
    EXPECT_TRUE(headless::BoxesShown().empty());
}

TEST_F(Headless, TheFullScreenPresenterShowsPicturesCentredAndLosesVideoMemory) {
    // The full-screen presenter needs a window, and it offers only the 320x240 and 320x200 sizes;
    // 640x480 is refused.
    EXPECT_FALSE(FullScreenBegin(320, 200)); // no window yet
    Window(0, 0, 64, 64);
    EXPECT_FALSE(FullScreenBegin(640, 480));
    ASSERT_TRUE(FullScreenBegin(320, 240));
    EXPECT_EQ(FullScreenVideoMemory(), nullptr); // only the 320x200 mode has it
    std::array<Rgb, 256> palette{};
    palette[1] = {10, 20, 30};
    palette[2] = {40, 50, 60};
    FullScreenSetPalette(palette);
    std::vector<uint8_t> picture(8 * 4, 1);
    // The 8x4 picture is centred at ((320 - 8) / 2, (240 - 4) / 2) = (156, 118). Its top row is
    // memory row 3, which holds index 1. Row 121 is memory row 0, whose first byte is 2. Column
    // 155 lies outside the picture and shows palette[0].
    picture[0] = 2; // memory row 0: the bottom row of a bottom-up picture
    FullScreenDraw({picture.data(), 8, 8, 4, true});
    Image shown = CaptureWindow();
    ASSERT_EQ(shown.width, 320u);
    ASSERT_EQ(shown.height, 240u);
    EXPECT_EQ(Pixel(shown, 156, 118), palette[1]);
    EXPECT_EQ(Pixel(shown, 156, 121), palette[2]);
    EXPECT_EQ(Pixel(shown, 155, 118), palette[0]);
    // Ending full screen gives back the 64x64 window.
    FullScreenEnd();
    EXPECT_EQ(CaptureWindow().width, 64u);

    ASSERT_TRUE(FullScreenBegin(320, 200));
    FullScreenSetPalette(palette);
    uint8_t* memory = FullScreenVideoMemory();
    ASSERT_NE(memory, nullptr);
    // Video memory is 320 * 200 = 64000 bytes, one per pixel. Byte 63999 is therefore pixel (319,
    // 199), and writing it shows at once.
    memory[63999] = 2;
    EXPECT_EQ(Pixel(CaptureWindow(), 319, 199), palette[2]);
    EXPECT_TRUE(FullScreenFocused());
    headless::Focus(false);
    // FullScreenFocused follows the headless focus at once, without any event being polled.
    EXPECT_FALSE(FullScreenFocused());
    headless::Focus(true);
    EXPECT_EQ(memory[63999], 2); // lost only once the program hears it has the screen back
    Event e;
    while (PollEvent(e)) {
    }
    // The video memory is wiped only once the queued focus events are polled.
    EXPECT_EQ(memory[63999], 0);
    FullScreenEnd();
}

TEST_F(Headless, WhatTheWindowShowsCanBeSavedAsPng) {
    Window(50, 60, 20, 10);
    uint8_t pixels[2] = {30, 200};
    // The 2x1 picture stretched to 20x10 makes columns 0 to 9 grey 30 and columns 10 to 19 grey
    // 200. Byte 3 * 19 is the red of pixel (19, 0).
    DrawPicture({pixels, 2, 2, 1, false}, 0, 0, 20, 10, {0, 0, 20, 10}, Greys());
    const Image shown = CaptureWindow();
    // The process id in the file name keeps concurrent runs from sharing a file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("korvane-window-" + std::to_string(::getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(SavePng(path.string(), shown, error)) << error;
    const tools::PngPicture read = tools::ReadPng(path.string());
    std::filesystem::remove(path);
    EXPECT_EQ(read.width, 20u);
    EXPECT_EQ(read.height, 10u);
    EXPECT_EQ(read.pixels, shown.rgb);
    EXPECT_EQ(read.pixels[0], 30);
    EXPECT_EQ(read.pixels[3 * 19], 200);
    // Saving fails for an empty image and for a folder that does not exist.
    EXPECT_FALSE(SavePng(path.string(), Image{}, error));
    EXPECT_FALSE(SavePng("/nonexistent-folder/x.png", shown, error));
}

TEST_F(Headless, TheSurfaceLocksAsTheWholeDesktop) {
    HeadlessScreenOptions options;
    options.format = PixelFormat::Rgb565;
    options.width = 640;
    options.height = 480;
    // The task bar takes 40 rows off the bottom of the 480-row desktop, leaving a work area 440
    // rows high.
    options.taskBarHeight = 40;
    headless::Use(options);
    Window(16, 20, 32, 32);
    SurfaceLock lock;
    // The lock covers the whole desktop, not just the window, so the client corner (16, 20) is
    // found through the pitch.
    ASSERT_TRUE(SurfaceLockAll(lock));
    EXPECT_EQ(lock.geometry.width, 640u);
    EXPECT_EQ(lock.geometry.clientX, 16);
    EXPECT_EQ(lock.geometry.clientY, 20);
    EXPECT_EQ(lock.geometry.workArea, (Rect{0, 0, 640, 440}));
    EXPECT_EQ(lock.geometry.format, PixelFormat::Rgb565);
    EXPECT_GE(lock.pitch, 640 * 2);
    // 0xF800 is pure red on a 5-6-5 screen.
    lock.pixels[20 * lock.pitch + 16 * 2] = 0x00;
    lock.pixels[20 * lock.pitch + 16 * 2 + 1] = 0xF8;
    // Unlocking names the one changed pixel, which is client pixel (0, 0).
    SurfaceUnlock({16, 20, 17, 21});
    EXPECT_EQ(Pixel(CaptureWindow(), 0, 0), (Rgb{255, 0, 0}));
    headless::SetSurfaceLockable(false);
    EXPECT_FALSE(SurfaceLockAll(lock));
    // Both lock attempts are counted, the refused one included.
    EXPECT_EQ(headless::SurfaceLocks(), 2u);
}

// The headless screen keeps presented pictures as indexes until somebody looks. Whatever
// mix of presents through changing maps, stretched or cut, fills and direct writes, it
// must show what drawing the pixels at once shows.
TEST_F(Headless, KeptIndexesShowWhatPixelsDrawnAtOnceShow) {
    // Each format is run twice with the same seed 11, once writing pixels at once and once keeping
    // indexes, so both runs make the same calls.
    for (PixelFormat format : {PixelFormat::Xrgb8888, PixelFormat::Rgb565, PixelFormat::Rgb888}) {
        std::vector<Image> shown[2];
        for (int keep = 0; keep < 2; ++keep) {
            HeadlessScreenOptions options;
            options.format = format;
            headless::Use(options);
            Window(30, 40, 96, 64);
            Driver().Surface().KeepIndexes(keep == 1);
            std::mt19937 random(11);
            auto below = [&](uint32_t n) { return uint32_t(random() % n); };
            // Map 1 reverses the greys. Map 2 uses multiplication by the odd number 37 modulo 256,
            // which reaches every index exactly once; for example i = 7 gives 259 & 255 = 3.
            ColourMap maps[3] = {Greys(), Greys(), Greys()};
            for (uint32_t i = 0; i < 256; ++i) {
                maps[1].pixel[i] = maps[0].pixel[255 - i];
                maps[2].pixel[i] = maps[0].pixel[(i * 37) & 255];
            }
            for (int op = 0; op < 400; ++op) {
                // Kinds 0 to 5 present pictures, 6 fills, 7 writes straight to the surface, and 8
                // and 9 capture.
                const uint32_t kind = below(10);
                // Positions run from -8 to past the 96x64 client area, so some operations hang off
                // the edges.
                const int32_t x = int32_t(below(110)) - 8, y = int32_t(below(80)) - 8;
                const Rect part{x, y, x + int32_t(below(90)), y + int32_t(below(70))};
                if (kind < 6) { // many small presents, so that more than the kept few pile up
                    // Kinds below 3 are narrow, clipped to their own rectangle and drawn through
                    // map 0. The others are up to 100 wide, clipped to a random part and drawn
                    // through any of the three maps. A stretched picture is drawn twice as wide
                    // and 3 rows taller.
                    const uint32_t w = 1 + below(kind < 3 ? 8 : 100), h = 1 + below(70);
                    std::vector<uint8_t> pixels(size_t(w) * h);
                    for (auto& p : pixels) p = uint8_t(random());
                    const bool stretched = below(4) == 0;
                    DrawPicture({pixels.data(), w, w, h, below(2) == 0}, x, y,
                                stretched ? w * 2 : w, stretched ? h + 3 : h,
                                kind < 3 ? Rect{x, y, x + int32_t(w), y + int32_t(h)} : part,
                                maps[below(kind < 3 ? 1 : 3)]);
                } else if (kind == 6) {
                    FillBlack(part);
                } else if (kind == 7) {
                    SurfaceLock lock;
                    ASSERT_TRUE(SurfaceLockAll(lock));
                    const uint32_t bytes = BytesPerPixel(format);
                    // Twenty random bytes land inside the client area, rows 40 to 103 and columns
                    // 30 to 125 of the desktop, which is exactly the rectangle unlocked below.
                    for (int k = 0; k < 20; ++k)
                        lock.pixels[size_t(40 + below(64)) * lock.pitch + (30 + below(96)) * bytes +
                                    below(bytes)] = uint8_t(random());
                    SurfaceUnlock({30, 40, 126, 104});
                } else {
                    shown[keep].push_back(CaptureWindow());
                }
            }
            // A final capture means every run is compared at least once.
            shown[keep].push_back(CaptureWindow());
            // The window is destroyed so that the next Use starts from an empty desktop.
            WindowDestroy();
        }
        ASSERT_EQ(shown[0].size(), shown[1].size());
        for (size_t i = 0; i < shown[0].size(); ++i)
            ASSERT_EQ(shown[0][i].rgb, shown[1][i].rgb) << int(format) << ", look " << i;
    }
}

} // namespace
} // namespace korva::platform
