// TEXT with a 40-character line on a 320x200 screen, whole (parameter read, pointer check,
// the glyphs drawn, the present, the line feed), next to BITMAPTOSCREEN of a 320x16 bitmap,
// the same pixels as a copy. Target: TEXT within 3x of BITMAPTOSCREEN's time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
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
#include "script/text_state.h"

namespace {

using namespace korva::script;

// A 320x200 screen and a 320x16 bitmap (handle 9000).
bool SetUp() {
    static const bool ready = [] {
        setenv("KORVANE_HEADLESS", "1", 1);
        korva::platform::UseVirtualClock(0);
        ResetInterpreter();
        if (BitmapAlloc(320, 16) != 0) return false;
        Bitmap& b = *BitmapAt(0);
        for (uint32_t y = 0; y < b.height; ++y)
            for (uint32_t x = 0; x < b.width; ++x) b.At(x, y) = uint8_t(x ^ y);
        return KorvaDisplayOpen(320, 200, -1, -1, 0) != 0;
    }();
    return ready;
}

void Command(benchmark::State& state, void (*handler)(), const char* params) {
    if (!SetUp()) {
        state.SkipWithError("no bitmap or screen");
        return;
    }
    for (auto _ : state) {
        TextCursorMove(0, 0);
        SetParams(params);
        handler();
        benchmark::ClobberMemory();
    }
}

void BM_TEXT(benchmark::State& state) {
    Command(state, Cmd_TEXT, "'The quick brown fox jumps over the dog 40'");
}
void BM_TEXT_transparent(benchmark::State& state) {
    Text().backColour = Text().transparentColour;
    Command(state, Cmd_TEXT, "'The quick brown fox jumps over the dog 40'");
    Text().backColour = 0;
}
void BM_BITMAPTOSCREEN(benchmark::State& state) {
    Command(state, Cmd_BITMAPTOSCREEN, "9000 0 0");
}

BENCHMARK(BM_BITMAPTOSCREEN);
BENCHMARK(BM_TEXT);
BENCHMARK(BM_TEXT_transparent);

// Prints as usual and keeps each benchmark's time per run for the table at the end.
} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    korva::bench::BestTimes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double copy = reporter.Best("BM_BITMAPTOSCREEN");
    std::printf("\n%-24s %10s %12s %8s\n", "command", "us", "x 320x16 copy", "target");
    for (const char* name : {"BM_BITMAPTOSCREEN", "BM_TEXT", "BM_TEXT_transparent"}) {
        const double t = reporter.Best(name);
        if (t == 0) continue;
        const double ratio = copy > 0 ? t / copy : 0;
        const bool text = std::string(name) != "BM_BITMAPTOSCREEN";
        std::printf("%-24s %10.2f %12.2f %8s%s\n", name + 3, t * 1e6, ratio, text ? "<= 3.00" : "-",
                    text && ratio > 3 ? "  MISSED" : "");
    }
    KorvaDisplayClose();
    BitmapFreeAll();
    benchmark::Shutdown();
    return 0;
}
