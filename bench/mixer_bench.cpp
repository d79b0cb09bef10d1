// Cost of mixing one second of output (44100 Hz int16 stereo, in the SDL callback's
// 1024-frame blocks) from 1 and from 7 playing channels, each converting its own format.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/sound_mixer.h"

namespace {

using korva::platform::PcmFormat;
using korva::platform::SoundMixer;

constexpr uint32_t kRate = 44100;

// Track formats as videos carry them, the commonest first.
const PcmFormat kFormats[] = {{22050, 1, 8}, {44100, 2, 16}, {11025, 1, 8}, {22050, 2, 16},
                              {44100, 1, 8}, {11025, 2, 16}, {22050, 1, 16}};

void MixOneSecond(benchmark::State& state) {
    const int channels = int(state.range(0));
    SoundMixer mixer(kRate);
    std::mt19937 random(7);
    for (int i = 0; i < channels; ++i) {
        const PcmFormat& f = kFormats[i % std::size(kFormats)];
        const uint32_t bytes = f.rate * f.channels * f.bits / 8 / 2; // half a second, looping
        std::vector<uint8_t> noise(bytes);
        for (auto& b : noise) b = uint8_t(random());
        const int loop = mixer.OpenLoop(f, bytes);
        mixer.WriteLoop(loop, 0, noise.data(), bytes);
        mixer.PlayLoop(loop);
    }
    std::vector<int16_t> block(2 * 1024);
    for (auto _ : state) {
        for (uint32_t done = 0; done < kRate; done += 1024)
            mixer.Mix(block.data(), std::min<uint32_t>(1024, kRate - done));
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRate);
    state.SetLabel("one second of output per iteration");
}
BENCHMARK(MixOneSecond)->Arg(1)->Arg(7)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
