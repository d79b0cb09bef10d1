// ANIMATIONPLAY against the decoder alone, and picture against sound while a script plays.
//
// PlayNoWait: a 640x480 video played by a script with flag 4 (no waiting) on the headless
// screen, in frames per second, next to DecoderAlone: the same file decoded into a buffer
// of its size with its changed rectangles taken, and DecoderAndWindow: the player's cycle
// into a window. The script layer should keep at least 0.8 of the decoder's rate.
//
// AvSync: a video with sound played by ANIMATIONPLAY through the headless mixer; at every
// frame shown, how far the sound position is from the frame's due position (as
// av_sync_bench measures the player). With --real the run takes real time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/best_times.h"
#include "decoder/korva.h"
#include "display/korva_display.h"
#include "platform/clock.h"
#include "platform/headless/screen.h"
#include "platform/window_driver.h"
#include "script/animations.h"
#include "script/program.h"
#include "sound/backend.h"
#include "sound/korva_sound.h"
#include "tools/writer/audio_writer.h"
#include "tools/writer/picture_encoder.h"

namespace {

namespace fs = std::filesystem;

bool realTime = false;

void CountFrames(benchmark::State& state, uint64_t frames) {
    state.counters["frames_per_second"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

// A folder of its own for the videos and scripts, removed at the end.
struct Folder {
    fs::path path;
    Folder() {
        char pattern[] = "/tmp/korvane-animation-bench-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(path / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

Folder& TheFolder() {
    static Folder folder;
    return folder;
}

// 640x480, 60 frames: a picture whose bands move a little every frame, as film does.
const std::string& BigVideo() {
    static const std::string name = [] {
        constexpr uint32_t kW = 640, kH = 480, kFrames = 60;
        std::vector<korva::writer::Picture> pictures(kFrames);
        for (uint32_t f = 0; f < kFrames; ++f) {
            auto& p = pictures[f];
            p.pixels.resize(kW * kH);
            for (uint32_t y = 0; y < kH; ++y)
                for (uint32_t x = 0; x < kW; ++x)
                    p.pixels[y * kW + x] = uint8_t(((x + f * 4) / 16 + (y / 8) * 3) % 64 +
                                                   ((x * 7 + y * 13 + f) % 5 == 0 ? 64 : 0));
            for (size_t i = 0; i < 768; ++i) p.palette6[i] = uint8_t((i * 7) % 64);
        }
        korva::writer::EncodeOptions o;
        o.passes = 1;
        TheFolder().Write("big.krv", korva::writer::WriteVideo(
                                         korva::writer::EncodePictures(kW, kH, pictures, o)));
        return std::string("big.krv");
    }();
    return name;
}

// 30 seconds at 15 frames a second with a tone, chunks exactly on the frame clock.
const std::string& SoundVideo() {
    static const std::string name = [] {
        constexpr uint32_t kW = 64, kH = 48, kFrames = 450;
        std::vector<korva::writer::Picture> pictures(kFrames);
        korva::writer::EncodeOptions o;
        o.frameTiming = 67;
        o.audioFormat[0] = korva::writer::kAudioExists | 11025;
        o.audio.resize(kFrames);
        uint64_t sample = 0;
        for (uint32_t f = 0; f < kFrames; ++f) {
            auto& p = pictures[f];
            p.pixels.assign(kW * kH, 1);
            for (uint32_t y = 0; y < kH; ++y) p.pixels[y * kW + (f % (kW / 4)) * 4] = 2;
            p.palette6[3] = 63;
            p.palette6[7] = 40;
            const uint64_t end = (uint64_t(f) + 1) * 11025 * 67 / 1000;
            auto& chunk = o.audio[f][0];
            for (; sample < end; ++sample)
                chunk.push_back(
                    uint8_t(128 + 60 * std::sin(double(sample) * 2 * 3.14159265 * 440 / 11025)));
        }
        TheFolder().Write("sound.krv", korva::writer::WriteVideo(
                                           korva::writer::EncodePictures(kW, kH, pictures, o)));
        return std::string("sound.krv");
    }();
    return name;
}

int RunScript(const std::string& text) {
    const fs::path& folder = TheFolder().path;
    {
        std::ofstream out(folder / "bench.ss", std::ios::binary);
        out << text;
    }
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    korva::script::ResetInterpreter();
    korva::script::RunOptions options;
    options.closingBox = false;
    const int status = korva::script::RunCommandLine("bench.ss", options);
    fs::current_path(previous);
    return status;
}

void DecoderAlone(benchmark::State& state) {
    const std::string path = (TheFolder().path / BigVideo()).string();
    uint64_t frames = 0;
    for (auto _ : state) {
        Korva* k = KorvaOpen(path.c_str(), 0, 0xFFFFFFFFu);
        if (!k) {
            state.SkipWithError("cannot open the video");
            return;
        }
        std::vector<uint8_t> picture(size_t(k->Width) * k->Height);
        KorvaSetOutput(k, 0, 0, k->Width, k->Height, picture.data(), 0);
        for (uint32_t f = 0; f < k->Frames; ++f) {
            KorvaDecodeFrame(k);
            while (KorvaNextDirtyRect(k, 0)) {
            }
            if (f + 1 < k->Frames) KorvaAdvanceFrame(k);
        }
        frames += k->Frames;
        KorvaClose(k);
    }
    CountFrames(state, frames);
}

// The player's cycle: the decoder into a window of the video's size, changed rectangles
// presented. What the script adds is the difference between this and PlayNoWait.
void DecoderAndWindow(benchmark::State& state) {
    const std::string path = (TheFolder().path / BigVideo()).string();
    uint64_t frames = 0;
    for (auto _ : state) {
        Korva* k = KorvaOpen(path.c_str(), 0, 0xFFFFFFFFu);
        if (!k || !KorvaDisplayOpen(k->Width, k->Height, -1, -1, 0)) {
            state.SkipWithError("cannot open the video or the window");
            return;
        }
        KorvaDisplaySetOutput(k, 0, 0);
        for (uint32_t f = 0; f < k->Frames; ++f) {
            KorvaDecodeFrame(k);
            KorvaDisplayShowFrame(k);
            if (f + 1 < k->Frames) KorvaAdvanceFrame(k);
        }
        frames += k->Frames;
        KorvaClose(k);
        KorvaDisplayClose();
    }
    CountFrames(state, frames);
}

// Arg 0: the headless screen as it is, keeping presented pictures as indexes; arg 1: pixels
// drawn at every present, as a window that somebody watches draws them.
void PlayNoWait(benchmark::State& state) {
    const bool drawn = state.range(0) == 1;
    korva::platform::Driver().Surface().KeepIndexes(!drawn);
    const std::string script =
        "SCREENGRAPHICS R 640 480\nANIMATIONPLAY R 0 0 1 4 '" + BigVideo() + "'\n";
    uint64_t frames = 0;
    for (auto _ : state) {
        if (RunScript(script) != 0) {
            state.SkipWithError("the script failed");
            return;
        }
        frames += 60;
    }
    CountFrames(state, frames);
    korva::platform::Driver().Surface().KeepIndexes(true);
}

struct Drift {
    double worst = 0, sum = 0;
    uint32_t shown = 0;
    bool live = true;
};

// At every picture shown while the animation plays: the sound position against the
// position at which the frame just shown became due.
void Follow(std::shared_ptr<Drift> drift) {
    korva::platform::headless::AfterPresents(1, [drift] {
        if (!drift->live) return;
        const korva::script::Animation* a = korva::script::AnimationAt(0);
        if (a && a->k->FramesDecoded > 1 && a->k->Tracks[0]) {
            KorvaTrack* t = a->k->Tracks[0];
            const double position = korva::sound::Active()->PlayedBytes(t);
            const double due =
                double(t->ClockBase) + (double(t->ClockAdvance) - t->FrameBytes1024) / 1024.0;
            const double ms = std::fabs(position - due) * 1000.0 / t->BytesPerSecond;
            drift->worst = std::max(drift->worst, ms);
            drift->sum += ms;
            ++drift->shown;
        }
        Follow(drift);
    });
}

void AvSync(benchmark::State& state) {
    const std::string script = "SCREENGRAPHICS R 64 48\nANIMATIONOPEN A 0 '" + SoundVideo() +
                               "'\nANIMATIONPLAY R 0 0 1 0 A\n";
    if (!realTime) korva::platform::UseVirtualClock(1000);
    for (auto _ : state) {
        auto drift = std::make_shared<Drift>();
        Follow(drift);
        if (RunScript(script) != 0) {
            state.SkipWithError("the script failed");
            return;
        }
        drift->live = false;
        state.counters["max_drift_ms"] = drift->worst;
        state.counters["mean_drift_ms"] = drift->sum / std::max(1u, drift->shown);
        state.counters["frames_measured"] = drift->shown;
    }
    korva::platform::UseRealClock();
}

BENCHMARK(DecoderAlone)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(DecoderAndWindow)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(PlayNoWait)->Arg(0)->Arg(1)->ArgName("drawn")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(AvSync)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("KORVANE_HEADLESS", "1", 1);
    korva::platform::headless::Use();
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--real") == 0) realTime = true;
    benchmark::Initialize(&argc, argv);
    korva::bench::BestTimes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Every iteration of these plays the 60 frames of the big video.
    auto rate = [&](const std::string& name) {
        const double best = reporter.Best(name);
        return best > 0 ? 60 / best : 0;
    };
    const double decoderRate = rate("DecoderAlone"), scriptRate = rate("PlayNoWait/drawn:0"),
                 drawnRate = rate("PlayNoWait/drawn:1");
    if (decoderRate > 0 && scriptRate > 0) {
        const double ratio = scriptRate / decoderRate;
        std::printf("\nANIMATIONPLAY (flag 4) against the decoder alone: %.0f / %.0f frames/s = "
                    "%.2fx (target >= 0.80)%s\n",
                    scriptRate, decoderRate, ratio, ratio < 0.8 ? "  MISSED" : "");
        if (drawnRate > 0)
            std::printf("  with every picture's pixels drawn at once: %.0f frames/s = %.2fx\n",
                        drawnRate, drawnRate / decoderRate);
    }
}
