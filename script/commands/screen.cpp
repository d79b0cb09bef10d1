// The screen and window commands: the window and its settings, the screen origin, the
// screen palette with its locks and fades, and drawing on the screen buffer. Every drawing
// command takes the pointer off what it draws over and presents what it changed.
#include <algorithm>
#include <cstdint>
#include <string>

#include "display/korva_display.h"
#include "handlers.h"
#include "interpreter.h"
#include "line.h"
#include "pointer.h"
#include "screen_state.h"
#include "sound/korva_sound.h"
#include "text_state.h"

namespace korva::script {
namespace {

constexpr size_t kTitleMax = 255;

// Script coordinates become buffer coordinates; 64 bits so that adding the origin cannot
// wrap.
int64_t ScreenX() {
    return int64_t(NeedNumber()) + Screen().originX;
}
int64_t ScreenY() {
    return int64_t(NeedNumber()) + Screen().originY;
}

uint8_t Colour() {
    return uint8_t(NeedNumber());
}

bool Inside(const KorvaDisplayBuffer& b, int64_t x, int64_t y) {
    return x >= 0 && y >= 0 && x < int64_t(b.Width) && y < int64_t(b.Height);
}

// A handle for scripts to hold: non-zero, positive and the same for the same object.
int32_t HandleNumber(const void* object) {
    auto v = reinterpret_cast<uintptr_t>(object);
    v = (v ^ (uint64_t(v) >> 32)) & 0x7FFFFFFF;
    return v == 0 ? 1 : int32_t(v);
}

// Lines on the screen: clipped to the buffer, drawn from the end stored first in memory.
void ScreenLine(KorvaDisplayBuffer& b, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                uint8_t colour) {
    const auto memoryRow = [&](int64_t y) { return b.BottomUp ? int64_t(b.Height) - 1 - y : y; };
    if (memoryRow(y1) < memoryRow(y0)) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    DrawLine(x0, y0, x1, y1, b.Width, b.Height,
             [&](uint32_t x, uint32_t y) { BufferRow(b, y)[x] = colour; });
}

} // namespace

void Cmd_SCREENGRAPHICS() {
    const std::string var = NeedVariable();
    const int32_t width = NeedNumber();
    const int32_t height = NeedNumber();
    PointerHide();
    if (width == 0 || height == 0) CommandError("  Zero dimension in command:\r\n    ");
    ScreenState& screen = Screen();
    const KorvaDisplayBuffer* old = ScreenBuffer();
    const uint32_t oldWidth = old ? old->Width : 0, oldHeight = old ? old->Height : 0;
    if (!KorvaDisplayOpen(uint32_t(width), uint32_t(height), screen.windowX, screen.windowY,
                          screen.displayFlags)) {
        // The display gave up the old picture before it failed; a window that nothing can
        // be drawn in would stop the script at its next drawing command. The old size comes
        // back (its picture cleared), with the screen's colours.
        if (oldWidth != 0 && KorvaDisplayWindow() && !ScreenBuffer() &&
            KorvaDisplayOpen(oldWidth, oldHeight, screen.windowX, screen.windowY,
                             screen.displayFlags)) {
            GivePaletteToDisplay();
            PointerRefresh();
        }
        VarSetInt(var, 0);
        return;
    }
    if (UseDirectSoundFlag()) KorvaSoundSetWindow(KorvaDisplayWindow());
    PointerNewWindow();
    ApplyPalette(StartPalette());
    ++screen.paletteChanges;
    TextReset();
    PointerRefresh();
    // The requested area centred in the window, which may be larger (full-screen modes).
    // Centred in the buffer where that is smaller than the screen (the 320 x 240 mode keeps
    // 204 rows for a 200-row picture): otherwise its bottom rows would fall outside it.
    const auto centre = [](uint32_t screenSize, uint32_t bufferSize, int32_t size) {
        const int64_t spare = int64_t(std::min(screenSize, bufferSize)) - size;
        return int32_t(spare >= 0 ? spare / 2 : (spare - 1) / 2);
    };
    const KorvaDisplayBuffer& b = *ScreenBuffer();
    screen.originX = centre(ScreenWidth(), b.Width, width);
    screen.originY = centre(ScreenHeight(), b.Height, height);
    TextCursorMove(screen.originX, screen.originY);
    VarSetInt(var, 1);
}

void Cmd_SCREENTEXT() {
    NoParameters();
    KorvaDisplayClose();
    TextReset();
    PointerReset();
    TextCursorMove(0, 0);
    Screen().originX = Screen().originY = 0;
}

void Cmd_SCREENSETTINGS() {
    const int32_t n = NeedNumber();
    uint32_t& flags = Screen().displayFlags;
    if (n == 0) {
        flags = (flags & ~uint32_t(KORVA_DISPLAY_METHOD_MASK)) | KORVA_DISPLAY_DIBS;
    } else if (n >= 1 && n <= 4) {
        flags = (flags & ~uint32_t(KORVA_DISPLAY_METHOD_MASK)) | uint32_t(n + 21) |
                KORVA_DISPLAY_DOUBLE_BUFFER;
    }
}

void Cmd_SCREENWINDOWBORDER() {
    const int32_t n = NeedNumber();
    uint32_t& flags = Screen().displayFlags;
    flags &= ~uint32_t(KORVA_DISPLAY_NO_DIALOG_FRAME | KORVA_DISPLAY_THIN_BORDER);
    if (n == 1) flags |= KORVA_DISPLAY_NO_DIALOG_FRAME | KORVA_DISPLAY_THIN_BORDER;
    if (n == 2) flags |= KORVA_DISPLAY_NO_DIALOG_FRAME | KORVA_DISPLAY_NO_CAPTION;
}

void Cmd_SCREENWINDOWTITLE() {
    std::string title = NeedParameter();
    if (title.size() > kTitleMax) title.resize(kTitleMax);
    ScreenState& screen = Screen();
    screen.title = title;
    KorvaDisplaySetTitle(title.c_str());
    if (ScriptWindowOpen()) {
        KorvaDisplaySetCaption(title.c_str());
    } else if (title.empty()) {
        screen.displayFlags |= KORVA_DISPLAY_NO_CAPTION;
    } else {
        screen.displayFlags &= ~uint32_t(KORVA_DISPLAY_NO_CAPTION);
    }
}

void Cmd_SCREENWINDOWPOS() {
    ScreenState& screen = Screen();
    screen.windowX = NeedNumber();
    screen.windowY = NeedNumber();
    if (const KorvaDisplayBuffer* b = ScreenBuffer())
        KorvaDisplayMoveWindow(screen.windowX, screen.windowY, b->DisplayWidth, b->DisplayHeight);
}

void Cmd_SCREENWINDOWAUTOPAUSE() {
    Screen().autoPause = NeedNumber() != 0;
}

void Cmd_SCREENWINDOWHASFOCUS() {
    const std::string var = NeedVariable();
    const KorvaDisplayBuffer* b = ScreenBuffer();
    VarSetInt(var, b && KorvaDisplayHasFocus(b) ? 1 : 0);
}

void Cmd_SCREENWINDOWHWND() {
    const std::string var = NeedVariable();
    KorvaWindow* window = KorvaDisplayWindow();
    VarSetInt(var, window ? HandleNumber(window) : 0);
}

void Cmd_SCREENWINDOWHPAL() {
    const std::string var = NeedVariable();
    NeedWindow();
    const KorvaDisplayBuffer* b = ScreenBuffer();
    // The realized palette is made lazily; until then the buffer's colours stand for it.
    VarSetInt(var, HandleNumber(b->GdiPalette ? static_cast<const void*>(b->GdiPalette)
                                              : static_cast<const void*>(b->Palette)));
}

void Cmd_SCREENINFO() {
    const std::string var = NeedVariable();
    char text[KORVA_DISPLAY_DESCRIPTION_SIZE] = "";
    if (const KorvaDisplayBuffer* b = ScreenBuffer()) KorvaDisplayDescribe(b, text);
    VarSet(var, text);
}

void Cmd_SCREENWIDTH() {
    VarSetInt(NeedVariable(), int32_t(ScreenWidth()));
}

void Cmd_SCREENHEIGHT() {
    VarSetInt(NeedVariable(), int32_t(ScreenHeight()));
}

void Cmd_SCREENADJUSTXY() {
    ScreenState& screen = Screen();
    screen.originX = NeedNumber();
    screen.originY = NeedNumber();
    TextCursorMove(screen.originX, screen.originY);
}

void Cmd_SCREENCLEAR() {
    NeedWindow();
    const uint8_t colour = Colour();
    PointerHide();
    KorvaDisplayClear(colour);
}

void Cmd_SCREENFADEOUTCLEAR() {
    NeedWindow();
    const uint8_t colour = Colour();
    FadeOut();
    PointerHide();
    KorvaDisplayClear(colour);
}

void Cmd_SCREENFADESPEED() {
    // A negative time would read as weeks per step: no waiting is the nearest sense.
    Screen().fadeStepMs = uint32_t(std::max(NeedNumber(), 0));
}

void Cmd_SCREENFORCEPALETTEZEROBLACK() {
    const bool on = NeedNumber() != 0;
    ScreenState& screen = Screen();
    if (on) std::fill_n(screen.palette.begin(), 3, uint8_t{0});
    GivePaletteToDisplay();
    screen.locked[0] = on;
}

void Cmd_SCREENPALETTELOCK() {
    const int32_t first = NeedNumber();
    const int32_t count = NeedNumber();
    const bool lock = NeedNumber() != 0;
    // Compared as unsigned: a negative first entry is beyond the table too.
    if (uint32_t(first) >= 256 || count <= 0) return;
    const int32_t end = std::min<int32_t>(256, first + std::min(count, 256));
    std::fill(Screen().locked.begin() + first, Screen().locked.begin() + end, lock);
}

void Cmd_SCREENGETDARKESTPALETTEINDEX() {
    VarSetInt(NeedVariable(), DarkestEntry(Screen().palette));
}

void Cmd_SCREENGETBRIGHTESTPALETTEINDEX() {
    VarSetInt(NeedVariable(), BrightestEntry(Screen().palette));
}

void Cmd_SCREENSETPIXEL() {
    NeedWindow();
    const int64_t x = ScreenX();
    const int64_t y = ScreenY();
    const uint8_t colour = Colour();
    KorvaDisplayBuffer& b = *ScreenBuffer();
    if (!Inside(b, x, y)) return; // nothing outside the buffer is written
    PointerHideOver(x, y, 1, 1);
    BufferRow(b, uint32_t(y))[x] = colour;
    PresentRect(x, y, 1, 1);
}

void Cmd_SCREENGETPIXEL() {
    NeedWindow();
    const std::string var = NeedVariable();
    const int64_t x = ScreenX();
    const int64_t y = ScreenY();
    const KorvaDisplayBuffer& b = *ScreenBuffer();
    // Outside the buffer there is nothing to read.
    if (!Inside(b, x, y)) {
        VarSetInt(var, 0);
        return;
    }
    PointerHideOver(x, y, 1, 1);
    VarSetInt(var, BufferRow(b, uint32_t(y))[x]);
}

void Cmd_SCREENLINE() {
    NeedWindow();
    int64_t x0 = ScreenX(), y0 = ScreenY();
    int64_t x1 = ScreenX(), y1 = ScreenY();
    const uint8_t colour = Colour();
    KorvaDisplayBuffer& b = *ScreenBuffer();
    // Each end is pulled onto the last column or row when it lies beyond, or before, the
    // buffer.
    const auto clamp = [](int64_t& c, uint32_t size) {
        if (c < 0 || c >= int64_t(size)) c = int64_t(size) - 1;
    };
    clamp(x0, b.Width);
    clamp(x1, b.Width);
    clamp(y0, b.Height);
    clamp(y1, b.Height);
    const int64_t left = std::min(x0, x1), top = std::min(y0, y1);
    const int64_t width = std::max(x0, x1) - left + 1, height = std::max(y0, y1) - top + 1;
    PointerHideOver(left, top, width, height);
    ScreenLine(b, x0, y0, x1, y1, colour);
    PresentRect(left, top, width, height);
}

namespace {

// The parameters of SCREENBOX and SCREENFILLEDBOX, once the window is known to exist: x y
// width height colour, the origin added.
struct BoxParams {
    int64_t x, y, width, height;
    uint8_t colour;
};
BoxParams ReadBox() {
    NeedWindow();
    BoxParams p{};
    p.x = ScreenX();
    p.y = ScreenY();
    p.width = NeedNumber();
    p.height = NeedNumber();
    p.colour = Colour();
    return p;
}

} // namespace

void Cmd_SCREENBOX() {
    const auto [x, y, width, height, colour] = ReadBox();
    if (width <= 0 || height <= 0) return;
    KorvaDisplayBuffer& b = *ScreenBuffer();
    const int64_t right = x + width - 1, bottom = y + height - 1;
    PointerHideOver(x, y, width, height);
    // Parts of the outline outside the buffer are left out.
    ScreenLine(b, x, y, right, y, colour);
    ScreenLine(b, right, y, right, bottom, colour);
    ScreenLine(b, right, bottom, x, bottom, colour);
    ScreenLine(b, x, bottom, x, y, colour);
    PresentRect(x, y, width, height);
}

void Cmd_SCREENFILLEDBOX() {
    const auto [x, y, width, height, colour] = ReadBox();
    KorvaDisplayBuffer& b = *ScreenBuffer();
    if (!Inside(b, x, y) || width <= 0 || height <= 0) return;
    const int64_t w = std::min<int64_t>(width, b.Width - x);
    const int64_t h = std::min<int64_t>(height, b.Height - y);
    PointerHideOver(x, y, w, h);
    for (int64_t row = y; row < y + h; ++row)
        std::fill_n(BufferRow(b, uint32_t(row)) + x, w, colour);
    PresentRect(x, y, w, h);
}

} // namespace korva::script
