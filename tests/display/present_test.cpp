// Presenting: decoded samples shown in every mode on every emulated screen depth, only the
// changed rectangles drawn, collected rectangles, full-screen and direct modes, fill,
// clear and the description texts.
#include <cstring>

#include "tests/display/display_fixture.h"
#include "tests/support/clip.h"
#include "tests/support/files.h"

namespace korva::test {
namespace {

using platform::PixelFormat;

// Describes one emulated screen: a label, a pixel format and whether the 8-bit screen has no
// static colours.
struct Depth {
    const char* name;
    PixelFormat format;
    bool noStatic;
};
// The two 8-bit entries differ only in noStatic.
const Depth kDepths[] = {
    {"8-bit", PixelFormat::Indexed8, false}, {"8-bit no static", PixelFormat::Indexed8, true},
    {"15-bit", PixelFormat::Rgb555, false},  {"16-bit", PixelFormat::Rgb565, false},
    {"24-bit", PixelFormat::Rgb888, false},  {"32-bit", PixelFormat::Xrgb8888, false}};

// Describes one way to open the display: a label, the flags passed to KorvaDisplayOpen and the
// mode expected in b->Mode.
struct Method {
    const char* name;
    uint32_t flags;
    uint32_t mode;
};
// Flags 0 are expected to choose a DIB section. FULL_320X200 without DOUBLE_BUFFER is expected to
// give the direct mode.
const Method kMethods[] = {
    {"automatic", 0, KORVA_MODE_DIB_SECTION},
    {"DIBs", KORVA_DISPLAY_DIBS, KORVA_MODE_DIBS},
    {"DIB section", KORVA_DISPLAY_DIB_SECTION, KORVA_MODE_DIB_SECTION},
    {"DIB section plain", KORVA_DISPLAY_DIB_SECTION | KORVA_DISPLAY_NO_ACCELERATION,
     KORVA_MODE_DIB_SECTION},
    {"full 320x240", KORVA_DISPLAY_FULL_320X240, KORVA_MODE_FULL_320X240},
    {"full 320x200", KORVA_DISPLAY_FULL_320X200 | KORVA_DISPLAY_DOUBLE_BUFFER,
     KORVA_MODE_FULL_320X200},
    {"full 320x200 direct", KORVA_DISPLAY_FULL_320X200, KORVA_MODE_FULL_320X200_DIRECT}};

// What the full-screen presenter should show: the buffer's picture centred in the mode,
// through its Palette.
platform::Image ExpectedMode(const KorvaDisplayBuffer* b, uint32_t modeHeight) {
    // The image is 320 x modeHeight pixels, three bytes each, in r, g, b order.
    platform::Image image{320, modeHeight, std::vector<uint8_t>(320 * modeHeight * 3, 0)};
    // The buffer is centred in the mode. A 204-row buffer in 240 rows gives y0 = (240 - 204) / 2 =
    // 18. The unsigned subtractions need the buffer to fit the mode, which Fits ensures before a
    // mode is opened.
    const uint32_t x0 = (320 - b->Width) / 2, y0 = (modeHeight - b->Height) / 2;
    for (uint32_t y = 0; y < 320; ++y) {
        if (y >= modeHeight) break;
        for (uint32_t x = 0; x < 320; ++x) {
            const bool inside = x >= x0 && x < x0 + b->Width && y >= y0 && y < y0 + b->Height;
            // Mode pixels outside the buffer are expected to show index 0 through the palette.
            const uint8_t index = inside ? PixelAt(b, x - x0, y - y0) : 0;
            // Full-screen colours are compared as 32-bit whatever the emulated depth.
            const platform::Rgb c = Shown(b, index, PixelFormat::Xrgb8888);
            uint8_t* o = &image.rgb[(size_t(y) * 320 + x) * 3];
            o[0] = c.r;
            o[1] = c.g;
            o[2] = c.b;
        }
    }
    return image;
}

// Fits tells whether KorvaDisplayOpen should succeed. Full-screen modes need the video to fit
// 320x240 or 320x200, and window modes always open. So the 328x96, 322x202 and 640x480 samples
// must fail every full-screen method.
bool Fits(const Method& m, uint32_t w, uint32_t h) {
    if (m.mode == KORVA_MODE_FULL_320X240) return w <= 320 && h <= 240;
    if (m.mode == KORVA_MODE_FULL_320X200 || m.mode == KORVA_MODE_FULL_320X200_DIRECT)
        return w <= 320 && h <= 200;
    return true;
}

class SampleShow : public DisplayTest {};

// The player's cycle on every sample: palette, decode into the buffer, show the changed
// rectangles. The buffer must hold what a plain decode gives, and the screen must show
// the buffer through the display palette.
TEST_F(SampleShow, EveryModeOnEveryDepthShowsTheDecodedFrames) {
    const auto dir = SamplesDir();
    // Without the sample folder the whole test is skipped.
    if (dir.empty()) GTEST_SKIP() << "sample folder not found";
    const char* samples[] = {"p01_320x200_scene.krv",
                             "p02_64x64_ring_interlaced.krv",
                             "p03_160x120_doubled_stereo16.krv",
                             "p04_328x96_groups_ring.krv",
                             "p05_322x202_remainder_ring.krv",
                             "p06_640x480_stereo16.krv",
                             "p08_160x120_deep_codes_cells.krv"};
    constexpr uint32_t kFrames = 6;
    for (const Depth& depth : kDepths) {
        platform::HeadlessScreenOptions options;
        options.noStatic = depth.noStatic;
        UseScreen(depth.format, options);
        for (const char* sample : samples) {
            for (const Method& method : kMethods) {
                SCOPED_TRACE(std::string(depth.name) + " " + sample + " " + method.name);
                const std::string path = (dir / sample).string();
                // k goes through the display layer, and reference decodes the same file into a
                // plain w x h array. Comparing the two checks the layer's buffer.
                Korva* k = KorvaOpen(path.c_str(), KORVA_OPEN_NEVER_DROP, 0xFFFFFFFFu);
                Korva* reference = KorvaOpen(path.c_str(), KORVA_OPEN_NEVER_DROP, 0xFFFFFFFFu);
                ASSERT_TRUE(k && reference);
                const uint32_t w = k->Width, h = k->Height;
                std::vector<uint8_t> plain(size_t(w) * h, 0);
                KorvaSetOutput(reference, 0, 0, w, h, plain.data(), 0);

                // Opening is tried on every method. A refusal is correct only where Fits says the
                // video does not fit.
                const bool opened = KorvaDisplayOpen(w, h, -1, -1, method.flags);
                EXPECT_EQ(opened, Fits(method, w, h));
                if (opened) {
                    KorvaDisplayBuffer* b = KorvaDisplayCurrent();
                    ASSERT_NE(b, nullptr);
                    EXPECT_EQ(b->Mode, method.mode);
                    ASSERT_TRUE(KorvaDisplaySetOutput(k, 0, 0));
                    KorvaDisplayPumpMessages();
                    // At most kFrames frames are checked, fewer if the sample is shorter.
                    for (uint32_t f = 0; f < kFrames && f < k->Frames; ++f) {
                        // Both decoders advance together so that frame f of each is compared.
                        if (f) KorvaAdvanceFrame(k), KorvaAdvanceFrame(reference);
                        // A palette change is applied before decoding and showing, so the frame is
                        // drawn with its own colours.
                        if (k->PaletteChanged) KorvaDisplaySetPalette(b, k->Palette, 0);
                        KorvaDecodeFrame(k);
                        KorvaDecodeFrame(reference);
                        KorvaDisplayShowFrame(k);
                        KorvaDisplayPumpMessages();
                        size_t wrong = 0;
                        for (uint32_t y = 0; y < h; ++y)
                            for (uint32_t x = 0; x < w; ++x)
                                wrong += PixelAt(b, x, y) != plain[size_t(y) * w + x];
                        EXPECT_EQ(wrong, 0u) << "buffer, frame " << f;
                        const platform::Image shown = platform::CaptureWindow();
                        // Full-screen buffers are checked against the centred mode picture; Mode 1
                        // means 240 rows and the other full-screen modes 200. Window modes are
                        // checked through the screen depth.
                        const platform::Image expected =
                            b->FullScreen ? ExpectedMode(b, b->Mode == 1 ? 240 : 200)
                                          : ExpectedPicture(b, depth.format);
                        EXPECT_EQ(Differences(shown, expected), 0u) << "screen, frame " << f;
                    }
                }
                // Close runs after every method, even one that failed to open.
                KorvaDisplayClose();
                KorvaClose(k);
                KorvaClose(reference);
            }
        }
    }
}

// A 320x200 video whose first frame is solid colour 5 and whose second changes two blocks.
std::vector<uint8_t> TwoBlockChange() {
    // 320x200 is 80 x 50 blocks of 4x4 pixels, 4000 blocks in all.
    constexpr uint32_t kBlocks = 80 * 50;
    auto v = VideoOf(320, 200, {RunsOf(writer::Solid, kBlocks, 5), {}});
    auto& second = v.frames[1].runs;
    auto skip = [&](uint32_t n) {
        auto r = RunsOf(writer::Skip, n);
        second.insert(second.end(), r.begin(), r.end());
    };
    // The second frame sets block 0 to 7, then skips 2439 blocks to block 80 * 30 + 40 = 2440. It
    // sets that block to 9 and skips the remaining 4000 - 2440 - 1 = 1559, so the runs cover all
    // 4000 blocks.
    second.push_back({writer::Solid, 0, 7, {}}); // block (0, 0)
    skip(80 * 30 + 40 - 1);
    second.push_back({writer::Solid, 0, 9, {}}); // block (40, 30): pixels (160, 120)
    skip(kBlocks - 80 * 30 - 40 - 1);
    // Palette: entry i is (i, i, i) on the 6-bit scale.
    std::vector<uint8_t> commands;
    // The 64 entries use three bytes each.
    for (int i = 0; i < 64; ++i)
        commands.insert(commands.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
    v.frames[0].palette = commands;
    return writer::WriteVideo(v);
}

class DirtyPresent : public DisplayTest {};

// Each combination of two open methods and two screen formats is tested.
TEST_F(DirtyPresent, OnlyTheChangedRectanglesReachTheScreen) {
    for (uint32_t flags : {uint32_t(KORVA_DISPLAY_DIBS), uint32_t(KORVA_DISPLAY_DIB_SECTION)}) {
        for (PixelFormat format : {PixelFormat::Xrgb8888, PixelFormat::Rgb565}) {
            SCOPED_TRACE(flags);
            UseScreen(format);
            Clip clip(TwoBlockChange(), KORVA_OPEN_NEVER_DROP);
            ASSERT_TRUE(KorvaDisplayOpen(320, 200, 100, 100, flags));
            KorvaDisplayBuffer* b = KorvaDisplayCurrent();
            KorvaDisplaySetOutput(clip.k, 0, 0);
            KorvaDisplayPumpMessages();
            KorvaDisplaySetPalette(b, clip.k->Palette, 0);
            KorvaDecodeFrame(clip.k);
            KorvaDisplayShowFrame(clip.k);
            EXPECT_EQ(Differences(platform::CaptureWindow(), ExpectedPicture(b, format)), 0u);

            // Blacken the client area behind the layer's back: only what the next frame
            // changes may be drawn again.
            platform::FillBlack({0, 0, 320, 200});
            KorvaAdvanceFrame(clip.k);
            KorvaDecodeFrame(clip.k);
            KorvaDisplayShowFrame(clip.k);
            const platform::Image shown = platform::CaptureWindow();
            const platform::Rgb black{0, 0, 0};
            EXPECT_EQ(At(shown, 0, 0), Shown(b, 7, format));
            // Block (0, 0) spans pixels 0 to 3, so (3, 3) is inside it.
            EXPECT_EQ(At(shown, 3, 3), Shown(b, 7, format));
            EXPECT_EQ(At(shown, 160, 120), Shown(b, 9, format));
            // Unchanged blocks of the strips are redrawn as they are (the rectangles are
            // 64 pixels wide), but nothing outside the rectangles is: two of them for a DIB
            // section, one around both for DIBs.
            EXPECT_EQ(At(shown, 10, 2), Shown(b, 5, format));
            // These points lie outside every changed rectangle and must stay black in both modes.
            EXPECT_EQ(At(shown, 250, 60), black);
            EXPECT_EQ(At(shown, 0, 150), black);
            EXPECT_EQ(At(shown, 300, 190), black);
            // (100, 20) lies outside both rectangles but inside the box around both. It stays
            // black when DirtyMode is 0, which keeps two rectangles, and shows colour 5 otherwise.
            EXPECT_EQ(At(shown, 100, 20), b->DirtyMode == 0 ? black : Shown(b, 5, format));
            KorvaDisplayClose();
        }
    }
}

TEST_F(DirtyPresent, CollectedRectanglesAreDrawnAtTheEndOfTheBatch) {
    ASSERT_TRUE(KorvaDisplayOpen(128, 64, 50, 50, KORVA_DISPLAY_DIBS));
    KorvaDisplayBuffer* b = KorvaDisplayCurrent();
    KorvaDisplayPumpMessages();
    const auto palette = DistinctPalette();
    KorvaDisplaySetPalette(b, palette.data(), 0);
    // A whole first present shows the zero buffer, so unredrawn areas show index 0.
    KorvaDisplayBlit(b, nullptr, 0, 0, 0, 0, b->Width, b->Height);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 128; ++x) SetPixel(b, x, y, uint8_t(x + y));
    KorvaDisplayBeginRects(b);
    // Between BeginRects and EndRects each blit only records its rectangle, returns 0 and adds to
    // RectCount.
    EXPECT_EQ(KorvaDisplayBlit(b, nullptr, 0, 0, 0, 0, 8, 8), 0u);
    EXPECT_EQ(KorvaDisplayBlit(b, nullptr, 0, 0, 64, 32, 8, 8), 0u);
    EXPECT_EQ(b->RectCount, 2u);
    // Nothing shows before the batch ends.
    EXPECT_EQ(At(platform::CaptureWindow(), 7, 7), Shown(b, 0, format_));
    EXPECT_EQ(KorvaDisplayEndRects(b), 0u);
    const platform::Image shown = platform::CaptureWindow();
    // (7, 7) now shows 7 + 7 = 14 and (64, 32) shows 96. (30, 30) lies outside both rectangles and
    // keeps index 0, although the buffer holds 60 there.
    EXPECT_EQ(At(shown, 7, 7), Shown(b, 14, format_));
    EXPECT_EQ(At(shown, 64, 32), Shown(b, 96, format_));
    EXPECT_EQ(At(shown, 30, 30), Shown(b, 0, format_));
    EXPECT_EQ(b->BatchState, 0u);

    // A full list draws the next rectangle at once; 16 rectangles fit a 128x64 buffer.
    EXPECT_EQ(b->RectCapacity, 16u);
    KorvaDisplayBeginRects(b);
    // The sixteen 1x1 blits fill the list. The next rectangle is drawn at once, so (121, 41)
    // already shows 121 + 41 = 162 before the batch ends.
    for (uint32_t i = 0; i < 16; ++i) KorvaDisplayBlit(b, nullptr, 0, 0, 100, 0, 1, 1);
    KorvaDisplayBlit(b, nullptr, 0, 0, 120, 40, 4, 4);
    EXPECT_EQ(At(platform::CaptureWindow(), 121, 41), Shown(b, uint8_t(162), format_));
    KorvaDisplayEndRects(b);
}

TEST_F(DirtyPresent, RectanglesAreCutToTheBufferAndEmptyOnesDrawNothing) {
    ASSERT_TRUE(KorvaDisplayOpen(64, 64, 50, 50, KORVA_DISPLAY_DIBS));
    KorvaDisplayBuffer* b = KorvaDisplayCurrent();
    KorvaDisplayPumpMessages();
    // The fill changes the buffer. Afterwards (10, 10) still shows 0, so no part of this test
    // presented the whole buffer.
    KorvaDisplayFill(b, 3);
    // None of these blits reports a present. That covers zero width, a rectangle wholly outside
    // the buffer, sizes that overflow, a far source offset and a null buffer.
    EXPECT_EQ(KorvaDisplayBlit(b, nullptr, 0, 0, 0, 0, 0, 64), 0u);
    EXPECT_EQ(KorvaDisplayBlit(b, nullptr, 0, 0, 1000, 1000, 64, 64), 0u);
    EXPECT_EQ(KorvaDisplayBlit(b, nullptr, 0, 0, 60, 60, 0xFFFFFFFFu, 0xFFFFFFFFu), 0u);
    EXPECT_EQ(KorvaDisplayBlit(b, nullptr, -100000, 5000000, 0, 0, 64, 64), 0u);
    EXPECT_EQ(KorvaDisplayBlit(nullptr, nullptr, 0, 0, 0, 0, 8, 8), 0u);
    const platform::Image shown = platform::CaptureWindow();
    // The oversized blit at (60, 60) is cut to the buffer's last 4x4 pixels and still draws them.
    EXPECT_EQ(At(shown, 62, 62), Shown(b, 3, format_));
    EXPECT_EQ(At(shown, 10, 10), Shown(b, 0, format_));
    EXPECT_EQ(b->PaletteUsed, 1u);
}

class Stretching : public DisplayTest {};

TEST_F(Stretching, StretchedPicturesAreNearestNeighbourAndPartsMatchTheWhole) {
    // Each case gives the buffer size, the stretched size and the open flags. The cases include
    // doubling, uneven scales (80x60 to 200x90, factors 2.5 and 1.5), shrinking and a tripled size
    // with automatic method choice.
    struct Case {
        uint32_t w, h, dw, dh, flags;
    } cases[] = {{80, 60, 160, 120, KORVA_DISPLAY_DIBS},
                 {80, 60, 160, 120, KORVA_DISPLAY_DIB_SECTION | KORVA_DISPLAY_NO_ACCELERATION},
                 {80, 60, 200, 90, KORVA_DISPLAY_DIBS},
                 {100, 75, 64, 50, KORVA_DISPLAY_DIB_SECTION},
                 {64, 64, 192, 192, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dw) + "x" + std::to_string(c.dh));
        // The stretch must be set before opening; the buffer then reports Stretched and the
        // display width.
        KorvaDisplaySetStretch(c.dw, c.dh);
        ASSERT_TRUE(KorvaDisplayOpen(c.w, c.h, 40, 40, c.flags));
        KorvaDisplayBuffer* b = KorvaDisplayCurrent();
        EXPECT_EQ(b->Stretched, 1u);
        EXPECT_EQ(b->DisplayWidth, c.dw);
        const auto palette = DistinctPalette(3);
        KorvaDisplaySetPalette(b, palette.data(), 0);
        for (uint32_t y = 0; y < c.h; ++y)
            for (uint32_t x = 0; x < c.w; ++x) SetPixel(b, x, y, uint8_t(x * 3 + y * 7));
        KorvaDisplayPumpMessages();
        // Small rectangles one by one must give exactly the whole picture.
        for (uint32_t y = 0; y < c.h; y += 7)
            for (uint32_t x = 0; x < c.w; x += 9) KorvaDisplayBlit(b, nullptr, 0, 0, x, y, 9, 7);
        EXPECT_EQ(Differences(platform::CaptureWindow(), ExpectedPicture(b, format_)), 0u);
        KorvaDisplayClose();
    }
}

class FullScreenPresent : public DisplayTest {};

TEST_F(FullScreenPresent, FullScreenPresentsSendTheWholePictureAndDirectOnesNothing) {
    ASSERT_TRUE(KorvaDisplayOpen(320, 200, 0, 0, KORVA_DISPLAY_FULL_320X240));
    KorvaDisplayBuffer* b = KorvaDisplayCurrent();
    // Asked for 320x200 in the 320x240 mode, the buffer gets 204 rows and is stored bottom-up.
    EXPECT_EQ(b->Height, 204u);
    EXPECT_EQ(b->BottomUp, 1u);
    const auto palette = DistinctPalette();
    KorvaDisplaySetPalette(b, palette.data(), 0);
    SetPixel(b, 0, 0, 77);
    SetPixel(b, 319, 199, 78);
    // A single-pixel blit still sends the whole mode picture.
    EXPECT_EQ(KorvaDisplayBlit(b, nullptr, 0, 0, 0, 0, 1, 1), uint32_t(KORVA_PRESENT_WHOLE));
    platform::Image shown = platform::CaptureWindow();
    ASSERT_EQ(shown.width, 320u);
    ASSERT_EQ(shown.height, 240u);
    EXPECT_EQ(Differences(shown, ExpectedMode(b, 240)), 0u);
    // The 204-row picture sits in the middle of the 240 rows.
    EXPECT_EQ(At(shown, 0, 18), Shown(b, 77, PixelFormat::Xrgb8888));
    KorvaDisplayClose();

    ASSERT_TRUE(KorvaDisplayOpen(320, 200, 0, 0, KORVA_DISPLAY_FULL_320X200));
    b = KorvaDisplayCurrent();
    // Without DOUBLE_BUFFER the 320x200 mode is direct, with DirtyMode 2.
    EXPECT_EQ(b->Mode, uint32_t(KORVA_MODE_FULL_320X200_DIRECT));
    EXPECT_EQ(b->DirtyMode, 2u);
    KorvaDisplaySetPalette(b, palette.data(), 0);
    // The buffer is what the screen shows: writing it is presenting it.
    SetPixel(b, 5, 6, 99);
    // In direct mode a blit returns 0 yet the pixel already shows.
    EXPECT_EQ(KorvaDisplayBlit(b, nullptr, 0, 0, 0, 0, 320, 200), 0u);
    EXPECT_EQ(At(platform::CaptureWindow(), 5, 6), Shown(b, 99, PixelFormat::Xrgb8888));
}

TEST_F(FullScreenPresent, DirectModeRowsAre320BytesWhateverWidthWasAsked) {
    ASSERT_TRUE(KorvaDisplayOpen(160, 100, 0, 0, KORVA_DISPLAY_FULL_320X200));
    KorvaDisplayBuffer* b = KorvaDisplayCurrent();
    // Direct mode forces a 320x200 buffer with 320-byte rows, even when 160x100 was asked.
    EXPECT_EQ(b->Width, 320u);
    EXPECT_EQ(b->Height, 200u);
    EXPECT_EQ(b->Pitch, 320u);
    const auto palette = DistinctPalette();
    KorvaDisplaySetPalette(b, palette.data(), 0);
    // A 160x100 video decoded at the top-left corner shows there, undistorted.
    Clip clip(VideoOf(160, 100, {RunsOf(writer::Solid, 40 * 25, 12)}), KORVA_OPEN_NEVER_DROP);
    ASSERT_TRUE(KorvaDisplaySetOutput(clip.k, 0, 0));
    KorvaDecodeFrame(clip.k);
    KorvaDisplayShowFrame(clip.k);
    const platform::Image shown = platform::CaptureWindow();
    // (159, 99) is the video's last pixel. (160, 0) and (0, 100) lie just beyond it and keep index
    // 0.
    EXPECT_EQ(At(shown, 159, 99), Shown(b, 12, PixelFormat::Xrgb8888));
    EXPECT_EQ(At(shown, 160, 0), Shown(b, 0, PixelFormat::Xrgb8888));
    EXPECT_EQ(At(shown, 0, 100), Shown(b, 0, PixelFormat::Xrgb8888));
}

class BufferOperations : public DisplayTest {};

TEST_F(BufferOperations, FillClearAndSetOutputWorkOnTheCurrentBuffer) {
    // Without a buffer these calls do nothing, and SetOutput returns 0.
    KorvaDisplayClear(3);         // no buffer: nothing
    KorvaDisplayFill(nullptr, 3); // nothing
    EXPECT_EQ(KorvaDisplaySetOutput(nullptr, 0, 0), 0u);
    ASSERT_TRUE(KorvaDisplayOpen(300, 200, 10, 10, KORVA_DISPLAY_DIBS));
    KorvaDisplayBuffer* b = KorvaDisplayCurrent();
    // A 300-wide buffer gets 304-byte rows. Bytes 300 to 303 of each row are padding that Clear
    // leaves alone.
    EXPECT_EQ(b->Pitch, 304u);
    const auto palette = DistinctPalette();
    KorvaDisplaySetPalette(b, palette.data(), 0);
    std::memset(b->Pixels, 0xEE, size_t(b->Pitch) * b->Height);
    KorvaDisplayClear(4);
    for (uint32_t y : {0u, 199u}) {
        EXPECT_EQ(b->Pixels[size_t(y) * b->Pitch], 4);
        EXPECT_EQ(b->Pixels[size_t(y) * b->Pitch + 299], 4);
        EXPECT_EQ(b->Pixels[size_t(y) * b->Pitch + 300], 0xEE); // the row's padding
    }
    // Clear also presents, because the window already matches the buffer.
    EXPECT_EQ(Differences(platform::CaptureWindow(), ExpectedPicture(b, format_)), 0u);

    // A video larger than the buffer is refused rather than written past its end.
    Clip big(VideoOf(320, 200, {RunsOf(writer::Solid, 80 * 50, 1)}));
    // The 320x200 video does not fit the 300x200 buffer and is refused.
    EXPECT_EQ(KorvaDisplaySetOutput(big.k, 0, 0), 0u);
    Clip fits(VideoOf(64, 32, {RunsOf(writer::Solid, 16 * 8, 1)}));
    // At (200, 100) the 64x32 video ends at x 264 and y 132, inside the 300x200 buffer. 16 x 8 is
    // its block count.
    EXPECT_EQ(KorvaDisplaySetOutput(fits.k, 200, 100), 1u);
    EXPECT_EQ(fits.k->OutputX, 200u);
}

TEST_F(BufferOperations, DescriptionsNameTheModeAndTheAcceleratedBlitter) {
    char text[KORVA_DISPLAY_DESCRIPTION_SIZE];
    // A null buffer writes an empty text, and a null text pointer returns null.
    EXPECT_STREQ(KorvaDisplayDescribe(nullptr, text), "");
    EXPECT_EQ(KorvaDisplayDescribe(nullptr, nullptr), nullptr);
    struct Case {
        PixelFormat screen;
        uint32_t flags;
        uint32_t stretch;
        const char* beforePresent;
        const char* afterPresent;
    } cases[] = {
        {PixelFormat::Xrgb8888, KORVA_DISPLAY_DIBS, 0, "Standard Windows DIBs",
         "Standard Windows DIBs"},
        {PixelFormat::Xrgb8888, 0, 0, "DIBSection", "DIBSection"},
        {PixelFormat::Indexed8, 0, 0, "DIBSection",
         "DIBSection with accelerated blitting (8-bit 1x)"},
        {PixelFormat::Rgb565, KORVA_DISPLAY_DIB_SECTION, 0, "DIBSection",
         "DIBSection with accelerated blitting (16-bit 1x)"},
        {PixelFormat::Rgb555, KORVA_DISPLAY_DIB_SECTION | KORVA_DISPLAY_INTERLACED, 2, "DIBSection",
         "DIBSection with accelerated blitting (16-bit 2x Interlaced"},
        {PixelFormat::Rgb565, KORVA_DISPLAY_DIB_SECTION | KORVA_DISPLAY_NO_ACCELERATION, 0,
         "DIBSection", "DIBSection"},
        {PixelFormat::Xrgb8888, KORVA_DISPLAY_FULL_320X240, 0, "Full screen 320x240",
         "Full screen 320x240"},
        {PixelFormat::Xrgb8888, KORVA_DISPLAY_FULL_320X200 | KORVA_DISPLAY_DOUBLE_BUFFER, 0,
         "Full screen 320x200", "Full screen 320x200"},
        {PixelFormat::Xrgb8888, KORVA_DISPLAY_FULL_320X200, 0, "Full screen 320x200 direct",
         "Full screen 320x200 direct"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.afterPresent);
        UseScreen(c.screen);
        // A stretch of 2 asks for a 640x400 display; 0 sets no stretch.
        KorvaDisplaySetStretch(c.stretch ? 320 * c.stretch : 0, c.stretch ? 200 * c.stretch : 0);
        ASSERT_TRUE(KorvaDisplayOpen(320, 200, 0, 0, c.flags));
        EXPECT_STREQ(KorvaDisplayDescribe(KorvaDisplayCurrent(), text), c.beforePresent);
        KorvaDisplayClear(0);
        // The blitter's own text may add that it uses SIMD code.
        EXPECT_EQ(
            std::string(KorvaDisplayDescribe(KorvaDisplayCurrent(), text)).rfind(c.afterPresent, 0),
            0u)
            << text;
        KorvaDisplayClose();
        char last[KORVA_DISPLAY_DESCRIPTION_SIZE];
        uint32_t colours = 0;
        // After closing, the last description and a colour count remain readable.
        KorvaDisplayLastClosed(last, &colours);
        EXPECT_STREQ(last, text);
        // The colour count is 1 << bits per pixel, capped at 24 bits: 256 on an 8-bit screen, 2^24
        // on a 32-bit one.
        EXPECT_EQ(colours, 1u << std::min(platform::BitsPerPixel(c.screen), 24u));
    }
}

TEST_F(BufferOperations, TheScreenResolutionIsNeverChanged) {
    // Every code asks for a change, and each one, including the all-ones value, returns 0.
    for (uint32_t code : {0u, 1u, 2u, 3u, 4u, 5u, 0xFFFFFFFFu})
        EXPECT_EQ(KorvaDisplaySetResolution(code), 0u);
}

} // namespace
} // namespace korva::test
