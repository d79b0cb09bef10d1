// Accelerated presents: a mode-5 buffer's blitter writes the changed rectangles straight
// into the locked screen surface, at 1x or doubled, converting to 16-bit pixels on 16-bit
// screens; one lock per present, only while the window is in front, clipped to the part of
// the screen it may write.
#include <algorithm>

#include "blit/korva_blit.h"
#include "display/layer_state.h"
#include "display/present_call.h"
#include "platform/input.h"

namespace korva::display {
namespace {

// Division rounding up, for positive numerators.
int64_t Up(int64_t n, int64_t k) {
    return (n + k - 1) / k;
}

void WorkOutClip(KorvaDisplayBuffer* b, const platform::SurfaceGeometry& g) {
    platform::Rect clip = g.workArea;
    // A window as large as the screen may write the whole of it.
    const platform::WindowFrame& frame = Layer().frame;
    const platform::WindowState state = platform::WindowGetState();
    const int64_t outerWidth = int64_t(state.client.Width()) + frame.left + frame.right;
    const int64_t outerHeight = int64_t(state.client.Height()) + frame.top + frame.bottom;
    if (outerWidth >= int64_t(g.width) && outerHeight >= int64_t(g.height))
        clip = {0, 0, int32_t(g.width), int32_t(g.height)};
    // Never beyond the surface itself, whatever the work area says.
    clip = platform::Intersect(clip, {0, 0, int32_t(g.width), int32_t(g.height)});
    b->ClipLeft = clip.left;
    b->ClipTop = clip.top;
    b->ClipRight = clip.right;
    b->ClipBottom = clip.bottom;
    b->ClipKnown = 1;
}

// Hides a cursor drawn into the surface over this rectangle or one still to come.
void HideSoftwareCursor(PresentCall& call, const PresentRect& r) {
    KorvaDisplayBuffer* b = call.b;
    const int64_t k = b->Stretched ? 2 : 1;
    auto hide = [&](const PresentRect& x) {
        return KorvaDisplayHideCursorOver(&Layer().token, int32_t(x.destX + k * x.srcX),
                                          int32_t(x.destY + k * x.srcY), uint32_t(k * x.width),
                                          uint32_t(k * x.height));
    };
    call.cursorHides = hide(r);
    if (b->BatchState != 1 || !b->RectList) return;
    for (uint32_t i = b->RectCursor; i < b->RectCursor + b->RectCount - 1 && !call.cursorHides;
         ++i) {
        const uint32_t* v = b->RectList + 6 * size_t(i);
        call.cursorHides = hide({int32_t(v[0]), int32_t(v[1]), v[2], v[3], v[4], v[5]});
    }
}

} // namespace

void SetUpAcceleration(KorvaDisplayBuffer* b, uint32_t modeRequest) {
    if (!b->Window) return;
    uint32_t flags = 1;
    if (b->Stretched)
        flags = modeRequest & KORVA_REQUEST_SMOOTHING    ? KORVA_BLIT_SMOOTHING
                : modeRequest & KORVA_REQUEST_INTERLACED ? KORVA_BLIT_INTERLACED
                                                         : KORVA_BLIT_2X;
    const platform::SurfaceGeometry g = platform::Surface();
    switch (g.format) {
    case platform::PixelFormat::Indexed8:
        break;
    case platform::PixelFormat::Rgb565:
        flags |= KORVA_BLIT_565;
        break;
    case platform::PixelFormat::Rgb555:
        flags |= KORVA_BLIT_555;
        break;
    default:
        return; // the blitter writes 8 or 16 bits a pixel only
    }
    platform::SurfaceLock lock;
    if (!platform::SurfaceLockAll(lock)) return;
    platform::SurfaceUnlock({});
    // The platform's cursor is the system's own, never drawn into the surface.
    b->SoftwareCursor = 0;
    b->Blitter = KorvaBlitOpen(flags);
    if (b->Blitter) b->BlitFlags = flags;
}

void DrawAccelerated(PresentCall& call, PresentRect& r) {
    KorvaDisplayBuffer* b = call.b;
    if (call.first) {
        call.first = false;
        const platform::WindowState state = platform::WindowGetState();
        if (!state.visible || state.minimised) {
            call.nothing = true;
            return;
        }
        if (!state.focused) {
            // Another program is in front: its windows may cover ours.
            call.throughPalette = true;
            if (b->AcceleratedOn) {
                b->AcceleratedOn = 0;
                WholeInstead(call, r);
            }
        } else {
            call.geometry = platform::Surface();
            if (!b->ClipKnown) WorkOutClip(b, call.geometry);
            if (!b->AcceleratedOn) {
                b->AcceleratedOn = 1;
                WholeInstead(call, r);
                // Interlaced presents leave every other row as it was.
                if (b->BlitFlags & KORVA_BLIT_INTERLACED)
                    platform::FillBlack(
                        {0, 0, int32_t(b->DisplayWidth), int32_t(b->DisplayHeight)});
            }
            if (b->SoftwareCursor) HideSoftwareCursor(call, r);
        }
    }
    if (call.nothing) return;
    if (call.throughPalette) {
        DrawThroughPalette(call, r);
        return;
    }

    // The rectangle on the surface, cut to the clip; a doubled pixel that would straddle
    // the clip's edge is left out whole, so nothing is written outside it.
    const int64_t k = b->Stretched ? 2 : 1;
    int64_t srcX = r.srcX, srcY = r.srcY, width = r.width, height = r.height;
    const int64_t left = int64_t(call.geometry.clientX) + r.destX + k * srcX;
    const int64_t top = int64_t(call.geometry.clientY) + r.destY + k * srcY;
    const int64_t right = left + k * width, bottom = top + k * height;
    if (left >= b->ClipRight || right <= b->ClipLeft || bottom <= b->ClipTop ||
        top >= b->ClipBottom)
        return;
    if (left < b->ClipLeft) {
        const int64_t d = Up(b->ClipLeft - left, k);
        srcX += d;
        width -= d;
    }
    if (top < b->ClipTop) {
        const int64_t d = Up(b->ClipTop - top, k);
        srcY += d;
        height -= d;
    }
    if (right > b->ClipRight) width -= Up(right - b->ClipRight, k);
    if (bottom > b->ClipBottom) height -= Up(bottom - b->ClipBottom, k);
    if (width <= 0 || height <= 0) return;

    if (!call.locked) {
        if (!platform::SurfaceLockAll(call.lock)) {
            call.throughPalette = true;
            DrawThroughPalette(call, r);
            return;
        }
        call.locked = true;
    }
    const int64_t x = int64_t(call.geometry.clientX) + r.destX + k * srcX;
    const int64_t y = int64_t(call.geometry.clientY) + r.destY + k * srcY;
    const int64_t bytes = platform::BytesPerPixel(call.lock.geometry.format);
    uint8_t* dest = call.lock.pixels + y * call.lock.pitch + x * bytes;
    KorvaBlit(b->Blitter, dest, call.lock.pitch, 0, 0, b->Pixels, int32_t(b->Pitch), uint32_t(srcX),
              uint32_t(srcY), uint32_t(width), uint32_t(height));
    call.touched = platform::Union(
        call.touched, {int32_t(x), int32_t(y), int32_t(x + k * width), int32_t(y + k * height)});
}

void FinishAccelerated(PresentCall& call) {
    if (call.locked) platform::SurfaceUnlock(call.touched);
    call.locked = false;
    if (call.cursorHides) KorvaDisplayShowCursor(call.cursorHides);
    call.cursorHides = 0;
}

} // namespace korva::display

using namespace korva;
using namespace korva::display;

extern "C" uint32_t KorvaDisplayHideCursorOver(KorvaWindow* window, int32_t x, int32_t y,
                                               uint32_t width, uint32_t height) {
    static const platform::Point size = platform::CursorSize();
    int64_t left = x, top = y;
    if (window) {
        const platform::WindowState state = platform::WindowGetState();
        left += state.client.left;
        top += state.client.top;
    }
    // The cursor's hot spot is taken as the top-left of a cursor-sized square.
    const platform::Point at = platform::CursorPosition();
    const bool overlap = left < int64_t(at.x) + size.x && at.x < left + int64_t(width) &&
                         top < int64_t(at.y) + size.y && at.y < top + int64_t(height);
    if (!overlap) return 0;
    uint32_t calls = 0;
    // Bounded, in case a cursor count never goes below zero.
    for (; calls < 1024;) {
        ++calls;
        if (platform::ShowCursor(false) < 0) break;
    }
    return calls;
}

extern "C" void KorvaDisplayShowCursor(uint32_t count) {
    for (uint32_t i = 0; i < count && i < 1024; ++i) platform::ShowCursor(true);
}
