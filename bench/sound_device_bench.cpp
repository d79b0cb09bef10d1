// Sound through a device that keeps its own time: SDL's disk audio driver records what it
// plays while a 20-second video of each track format plays as the player and ANIMATIONPLAY
// play one (2 minutes in all). For each: gaps of silence inside the sound (target 0), the
// picture against the sound (for each picture shown, the position being heard, taken as
// what the device has pulled less its buffer, against the frame's due position: mean
// within 5 ms, largest within 20 ms), and the first picture against the start of the sound
// (within 50 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "decoder/korva.h"
#include "platform/clock.h"
#include "platform/sound_output.h"
#include "tests/support/files.h"
#include "tools/writer/audio_writer.h"
#include "tools/writer/picture_encoder.h"

namespace {

namespace w = korva::writer;

constexpr uint32_t kFrames = 300, kFrameMs = 67, kOutputRate = 44100;

// A tone that starts loud (a cosine) on every channel, the chunks following the frame clock.
std::vector<uint8_t> ToneVideo(uint32_t format) {
    constexpr uint32_t kW = 64, kH = 48;
    const uint32_t rate = format & 0xFFFFFF;
    const bool wide = format & w::kAudio16Bit, stereo = format & w::kAudioStereo;
    std::vector<w::Picture> pictures(kFrames);
    w::EncodeOptions o;
    o.frameTiming = kFrameMs;
    o.audioFormat[0] = format;
    o.audio.resize(kFrames);
    uint64_t sample = 0;
    for (uint32_t f = 0; f < kFrames; ++f) {
        auto& p = pictures[f];
        p.pixels.assign(kW * kH, 1);
        p.pixels[f % (kW * kH)] = 2;
        p.palette6[3] = 63;
        const uint64_t end = (uint64_t(f) + 1) * rate * kFrameMs / 1000;
        auto& chunk = o.audio[f][0];
        for (; sample < end; ++sample) {
            for (uint32_t c = 0; c < (stereo ? 2u : 1u); ++c) {
                const double v =
                    std::cos(double(sample) * 2 * 3.14159265 * (c ? 660 : 440) / rate) * 0.4;
                if (wide) {
                    const auto s = int16_t(v * 32767);
                    chunk.push_back(uint8_t(s));
                    chunk.push_back(uint8_t(uint16_t(s) >> 8));
                } else {
                    chunk.push_back(uint8_t(128 + std::lround(v * 127)));
                }
            }
        }
    }
    return w::WriteVideo(w::EncodePictures(kW, kH, pictures, o));
}

struct Shown {
    uint32_t frame;
    uint64_t heard; // output frames
};

// The player's order: decode, wait until the frame's sound is heard, show, move on, wait
// until the next frame is due; at the end, let the sound finish.
std::vector<Shown> Play(const char* path) {
    std::vector<Shown> shown;
    Korva* k = KorvaOpen(path, KORVA_OPEN_TRACK0, 0xFFFFFFFFu);
    if (!k) return shown;
    std::vector<uint8_t> picture(size_t(k->Width) * k->Height);
    KorvaSetOutput(k, 0, 0, k->Width, k->Height, picture.data(), 0);
    for (uint32_t f = 0;; ++f) {
        KorvaDecodeFrame(k);
        while (KorvaNextDirtyRect(k, 0)) {
        }
        const uint32_t until = korva::platform::Milliseconds() + KorvaTimeToHeard(k);
        for (int32_t ms; (ms = int32_t(until - korva::platform::Milliseconds())) > 0 &&
                         KorvaTimeToHeard(k) > 0;)
            korva::platform::Sleep(std::min(uint32_t(ms), 10u));
        shown.push_back({f, korva::platform::SoundOutputFramesHeard()});
        if (f + 1 == k->Frames) break;
        KorvaAdvanceFrame(k);
        while (KorvaMustWait(k))
            korva::platform::Sleep(std::clamp(KorvaTimeToNextFrame(k), 1u, 10u));
    }
    for (uint32_t ms; (ms = KorvaSoundTimeLeft(k)) > 0;) korva::platform::Sleep(std::min(ms, 10u));
    KorvaClose(k);
    return shown;
}

std::vector<int16_t> LeftChannel(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<int16_t> left(bytes.size() / 4);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = int16_t(uint8_t(bytes[4 * i]) | uint8_t(bytes[4 * i + 1]) << 8);
    return left;
}

void SoundDevice(benchmark::State& state, uint32_t format, const char* name) {
    const korva::test::TempFile video(ToneVideo(format));
    const std::string recording =
        "/tmp/korvane-sound-device-" + std::to_string(::getpid()) + ".raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
    for (auto _ : state) {
        korva::platform::SoundOutputStop();
        korva::platform::SoundOutputOptions options;
        options.rate = kOutputRate;
        if (korva::platform::SoundOutputStart(options) != korva::platform::SoundOutputKind::Sdl) {
            state.SkipWithError("SDL's disk audio driver cannot be opened");
            return;
        }
        const std::vector<Shown> shown = Play(video.c_str());
        korva::platform::SoundOutputStop();
        const std::vector<int16_t> left = LeftChannel(recording);
        std::remove(recording.c_str());
        const auto first = std::find_if(left.begin(), left.end(), [](int16_t s) { return s; });
        if (shown.empty() || first == left.end()) {
            state.SkipWithError("nothing was played");
            return;
        }
        const auto last = std::find_if(left.rbegin(), left.rend(), [](int16_t s) { return s; });
        const size_t from = size_t(first - left.begin()),
                     to = left.size() - size_t(last - left.rbegin());
        uint32_t gaps = 0;
        for (size_t i = from, run = 0; i < to; ++i) {
            run = left[i] == 0 ? run + 1 : 0;
            if (run == kOutputRate / 500) ++gaps; // 2 ms of exact zeros
        }
        double sum = 0, largest = 0;
        for (const Shown& s : shown) {
            const double heardMs = (double(s.heard) - double(from)) * 1000 / kOutputRate;
            const double off = std::fabs(heardMs - double(s.frame) * kFrameMs);
            sum += off;
            largest = std::max(largest, off);
        }
        const double start = (double(shown[0].heard) - double(from)) * 1000 / kOutputRate;
        const double expectedMs = double(kFrames) * kFrameMs;
        state.counters["gaps"] = gaps;
        state.counters["sound_ms"] = double(to - from) * 1000 / kOutputRate - expectedMs;
        state.counters["mean_ms"] = sum / double(shown.size());
        state.counters["max_ms"] = largest;
        state.counters["start_ms"] = start;
        std::printf("%-26s gaps %u (target 0), sound %+.1f ms against %.0f, picture against sound:"
                    " mean %.1f ms (target 5), largest %.1f ms (target 20), start %.1f ms "
                    "(target 50)\n",
                    name, gaps, double(to - from) * 1000 / kOutputRate - expectedMs, expectedMs,
                    sum / double(shown.size()), largest, start);
    }
}

constexpr uint32_t kExists = w::kAudioExists;
#define KORVA_FORMAT(name, format)                                                                 \
    BENCHMARK_CAPTURE(SoundDevice, name, format, #name)                                            \
        ->Iterations(1)                                                                            \
        ->Unit(benchmark::kMillisecond)
KORVA_FORMAT(raw_8bit_mono_11025, kExists | 11025);
KORVA_FORMAT(packed_8bit_mono_8000, kExists | w::kAudioCompressed | 8000);
KORVA_FORMAT(raw_16bit_stereo_22050, kExists | w::kAudio16Bit | w::kAudioStereo | 22050);
KORVA_FORMAT(packed_8bit_stereo_11025, kExists | w::kAudioCompressed | w::kAudioStereo | 11025);
KORVA_FORMAT(packed_16bit_mono_11025, kExists | w::kAudioCompressed | w::kAudio16Bit | 11025);
KORVA_FORMAT(packed_16bit_stereo_22050,
             kExists | w::kAudioCompressed | w::kAudio16Bit | w::kAudioStereo | 22050);

} // namespace

BENCHMARK_MAIN();
