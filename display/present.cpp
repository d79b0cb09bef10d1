// Presenting the buffer: rectangles drawn through the realized palette, written straight
// into the screen surface, or the whole picture handed to the full-screen presenter; the
// collection of a frame's rectangles so that all of them are drawn in one pass.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "blit/korva_blit.h"
#include "display/full_screen.h"
#include "display/gdi_palette.h"
#include "display/layer_state.h"
#include "display/present_call.h"

namespace korva::display {
namespace {

// Values of BatchState: collecting while KorvaDisplayBeginRects gathers rectangles, replaying
// while KorvaDisplayEndRects draws them, and 0 when each present draws at once.
constexpr uint32_t kCollecting = 2, kReplaying = 1;

// Keeps destX plus a scaled offset from wrapping when it is narrowed to platform::Rect's 32-bit
// fields.
int32_t Clamp32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Keeps the rectangle inside the buffer.
PresentRect InsideBuffer(const KorvaDisplayBuffer* b, PresentRect r) {
    // A start past the edge empties the rectangle. The inner min keeps Width - srcX from
    // underflowing. With Width 320, srcX 300 and width 50, the width becomes 20.
    if (r.srcX >= b->Width || r.srcY >= b->Height) r.width = r.height = 0;
    r.width = std::min(r.width, b->Width - std::min(r.srcX, b->Width));
    r.height = std::min(r.height, b->Height - std::min(r.srcY, b->Height));
    return r;
}

void DrawRect(PresentCall& call, PresentRect r) {
    r = InsideBuffer(call.b, r);
    if (r.width == 0 || r.height == 0) return;
    // Only modes 4 and 5 draw here. Mode 5 writes the screen surface when it has a blitter.
    if (call.b->Mode == KORVA_MODE_DIBS ||
        (call.b->Mode == KORVA_MODE_DIB_SECTION && !call.b->Blitter))
        DrawThroughPalette(call, r);
    else if (call.b->Mode == KORVA_MODE_DIB_SECTION)
        DrawAccelerated(call, r);
}

PresentRect Collected(const KorvaDisplayBuffer* b, uint32_t index) {
    // Each collected rectangle is six words, in the order KorvaDisplayBlit stores them: destX,
    // destY, srcX, srcY, width, height.
    const uint32_t* v = b->RectList + 6 * size_t(index);
    return {int32_t(v[0]), int32_t(v[1]), v[2], v[3], v[4], v[5]};
}

} // namespace

void WholeInstead(PresentCall& call, PresentRect& r) {
    r.srcX = r.srcY = 0;
    r.width = call.b->Width;
    r.height = call.b->Height;
    call.result = KORVA_PRESENT_WHOLE;
    call.wholeDrawn = true;
    // Clearing BatchState makes a present that is in the middle of a replay skip the collected
    // rectangles.
    call.b->BatchState = 0;
}

void DrawThroughPalette(PresentCall& call, const PresentRect& r) {
    const KorvaDisplayBuffer* b = call.b;
    if (!b->Window || !b->Pixels) return;
    // The part of the shown picture whose pixels come from the rectangle, widened to whole
    // screen pixels so that no stale edge is left when the picture is stretched.
    const uint64_t w = b->Width, h = b->Height, dw = b->DisplayWidth, dh = b->DisplayHeight;
    // The start is rounded down and the end up. With Width 320 and DisplayWidth 400, srcX 3 and
    // width 1 give x0 3 (from 3.75) and x1 5 (from 5.0 rounded up from 4.999).
    const int64_t x0 = int64_t(r.srcX * dw / w), y0 = int64_t(r.srcY * dh / h);
    const int64_t x1 = int64_t(((r.srcX + r.width) * dw + w - 1) / w);
    const int64_t y1 = int64_t(((r.srcY + r.height) * dh + h - 1) / h);
    const platform::Rect part{Clamp32(r.destX + x0), Clamp32(r.destY + y0), Clamp32(r.destX + x1),
                              Clamp32(r.destY + y1)};
    const platform::Picture picture{b->Pixels, b->Pitch, b->Width, b->Height, b->BottomUp != 0};
    platform::DrawPicture(picture, r.destX, r.destY, b->DisplayWidth, b->DisplayHeight, part,
                          call.map);
    // Makes KorvaDisplayBlit call WindowUpdate once, after all the rectangles are drawn.
    call.drewThroughPalette = true;
}

} // namespace korva::display

using namespace korva;
using namespace korva::display;

extern "C" uint32_t KorvaDisplayBlit(KorvaDisplayBuffer* b, void* dc, int32_t destX, int32_t destY,
                                     uint32_t srcX, uint32_t srcY, uint32_t width,
                                     uint32_t height) {
    if (!b) return 0;
    // While collecting, the rectangle is stored and 0 is returned. Once the list is full,
    // rectangles fall through and are drawn at once.
    if (b->BatchState == kCollecting && b->RectList && b->RectCount < b->RectCapacity) {
        uint32_t* v = b->RectList + 6 * size_t(b->RectCount++);
        v[0] = uint32_t(destX);
        v[1] = uint32_t(destY);
        v[2] = srcX;
        v[3] = srcY;
        v[4] = width;
        v[5] = height;
        b->BatchDC = dc;
        return 0;
    }
    b->PaletteUsed = 1;
    if (b->FullScreen) {
        // In the direct mode the picture already is the screen, so there is nothing to draw and
        // the result is not KORVA_PRESENT_WHOLE.
        if (b->Mode == KORVA_MODE_FULL_320X200_DIRECT) return 0; // the picture is on the screen
        DrawFullScreen(b);
        return KORVA_PRESENT_WHOLE;
    }

    PresentCall call;
    call.b = b;
    // The palette is realized on every present so that call.map is current.
    RealizeGdiPalette(b, call.map);
    PresentRect r{destX, destY, srcX, srcY, width, height};
    // The whole picture is drawn once. Because WholeInstead clears BatchState, the replaying test
    // below fails.
    if (b->RedrawAll) {
        b->RedrawAll = 0;
        WholeInstead(call, r);
    }
    // During a replay the arguments are ignored (KorvaDisplayEndRects passes zeros), and drawing
    // starts from the first collected rectangle.
    const bool replaying = b->BatchState == kReplaying && b->RectList;
    if (replaying) {
        b->RectCursor = 0;
        if (b->RectCount) r = Collected(b, b->RectCursor++);
    }
    if (!replaying || b->RectCount) {
        for (;;) {
            DrawRect(call, r);
            // RectCount counts down as rectangles are drawn: three collected means three draws,
            // and the count reaches 0. The loop also stops early once the whole picture is drawn.
            if (!replaying || call.wholeDrawn || call.nothing || --b->RectCount == 0) break;
            r = Collected(b, b->RectCursor++);
        }
    }
    FinishAccelerated(call);
    if (call.drewThroughPalette) platform::WindowUpdate();
    return call.result;
}

extern "C" void KorvaDisplayBeginRects(KorvaDisplayBuffer* b) {
    if (!b) return;
    if (!b->RectList) {
        // Six 4-byte words per rectangle. If allocation fails, BatchState is left as it was, so
        // each present draws at once.
        b->RectList = static_cast<uint32_t*>(KorvaAlloc(b->RectCapacity * 24));
        if (!b->RectList) return; // rectangles are then presented one by one
    }
    b->BatchState = kCollecting;
    // Starting again drops any rectangles that were never replayed.
    b->RectCount = 0;
    b->RectCursor = 0;
}

extern "C" uint32_t KorvaDisplayEndRects(KorvaDisplayBuffer* b) {
    if (!b) return 0;
    // Without a successful begin nothing was collected, so nothing is drawn.
    if (b->BatchState != kCollecting) return 0;
    b->RectCursor = 0;
    b->BatchState = kReplaying;
    const uint32_t result = KorvaDisplayBlit(b, b->BatchDC, 0, 0, 0, 0, 0, 0);
    // Reset afterwards so the next present draws directly again.
    b->BatchState = 0;
    b->RectCount = 0;
    return result;
}

extern "C" void KorvaDisplayShowFrame(Korva* k) {
    KorvaDisplayBuffer* b = Layer().current;
    if (!b || !k) return;
    KorvaDisplayBeginRects(b);
    // While collecting, the blit returns 0, so the loop breaks early only when a full list made a
    // present draw the whole picture.
    while (KorvaNextDirtyRect(k, b->DirtyMode))
        if (KorvaDisplayBlit(b, nullptr, 0, 0, k->DirtyX, k->DirtyY, k->DirtyWidth,
                             k->DirtyHeight) == KORVA_PRESENT_WHOLE)
            break;
    KorvaDisplayEndRects(b);
}

extern "C" uint32_t KorvaDisplaySetOutput(Korva* k, uint32_t x, uint32_t y) {
    const KorvaDisplayBuffer* b = Layer().current;
    // Returns 0 for a buffer without pixels, the same as for no buffer at all.
    if (!k || !b || !b->Pixels) return 0;
    return KorvaSetOutput(k, x, y, b->Pitch, b->Height, b->Pixels, b->BottomUp);
}

extern "C" void KorvaDisplayFill(KorvaDisplayBuffer* b, uint8_t colour) {
    if (!b || !b->Pixels) return;
    // Only Width bytes of each row are filled, and the padding up to Pitch is left as it was.
    for (uint32_t y = 0; y < b->Height; ++y)
        std::memset(b->Pixels + size_t(y) * b->Pitch, colour, b->Width);
}

extern "C" void KorvaDisplayClear(uint8_t colour) {
    KorvaDisplayBuffer* b = Layer().current;
    if (!b) return;
    KorvaDisplayFill(b, colour);
    KorvaDisplayBlit(b, nullptr, 0, 0, 0, 0, b->Width, b->Height);
}

extern "C" char* KorvaDisplayDescribe(const KorvaDisplayBuffer* b, char* out) {
    if (!out) return nullptr;
    out[0] = 0;
    if (!b) return out;
    static const char* const kNames[] = {"Automatic",
                                         "Full screen 320x240",
                                         "Full screen 320x200",
                                         "Full screen 320x200 direct",
                                         "Standard Windows DIBs",
                                         "DIBSection"};
    // A Mode above 5 takes the last name.
    std::snprintf(out, KORVA_DISPLAY_DESCRIPTION_SIZE, "%s", kNames[std::min(b->Mode, 5u)]);
    if (b->Blitter && b->ClipKnown) {
        char blitter[64];
        KorvaBlitString(b->Blitter, blitter);
        // The blitter's name is appended in the space left, and anything past
        // KORVA_DISPLAY_DESCRIPTION_SIZE is cut.
        const size_t used = std::strlen(out);
        std::snprintf(out + used, KORVA_DISPLAY_DESCRIPTION_SIZE - used,
                      " with accelerated blitting (%s)", blitter);
    }
    return out;
}

// The code is ignored.
extern "C" uint32_t KorvaDisplaySetResolution(uint32_t) {
    return 0;
}
