// One source row of a KorvaBlit into its destination rows, for each kind of variant.
// bottom is the second row of a doubled pair; null for interlaced output, which leaves
// that row alone.
#pragma once

#include <cstdint>

namespace korva::rows {

void Double8(uint8_t* top, uint8_t* bottom, const uint8_t* src, uint32_t width);
// 16-bit rows read single pixels from colours and, where it pays, two pixels at once from
// pairs ([b x 256 + a] for pixels a then b).
void Colour16(uint8_t* dest, const uint8_t* src, uint32_t width, const uint16_t* colours,
              const uint32_t* pairs);
void Double16(uint8_t* top, uint8_t* bottom, const uint8_t* src, uint32_t width,
              const uint16_t* colours, const uint32_t* pairs);
// 2x smoothing. above is the rectangle's row above src (src itself for its first row);
// table is the handle's smoothing table and lower its lower-row table.
void Smooth8(uint8_t* top, uint8_t* bottom, const uint8_t* src, const uint8_t* above,
             uint32_t width, const uint8_t* table, const uint16_t* lower);
void Smooth16(uint8_t* top, uint8_t* bottom, const uint8_t* src, const uint8_t* above,
              uint32_t width, const uint16_t* table, const uint32_t* lower);

// The same output from SSE2 code; only built where the processor has it.
namespace sse2 {
void Double8(uint8_t* top, uint8_t* bottom, const uint8_t* src, uint32_t width);
void Double16(uint8_t* top, uint8_t* bottom, const uint8_t* src, uint32_t width,
              const uint16_t* colours, const uint32_t* pairs);
} // namespace sse2

} // namespace korva::rows
