/*
 * Keeps one software pointer, held in the PointerState from Pointer(), and draws it into the
 * screen buffer. PointerTrack turns the system cursor into buffer coordinates and clamps them.
 * PointerTakeAreaImage switches the image to that of the mouse area under the pointer. PointerDraw
 * saves the pixels under the image into background before painting; PointerHide copies them back
 * to the block recorded in drawnX, drawnY, drawnWidth and drawnHeight. The arrow's colours are
 * rebuilt only after a refresh or a palette change.
 */
#include "pointer.h"

#include <algorithm>

#include "display/korva_display.h"
#include "mouse_areas.h"
#include "platform/input.h"
#include "platform/window.h"
#include "screen_state.h"

namespace korva::script {
namespace {

// The built-in arrow: 0 transparent, 136 outline, 255 fill.
constexpr const char* kArrowRows[kArrowHeight] = {
    "#.........", "##........", "#o#.......", "#oo#......", "#ooo#.....",
    "#oooo#....", "#ooooo#...", "#oooooo#..", "#ooooooo#.", "#oooooooo#",
    "#ooooo####", "#oo#oo#...", "#o#.#oo#..", "##..#oo#..", ".....#oo#.",
    ".....#oo#.", "......#oo#", "......#oo#", ".......##.",
};

struct Image {
    const uint8_t* pixels = nullptr;
    uint32_t width = 0, height = 0;
    uint8_t key = 0; // transparent colour
};

// A bitmap image uses colour 0 as its transparent key; the arrow uses the key Recolour picked.
Image CurrentImage() {
    PointerState& p = Pointer();
    if (const Bitmap* bitmap = BitmapFrom(p.image))
        return {bitmap->pixels.get(), bitmap->width, bitmap->height, 0};
    return {p.arrow.data(), kArrowWidth, kArrowHeight, p.key};
}

// Keeps the image inside the screen; an image of no size keeps the point inside.
void Clamp(int64_t& x, int64_t& y) {
    const KorvaDisplayBuffer* b = ScreenBuffer();
    if (!b) return;
    const Image image = CurrentImage();
    // With a 320-wide buffer and the 10-wide arrow, maxX is 310, so the arrow ends at column 319;
    // an image of width 0 gives 319.
    const int64_t maxX = image.width ? int64_t(b->Width) - image.width : int64_t(b->Width) - 1;
    const int64_t maxY = image.height ? int64_t(b->Height) - image.height : int64_t(b->Height) - 1;
    // min comes before max, so an image wider than the buffer puts the point at 0.
    x = std::max<int64_t>(std::min(x, maxX), 0);
    y = std::max<int64_t>(std::min(y, maxY), 0);
}

void Recolour() {
    PointerState& p = Pointer();
    const ScreenState& screen = Screen();
    // Skips the work unless PointerRefresh marked the colours outdated or the palette change
    // counter has moved.
    if (!p.coloursOutdated && p.coloursFor == screen.paletteChanges) return;
    p.outline = uint8_t(DarkestEntry(screen.palette));
    p.fill = uint8_t(BrightestEntry(screen.palette));
    // The key is the lowest index that is neither outline nor fill; outline 0 and fill 1 give key
    // 2, so transparent cells never hide drawn ones.
    p.key = 0;
    while (p.key == p.outline || p.key == p.fill) ++p.key;
    for (uint32_t y = 0; y < kArrowHeight; ++y)
        for (uint32_t x = 0; x < kArrowWidth; ++x) {
            const char c = kArrowRows[y][x];
            p.arrow[y * kArrowWidth + x] = c == '#' ? p.outline : c == 'o' ? p.fill : p.key;
        }
    p.coloursFor = screen.paletteChanges;
    p.coloursOutdated = false;
}

bool SameImage(BitmapRef a, BitmapRef b) {
    // Two arrows (negative slots) are always the same; two bitmaps must also share a generation,
    // so a reused slot counts as a new image.
    return a.slot == b.slot && (a.slot < 0 || a.generation == b.generation);
}

} // namespace

PointerState& Pointer() {
    static PointerState state;
    return state;
}

void PointerReset() {
    // The screen is not restored here; whatever is drawn stays in the buffer.
    Pointer() = PointerState{};
}

bool MousePresent() {
    return true;
}

void PointerHide() {
    PointerState& p = Pointer();
    if (!p.drawn) return;
    p.drawn = false;
    KorvaDisplayBuffer* b = ScreenBuffer();
    // drawn is already false, so a background too small for the recorded block is simply dropped.
    if (!b || p.background.size() < size_t(p.drawnWidth) * p.drawnHeight) return;
    // The saved block goes back where it came from, as far as the buffer reaches.
    const int64_t left = std::max<int64_t>(p.drawnX, 0), top = std::max<int64_t>(p.drawnY, 0);
    // Clipped again because the buffer may have shrunk since the draw.
    const int64_t right = std::min<int64_t>(int64_t(p.drawnX) + p.drawnWidth, b->Width);
    const int64_t bottom = std::min<int64_t>(int64_t(p.drawnY) + p.drawnHeight, b->Height);
    if (left >= right || top >= bottom) return;
    // A row's saved pixels start at (y - drawnY) * drawnWidth + (left - drawnX).
    for (int64_t y = top; y < bottom; ++y)
        std::copy_n(p.background.data() + size_t(y - p.drawnY) * p.drawnWidth + (left - p.drawnX),
                    right - left, BufferRow(*b, uint32_t(y)) + left);
    PresentRect(left, top, right - left, bottom - top);
}

void PointerHideOver(int64_t x, int64_t y, int64_t width, int64_t height) {
    const PointerState& p = Pointer();
    if (!p.drawn) return;
    // Half-open rectangles, so one that only touches an edge of the image does not hide it.
    const bool overlaps = x < int64_t(p.drawnX) + p.drawnWidth && p.drawnX < x + width &&
                          y < int64_t(p.drawnY) + p.drawnHeight && p.drawnY < y + height;
    if (overlaps) PointerHide();
}

void PointerRefresh() {
    PointerState& p = Pointer();
    // The redraw already covered the old image, so restoring the saved background would paint
    // stale pixels.
    p.drawn = false;
    p.coloursOutdated = true;
}

void PointerNewWindow() {
    PointerState& p = Pointer();
    PointerHide();
    AreaRemoveAll();
    p.image = {};
}

void PointerTrack() {
    PointerState& p = Pointer();
    const KorvaDisplayBuffer* b = ScreenBuffer();
    if (!b) return;
    const platform::WindowState window = platform::WindowGetState();
    const platform::Point cursor = platform::CursorPosition();
    // With a 640-wide display of a 320-wide buffer, a client x of 400 becomes buffer x 200.
    int64_t x = int64_t(cursor.x) - window.client.left;
    int64_t y = int64_t(cursor.y) - window.client.top;
    // A stretched display shows each buffer pixel on several screen pixels.
    if (b->DisplayWidth && b->DisplayWidth != b->Width) x = x * b->Width / b->DisplayWidth;
    if (b->DisplayHeight && b->DisplayHeight != b->Height) y = y * b->Height / b->DisplayHeight;
    // Left and top are tested before scaling, because division truncates toward zero: -1 scaled by
    // 320/640 would become 0.
    const bool over = window.visible && !window.minimised && cursor.x >= window.client.left &&
                      cursor.y >= window.client.top && x < int64_t(b->Width) &&
                      y < int64_t(b->Height);
    if (!over) {
        PointerHide();
        p.x = p.y = -1;
        return;
    }
    Clamp(x, y);
    p.x = int32_t(x);
    p.y = int32_t(y);
}

void PointerTakeAreaImage() {
    PointerState& p = Pointer();
    if (p.x == -1 && p.y == -1) return;
    const MouseArea* area = AreaAt(p.x, p.y);
    const BitmapRef wanted = area && area->hasImage ? area->image : BitmapRef{};
    if (SameImage(wanted, p.image)) return;
    PointerHide();
    // Cleared only after PointerHide, which still needs it.
    p.background.clear(); // its size may change
    p.image = wanted;
    int64_t x = p.x, y = p.y;
    // The new image can be larger, so the position is clamped again.
    Clamp(x, y);
    p.x = int32_t(x);
    p.y = int32_t(y);
}

void PointerDraw() {
    PointerState& p = Pointer();
    KorvaDisplayBuffer* b = ScreenBuffer();
    if (!b || (p.x == -1 && p.y == -1)) return;
    Recolour();
    const Image image = CurrentImage();
    // Same place and size: nothing is drawn again.
    if (p.drawn && p.drawnX == p.x && p.drawnY == p.y && p.drawnWidth == image.width &&
        p.drawnHeight == image.height)
        return;
    PointerHide();
    const int64_t left = p.x, top = p.y;
    const int64_t right = std::min<int64_t>(left + image.width, b->Width);
    const int64_t bottom = std::min<int64_t>(top + image.height, b->Height);
    // Clipped at the right and bottom only; a negative position draws nothing.
    if (left < 0 || top < 0 || left >= right || top >= bottom) return;
    p.drawnX = p.x;
    p.drawnY = p.y;
    p.drawnWidth = uint32_t(right - left);
    p.drawnHeight = uint32_t(bottom - top);
    p.background.resize(size_t(p.drawnWidth) * p.drawnHeight);
    for (int64_t y = top; y < bottom; ++y) {
        uint8_t* row = BufferRow(*b, uint32_t(y)) + left;
        std::copy_n(row, p.drawnWidth, p.background.data() + size_t(y - top) * p.drawnWidth);
        // Image rows step by image.width, which can exceed drawnWidth after clipping.
        const uint8_t* src = image.pixels + size_t(y - top) * image.width;
        for (uint32_t x = 0; x < p.drawnWidth; ++x)
            if (src[x] != image.key) row[x] = src[x];
    }
    p.drawn = true;
    PresentRect(left, top, right - left, bottom - top);
}

void PointerMoveTo(int64_t x, int64_t y) {
    PointerState& p = Pointer();
    const KorvaDisplayBuffer* b = ScreenBuffer();
    if (!b) return;
    // The reverse of PointerTrack's scaling: buffer x 100 on a 640-wide display of a 320-wide
    // buffer moves the cursor to client x 200.
    Clamp(x, y);
    p.x = int32_t(x);
    p.y = int32_t(y);
    const platform::WindowState window = platform::WindowGetState();
    int64_t sx = x, sy = y;
    if (b->DisplayWidth && b->DisplayWidth != b->Width) sx = sx * b->DisplayWidth / b->Width;
    if (b->DisplayHeight && b->DisplayHeight != b->Height) sy = sy * b->DisplayHeight / b->Height;
    platform::MoveCursor({int32_t(window.client.left + sx), int32_t(window.client.top + sy)});
}

} // namespace korva::script
