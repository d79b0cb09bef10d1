// Bit streams as the decoder reads them: bytes in order, each byte from bit 0 up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korva::writer {

// LSB-first bit writer. The decoder fetches little-endian 32-bit words and takes their
// bits from the least significant up, which is the same as bytes in order, bit 0 first;
// an n-bit field goes out least significant bit first.
class BitWriter {
  public:
    // Writes the low `bits` bits of value (bits <= 32; higher bits of value are ignored).
    void put(uint32_t value, unsigned bits);
    // Writes up to 64 bits, bit 0 first.
    void put64(uint64_t value, unsigned bits);
    void bit(bool b) { put(b ? 1u : 0u, 1); }

    size_t bitCount() const { return bytes_.size() * 8 + pending_; }
    // The stream padded with zero bits to a multiple of 4 bytes, the unit the reader fetches.
    std::vector<uint8_t> bytes() const;
    // Appends bytes() to out without an intermediate copy.
    void appendTo(std::vector<uint8_t>& out) const;
    // Bytes bytes() will return.
    size_t paddedSize() const { return (bitCount() + 31) / 32 * 4; }

  private:
    std::vector<uint8_t> bytes_;
    uint64_t acc_ = 0;     // bits not yet in bytes_, first bit at bit 0
    unsigned pending_ = 0; // always < 8 between calls
};

} // namespace korva::writer
