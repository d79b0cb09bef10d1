// Run-length codes of the type value (bits 2-7) and how a run of blocks is cut into them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace korva::writer {

inline constexpr unsigned kRunCodes = 64;
inline constexpr uint32_t kLongestRun = 2048;

// Blocks covered by run code r: r + 1 up to 59 blocks, then powers of two from 128 to 2048.
constexpr uint32_t RunLength(uint8_t code) {
    return code < 59 ? code + 1u : 128u << (code - 59);
}

// The largest code covering at most n blocks (n >= 1).
uint8_t LargestCodeWithin(uint32_t n);
// The smallest code covering at least n blocks (1 <= n <= kLongestRun).
uint8_t SmallestCodeCovering(uint32_t n);

// Codes for a run of n blocks, longest first. A run that ends the frame may take one code
// longer than what is left, since the decoder stops at the picture's last block.
std::vector<uint8_t> CutRun(uint32_t n, bool endsFrame);

} // namespace korva::writer
