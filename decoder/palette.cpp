// Palette chunks and KorvaColorRemap.
#include <array>

#include "decoder/record.h"
#include "decoder/trees.h"

namespace korva {
namespace {

// 6-bit component to 8 bits: shifted up with its top two bits repeated at the bottom.
constexpr std::array<uint8_t, 64> kColourScale = [] {
    std::array<uint8_t, 64> s{};
    for (uint32_t c = 0; c < 64; ++c) s[c] = uint8_t(c * 4 + c / 16);
    return s;
}();

} // namespace

// Builds the new palette from the one before the chunk with keep, copy and new-colour
// commands. Commands never reach past entry 255 or past the chunk.
void ApplyPaletteChunk(Korva* k, const uint8_t* p, const uint8_t* end) {
    uint8_t previous[768];
    std::memcpy(previous, k->Palette, sizeof previous);
    uint32_t i = 0;
    while (i < 256 && p < end) {
        const uint8_t b = *p++;
        if (b & 0x80) {
            i += (b & 0x7F) + 1u;
        } else if (b & 0x40) {
            if (p >= end) break;
            const uint32_t source = *p++;
            const uint32_t n = (b & 0x3Fu) + 1;
            for (uint32_t j = 0; j < n && i < 256; ++j, ++i)
                if (source + j < 256)
                    std::memcpy(&k->Palette[3 * i], &previous[3 * (source + j)], 3);
        } else {
            if (end - p < 2) break;
            k->Palette[3 * i] = kColourScale[b];
            k->Palette[3 * i + 1] = kColourScale[*p++ & 63];
            k->Palette[3 * i + 2] = kColourScale[*p++ & 63];
            ++i;
        }
    }
    if (k->PaletteFrame != int32_t(k->CurrentFrame)) {
        k->PaletteChanged = 1;
        k->ColourTableStale = 1;
    } else {
        k->PaletteChanged = 0;
    }
}

} // namespace korva

using namespace korva;

extern "C" void KorvaColorRemap(Korva* k, const void* palette, uint32_t count, uint32_t layout) {
    if (!k) return;
    SoundServiceIfOpen();
    if (!k->Trees || !palette || count == 0) return;
    if (count > 256) count = 256;
    uint32_t r = 0, g = 1, b = 2, size = 3;
    if (layout & 4) {
        size = 4;
        if (layout & 8) r = 1, g = 2, b = 3;
    }
    if (layout & 2) std::swap(r, b);
    if (layout & 1) r *= 2, g *= 2, b *= 2, size *= 2;

    const auto* entries = static_cast<const uint8_t*>(palette);
    uint8_t remap[256];
    for (uint32_t i = 0; i < 256; ++i) {
        const int R = k->Palette[3 * i], G = k->Palette[3 * i + 1], B = k->Palette[3 * i + 2];
        // The search starts at the same index, so a palette equal to ours maps to itself,
        // and among equal distances the first met in that order wins.
        uint32_t j = i < count ? i : 0, best = j;
        int bestDistance = 1 << 30;
        for (uint32_t step = 0; step < count; ++step) {
            const uint8_t* e = entries + size_t(j) * size;
            const int dr = R - e[r], dg = G - e[g], db = B - e[b];
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) {
                bestDistance = d;
                best = j;
                if (d == 0) break;
            }
            if (++j == count) j = 0;
        }
        remap[i] = uint8_t(best);
    }
    RemapTrees(k->Trees, remap);
}
