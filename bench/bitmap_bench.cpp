// The interpreter's bitmap copies on 640x480 bitmaps, each command whole (its parameters
// read, the copy, and for BITMAPTOSCREEN the present), in bytes per second next to a memcpy
// of the same bytes in the same run. Targets: BITMAPTOBITMAP at least half of memcpy's
// speed, BITMAPTOBITMAPTRANS at least a quarter.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/best_times.h"
#include "display/korva_display.h"
#include "platform/clock.h"
#include "script/bitmaps.h"
#include "script/handlers.h"
#include "script/program.h"
#include "script/state.h"

namespace {

using namespace korva::script;

constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr size_t kBytes = size_t(kWidth) * kHeight;

// A picture like a sprite sheet: gradients and texture around a disc of the key colour 200.
void Fill(Bitmap& bitmap) {
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            uint8_t c = uint8_t((x / 8 + y / 6) % 64);
            if ((x * 7 + y * 13) % 23 < 3) c = uint8_t(64 + (x ^ y) % 32);
            const int dx = int(x) - 200, dy = int(y) - 240;
            if (dx * dx + dy * dy < 90 * 90) c = 200;
            bitmap.At(x, y) = c;
        }
}

// Two bitmaps (handles 9000 and 9001) and a screen of their size.
bool SetUp() {
    static const bool ready = [] {
        setenv("KORVANE_HEADLESS", "1", 1);
        korva::platform::UseVirtualClock(0);
        ResetInterpreter();
        if (BitmapAlloc(kWidth, kHeight) != 0 || BitmapAlloc(kWidth, kHeight) != 1) return false;
        Fill(*BitmapAt(0));
        Fill(*BitmapAt(1));
        return KorvaDisplayOpen(kWidth, kHeight, -1, -1, 0) != 0;
    }();
    return ready;
}

void Command(benchmark::State& state, void (*handler)(), const char* params) {
    if (!SetUp()) {
        state.SkipWithError("no bitmaps or screen");
        return;
    }
    for (auto _ : state) {
        SetParams(params);
        handler();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void BM_BITMAPTOBITMAP(benchmark::State& state) {
    Command(state, Cmd_BITMAPTOBITMAP, "9001 9000 0 0");
}
void BM_BITMAPTOBITMAPTRANS(benchmark::State& state) {
    Command(state, Cmd_BITMAPTOBITMAPTRANS, "9001 9000 0 0 200");
}
void BM_BITMAPTOSCREEN(benchmark::State& state) {
    Command(state, Cmd_BITMAPTOSCREEN, "9000 0 0");
}
void BM_Memcpy(benchmark::State& state) {
    std::vector<uint8_t> src(kBytes, 1), dest(kBytes);
    for (auto _ : state) {
        std::memcpy(dest.data(), src.data(), kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_BITMAPTOBITMAP);
BENCHMARK(BM_BITMAPTOBITMAPTRANS);
BENCHMARK(BM_BITMAPTOSCREEN);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    korva::bench::BestTimes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Bytes a second from each benchmark's best time: every one moves kBytes an iteration.
    const auto rate = [&](const char* name) {
        const double t = reporter.Best(name);
        return t > 0 ? double(kBytes) / t : 0;
    };
    const double memcpyRate = rate("BM_Memcpy");
    std::printf("\n%-24s %12s %8s %8s\n", "command (640x480)", "MB/s", "x memcpy", "target");
    const struct {
        const char* name;
        double target;
    } rows[] = {{"BM_Memcpy", 0},
                {"BM_BITMAPTOBITMAP", 0.5},
                {"BM_BITMAPTOBITMAPTRANS", 0.25},
                {"BM_BITMAPTOSCREEN", 0}};
    for (const auto& row : rows) {
        const double bytesPerSecond = rate(row.name);
        if (bytesPerSecond == 0) continue;
        const double ratio = memcpyRate > 0 ? bytesPerSecond / memcpyRate : 0;
        char target[16] = "-";
        if (row.target > 0) std::snprintf(target, sizeof target, ">= %.2f", row.target);
        std::printf("%-24s %12.0f %8.2f %8s%s\n", row.name + 3, bytesPerSecond / 1e6, ratio, target,
                    row.target > 0 && ratio < row.target ? "  MISSED" : "");
    }
    KorvaDisplayClose();
    BitmapFreeAll();
    benchmark::Shutdown();
    return 0;
}
