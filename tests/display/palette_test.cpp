// The display palette: reserved colours kept and avoided, layouts, realizing on 8-bit
// screens (also after another program took the palette), and whole redraws on screens
// without a palette.
#include "tests/display/display_fixture.h"

namespace korva::test {
namespace {

using platform::PixelFormat;
using platform::Rgb;

// Entry reads entry i of the buffer's Palette, which holds four bytes per entry in blue, green,
// red order, and returns it as r, g, b; entry 2, for example, comes from bytes 10, 9 and 8.
Rgb Entry(const KorvaDisplayBuffer* b, uint32_t i) {
    return {b->Palette[4 * i + 2], b->Palette[4 * i + 1], b->Palette[4 * i]};
}

// PaletteWith starts from DistinctPalette(), three bytes per entry in r, g, b order, and
// overwrites only the listed entries; index 100 writes bytes 300 to 302. This input layout differs
// from the four-byte, blue-first layout that Entry reads back.
std::vector<uint8_t> PaletteWith(std::initializer_list<std::pair<uint32_t, Rgb>> entries) {
    std::vector<uint8_t> palette = DistinctPalette();
    for (const auto& [i, c] : entries) {
        palette[3 * i] = c.r;
        palette[3 * i + 1] = c.g;
        palette[3 * i + 2] = c.b;
    }
    return palette;
}

class Palette8 : public DisplayTest {
  protected:
    // Open sets up a headless 8-bit indexed screen, with or without static colours, and opens a
    // 64x32 window at (20, 20). It keeps the current buffer in b_ and pumps messages once before
    // any test sets colours.
    void Open(bool noStatic, uint32_t flags = KORVA_DISPLAY_DIBS) {
        platform::HeadlessScreenOptions options;
        options.noStatic = noStatic;
        UseScreen(PixelFormat::Indexed8, options);
        ASSERT_TRUE(KorvaDisplayOpen(64, 32, 20, 20, flags));
        b_ = KorvaDisplayCurrent();
        KorvaDisplayPumpMessages();
    }
    // Null until Open runs; each test calls Open first.
    KorvaDisplayBuffer* b_ = nullptr;
};

// With static colours, entries 0 to 9 and 246 to 255 keep the system colours. A free entry takes
// the requested colour unless that colour equals a reserved one; in that case one channel moves by
// one step away from it.
TEST_F(Palette8, ReservedColoursStayAndFreeOnesNeverEqualThem) {
    Open(false);
    const auto reserved = platform::SystemPalette();
    const auto palette = PaletteWith({{0, {9, 9, 9}},           // reserved entry: ignored
                                      {100, {255, 255, 255}},   // white: red 255 -> 254
                                      {101, {255, 0, 0}},       // reserved red -> 254
                                      {102, {0, 255, 255}},     // reserved cyan: 0 -> 1
                                      {103, {128, 128, 128}},   // reserved grey -> 129
                                      {104, {128, 0, 0}},       // a low reserved colour
                                      {105, {254, 255, 255}}}); // already different
    KorvaDisplaySetPalette(b_, palette.data(), 0);
    // These are the ends of both reserved blocks. Entries 10 and 245, checked below, are the first
    // and last free ones.
    for (uint32_t i : {0u, 9u, 246u, 255u}) EXPECT_EQ(Entry(b_, i), reserved[i]) << i;
    EXPECT_EQ(Entry(b_, 100), (Rgb{254, 255, 255}));
    EXPECT_EQ(Entry(b_, 101), (Rgb{254, 0, 0}));
    EXPECT_EQ(Entry(b_, 102), (Rgb{1, 255, 255}));
    EXPECT_EQ(Entry(b_, 103), (Rgb{129, 128, 128}));
    EXPECT_EQ(Entry(b_, 104), (Rgb{128, 0, 0}));
    EXPECT_EQ(Entry(b_, 105), (Rgb{254, 255, 255}));
    // The input holds three bytes per entry, so entry 10 starts at byte 30 and entry 245 at byte 3
    // * 245 = 735.
    EXPECT_EQ(Entry(b_, 10), (Rgb{palette[30], palette[31], palette[32]}));
    EXPECT_EQ(Entry(b_, 245), (Rgb{palette[735], palette[736], palette[737]}));

    // Presented, the free colours land on the system entries of their own index and the
    // picture shows each index in its colour.
    for (uint32_t x = 0; x < 64; ++x)
        for (uint32_t y = 0; y < 32; ++y) SetPixel(b_, x, y, uint8_t(x * 4 + y));
    // The pixel values x * 4 + y run from 0 to 283, wrapped to a byte, so every index from 0 to
    // 255 appears somewhere in the picture.
    KorvaDisplayBlit(b_, nullptr, 0, 0, 0, 0, 64, 32);
    const auto system = platform::SystemPalette();
    // Entry i of the system palette must equal the buffer's entry i, so an index needs no
    // remapping when it is drawn.
    for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(system[i], Entry(b_, i)) << i;
    EXPECT_EQ(Differences(platform::CaptureWindow(), ExpectedPicture(b_, format_)), 0u);
}

// With noStatic, only entry 0 (black) and entry 255 (white) are forced. Entry 254 asked for white,
// which equals entry 255, so its red channel drops to 254. Entry 1 keeps (4, 5, 6).
TEST_F(Palette8, WithoutStaticColoursOnlyTheEndsAreKept) {
    Open(true);
    const auto palette =
        PaletteWith({{0, {1, 2, 3}}, {1, {4, 5, 6}}, {254, {255, 255, 255}}, {255, {7, 8, 9}}});
    KorvaDisplaySetPalette(b_, palette.data(), 0);
    EXPECT_EQ(Entry(b_, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(Entry(b_, 255), (Rgb{255, 255, 255}));
    EXPECT_EQ(Entry(b_, 1), (Rgb{4, 5, 6}));
    EXPECT_EQ(Entry(b_, 254), (Rgb{254, 255, 255}));
}

TEST_F(Palette8, AnotherProgramsPaletteIsUndoneWhenTheWindowRealizesAgain) {
    Open(false);
    const auto palette = DistinctPalette(5);
    KorvaDisplaySetPalette(b_, palette.data(), 0);
    for (uint32_t x = 0; x < 64; ++x)
        for (uint32_t y = 0; y < 32; ++y) SetPixel(b_, x, y, uint8_t(10 + x + y));
    KorvaDisplayBlit(b_, nullptr, 0, 0, 0, 0, 64, 32);
    // This is the picture the window must show whenever our palette is in force; it is captured
    // once, before the other program changes anything.
    const platform::Image right = ExpectedPicture(b_, format_);
    ASSERT_EQ(Differences(platform::CaptureWindow(), right), 0u);

    // While another program is in front and sets the palette, our picture shows its
    // colours: presenting then only matches colours, it cannot take entries back.
    platform::headless::Focus(false);
    KorvaDisplayPumpMessages();
    // The 236 magenta entries start at index 10 and so cover exactly the free entries 10 to 245.
    platform::headless::OtherProgramPalette(10, std::vector<Rgb>(236, Rgb{200, 0, 200}));
    KorvaDisplayPumpMessages();
    EXPECT_GT(Differences(platform::CaptureWindow(), right), 0u);
    KorvaDisplayBlit(b_, nullptr, 0, 0, 0, 0, 64, 32);
    EXPECT_GT(Differences(platform::CaptureWindow(), right), 0u);
    // Realizing returns how many entries it changed. While the window is in the background it
    // changes none.
    EXPECT_EQ(KorvaDisplayRealizePalette(b_), 0u);

    // Back in front, the palette is realized again and the window redrawn.
    platform::headless::Focus(true);
    // Pumping delivers the focus change. The window then realizes its palette and redraws itself
    // with no blit from the test.
    KorvaDisplayPumpMessages();
    EXPECT_EQ(Differences(platform::CaptureWindow(), right), 0u);
    // Nothing left to change.
    EXPECT_EQ(KorvaDisplayRealizePalette(b_), 0u);
    platform::headless::OtherProgramPalette(50, {Rgb{1, 1, 1}, Rgb{2, 2, 2}});
    // The other program overwrote entries 50 and 51 while our window was in front, so realizing
    // takes back exactly those two.
    EXPECT_EQ(KorvaDisplayRealizePalette(b_), 2u);
}

TEST_F(Palette8, TheSystemPaletteCanBeRead) {
    Open(false);
    uint8_t out[768];
    // The output receives 768 bytes, three per entry in r, g, b order.
    KorvaDisplayGetSystemPalette(out);
    const auto system = platform::SystemPalette();
    for (uint32_t i = 0; i < 256; ++i)
        EXPECT_EQ((Rgb{out[3 * i], out[3 * i + 1], out[3 * i + 2]}), system[i]);
    // A null output must be accepted.
    KorvaDisplayGetSystemPalette(nullptr);
}

class PaletteTrueColour : public DisplayTest {};

// The test covers three true-colour formats with two open flags each, six combinations in all. The
// trace value is format * 100 + flags.
TEST_F(PaletteTrueColour, EveryEntryIsTakenAndEveryChangeRedrawsTheWholePicture) {
    for (PixelFormat format : {PixelFormat::Rgb565, PixelFormat::Rgb555, PixelFormat::Xrgb8888}) {
        for (uint32_t flags : {uint32_t(KORVA_DISPLAY_DIBS), uint32_t(KORVA_DISPLAY_DIB_SECTION)}) {
            SCOPED_TRACE(int(format) * 100 + int(flags));
            UseScreen(format);
            ASSERT_TRUE(KorvaDisplayOpen(64, 32, 20, 20, flags));
            KorvaDisplayBuffer* b = KorvaDisplayCurrent();
            KorvaDisplayPumpMessages();
            KorvaDisplayClear(0);
            for (uint32_t x = 0; x < 64; ++x)
                for (uint32_t y = 0; y < 32; ++y) SetPixel(b, x, y, uint8_t(x + y * 64));
            // On a true-colour screen no entry is reserved, so entries 0 and 255 both take white
            // exactly. On an 8-bit window they would not.
            const auto palette = PaletteWith({{0, {255, 255, 255}}, {255, {255, 255, 255}}});
            KorvaDisplaySetPalette(b, palette.data(), 0);
            EXPECT_EQ(Entry(b, 0), (Rgb{255, 255, 255}));
            EXPECT_EQ(Entry(b, 255), (Rgb{255, 255, 255}));
            // SetPalette sets RedrawAll. The next blit, even one asked for a single pixel, returns
            // KORVA_PRESENT_WHOLE and clears RedrawAll.
            EXPECT_EQ(b->RedrawAll, 1u);
            // Asked for one pixel, the present redraws it all with the new colours.
            EXPECT_EQ(KorvaDisplayBlit(b, nullptr, 0, 0, 0, 0, 1, 1),
                      uint32_t(KORVA_PRESENT_WHOLE));
            EXPECT_EQ(b->RedrawAll, 0u);
            EXPECT_EQ(Differences(platform::CaptureWindow(), ExpectedPicture(b, format)), 0u);
            KorvaDisplayClose();
        }
    }
}

// The cases show the layout bits. Value 2 reverses the channel order, value 4 makes entries four
// bytes long, value 8 together with 4 shifts the channels to offsets 1 to 3, and value 1 makes
// each channel two bytes wide (six bytes per entry, or eight with 4).
TEST_F(PaletteTrueColour, LayoutFlagsReadEveryEntryShape) {
    ASSERT_TRUE(KorvaDisplayOpen(16, 16, 0, 0, KORVA_DISPLAY_DIBS));
    KorvaDisplayBuffer* b = KorvaDisplayCurrent();
    struct Case {
        uint32_t flags;
        uint32_t size;
        uint32_t red, green, blue; // byte offsets
    } cases[] = {{0, 3, 0, 1, 2}, {2, 3, 2, 1, 0},        {4, 4, 0, 1, 2},
                 {6, 4, 2, 1, 0}, {4 | 8, 4, 1, 2, 3},    {4 | 8 | 2, 4, 3, 2, 1},
                 {1, 6, 0, 2, 4}, {1 | 4 | 2, 8, 4, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Bytes not written as a channel keep 0xEE.
        std::vector<uint8_t> raw(256 * c.size, 0xEE);
        for (uint32_t i = 0; i < 256; ++i) {
            raw[i * c.size + c.red] = uint8_t(i);
            raw[i * c.size + c.green] = uint8_t(i ^ 0x55);
            raw[i * c.size + c.blue] = uint8_t(255 - i);
        }
        KorvaDisplaySetPalette(b, raw.data(), c.flags);
        // For example, i = 77 expects (77, 24, 178), since 77 ^ 0x55 = 0x4D ^ 0x55 = 0x18.
        for (uint32_t i : {0u, 1u, 77u, 255u})
            EXPECT_EQ(Entry(b, i), (Rgb{uint8_t(i), uint8_t(i ^ 0x55), uint8_t(255 - i)})) << i;
    }
    // A null buffer or a null palette returns 0. A non-null pointer (cases) is passed as the
    // palette so that only the null buffer is at fault.
    EXPECT_EQ(KorvaDisplaySetPalette(nullptr, cases, 0), 0u);
    EXPECT_EQ(KorvaDisplaySetPalette(b, nullptr, 0), 0u);
}

TEST_F(PaletteTrueColour, TheAcceleratedBlitterGetsEveryNewPalette) {
    UseScreen(PixelFormat::Rgb565);
    ASSERT_TRUE(KorvaDisplayOpen(64, 32, 0, 0, KORVA_DISPLAY_DIB_SECTION));
    KorvaDisplayBuffer* b = KorvaDisplayCurrent();
    // A 16-bit DIB section gets an accelerated blitter. SetPalette returns nonzero only when the
    // colours differ from those it already holds.
    ASSERT_NE(b->Blitter, nullptr);
    const auto palette = DistinctPalette(1);
    EXPECT_NE(KorvaDisplaySetPalette(b, palette.data(), 0), 0u);
    EXPECT_EQ(KorvaDisplaySetPalette(b, palette.data(), 0), 0u); // unchanged
    EXPECT_NE(KorvaDisplaySetPalette(b, DistinctPalette(2).data(), 0), 0u);
}

// A full-screen buffer on an 8-bit screen takes all 256 entries unchanged, including 0 and 255,
// which a window with static colours keeps.
TEST_F(PaletteTrueColour, FullScreenPalettesTakeAll256Entries) {
    UseScreen(PixelFormat::Indexed8);
    ASSERT_TRUE(
        KorvaDisplayOpen(320, 200, 0, 0, KORVA_DISPLAY_FULL_320X200 | KORVA_DISPLAY_DOUBLE_BUFFER));
    KorvaDisplayBuffer* b = KorvaDisplayCurrent();
    const auto palette = PaletteWith({{0, {1, 2, 3}}, {255, {255, 255, 255}}});
    KorvaDisplaySetPalette(b, palette.data(), 0);
    EXPECT_EQ(Entry(b, 0), (Rgb{1, 2, 3}));
    EXPECT_EQ(Entry(b, 255), (Rgb{255, 255, 255}));
    // Row 0 holds indices 0 to 255, one per column, so the captured row checks every entry.
    for (uint32_t x = 0; x < 256; ++x) SetPixel(b, x, 0, uint8_t(x));
    KorvaDisplayBlit(b, nullptr, 0, 0, 0, 0, 320, 200);
    const platform::Image shown = platform::CaptureWindow();
    for (uint32_t x = 0; x < 256; ++x) EXPECT_EQ(At(shown, x, 0), Entry(b, x)) << x;
    // Realizing concerns windows only.
    EXPECT_EQ(KorvaDisplayRealizePalette(b), 0u);
    EXPECT_EQ(KorvaDisplayRealizePalette(nullptr), 0u);
}

} // namespace
} // namespace korva::test
