// Compares what a sound device recorded (SDL's disk driver: int16 stereo at 44.1 kHz) with
// the track as decoded (a WAV file), played `repeats` times over: the recording must hold
// as much sound, from its first sound to its last, and no run of silence inside it. With
// --paused the sound was paused once (a run of silence of 300 ms or more) and resumed: what
// the pause dropped and the frame's sound played again on resuming may differ by a frame
// and what was queued ahead, but there is no other gap.
//   recording_check RECORDING TRACK.wav REPEATS [--paused]
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const bool paused = argc == 5 && std::string(argv[4]) == "--paused";
    if (argc != 4 && !paused) {
        std::fprintf(stderr, "usage: recording_check RECORDING TRACK.wav REPEATS [--paused]\n");
        return 2;
    }
    constexpr double kRate = 44100;
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<int16_t> left(bytes.size() / 4);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = int16_t(uint8_t(bytes[4 * i]) | uint8_t(bytes[4 * i + 1]) << 8);

    SF_INFO info{};
    SNDFILE* file = sf_open(argv[2], SFM_READ, &info);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 2;
    }
    std::vector<short> track(size_t(info.frames) * info.channels);
    sf_readf_short(file, track.data(), info.frames);
    sf_close(file);
    size_t first = 0, last = 0;
    bool any = false;
    for (size_t i = 0; i < size_t(info.frames); ++i)
        if (track[i * info.channels] != 0) {
            if (!any) first = i;
            last = i;
            any = true;
        }
    const double trackMs = any ? (last - first + 1) * 1000.0 / info.samplerate : 0;
    const int repeats = std::atoi(argv[3]);
    // Each repeat but the last also holds the silence after the sound and before it.
    const double expectedMs = repeats * trackMs + (repeats - 1) * (info.frames - 1 - last + first) *
                                                      1000.0 / info.samplerate;

    size_t from = 0, to = 0;
    any = false;
    for (size_t i = 0; i < left.size(); ++i)
        if (left[i] != 0) {
            if (!any) from = i;
            to = i;
            any = true;
        }
    if (!any) {
        std::printf("the recording holds no sound\n");
        return 1;
    }
    const double heardMs = (to - from + 1) * 1000 / kRate;
    int gaps = 0, pauses = 0;
    double gapMs = 0, pauseMs = 0;
    for (size_t i = from, run = 0; i <= to; ++i) {
        run = left[i] == 0 ? run + 1 : 0;
        const size_t shortest = size_t(kRate * 0.002); // 2 ms of exact zeros
        if (run == shortest) {
            ++gaps;
            gapMs += shortest * 1000 / kRate;
        } else if (run > shortest) {
            gapMs += 1000 / kRate;
        }
        if (paused && run == size_t(kRate * 0.3)) { // this gap is the pause
            --gaps;
            ++pauses;
        }
        if (paused && run >= size_t(kRate * 0.3)) pauseMs = run * 1000 / kRate;
    }
    if (paused) {
        const double soundMs = heardMs - pauseMs;
        std::printf("sound from %.1f ms for %.1f ms besides a pause of %.1f ms (expected %.1f ms); "
                    "%d pause(s), %d other gaps\n",
                    from * 1000 / kRate, soundMs, pauseMs, expectedMs, pauses, gaps);
        // A frame (67 ms) and the sound queued ahead (under 100 ms) may be dropped, a
        // frame's sound played again.
        return pauses == 1 && gaps == 0 && soundMs > expectedMs - 250 && soundMs < expectedMs + 150
                   ? 0
                   : 1;
    }
    std::printf("sound from %.1f ms for %.1f ms (expected %.1f ms); %d gaps, %.1f ms in all\n",
                from * 1000 / kRate, heardMs, expectedMs, gaps, gapMs);
    // A frame of the converter's rounding either way.
    return gaps == 0 && heardMs > expectedMs - 2 && heardMs < expectedMs + 2 ? 0 : 1;
}
