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

// 8-bit smoothing sixty-four pixels at a time; only for processors where HasVectorCompress()
// is true.
namespace avx512 {
void Smooth8(uint8_t* top, uint8_t* bottom, const uint8_t* src, const uint8_t* above,
             uint32_t width, const uint8_t* table, const uint16_t* lower);
} // namespace avx512

// 16-bit rows sixty-four pixels at a time with the colour tables held in registers; only
// for processors where HasByteLookup() is true. The tables are laid out once per blit.
namespace vbmi {

// The colour table split into its low and high bytes.
struct ColourPlanes {
    alignas(64) uint8_t low[256];
    alignas(64) uint8_t high[256];
};
void SplitColours(const uint16_t* colours, ColourPlanes& planes);
void Colour16(uint8_t* dest, const uint8_t* src, uint32_t width, const ColourPlanes& planes);
void Double16(uint8_t* top, uint8_t* bottom, const uint8_t* src, uint32_t width,
              const ColourPlanes& planes);

// Each palette channel halved, lowest bit dropped: a 16-bit smoothing entry S[a, b] is the
// colour of the channel sums of a and b, which these rows compute rather than look up.
struct HalfPlanes {
    alignas(64) uint8_t red[256];
    alignas(64) uint8_t green[256];
    alignas(64) uint8_t blue[256];
};
void HalvePalette(const uint8_t* palette, HalfPlanes& planes);
void Smooth16(uint8_t* top, uint8_t* bottom, const uint8_t* src, const uint8_t* above,
              uint32_t width, const HalfPlanes& planes, bool is565);

} // namespace vbmi

} // namespace korva::rows
