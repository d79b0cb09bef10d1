// Blitter speed on a 640x480 picture, in source megapixels per second, each variant plain
// and with the SIMD routines, against a plain memcpy of the bytes that variant writes; the
// table at the end gives each time as a multiple of its memcpy's. Targets: SIMD 8-bit
// variants (smoothing too) at most twice their memcpy's time, 16-bit variants four times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/best_times.h"
#include "blit/copy_rect.h"
#include "blit/korva_blit.h"

namespace {

// The source picture is always kWidth x kHeight bytes, one byte per pixel. Every variant reads all
// of it.
constexpr uint32_t kWidth = 640, kHeight = 480;

// flags go straight to KorvaBlitOpen. scale multiplies the destination's width and height, and
// bytes is the size of a destination pixel. rowsWritten is read only by MemcpyOfVariant, to size
// its copy.
struct Variant {
    uint32_t flags;
    uint32_t scale, bytes, rowsWritten; // destination rows written per source row
};

// Indexed by the variant argument, in the same order as kNames in main. Example: entry 1 (scale 2,
// bytes 1, rowsWritten 2) gives a memcpy of 640*2*1*480*2 = 1,228,800 bytes. Entry 2 differs only
// in rowsWritten 1, so its copy is half that.
constexpr Variant kVariants[] = {
    {0, 1, 1, 1},          {0x2, 2, 1, 2},        {0x8, 2, 1, 1},        {0x4, 2, 1, 2},
    {0x80000000, 1, 2, 1}, {0xC0000002, 2, 2, 2}, {0x80000008, 2, 2, 1}, {0xC0000004, 2, 2, 2},
};

// A picture like a video frame: gradients, texture and flat shapes.
const std::vector<uint8_t>& Picture() {
    // Built on the first call and shared by every benchmark. The disc of colour 200 is the key
    // value that KeyedCopy passes.
    static const std::vector<uint8_t> picture = [] {
        std::vector<uint8_t> p(size_t(kWidth) * kHeight);
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x) {
                uint8_t c = uint8_t((x / 8 + y / 6) % 64);
                if ((x * 7 + y * 13) % 23 < 3) c = uint8_t(64 + (x ^ y) % 32);
                const int dx = int(x) - 200, dy = int(y) - 240;
                if (dx * dx + dy * dy < 90 * 90) c = 200;
                p[size_t(y) * kWidth + x] = c;
            }
        return p;
    }();
    return picture;
}

// mt19937 with a fixed seed gives the same palette on every run. Each value keeps only the low
// byte of the generator's output.
const uint8_t* Palette() {
    static const std::vector<uint8_t> palette = [] {
        std::mt19937 rng(1);
        std::vector<uint8_t> p(768);
        for (auto& v : p) v = uint8_t(rng());
        return p;
    }();
    return palette.data();
}

// The rate counts source pixels, not bytes written, so every variant is measured on the same
// 307,200 pixels an iteration. kIsRate divides by the elapsed time.
void SetRate(benchmark::State& state) {
    state.counters["MP/s"] = benchmark::Counter(double(state.iterations()) * kWidth * kHeight / 1e6,
                                                benchmark::Counter::kIsRate);
}

void BlitVariant(benchmark::State& state) {
    const Variant& v = kVariants[state.range(0)];
    const bool simd = state.range(1);
    // The return value is compared with the request. If SIMD was asked for but is not on, the run
    // is skipped rather than timing the plain routines under the SIMD label.
    if (KorvaUseMMX(simd ? 1 : 0) != uint32_t(simd)) {
        state.SkipWithError("no SIMD routines on this processor");
        return;
    }
    KorvaBlitHandle* h = KorvaBlitOpen(v.flags);
    KorvaBlitSetPalette(h, Palette(), 0);
    char name[31];
    state.SetLabel(KorvaBlitString(h, name));
    // Bytes in one destination row. Example: with scale 2 and bytes 2, pitch is 640*2*2 = 2560,
    // and the buffer has 480*2 = 960 rows, 2,457,600 bytes.
    const uint32_t pitch = kWidth * v.scale * v.bytes;
    std::vector<uint8_t> dest(size_t(pitch) * kHeight * v.scale);
    for (auto _ : state) {
        KorvaBlit(h, dest.data(), int32_t(pitch), 0, 0, Picture().data(), kWidth, 0, 0, kWidth,
                  kHeight);
        benchmark::ClobberMemory();
    }
    SetRate(state);
    KorvaBlitClose(h);
    // Turns SIMD back on, so a plain run does not leave the next benchmark on the plain routines.
    // KeyedCopy does the same.
    KorvaUseMMX(1);
}

// The bytes a variant writes, in one memcpy.
void MemcpyOfVariant(benchmark::State& state) {
    const Variant& v = kVariants[state.range(0)];
    // Sized by rowsWritten, not scale, so for a variant with scale 2 and rowsWritten 1 this copies
    // half the destination buffer that BlitVariant allocates.
    const size_t bytes = size_t(kWidth) * v.scale * v.bytes * kHeight * v.rowsWritten;
    std::vector<uint8_t> src(bytes, 1), dest(bytes);
    for (auto _ : state) {
        std::memcpy(dest.data(), src.data(), bytes);
        benchmark::ClobberMemory();
    }
    SetRate(state);
}

void KeyedCopy(benchmark::State& state) {
    const bool simd = state.range(0);
    if (KorvaUseMMX(simd ? 1 : 0) != uint32_t(simd)) {
        state.SkipWithError("no SIMD routines on this processor");
        return;
    }
    std::vector<uint8_t> dest(size_t(kWidth) * kHeight);
    for (auto _ : state) {
        // 200 is passed as the key, the colour of the disc in Picture().
        korva::CopyRect8Trans(dest.data(), 0, Picture().data(), 0, kWidth, kHeight, 200);
        benchmark::ClobberMemory();
    }
    SetRate(state);
    KorvaUseMMX(1);
}

// Registers 16 pairs, each variant plain and then SIMD. ArgNames turns them into
// "variant:N/simd:M", the names main looks up.
void VariantArgs(benchmark::internal::Benchmark* b) {
    for (int v = 0; v < 8; ++v)
        for (int simd = 0; simd < 2; ++simd) b->Args({v, simd});
}

BENCHMARK(BlitVariant)->Apply(VariantArgs)->ArgNames({"variant", "simd"});
BENCHMARK(MemcpyOfVariant)->DenseRange(0, 7)->ArgName("variant");
BENCHMARK(KeyedCopy)->Arg(0)->Arg(1)->ArgName("simd");

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    korva::bench::BestTimes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    constexpr const char* kNames[] = {
        "8-bit 1x",  "8-bit 2x",  "8-bit 2x Interlaced",  "8-bit 2x Smoothing",
        "16-bit 1x", "16-bit 2x", "16-bit 2x Interlaced", "16-bit 2x Smoothing"};
    std::printf("\n%-28s %10s %10s %8s\n", "variant (640x480)", "us", "x memcpy", "target");
    for (int v = 0; v < 8; ++v) {
        // Looks up exact names in times. A memcpy or blit that was filtered out or skipped has no
        // entry, and its rows are left out.
        const auto copy = reporter.times.find("MemcpyOfVariant/variant:" + std::to_string(v));
        for (int simd = 0; simd < 2; ++simd) {
            const auto found = reporter.times.find("BlitVariant/variant:" + std::to_string(v) +
                                                   "/simd:" + std::to_string(simd));
            if (found == reporter.times.end() || copy == reporter.times.end()) continue;
            // Both times are seconds an iteration. Example: 400 us for the blit against 150 us for
            // its memcpy gives 2.67, over the SIMD 8-bit limit of 2.0, so the row prints MISSED.
            const double ratio = found->second / copy->second;
            // Only SIMD rows get a limit. Variants 0 to 3 are the 8-bit ones in kNames, and they
            // get 2.0; the others get 4.0.
            const double target = simd ? (v < 4 ? 2.0 : 4.0) : 0;
            char limit[16] = "-";
            if (target > 0) std::snprintf(limit, sizeof limit, "<= %.2f", target);
            std::printf("%-21s %-6s %10.1f %10.2f %8s%s\n", kNames[v], simd ? "SIMD" : "plain",
                        found->second * 1e6, ratio, limit,
                        target > 0 && ratio > target ? "  MISSED" : "");
        }
    }
    benchmark::Shutdown();
    return 0;
}
