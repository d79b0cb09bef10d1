// Picture against sound: plays a two-minute video with sound through the default back end
// on the headless output and records, for every frame shown, how far the sound position
// is from the frame's due position. With --real the run takes real time; otherwise the
// virtual clock makes it exact and fast.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "decoder/korva.h"
#include "platform/clock.h"
#include "platform/sound_output.h"
#include "sound/backend.h"
#include "sound/korva_sound.h"
#include "tests/support/files.h"
#include "tools/writer/audio_writer.h"
#include "tools/writer/picture_encoder.h"

namespace {

bool realTime = false;

// 2 minutes at 15 frames a second: a moving bar over a still picture, and a tone.
std::vector<uint8_t> LongVideo() {
    constexpr uint32_t kW = 64, kH = 48, kFrames = 1800;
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
        // Chunks follow the frame clock exactly: frame f ends at sample (f + 1) x 11025 x 0.067.
        const uint64_t end = (uint64_t(f) + 1) * 11025 * 67 / 1000;
        auto& chunk = o.audio[f][0];
        for (; sample < end; ++sample)
            chunk.push_back(
                uint8_t(128 + 60 * std::sin(double(sample) * 2 * 3.14159265 * 440 / 11025)));
    }
    return korva::writer::WriteVideo(korva::writer::EncodePictures(kW, kH, pictures, o));
}

void AvSync(benchmark::State& state) {
    static const auto bytes = LongVideo();
    korva::test::TempFile file(bytes);
    if (!realTime) korva::platform::UseVirtualClock(1000);
    korva::platform::SoundOutputOptions options;
    options.forceHeadless = true;
    korva::platform::SoundOutputStart(options);
    for (auto _ : state) {
        Korva* k = KorvaOpen(file.c_str(), KORVA_OPEN_TRACK0, 0xFFFFFFFFu);
        if (!k || !(k->Flags & KORVA_OPEN_TRACK0)) {
            state.SkipWithError("cannot open the video with its sound");
            return;
        }
        std::vector<uint8_t> picture(size_t(k->Width) * k->Height);
        KorvaSetOutput(k, 0, 0, k->Width, k->Height, picture.data(), 0);
        KorvaTrack* t = k->Tracks[0];
        const auto* backEnd = korva::sound::Active();
        double worst = 0, sum = 0;
        uint32_t released = 0;
        for (uint32_t f = 0;; ++f) {
            KorvaDecodeFrame(k);
            while (KorvaNextDirtyRect(k, 0)) {
            }
            if (f + 1 == k->Frames) break;
            KorvaAdvanceFrame(k);
            while (KorvaMustWait(k)) korva::platform::Sleep(1);
            // Released: the sound should be at the end of the frame just shown.
            const double position = backEnd->PlayedBytes(t);
            const double due = double(t->ClockBase) + t->ClockAdvance / 1024.0;
            const double drift = std::fabs(position - due) * 1000.0 / t->BytesPerSecond;
            worst = std::max(worst, drift);
            sum += drift;
            ++released;
        }
        KorvaSummary s{};
        KorvaGetSummary(k, &s);
        state.counters["max_drift_ms"] = worst;
        state.counters["mean_drift_ms"] = sum / std::max(1u, released);
        state.counters["frames_skipped"] = s.FramesSkipped;
        state.counters["sound_skips"] = s.SoundSkips;
        state.counters["frame_period_ms"] = k->FramePeriod / 100.0;
        KorvaClose(k);
    }
    korva::platform::SoundOutputStop();
    korva::platform::UseRealClock();
}

BENCHMARK(AvSync)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--real") == 0) realTime = true;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
}
