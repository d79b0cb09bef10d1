// Palette chunks, PaletteChanged and colour remapping.
#include <gtest/gtest.h>

#include <array>

#include "tests/support/clip.h"

namespace korva::test {
namespace {

using Rgb = std::array<uint8_t, 3>;

Rgb Entry(const Korva* k, int i) {
    return {k->Palette[3 * i], k->Palette[3 * i + 1], k->Palette[3 * i + 2]};
}

// Frame 0 sets entries 0..255 to (i/4, i%64, 63 - i/4) on the 6-bit scale; frame 1 applies
// `commands` on top of it.
writer::Video TwoPalettes(std::vector<uint8_t> commands) {
    std::vector<uint8_t> first;
    for (int i = 0; i < 256; ++i)
        first.insert(first.end(), {uint8_t(i / 4), uint8_t(i % 64), uint8_t(63 - i / 4)});
    writer::Video v = VideoOf(4, 4, {RunsOf(writer::Solid, 1), RunsOf(writer::Skip, 1)});
    v.frames[0].palette = first;
    v.frames[1].palette = commands;
    return v;
}

uint8_t Scale(int c) {
    return uint8_t(c * 4 + c / 16);
}

TEST(Palette, CommandsBuildOnThePreviousPalette) {
    struct Case {
        const char* name;
        std::vector<uint8_t> commands;
        std::vector<std::pair<int, Rgb>> expect; // entry -> colour
    } cases[] = {
        {"keep all", {0xFF, 0xFF}, {{0, {0, 0, 255}}, {255, {255, 255, 0}}}},
        {"copy then keep",
         {0x40, 0x05, 0xFF, 0xFF},
         {{0, {Scale(1), Scale(5), Scale(62)}}, {1, {Scale(0), Scale(1), Scale(63)}}}},
        {"new colour",
         {0x3F, 0x00, 0x20, 0xFF, 0xFE},
         {{0, {255, 0, 130}}, {1, {0, Scale(1), 255}}}},
        // The copy reads the palette as it was before the chunk, not entries it rewrote.
        {"copy from old entries",
         {0x00, 0x00, 0x00, 0x41, 0x00, 0xFF, 0xFC},
         {{0, {0, 0, 0}}, {1, {0, 0, 255}}, {2, {0, Scale(1), 255}}}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        Clip c(TwoPalettes(t.commands));
        ASSERT_NE(c.k, nullptr);
        EXPECT_EQ(c.k->PaletteChanged, 1u);
        KorvaDecodeFrame(c.k);
        KorvaAdvanceFrame(c.k);
        EXPECT_EQ(c.k->PaletteChanged, 1u);
        for (const auto& [i, rgb] : t.expect) EXPECT_EQ(Entry(c.k, i), rgb) << "entry " << i;
    }
}

TEST(Palette, CommandsNeverLeaveTheChunkOrThePalette) {
    // A copy whose source runs past entry 255, a keep past the end, and a chunk that ends
    // in the middle of a new colour.
    for (const auto& commands : std::vector<std::vector<uint8_t>>{{0x7F, 0x7F, 0x43, 0xFE},
                                                                  {0xFF, 0xFF, 0xFF, 0xFF},
                                                                  {0xC0, 0x3F},
                                                                  {0x00, 0x7F, 0x7F}}) {
        Clip c(TwoPalettes(commands));
        ASSERT_NE(c.k, nullptr);
        KorvaDecodeFrame(c.k);
        KorvaAdvanceFrame(c.k);
        EXPECT_EQ(c.k->CurrentFrame, 1u);
    }
}

TEST(Palette, ChangeIsReportedOncePerDeliveredFrame) {
    // One frame with a palette, played in a loop: after the first delivery, coming back to
    // the same frame applies the chunk again but reports no change.
    writer::Video v = VideoOf(4, 4, {RunsOf(writer::Solid, 1)});
    v.frames[0].palette = std::vector<uint8_t>{0x10, 0x20, 0x30, 0xFF, 0xFE};
    Clip c(v);
    EXPECT_EQ(c.k->PaletteChanged, 1u);
    KorvaDecodeFrame(c.k);
    KorvaAdvanceFrame(c.k);
    EXPECT_EQ(c.k->CurrentFrame, 0u);
    EXPECT_EQ(c.k->PaletteChanged, 0u);
    EXPECT_EQ(Entry(c.k, 0), (Rgb{Scale(0x10), Scale(0x20), Scale(0x30)}));
    EXPECT_EQ(c.k->ColourTableStale, 1u);
}

TEST(Palette, RemapWritesTheNearestColoursOfTheGivenPalette) {
    // Frame 0 fills the picture with colour 3 (a mono block with colours 3 and 7 would do
    // the same); entries 3 and 7 are set so that their nearest given colours are known.
    writer::Video v = VideoOf(
        4, 8,
        {{writer::Run{writer::Solid, 0, 3, {}},
          writer::Run{writer::Mono, 0, 0, {writer::Block{.pair = 0x0703, .pattern = 0xFF00}}}}});
    v.frames[0].palette =
        std::vector<uint8_t>{0x82, 0x3F, 0x00, 0x00, 0x82, 0x00, 0x3F, 0x00, 0xFF, 0xF7};
    Clip c(v);
    ASSERT_NE(c.k, nullptr);
    struct Case {
        const char* name;
        std::vector<uint8_t> palette;
        uint32_t count, layout;
        uint8_t three, seven;
    } cases[] = {
        // Entries 3 (red) and 7 (green) searched in a 3-byte RGB palette.
        {"rgb", {0, 0, 0, 0, 250, 0, 255, 0, 0}, 3, 0, 2, 1},
        // The same colours as 4-byte BGRx entries.
        {"bgrx", {0, 0, 0, 0, 0, 250, 0, 0, 0, 0, 255, 0}, 3, 2 | 4, 2, 1},
        // One entry: everything maps to it.
        {"single", {9, 9, 9}, 1, 0, 0, 0},
        // Our own palette maps every index to itself.
        {"identity", std::vector<uint8_t>(c.k->Palette, c.k->Palette + 768), 256, 0, 3, 7},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        KorvaColorRemap(c.k, t.palette.data(), t.count, t.layout);
        c.Output(0xEE);
        KorvaDecodeFrame(c.k);
        EXPECT_EQ(c.At(0, 0), t.three);
        EXPECT_EQ(c.At(0, 4), t.three);
        EXPECT_EQ(c.At(0, 6), t.seven);
    }
}

} // namespace
} // namespace korva::test
