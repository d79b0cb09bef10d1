// KorvaBlit in every variant, the keyed blits and KorvaBlitClear, plain and SIMD, against
// a per-pixel model.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "blit/korva_blit.h"
#include "tests/blit/models.h"
#include "tests/blit/simd_modes.h"

namespace korva::test {
namespace {

// Lets std::unique_ptr close the blit handle through KorvaBlitClose, so a handle opened by a test
// is closed on every exit from it, including a failed ASSERT.
struct HandleCloser {
    void operator()(KorvaBlitHandle* h) const { KorvaBlitClose(h); }
};
using Handle = std::unique_ptr<KorvaBlitHandle, HandleCloser>;

// Each test reads the handle's own Variant rather than deriving it from these flags. The top two
// bits also go to the model as the pixel format: exactly 0xC0000000 selects the 5-6-5 colours, and
// any other wide variant uses the 5-5-5 ones.
constexpr uint32_t kVariantFlags[] = {0,          0x2,        0x8,        0x4,
                                      0x80000000, 0xC0000002, 0x80000008, 0xC0000004};

// A handle of the given flags with the test palette.
Handle Ready(uint32_t flags, const Palette& p) {
    // The palette is loaded before the handle is returned because every check compares against
    // models built from this same palette.
    Handle h(KorvaBlitOpen(flags));
    KorvaBlitSetPalette(h.get(), p.data(), 0);
    return h;
}

// A byte buffer with its origin somewhere inside, so that pitches may be negative.
struct Buffer {
    // bytes is the whole allocation, origin is the byte offset of pixel (0, 0), and pitch is
    // signed, so it is negative when rows run upwards in memory.
    std::vector<uint8_t> bytes;
    size_t origin = 0;
    int32_t pitch = 0;
    uint8_t* at(uint32_t x, uint32_t y, uint32_t bytesPerPixel) {
        // The arithmetic is done in int64_t so that a negative pitch times y subtracts instead of
        // wrapping. Example: with pitch -10 and origin 20 (three rows), pixel (0, 2) is at byte 20
        // - 20 = 0, the start of memory.
        return bytes.data() + origin + int64_t(y) * pitch + int64_t(x) * bytesPerPixel;
    }
};

// The pitch exceeds rowBytes by a random 0 to 8 bytes, so code that assumes pitch equals row width
// draws in the wrong place. Three extra tail bytes and a random fill make any stray write show in
// a whole-buffer compare. For upward buffers the origin is the last row and the pitch is negated.
// Example: rowBytes 5, 3 rows, padding 2 gives pitch 7, 24 bytes, origin 14 and pitch -7.
Buffer MakeBuffer(uint32_t rowBytes, uint32_t rows, bool upwards, std::mt19937& rng) {
    Buffer b;
    const uint32_t pitch = rowBytes + rng() % 9;
    b.bytes.resize(size_t(pitch) * rows + 3);
    for (auto& v : b.bytes) v = uint8_t(rng());
    b.pitch = upwards ? -int32_t(pitch) : int32_t(pitch);
    b.origin = upwards ? size_t(pitch) * (rows - 1) : 0;
    return b;
}

// Writes the value little-endian, low byte first.
void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
}

// What KorvaBlit draws, pixel by pixel, from the tables the model itself computes.
void ModelBlit(int32_t variant, const Palette& palette, uint32_t format, Buffer& dest, uint32_t dx,
               uint32_t dy, Buffer& src, uint32_t sx, uint32_t sy, uint32_t w, uint32_t h) {
    // Variants 6 and up write 16-bit pixels. Only a format of exactly 0xC0000000 uses the 5-6-5
    // model; other wide formats use 5-5-5.
    const bool wide = variant >= 6, is565 = format == 0xC0000000;
    const auto colour = [&](uint8_t c) {
        return is565 ? Model565(&palette[3 * c]) : Model555(&palette[3 * c]);
    };
    // The 8-bit smoothing table is kept across calls and rebuilt only when the palette differs
    // from the one it was built from, or on first use.
    static Palette smoothedPalette{};
    static std::vector<uint8_t> smooth8;
    if (variant == 3 && (smooth8.empty() || smoothedPalette != palette)) {
        smoothedPalette = palette;
        smooth8 = ModelSmoothing8(palette); // slow: kept for the next call
    }
    // The 16-bit smoothing table is rebuilt on every wide call, although only case 3 reads it.
    const auto smooth16 = wide ? ModelSmoothing16(palette, is565) : std::vector<uint16_t>{};
    const uint32_t bpp = wide ? 2 : 1;
    for (uint32_t j = 0; j < h; ++j) {
        for (uint32_t i = 0; i < w; ++i) {
            const uint8_t c = *src.at(sx + i, sy + j, 1);
            // l and u are the left and upper neighbours. In the rectangle's first column or first
            // row the pixel itself stands in for them, so the model never reads source bytes
            // outside the rectangle. SmoothingNeverReadsOutsideTheRectangle checks the routine for
            // the same rule.
            const uint8_t l = i ? *src.at(sx + i - 1, sy + j, 1) : c;
            const uint8_t u = j ? *src.at(sx + i, sy + j - 1, 1) : c;
            const uint32_t x = dx + i, y = dy + j;
            // Positions are in destination pixels. A wide output writes two little-endian bytes,
            // and an 8-bit output writes the low byte only.
            auto put = [&](uint32_t px, uint32_t py, uint32_t v) {
                if (wide)
                    Put16(dest.at(px, py, bpp), uint16_t(v));
                else
                    *dest.at(px, py, bpp) = uint8_t(v);
            };
            // variant % 6 selects the geometry, the same for 8-bit and 16-bit output. 0 copies one
            // to one, 1 doubles both ways, 2 doubles the width but writes only even rows, and 3
            // smooths into a 2 x 2 square.
            switch (variant % 6) {
            case 0:
                // 8-bit output keeps the palette index, while wide output converts it through the
                // palette.
                put(x, y, wide ? colour(c) : c);
                break;
            case 1:
            case 2:
                for (uint32_t a = 0; a < 2; ++a) {
                    put(2 * x + a, 2 * y, wide ? colour(c) : c);
                    // Variant 2 never writes odd destination rows.
                    // InterlacedLeavesEverySecondRowAlone checks this separately.
                    if (variant % 6 == 1) put(2 * x + a, 2 * y + 1, wide ? colour(c) : c);
                }
                break;
            case 3: {
                // Both tables are indexed as a * 256 + b, one entry per ordered pair of palette
                // indices.
                auto s = [&](uint8_t a, uint8_t b) -> uint32_t {
                    return wide ? smooth16[a * 256 + b] : smooth8[a * 256 + b];
                };
                // For the top-left corner of the rectangle, l = u = c, so all four outputs are
                // S[c, c], or c itself in the 8-bit bottom-right.
                put(2 * x, 2 * y, s(l, u));
                put(2 * x + 1, 2 * y, s(c, u));
                put(2 * x, 2 * y + 1, s(c, l));
                put(2 * x + 1, 2 * y + 1, wide ? s(c, c) : c);
                break;
            }
            }
        }
    }
}

class Blit : public PlainAndSimd {};

TEST_P(Blit, EveryVariantMatchesTheModel) {
    const Palette palette = TestPalette(5);
    // The plain and SIMD runs use different seeds, so together they cover more random cases.
    std::mt19937 rng(GetParam() ? 77 : 78);
    for (uint32_t flags : kVariantFlags) {
        Handle h = Ready(flags, palette);
        const int32_t v = h->Variant;
        // Variants 0 and 6 copy one to one and every other variant doubles. Pixels are two bytes
        // from variant 6 up.
        const uint32_t scale = v % 6 ? 2 : 1, bpp = v >= 6 ? 2 : 1;
        for (int round = 0; round < 40; ++round) {
            // Odd sizes and offsets; widths past 16 reach the SIMD loops and their remainder.
            const uint32_t w = 1 + rng() % 41, hgt = 1 + rng() % 7;
            const uint32_t sx = rng() % 5, sy = rng() % 3, dx = rng() % 5, dy = rng() % 3;
            // The source gets sx + w plus up to 2 bytes per row and one row more than the
            // rectangle needs.
            Buffer src = MakeBuffer(sx + w + rng() % 3, sy + hgt + 1, rng() % 2, rng);
            // Destination rows are only as wide as the scaled rectangle's right edge needs, so an
            // overrun falls into the compared padding or the next row.
            Buffer dest = MakeBuffer((dx + w) * scale * bpp, (dy + hgt) * scale, rng() % 2, rng);
            // The expected buffer starts as a byte copy of the destination, padding and tail
            // included, so any byte the model does not write must stay as it was.
            Buffer expected = dest;
            ModelBlit(v, palette, flags & 0xC0000000, expected, dx, dy, src, sx, sy, w, hgt);
            SCOPED_TRACE(::testing::Message()
                         << "variant " << v << " " << w << "x" << hgt << " from " << sx << "," << sy
                         << " to " << dx << "," << dy << " pitches " << src.pitch << ","
                         << dest.pitch);
            // at(0, 0, 1) passes the address of pixel (0, 0), which for an upward buffer lies
            // inside the allocation, together with the signed pitch. A result of 1 means the blit
            // was done.
            ASSERT_EQ(KorvaBlit(h.get(), dest.at(0, 0, 1), dest.pitch, dx, dy, src.at(0, 0, 1),
                                src.pitch, sx, sy, w, hgt),
                      1u);
            // The whole allocation is compared, so writes into padding, tail bytes or unwritten
            // rows fail as well.
            ASSERT_EQ(dest.bytes, expected.bytes);
        }
    }
}

// The 16-bit routines may work on chunks of 64 pixels: widths around and past the chunk
// size, both formats, so that full chunks, the last partial one and the left neighbour
// carried across a chunk boundary are all compared.
TEST_P(Blit, WideSixteenBitRowsMatchTheModel) {
    const Palette palette = TestPalette(9);
    std::mt19937 rng(GetParam() ? 91 : 92);
    // Both 16-bit formats, each paired with the four geometry flags.
    constexpr uint32_t kFlags[] = {0x80000000, 0xC0000000, 0x80000002, 0xC0000002,
                                   0x80000008, 0xC0000008, 0x80000004, 0xC0000004};
    // The widths straddle multiples of 64: 63 to 65 cross one boundary and 127 to 129 cross two.
    // 191 ends one short of three chunks, and 200 is three full chunks plus 8 pixels.
    constexpr uint32_t kWidths[] = {63, 64, 65, 127, 128, 129, 191, 200};
    for (uint32_t flags : kFlags) {
        Handle h = Ready(flags, palette);
        const int32_t v = h->Variant;
        const uint32_t scale = v % 6 ? 2 : 1;
        for (uint32_t w : kWidths) {
            const uint32_t hgt = 1 + rng() % 4;
            const uint32_t sx = rng() % 5, sy = rng() % 3, dx = rng() % 5, dy = rng() % 3;
            Buffer src = MakeBuffer(sx + w + rng() % 3, sy + hgt + 1, rng() % 2, rng);
            // Every flag set here is wide, so destination rows always take two bytes per pixel.
            Buffer dest = MakeBuffer((dx + w) * scale * 2, (dy + hgt) * scale, rng() % 2, rng);
            Buffer expected = dest;
            ModelBlit(v, palette, flags & 0xC0000000, expected, dx, dy, src, sx, sy, w, hgt);
            SCOPED_TRACE(::testing::Message() << "variant " << v << " flags " << std::hex << flags
                                              << std::dec << " " << w << "x" << hgt);
            ASSERT_EQ(KorvaBlit(h.get(), dest.at(0, 0, 1), dest.pitch, dx, dy, src.at(0, 0, 1),
                                src.pitch, sx, sy, w, hgt),
                      1u);
            ASSERT_EQ(dest.bytes, expected.bytes);
        }
    }
}

TEST_P(Blit, DoubledSinglePixelLandsAtTwiceThePosition) {
    const Palette palette = TestPalette(5);
    // The 1 x 1 source drawn at (3, 5) lands at (6, 10) once positions are doubled. Only the rows
    // listed in each case may change.
    struct Case {
        uint32_t flags;
        std::vector<std::pair<uint32_t, uint32_t>> written;
    } cases[] = {
        {0x2, {{6, 10}, {7, 10}, {6, 11}, {7, 11}}},
        {0x8, {{6, 10}, {7, 10}}},
        {0x4, {{6, 10}, {7, 10}, {6, 11}, {7, 11}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        Handle h = Ready(c.flags, palette);
        // A 16 x 16 byte destination with pitch 16, filled with 0xEE so that any untouched byte
        // can be recognised.
        std::vector<uint8_t> dest(16 * 16, 0xEE);
        const uint8_t src[1] = {42};
        ASSERT_EQ(KorvaBlit(h.get(), dest.data(), 16, 3, 5, src, 1, 0, 0, 1, 1), 1u);
        std::vector<uint8_t> expected(16 * 16, 0xEE);
        for (auto [x, y] : c.written) expected[y * 16 + x] = 42; // S[c, c] = c for smoothing
        EXPECT_EQ(dest, expected);
    }
}

TEST_P(Blit, SmoothingNeverReadsOutsideTheRectangle) {
    const Palette palette = TestPalette(5);
    std::mt19937 rng(3);
    for (uint32_t flags : {0x4u, 0xC0000004u}) {
        Handle h = Ready(flags, palette);
        // Two sources that differ only outside the rectangle at (2, 2), 5 x 4.
        std::vector<uint8_t> a(10 * 8), b;
        for (auto& v : a) v = uint8_t(rng());
        b = a;
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 10; ++x)
                if (x < 2 || x >= 7 || y < 2 || y >= 6) b[y * 10 + x] ^= 0x55;
        // A 40-byte pitch and 16 rows hold the doubled rectangle even in 16-bit, which needs 5 x 2
        // x 2 = 20 bytes by 8 rows.
        std::vector<uint8_t> outA(40 * 16, 0), outB(40 * 16, 0);
        KorvaBlit(h.get(), outA.data(), 40, 0, 0, a.data(), 10, 2, 2, 5, 4);
        KorvaBlit(h.get(), outB.data(), 40, 0, 0, b.data(), 10, 2, 2, 5, 4);
        // The return values are not checked here. Equal outputs alone show that bytes outside the
        // rectangle had no effect.
        EXPECT_EQ(outA, outB);
    }
}

TEST_P(Blit, InterlacedLeavesEverySecondRowAlone) {
    const Palette palette = TestPalette(5);
    for (uint32_t flags : {0x8u, 0x80000008u}) {
        Handle h = Ready(flags, palette);
        // The non-zero flag set here is the 16-bit one. The pitch holds exactly the doubled
        // 19-pixel width.
        const uint32_t bpp = flags ? 2 : 1, pitch = 2 * 19 * bpp;
        // Six source rows become twelve destination rows when doubled.
        std::vector<uint8_t> src(19 * 6, 9), dest(size_t(pitch) * 12, 0xEE);
        ASSERT_EQ(
            KorvaBlit(h.get(), dest.data(), int32_t(pitch), 0, 0, src.data(), 19, 0, 0, 19, 6), 1u);
        for (uint32_t y = 0; y < 12; ++y) {
            const bool untouched =
                std::all_of(dest.begin() + y * pitch, dest.begin() + (y + 1) * pitch,
                            [](uint8_t v) { return v == 0xEE; });
            // Only odd rows may keep 0xEE in every byte.
            EXPECT_EQ(untouched, y % 2 == 1) << "row " << y;
        }
    }
}

TEST_P(Blit, KeyedBlitsMatchTheModelAndServeOnlyEightBitOneToOne) {
    std::mt19937 rng(11);
    const Palette palette = TestPalette(5);
    // Flags 0 give the only handle the keyed blits serve, as the second loop shows.
    Handle h = Ready(0, palette);
    for (int round = 0; round < 30; ++round) {
        const uint32_t w = 1 + rng() % 37, hgt = 1 + rng() % 5, sx = rng() % 4, sy = rng() % 3,
                       dx = rng() % 4, dy = rng() % 3;
        // The source pitch has 2 spare bytes per row and the destination pitch 1, so a routine
        // that ignores the pitch draws in the wrong place.
        const uint32_t sp = sx + w + 2, dp = dx + w + 1;
        std::vector<uint8_t> src(sp * (sy + hgt)), third(src.size()), dest(dp * (dy + hgt));
        // Values 0 to 3 make the key 2 about one value in four, so long keyed and unkeyed
        // stretches both occur.
        for (auto& v : src) v = uint8_t(rng() % 4); // the key 2 is common
        for (auto& v : third) v = uint8_t(rng() % 4);
        for (auto& v : dest) v = uint8_t(rng());
        const uint32_t key = 0x302; // only the low 8 bits count
        for (int op = 0; op < 3; ++op) {
            // Each operation starts from the same destination, so the results of one operation do
            // not carry into the next.
            std::vector<uint8_t> got = dest, expected = dest;
            for (uint32_t j = 0; j < hgt; ++j) {
                for (uint32_t i = 0; i < w; ++i) {
                    // Model: Trans draws the source except where it equals the key. Mask draws the
                    // source where the third buffer is not the key. Merge shows the third buffer
                    // where the source is the key. Example: with source 2 and third 3, Trans keeps
                    // the destination, Mask writes 2, and Merge writes 3.
                    const size_t s = (sy + j) * sp + sx + i;
                    uint8_t& d = expected[(dy + j) * dp + dx + i];
                    if (op == 0 && src[s] != 2) d = src[s];
                    if (op == 1 && third[s] != 2) d = src[s];
                    if (op == 2) d = src[s] == 2 ? third[s] : src[s];
                }
            }
            uint32_t r = 0;
            if (op == 0)
                r = KorvaBlitTrans(h.get(), got.data(), int32_t(dp), dx, dy, src.data(),
                                   int32_t(sp), sx, sy, w, hgt, key);
            if (op == 1)
                r = KorvaBlitMask(h.get(), got.data(), int32_t(dp), dx, dy, src.data(), int32_t(sp),
                                  sx, sy, w, hgt, key, third.data());
            if (op == 2)
                r = KorvaBlitMerge(h.get(), got.data(), int32_t(dp), dx, dy, src.data(),
                                   int32_t(sp), sx, sy, w, hgt, key, third.data());
            EXPECT_EQ(r, 1u);
            ASSERT_EQ(got, expected) << "operation " << op << ", " << w << "x" << hgt;
        }
    }
    // Any other variant: nothing is drawn.
    for (uint32_t flags : {0x2u, 0x8u, 0x4u, 0x80000000u}) {
        Handle other = Ready(flags, palette);
        std::vector<uint8_t> src(64, 1), third(64, 0), dest(64, 0xEE);
        EXPECT_EQ(KorvaBlitTrans(other.get(), dest.data(), 8, 0, 0, src.data(), 8, 0, 0, 4, 4, 0),
                  0u);
        EXPECT_EQ(KorvaBlitMask(other.get(), dest.data(), 8, 0, 0, src.data(), 8, 0, 0, 4, 4, 0,
                                third.data()),
                  0u);
        EXPECT_EQ(KorvaBlitMerge(other.get(), dest.data(), 8, 0, 0, src.data(), 8, 0, 0, 4, 4, 0,
                                 third.data()),
                  0u);
        EXPECT_EQ(dest, std::vector<uint8_t>(64, 0xEE));
    }
}

// The Bool parameter gives two instances, named by SimdName.
INSTANTIATE_TEST_SUITE_P(Routines, Blit, ::testing::Bool(), SimdName);

// The SIMD 8-bit smoothing draws where neighbours agree without the table and lists the
// other entries, in chunks and spans of a row: every width around those sizes, picture
// offsets, and content from all-equal to all-different (where it hands spans to the plain
// loop), against what the plain table code draws.
TEST(SmoothingRows, SimdDrawsWhatTheTableCodeDraws) {
    // KorvaUseMMX switches a setting that lasts beyond a single call. The test switches it off for
    // the plain run and back on for the SIMD run, so it ends with SIMD on.
    if (!KorvaUseMMX(1)) GTEST_SKIP() << "no SIMD routines on this processor";
    const Palette palette = TestPalette(13);
    Handle h = Ready(0x4, palette);
    std::mt19937 rng(17);
    std::vector<uint32_t> widths;
    // Every width from 1 to 200, then larger sizes next to the values listed below.
    for (uint32_t w = 1; w <= 200; ++w) widths.push_back(w);
    for (uint32_t w : {255u, 256u, 257u, 1023u, 1024u, 1025u, 1087u, 1088u, 1089u, 1090u, 1151u,
                       1152u, 1153u, 2047u, 2113u, 2177u, 3001u})
        widths.push_back(w);
    // kNoise keeps MakeBuffer's random bytes. kRuns makes runs of equal values. kDither alternates
    // 40 and 41 so no neighbours agree. kFlat is all 7. kNoisyLeft keeps noise up to w / 2 and
    // then steps of nine equal values.
    enum Content { kNoise, kRuns, kDither, kFlat, kNoisyLeft };
    for (uint32_t w : widths) {
        for (Content content : {kNoise, kRuns, kDither, kFlat, kNoisyLeft}) {
            const uint32_t hgt = 3, sx = rng() % 5, sy = rng() % 2, dx = rng() % 3, dy = rng() % 2;
            Buffer src = MakeBuffer(sx + w + rng() % 3, sy + hgt, rng() % 2, rng);
            uint8_t run = uint8_t(rng());
            for (uint32_t y = 0; y < sy + hgt; ++y) {
                for (uint32_t x = 0; x < sx + w + 1; ++x) {
                    uint8_t& v = *src.at(x, y, 1);
                    if (content == kRuns && rng() % 6 == 0) run = uint8_t(rng());
                    if (content == kRuns) v = run;
                    if (content == kDither) v = uint8_t((x + y) % 2 ? 40 : 41);
                    if (content == kFlat) v = 7;
                    if (content == kNoisyLeft && x > w / 2) v = uint8_t(x / 9);
                }
            }
            // The plain and SIMD destinations start byte-identical, padding included, so a
            // whole-buffer compare shows any difference.
            Buffer plain = MakeBuffer((dx + w) * 2, (dy + hgt) * 2, rng() % 2, rng);
            Buffer simd = plain;
            SCOPED_TRACE(::testing::Message() << "width " << w << " content " << content << " from "
                                              << sx << "," << sy << " to " << dx << "," << dy);
            // The same handle and source are drawn once with SIMD off and once with it on. The
            // plain table code serves as the reference.
            KorvaUseMMX(0);
            ASSERT_EQ(KorvaBlit(h.get(), plain.at(0, 0, 1), plain.pitch, dx, dy, src.at(0, 0, 1),
                                src.pitch, sx, sy, w, hgt),
                      1u);
            KorvaUseMMX(1);
            ASSERT_EQ(KorvaBlit(h.get(), simd.at(0, 0, 1), simd.pitch, dx, dy, src.at(0, 0, 1),
                                src.pitch, sx, sy, w, hgt),
                      1u);
            ASSERT_EQ(simd.bytes, plain.bytes);
        }
    }
}

TEST(BlitClear, FillsDestinationPixelsWithIndexColourOrRawValue) {
    const Palette palette = TestPalette(5);
    struct Case {
        uint32_t flags;
        int32_t colour;
        uint16_t pixel; // expected value of every written pixel
    } cases[] = {
        {0x80000000, -0x7C00, 0x7C00},
        {0x80000000, 5, Model555(&palette[15])},
        {0xC0000004, 5, Model565(&palette[15])}, // whatever the scaling, no scaling here
        {0, 5, 5},
        {0x2, 200, 200},
        {0, -3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour);
        Handle h = Ready(c.flags, palette);
        // The top two format bits decide between 2-byte and 1-byte pixels. The pitch is exactly 11
        // pixels.
        const uint32_t bpp = c.flags & 0xC0000000 ? 2 : 1, pitch = 11 * bpp;
        std::vector<uint8_t> dest(pitch * 6, 0xEE);
        // The cleared rectangle is 7 x 4 at (2, 1), covering x 2 to 8 and y 1 to 4.
        ASSERT_EQ(KorvaBlitClear(h.get(), dest.data(), int32_t(pitch), 2, 1, 7, 4, c.colour), 1u);
        for (uint32_t y = 0; y < 6; ++y) {
            for (uint32_t x = 0; x < 11; ++x) {
                const bool inside = x >= 2 && x < 9 && y >= 1 && y < 5;
                const uint8_t* p = &dest[y * pitch + x * bpp];
                const uint32_t v = bpp == 2 ? uint32_t(p[0] | p[1] << 8) : p[0];
                // 16-bit pixels are read back little-endian. Every pixel outside the rectangle
                // must still be 0xEE in each byte.
                EXPECT_EQ(v, inside ? c.pixel : (bpp == 2 ? 0xEEEEu : 0xEEu)) << x << "," << y;
            }
        }
    }
}

TEST(BlitRefusals, BadArgumentsDrawNothing) {
    const Palette palette = TestPalette(5);
    // h1 serves the keyed blits, h8 doubles 8-bit pixels, and h16 writes 16-bit pixels.
    Handle h1 = Ready(0, palette), h8 = Ready(0x2, palette), h16 = Ready(0xC0000000, palette);
    std::vector<uint8_t> src(64, 1), dest(256, 0xEE);
    const std::vector<uint8_t> untouched = dest;
    // Every call runs while the array is initialised, all on the same destination, so the single
    // compare at the end shows that none of them wrote anything.
    struct Case {
        const char* name;
        uint32_t result;
    } cases[] = {
        {"null handle", KorvaBlit(nullptr, dest.data(), 16, 0, 0, src.data(), 8, 0, 0, 4, 4)},
        {"null dest", KorvaBlit(h8.get(), nullptr, 16, 0, 0, src.data(), 8, 0, 0, 4, 4)},
        {"null source", KorvaBlit(h8.get(), dest.data(), 16, 0, 0, nullptr, 8, 0, 0, 4, 4)},
        {"zero width", KorvaBlit(h8.get(), dest.data(), 16, 0, 0, src.data(), 8, 0, 0, 0, 4)},
        {"zero height", KorvaBlit(h8.get(), dest.data(), 16, 0, 0, src.data(), 8, 0, 0, 4, 0)},
        // 2x rows of 5 pixels need 10 bytes.
        {"dest pitch too small",
         KorvaBlit(h8.get(), dest.data(), 9, 0, 0, src.data(), 8, 0, 0, 5, 2)},
        {"16-bit pitch too small",
         KorvaBlit(h16.get(), dest.data(), 9, 0, 0, src.data(), 8, 0, 0, 5, 2)},
        {"source pitch too small",
         KorvaBlit(h8.get(), dest.data(), 16, 0, 0, src.data(), 4, 0, 0, 5, 2)},
        {"absurd position",
         KorvaBlit(h8.get(), dest.data(), 16, 0xFFFFFFF0u, 0, src.data(), 8, 0, 0, 4, 4)},
        {"absurd size",
         KorvaBlit(h8.get(), dest.data(), 16, 0, 0, src.data(), 8, 0, 0, 4, 0x80000000u)},
        {"clear null handle", KorvaBlitClear(nullptr, dest.data(), 16, 0, 0, 4, 4, 1)},
        {"clear pitch too small", KorvaBlitClear(h16.get(), dest.data(), 7, 0, 0, 4, 4, 1)},
        {"clear zero height", KorvaBlitClear(h16.get(), dest.data(), 16, 0, 0, 4, 0, 1)},
        {"merge null",
         KorvaBlitMerge(h1.get(), dest.data(), 16, 0, 0, src.data(), 8, 0, 0, 4, 4, 0, nullptr)},
        {"trans pitch too small",
         KorvaBlitTrans(h1.get(), dest.data(), 3, 0, 0, src.data(), 8, 0, 0, 4, 4, 0)},
        {"mask null",
         KorvaBlitMask(h1.get(), dest.data(), 16, 0, 0, src.data(), 8, 0, 0, 4, 4, 0, nullptr)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, 0u) << c.name;
    EXPECT_EQ(dest, untouched);
}

} // namespace
} // namespace korva::test
