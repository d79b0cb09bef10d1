// Blitter handles: variants and their texts, tables, palettes and the SIMD switch.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "blit/korva_blit.h"
#include "tests/blit/models.h"

namespace korva::test {
namespace {

// The deleter closes a handle when its Handle goes out of scope, including after a failed ASSERT
// ends the test early.
struct HandleCloser {
    void operator()(KorvaBlitHandle* h) const { KorvaBlitClose(h); }
};
using Handle = std::unique_ptr<KorvaBlitHandle, HandleCloser>;

// KorvaBlitOpen returns null for refused flags, which gives an empty Handle that ASSERT_TRUE(h)
// rejects.
Handle Open(uint32_t flags) {
    return Handle(KorvaBlitOpen(flags));
}

std::string Text(const KorvaBlitHandle* h) {
    // 31 bytes fit the longest text the tests expect: "16-bit 2x Interlaced using MMX" has 30
    // characters, plus the terminator. A null return shows up as "(null)".
    char text[31];
    return KorvaBlitString(h, text) ? text : "(null)";
}

class SimdRestored : public ::testing::Test {
  protected:
    // The SIMD setting lasts beyond a handle and beyond a test, so every test here leaves it
    // allowed for the next.
    void TearDown() override { KorvaUseMMX(1); }
};

using BlitHandle = SimdRestored;

// Bit 0x8 takes precedence over 0x2, and 0x4 takes precedence over both (0xA gives interlaced, 0xE
// gives smoothing). 0x80000000 selects 16-bit, whose variants are the 8-bit ones plus 6.
TEST_F(BlitHandle, FlagsGiveVariantTextAndTables) {
    struct Case {
        uint32_t flags;
        int32_t variant;
        const char* text;
        bool simdPath, colours, palette, smoothing;
    } cases[] = {
        {0, 0, "8-bit 1x", false, false, false, false},
        {0x2, 1, "8-bit 2x", true, false, false, false},
        {0x8, 2, "8-bit 2x Interlaced", true, false, false, false},
        {0xA, 2, "8-bit 2x Interlaced", true, false, false, false},
        {0x4, 3, "8-bit 2x Smoothing", false, false, true, true},
        {0xE, 3, "8-bit 2x Smoothing", false, false, true, true},
        {0x80000000, 6, "16-bit 1x", false, true, true, false},
        {0xC0000002, 7, "16-bit 2x", true, true, true, false},
        {0x80000008, 8, "16-bit 2x Interlaced", true, true, true, false},
        {0xC0000004, 9, "16-bit 2x Smoothing", false, true, true, true},
        {0x100, 0, "8-bit 1x", false, false, false, false}, // other bits are kept and ignored
    };
    // Allowing SIMD returns whether the processor has it, so the " using MMX" suffix is expected
    // only where that holds and the variant has a SIMD path.
    const bool simd = KorvaUseMMX(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Handle h = Open(c.flags);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->Flags, c.flags);
        EXPECT_EQ(h->Variant, c.variant);
        EXPECT_EQ(h->ColourTable != nullptr, c.colours);
        EXPECT_EQ(h->Palette != nullptr, c.palette);
        EXPECT_EQ(h->Smoothing != nullptr, c.smoothing);
        EXPECT_EQ(h->FirstPalette, 1u);
        EXPECT_EQ(Text(h.get()), std::string(c.text) + (c.simdPath && simd ? " using MMX" : ""));
        // The text follows the current switch even for a handle opened before the change.
        KorvaUseMMX(0);
        EXPECT_EQ(Text(h.get()), c.text);
        KorvaUseMMX(1);
    }
}

TEST_F(BlitHandle, SixteenBitWithoutConversionRuleIsRefused) {
    // Bit 0x40000000 without 0x80000000 is refused; together they select 5-6-5 output.
    EXPECT_EQ(KorvaBlitOpen(0x40000000), nullptr);
    EXPECT_EQ(KorvaBlitOpen(0x40000002), nullptr);
}

TEST_F(BlitHandle, NullArgumentsAreRefused) {
    char text[31];
    uint8_t palette[768] = {};
    Handle h = Open(0xC0000000);
    // Each null handle or null buffer returns 0 or null instead of working; closing null must not
    // crash.
    EXPECT_EQ(KorvaBlitSetPalette(nullptr, palette, 0), 0u);
    EXPECT_EQ(KorvaBlitSetPalette(h.get(), nullptr, 0), 0u);
    EXPECT_EQ(KorvaBlitSetFlags(nullptr, 0), 0u);
    EXPECT_EQ(KorvaBlitString(nullptr, text), nullptr);
    EXPECT_EQ(KorvaBlitString(h.get(), nullptr), nullptr);
    KorvaBlitClose(nullptr);
}

// A change succeeds only when the tables the target variant needs were reserved at open. On
// failure the call returns 0 and leaves both Variant and Flags as opened.
TEST_F(BlitHandle, SetFlagsMovesOnlyBetweenVariantsWhoseTablesExist) {
    struct Case {
        uint32_t opened, asked;
        uint32_t result;
        int32_t variant; // afterwards
    } cases[] = {
        {0, 0x80000000, 0, 0},          // no colour table
        {0, 0x4, 0, 0},                 // no smoothing table
        {0x2, 0x8, 1, 2},               // 8-bit variants need nothing
        {0x4, 0xC0000004, 0, 3},        // smoothing but no colour table
        {0x80000000, 0x4, 0, 6},        // colour table but no smoothing table
        {0xC0000004, 0x80000000, 1, 6}, // everything reserved: any variant
        {0xC0000004, 0x4, 1, 3},
        {0xC0000004, 0x8, 1, 2},
        {0xC0000004, 0xC0000002, 1, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.opened << " -> " << c.asked);
        Handle h = Open(c.opened);
        EXPECT_EQ(KorvaBlitSetFlags(h.get(), c.asked), c.result);
        EXPECT_EQ(h->Variant, c.variant);
        EXPECT_EQ(h->Flags, c.result ? c.asked : c.opened);
    }
}

// SetPalette's flags describe the input: 0x2 reverses the order to blue first; 0x4 adds a fourth
// byte per entry, which 0x8 moves to the front; 0x1 follows every byte with an unused one. The
// handle always stores red-green-blue triples.
TEST_F(BlitHandle, PaletteLayouts) {
    // Entry 1 of each layout holds red 0x11, green 0x22, blue 0x33.
    struct Case {
        uint32_t flags;
        std::vector<uint8_t> entry1;
    } cases[] = {
        {0, {0x11, 0x22, 0x33}},
        {0x2, {0x33, 0x22, 0x11}},
        {0x4, {0x11, 0x22, 0x33, 0x99}},
        {0x4 | 0x8, {0x99, 0x11, 0x22, 0x33}},
        {0x4 | 0x8 | 0x2, {0x99, 0x33, 0x22, 0x11}}, // red fourth, green third, blue second
        {0x8, {0x11, 0x22, 0x33}},                   // 0x8 only counts with 0x4
        {0x1, {0x11, 0xEE, 0x22, 0xEE, 0x33, 0xEE}},
        {0x1 | 0x4 | 0x2, {0x33, 0xEE, 0x22, 0xEE, 0x11, 0xEE, 0x99, 0xEE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        // Entry 1 is copied at an offset of one entry size, for example bytes 8..15 for
        // 0x1|0x4|0x2.
        std::vector<uint8_t> colours(256 * c.entry1.size(), 0);
        std::copy(c.entry1.begin(), c.entry1.end(), colours.begin() + long(c.entry1.size()));
        Handle h = Open(0xC0000000);
        EXPECT_EQ(KorvaBlitSetPalette(h.get(), colours.data(), c.flags), 1u);
        EXPECT_EQ(h->Palette[3], 0x11);
        EXPECT_EQ(h->Palette[4], 0x22);
        EXPECT_EQ(h->Palette[5], 0x33);
        // Entry 0 and the first byte of entry 2 stay zero, which shows that the padding bytes 0x99
        // and 0xEE were skipped and not stored.
        EXPECT_EQ(h->Palette[0] | h->Palette[1] | h->Palette[2] | h->Palette[6], 0);
    }
}

// 5-5-5 keeps the top five bits of each channel, and 5-6-5 keeps six for green. For 128, 64, 32:
// 16<<10 | 8<<5 | 4 = 0x4104 and 16<<11 | 16<<5 | 4 = 0x8204. For 7, 3, 7 every channel falls
// below one step and gives 0.
TEST_F(BlitHandle, ColourConversionValues) {
    struct Case {
        uint8_t r, g, b;
        uint16_t c555, c565;
    } cases[] = {
        {255, 255, 255, 0x7FFF, 0xFFFF},
        {128, 64, 32, 0x4104, 0x8204},
        {0, 0, 0, 0, 0},
        {7, 3, 7, 0, 0},
        {8, 4, 8, 0x0401, 0x0821},
        {255, 0, 0, 0x7C00, 0xF800},
        {0, 255, 0, 0x03E0, 0x07E0},
        {0, 0, 255, 0x001F, 0x001F},
    };
    // 0x80000000 alone gives 5-5-5 and 0xC0000000 gives 5-6-5.
    Handle h555 = Open(0x80000000), h565 = Open(0xC0000000);
    uint8_t palette[768] = {};
    for (size_t i = 0; i < std::size(cases); ++i) {
        palette[3 * i] = cases[i].r, palette[3 * i + 1] = cases[i].g,
                    palette[3 * i + 2] = cases[i].b;
    }
    KorvaBlitSetPalette(h555.get(), palette, 0);
    KorvaBlitSetPalette(h565.get(), palette, 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(h555->ColourTable[i], cases[i].c555);
        EXPECT_EQ(h565->ColourTable[i], cases[i].c565);
    }
}

// The first palette builds the tables even though it equals the cleared copy, and it clears
// FirstPalette. An identical palette then returns 0, while one changed byte rebuilds and raises
// each serial to 2.
TEST_F(BlitHandle, FirstPaletteAlwaysBuildsAndAnUnchangedOneNothing) {
    Handle h = Open(0xC0000004);
    uint8_t black[768] = {}; // equal to the cleared palette copy
    EXPECT_EQ(KorvaBlitSetPalette(h.get(), black, 0), 1u);
    EXPECT_EQ(h->PaletteSerial, 1u);
    EXPECT_EQ(h->ColourTableSerial, 1u);
    EXPECT_EQ(h->SmoothingSerial, 1u);
    EXPECT_EQ(h->SmoothingDepth, 16u);
    EXPECT_EQ(h->FirstPalette, 0u);
    EXPECT_EQ(KorvaBlitSetPalette(h.get(), black, 0), 0u);
    EXPECT_EQ(h->PaletteSerial, 1u);
    black[767] = 1;
    EXPECT_EQ(KorvaBlitSetPalette(h.get(), black, 0), 1u);
    EXPECT_EQ(h->PaletteSerial, 2u);
    EXPECT_EQ(h->SmoothingSerial, 2u);
}

TEST_F(BlitHandle, NothingIsBuiltBeforeTheFirstPalette) {
    // SetFlags never builds tables before a palette has been set, so SmoothingDepth stays 0
    // through both changes.
    Handle h = Open(0xC0000004);
    EXPECT_EQ(KorvaBlitSetFlags(h.get(), 0x4), 1u);
    EXPECT_EQ(h->SmoothingDepth, 0u);
    EXPECT_EQ(KorvaBlitSetFlags(h.get(), 0xC0000004), 1u);
    EXPECT_EQ(h->SmoothingDepth, 0u);
}

TEST_F(BlitHandle, EightBitHandleWithoutSmoothingKeepsNoPalette) {
    uint8_t palette[768] = {};
    // Variants without smoothing or 16-bit output have no Palette (see the table above), so
    // SetPalette returns 0 and the serial stays 0.
    for (uint32_t flags : {0u, 0x2u, 0x8u}) {
        Handle h = Open(flags);
        EXPECT_EQ(KorvaBlitSetPalette(h.get(), palette, 0), 0u);
        EXPECT_EQ(h->PaletteSerial, 0u);
    }
}

TEST_F(BlitHandle, EightBitSmoothingTableIsNearestToTheMean) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const Palette p = TestPalette(seed);
        const auto expected = ModelSmoothing8(p);
        Handle h = Open(0x4);
        ASSERT_EQ(KorvaBlitSetPalette(h.get(), p.data(), 0), 1u);
        const auto* table = static_cast<const uint8_t*>(h->Smoothing);
        int wrong = 0;
        // The mismatches over all 256x256 pairs are counted into one number, giving a single short
        // failure instead of thousands of lines.
        for (int i = 0; i < 65536; ++i) wrong += table[i] != expected[i];
        EXPECT_EQ(wrong, 0);
        // Even where another entry has the same colour, [i, i] is i itself.
        for (int i = 0; i < 256; ++i) EXPECT_EQ(table[i * 257], i);
    }
}

TEST_F(BlitHandle, SixteenBitSmoothingTableAddsHalvesPerChannel) {
    const Palette p = TestPalette(7);
    for (uint32_t format : {0x80000000u, 0xC0000000u}) {
        SCOPED_TRACE(format);
        Handle h = Open(format | 0x4);
        KorvaBlitSetPalette(h.get(), p.data(), 0);
        const auto expected = ModelSmoothing16(p, format == 0xC0000000u);
        const auto* table = static_cast<const uint16_t*>(h->Smoothing);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), table));
        // On the diagonal the two halves lose only the lowest bit, which conversion drops anyway.
        // For example, 255 gives 127+127 = 254, and 254>>3 and 255>>3 are both 31, so the entry
        // equals the colour table's.
        for (int c = 0; c < 256; ++c) EXPECT_EQ(table[c * 257], h->ColourTable[c]);
    }
}

TEST_F(BlitHandle, SmoothingTableFollowsTheDepthOfTheVariant) {
    const Palette p = TestPalette(9);
    Handle h = Open(0xC0000004);
    KorvaBlitSetPalette(h.get(), p.data(), 0);
    // Switching from 16-bit smoothing to 8-bit smoothing with the same palette rebuilds the table
    // as indices at depth 8, and switching back rebuilds it as 5-6-5 colours.
    ASSERT_EQ(KorvaBlitSetFlags(h.get(), 0x4), 1u);
    EXPECT_EQ(h->SmoothingDepth, 8u);
    const auto eight = ModelSmoothing8(p);
    EXPECT_TRUE(std::equal(eight.begin(), eight.end(), static_cast<const uint8_t*>(h->Smoothing)));
    ASSERT_EQ(KorvaBlitSetFlags(h.get(), 0xC0000004), 1u);
    EXPECT_EQ(h->SmoothingDepth, 16u);
    const auto sixteen = ModelSmoothing16(p, true);
    EXPECT_TRUE(
        std::equal(sixteen.begin(), sixteen.end(), static_cast<const uint16_t*>(h->Smoothing)));
}

// Switching between 5-5-5 and 5-6-5 without a new palette must not leave the tables in
// the other format.
TEST_F(BlitHandle, FormatSwitchRebuildsTheTables) {
    const Palette p = TestPalette(11);
    Handle h = Open(0xC0000004);
    KorvaBlitSetPalette(h.get(), p.data(), 0);
    // 0x80000004 is 5-5-5 smoothing; both the colour table and the smoothing table must now hold
    // 5-5-5 values.
    ASSERT_EQ(KorvaBlitSetFlags(h.get(), 0x80000004), 1u);
    for (int c = 0; c < 256; ++c) ASSERT_EQ(h->ColourTable[c], Model555(&p[3 * c]));
    const auto expected = ModelSmoothing16(p, false);
    EXPECT_TRUE(
        std::equal(expected.begin(), expected.end(), static_cast<const uint16_t*>(h->Smoothing)));
}

TEST_F(BlitHandle, UseMMXForbidsAllowsAndAsks) {
    // The fixture left SIMD allowed, so asking with 2 returns whether it is present. While
    // forbidden, 2 and 7 both return 0.
    const uint32_t present = KorvaUseMMX(2);
    EXPECT_EQ(KorvaUseMMX(0), 0u);
    EXPECT_EQ(KorvaUseMMX(2), 0u); // asking does not lift the ban
    EXPECT_EQ(KorvaUseMMX(7), 0u);
    EXPECT_EQ(KorvaUseMMX(1), present);
    EXPECT_EQ(KorvaUseMMX(2), present);
}

} // namespace
} // namespace korva::test
