// Palette chunks: keep / copy / new-colour commands that rebuild the palette from the
// previous one.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace korva::writer {

// 256 entries of red, green, blue, 6-bit components (0..63).
using Palette6 = std::array<uint8_t, 768>;

// Command bytes (after the chunk's length byte) that turn `previous` into `next`, the
// fewest bytes possible. Throws std::invalid_argument for a component of `next` above 63.
std::vector<uint8_t> PaletteCommands(const Palette6& previous, const Palette6& next);

// The whole chunk: length byte L (4-byte units, counting itself), the commands, zero
// padding up to 4 x L bytes. Throws std::length_error past 1020 bytes.
std::vector<uint8_t> PaletteChunk(std::span<const uint8_t> commands);

} // namespace korva::writer
