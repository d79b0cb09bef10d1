/*
 * Test helpers shared by the display suites. UseScreen and TearDown both close the display, reset
 * the stretch size and drain the key queue, so no state carries from one test or case into the
 * next. PixelAt, SetPixel and ExpectedPicture read a buffer's rows in picture order whatever their
 * storage order, and Shown maps palette entries to the colours a given screen can show. The
 * expected pictures are compared with window captures through Differences and At.
 */
#include "tests/display/display_fixture.h"

#include "platform/clock.h"

namespace korva::test {

// The options are taken by value so format can be written into them; the virtual clock starts at
// 1000, and any keys queued by the previous display are drained.
void DisplayTest::UseScreen(platform::PixelFormat format, platform::HeadlessScreenOptions options) {
    KorvaDisplayClose();
    KorvaDisplaySetStretch(0, 0);
    options.format = format;
    format_ = format;
    platform::headless::Use(options);
    platform::UseVirtualClock(1000);
    TakeKeys();
}

// Resets the global display state that tests change (stretch, user sizing, key queue) and returns
// the real clock, since it outlives each test.
void DisplayTest::TearDown() {
    KorvaDisplayClose();
    KorvaDisplaySetStretch(0, 0);
    KorvaDisplayLetUserSize(0);
    TakeKeys();
    platform::UseRealClock();
}

uint8_t PixelAt(const KorvaDisplayBuffer* b, uint32_t x, uint32_t y) {
    // Bottom-up buffers store picture row 0 last: with Height 48, y 0 reads stored row 47.
    const uint32_t row = b->BottomUp ? b->Height - 1 - y : y;
    return b->Pixels[size_t(row) * b->Pitch + x];
}

void SetPixel(KorvaDisplayBuffer* b, uint32_t x, uint32_t y, uint8_t colour) {
    const uint32_t row = b->BottomUp ? b->Height - 1 - y : y;
    b->Pixels[size_t(row) * b->Pitch + x] = colour;
}

platform::Rgb Shown(const KorvaDisplayBuffer* b, uint32_t index, platform::PixelFormat screen) {
    const uint8_t* e = b->Palette + 4 * index;
    const platform::Rgb colour{e[2], e[1], e[0]};
    // Indexed screens show palette colours exactly; other screens convert them to what their depth
    // can show.
    return screen == platform::PixelFormat::Indexed8 ? colour : platform::AsShown(screen, colour);
}

platform::Image ExpectedPicture(const KorvaDisplayBuffer* b, platform::PixelFormat screen) {
    platform::Image image{b->DisplayWidth, b->DisplayHeight, {}};
    image.rgb.resize(size_t(image.width) * image.height * 3);
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x) {
            // Nearest-neighbour: with Width 64 and DisplayWidth 128, x 5 reads column 5*64/128 =
            // 2; the 64-bit product keeps large sizes from overflowing.
            const uint8_t index = PixelAt(b, uint32_t(uint64_t(x) * b->Width / b->DisplayWidth),
                                          uint32_t(uint64_t(y) * b->Height / b->DisplayHeight));
            const platform::Rgb c = Shown(b, index, screen);
            uint8_t* o = &image.rgb[(size_t(y) * image.width + x) * 3];
            o[0] = c.r;
            o[1] = c.g;
            o[2] = c.b;
        }
    return image;
}

size_t Differences(const platform::Image& a, const platform::Image& b) {
    // A size mismatch returns the largest size_t, so a check for zero differences fails.
    if (a.width != b.width || a.height != b.height) return size_t(-1);
    size_t n = 0;
    for (size_t i = 0; i + 2 < a.rgb.size(); i += 3)
        n += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
    return n;
}

platform::Rgb At(const platform::Image& image, uint32_t x, uint32_t y) {
    const uint8_t* p = &image.rgb[(size_t(y) * image.width + x) * 3];
    return {p[0], p[1], p[2]};
}

std::vector<uint8_t> DistinctPalette(uint8_t seed) {
    // 256 entries of 3 bytes each; the green byte equals the index, so every entry is distinct
    // whatever the seed.
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 256; ++i) {
        palette[3 * i] = uint8_t(i * 37 + seed);
        palette[3 * i + 1] = uint8_t(i);
        palette[3 * i + 2] = uint8_t(255 - i + seed * 3);
    }
    return palette;
}

std::vector<uint8_t> TakeKeys() {
    std::vector<uint8_t> keys;
    // Waiting with nothing scripted would close the window; KeyWaiting never waits.
    while (KorvaDisplayKeyWaiting()) keys.push_back(KorvaDisplayGetKey());
    return keys;
}

} // namespace korva::test
