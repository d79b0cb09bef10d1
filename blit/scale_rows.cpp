#include "blit/scale_rows.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korva::rows {
namespace {

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void Store64(uint8_t* p, uint64_t v) {
    std::memcpy(p, &v, 8);
}

inline void Store16(uint8_t* p, uint16_t v) {
    std::memcpy(p, &v, 2);
}

inline void Store32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

// Four pixels b0 b1 b2 b3 become b0 b0 b1 b1 b2 b2 b3 b3.
inline uint64_t Spread4(uint32_t v) {
    uint64_t t = v;
    t = (t | t << 16) & 0x0000FFFF0000FFFFull;
    t = (t | t << 8) & 0x00FF00FF00FF00FFull;
    return t | t << 8;
}

inline uint32_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// The colours of pixels p[0] and p[1], first pixel lowest.
inline uint32_t Colours2(const uint8_t* p, const uint32_t* pairs) {
    return pairs[Load16(p)];
}

} // namespace

void Double8(uint8_t* top, uint8_t* bottom, const uint8_t* src, uint32_t width) {
    uint32_t i = 0;
    for (; i + 4 <= width; i += 4) {
        const uint64_t v = Spread4(Load32(src + i));
        Store64(top + 2 * i, v);
        if (bottom) Store64(bottom + 2 * i, v);
    }
    for (; i < width; ++i) {
        top[2 * i] = top[2 * i + 1] = src[i];
        if (bottom) bottom[2 * i] = bottom[2 * i + 1] = src[i];
    }
}

void Colour16(uint8_t* dest, const uint8_t* src, uint32_t width, const uint16_t* colours,
              const uint32_t* pairs) {
    uint32_t i = 0;
    for (; i + 8 <= width; i += 8) {
        const uint32_t q[4] = {Colours2(src + i, pairs), Colours2(src + i + 2, pairs),
                               Colours2(src + i + 4, pairs), Colours2(src + i + 6, pairs)};
        std::memcpy(dest + 2 * i, q, 16);
    }
    for (; i + 2 <= width; i += 2) Store32(dest + 2 * i, Colours2(src + i, pairs));
    if (i < width) Store16(dest + 2 * i, colours[src[i]]);
}

void Double16(uint8_t* top, uint8_t* bottom, const uint8_t* src, uint32_t width,
              const uint16_t* colours, const uint32_t*) {
    uint32_t i = 0;
    for (; i + 2 <= width; i += 2) {
        const uint64_t a = colours[src[i]], b = colours[src[i + 1]];
        const uint64_t v = (a | a << 16) | (b | b << 16) << 32;
        Store64(top + 4 * i, v);
        if (bottom) Store64(bottom + 4 * i, v);
    }
    if (i < width) {
        const uint32_t a = colours[src[i]];
        Store32(top + 4 * i, a | a << 16);
        if (bottom) Store32(bottom + 4 * i, a | a << 16);
    }
}

namespace {

// Left of a pixel c is l (c itself in the first column), above it u (c itself in the first
// row); it becomes
//   S[l, u]  S[c, u]
//   S[c, l]  S[c, c]
// and the lower row comes whole from lower[c x 256 + l].
template <typename Pixel, typename Two>
void Smooth(uint8_t* top, uint8_t* bottom, const uint8_t* src, const uint8_t* above, uint32_t width,
            const Pixel* table, const Two* lower) {
    constexpr uint32_t kBits = 8 * sizeof(Pixel);
    uint32_t l = src[0];
    for (uint32_t i = 0; i < width; ++i) {
        const uint32_t c = src[i], u = above[i];
        const Two upper = Two(table[l << 8 | u] | Two(table[c << 8 | u]) << kBits);
        const Two low = lower[c << 8 | l];
        std::memcpy(top + sizeof(Two) * i, &upper, sizeof(Two));
        std::memcpy(bottom + sizeof(Two) * i, &low, sizeof(Two));
        l = c;
    }
}

} // namespace

void Smooth8(uint8_t* top, uint8_t* bottom, const uint8_t* src, const uint8_t* above,
             uint32_t width, const uint8_t* table, const uint16_t* lower) {
    Smooth(top, bottom, src, above, width, table, lower);
}

void Smooth16(uint8_t* top, uint8_t* bottom, const uint8_t* src, const uint8_t* above,
              uint32_t width, const uint16_t* table, const uint32_t* lower) {
    Smooth(top, bottom, src, above, width, table, lower);
}

#if defined(__SSE2__)
namespace sse2 {

void Double8(uint8_t* top, uint8_t* bottom, const uint8_t* src, uint32_t width) {
    uint32_t i = 0;
    for (; i + 16 <= width; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i lo = _mm_unpacklo_epi8(v, v), hi = _mm_unpackhi_epi8(v, v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(top + 2 * i), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(top + 2 * i + 16), hi);
        if (bottom) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bottom + 2 * i), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bottom + 2 * i + 16), hi);
        }
    }
    rows::Double8(top + 2 * i, bottom ? bottom + 2 * i : nullptr, src + i, width - i);
}

void Double16(uint8_t* top, uint8_t* bottom, const uint8_t* src, uint32_t width,
              const uint16_t* colours, const uint32_t* pairs) {
    uint32_t i = 0;
    for (; i + 8 <= width; i += 8) {
        const __m128i c =
            _mm_set_epi32(int(Colours2(src + i + 6, pairs)), int(Colours2(src + i + 4, pairs)),
                          int(Colours2(src + i + 2, pairs)), int(Colours2(src + i, pairs)));
        const __m128i lo = _mm_unpacklo_epi16(c, c), hi = _mm_unpackhi_epi16(c, c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(top + 4 * i), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(top + 4 * i + 16), hi);
        if (bottom) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bottom + 4 * i), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bottom + 4 * i + 16), hi);
        }
    }
    rows::Double16(top + 4 * i, bottom ? bottom + 4 * i : nullptr, src + i, width - i, colours,
                   pairs);
}

} // namespace sse2
#endif

} // namespace korva::rows
