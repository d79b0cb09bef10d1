// Copies between display buffers, in picture coordinates whatever each buffer's row order.
#include <algorithm>
#include <optional>

#include "blit/copy_rect.h"
#include "blit/korva_blit.h"

namespace korva {
namespace {

// The rectangle lies inside the buffer's pixels (and inside its rows' bytes).
bool Inside(const KorvaDisplayBuffer* b, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    return b && b->Pixels && uint64_t(x) + width <= std::min(b->Width, b->Pitch) &&
           uint64_t(y) + height <= b->Height;
}

struct Plan {
    uint8_t* dest;
    ptrdiff_t destSkip;
    const uint8_t* src;
    ptrdiff_t srcSkip;
    uint32_t srcRow; // memory row of the first source pixel
    uint32_t lowestSrcRow;
};

// Picture row sy + k of the source goes to picture row dy + k of the destination. A
// bottom-up destination is written from the rectangle's bottom row upwards, so the source
// is read in that order too.
std::optional<Plan> PlanCopy(KorvaDisplayBuffer* dest, uint32_t dx, uint32_t dy,
                             const KorvaDisplayBuffer* src, uint32_t sx, uint32_t sy,
                             uint32_t width, uint32_t height) {
    if (width == 0 || height == 0 || !Inside(dest, dx, dy, width, height) ||
        !Inside(src, sx, sy, width, height))
        return std::nullopt;
    const ptrdiff_t down = ptrdiff_t(src->Pitch) - width;  // to the next memory row
    const ptrdiff_t up = -(ptrdiff_t(src->Pitch) + width); // to the memory row before
    Plan p{};
    uint32_t destRow;
    if (dest->BottomUp) {
        destRow = dest->Height - dy - height;
        p.srcRow = src->BottomUp ? src->Height - sy - height : sy + height - 1;
        p.srcSkip = src->BottomUp ? down : up;
    } else {
        destRow = dy;
        p.srcRow = src->BottomUp ? src->Height - sy - 1 : sy;
        p.srcSkip = src->BottomUp ? up : down;
    }
    p.lowestSrcRow = src->BottomUp ? src->Height - sy - height : sy;
    p.dest = dest->Pixels + size_t(destRow) * dest->Pitch + dx;
    p.destSkip = ptrdiff_t(dest->Pitch) - width;
    p.src = src->Pixels + size_t(p.srcRow) * src->Pitch + sx;
    return p;
}

// The mask or background buffer is read at the source's memory rows and columns.
const uint8_t* Companion(const KorvaDisplayBuffer* third, const KorvaDisplayBuffer* src,
                         const Plan& p, uint32_t sx, uint32_t width, uint32_t height) {
    if (!third || !third->Pixels || third->BottomUp != src->BottomUp || third->Pitch != src->Pitch)
        return nullptr;
    if (uint64_t(sx) + width > std::min(third->Width, third->Pitch) ||
        uint64_t(p.lowestSrcRow) + height > third->Height)
        return nullptr;
    return third->Pixels + size_t(p.srcRow) * third->Pitch + sx;
}

} // namespace
} // namespace korva

using namespace korva;

extern "C" uint32_t KorvaBufferToBuffer(KorvaDisplayBuffer* dest, uint32_t destX, uint32_t destY,
                                        const KorvaDisplayBuffer* src, uint32_t srcX, uint32_t srcY,
                                        uint32_t width, uint32_t height) {
    const auto p = PlanCopy(dest, destX, destY, src, srcX, srcY, width, height);
    if (!p) return 0;
    CopyRect8(p->dest, p->destSkip, p->src, p->srcSkip, width, height);
    return 1;
}

extern "C" uint32_t KorvaBufferToBufferTrans(KorvaDisplayBuffer* dest, uint32_t destX,
                                             uint32_t destY, const KorvaDisplayBuffer* src,
                                             uint32_t srcX, uint32_t srcY, uint32_t width,
                                             uint32_t height, uint32_t key) {
    const auto p = PlanCopy(dest, destX, destY, src, srcX, srcY, width, height);
    if (!p) return 0;
    CopyRect8Trans(p->dest, p->destSkip, p->src, p->srcSkip, width, height, uint8_t(key));
    return 1;
}

extern "C" uint32_t KorvaBufferToBufferMask(KorvaDisplayBuffer* dest, uint32_t destX,
                                            uint32_t destY, const KorvaDisplayBuffer* src,
                                            uint32_t srcX, uint32_t srcY, uint32_t width,
                                            uint32_t height, uint32_t key,
                                            const KorvaDisplayBuffer* mask) {
    const auto p = PlanCopy(dest, destX, destY, src, srcX, srcY, width, height);
    if (!p) return 0;
    const uint8_t* m = Companion(mask, src, *p, srcX, width, height);
    if (!m) return 0;
    CopyRect8Mask(p->dest, p->destSkip, p->src, p->srcSkip, width, height, uint8_t(key), m);
    return 1;
}

extern "C" uint32_t KorvaBufferToBufferMerge(KorvaDisplayBuffer* dest, uint32_t destX,
                                             uint32_t destY, const KorvaDisplayBuffer* src,
                                             uint32_t srcX, uint32_t srcY, uint32_t width,
                                             uint32_t height, uint32_t key,
                                             const KorvaDisplayBuffer* background) {
    const auto p = PlanCopy(dest, destX, destY, src, srcX, srcY, width, height);
    if (!p) return 0;
    const uint8_t* b = Companion(background, src, *p, srcX, width, height);
    if (!b) return 0;
    CopyRect8Merge(p->dest, p->destSkip, p->src, p->srcSkip, width, height, uint8_t(key), b);
    return 1;
}
