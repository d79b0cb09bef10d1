// Bit reader over little-endian 32-bit words, least significant bit first (which is the
// same as bytes in order, each from bit 0 up). Reads never leave [begin, end): bits past
// the end read as 0 and are remembered, so callers can tell a stream that ran out.
#pragma once

#include <cstdint>
#include <cstring>

namespace korva {

class BitReader {
  public:
    BitReader() = default;
    BitReader(const uint8_t* begin, const uint8_t* end)
        : p_(begin), end_(end),
          wordEnd_(end - begin >= 8 ? reinterpret_cast<uintptr_t>(end) - 7 : 0) {}

    // At least 56 bits are buffered afterwards.
    [[gnu::always_inline]] inline void Refill() {
        if (reinterpret_cast<uintptr_t>(p_) < wordEnd_) {
            uint64_t w;
            std::memcpy(&w, p_, 8);
            buf_ |= w << count_;
            p_ += (63u - count_) >> 3;
            count_ |= 56;
        } else {
            RefillSlow();
        }
    }
    unsigned Count() const { return count_; }
    // The buffered bits, next bit in bit 0; only Count() of them are stream bits.
    uint64_t Buffer() const { return buf_; }
    // n <= count
    uint32_t Peek(unsigned n) const { return uint32_t(buf_ & ((uint64_t{1} << n) - 1)); }
    void Skip(unsigned n) {
        buf_ >>= n;
        count_ -= n;
    }
    // Skips the bits counted in bits 0-5 of v, whose bits 6-7 are a tag of the caller's: with
    // a tag, Count() is short by it until Untag(v).
    void SkipTagged(uint8_t v) {
        buf_ >>= (v & 63);
        count_ = uint8_t(count_ - v);
    }
    void Untag(uint8_t v) { count_ = uint8_t(count_ + (v & 0xC0)); }
    uint32_t Get(unsigned n) { // n <= 32
        if (count_ < n) Refill();
        uint32_t v = Peek(n);
        Skip(n);
        return v;
    }
    uint32_t Bit() {
        if (count_ == 0) Refill();
        uint32_t v = uint32_t(buf_ & 1);
        Skip(1);
        return v;
    }
    // True once a bit beyond the end has been consumed.
    bool Overrun() const { return zeroBytes_ * 8 > count_; }
    // Bits consumed beyond the end (0 while inside the stream).
    uint64_t BitsPastEnd() const { return zeroBytes_ * 8 > count_ ? zeroBytes_ * 8 - count_ : 0; }

  private:
    [[gnu::always_inline]] void RefillSlow() {
        while (count_ <= 56) {
            uint64_t byte = 0;
            if (p_ < end_)
                byte = *p_++;
            else
                ++zeroBytes_;
            buf_ |= byte << count_;
            count_ += 8;
        }
    }

    const uint8_t* p_ = nullptr;
    const uint8_t* end_ = nullptr;
    uintptr_t wordEnd_ = 0; // a whole word can be read below this address (none: 0)
    uint64_t buf_ = 0;
    uint8_t count_ = 0; // at most 63; a byte, so that Skip can take a byte of a wider value
    uint64_t zeroBytes_ = 0;
};

} // namespace korva
