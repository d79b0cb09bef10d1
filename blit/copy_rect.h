// The copy cores of the blitter: rectangles of 8-bit pixels, straight or keyed. A skip is
// the byte distance from the end of one row to the start of the next (negative skips walk
// up through memory). Mask and background pictures advance exactly like the source.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korva {

// dest = src.
void CopyRect8(uint8_t* dest, ptrdiff_t destSkip, const uint8_t* src, ptrdiff_t srcSkip,
               uint32_t width, uint32_t height);
// dest = src unless src = key.
void CopyRect8Trans(uint8_t* dest, ptrdiff_t destSkip, const uint8_t* src, ptrdiff_t srcSkip,
                    uint32_t width, uint32_t height, uint8_t key);
// dest = src unless the mask pixel = key.
void CopyRect8Mask(uint8_t* dest, ptrdiff_t destSkip, const uint8_t* src, ptrdiff_t srcSkip,
                   uint32_t width, uint32_t height, uint8_t key, const uint8_t* mask);
// dest = background where src = key, else src: every pixel is written.
void CopyRect8Merge(uint8_t* dest, ptrdiff_t destSkip, const uint8_t* src, ptrdiff_t srcSkip,
                    uint32_t width, uint32_t height, uint8_t key, const uint8_t* background);

} // namespace korva
