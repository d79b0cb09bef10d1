// Tables for 2x smoothing: the colour between two palette indexes, looked up by
// [a x 256 + b] so that the smoothing blits need no arithmetic per pixel.
#pragma once

#include <cstdint>

namespace korva {

// The palette index nearest to the mean of colours a and b; [i x 256 + i] = i.
void BuildSmoothing8(const uint8_t* palette, uint8_t* table);

// The 16-bit colour (format code 0x80 or 0xC0) of (a >> 1) + (b >> 1) per channel.
void BuildSmoothing16(const uint8_t* palette, uint8_t formatCode, uint16_t* table);

// The lower row of a smoothed pixel c whose left neighbour is l, at [c x 256 + l]:
// S[c, l] then S[c, c] (c itself in the 8-bit table), first one in the low half.
void BuildSmoothingLower8(const uint8_t* table, uint16_t* lower);
void BuildSmoothingLower16(const uint16_t* table, uint32_t* lower);

} // namespace korva
