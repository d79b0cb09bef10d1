// Palette colours as 16-bit pixels, for the blitter's tables and for 16-bit decoding.
#pragma once

#include <cstdint>

namespace korva {

// Format codes: the top byte of the 16-bit format flags.
inline constexpr uint8_t kFormat555 = 0x80;
inline constexpr uint8_t kFormat565 = 0xC0;

constexpr uint16_t Colour555(uint32_t r, uint32_t g, uint32_t b) {
    return uint16_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

constexpr uint16_t Colour565(uint32_t r, uint32_t g, uint32_t b) {
    return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// The 16-bit colour of each of the 256 red, green, blue entries of palette. Other format
// codes have no conversion rule: the table keeps what it holds and the answer is false.
inline bool BuildColourTable(const uint8_t* palette, uint8_t formatCode, uint16_t* table) {
    if (formatCode != kFormat555 && formatCode != kFormat565) return false;
    for (int i = 0; i < 256; ++i) {
        const uint8_t* c = palette + 3 * i;
        table[i] =
            formatCode == kFormat565 ? Colour565(c[0], c[1], c[2]) : Colour555(c[0], c[1], c[2]);
    }
    return true;
}

// pairs[b x 256 + a]: the colours of index a then index b, a in the low half, so that
// two pixels side by side, read as one little-endian 16-bit value, find both colours.
inline void BuildColourPairs(const uint16_t* colours, uint32_t* pairs) {
    for (uint32_t b = 0; b < 256; ++b)
        for (uint32_t a = 0; a < 256; ++a)
            pairs[b << 8 | a] = colours[a] | uint32_t(colours[b]) << 16;
}

} // namespace korva
