// The display window: made by the first KorvaDisplayOpen, given a new buffer by each later
// one (a large enough full-screen buffer is reused), placed, and closed with its buffer.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "display/layer_state.h"
#include "platform/input.h"

namespace korva::display {
namespace {

// Maps the method bits of the display flags to a mode request, keeping automatic for any method
// not listed, then adds the no-acceleration, smoothing and interlaced request bits from their own
// flags.
uint32_t RequestOf(uint32_t flags) {
    uint32_t mode = KORVA_MODE_AUTOMATIC;
    switch (flags & KORVA_DISPLAY_METHOD_MASK) {
    case KORVA_DISPLAY_FULL_320X240:
        mode = KORVA_MODE_FULL_320X240;
        break;
    case KORVA_DISPLAY_FULL_320X200:
        // Without KORVA_DISPLAY_DOUBLE_BUFFER a 320x200 request becomes the direct mode.
        mode = flags & KORVA_DISPLAY_DOUBLE_BUFFER ? KORVA_MODE_FULL_320X200
                                                   : KORVA_MODE_FULL_320X200_DIRECT;
        break;
    case KORVA_DISPLAY_DIBS:
        mode = KORVA_MODE_DIBS;
        break;
    case KORVA_DISPLAY_DIB_SECTION:
        mode = KORVA_MODE_DIB_SECTION;
        break;
    }
    return mode | (flags & KORVA_DISPLAY_NO_ACCELERATION ? KORVA_REQUEST_NO_ACCELERATION : 0) |
           (flags & KORVA_DISPLAY_SMOOTHING ? KORVA_REQUEST_SMOOTHING : 0) |
           (flags & KORVA_DISPLAY_INTERLACED ? KORVA_REQUEST_INTERLACED : 0);
}

// The window's client area centred on the screen along one axis; one larger than the
// screen starts at the screen's edge, frame included.
int32_t Centred(uint32_t screen, uint32_t client, int32_t frame) {
    if (client > screen) return 0;
    // The result is the window's origin, so adding the frame back puts the client area in the
    // middle: screen 640, client 320, frame 4 gives 156, and the client area starts at 160.
    return int32_t((screen - client) / 2) - frame;
}

void ShowWindowInFront() {
    platform::WindowShow();
}

} // namespace

// The client area's left edge goes to the nearest multiple of 8 on the screen (remainders
// 1 to 4 down, 5 to 7 up), where whole groups of pixels can be written at once.
int32_t AlignedClientX(int32_t clientX) {
    // Done in 64 bits so that adding 3 cannot overflow: 12 gives 15 & ~7 = 8, and 13 gives 16 & ~7
    // = 16.
    return int32_t((int64_t(clientX) + 3) & ~int64_t{7});
}

} // namespace korva::display

using namespace korva;
using namespace korva::display;

// Does nothing without a window. Sizes are clamped to 1..16384, and -1 for a coordinate centres
// the window on that axis. The new client size is stored in the layer before the window is placed.
extern "C" void KorvaDisplayMoveWindow(int32_t x, int32_t y, uint32_t clientWidth,
                                       uint32_t clientHeight) {
    LayerState& layer = Layer();
    if (!layer.window) return;
    clientWidth = std::clamp(clientWidth, 1u, 16384u);
    clientHeight = std::clamp(clientHeight, 1u, 16384u);
    const platform::ScreenFacts screen = platform::Screen();
    if (x == -1) x = Centred(screen.width, clientWidth, layer.frame.left);
    if (y == -1) y = Centred(screen.height, clientHeight, layer.frame.top);
    layer.clientWidth = clientWidth;
    layer.clientHeight = clientHeight;
    // Window origin plus frame gives the client origin, in 64 bits so a large coordinate cannot
    // overflow before the clamp to ±65536; only x is then aligned.
    const int64_t clientX = int64_t(x) + layer.frame.left, clientY = int64_t(y) + layer.frame.top;
    platform::WindowPlace(AlignedClientX(int32_t(std::clamp<int64_t>(clientX, -65536, 65536))),
                          int32_t(std::clamp<int64_t>(clientY, -65536, 65536)), clientWidth,
                          clientHeight);
}

// With a window already open, a current full-screen buffer at least as large as asked is kept;
// otherwise the current buffer is closed and a new one opened. Without a window, one is made first
// and destroyed again if no buffer opens. Returns 1 on success, 0 on failure.
extern "C" uint32_t KorvaDisplayOpen(uint32_t width, uint32_t height, int32_t x, int32_t y,
                                     uint32_t displayFlags) {
    LayerState& layer = Layer();
    const uint32_t request = RequestOf(displayFlags);
    if (layer.window) {
        KorvaDisplayBuffer* current = layer.current;
        if (current && current->FullScreen && current->Width >= width &&
            current->Height >= height) {
            if (!(displayFlags & KORVA_DISPLAY_KEEP_PICTURE)) KorvaDisplayClear(0);
            // A reused buffer places the window at the buffer's own display size, not at the width
            // and height asked for.
            KorvaDisplayMoveWindow(x, y, current->DisplayWidth, current->DisplayHeight);
            platform::WindowUpdate();
            return 1;
        }
        const bool wasFullScreen = current && current->FullScreen;
        if (current) KorvaDisplayBufferClose(current);
        KorvaDisplayBuffer* b = KorvaDisplayBufferOpen(&layer.token, request, width, height,
                                                       layer.stretchWidth, layer.stretchHeight);
        if (!b) return 0;
        layer.current = b;
        KorvaDisplayMoveWindow(x, y, b->DisplayWidth, b->DisplayHeight);
        // After the full-screen presenter the window was never shown; a windowed buffer
        // that nobody can see would be no use.
        const platform::WindowState state = platform::WindowGetState();
        if (!b->FullScreen && (wasFullScreen || !state.visible || state.minimised))
            ShowWindowInFront();
        platform::WindowUpdate();
        return 1;
    }

    platform::WindowStyle style;
    style.caption = !(displayFlags & KORVA_DISPLAY_NO_CAPTION);
    style.dialogFrame = !(displayFlags & KORVA_DISPLAY_NO_DIALOG_FRAME);
    style.thinBorder = displayFlags & KORVA_DISPLAY_THIN_BORDER;
    // A failed create returns 0 before anything in the layer has changed.
    if (!platform::WindowCreate(ProgramTitle(), style)) return 0;
    layer.window = true;
    // The sizing choice made by KorvaDisplayLetUserSize before the window existed is applied here.
    platform::WindowSetResizable(layer.userSizing);
    layer.frame = platform::WindowGetFrame();
    platform::FlushSystemPalette();
    layer.flushed = true;
    KorvaDisplayBuffer* b = KorvaDisplayBufferOpen(&layer.token, request, width, height,
                                                   layer.stretchWidth, layer.stretchHeight);
    if (!b) {
        platform::WindowDestroy();
        layer.window = false;
        return 0;
    }
    layer.current = b;
    // A full-screen buffer leaves the window unplaced and unshown.
    if (!b->FullScreen) {
        KorvaDisplayMoveWindow(x, y, b->DisplayWidth, b->DisplayHeight);
        ShowWindowInFront();
    }
    return 1;
}

// Without a window, only the buffer is closed. Either part is skipped when absent, so calling this
// twice is harmless.
extern "C" void KorvaDisplayClose(void) {
    LayerState& layer = Layer();
    if (layer.window) {
        // Keys typed before the window goes are still the program's.
        KorvaDisplayPumpMessages();
        platform::WindowDestroy();
        layer.window = false;
        layer.paintPending = false;
    }
    if (KorvaDisplayBuffer* b = layer.current) {
        // The description and screen colours are saved for KorvaDisplayLastClosed before the
        // buffer is closed.
        KorvaDisplayDescribe(b, layer.lastDescription);
        layer.lastScreenColors = b->ScreenColors;
        KorvaDisplayBufferClose(b);
        layer.current = nullptr;
    }
}

// Only stored; it takes effect when KorvaDisplayOpen next opens a buffer.
extern "C" void KorvaDisplaySetStretch(uint32_t displayWidth, uint32_t displayHeight) {
    Layer().stretchWidth = displayWidth;
    Layer().stretchHeight = displayHeight;
}

extern "C" uint32_t KorvaDisplayHasFocus(const KorvaDisplayBuffer* b) {
    if (!b) return 0;
    // A full-screen buffer reports its own Active value; a windowed one needs both its Window and
    // the layer's window, and then asks the platform for focus.
    if (b->FullScreen) return b->Active;
    if (!b->Window || !Layer().window) return 0;
    return platform::WindowGetState().focused ? 1 : 0;
}

extern "C" KorvaDisplayBuffer* KorvaDisplayCurrent(void) {
    return Layer().current;
}

extern "C" KorvaWindow* KorvaDisplayWindow(void) {
    return Layer().window ? &Layer().token : nullptr;
}

extern "C" uint32_t KorvaDisplayScreenColors(void) {
    return ReadScreenFacts().screenColors;
}

extern "C" void KorvaDisplayLastClosed(char* description, uint32_t* screenColors) {
    // Copies at most KORVA_DISPLAY_DESCRIPTION_SIZE - 1 characters, always terminated; null
    // outputs are skipped.
    if (description)
        std::snprintf(description, KORVA_DISPLAY_DESCRIPTION_SIZE, "%s", Layer().lastDescription);
    if (screenColors) *screenColors = Layer().lastScreenColors;
}

extern "C" void KorvaDisplaySetTitle(const char* title) {
    LayerState& layer = Layer();
    // A null title is stored as an empty string with titleSet false; a long title is cut to the
    // buffer's size.
    layer.titleSet = title != nullptr;
    std::snprintf(layer.title, sizeof layer.title, "%s", title ? title : "");
}

extern "C" void KorvaDisplaySetCaption(const char* caption) {
    // Applied only while a window exists, and not remembered for a later one.
    if (Layer().window) platform::WindowSetTitle(caption ? caption : "");
}

extern "C" void KorvaDisplayLetUserSize(uint32_t on) {
    LayerState& layer = Layer();
    // Remembered for windows made later; turning sizing off also stops an open window from
    // covering the screen.
    layer.userSizing = on != 0;
    if (layer.window) {
        platform::WindowSetResizable(layer.userSizing);
        if (!layer.userSizing) platform::WindowCoverScreen(false);
    }
}
