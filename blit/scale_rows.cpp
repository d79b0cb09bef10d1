#include "blit/scale_rows.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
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
// and the lower row comes whole from lower[c x 256 + l]. l starts as the left of the first
// pixel.
template <typename Pixel, typename Two>
void Smooth(uint8_t* top, uint8_t* bottom, const uint8_t* src, const uint8_t* above, uint32_t width,
            const Pixel* table, const Two* lower, uint32_t l) {
    constexpr uint32_t kBits = 8 * sizeof(Pixel);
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
    Smooth(top, bottom, src, above, width, table, lower, uint32_t(src[0]));
}

void Smooth16(uint8_t* top, uint8_t* bottom, const uint8_t* src, const uint8_t* above,
              uint32_t width, const uint16_t* table, const uint32_t* lower) {
    Smooth(top, bottom, src, above, width, table, lower, uint32_t(src[0]));
}

#if defined(__x86_64__)
namespace avx512 {
namespace {

#define KORVA_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,popcnt")))

// Up to this many pixels of a row are drawn before the table entries they need are written.
constexpr uint32_t kSpan = 1024;
constexpr uint32_t kChunk = 64;
// Pixels a span may cover with the chunk that overlaps at its end.
constexpr uint32_t kRoom = kSpan + 2 * kChunk;

// One table entry to write and its byte in the span's output row; built as 32-bit lanes,
// the index in the low half.
struct Patch {
    uint16_t index;
    uint16_t at;
};
static_assert(sizeof(Patch) == 4);

struct Patches {
    Patch* upper; // for the top row
    Patch* lower; // for the bottom row
};

// The zero-masked forms throughout, because GCC warns about the undefined inputs of the
// plain ones.
constexpr __mmask16 kAll = 0xFFFF;

KORVA_AVX512 inline __m512i Widen(const uint8_t* p) {
    return _mm512_maskz_cvtepu8_epi32(kAll, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

KORVA_AVX512 inline void List(Patch*& to, __mmask16 needed, __m512i patches) {
    _mm512_storeu_si512(to, _mm512_maskz_compress_epi32(needed, patches));
    to += _mm_popcnt_u32(needed);
}

// Pixels i to i + 63 (i >= 1), the span starting at pixel `from`. Where a table entry's two
// indexes agree it is the index itself (S[a, a] = a), so the rows are drawn as if all of
// them did, and the entries whose indexes differ are listed.
KORVA_AVX512 inline void SmoothChunk(uint8_t* top, uint8_t* bottom, const uint8_t* src,
                                     const uint8_t* above, uint32_t i, uint32_t from,
                                     Patches& list) {
    const __m512i c = _mm512_loadu_si512(src + i), l = _mm512_loadu_si512(src + i - 1),
                  u = _mm512_loadu_si512(above + i);
    // The byte unpacks work within 16-byte lanes; these put the lanes back in order.
    const __m512i first = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11),
                  second = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
    const __m512i topLo = _mm512_unpacklo_epi8(l, c), topHi = _mm512_unpackhi_epi8(l, c);
    const __m512i lowLo = _mm512_unpacklo_epi8(c, c), lowHi = _mm512_unpackhi_epi8(c, c);
    _mm512_storeu_si512(top + 2 * i, _mm512_permutex2var_epi64(topLo, first, topHi));
    _mm512_storeu_si512(top + 2 * i + 64, _mm512_permutex2var_epi64(topLo, second, topHi));
    _mm512_storeu_si512(bottom + 2 * i, _mm512_permutex2var_epi64(lowLo, first, lowHi));
    _mm512_storeu_si512(bottom + 2 * i + 64, _mm512_permutex2var_epi64(lowLo, second, lowHi));
    const __mmask64 lu = _mm512_cmpneq_epu8_mask(l, u), cu = _mm512_cmpneq_epu8_mask(c, u),
                    cl = _mm512_cmpneq_epu8_mask(c, l);
    if (!(lu | cu | cl)) return;
    // Byte 2k of the output row in the high half, for pixel k of the span.
    __m512i even =
        _mm512_add_epi32(_mm512_set1_epi32(int32_t(2 * (i - from)) << 16),
                         _mm512_setr_epi32(0 << 17, 1 << 17, 2 << 17, 3 << 17, 4 << 17, 5 << 17,
                                           6 << 17, 7 << 17, 8 << 17, 9 << 17, 10 << 17, 11 << 17,
                                           12 << 17, 13 << 17, 14 << 17, 15 << 17));
    const __m512i one = _mm512_set1_epi32(1 << 16), step = _mm512_set1_epi32(32 << 16);
    for (uint32_t q = 0; q < kChunk; q += 16, even = _mm512_add_epi32(even, step)) {
        const __m512i cq = _mm512_maskz_slli_epi32(kAll, Widen(src + i + q), 8);
        const __m512i lq = Widen(src + i + q - 1), uq = Widen(above + i + q);
        const __m512i lu8 = _mm512_maskz_slli_epi32(kAll, lq, 8);
        // Upper row: S[l, u] at byte 2k, S[c, u] at 2k + 1; lower row: S[c, l] at 2k.
        List(list.upper, __mmask16(lu >> q), _mm512_or_si512(even, _mm512_or_si512(lu8, uq)));
        List(list.upper, __mmask16(cu >> q),
             _mm512_or_si512(_mm512_add_epi32(even, one), _mm512_or_si512(cq, uq)));
        List(list.lower, __mmask16(cl >> q), _mm512_or_si512(even, _mm512_or_si512(cq, lq)));
    }
}

// Unrolled so that the table reads of four entries go ahead of their stores.
void Apply(uint8_t* __restrict row, const Patch* __restrict p, const Patch* end,
           const uint8_t* __restrict table) {
    for (; end - p >= 4; p += 4) {
        const uint8_t a = table[p[0].index], b = table[p[1].index], c = table[p[2].index],
                      d = table[p[3].index];
        row[p[0].at] = a;
        row[p[1].at] = b;
        row[p[2].at] = c;
        row[p[3].at] = d;
    }
    for (; p != end; ++p) row[p->at] = table[p->index];
}

// How many table entries pixels from to to - 1 need: two indexes that differ.
KORVA_AVX512 uint32_t CountNeeded(const uint8_t* src, const uint8_t* above, uint32_t from,
                                  uint32_t to) {
    uint32_t n = 0;
    for (uint32_t i = from; i < to; i += kChunk) {
        const __mmask64 in = to - i >= kChunk ? ~__mmask64{0} : (__mmask64{1} << (to - i)) - 1;
        const __m512i c = _mm512_maskz_loadu_epi8(in, src + i),
                      l = _mm512_maskz_loadu_epi8(in, src + i - 1),
                      u = _mm512_maskz_loadu_epi8(in, above + i);
        n += uint32_t(_mm_popcnt_u64(_mm512_cmpneq_epu8_mask(l, u)) +
                      _mm_popcnt_u64(_mm512_cmpneq_epu8_mask(c, u)) +
                      _mm_popcnt_u64(_mm512_cmpneq_epu8_mask(c, l)));
    }
    return n;
}

} // namespace

KORVA_AVX512 void Smooth8(uint8_t* top, uint8_t* bottom, const uint8_t* src, const uint8_t* above,
                          uint32_t width, const uint8_t* table, const uint16_t* lower) {
    if (width <= kChunk) return rows::Smooth8(top, bottom, src, above, width, table, lower);
    rows::Smooth8(top, bottom, src, above, 1, table, lower); // the first pixel is its own left
    // Two entries a pixel for the top row and one for the bottom, and room for the
    // compressed stores of a chunk's last sixteen pixels past the last entry.
    Patch upper[2 * kRoom + 16], below[kRoom + 16];
    for (uint32_t from = 1; from < width;) {
        // A short span at the end would overlap the one before too much: it joins it.
        const uint32_t to = width - from < kSpan + kChunk ? width : from + kSpan;
        // Where most entries are needed (noise, dithering) the plain loop is faster.
        if (CountNeeded(src, above, from, to) > 5 * (to - from) / 2) {
            Smooth(top + 2 * from, bottom + 2 * from, src + from, above + from, to - from, table,
                   lower, uint32_t(src[from - 1]));
            from = to;
            continue;
        }
        Patches list{upper, below};
        // The last chunk ends at the span's end, going over pixels the one before did.
        for (uint32_t i = from;; i += kChunk) {
            if (i + kChunk > to) i = to - kChunk;
            SmoothChunk(top, bottom, src, above, i, from, list);
            if (i + kChunk == to) break;
        }
        Apply(top + 2 * from, upper, list.upper, table);
        Apply(bottom + 2 * from, below, list.lower, table);
        from = to;
    }
}

#undef KORVA_AVX512

} // namespace avx512
#endif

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

#if defined(__x86_64__)
namespace vbmi {
namespace {

#define KORVA_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// Byte permute indexes, built once: 0-63 pick from the first table, 64-127 the second.
struct Indexes {
    alignas(64) uint8_t pairs[2][64];   // low and high bytes of pixels 32q.. side by side
    alignas(64) uint8_t doubled[4][64]; // the same, each pixel twice, pixels 16q..
    alignas(64) uint8_t order[64];      // pixel order that the smoothing unpacks put right
    alignas(64) uint8_t left[64];       // that order, each pixel's left neighbour
};

constexpr Indexes MakeIndexes() {
    Indexes x{};
    for (int q = 0; q < 2; ++q)
        for (int k = 0; k < 32; ++k) {
            x.pairs[q][2 * k] = uint8_t(32 * q + k);
            x.pairs[q][2 * k + 1] = uint8_t(64 + 32 * q + k);
        }
    for (int q = 0; q < 4; ++q)
        for (int k = 0; k < 16; ++k) {
            x.doubled[q][4 * k] = x.doubled[q][4 * k + 2] = uint8_t(16 * q + k);
            x.doubled[q][4 * k + 1] = x.doubled[q][4 * k + 3] = uint8_t(64 + 16 * q + k);
        }
    // Two rounds of in-lane unpacking send byte 16j + 4q + d to dword 4j + d of output
    // register q; holding pixel 16q + 4j + d there puts every pixel in its place.
    for (int j = 0; j < 4; ++j)
        for (int q = 0; q < 4; ++q)
            for (int d = 0; d < 4; ++d) {
                const int pixel = 16 * q + 4 * j + d;
                x.order[16 * j + 4 * q + d] = uint8_t(pixel);
                // The left of the chunk's first pixel is the previous chunk's last one.
                x.left[16 * j + 4 * q + d] = uint8_t(pixel ? 64 + pixel - 1 : 63);
            }
    return x;
}

constexpr Indexes kIndexes = MakeIndexes();

KORVA_VBMI inline __m512i Load(const uint8_t* p) {
    return _mm512_load_si512(p);
}

// The 64 pixels a chunk of n (1 to 64) holds.
inline uint64_t ChunkMask(uint32_t n) {
    return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
}

// table[index] for 64 indexes, the 256-byte table in t[0..3].
KORVA_VBMI inline __m512i Lookup(__m512i index, __mmask64 upper, const __m512i* t) {
    const __m512i below = _mm512_permutex2var_epi8(t[0], index, t[1]);
    const __m512i above = _mm512_permutex2var_epi8(t[2], index, t[3]);
    return _mm512_mask_blend_epi8(upper, below, above);
}

KORVA_VBMI inline void LoadTable(const uint8_t* table, __m512i* t) {
    for (int k = 0; k < 4; ++k) t[k] = Load(table + 64 * k);
}

// Bit by bit: where m is set a, elsewhere b.
KORVA_VBMI inline __m512i Select(__m512i m, __m512i a, __m512i b) {
    return _mm512_ternarylogic_epi64(m, a, b, 0xCA);
}

// Low and high bytes of the 16-bit colour of channel values r, g, b (0-255 per byte).
template <bool kIs565>
KORVA_VBMI inline void Pack(__m512i r, __m512i g, __m512i b, __m512i& low, __m512i& high) {
    // Word shifts spill bits into the neighbouring byte; the selects keep only the bits that
    // came from the byte itself.
    const __m512i blue = _mm512_srli_epi16(b, 3);
    if constexpr (kIs565) {
        low = Select(_mm512_set1_epi8(0x1F), blue, _mm512_slli_epi16(g, 3));
        high = Select(_mm512_set1_epi8(0x07), _mm512_srli_epi16(g, 5), r);
    } else {
        low = Select(_mm512_set1_epi8(0x1F), blue, _mm512_slli_epi16(g, 2));
        const __m512i red = _mm512_and_si512(_mm512_srli_epi16(r, 1), _mm512_set1_epi8(0x7C));
        high = Select(_mm512_set1_epi8(0x03), _mm512_srli_epi16(g, 6), red);
    }
}

// Two output pixels per source pixel, first then second, from byte planes in the smoothing
// order, stored under the chunk's mask.
KORVA_VBMI inline void StorePairs(uint8_t* dest, uint64_t mask, __m512i firstLow, __m512i firstHigh,
                                  __m512i secondLow, __m512i secondHigh) {
    const __m512i a = _mm512_unpacklo_epi8(firstLow, firstHigh),
                  b = _mm512_unpackhi_epi8(firstLow, firstHigh),
                  c = _mm512_unpacklo_epi8(secondLow, secondHigh),
                  d = _mm512_unpackhi_epi8(secondLow, secondHigh);
    const __m512i out[4] = {_mm512_unpacklo_epi16(a, c), _mm512_unpackhi_epi16(a, c),
                            _mm512_unpacklo_epi16(b, d), _mm512_unpackhi_epi16(b, d)};
    for (int q = 0; q < 4; ++q)
        _mm512_mask_storeu_epi32(dest + 64 * q, __mmask16(mask >> 16 * q), out[q]);
}

struct Halves {
    __m512i red, green, blue;
};

KORVA_VBMI inline Halves Halve(__m512i index, const __m512i* r, const __m512i* g,
                               const __m512i* b) {
    const __mmask64 upper = _mm512_movepi8_mask(index);
    return {Lookup(index, upper, r), Lookup(index, upper, g), Lookup(index, upper, b)};
}

// The colour of a + b, as low and high byte planes.
template <bool kIs565>
KORVA_VBMI inline void Mean(const Halves& a, const Halves& b, __m512i& low, __m512i& high) {
    Pack<kIs565>(_mm512_add_epi8(a.red, b.red), _mm512_add_epi8(a.green, b.green),
                 _mm512_add_epi8(a.blue, b.blue), low, high);
}

template <bool kIs565>
KORVA_VBMI void SmoothRow(uint8_t* top, uint8_t* bottom, const uint8_t* src, const uint8_t* above,
                          uint32_t width, const HalfPlanes& planes) {
    __m512i r[4], g[4], b[4];
    LoadTable(planes.red, r);
    LoadTable(planes.green, g);
    LoadTable(planes.blue, b);
    const __m512i order = Load(kIndexes.order), left = Load(kIndexes.left);
    __m512i previous = _mm512_set1_epi8(char(src[0])); // the first pixel is its own left
    for (uint32_t i = 0; i < width; i += 64) {
        const uint64_t mask = ChunkMask(width - i);
        const __m512i here = _mm512_maskz_loadu_epi8(mask, src + i);
        const __m512i up = _mm512_maskz_loadu_epi8(mask, above + i);
        const Halves c = Halve(_mm512_permutex2var_epi8(here, order, here), r, g, b);
        const Halves u = Halve(_mm512_permutex2var_epi8(up, order, up), r, g, b);
        const Halves l = Halve(_mm512_permutex2var_epi8(previous, left, here), r, g, b);
        previous = here;
        __m512i aLow, aHigh, bLow, bHigh;
        Mean<kIs565>(l, u, aLow, aHigh);
        Mean<kIs565>(c, u, bLow, bHigh);
        StorePairs(top + 4 * i, mask, aLow, aHigh, bLow, bHigh);
        Mean<kIs565>(c, l, aLow, aHigh);
        Mean<kIs565>(c, c, bLow, bHigh);
        StorePairs(bottom + 4 * i, mask, aLow, aHigh, bLow, bHigh);
    }
}

} // namespace

void SplitColours(const uint16_t* colours, ColourPlanes& planes) {
    for (int i = 0; i < 256; ++i) {
        planes.low[i] = uint8_t(colours[i]);
        planes.high[i] = uint8_t(colours[i] >> 8);
    }
}

KORVA_VBMI void Colour16(uint8_t* dest, const uint8_t* src, uint32_t width,
                         const ColourPlanes& planes) {
    __m512i low[4], high[4];
    LoadTable(planes.low, low);
    LoadTable(planes.high, high);
    const __m512i pair0 = Load(kIndexes.pairs[0]), pair1 = Load(kIndexes.pairs[1]);
    for (uint32_t i = 0; i < width; i += 64) {
        const uint64_t mask = ChunkMask(width - i);
        const __m512i index = _mm512_maskz_loadu_epi8(mask, src + i);
        const __mmask64 upper = _mm512_movepi8_mask(index);
        const __m512i l = Lookup(index, upper, low), h = Lookup(index, upper, high);
        _mm512_mask_storeu_epi16(dest + 2 * i, __mmask32(mask),
                                 _mm512_permutex2var_epi8(l, pair0, h));
        _mm512_mask_storeu_epi16(dest + 2 * i + 64, __mmask32(mask >> 32),
                                 _mm512_permutex2var_epi8(l, pair1, h));
    }
}

KORVA_VBMI void Double16(uint8_t* top, uint8_t* bottom, const uint8_t* src, uint32_t width,
                         const ColourPlanes& planes) {
    __m512i low[4], high[4], doubled[4];
    LoadTable(planes.low, low);
    LoadTable(planes.high, high);
    for (int q = 0; q < 4; ++q) doubled[q] = Load(kIndexes.doubled[q]);
    for (uint32_t i = 0; i < width; i += 64) {
        const uint64_t mask = ChunkMask(width - i);
        const __m512i index = _mm512_maskz_loadu_epi8(mask, src + i);
        const __mmask64 upper = _mm512_movepi8_mask(index);
        const __m512i l = Lookup(index, upper, low), h = Lookup(index, upper, high);
        for (int q = 0; q < 4; ++q) {
            const __m512i v = _mm512_permutex2var_epi8(l, doubled[q], h);
            const __mmask16 m = __mmask16(mask >> 16 * q);
            _mm512_mask_storeu_epi32(top + 4 * i + 64 * q, m, v);
            if (bottom) _mm512_mask_storeu_epi32(bottom + 4 * i + 64 * q, m, v);
        }
    }
}

void HalvePalette(const uint8_t* palette, HalfPlanes& planes) {
    for (int i = 0; i < 256; ++i) {
        planes.red[i] = palette[3 * i] >> 1;
        planes.green[i] = palette[3 * i + 1] >> 1;
        planes.blue[i] = palette[3 * i + 2] >> 1;
    }
}

void Smooth16(uint8_t* top, uint8_t* bottom, const uint8_t* src, const uint8_t* above,
              uint32_t width, const HalfPlanes& planes, bool is565) {
    if (is565)
        SmoothRow<true>(top, bottom, src, above, width, planes);
    else
        SmoothRow<false>(top, bottom, src, above, width, planes);
}

#undef KORVA_VBMI

} // namespace vbmi
#endif

} // namespace korva::rows
