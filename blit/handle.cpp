// Blitter handles: the variant, the palette copy and the tables built from it.
#include <cstddef>
#include <cstring>

#include "blit/colour_table.h"
#include "blit/korva_blit.h"
#include "blit/smoothing_tables.h"
#include "decoder/korva.h"

namespace korva {
namespace {

// 256 colours at two bytes each.
constexpr uint32_t kColourTableBytes = 512;
// The pair table: 65536 entries of four bytes, one entry for each two neighbouring indices.
constexpr uint32_t kColourPairBytes = 65536 * 4;
// 256 red, green and blue triples.
constexpr uint32_t kPaletteBytes = 768;
constexpr uint32_t kSmoothingBytes = 65536 * 2;      // room for the 16-bit table in every case
constexpr uint32_t kSmoothingLowerBytes = 65536 * 4; // likewise
// The handle size is rounded up to a multiple of 16, so the tables after it in the same block
// start at multiples of 16 from its start. A 100-byte handle takes 112.
constexpr uint32_t kHandleBytes = (sizeof(KorvaBlitHandle) + 15) & ~size_t{15};

// Indexed by variant. Entries 4 and 5 are null because VariantOf never yields them.
constexpr const char* kVariantTexts[10] = {
    "8-bit 1x", "8-bit 2x",  "8-bit 2x Interlaced", "8-bit 2x Smoothing",   nullptr,
    nullptr,    "16-bit 1x", "16-bit 2x",           "16-bit 2x Interlaced", "16-bit 2x Smoothing"};

// Any format bit means 16-bit output. This reads flags, where the blitter's test of the same name
// reads the variant.
bool Wide(uint32_t flags) {
    return flags & KORVA_BLIT_FORMAT_MASK;
}

// Smoothing outranks interlacing, which outranks 2x. For example, 2x and smoothing together with a
// 16-bit format give 9.
int32_t VariantOf(uint32_t flags) {
    const int32_t base = Wide(flags) ? 6 : 0;
    if (flags & KORVA_BLIT_SMOOTHING) return base + 3;
    if (flags & KORVA_BLIT_INTERLACED) return base + 2;
    if (flags & KORVA_BLIT_2X) return base + 1;
    return base;
}

// The 8- and 16-bit doubled and interlaced variants, but not the smoothing ones; only the label
// text uses this.
bool HasSimdPath(int32_t variant) {
    return variant == 1 || variant == 2 || variant == 7 || variant == 8;
}

// Rebuilds what the variant reads and the current palette or format has outdated.
void UpdateTables(KorvaBlitHandle* h) {
    if (h->FirstPalette) return; // nothing is built before the first palette
    const uint32_t format = h->Flags & KORVA_BLIT_FORMAT_MASK;
    const uint8_t code = uint8_t(format >> 24);
    // Tables remember the format they were built with as well as the palette, so that
    // switching between 5-5-5 and 5-6-5 never leaves colours of the other format behind.
    if (h->Variant >= 6 &&
        (h->ColourTableSerial != h->PaletteSerial || h->ColourTableFormat != format)) {
        // An unknown format code builds nothing, so both tables keep their old contents. The
        // serial and format are still recorded below, so no rebuild is tried until the palette or
        // format changes again.
        if (BuildColourTable(h->Palette, code, h->ColourTable))
            BuildColourPairs(h->ColourTable, h->ColourPairs);
        h->ColourTableSerial = h->PaletteSerial;
        h->ColourTableFormat = format;
    }
    // Only variants 3 and 9 read the smoothing tables.
    if (h->Variant != 3 && h->Variant != 9) return;
    const uint32_t depth = h->Variant == 9 ? 16 : 8;
    // The tables are current when built at this depth from this palette. The 8-bit table ignores
    // the 16-bit format.
    if (h->SmoothingDepth == depth && h->SmoothingSerial == h->PaletteSerial &&
        (depth == 8 || h->SmoothingFormat == format))
        return;
    // Nothing is recorded on this return, so a later update tries again.
    if (depth == 16 && code != kFormat555 && code != kFormat565) return; // no rule to build by
    KorvaSoundService(); // the 8-bit table takes a while
    if (depth == 16) {
        auto* table = static_cast<uint16_t*>(h->Smoothing);
        BuildSmoothing16(h->Palette, code, table);
        // The lower table is derived from the main one, so it must be built second.
        BuildSmoothingLower16(table, static_cast<uint32_t*>(h->SmoothingLower));
    } else {
        auto* table = static_cast<uint8_t*>(h->Smoothing);
        BuildSmoothing8(h->Palette, table);
        BuildSmoothingLower8(table, static_cast<uint16_t*>(h->SmoothingLower));
    }
    KorvaSoundService();
    // Recorded only after both tables are built.
    h->SmoothingSerial = h->PaletteSerial;
    h->SmoothingDepth = depth;
    h->SmoothingFormat = format;
}

} // namespace
} // namespace korva

using namespace korva;

// One block holds the handle and every table its flags call for.
extern "C" KorvaBlitHandle* KorvaBlitOpen(uint32_t flags) {
    const uint32_t format = flags & KORVA_BLIT_FORMAT_MASK;
    // 0x40000000 alone asks for 16-bit pixels but names no conversion rule.
    if (format && !(format & KORVA_BLIT_555)) return nullptr;
    const bool wide = format != 0, smooth = flags & KORVA_BLIT_SMOOTHING;
    // A 16-bit smoothing handle needs 512 + 262144 + 768 + 131072 + 262144 = 656640 bytes beyond
    // the handle. An 8-bit 1x handle needs only the handle itself.
    const uint32_t bytes = kHandleBytes + (wide ? kColourTableBytes + kColourPairBytes : 0) +
                           (wide || smooth ? kPaletteBytes : 0) +
                           (smooth ? kSmoothingBytes + kSmoothingLowerBytes : 0);
    // The tables live inside this block, so KorvaBlitClose frees everything with one KorvaFree.
    auto* block = static_cast<uint8_t*>(KorvaAlloc(bytes));
    if (!block) return nullptr;
    // Cleared, so that blits before the first palette draw from defined tables.
    std::memset(block, 0, bytes);
    auto* h = reinterpret_cast<KorvaBlitHandle*>(block);
    uint8_t* next = block + kHandleBytes;
    if (wide) {
        h->ColourTable = reinterpret_cast<uint16_t*>(next);
        next += kColourTableBytes;
        h->ColourPairs = reinterpret_cast<uint32_t*>(next);
        next += kColourPairBytes;
    }
    if (wide || smooth) {
        h->Palette = next;
        next += kPaletteBytes;
    }
    if (smooth) {
        h->Smoothing = next;
        h->SmoothingLower = next + kSmoothingBytes;
    }
    h->Flags = flags;
    h->Variant = VariantOf(flags);
    // Until the first palette arrives, UpdateTables builds nothing and SetPalette never treats a
    // palette as unchanged.
    h->FirstPalette = 1;
    return h;
}

extern "C" void KorvaBlitClose(KorvaBlitHandle* handle) {
    KorvaFree(handle);
}

// Returns 0 for handles opened without a palette. Reads 256 entries; with KORVA_PALETTE_WIDE only
// the first byte of each two-byte component is taken. For quad with SKIP_ONE and BGR at one byte
// per component, each entry is 4 bytes, with red at offset 3, green at 2 and blue at 1.
extern "C" uint32_t KorvaBlitSetPalette(KorvaBlitHandle* h, const void* colours,
                                        uint32_t paletteFlags) {
    if (!h || !h->Palette || !colours) return 0;
    const size_t component = paletteFlags & KORVA_PALETTE_WIDE ? 2 : 1;
    const bool quad = paletteFlags & KORVA_PALETTE_QUAD;
    const size_t entry = (quad ? 4 : 3) * component;
    const size_t first = quad && (paletteFlags & KORVA_PALETTE_SKIP_ONE) ? 1 : 0;
    const bool bgr = paletteFlags & KORVA_PALETTE_BGR;
    const size_t r = (first + (bgr ? 2 : 0)) * component, g = (first + 1) * component,
                 b = (first + (bgr ? 0 : 2)) * component;
    uint8_t converted[kPaletteBytes];
    const auto* in = static_cast<const uint8_t*>(colours);
    for (size_t i = 0; i < 256; ++i, in += entry) {
        converted[3 * i] = in[r];
        converted[3 * i + 1] = in[g];
        converted[3 * i + 2] = in[b];
    }
    // An unchanged palette returns 0 and rebuilds nothing. The first palette is always taken.
    if (!h->FirstPalette && std::memcmp(converted, h->Palette, kPaletteBytes) == 0) return 0;
    // The new serial marks every table stale for UpdateTables.
    ++h->PaletteSerial;
    std::memcpy(h->Palette, converted, kPaletteBytes);
    h->FirstPalette = 0;
    UpdateTables(h);
    return 1;
}

extern "C" uint32_t KorvaBlitSetFlags(KorvaBlitHandle* h, uint32_t flags) {
    if (!h) return 0;
    // Flags that need tables this handle was opened without are refused, and the handle keeps its
    // old flags.
    if (Wide(flags) && !h->ColourTable) return 0;
    if ((flags & KORVA_BLIT_SMOOTHING) && !h->Smoothing) return 0;
    h->Flags = flags;
    h->Variant = VariantOf(flags);
    UpdateTables(h);
    return 1;
}

// text needs room for the longest label, "16-bit 2x Interlaced using MMX": 31 bytes with its
// terminator.
extern "C" char* KorvaBlitString(const KorvaBlitHandle* h, char* text) {
    if (!h || !text) return nullptr;
    std::strcpy(text, kVariantTexts[h->Variant]);
    if (HasSimdPath(h->Variant) && KorvaUseMMX(2)) std::strcat(text, " using MMX");
    return text;
}
