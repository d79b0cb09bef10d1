// The table code, and byte-plane lookups: each plane of the map sits in four 64-byte
// registers, and two two-register byte permutes and a blend look up sixty-four indexes in
// it. The planes are then interleaved into pixels by in-lane unpacks, which is why the
// indexes are put in the unpacks' order first.
#include "platform/palette_rows.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace korva::platform {
namespace {

using Planes = RowMapper::Planes;

template <typename Pixel>
void MapScalar(Pixel* out, const uint8_t* src, const uint32_t* xs, uint32_t n, const Pixel* table) {
    if (xs)
        for (uint32_t i = 0; i < n; ++i) out[i] = table[src[xs[i]]];
    else
        for (uint32_t i = 0; i < n; ++i) out[i] = table[src[i]];
}

// Three bytes a pixel, as 24-bit screens store them.
void MapScalar24(uint8_t* out, const uint8_t* src, const uint32_t* xs, uint32_t n,
                 const uint32_t* table) {
    for (uint32_t i = 0; i < n; ++i, out += 3) {
        const uint32_t p = table[src[xs ? xs[i] : i]];
        out[0] = uint8_t(p);
        out[1] = uint8_t(p >> 8);
        out[2] = uint8_t(p >> 16);
    }
}

// Fills the vector code's planes; false where that code cannot run.
bool SplitPlanes(const uint32_t* pixels, Planes& planes);
void MapVector(uint8_t* out, const uint8_t* src, uint32_t n, uint32_t bytes, const Planes& planes);

} // namespace

RowMapper::RowMapper(const uint32_t* pixels, uint32_t bytes, bool wide)
    : bytes_(bytes), vector_(false) {
    // Only the table of the pixel size is filled: a mapper is made for every present.
    for (int i = 0; i < 256; ++i) {
        if (bytes == 1)
            table8_[i] = uint8_t(pixels[i]);
        else if (bytes == 2)
            table16_[i] = uint16_t(pixels[i]);
        else
            table32_[i] = pixels[i];
    }
    if (wide && bytes != 3) vector_ = SplitPlanes(pixels, planes_);
}

void RowMapper::Map(uint8_t* out, const uint8_t* src, uint32_t n) const {
    if (vector_) return MapVector(out, src, n, bytes_, planes_);
    Map(out, src, nullptr, n);
}

void RowMapper::Map(uint8_t* out, const uint8_t* src, const uint32_t* xs, uint32_t n) const {
    switch (bytes_) {
    case 1:
        return MapScalar(out, src, xs, n, table8_);
    case 2:
        return MapScalar(reinterpret_cast<uint16_t*>(out), src, xs, n, table16_);
    case 3:
        return MapScalar24(out, src, xs, n, table32_);
    default:
        return MapScalar(reinterpret_cast<uint32_t*>(out), src, xs, n, table32_);
    }
}

#if defined(__x86_64__)

bool HasVectorRows() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi");
    }();
    return has;
}

namespace {

#define KORVA_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// Index orders for the unpacks. With two planes, unpacking bytes sends index byte 16j+8q+d
// to word 8j+d of output register q; with four, two rounds send byte 16j+4q+d to dword
// 4j+d of register q. Holding there the pixel that belongs at that place puts every pixel
// where it goes.
struct Orders {
    alignas(64) uint8_t words[64];
    alignas(64) uint8_t dwords[64];
};

constexpr Orders MakeOrders() {
    Orders o{};
    for (int j = 0; j < 4; ++j) {
        for (int q = 0; q < 2; ++q)
            for (int d = 0; d < 8; ++d) o.words[16 * j + 8 * q + d] = uint8_t(32 * q + 8 * j + d);
        for (int q = 0; q < 4; ++q)
            for (int d = 0; d < 4; ++d) o.dwords[16 * j + 4 * q + d] = uint8_t(16 * q + 4 * j + d);
    }
    return o;
}

constexpr Orders kOrders = MakeOrders();

struct Plane {
    __m512i part[4];
};

KORVA_VBMI inline Plane LoadPlane(const uint8_t* p) {
    Plane t;
    for (int k = 0; k < 4; ++k) t.part[k] = _mm512_load_si512(p + 64 * k);
    return t;
}

KORVA_VBMI inline __m512i Lookup(__m512i index, __mmask64 upper, const Plane& t) {
    const __m512i below = _mm512_permutex2var_epi8(t.part[0], index, t.part[1]);
    const __m512i above = _mm512_permutex2var_epi8(t.part[2], index, t.part[3]);
    return _mm512_mask_blend_epi8(upper, below, above);
}

// Sixty-four pixels in up to four registers, stored whole or, for a row's last chunk,
// under a mask: masked stores cost more than plain ones on some processors.
struct Chunk {
    __m512i part[4];
};

template <uint32_t kBytes>
KORVA_VBMI inline void Store(uint8_t* out, const Chunk& c, uint64_t mask, bool whole) {
    for (uint32_t q = 0; q < kBytes; ++q) {
        uint8_t* at = out + 64 * q;
        if (whole)
            _mm512_storeu_si512(at, c.part[q]);
        else if (kBytes == 1)
            _mm512_mask_storeu_epi8(at, mask, c.part[q]);
        else if (kBytes == 2)
            _mm512_mask_storeu_epi16(at, __mmask32(mask >> 32 * q), c.part[q]);
        else
            _mm512_mask_storeu_epi32(at, __mmask16(mask >> 16 * q), c.part[q]);
    }
}

// Runs `pixels` over the row: chunks of 64 indexes in, kBytes registers out.
template <uint32_t kBytes, typename Pixels>
KORVA_VBMI inline void MapRow(uint8_t* out, const uint8_t* src, uint32_t n, Pixels pixels) {
    uint32_t i = 0;
    for (; i + 64 <= n; i += 64)
        Store<kBytes>(out + kBytes * i, pixels(_mm512_loadu_si512(src + i)), 0, true);
    if (i < n) {
        const uint64_t mask = (uint64_t{1} << (n - i)) - 1;
        Store<kBytes>(out + kBytes * i, pixels(_mm512_maskz_loadu_epi8(mask, src + i)), mask,
                      false);
    }
}

KORVA_VBMI void Map8(uint8_t* out, const uint8_t* src, uint32_t n, const Planes& planes) {
    const Plane p0 = LoadPlane(planes.byte[0]);
    MapRow<1>(out, src, n, [&](__m512i index) KORVA_VBMI {
        return Chunk{{Lookup(index, _mm512_movepi8_mask(index), p0)}};
    });
}

KORVA_VBMI void Map16(uint8_t* out, const uint8_t* src, uint32_t n, const Planes& planes) {
    const Plane p0 = LoadPlane(planes.byte[0]), p1 = LoadPlane(planes.byte[1]);
    const __m512i order = _mm512_load_si512(kOrders.words);
    MapRow<2>(out, src, n, [&](__m512i loaded) KORVA_VBMI {
        const __m512i index = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, order, loaded);
        const __mmask64 upper = _mm512_movepi8_mask(index);
        const __m512i b0 = Lookup(index, upper, p0), b1 = Lookup(index, upper, p1);
        return Chunk{{_mm512_unpacklo_epi8(b0, b1), _mm512_unpackhi_epi8(b0, b1)}};
    });
}

template <bool kConstantTop>
KORVA_VBMI void Map32(uint8_t* out, const uint8_t* src, uint32_t n, const Planes& planes) {
    const Plane p0 = LoadPlane(planes.byte[0]), p1 = LoadPlane(planes.byte[1]),
                p2 = LoadPlane(planes.byte[2]), p3 = LoadPlane(planes.byte[3]);
    const __m512i top = _mm512_set1_epi8(char(planes.byte[3][0]));
    const __m512i order = _mm512_load_si512(kOrders.dwords);
    MapRow<4>(out, src, n, [&](__m512i loaded) KORVA_VBMI {
        const __m512i index = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, order, loaded);
        const __mmask64 upper = _mm512_movepi8_mask(index);
        const __m512i b0 = Lookup(index, upper, p0), b1 = Lookup(index, upper, p1),
                      b2 = Lookup(index, upper, p2),
                      b3 = kConstantTop ? top : Lookup(index, upper, p3);
        const __m512i low01 = _mm512_unpacklo_epi8(b0, b1), high01 = _mm512_unpackhi_epi8(b0, b1),
                      low23 = _mm512_unpacklo_epi8(b2, b3), high23 = _mm512_unpackhi_epi8(b2, b3);
        return Chunk{{_mm512_unpacklo_epi16(low01, low23), _mm512_unpackhi_epi16(low01, low23),
                      _mm512_unpacklo_epi16(high01, high23),
                      _mm512_unpackhi_epi16(high01, high23)}};
    });
}

#undef KORVA_VBMI

bool SplitPlanes(const uint32_t* pixels, Planes& planes) {
    if (!HasVectorRows()) return false;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 256; ++i) planes.byte[k][i] = uint8_t(pixels[i] >> 8 * k);
    planes.constantTop = true;
    for (int i = 1; i < 256; ++i)
        if (planes.byte[3][i] != planes.byte[3][0]) planes.constantTop = false;
    return true;
}

void MapVector(uint8_t* out, const uint8_t* src, uint32_t n, uint32_t bytes, const Planes& planes) {
    if (bytes == 1)
        Map8(out, src, n, planes);
    else if (bytes == 2)
        Map16(out, src, n, planes);
    else if (planes.constantTop)
        Map32<true>(out, src, n, planes);
    else
        Map32<false>(out, src, n, planes);
}

} // namespace

#else

bool HasVectorRows() {
    return false;
}

namespace {

bool SplitPlanes(const uint32_t*, Planes&) {
    return false;
}

void MapVector(uint8_t*, const uint8_t*, uint32_t, uint32_t, const Planes&) {}

} // namespace

#endif

} // namespace korva::platform
