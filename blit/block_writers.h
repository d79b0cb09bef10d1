// Block writers for decoded frames in the layouts beyond plain 8-bit: doubled rows and
// 16-bit pixels. The frame decoder picks one per frame, so no pixel tests its format.
// Interlacing and bottom-up buffers live entirely in the row step rs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

namespace korva {

namespace block_masks {

// Per 4-bit pattern row (bit c = pixel c), which pixels take the second colour.
constexpr std::array<uint32_t, 16> kBytes = [] {
    std::array<uint32_t, 16> m{};
    for (uint32_t n = 0; n < 16; ++n)
        for (uint32_t c = 0; c < 4; ++c)
            if (n >> c & 1) m[n] |= 0xFFu << (8 * c);
    return m;
}();

constexpr std::array<uint64_t, 16> kWords = [] {
    std::array<uint64_t, 16> m{};
    for (uint32_t n = 0; n < 16; ++n)
        for (uint32_t c = 0; c < 4; ++c)
            if (n >> c & 1) m[n] |= uint64_t{0xFFFF} << (16 * c);
    return m;
}();

} // namespace block_masks

// Fills `bytes` (a multiple of 4) with the 32-bit pattern v. Spans are mostly a few blocks
// long, too short to pay for a call.
inline void FillSpan(uint8_t* p, uint32_t v, size_t bytes) {
    if (bytes >= 64 && (v & 0xFF) * 0x01010101u == v) {
        std::memset(p, int(v & 0xFF), bytes);
        return;
    }
    const __m128i v4 = _mm_set1_epi32(int(v));
    uint8_t* const end = p + bytes;
    for (; end - p >= 16; p += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v4);
    if (end - p >= 8) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v4);
        p += 8;
    }
    if (end != p) std::memcpy(p, &v, 4);
}

// Fills `rows` rows of `bytes` each, rs apart; rows that touch (a span as wide as the
// buffer) are filled in one go.
inline void FillRows(uint8_t* p, ptrdiff_t rs, int rows, uint32_t v, size_t bytes) {
    if (rs == ptrdiff_t(bytes))
        FillSpan(p, v, bytes * rows);
    else if (rs == -ptrdiff_t(bytes))
        FillSpan(p + (rows - 1) * rs, v, bytes * rows);
    else
        for (int row = 0; row < rows; ++row) FillSpan(p + row * rs, v, bytes);
}

// 8-bit pixels, each coded row written to two output rows.
struct Writer8Doubled {
    static constexpr ptrdiff_t kBlockBytes = 4;
    ptrdiff_t rs;

    void Row(uint8_t* p, int row, uint32_t v) const {
        std::memcpy(p + 2 * row * rs, &v, 4);
        std::memcpy(p + (2 * row + 1) * rs, &v, 4);
    }
    // pair: colour for 0 bits in the low byte, for 1 bits in the next; pattern bit 4r + c is
    // pixel c of row r.
    void Mono(uint8_t* p, uint32_t pair, uint32_t pattern) const {
        const uint32_t lo = (pair & 0xFF) * 0x01010101u, hi = (pair >> 8 & 0xFF) * 0x01010101u;
        for (int row = 0; row < 4; ++row) {
            const uint32_t m = block_masks::kBytes[pattern >> (4 * row) & 15];
            Row(p, row, (lo & ~m) | (hi & m));
        }
    }
    // Pixels 0 and 1 are the low and high byte of b, pixels 2 and 3 those of a.
    void FullRow(uint8_t* p, int row, uint32_t a, uint32_t b) const {
        Row(p, row, (b & 0xFFFF) | a << 16);
    }
    void Solid(uint8_t* p, uint32_t colour, uint32_t blocks) const {
        FillRows(p, rs, 8, (colour & 0xFF) * 0x01010101u, 4 * blocks);
    }
};

// 16-bit pixels from the output's colour table, each coded row written kRepeat times.
template <int kRepeat> struct Writer16 {
    static constexpr ptrdiff_t kBlockBytes = 8;
    ptrdiff_t rs;
    const uint16_t* colours; // 256 entries

    static constexpr uint64_t kFour = 0x0001000100010001ull;

    void Row(uint8_t* p, int row, uint64_t v) const {
        for (int k = 0; k < kRepeat; ++k) std::memcpy(p + (kRepeat * row + k) * rs, &v, 8);
    }
    void Mono(uint8_t* p, uint32_t pair, uint32_t pattern) const {
        const uint64_t lo = colours[pair & 0xFF] * kFour, hi = colours[pair >> 8 & 0xFF] * kFour;
        for (int row = 0; row < 4; ++row) {
            const uint64_t m = block_masks::kWords[pattern >> (4 * row) & 15];
            Row(p, row, (lo & ~m) | (hi & m));
        }
    }
    void FullRow(uint8_t* p, int row, uint32_t a, uint32_t b) const {
        Row(p, row,
            uint64_t(colours[b & 0xFF]) | uint64_t(colours[b >> 8 & 0xFF]) << 16 |
                uint64_t(colours[a & 0xFF]) << 32 | uint64_t(colours[a >> 8 & 0xFF]) << 48);
    }
    void Solid(uint8_t* p, uint32_t colour, uint32_t blocks) const {
        FillRows(p, rs, 4 * kRepeat, colours[colour & 0xFF] * 0x00010001u, 8 * blocks);
    }
};

} // namespace korva
