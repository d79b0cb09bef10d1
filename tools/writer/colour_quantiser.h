// True-colour pictures to 256 colours on the decoder's 6-bit colour scale.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tools/writer/palette_commands.h"

namespace korva::writer {

// The decoder's scale: a 6-bit component c shows as c x 4 + c / 16.
constexpr uint8_t Scale6(uint8_t c) {
    return static_cast<uint8_t>(c * 4 + c / 16);
}
// The 6-bit component whose scaled value is nearest to an 8-bit one (exact for scaled values).
uint8_t Nearest6(uint8_t c8);

// Counts of the colours of one or more pictures, each colour rounded to the 6-bit scale.
class ColourHistogram {
  public:
    ColourHistogram();
    // rgb: 3 bytes a pixel, 8-bit components.
    void add(std::span<const uint8_t> rgb);
    void add(const ColourHistogram& other);
    // Distinct 6-bit colours (r << 12 | g << 6 | b) with their counts, in key order.
    std::vector<std::pair<uint32_t, uint64_t>> colours() const;

  private:
    std::vector<uint64_t> counts_; // indexed by 18-bit key
};

// At most 256 colours for the histogram: its own colours when there are that few (so the
// pictures come through unchanged), else a median cut refined by a few k-means rounds.
// Unused entries are black. Without refinement it is quicker and a little worse.
struct QuantisedPalette {
    Palette6 palette{};
    unsigned used = 0; // entries 0 .. used - 1 hold the colours
};
// `most` (1 to 256) caps the number of colours.
QuantisedPalette BuildPalette(const ColourHistogram& h, bool refine = true, unsigned most = 256);

// Maps 8-bit RGB pixels to the nearest entries of a palette, remembering every answer.
class PaletteMapper {
  public:
    // Entries 0 .. used - 1.
    PaletteMapper(const Palette6& palette, unsigned used);
    // Entries first .. end - 1 only.
    PaletteMapper(const Palette6& palette, unsigned first, unsigned end);
    uint8_t index(uint8_t r, uint8_t g, uint8_t b);
    // Indexes for a whole picture; `error` (when given) receives the mean squared distance
    // of the picture's 6-bit colours to the palette, in 8-bit units.
    std::vector<uint8_t> map(std::span<const uint8_t> rgb, double* error = nullptr);
    // Indexes for a picture `width` pixels wide with Floyd-Steinberg error diffusion: what
    // each pixel's entry misses of its colour is passed on to the pixels right of it and
    // below, so that areas keep their mean colour where the palette lacks it. Rows run
    // left to right and right to left in turn, so the error leaves no slant.
    std::vector<uint8_t> mapDithered(std::span<const uint8_t> rgb, uint32_t width);

  private:
    std::array<std::array<int, 3>, 256> colours_{}; // scaled to 8 bits
    unsigned first_ = 0, used_;
    std::vector<int16_t> cache_; // by 18-bit key, -1 = not yet asked
    std::vector<uint32_t> distance_;
};

} // namespace korva::writer
