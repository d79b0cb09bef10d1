// Frame decoding speed, against writing the same picture with memset in the same run; the
// table at the end gives each 8-bit decode's time as a multiple of the memset's. Target: a
// typical 640x480 frame at most five times the memset.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/best_times.h"
#include "decoder/korva.h"
#include "tests/support/files.h"
#include "tools/writer/picture_encoder.h"

namespace {

using korva::test::TempFile;

// A scene with what real footage has: a still background of gradients and texture,
// moving flat shapes with hard edges, and a noisy area that changes every frame.
std::vector<uint8_t> TypicalVideo(uint32_t w, uint32_t h, uint32_t frames) {
    std::vector<korva::writer::Picture> pictures(frames);
    for (uint32_t f = 0; f < frames; ++f) {
        auto& p = pictures[f];
        p.pixels.resize(size_t(w) * h);
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                uint8_t c = uint8_t((x / 8 + y / 6) % 64);                     // gradient
                if ((x * 7 + y * 13) % 23 < 3) c = uint8_t(64 + (x ^ y) % 32); // texture
                const int dx = int(x) - int(w / 3 + f * 6), dy = int(y) - int(h / 2);
                if (dx * dx + dy * dy < int(h * h / 25)) c = 200; // moving disc
                if (x > w - w / 4 && y < h / 4) c = uint8_t(128 + (x * y + f * 31) % 50); // noise
                p.pixels[size_t(y) * w + x] = c;
            }
        }
        for (int i = 0; i < 256; ++i) {
            p.palette6[3 * i] = uint8_t(i / 4);
            p.palette6[3 * i + 1] = uint8_t((i * 3 + f) % 64);
            p.palette6[3 * i + 2] = uint8_t(63 - i / 4);
        }
    }
    korva::writer::EncodeOptions o;
    return korva::writer::WriteVideo(korva::writer::EncodePictures(w, h, pictures, o));
}

struct Clip {
    std::unique_ptr<TempFile> file;
};

// Keeps each clip for the whole process in a static map, so a clip is generated or copied once
// however many benchmarks use it. std::map never moves its elements, so the returned path
// reference stays valid.
const std::string& ClipPath(const std::string& name) {
    static std::map<std::string, Clip> clips;
    auto& clip = clips[name];
    if (!clip.file) {
        // Only these two names are generated (24 frames each). Any other name is copied from the
        // samples folder.
        if (name == "typical640x480")
            clip.file = std::make_unique<TempFile>(TypicalVideo(640, 480, 24));
        else if (name == "typical320x200")
            clip.file = std::make_unique<TempFile>(TypicalVideo(320, 200, 24));
        else
            clip.file =
                std::make_unique<TempFile>(korva::test::ReadAll(korva::test::SamplesDir() / name));
    }
    return clip.file->path();
}

// heightMode: KORVA_OPEN_PLAIN_HEIGHT or KORVA_OPEN_DOUBLED; format: KorvaSetOutput's.
void DecodeFramesAs(benchmark::State& state, const std::string& name, uint32_t heightMode,
                    uint32_t format) {
    // Sample clips need the samples folder. This check runs before ClipPath, which would otherwise
    // try to read from a folder that was not found.
    if (name.ends_with(".krv") && korva::test::SamplesDir().empty()) {
        state.SkipWithError("sample folder not found");
        return;
    }
    Korva* k = KorvaOpen(ClipPath(name).c_str(), KORVA_OPEN_PRELOAD | heightMode, 0xFFFFFFFFu);
    if (!k) {
        state.SkipWithError("cannot open");
        return;
    }
    // The row pitch is in bytes: two per pixel when the format has a bit in
    // KORVA_OUTPUT_16BIT_MASK. For example, 640 pixels at 16 bits gives 1280 bytes, and at 8 bits
    // gives 640.
    const uint32_t pitch = k->Width * (format & KORVA_OUTPUT_16BIT_MASK ? 2 : 1);
    // Sized from the width and height reported after opening with heightMode. MP/s below uses the
    // same product, so it counts output pixels.
    std::vector<uint8_t> picture(size_t(pitch) * k->Height);
    KorvaSetOutput(k, 0, 0, pitch, k->Height, picture.data(), format);
    // Each iteration decodes and advances one frame, so the average spans the first frame and the
    // following ones as the clip repeats.
    for (auto _ : state) {
        KorvaDecodeFrame(k);
        KorvaAdvanceFrame(k); // wraps to frame 0 after the last
        benchmark::DoNotOptimize(picture.data());
    }
    const double pixels = double(k->Width) * k->Height;
    // kIsRate divides the totals by the elapsed time. For example, a 640x480 frame is 0.3072 MP,
    // so 1000 iterations per second report 307.2 MP/s.
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["MP/s"] =
        benchmark::Counter(double(state.iterations()) * pixels / 1e6, benchmark::Counter::kIsRate);
    KorvaClose(k);
}

// The plain 8-bit case (format 0). This is the one the table in main compares with memset.
void DecodeFrames(benchmark::State& state, const std::string& name) {
    DecodeFramesAs(state, name, KORVA_OPEN_PLAIN_HEIGHT, 0);
}

// The first frame of a clip paints every block; the others change what moved. Timed apart
// (by hand, around the decode alone), the averages above split into the two.
void DecodeFrameKind(benchmark::State& state, const std::string& name, bool first) {
    Korva* k = KorvaOpen(ClipPath(name).c_str(), KORVA_OPEN_PRELOAD | KORVA_OPEN_PLAIN_HEIGHT,
                         0xFFFFFFFFu);
    if (!k) {
        state.SkipWithError("cannot open");
        return;
    }
    // One byte per pixel, so the pitch equals the width.
    std::vector<uint8_t> picture(size_t(k->Width) * k->Height);
    KorvaSetOutput(k, 0, 0, k->Width, k->Height, picture.data(), 0);
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        // For the "others" case, frame 0 is decoded and skipped outside the timing. This keeps the
        // first frame out of the timed decodes, including after the clip wraps back to frame 0.
        if (!first && k->CurrentFrame == 0) {
            KorvaDecodeFrame(k);
            KorvaAdvanceFrame(k);
        }
        // Only the decode is timed. Advancing and seeking fall outside the interval given to
        // SetIterationTime.
        const Clock::time_point start = Clock::now();
        KorvaDecodeFrame(k);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(picture.data());
        KorvaAdvanceFrame(k);
        if (first) KorvaSeekFrame(k, 1); // back to the first frame
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    KorvaClose(k);
}

// Baseline that writes the same number of bytes as an 8-bit frame of the same size.
void MemsetPicture(benchmark::State& state) {
    const size_t w = size_t(state.range(0)), h = size_t(state.range(1));
    std::vector<uint8_t> picture(w * h);
    uint8_t c = 0;
    for (auto _ : state) {
        // The fill value changes on each iteration (wrapping from 255 to 0), so no fill repeats
        // the one before. ClobberMemory keeps the writes from being dropped.
        std::memset(picture.data(), c++, picture.size());
        benchmark::ClobberMemory();
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["MP/s"] = benchmark::Counter(double(state.iterations()) * double(w * h) / 1e6,
                                                benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(DecodeFrames, typical_320x200, std::string("typical320x200"));
BENCHMARK_CAPTURE(DecodeFrames, typical_640x480, std::string("typical640x480"));
// UseManualTime makes the reported time the sum of the SetIterationTime values. It also appends
// "/manual_time" to the name, which the table in main looks up.
BENCHMARK_CAPTURE(DecodeFrameKind, typical_640x480_first, std::string("typical640x480"), true)
    ->UseManualTime();
BENCHMARK_CAPTURE(DecodeFrameKind, typical_640x480_others, std::string("typical640x480"), false)
    ->UseManualTime();
// Skipped with an error when the samples folder is not found.
BENCHMARK_CAPTURE(DecodeFrames, sample_p01_320x200, std::string("p01_320x200_scene.krv"));
BENCHMARK_CAPTURE(DecodeFrames, sample_p06_640x480, std::string("p06_640x480_stereo16.krv"));
// The same frames as 16-bit pixels and with every row doubled (MP/s of output pixels).
BENCHMARK_CAPTURE(DecodeFramesAs, typical_640x480_565, std::string("typical640x480"),
                  KORVA_OPEN_PLAIN_HEIGHT, 0xC0000000u);
BENCHMARK_CAPTURE(DecodeFramesAs, typical_640x480_doubled, std::string("typical640x480"),
                  KORVA_OPEN_DOUBLED, 0u);
BENCHMARK_CAPTURE(DecodeFramesAs, typical_640x480_565_doubled, std::string("typical640x480"),
                  KORVA_OPEN_DOUBLED, 0xC0000000u);
// Named "MemsetPicture/320/200" and "MemsetPicture/640/480", the names the table looks up.
BENCHMARK(MemsetPicture)->Args({320, 200})->Args({640, 480});

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Collects each benchmark's time in seconds, keyed by its full name, while the benchmarks run.
    // The table can only be built afterwards.
    korva::bench::BestTimes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A target of 0 means the row has none and prints "-".
    const struct {
        const char* name;
        const char* memset;
        double target;
    } rows[] = {
        {"DecodeFrames/typical_320x200", "MemsetPicture/320/200", 0},
        {"DecodeFrames/typical_640x480", "MemsetPicture/640/480", 5},
        {"DecodeFrameKind/typical_640x480_first/manual_time", "MemsetPicture/640/480", 0},
        {"DecodeFrameKind/typical_640x480_others/manual_time", "MemsetPicture/640/480", 0},
        {"DecodeFrames/sample_p01_320x200", "MemsetPicture/320/200", 0},
        {"DecodeFrames/sample_p06_640x480", "MemsetPicture/640/480", 0},
    };
    std::printf("\n%-52s %10s %10s %8s\n", "8-bit frame", "us", "x memset", "target");
    for (const auto& row : rows) {
        const auto found = reporter.times.find(row.name), fill = reporter.times.find(row.memset);
        // A row is left out when either name has no recorded time, for example when a filter
        // excluded that benchmark.
        if (found == reporter.times.end() || fill == reporter.times.end()) continue;
        // For example, a decode of 600 us against a memset of 150 us gives 4.00, which is within
        // the target of 5.
        const double ratio = found->second / fill->second;
        char limit[16] = "-";
        // "<= 5.00" fits easily in the 16 bytes.
        if (row.target > 0) std::snprintf(limit, sizeof limit, "<= %.2f", row.target);
        // "MISSED" appears only on rows that have a target and a ratio above it. The exit status
        // stays 0 either way.
        std::printf("%-52s %10.1f %10.2f %8s%s\n", row.name, found->second * 1e6, ratio, limit,
                    row.target > 0 && ratio > row.target ? "  MISSED" : "");
    }
    benchmark::Shutdown();
    return 0;
}
