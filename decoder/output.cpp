// KorvaSetOutput and KorvaNextDirtyRect: the caller's buffer and the rectangles of it
// that a decoded frame changed.
#include <algorithm>
#include <new>

#include "decoder/output.h"
#include "decoder/record.h"
#include "platform/clock.h"

namespace korva {
namespace {

// The change map has one byte per group of 16 blocks. Groups are taken in row order across the
// whole frame, so a group can end in one block row and continue at the start of the next.
constexpr uint32_t kGroupPixels = 64; // 16 blocks of 4 pixels

// True when each coded row is shown on two buffer rows.
bool Stretched(const Korva* k) {
    return k->Flags & (KORVA_OPEN_INTERLACED | KORVA_OPEN_DOUBLED);
}

struct Strip {
    uint32_t x, y, width;
};

// Grows a strip group by group from (x, scan row) until an unchanged group or the row end.
Strip Extend(KorvaOutput* o, Strip s, uint32_t x) {
    // At entry, the group at scanPos belongs to the strip. While a group ends inside the row, 64
    // pixels are added and the next map byte decides whether to go on. With width 160 and x = 128,
    // the group reaches the row end: 32 pixels are added, scanX becomes 32, and splitPending makes
    // the next strip the first 32 pixels of the next block row. A group ending exactly at the row
    // end leaves no spill.
    const uint8_t* map = o->map;
    for (;;) {
        if (x + kGroupPixels < o->width) {
            s.width += kGroupPixels;
            x += kGroupPixels;
            o->scanX = x;
            if (map[++o->scanPos] == 0) return s;
        } else {
            // The group reaches the row end; what it covers of the next row comes next.
            s.width += o->width - x;
            o->scanX = x + kGroupPixels - o->width;
            if (o->scanX) o->splitPending = 1;
            o->scanY += 4;
            ++o->scanPos;
            return s;
        }
    }
}

// Next run of changed groups within one block row, in coded pixels.
bool NextStrip(KorvaOutput* o, Strip& s) {
    // Strips come out in increasing block-row order; MergedRect relies on this when it takes each
    // strip's row as the new bottom.
    if (o->endReached || o->width == 0) return false;
    const uint8_t* map = o->map;
    if (o->splitPending) {
        if (o->scanY >= o->codedRows) {
            o->endReached = 1;
            return false;
        }
        // r is how far the straddling group runs into this row; scanPos already points at the
        // group after it.
        const uint32_t r = o->scanX;
        if (r < o->width) {
            o->splitPending = 0;
            s = {0, o->scanY, r};
            if (map[o->scanPos] || map[o->scanPos + 1]) s = Extend(o, s, r);
            return true;
        }
        // Frames narrower than a group: the group covers this whole row and more.
        s = {0, o->scanY, o->width};
        // With width 16, one group spans four block rows. It is handed out one whole row per call,
        // and scanX shrinks by 16 each time.
        o->scanX = r - o->width;
        o->scanY += 4;
        return true;
    }
    // The first call of a scan begins at the map's first group and the frame's top left corner.
    if (!o->started) {
        o->started = 1;
        o->scanPos = o->scanX = o->scanY = 0;
    }
    // Skips unchanged groups, moving scanX on by 64 and carrying whole rows into scanY. The inner
    // loop carries more than one row when the frame is narrower than a group.
    while (map[o->scanPos] == 0) {
        ++o->scanPos;
        o->scanX += kGroupPixels;
        while (o->scanX >= o->width) {
            o->scanY += 4;
            o->scanX -= o->width;
        }
        if (o->scanY >= o->codedRows) {
            o->endReached = 1;
            return false;
        }
    }
    return s = Extend(o, {o->scanX, o->scanY, 0}, o->scanX), true;
}

struct Rect {
    uint32_t left, top, right, bottom;
};

// One rectangle from the strips of the last frame, merged while the waste stays small.
bool MergedRect(Korva* k, uint32_t mode, Rect& r) {
    // RectState is 1 for a frame not yet scanned, 2 while a strip waits in PendingStrip, 3 once
    // the scan has finished (the next call resets it and returns false), and 0 when there is
    // nothing to report.
    KorvaOutput* o = k->Output;
    Strip s{};
    if (k->RectState == 0 || !o) return false;
    if (k->RectState == 3) {
        k->RectState = 0;
        return false;
    }
    if (k->RectState == 1) {
        if (!NextStrip(o, s)) {
            k->RectState = 0;
            // A frame that only brought a palette still has to be presented once.
            if (!k->PaletteChanged) return false;
            // This zero-size rectangle at the origin is returned without the output offset applied
            // below.
            r = {0, 0, 0, 0};
            return true;
        }
        k->PendingStrip[0] = s.x, k->PendingStrip[1] = s.y, k->PendingStrip[2] = s.width;
        k->PendingStrip[3] = 4;
        k->RectState = 2;
    }
    // The held strip is always one block row tall, which is 4 coded rows.
    r = {k->PendingStrip[0], k->PendingStrip[1], k->PendingStrip[0] + k->PendingStrip[2],
         k->PendingStrip[1] + 4};
    if (mode == 1) {
        // Mode 1 takes every remaining strip into one bounding rectangle. Strips arrive top to
        // bottom, so the last one sets the bottom.
        while (NextStrip(o, s)) {
            r.left = std::min(r.left, s.x);
            r.right = std::max(r.right, s.x + s.width);
            r.bottom = s.y + 4;
        }
        k->RectState = 3;
    } else {
        // The budget is 5/4 of the area the accepted strips actually cover. Two strips 64 wide at
        // x 0 and x 512 in one row give a budget of 640 against a union of 576 by 4 = 2304, so the
        // second strip waits for the next rectangle. Strips 64 wide at x 0 in two consecutive rows
        // cover 512, within 640, and merge.
        uint64_t budget = uint64_t(r.right - r.left) * 4 * 5 / 4;
        for (;;) {
            if (!NextStrip(o, s)) {
                k->RectState = 3;
                break;
            }
            budget += uint64_t(s.width) * 4 * 5 / 4;
            const Rect c{std::min(r.left, s.x), r.top, std::max(r.right, s.x + s.width), s.y + 4};
            if (uint64_t(c.right - c.left) * (c.bottom - c.top) > budget) {
                k->PendingStrip[0] = s.x, k->PendingStrip[1] = s.y, k->PendingStrip[2] = s.width;
                k->RectState = 2;
                break;
            }
            r = c;
        }
    }
    // Coded rows become buffer rows.
    if (Stretched(k)) {
        r.top *= 2;
        r.bottom *= 2;
    }
    // Edges on multiples of 8 pixels of the buffer where the frame allows it.
    uint32_t left = r.left + k->OutputX;
    // The left edge moves down to a multiple of 8 in the buffer only if it stays at or right of
    // OutputX. With OutputX 3 and left 10, the buffer edge 13 becomes 8 and left becomes 5; with
    // left 2, the aligned edge 0 would leave the frame, so the edge stays.
    if (left % 8 && (left & ~7u) > k->OutputX) {
        r.left -= left % 8;
        left &= ~7u;
    }
    uint32_t width = r.right - r.left;
    const uint32_t rounded = (width + 7) & ~7u;
    // The width is rounded up to a multiple of 8 only if more than the rounded width of frame
    // remains right of the left edge. Left 5 and right 70 in a 160-wide frame give 65, widened to
    // 72.
    if (width % 8 && k->Width - r.left > rounded) width = rounded;
    // Converted to buffer coordinates.
    r = {left, r.top + k->OutputY, left + width, r.bottom + k->OutputY};
    return true;
}

// Joins the newest rectangle with a pending one that shares a whole edge, repeatedly.
void AppendRect(Korva* k, const Rect& added) {
    // Two rectangles join only when they share a whole edge: equal left and right and touching
    // vertically, or equal top and bottom and touching sideways. The absorbing rectangle becomes
    // the one tested next, so chains collapse.
    auto* rects = reinterpret_cast<Rect*>(k->PendingRects);
    uint32_t count = k->PendingCount / 4;
    // PendingRects holds 4 rectangles; the caller appends only while fewer than 4 are held.
    rects[count++] = added;
    uint32_t n = count - 1;
    for (bool merged = true; merged;) {
        merged = false;
        const Rect a = rects[n];
        for (uint32_t j = 0; j < count && !merged; ++j) {
            if (j == n) continue;
            Rect& b = rects[j];
            if (a.left == b.left && a.right == b.right) {
                if (a.top == b.bottom)
                    b.bottom = a.bottom, merged = true;
                else if (b.top == a.bottom)
                    b.top = a.top, merged = true;
            } else if (a.top == b.top && a.bottom == b.bottom) {
                if (b.right == a.left)
                    b.right = a.right, merged = true;
                else if (b.left == a.right)
                    b.left = a.left, merged = true;
            }
            if (merged) {
                std::copy(rects + n + 1, rects + count, rects + n);
                --count;
                // Removing entry n shifts the later entries down, so an absorbing entry after n is
                // now at j - 1.
                n = j > n ? j - 1 : j;
            }
        }
    }
    k->PendingCount = count * 4;
}

} // namespace
} // namespace korva

using namespace korva;

extern "C" uint32_t KorvaSetOutput(Korva* k, uint32_t x, uint32_t y, uint32_t pitch,
                                   uint32_t bufferHeight, void* buffer, uint32_t format) {
    if (!k) return 0;
    KorvaOutput* old = k->Output;
    // A null buffer releases the output and its colour table. The failure paths below use this to
    // leave the record without output.
    if (!buffer) {
        if (old) RecordFree(k, old, old->size);
        k->Output = nullptr;
        k->OutputSize = 0;
        k->ColourTable = nullptr;
        return 1;
    }
    const bool wide = format & KORVA_OUTPUT_16BIT_MASK;
    const bool bottomUp = format & KORVA_OUTPUT_BOTTOM_UP;
    const bool doubled = k->Flags & KORVA_OPEN_DOUBLED;
    const bool interlaced = k->Flags & KORVA_OPEN_INTERLACED;
    // p is the number of bytes per pixel; the bounds check below compares in pixels, with pitch /
    // p pixels per row.
    const uint32_t p = wide ? 2 : 1;
    // The frame must lie inside the caller's buffer: no write may leave it. The pitch is in
    // bytes; Height already counts the doubled or interlaced rows.
    if (uint64_t(x) + k->Width > pitch / p || uint64_t(y) + k->Height > bufferHeight) {
        Debug("Output buffer too small for the frame\r\n");
        KorvaSetOutput(k, 0, 0, 0, 0, nullptr, 0);
        return 0;
    }
    // In the stretched modes, Height is halved back to coded rows.
    const uint32_t codedRows = (interlaced || doubled) ? k->Height / 2 : k->Height;
    const uint32_t blocksPerRow = k->Width / 4, blockRows = codedRows / 4;
    // One map byte per group of 16 blocks, plus 2 spare bytes, rounded to 8, then 8 more. A 320 by
    // 240 frame has 80 by 60 blocks, which is 300 groups and 312 bytes.
    const uint32_t mapBytes = ((blocksPerRow * blockRows / 16 + 2 + 7) & ~7u) + 8;
    // The header is padded to 16 bytes. 16-bit output adds a 512-byte table of 256 colours at the
    // end of the block.
    const uint32_t size =
        uint32_t((sizeof(KorvaOutput) + 15) & ~size_t{15}) + mapBytes + (wide ? 512 : 0);

    KorvaOutput* o = old;
    // A block at least this large is reused with its contents; otherwise a fresh zeroed block
    // replaces it.
    if (!old || old->size < size) {
        auto* block = static_cast<uint8_t*>(RecordAlloc(k, size));
        if (!block) {
            KorvaSetOutput(k, 0, 0, 0, 0, nullptr, 0);
            return 0;
        }
        std::memset(block, 0, size);
        o = new (block) KorvaOutput();
        o->size = size;
        o->map = block + ((sizeof(KorvaOutput) + 15) & ~size_t{15});
    }
    o->mapBytes = mapBytes;
    uint16_t* table =
        wide ? reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(o) + o->size - 512) : nullptr;
    // A new block takes a copy of the old 16-bit colour table, so the colours survive the
    // reallocation.
    if (table && o != old && old && old->colourTable) std::memcpy(table, old->colourTable, 512);
    o->colourTable = table;
    if (o != old && old) RecordFree(k, old, old->size);
    k->Output = o;
    k->OutputSize = o->size;
    k->ColourTable = table;
    k->OutputX = x;
    k->OutputY = y;

    // Bytes from one output row to the next: interlaced output skips every other buffer row, and
    // bottom-up buffers step backwards.
    const ptrdiff_t rs = ptrdiff_t(pitch) * (interlaced ? 2 : 1) * (bottomUp ? -1 : 1);
    o->mode = 1;
    o->doubled = doubled;
    o->pixelFormat = wide ? uint8_t(format >> 24) : 0;
    // Bottom-up buffers start at row bufferHeight - y - 1: 480 rows and y 10 give row 469.
    o->firstPixel = static_cast<uint8_t*>(buffer) + size_t(x) * p +
                    size_t(pitch) * (bottomUp ? bufferHeight - y - 1 : y);
    o->blocksPerRow = blocksPerRow;
    o->blockRows = blockRows;
    o->rowStep = rs;
    // One block row is 4 coded rows. Doubled output writes each of them twice, and interlaced
    // output already has the doubling in rs.
    o->blockRowStep = (doubled ? 8 : 4) * rs;
    // Width and coded rows are rounded down to whole blocks.
    o->width = blocksPerRow * 4;
    o->codedRows = blockRows * 4;
    return 1;
}

extern "C" uint32_t KorvaNextDirtyRect(Korva* k, uint32_t mode) {
    if (!k) return 0;
    const uint32_t now = platform::Milliseconds();
    // The first call after a decode closes the decode interval and opens the blit interval.
    if (!k->BlitStartTime) {
        k->BlitStartTime = now;
        if (k->DecodeStartTime) {
            k->DecodeTime += now - k->DecodeStartTime;
            k->DecodeStartTime = 0;
        }
    }
    // Mode 2 returns nothing while the frame still has strips to scan. Otherwise rectangles are
    // built until 4 are pending or the scan ends.
    if (k->RectState != 0) {
        if (mode == 2) return 0;
        Rect r;
        while (k->PendingCount < 16 && MergedRect(k, mode, r)) AppendRect(k, r);
    }
    if (k->PendingCount == 0) return 0;
    auto* rects = reinterpret_cast<Rect*>(k->PendingRects);
    // The oldest pending rectangle is handed out, and the rest move down one place.
    k->DirtyX = rects[0].left;
    k->DirtyY = rects[0].top;
    k->DirtyWidth = rects[0].right - rects[0].left;
    k->DirtyHeight = rects[0].bottom - rects[0].top;
    std::copy(rects + 1, rects + k->PendingCount / 4, rects);
    k->PendingCount -= 4;
    return 1;
}
