// A real SDL window on an X server (run under xvfb-run): a decoded frame is shown and what
// the X server then holds for the window is compared with the picture; the picture
// stretched or full screen must stay sharp, and the close box and keys must reach the
// key queue.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "display/korva_display.h"
#include "tests/display/display_fixture.h"
#include "tests/support/clip.h"
#include "tests/support/files.h"

// Last: Xlib's macros (None, Bool, Status) would otherwise rename our own names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace korva::test {
namespace {

// The same title is given to the window and used to find it among the X server's windows.
constexpr const char* kTitle = "Korvane window test";

class SdlWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Without DISPLAY the window system is not started, and every SetUp skips.
        if (!std::getenv("DISPLAY")) return;
        KorvaDisplaySetTitle(kTitle);
        platform::WindowSystemStart();
    }
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
        // x_ is a second X connection of the test's own, used only to look at the window and send
        // it events.
        ASSERT_EQ(platform::WindowSystemRunning(), platform::WindowBackend::Sdl);
        x_ = XOpenDisplay(nullptr);
        ASSERT_NE(x_, nullptr);
    }
    void TearDown() override {
        // Closing, clearing the stretch and draining keys keep one test's window size and leftover
        // keys from reaching the next.
        KorvaDisplayClose();
        KorvaDisplaySetStretch(0, 0);
        TakeKeys();
        if (x_) XCloseDisplay(x_);
    }

    // The X window with our title.
    Window Find(Window from) {
        char* name = nullptr;
        if (XFetchName(x_, from, &name) && name) {
            const bool ours = std::string(name) == kTitle;
            XFree(name);
            if (ours) return from;
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree(x_, from, &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) found = Find(children[i]);
            if (children) XFree(children);
        }
        return found;
    }

    // What the X server shows in a rectangle of the window (or of the whole screen).
    platform::Image Grab(Window window, uint32_t width, uint32_t height) {
        // Flushes this connection's requests and waits for the server before reading pixels.
        XSync(x_, False);
        platform::Image image{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
        XImage* got = XGetImage(x_, window, 0, 0, width, height, AllPlanes, ZPixmap);
        // When the image cannot be read, an empty image comes back, and it cannot equal a picture.
        if (!got) return {};
        // Shifts the mask down to bit 0 and scales the field to 0–255. With a 565 red mask 0xF800,
        // the shift is 11 and the mask is 0x1F, so a field of 16 gives 16*255/31 = 131. A zero
        // mask yields 0 without dividing by zero.
        auto channel = [](unsigned long pixel, unsigned long mask) {
            int shift = 0;
            while (mask && !(mask & 1)) mask >>= 1, ++shift;
            return uint8_t(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
        };
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                const unsigned long p = XGetPixel(got, int(x), int(y));
                uint8_t* o = &image.rgb[(size_t(y) * width + x) * 3];
                o[0] = channel(p, got->red_mask);
                o[1] = channel(p, got->green_mask);
                o[2] = channel(p, got->blue_mask);
            }
        XDestroyImage(got);
        return image;
    }

    // Pumps and looks again until `good` holds or two seconds have passed.
    bool Eventually(const std::function<bool()>& good) {
        // The server shows frames some time after they are sent, so the check is retried while
        // messages are pumped. One last look follows the deadline.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            KorvaDisplayPumpMessages();
            if (good()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return good();
    }

    // Opens the display for a video and shows its first frames.
    void ShowVideo(Clip& clip, uint32_t flags) {
        ASSERT_TRUE(KorvaDisplayOpen(clip.k->Width, clip.k->Height, 40, 30, flags));
        KorvaDisplayBuffer* b = KorvaDisplayCurrent();
        ASSERT_TRUE(KorvaDisplaySetOutput(clip.k, 0, 0));
        // Up to three frames are shown, advancing before each after the first. A changed palette
        // is set before its frame is decoded.
        for (uint32_t f = 0; f < 3 && f < clip.k->Frames; ++f) {
            if (f) KorvaAdvanceFrame(clip.k);
            if (clip.k->PaletteChanged) KorvaDisplaySetPalette(b, clip.k->Palette, 0);
            KorvaDecodeFrame(clip.k);
            KorvaDisplayShowFrame(clip.k);
        }
    }

    Display* x_ = nullptr;
};

// A frame of a sample when the samples are there, else one made here.
std::vector<uint8_t> SomeVideo() {
    const auto dir = SamplesDir();
    if (!dir.empty()) return ReadAll(dir / "p08_160x120_deep_codes_cells.krv");
    // Without samples, a 160x120 video is built with one frame of full runs. Each run's blocks get
    // values from the run's index, and the frame gets 64 triples of palette bytes.
    auto v = VideoOf(160, 120, {RunsOf(writer::Full, 40 * 30)});
    for (size_t i = 0; i < v.frames[0].runs.size(); ++i)
        for (auto& block : v.frames[0].runs[i].blocks)
            block.a = {uint16_t(i * 77), 0x1234, 0x4321, uint16_t(i)}, block.b = block.a;
    std::vector<uint8_t> commands;
    for (int i = 0; i < 64; ++i)
        commands.insert(commands.end(), {uint8_t(i), uint8_t(63 - i), uint8_t(i / 2)});
    v.frames[0].palette = commands;
    return writer::WriteVideo(v);
}

TEST_F(SdlWindow, TheWindowShowsTheDecodedFrame) {
    Clip clip(SomeVideo(), KORVA_OPEN_NEVER_DROP);
    ASSERT_NE(clip.k, nullptr);
    ShowVideo(clip, KORVA_DISPLAY_DIBS);
    const KorvaDisplayBuffer* b = KorvaDisplayCurrent();
    const Window window = Find(DefaultRootWindow(x_));
    ASSERT_NE(window, 0u);
    // The picture the buffer should produce on a 32-bit screen is what both X's pixels and the
    // platform's capture must match.
    const platform::Image expected = ExpectedPicture(b, platform::PixelFormat::Xrgb8888);
    EXPECT_TRUE(
        Eventually([&] { return Differences(Grab(window, b->Width, b->Height), expected) == 0; }));
    // The platform's own reading of the renderer agrees.
    EXPECT_EQ(Differences(platform::CaptureWindow(), expected), 0u);
}

TEST_F(SdlWindow, AStretchedPictureStaysSharp) {
    Clip clip(SomeVideo(), KORVA_OPEN_NEVER_DROP);
    KorvaDisplaySetStretch(clip.k->Width * 2, clip.k->Height * 2);
    ShowVideo(clip, KORVA_DISPLAY_DIB_SECTION);
    const KorvaDisplayBuffer* b = KorvaDisplayCurrent();
    // The stretch asked for before opening must already show in the buffer's display width.
    ASSERT_EQ(b->DisplayWidth, clip.k->Width * 2);
    const Window window = Find(DefaultRootWindow(x_));
    ASSERT_NE(window, 0u);
    const platform::Image expected = ExpectedPicture(b, platform::PixelFormat::Xrgb8888);
    EXPECT_TRUE(Eventually([&] {
        return Differences(Grab(window, b->DisplayWidth, b->DisplayHeight), expected) == 0;
    }));
}

TEST_F(SdlWindow, FullScreenModesFillTheScreenScaledByWholeNumbers) {
    Clip clip(SomeVideo(), KORVA_OPEN_NEVER_DROP);
    ShowVideo(clip, KORVA_DISPLAY_FULL_320X200 | KORVA_DISPLAY_DOUBLE_BUFFER);
    const KorvaDisplayBuffer* b = KorvaDisplayCurrent();
    ASSERT_EQ(b->Mode, uint32_t(KORVA_MODE_FULL_320X200));
    Screen* screen = DefaultScreenOfDisplay(x_);
    const uint32_t sw = uint32_t(WidthOfScreen(screen)), sh = uint32_t(HeightOfScreen(screen));
    // Only whole-number scales keep pixels sharp. On a 1280x1024 screen, min(4, 5) = 4, so left =
    // 0 and top = (1024 - 800) / 2 = 112. A 160x120 video then sits at x0 = 80, y0 = 40 inside the
    // 320x200 mode.
    const uint32_t scale = std::min(sw / 320, sh / 200);
    ASSERT_GE(scale, 1u);
    const uint32_t left = (sw - 320 * scale) / 2, top = (sh - 200 * scale) / 2;
    const uint32_t x0 = (320 - b->Width) / 2, y0 = (200 - b->Height) / 2;
    // Every screen pixel of a mode pixel has its colour: nothing is blurred.
    auto sharp = [&] {
        const platform::Image shown = Grab(DefaultRootWindow(x_), sw, sh);
        // Every 5th column of every 3rd row is sampled. For each, the first and last screen pixel
        // on the diagonal of its scale-by-scale square must both have the mode pixel's colour.
        for (uint32_t y = 0; y < b->Height; y += 3)
            for (uint32_t x = 0; x < b->Width; x += 5) {
                const platform::Rgb want =
                    Shown(b, PixelAt(b, x, y), platform::PixelFormat::Xrgb8888);
                for (uint32_t d : {0u, scale - 1})
                    if (!(At(shown, left + (x0 + x) * scale + d, top + (y0 + y) * scale + d) ==
                          want))
                        return false;
            }
        return true;
    };
    EXPECT_TRUE(Eventually(sharp));
}

TEST_F(SdlWindow, TheCloseBoxAndKeysReachTheKeyQueue) {
    ASSERT_TRUE(KorvaDisplayOpen(64, 64, 40, 30, KORVA_DISPLAY_DIBS));
    const Window window = Find(DefaultRootWindow(x_));
    ASSERT_NE(window, 0u);
    // Until the window has the keyboard, keys go elsewhere.
    ASSERT_TRUE(Eventually([] { return KorvaDisplayHasFocus(KorvaDisplayCurrent()) == 1; }));
    // Drains anything queued before the events below, so only they are compared.
    TakeKeys();

    XEvent close{};
    // A WM_PROTOCOLS message carrying WM_DELETE_WINDOW is what the close box produces; here it is
    // sent straight to the window.
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(x_, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(x_, window, False, NoEventMask, &close);

    // Each key is sent as a press and then a release. Its keycode comes from the server's keyboard
    // map.
    auto press = [&](KeySym key) {
        XKeyEvent e{};
        e.display = x_;
        e.window = window;
        e.root = DefaultRootWindow(x_);
        e.same_screen = True;
        e.keycode = XKeysymToKeycode(x_, key);
        for (int type : {KeyPress, KeyRelease}) {
            e.type = type;
            XSendEvent(x_, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                       reinterpret_cast<XEvent*>(&e));
        }
    };
    press(XK_F1);
    press(XK_Escape);
    press(XK_Home);
    press(XK_a);
    XFlush(x_);
    // The close comes first because it was sent first, and Escape arrives as 27. Releases add no
    // entries.
    const std::vector<uint8_t> expected{KORVA_KEY_CLOSE, KORVA_KEY_F1, 27, KORVA_KEY_HOME, 'a'};
    std::vector<uint8_t> keys;
    EXPECT_TRUE(Eventually([&] {
        // TakeKeys empties the queue, so keys are gathered across polls until enough have come.
        for (uint8_t k : TakeKeys()) keys.push_back(k);
        return keys.size() >= expected.size();
    }));
    EXPECT_EQ(keys, expected);
    // The close box only queues KORVA_KEY_CLOSE; the window is still there.
    EXPECT_NE(KorvaDisplayWindow(), nullptr); // the close box does not close
}

} // namespace
} // namespace korva::test
