/*
 * Copy cores for rectangles of 8-bit pixels: one straight copy and three keyed copies that differ
 * only in the rule for a single pixel. Each rule is a small functor with a scalar form for one row
 * and 16- and 32-byte vector forms. Keyed picks the AVX2, SSE2 or scalar loop from the processor
 * level and the row width. It runs vectors over the largest multiple of the vector width and hands
 * each row's leftover tail to the scalar form. A mask or background picture moves by the source's
 * step, row for row.
 */
#include "blit/copy_rect.h"

#include <cstring>

#include "blit/processor.h"

#if defined(__SSE2__)
#include <immintrin.h>
// Marks a single function to be compiled for AVX2. Such functions are reached only behind the
// HasWideVectors test in Keyed.
#define KORVA_AVX2 __attribute__((target("avx2")))
#endif

namespace korva {
namespace {

// What one keyed core does to one row of n pixels.
struct TransRow {
    // The pixel value that leaves the destination as it was.
    uint8_t key;
    // The third picture is not read here. n may be 0 when a vector loop left no tail.
    void operator()(uint8_t* d, const uint8_t* s, const uint8_t*, uint32_t n) const {
        for (uint32_t i = 0; i < n; ++i)
            if (s[i] != key) d[i] = s[i];
    }
#if defined(__SSE2__)
    // 16 pixels: where src = key the destination's own bytes go back.
    __m128i operator()(__m128i d, __m128i s, __m128i, __m128i k) const {
        // hit is 0xFF in each lane where the source equals the key, and 0 elsewhere. The
        // and/andnot pair then takes the destination byte in hit lanes and the source byte in the
        // rest. With key 7, a source 7 keeps the destination and a source 8 writes 8.
        const __m128i hit = _mm_cmpeq_epi8(s, k);
        return _mm_or_si128(_mm_and_si128(hit, d), _mm_andnot_si128(hit, s));
    }
    // blendv takes its second operand in lanes whose mask byte has the top bit set, as the 0xFF
    // compare lanes do. This gives the same choice as the SSE2 form in one step.
    KORVA_AVX2 __m256i operator()(__m256i d, __m256i s, __m256i, __m256i k) const {
        return _mm256_blendv_epi8(s, d, _mm256_cmpeq_epi8(s, k));
    }
#endif
};

// Like TransRow, but the key is compared with the mask pixel, so the source's own value does not
// decide.
struct MaskRow {
    uint8_t key;
    void operator()(uint8_t* d, const uint8_t* s, const uint8_t* m, uint32_t n) const {
        for (uint32_t i = 0; i < n; ++i)
            if (m[i] != key) d[i] = s[i];
    }
#if defined(__SSE2__)
    __m128i operator()(__m128i d, __m128i s, __m128i m, __m128i k) const {
        const __m128i hit = _mm_cmpeq_epi8(m, k);
        return _mm_or_si128(_mm_and_si128(hit, d), _mm_andnot_si128(hit, s));
    }
    KORVA_AVX2 __m256i operator()(__m256i d, __m256i s, __m256i m, __m256i k) const {
        return _mm256_blendv_epi8(s, d, _mm256_cmpeq_epi8(m, k));
    }
#endif
};

// Never keeps the destination's old pixels: every lane becomes either background or source.
struct MergeRow {
    uint8_t key;
    void operator()(uint8_t* d, const uint8_t* s, const uint8_t* b, uint32_t n) const {
        for (uint32_t i = 0; i < n; ++i) d[i] = s[i] == key ? b[i] : s[i];
    }
#if defined(__SSE2__)
    __m128i operator()(__m128i, __m128i s, __m128i b, __m128i k) const {
        const __m128i hit = _mm_cmpeq_epi8(s, k);
        return _mm_or_si128(_mm_and_si128(hit, b), _mm_andnot_si128(hit, s));
    }
    KORVA_AVX2 __m256i operator()(__m256i, __m256i s, __m256i b, __m256i k) const {
        return _mm256_blendv_epi8(s, b, _mm256_cmpeq_epi8(s, k));
    }
#endif
};

#if defined(__SSE2__)
// The keyed cores 32 pixels at a time, the rest of each row as plain code.
template <typename Row>
KORVA_AVX2 void KeyedWide(uint8_t* d, ptrdiff_t destStep, const uint8_t* s, ptrdiff_t srcStep,
                          uint32_t width, uint32_t height, const uint8_t* third, Row row) {
    const __m256i k = _mm256_set1_epi8(char(row.key));
    // width rounded down to a multiple of 32. Width 70 gives 64 vector pixels and a scalar tail of
    // 6.
    const uint32_t wide = width & ~31u;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < wide; x += 32) {
            const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x));
            const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
            // With no third picture, the source vector fills that slot. Only TransRow runs this
            // way, and its vector forms ignore the argument.
            const __m256i tv =
                third ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(third + x)) : sv;
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), row(dv, sv, tv, k));
        }
        row(d + wide, s + wide, third ? third + wide : nullptr, width - wide);
        d += destStep, s += srcStep;
        // The mask or background moves by the source's step, since it shares the source's layout.
        if (third) third += srcStep;
    }
}
#endif

// Runs a keyed core over the rectangle; third is the mask or background (or null).
template <typename Row>
void Keyed(uint8_t* d, ptrdiff_t destSkip, const uint8_t* s, ptrdiff_t srcSkip, uint32_t width,
           uint32_t height, const uint8_t* third, Row row) {
    if (!d || !s || width == 0 || height == 0) return;
    // A step is width plus skip. Width 100 with skip 220 steps 320 bytes, and a skip of -(pitch +
    // width) steps one pitch back up.
    const ptrdiff_t destStep = ptrdiff_t(width) + destSkip, srcStep = ptrdiff_t(width) + srcSkip;
#if defined(__SSE2__)
    // AVX2 is used only when a row holds at least one 32-pixel vector. Rows of 16 to 31 pixels, or
    // processors without wide vectors, take the 16-byte loop below.
    if (SimdLevel() == 2 && width >= 32 && HasWideVectors())
        return KeyedWide(d, destStep, s, srcStep, width, height, third, row);
    if (SimdLevel() == 2 && width >= 16) {
        const __m128i k = _mm_set1_epi8(char(row.key));
        const uint32_t wide = width & ~15u;
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < wide; x += 16) {
                const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
                const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
                const __m128i tv =
                    third ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(third + x)) : sv;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), row(dv, sv, tv, k));
            }
            row(d + wide, s + wide, third ? third + wide : nullptr, width - wide);
            d += destStep, s += srcStep;
            if (third) third += srcStep;
        }
        return;
    }
#endif
    // Rows under 16 pixels, or any processor below SIMD level 2, go pixel by pixel.
    for (uint32_t y = 0; y < height; ++y) {
        row(d, s, third, width);
        d += destStep, s += srcStep;
        if (third) third += srcStep;
    }
}

} // namespace

void CopyRect8(uint8_t* d, ptrdiff_t destSkip, const uint8_t* s, ptrdiff_t srcSkip, uint32_t width,
               uint32_t height) {
    // Height 0 needs no test here: the block copy then moves 0 bytes, or the row loop runs no
    // times.
    if (!d || !s || width == 0) return;
    const ptrdiff_t destStep = ptrdiff_t(width) + destSkip, srcStep = ptrdiff_t(width) + srcSkip;
    // Rows that follow each other in both pictures are one block; one call moves it faster.
    const size_t whole = size_t(width) * height;
    // Taken when both skips are 0 and the two blocks do not meet. A 320x16 copy between
    // whole-width buffers is then one 5120-byte memcpy.
    if (destSkip == 0 && srcSkip == 0 && (d + whole <= s || s + whole <= d)) {
        std::memcpy(d, s, whole);
        return;
    }
    for (uint32_t y = 0; y < height; ++y, d += destStep, s += srcStep)
        std::memmove(d, s, width); // a picture may be copied onto itself
}

void CopyRect8Trans(uint8_t* d, ptrdiff_t destSkip, const uint8_t* s, ptrdiff_t srcSkip,
                    uint32_t width, uint32_t height, uint8_t key) {
    Keyed(d, destSkip, s, srcSkip, width, height, nullptr, TransRow{key});
}

void CopyRect8Mask(uint8_t* d, ptrdiff_t destSkip, const uint8_t* s, ptrdiff_t srcSkip,
                   uint32_t width, uint32_t height, uint8_t key, const uint8_t* mask) {
    // A null mask leaves the destination untouched.
    if (!mask) return;
    Keyed(d, destSkip, s, srcSkip, width, height, mask, MaskRow{key});
}

void CopyRect8Merge(uint8_t* d, ptrdiff_t destSkip, const uint8_t* s, ptrdiff_t srcSkip,
                    uint32_t width, uint32_t height, uint8_t key, const uint8_t* background) {
    if (!background) return;
    Keyed(d, destSkip, s, srcSkip, width, height, background, MergeRow{key});
}

} // namespace korva
