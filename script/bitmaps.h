// The script's bitmaps: 128 slots of off-screen 8-bit pictures (handles 9000 + slot), each
// with an optional palette, and the geometry of copying one into another.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/memory.h"
#include "screen_state.h"

namespace korva::script {

constexpr int kBitmapSlots = 128;
constexpr int32_t kBitmapHandleBase = 9000;
// The most bytes one bitmap may take: a picture larger than any screen many times over, and
// small enough that an absurd request fails at once instead of exhausting the machine.
constexpr uint64_t kBitmapMaxBytes = uint64_t{64} << 20;
// And all bitmaps together: room for a hundred full-screen pictures many times over, while
// a script that allocates in a loop is refused long before the machine runs short.
constexpr uint64_t kBitmapsMaxBytes = uint64_t{512} << 20;

struct KorvaBlockFree {
    void operator()(uint8_t* block) const { KorvaFree(block); }
};

struct Bitmap {
    uint32_t width = 0, height = 0;
    std::unique_ptr<uint8_t, KorvaBlockFree> pixels; // rows top-down, width bytes each
    std::unique_ptr<Palette> palette;                // none until first needed

    uint8_t* Row(uint32_t y) const { return pixels.get() + size_t(y) * width; }
    uint8_t& At(uint32_t x, uint32_t y) const { return Row(y)[x]; }
};

// A bitmap held by something that outlives commands (the pointer, an animation): it stops
// resolving once the bitmap is freed, even when the slot is taken again.
struct BitmapRef {
    int slot = -1;
    uint32_t generation = 0;
};

// The bitmap in a slot, or null when the slot is free or out of range.
Bitmap* BitmapAt(int slot);
Bitmap* BitmapFrom(BitmapRef ref);
BitmapRef RefTo(int slot);
// A new bitmap in the first free slot; -1 when all slots are taken or the size cannot be
// had (0 or negative sides, more bytes than a bitmap may take or the machine can give).
int BitmapAlloc(int64_t width, int64_t height);
void BitmapFree(int slot);
// Program start and end: every slot free.
void BitmapFreeAll();

// A copy of a block of pixels from one picture into another.
struct Block {
    uint32_t destX = 0, destY = 0, srcX = 0, srcY = 0, width = 0, height = 0;
};
// Where a source of srcW x srcH goes in a destination of destW x destH at x, y: pasted at
// x, y when it fits inside the destination, else the destination is filled from the
// source's block at x, y (extract). Nothing (nullopt) when x, y lie outside the picture the
// position refers to; negative positions count as outside.
std::optional<Block> TransferBlock(uint32_t srcW, uint32_t srcH, uint32_t destW, uint32_t destH,
                                   int32_t x, int32_t y);

} // namespace korva::script
