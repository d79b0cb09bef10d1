/*
 * Keeps the bitmap slots in one static array, each slot owning at most one Bitmap and a generation
 * counter, and tracks the bytes all bitmaps take together. BitmapAlloc checks a request against
 * the per-bitmap and total limits before taking the first free slot. BitmapFree gives the bytes
 * back and moves the generation on, so a BitmapRef made earlier stops resolving through
 * BitmapFrom. TransferBlock only works out the clipped rectangle of a copy and touches no pixels.
 */
#include "bitmaps.h"

#include <algorithm>
#include <array>

#include "interpreter.h"

namespace korva::script {
namespace {

struct Slot {
    std::unique_ptr<Bitmap> bitmap;
    // Moves at every free, so references made before it no longer resolve.
    uint32_t generation = 0;
};

// The sum of width * height over the bitmaps held now: BitmapAlloc adds the product and BitmapFree
// subtracts the same product, so the sum is 0 again once every slot is free.
uint64_t bytesInUse = 0;

std::array<Slot, kBitmapSlots>& Slots() {
    static std::array<Slot, kBitmapSlots> slots;
    return slots;
}

// Larger requests ask the system first: memory handed out lazily would otherwise fail only
// when the pixels are first written, ending the program instead of giving the script its 0.
constexpr uint64_t kAskSystemAbove = uint64_t{16} << 20;

} // namespace

Bitmap* BitmapAt(int slot) {
    if (slot < 0 || slot >= kBitmapSlots) return nullptr;
    return Slots()[size_t(slot)].bitmap.get();
}

// A reference resolves only while its slot holds a bitmap and the generations match. After a free
// and a new alloc in the same slot, the stored generation is one behind and the result is null.
Bitmap* BitmapFrom(BitmapRef ref) {
    Bitmap* bitmap = BitmapAt(ref.slot);
    return bitmap && Slots()[size_t(ref.slot)].generation == ref.generation ? bitmap : nullptr;
}

BitmapRef RefTo(int slot) {
    if (!BitmapAt(slot)) return {};
    return {slot, Slots()[size_t(slot)].generation};
}

bool BitmapSlotInUse(int slot) {
    return BitmapAt(slot) != nullptr;
}

int BitmapAlloc(int64_t width, int64_t height) {
    if (width <= 0 || height <= 0) return -1;
    // Each side is bounded on its own first, so the product below cannot overflow 64 bits: it is
    // at most 2^26 times 2^26.
    if (width > int64_t(kBitmapMaxBytes) || height > int64_t(kBitmapMaxBytes)) return -1;
    const uint64_t bytes = uint64_t(width) * uint64_t(height);
    if (bytes > kBitmapMaxBytes || bytes + bytesInUse > kBitmapsMaxBytes) return -1;
    if (bytes > kAskSystemAbove && bytes > AvailableMemory()) return -1;
    auto& slots = Slots();
    const auto free =
        std::find_if(slots.begin(), slots.end(), [](const Slot& s) { return s.bitmap == nullptr; });
    if (free == slots.end()) return -1;
    auto bitmap = std::make_unique<Bitmap>();
    // Here bytes is at most kBitmapMaxBytes, so narrowing it to uint32_t keeps its value.
    bitmap->pixels.reset(static_cast<uint8_t*>(KorvaAlloc(uint32_t(bytes))));
    if (!bitmap->pixels) return -1;
    bitmap->width = uint32_t(width);
    bitmap->height = uint32_t(height);
    free->bitmap = std::move(bitmap);
    bytesInUse += bytes;
    return int(free - slots.begin());
}

void BitmapFree(int slot) {
    if (!BitmapAt(slot)) return;
    Slot& s = Slots()[size_t(slot)];
    bytesInUse -= uint64_t(s.bitmap->width) * s.bitmap->height;
    s.bitmap.reset();
    // Moving the generation on invalidates every BitmapRef into this slot, even after the slot is
    // taken again.
    ++s.generation;
}

void BitmapFreeAll() {
    for (int slot = 0; slot < kBitmapSlots; ++slot) BitmapFree(slot);
}

// Example: a 200x200 source into a 100x50 destination at 150,180 is an extract from 150,180 of
// min(100, 50) = 50 by min(50, 20) = 20. A position of -1 becomes 4294967295, which is never
// inside, so the result is nullopt.
std::optional<Block> TransferBlock(uint32_t srcW, uint32_t srcH, uint32_t destW, uint32_t destH,
                                   int32_t x, int32_t y) {
    // Compared as unsigned: a negative position is far outside, never before the start.
    const uint32_t ux = uint32_t(x), uy = uint32_t(y);
    Block block;
    // The copy is a paste only when the source fits in both sides; a source larger in either side
    // makes x, y refer to the source instead.
    if (srcW <= destW && srcH <= destH) {
        if (ux >= destW || uy >= destH) return std::nullopt;
        block.destX = ux;
        block.destY = uy;
        block.width = std::min(srcW, destW - ux);
        block.height = std::min(srcH, destH - uy);
    } else {
        if (ux >= srcW || uy >= srcH) return std::nullopt;
        block.srcX = ux;
        block.srcY = uy;
        block.width = std::min(destW, srcW - ux);
        block.height = std::min(destH, srcH - uy);
    }
    return block;
}

} // namespace korva::script
