// Rows of palette indexes turned into screen pixels through a 256-entry colour map: the
// inner loop of every windowed present. Where the processor has byte permutes, the map is
// split into byte planes once and sixty-four pixels are looked up at a time.
#pragma once

#include <cstdint>

namespace korva::platform {

// True where RowMapper can use the vector code.
bool HasVectorRows();

class RowMapper {
  public:
    // pixels: the 256 pixel values, `bytes` (1 to 4) little-endian bytes each. `wide`:
    // enough pixels will be mapped to repay splitting the map (a few thousand).
    RowMapper(const uint32_t* pixels, uint32_t bytes, bool wide);

    // out[i] = pixels[src[i]] for n pixels.
    void Map(uint8_t* out, const uint8_t* src, uint32_t n) const;
    // out[i] = pixels[src[xs[i]]]: a stretched row.
    void Map(uint8_t* out, const uint8_t* src, const uint32_t* xs, uint32_t n) const;

    struct Planes {
        alignas(64) uint8_t byte[4][256]; // byte k of every pixel value
        bool constantTop;                 // byte 3 the same in all (the unused one of XRGB)
    };

  private:
    uint32_t bytes_;
    bool vector_;
    uint8_t table8_[256];
    uint16_t table16_[256];
    uint32_t table32_[256];
    Planes planes_;
};

} // namespace korva::platform
