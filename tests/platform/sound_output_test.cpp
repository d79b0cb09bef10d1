/*
 * Checks the sound output in headless mode, where a virtual clock drives mixing, and checks the
 * SDL start-up paths chosen through environment variables. The fixture clears the headless
 * variable, switches to the virtual clock and picks a per-process WAV path. TearDown stops the
 * output, restores the real clock, clears both variables and deletes the file. Each test starts
 * the output, opens wave channels or loops, and moves time with Sleep or AdvanceClock. It then
 * reads frames mixed, buffer done flags, loop cursors or the WAV bytes, so results depend only on
 * virtual time.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/sound_output.h"

namespace korva::platform {
namespace {

// Output rate the expectations are computed at: 1 ms is 44.1 frames, so 10 ms is 441 frames and 3
// ms rounds down to 132.
constexpr uint32_t kRate = 44100;

// wave.data points into bytes' storage, so bytes must not grow or be reassigned while the wave is
// queued.
struct Buffer {
    explicit Buffer(std::vector<uint8_t> contents) : bytes(std::move(contents)) {
        wave.data = bytes.data();
        wave.length = uint32_t(bytes.size());
    }
    std::vector<uint8_t> bytes;
    WaveBuffer wave;
};

// Little-endian: the byte at `at` is the low byte, e.g. 0x10, 0x27 reads as 0x2710 = 10000.
uint32_t Read16(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8;
}
// Two little-endian halves, low half first, as in the RIFF header fields.
uint32_t Read32(const std::vector<uint8_t>& b, size_t at) {
    return Read16(b, at) | Read16(b, at + 2) << 16;
}

class SoundOutput : public ::testing::Test {
  protected:
    void SetUp() override {
        // A value inherited from the environment would force headless and break the tests that
        // expect SDL.
        unsetenv("KORVANE_HEADLESS");
        // Mixing advances only when the test moves the clock, so frame counts are exact.
        UseVirtualClock(5000);
        // The process id keeps concurrent test processes from sharing one file.
        wavPath_ = std::filesystem::temp_directory_path() /
                   ("korvane-sound-" + std::to_string(::getpid()) + ".wav");
    }
    void TearDown() override {
        // Stopping first closes every channel and finishes the WAV before the file is removed.
        SoundOutputStop();
        UseRealClock();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("KORVANE_HEADLESS");
        std::filesystem::remove(wavPath_);
    }
    static SoundOutputOptions Headless() {
        SoundOutputOptions options;
        options.forceHeadless = true;
        return options;
    }
    std::vector<uint8_t> WavBytes() const {
        std::ifstream in(wavPath_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::filesystem::path wavPath_;
};

TEST_F(SoundOutput, WaveBuffersAreDoneInOrderWhenTheirBytesHaveBeenMixed) {
    // At the output's rate one byte of 8-bit mono is one output frame: A ends at frame
    // 441 (10 ms), B at 1323 (30 ms), C at 1764 (40 ms).
    Buffer a(std::vector<uint8_t>(441, 0x90)), b(std::vector<uint8_t>(882, 0x70)),
        c(std::vector<uint8_t>(441, 0x90));
    ASSERT_EQ(SoundOutputStart(Headless()), SoundOutputKind::Headless);
    const int channel = WaveOpen({kRate, 1, 8});
    ASSERT_NE(channel, 0);
    // Queued in order a, b, c on one channel; they must finish in that order.
    for (Buffer* buffer : {&a, &b, &c}) ASSERT_TRUE(WaveWrite(channel, &buffer->wave));
    struct Step {
        uint32_t ms;
        bool a, b, c;
    };
    // Elapsed after each step: 0, 9, 10, 29, 30, 39, 40 ms. A (441 frames) is done at 10 ms, B
    // (441 + 882 = 1323) at 30 ms and C (1764) at 40 ms, never one millisecond early.
    const Step steps[] = {{0, false, false, false}, {9, false, false, false},
                          {1, true, false, false},  {19, true, false, false},
                          {1, true, true, false},   {9, true, true, false},
                          {1, true, true, true}};
    uint32_t elapsed = 0;
    for (const Step& step : steps) {
        // The 9 ms steps use Sleep so that both ways of moving virtual time are shown to drive the
        // mixer.
        step.ms == 9 ? Sleep(step.ms) : AdvanceClock(step.ms); // both move the clock
        elapsed += step.ms;
        SCOPED_TRACE(elapsed);
        // E.g. at 30 ms, 30 * 44100 / 1000 = 1323 frames.
        EXPECT_EQ(SoundOutputFramesMixed(), uint64_t(elapsed) * kRate / 1000);
        EXPECT_EQ(a.wave.done.load(), step.a);
        EXPECT_EQ(b.wave.done.load(), step.b);
        EXPECT_EQ(c.wave.done.load(), step.c);
    }
}

TEST_F(SoundOutput, LoopCursorMovesAtTheChannelsByteRateAndWraps) {
    struct Case {
        PcmFormat format;
        uint32_t tolerance; // bytes
    };
    // The cursor is the position heard: a converted rate lags the bytes taken by the
    // converter's window of 512 frames at most; over a second the pace is the channel's own.
    const Case cases[] = {
        {{kRate, 1, 8}, 0}, {{kRate, 2, 16}, 0}, {{22050, 2, 16}, 512 * 4}, {{11025, 1, 8}, 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.rate);
        ASSERT_EQ(SoundOutputStart(Headless()), SoundOutputKind::Headless);
        // E.g. 22050 Hz stereo 16-bit: 22050 * 2 * 16 / 8 = 88200 bytes a second.
        const uint32_t bytesPerSecond = c.format.rate * c.format.channels * c.format.bits / 8;
        // Three quarters of a second, so a 100 ms step never moves a whole buffer and the cursor
        // wraps once or more within each second.
        const uint32_t size = bytesPerSecond * 3 / 4; // wraps within each second
        const int loop = LoopOpen(c.format, size);
        ASSERT_NE(loop, 0);
        LoopPlay(loop);
        uint64_t read = 0;
        uint32_t cursor = 0;
        uint64_t readAfterOneSecond = 0;
        for (int step = 1; step <= 20; ++step) {
            AdvanceClock(100);
            const uint32_t now = LoopPlayCursor(loop);
            ASSERT_LT(now, size);
            // Forward distance across a wrap: with size 100, cursor 90 and now 10, (10 + 100 - 90)
            // % 100 = 20.
            read += (now + size - cursor) % size; // less than the buffer per step
            cursor = now;
            // The first ten 100 ms steps make the first second; the next ten are measured
            // separately.
            if (step == 10) readAfterOneSecond = read;
        }
        // Only rates that need no conversion are exact from the very start.
        if (c.tolerance == 0) {
            EXPECT_EQ(readAfterOneSecond, bytesPerSecond);
        }
        // The second second must match the channel's byte rate within the converter's window.
        EXPECT_NEAR(double(read - readAfterOneSecond), bytesPerSecond, c.tolerance);
        // Stopped: what the converter still held plays out, then the cursor stays.
        LoopStop(loop);
        AdvanceClock(500);
        const uint32_t stopped = LoopPlayCursor(loop);
        // After LoopStop the cursor may still move by what the converter held, at most two
        // windows.
        EXPECT_LE((stopped + size - cursor) % size, 2 * c.tolerance); // two windows at most
        AdvanceClock(500);
        // Once drained, further time leaves the cursor where it was.
        EXPECT_EQ(LoopPlayCursor(loop), stopped);
        SoundOutputStop();
    }
}

TEST_F(SoundOutput, ElevenKilohertzMonoForOneVirtualSecondIsOneSecondOfOutput) {
    Buffer second(std::vector<uint8_t>(11025, 0xC0));
    SoundOutputOptions options = Headless();
    options.wavPath = wavPath_;
    ASSERT_EQ(SoundOutputStart(options), SoundOutputKind::Headless);
    ASSERT_TRUE(WaveWrite(WaveOpen({11025, 1, 8}), &second.wave));
    // 100 sleeps of 10 ms make one virtual second, so 44100 output frames are mixed.
    for (int i = 0; i < 100; ++i) Sleep(10);
    EXPECT_EQ(SoundOutputFramesMixed(), kRate);
    EXPECT_TRUE(second.wave.done);
    AdvanceClock(1000); // the converter's held-back end
    SoundOutputStop();

    const auto wav = WavBytes();
    // 44-byte header plus two seconds of 16-bit stereo: the mixed second and the extra
    // AdvanceClock(1000) before stopping.
    ASSERT_EQ(wav.size(), 44 + 2 * kRate * 4);
    int loud = 0;
    // Frames are 4 bytes; the left sample, read as signed, counts the frame as loud when at least
    // 8192.
    for (size_t at = 44; at < wav.size(); at += 4) loud += int16_t(Read16(wav, at)) >= 8192;
    // The 11025-byte buffer converted to 44100 Hz must give one second of loud frames, within 3.
    EXPECT_NEAR(loud, int(kRate), 3);
}

TEST_F(SoundOutput, WavFileHoldsExactlyWhatWasPlayedSilenceIncluded) {
    std::vector<uint8_t> pattern(300 * 4);
    for (size_t i = 0; i < 300; ++i) {
        // Left i * 100 and right -i differ in every frame, so a shifted, swapped or dropped frame
        // changes the file.
        const int16_t left = int16_t(i * 100), right = int16_t(-int(i));
        std::memcpy(&pattern[4 * i], &left, 2);
        std::memcpy(&pattern[4 * i + 2], &right, 2);
    }
    Buffer buffer(pattern);
    SoundOutputOptions options = Headless();
    options.wavPath = wavPath_;
    ASSERT_EQ(SoundOutputStart(options), SoundOutputKind::Headless);
    const int channel = WaveOpen({kRate, 2, 16}); // passes unchanged
    // 3 ms at 44100 Hz is 132.3 frames, written as 132 frames of zeros before the buffer arrives.
    AdvanceClock(3);                              // 132 frames of silence
    ASSERT_TRUE(WaveWrite(channel, &buffer.wave));
    // The 300 pattern frames, then 141 frames of silence.
    AdvanceClock(10); // 441 frames: the pattern, then silence
    SoundOutputStop();

    const auto wav = WavBytes();
    const uint32_t frames = 132 + 441;
    ASSERT_EQ(wav.size(), 44 + frames * 4);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // RIFF size counts the rest of the header (36 bytes) plus the data.
    EXPECT_EQ(Read32(wav, 4), 36 + frames * 4);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(Read32(wav, 16), 16u);
    EXPECT_EQ(Read16(wav, 20), 1u); // PCM
    EXPECT_EQ(Read16(wav, 22), 2u);
    EXPECT_EQ(Read32(wav, 24), kRate);
    // Byte rate 44100 * 4; block align below is 4 bytes a frame.
    EXPECT_EQ(Read32(wav, 28), kRate * 4);
    EXPECT_EQ(Read16(wav, 32), 4u);
    EXPECT_EQ(Read16(wav, 34), 16u);
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    EXPECT_EQ(Read32(wav, 40), frames * 4);
    // Zeros for silence, with the pattern placed after the first 132 frames.
    std::vector<uint8_t> expected(frames * 4, 0);
    std::copy(pattern.begin(), pattern.end(), expected.begin() + 132 * 4);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), wav.begin() + 44));
}

TEST_F(SoundOutput, StalledDeviceTakesDataButNeverPlaysIt) {
    Buffer probe(std::vector<uint8_t>(4, 0x80));
    SoundOutputOptions options = Headless();
    options.stalled = true;
    ASSERT_EQ(SoundOutputStart(options), SoundOutputKind::Headless);
    const int channel = WaveOpen({22050, 1, 8});
    const int loop = LoopOpen({22050, 1, 8}, 4096);
    ASSERT_NE(channel, 0);
    ASSERT_NE(loop, 0);
    ASSERT_TRUE(WaveWrite(channel, &probe.wave));
    LoopPlay(loop);
    const uint32_t start = Milliseconds();
    while (!probe.wave.done && Milliseconds() - start < 2000) Sleep(1);
    EXPECT_FALSE(probe.wave.done);
    EXPECT_EQ(LoopPlayCursor(loop), 0u);
    EXPECT_EQ(SoundOutputFramesMixed(), 0u);
    WaveClose(channel); // closing gives the buffer back
    EXPECT_TRUE(probe.wave.done);
}

TEST_F(SoundOutput, RunsOncePerStartAndStopClosesEveryChannel) {
    // 100000 bytes at 22050 Hz far outlast the 10 ms played, so the buffer is still queued at
    // stop.
    Buffer waiting(std::vector<uint8_t>(100000, 0x90));
    EXPECT_EQ(WaveOpen({22050, 1, 8}), 0); // nothing running
    ASSERT_EQ(SoundOutputStart(Headless()), SoundOutputKind::Headless);
    EXPECT_EQ(SoundOutputStart({}), SoundOutputKind::Headless); // already running
    EXPECT_EQ(SoundOutputKindRunning(), SoundOutputKind::Headless);
    const int channel = WaveOpen({22050, 1, 8});
    ASSERT_TRUE(WaveWrite(channel, &waiting.wave));
    AdvanceClock(10);
    SoundOutputStop();
    EXPECT_EQ(SoundOutputKindRunning(), SoundOutputKind::None);
    // Stopping marks the pending buffer done, and the closed channel refuses further writes.
    EXPECT_TRUE(waiting.wave.done);
    EXPECT_FALSE(WaveWrite(channel, &waiting.wave));
    AdvanceClock(10); // no listener left behind

    ASSERT_EQ(SoundOutputStart(Headless()), SoundOutputKind::Headless);
    EXPECT_EQ(SoundOutputFramesMixed(), 0u);
    // A restart starts counting frames from zero again.
    EXPECT_NE(WaveOpen({22050, 1, 8}), channel); // a stale number finds nothing
}

TEST_F(SoundOutput, RefusesAnAbsurdRateOrAWavFileItCannotWrite) {
    SoundOutputOptions options = Headless();
    // Zero, below 1000 and 2^24 - 1 are all refused.
    for (uint32_t rate : {0u, 999u, (1u << 24) - 1}) {
        options.rate = rate;
        EXPECT_EQ(SoundOutputStart(options), SoundOutputKind::None) << rate;
    }
    options.rate = kRate;
    options.wavPath = "/nonexistent-folder/out.wav";
    // An unwritable WAV path makes the start fail, and nothing is left running.
    EXPECT_EQ(SoundOutputStart(options), SoundOutputKind::None);
    EXPECT_EQ(SoundOutputKindRunning(), SoundOutputKind::None);
}

TEST_F(SoundOutput, TheEnvironmentForcesHeadless) {
    // The dummy driver lets the "0" case open an SDL device without hardware; "1" forces headless
    // regardless.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    struct Case {
        const char* value;
        SoundOutputKind kind;
    };
    for (const Case& c : {Case{"1", SoundOutputKind::Headless}, Case{"0", SoundOutputKind::Sdl}}) {
        setenv("KORVANE_HEADLESS", c.value, 1);
        EXPECT_EQ(SoundOutputStart({}), c.kind) << c.value;
        SoundOutputStop();
    }
}

TEST_F(SoundOutput, WithoutAnSdlDeviceFallsBackToHeadlessWithOneLine) {
    // An unknown driver makes the SDL start fail, and the output falls back to headless.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    const SoundOutputKind kind = SoundOutputStart({});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(kind, SoundOutputKind::Headless);
    EXPECT_NE(said.find("headless"), std::string::npos) << said;
    // Exactly one line on stderr, mentioning headless.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// The real SDL device code under SDL's dummy driver, which plays at real speed: the only
// test here that waits for real time.
TEST_F(SoundOutput, SdlDummyDriverPlaysBuffersAndLoops) {
    // The dummy driver consumes audio in real time, so virtual time would never drain it.
    UseRealClock();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // 2205 frames of 4 bytes: a tenth of a second at 22050 Hz stereo 16-bit.
    Buffer tenth(std::vector<uint8_t>(2205 * 4, 0x10));
    ASSERT_EQ(SoundOutputStart({}), SoundOutputKind::Sdl);
    const int channel = WaveOpen({22050, 2, 16});
    const int loop = LoopOpen({11025, 1, 8}, 11025);
    ASSERT_NE(channel, 0);
    ASSERT_NE(loop, 0);
    LoopPlay(loop);
    ASSERT_TRUE(WaveWrite(channel, &tenth.wave));
    // The 20-second deadline bounds the wait if the device never plays.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits until the buffer is done and the loop cursor has left zero.
    while ((!tenth.wave.done || LoopPlayCursor(loop) == 0) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(tenth.wave.done);
    EXPECT_NE(LoopPlayCursor(loop), 0u);
    EXPECT_GT(SoundOutputFramesMixed(), 0u);
}

} // namespace
} // namespace korva::platform
