// KorvaBlit and its keyed companions, and KorvaBlitClear: pictures drawn through a
// blitter handle.
#include <cstring>
#include <optional>

#include "blit/copy_rect.h"
#include "blit/korva_blit.h"
#include "blit/processor.h"
#include "blit/scale_rows.h"

namespace korva {
namespace {

// Positions and sizes beyond this many pixels are taken for garbage.
constexpr uint64_t kMaxExtent = uint64_t{1} << 24;

// Variants 6 and up write 16-bit pixels of two bytes each; lower variants write one byte per
// pixel.
bool Wide(int32_t variant) {
    return variant >= 6;
}

// Every variant except 0 and 6 writes each source row to two destination rows and each source
// pixel twice across. Their destination coordinates and widths therefore count double.
bool Doubles(int32_t variant) {
    return variant % 6 != 0;
}

// The pitch is widened to 64 bits before negating, so the most negative pitch still has a positive
// magnitude.
int64_t Magnitude(int32_t pitch) {
    return pitch < 0 ? -int64_t(pitch) : pitch;
}

// First destination and source pixels of a blit, after the checks that keep it inside
// sensible bounds.
struct Plan {
    uint8_t* dest;
    const uint8_t* src;
};

// Returns nothing for a null handle, destination or source, for an empty rectangle, or for a
// position plus size past 2^24 on either side. The 64-bit sums keep a huge x or y from wrapping
// past that test.
std::optional<Plan> PlanBlit(const KorvaBlitHandle* h, void* dest, int32_t destPitch,
                             uint32_t destX, uint32_t destY, const uint8_t* src, int32_t srcPitch,
                             uint32_t srcX, uint32_t srcY, uint32_t width, uint32_t height) {
    if (!h || !dest || !src || width == 0 || height == 0) return std::nullopt;
    if (uint64_t(destX) + width > kMaxExtent || uint64_t(destY) + height > kMaxExtent ||
        uint64_t(srcX) + width > kMaxExtent || uint64_t(srcY) + height > kMaxExtent)
        return std::nullopt;
    // scale is the doubling and bytes the destination pixel width, both taken from the variant.
    const int64_t scale = Doubles(h->Variant) ? 2 : 1, bytes = Wide(h->Variant) ? 2 : 1;
    // Rows narrower than what is drawn into them would overlap.
    if (Magnitude(destPitch) < int64_t(width) * scale * bytes || Magnitude(srcPitch) < width)
        return std::nullopt;
    // Destination coordinates are in source pixels, so both are multiplied by the doubling. For
    // 16-bit 2x with destX 10, destY 5 and destPitch 1280, drawing starts 5*2*1280 + 10*2*2 =
    // 12840 bytes in. A negative pitch makes the row offset negative.
    auto* d = static_cast<uint8_t*>(dest) + int64_t(destY) * scale * destPitch +
              int64_t(destX) * scale * bytes;
    // Source pixels are 8-bit indices of one byte each, never scaled.
    return Plan{d, src + int64_t(srcY) * srcPitch + srcX};
}

// True when the 16-bit smoothing table holds exactly the sums of the current palette's
// halved channels in a known format, so that rows may compute its entries instead.
bool SmoothingFollowsPalette(const KorvaBlitHandle* h) {
    // Matching serials alone are not enough: the 8-bit and 16-bit tables share the same storage,
    // so the depth must also be 16.
    return h->Palette && !h->FirstPalette && h->SmoothingDepth == 16 &&
           h->SmoothingSerial == h->PaletteSerial &&
           (h->SmoothingFormat == KORVA_BLIT_555 || h->SmoothingFormat == KORVA_BLIT_565);
}

} // namespace
} // namespace korva

using namespace korva;

// Returns 1 once drawn. Returns 0 when PlanBlit refuses or the variant has no row routine. Each
// case picks its row function once and then walks the rows.
extern "C" uint32_t KorvaBlit(const KorvaBlitHandle* h, void* dest, int32_t destPitch,
                              uint32_t destX, uint32_t destY, const uint8_t* src, int32_t srcPitch,
                              uint32_t srcX, uint32_t srcY, uint32_t width, uint32_t height) {
    const auto plan =
        PlanBlit(h, dest, destPitch, destX, destY, src, srcPitch, srcX, srcY, width, height);
    if (!plan) return 0;
    uint8_t* d = plan->dest;
    const uint8_t* s = plan->src;
    // Doubled variants step two destination rows for each source row.
    const ptrdiff_t pair = 2 * ptrdiff_t(destPitch);
    const bool simd = SimdLevel() == 2;
    // The byte-lookup rows need both SIMD level 2 and HasByteLookup.
    const bool wideLookup = simd && HasByteLookup();
    const int32_t v = h->Variant;
    switch (v) {
    case KORVA_VARIANT_8_1X:
        // memmove rather than memcpy, so a source row and a destination row may overlap.
        for (uint32_t j = 0; j < height; ++j, d += destPitch, s += srcPitch)
            std::memmove(d, s, width);
        break;
    case KORVA_VARIANT_8_2X:
    case KORVA_VARIANT_8_INTERLACED: {
        // Interlaced differs from 2x here only in passing null instead of the second row's
        // address.
        const auto row = simd ? rows::sse2::Double8 : rows::Double8;
        for (uint32_t j = 0; j < height; ++j, d += pair, s += srcPitch)
            row(d, v == KORVA_VARIANT_8_2X ? d + destPitch : nullptr, s, width);
        break;
    }
    case KORVA_VARIANT_8_SMOOTHING: {
        const auto* table = static_cast<const uint8_t*>(h->Smoothing);
        const auto* lower = static_cast<const uint16_t*>(h->SmoothingLower);
#if defined(__x86_64__)
        const auto row = simd && HasVectorCompress() ? rows::avx512::Smooth8 : rows::Smooth8;
#else
        const auto row = rows::Smooth8;
#endif
        // Each row also gets the source row above it. The first row has none above it, so it is
        // given itself.
        for (uint32_t j = 0; j < height; ++j, d += pair, s += srcPitch)
            row(d, d + destPitch, s, j ? s - srcPitch : s, width, table, lower);
        break;
    }
    case KORVA_VARIANT_16_1X:
        if (wideLookup) {
            rows::vbmi::ColourPlanes planes;
            // The colour table is split into lookup planes once per blit, not once per row.
            rows::vbmi::SplitColours(h->ColourTable, planes);
            for (uint32_t j = 0; j < height; ++j, d += destPitch, s += srcPitch)
                rows::vbmi::Colour16(d, s, width, planes);
            break;
        }
        // Without the byte lookup, the row routine gets the 256-entry colour table and the pair
        // table built from it.
        for (uint32_t j = 0; j < height; ++j, d += destPitch, s += srcPitch)
            rows::Colour16(d, s, width, h->ColourTable, h->ColourPairs);
        break;
    case KORVA_VARIANT_16_2X:
    case KORVA_VARIANT_16_INTERLACED: {
        if (wideLookup) {
            rows::vbmi::ColourPlanes planes;
            rows::vbmi::SplitColours(h->ColourTable, planes);
            for (uint32_t j = 0; j < height; ++j, d += pair, s += srcPitch)
                rows::vbmi::Double16(d, v == KORVA_VARIANT_16_2X ? d + destPitch : nullptr, s,
                                     width, planes);
            break;
        }
        const auto row = simd ? rows::sse2::Double16 : rows::Double16;
        for (uint32_t j = 0; j < height; ++j, d += pair, s += srcPitch)
            row(d, v == KORVA_VARIANT_16_2X ? d + destPitch : nullptr, s, width, h->ColourTable,
                h->ColourPairs);
        break;
    }
    case KORVA_VARIANT_16_SMOOTHING: {
        // When the stored table is only the halved palette's sums, the vector rows compute its
        // entries from the palette instead of reading the table. Otherwise the rows read the
        // stored tables.
        if (wideLookup && SmoothingFollowsPalette(h)) {
            rows::vbmi::HalfPlanes planes;
            rows::vbmi::HalvePalette(h->Palette, planes);
            // is565 tells the rows which 16-bit packing to produce.
            const bool is565 = h->SmoothingFormat == KORVA_BLIT_565;
            for (uint32_t j = 0; j < height; ++j, d += pair, s += srcPitch)
                rows::vbmi::Smooth16(d, d + destPitch, s, j ? s - srcPitch : s, width, planes,
                                     is565);
            break;
        }
        const auto* table = static_cast<const uint16_t*>(h->Smoothing);
        const auto* lower = static_cast<const uint32_t*>(h->SmoothingLower);
        for (uint32_t j = 0; j < height; ++j, d += pair, s += srcPitch)
            rows::Smooth16(d, d + destPitch, s, j ? s - srcPitch : s, width, table, lower);
        break;
    }
    default:
        // Variants 4 and 5, and any other value, draw nothing.
        return 0;
    }
    return 1;
}

// The variant is checked before PlanBlit, so any variant other than 8-bit 1x returns 0 without
// drawing.
extern "C" uint32_t KorvaBlitTrans(const KorvaBlitHandle* h, void* dest, int32_t destPitch,
                                   uint32_t destX, uint32_t destY, const uint8_t* src,
                                   int32_t srcPitch, uint32_t srcX, uint32_t srcY, uint32_t width,
                                   uint32_t height, uint32_t key) {
    // The keyed blits draw 8-bit pixels at 1x only.
    if (!h || h->Variant != KORVA_VARIANT_8_1X) return 0;
    const auto plan =
        PlanBlit(h, dest, destPitch, destX, destY, src, srcPitch, srcX, srcY, width, height);
    if (!plan) return 0;
    // The copy cores take skips, the bytes between one row's end and the next row's start, so
    // width is subtracted from each pitch. A 320-byte pitch with width 100 gives a skip of 220.
    // Only the key's low byte is kept.
    CopyRect8Trans(plan->dest, ptrdiff_t(destPitch) - width, plan->src, ptrdiff_t(srcPitch) - width,
                   width, height, uint8_t(key));
    return 1;
}

// The mask has the source's layout: its first pixel is as far from its base as the
// source's is from the source base.
extern "C" uint32_t KorvaBlitMask(const KorvaBlitHandle* h, void* dest, int32_t destPitch,
                                  uint32_t destX, uint32_t destY, const uint8_t* src,
                                  int32_t srcPitch, uint32_t srcX, uint32_t srcY, uint32_t width,
                                  uint32_t height, uint32_t key, const uint8_t* mask) {
    // A null mask returns 0 here, before reaching the copy core.
    if (!h || h->Variant != KORVA_VARIANT_8_1X || !mask) return 0;
    const auto plan =
        PlanBlit(h, dest, destPitch, destX, destY, src, srcPitch, srcX, srcY, width, height);
    if (!plan) return 0;
    // plan->src - src is the first pixel's offset srcY*srcPitch + srcX, e.g. 2*320 + 4 = 644. The
    // mask starts at that same offset from its own base.
    CopyRect8Mask(plan->dest, ptrdiff_t(destPitch) - width, plan->src, ptrdiff_t(srcPitch) - width,
                  width, height, uint8_t(key), mask + (plan->src - src));
    return 1;
}

extern "C" uint32_t KorvaBlitMerge(const KorvaBlitHandle* h, void* dest, int32_t destPitch,
                                   uint32_t destX, uint32_t destY, const uint8_t* src,
                                   int32_t srcPitch, uint32_t srcX, uint32_t srcY, uint32_t width,
                                   uint32_t height, uint32_t key, const uint8_t* background) {
    // Same checks as KorvaBlitMask, with the background in place of the mask.
    if (!h || h->Variant != KORVA_VARIANT_8_1X || !background) return 0;
    const auto plan =
        PlanBlit(h, dest, destPitch, destX, destY, src, srcPitch, srcX, srcY, width, height);
    if (!plan) return 0;
    // Every destination pixel is written: from the background where the source equals the key, and
    // from the source elsewhere.
    CopyRect8Merge(plan->dest, ptrdiff_t(destPitch) - width, plan->src, ptrdiff_t(srcPitch) - width,
                   width, height, uint8_t(key), background + (plan->src - src));
    return 1;
}

// Unlike KorvaBlit, nothing is doubled here: x, y and width are destination pixels of one or two
// bytes each, set by the variant.
extern "C" uint32_t KorvaBlitClear(const KorvaBlitHandle* h, void* dest, int32_t destPitch,
                                   uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                   int32_t colour) {
    if (!h || !dest || width == 0 || height == 0) return 0;
    if (uint64_t(x) + width > kMaxExtent || uint64_t(y) + height > kMaxExtent) return 0;
    const bool wide = Wide(h->Variant);
    const int64_t bytes = wide ? 2 : 1;
    if (Magnitude(destPitch) < int64_t(width) * bytes) return 0;
    // A negative colour is a ready pixel value; otherwise a palette index.
    uint32_t pixel = colour < 0 ? uint32_t(-int64_t(colour))
                     : wide     ? h->ColourTable[colour & 0xFF]
                                : uint32_t(colour);
    // Colour -0x7C00 gives pixel 0x7C00. Colour 3 in a 16-bit variant gives ColourTable[3]. In an
    // 8-bit variant only the pixel's low byte is written.
    auto* d = static_cast<uint8_t*>(dest) + int64_t(y) * destPitch + int64_t(x) * bytes;
    if (!wide) {
        for (uint32_t j = 0; j < height; ++j, d += destPitch)
            std::memset(d, int(pixel & 0xFF), width);
        return 1;
    }
    // Multiplying by 0x0001000100010001 copies the 16-bit pixel into all four halves, so 0x7C00
    // becomes 0x7C007C007C007C00. Since every half is equal, any two adjacent bytes of it form one
    // whole pixel whatever the byte order.
    const uint64_t four = (pixel & 0xFFFF) * 0x0001000100010001ull;
    for (uint32_t j = 0; j < height; ++j, d += destPitch) {
        uint32_t i = 0;
        // Four pixels go out per 8-byte store, then the last width % 4 pixels one at a time. Width
        // 10 takes two 8-byte stores and two 2-byte ones.
        for (; i + 4 <= width; i += 4) std::memcpy(d + 2 * i, &four, 8);
        for (; i < width; ++i) std::memcpy(d + 2 * i, &four, 2);
    }
    return 1;
}
