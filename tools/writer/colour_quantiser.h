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
QuantisedPalette BuildPalette(const ColourHistogram& h, bool refine = true);

// Maps 8-bit RGB pixels to the nearest entries of a palette, remembering every answer.
class PaletteMapper {
  public:
    PaletteMapper(const Palette6& palette, unsigned used);
    uint8_t index(uint8_t r, uint8_t g, uint8_t b);
    // Indexes for a whole picture; `error` (when given) receives the mean squared distance
    // of the picture's 6-bit colours to the palette, in 8-bit units.
    std::vector<uint8_t> map(std::span<const uint8_t> rgb, double* error = nullptr);

  private:
    std::array<std::array<int, 3>, 256> colours_{}; // scaled to 8 bits
    unsigned used_;
    std::vector<int16_t> cache_; // by 18-bit key, -1 = not yet asked
    std::vector<uint32_t> distance_;
};

} // namespace korva::writer
