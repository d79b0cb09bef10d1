#include "pointer.h"

#include <algorithm>

#include "screen_state.h"

namespace korva::script {

PointerState& Pointer() {
    static PointerState state;
    return state;
}

void PointerReset() {
    Pointer() = PointerState{};
}

void PointerHide() {
    PointerState& p = Pointer();
    if (!p.drawn) return;
    p.drawn = false;
    KorvaDisplayBuffer* b = ScreenBuffer();
    const Bitmap* saved = BitmapFrom(p.background);
    if (!b || !saved) return;
    // The saved block goes back where it came from, as far as the buffer reaches.
    const int64_t left = std::max<int64_t>(p.drawnX, 0), top = std::max<int64_t>(p.drawnY, 0);
    const int64_t right = std::min<int64_t>(int64_t(p.drawnX) + saved->width, b->Width);
    const int64_t bottom = std::min<int64_t>(int64_t(p.drawnY) + saved->height, b->Height);
    for (int64_t y = top; y < bottom; ++y)
        std::copy_n(saved->Row(uint32_t(y - p.drawnY)) + (left - p.drawnX), right - left,
                    BufferRow(*b, uint32_t(y)) + left);
    PresentRect(left, top, right - left, bottom - top);
}

void PointerHideOver(int64_t x, int64_t y, int64_t width, int64_t height) {
    const PointerState& p = Pointer();
    if (!p.drawn) return;
    const bool overlaps = x < int64_t(p.drawnX) + p.drawnWidth && p.drawnX < x + width &&
                          y < int64_t(p.drawnY) + p.drawnHeight && p.drawnY < y + height;
    if (overlaps) PointerHide();
}

void PointerRefresh() {
    PointerState& p = Pointer();
    p.drawn = false;
    p.coloursOutdated = true;
}

void PointerNewWindow() {
    PointerState& p = Pointer();
    PointerHide();
    p.image = {};
}

} // namespace korva::script
