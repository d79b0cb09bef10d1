// Presenting a 640x480 frame that changed completely, on every kind of screen, against
// decoding that frame: presenting must cost less than decoding.
#include <benchmark/benchmark.h>

#include <memory>

#include "display/korva_display.h"
#include "platform/clock.h"
#include "platform/headless/screen.h"
#include "platform/window_driver.h"
#include "tests/support/files.h"
#include "tools/writer/picture_encoder.h"

namespace {

using korva::platform::PixelFormat;

// A 640x480 frame, and an 8-frame clip that the decoder cycles through.
constexpr uint32_t kWidth = 640, kHeight = 480, kFrames = 8;

// Gradients, texture and hard-edged shapes like real footage, with every pixel's index
// moving on each frame so that no block stays as it was.
const std::string& ChangingVideo() {
    // Built on the first call and kept until the process ends, so both benchmarks open the same
    // file.
    static std::unique_ptr<korva::test::TempFile> file;
    if (!file) {
        std::vector<korva::writer::Picture> pictures(kFrames);
        for (uint32_t f = 0; f < kFrames; ++f) {
            auto& p = pictures[f];
            p.pixels.resize(size_t(kWidth) * kHeight);
            for (uint32_t y = 0; y < kHeight; ++y)
                for (uint32_t x = 0; x < kWidth; ++x) {
                    uint32_t c = (x / 8 + y / 6) % 64;
                    if ((x * 7 + y * 13) % 23 < 3) c = 64 + (x ^ y) % 32;
                    const int dx = int(x) - int(kWidth / 3 + f * 6), dy = int(y) - int(kHeight / 2);
                    if (dx * dx + dy * dy < int(kHeight * kHeight / 25)) c = 200;
                    // Shifting every index by 3 per frame makes each pixel differ from the one
                    // before, including the jump from frame 7 back to 0 (a shift of 21). The
                    // largest value, 200 + 21, still fits in a byte.
                    p.pixels[size_t(y) * kWidth + x] = uint8_t(c + f * 3);
                }
            // No term in f here, so the palette is identical in every frame and only the indexes
            // change.
            for (int i = 0; i < 256; ++i) {
                p.palette6[3 * i] = uint8_t(i / 4);
                p.palette6[3 * i + 1] = uint8_t((i * 3) % 64);
                p.palette6[3 * i + 2] = uint8_t(63 - i / 4);
            }
        }
        korva::writer::EncodeOptions o;
        file = std::make_unique<korva::test::TempFile>(
            korva::writer::WriteVideo(korva::writer::EncodePictures(kWidth, kHeight, pictures, o)));
    }
    return file->path();
}

void DecodeChangedFrame(benchmark::State& state) {
    Korva* k =
        KorvaOpen(ChangingVideo().c_str(), KORVA_OPEN_PRELOAD | KORVA_OPEN_NEVER_DROP, 0xFFFFFFFFu);
    if (!k) {
        state.SkipWithError("cannot open");
        return;
    }
    std::vector<uint8_t> picture(size_t(kWidth) * kHeight);
    KorvaSetOutput(k, 0, 0, kWidth, kHeight, picture.data(), 0);
    // The first frame is decoded untimed, so each timed iteration advances to a frame that differs
    // everywhere from the one just decoded.
    KorvaDecodeFrame(k);
    for (auto _ : state) {
        KorvaAdvanceFrame(k); // the ring goes back to frame 0 after the last
        KorvaDecodeFrame(k);
        benchmark::DoNotOptimize(picture.data());
    }
    KorvaClose(k);
}

// The whole frame presented: what KorvaDisplayShowFrame draws when every block changed.
void PresentChangedFrame(benchmark::State& state, PixelFormat screen, uint32_t flags,
                         uint32_t scale) {
    korva::platform::HeadlessScreenOptions options;
    options.format = screen;
    // Large enough to hold the 2x stretched picture, 1280x960.
    options.width = 1600;
    options.height = 1200;
    korva::platform::headless::Use(options);
    // Pixels drawn at once, as on a screen that somebody watches.
    korva::platform::Driver().Surface().KeepIndexes(false);
    // Paired with UseRealClock at the end of this function.
    korva::platform::UseVirtualClock(0);
    // Set before the display is opened, for example to 1280x960 for scale 2. It is reset to 0,0
    // after closing so the setting does not carry into the next benchmark.
    KorvaDisplaySetStretch(kWidth * scale, kHeight * scale);
    Korva* k =
        KorvaOpen(ChangingVideo().c_str(), KORVA_OPEN_PRELOAD | KORVA_OPEN_NEVER_DROP, 0xFFFFFFFFu);
    // Both opens are checked together, and either failure skips the benchmark.
    if (!k || !KorvaDisplayOpen(kWidth, kHeight, 0, 0, flags)) {
        state.SkipWithError("cannot open");
        KorvaClose(k);
        return;
    }
    KorvaDisplayBuffer* b = KorvaDisplayCurrent();
    KorvaDisplaySetOutput(k, 0, 0);
    KorvaDecodeFrame(k);
    // The palette of the decoded frame is loaded before the first blit, so indexed pixels convert
    // with the frame's own colours.
    KorvaDisplaySetPalette(b, k->Palette, 0);
    KorvaDisplayPumpMessages();
    // One untimed blit before the loop, so the first timed present does no first-use work.
    KorvaDisplayBlit(b, nullptr, 0, 0, 0, 0, kWidth, kHeight);
    for (auto _ : state) {
        // Each iteration presents the full 640x480 rectangle from the same buffer. This matches
        // what is drawn when every block of a frame changed.
        benchmark::DoNotOptimize(KorvaDisplayBlit(b, nullptr, 0, 0, 0, 0, kWidth, kHeight));
    }
    char text[KORVA_DISPLAY_DESCRIPTION_SIZE];
    // The label records the display's own description of the buffer, showing which path each
    // screen kind used.
    state.SetLabel(KorvaDisplayDescribe(b, text));
    KorvaDisplayClose();
    KorvaDisplaySetStretch(0, 0);
    KorvaClose(k);
    korva::platform::UseRealClock();
}

BENCHMARK(DecodeChangedFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PresentChangedFrame, screen32_dibs, PixelFormat::Xrgb8888, KORVA_DISPLAY_DIBS, 1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PresentChangedFrame, screen32_dib_section, PixelFormat::Xrgb8888,
                  KORVA_DISPLAY_DIB_SECTION, 1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PresentChangedFrame, screen24_dibs, PixelFormat::Rgb888, KORVA_DISPLAY_DIBS, 1)
    ->Unit(benchmark::kMicrosecond);
// The plain and accelerated rows differ only in KORVA_DISPLAY_NO_ACCELERATION.
BENCHMARK_CAPTURE(PresentChangedFrame, screen16_plain, PixelFormat::Rgb565,
                  KORVA_DISPLAY_DIB_SECTION | KORVA_DISPLAY_NO_ACCELERATION, 1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PresentChangedFrame, screen16_accelerated, PixelFormat::Rgb565,
                  KORVA_DISPLAY_DIB_SECTION, 1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PresentChangedFrame, screen8_plain, PixelFormat::Indexed8,
                  KORVA_DISPLAY_DIB_SECTION | KORVA_DISPLAY_NO_ACCELERATION, 1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PresentChangedFrame, screen8_accelerated, PixelFormat::Indexed8,
                  KORVA_DISPLAY_DIB_SECTION, 1)
    ->Unit(benchmark::kMicrosecond);
// Scale 2 presents 1280x960 pixels from the same 640x480 frame.
BENCHMARK_CAPTURE(PresentChangedFrame, screen32_stretched_2x, PixelFormat::Xrgb8888,
                  KORVA_DISPLAY_DIB_SECTION, 2)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PresentChangedFrame, screen16_accelerated_2x, PixelFormat::Rgb565,
                  KORVA_DISPLAY_DIB_SECTION, 2)
    ->Unit(benchmark::kMicrosecond);

} // namespace

// No comparison table here; the decode and present times are compared from the normal output.
BENCHMARK_MAIN();
