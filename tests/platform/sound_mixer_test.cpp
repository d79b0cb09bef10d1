#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/sound_mixer.h"

namespace korva::platform {
namespace {

constexpr uint32_t kRate = 44100;

// Bytes handed to a wave channel; WaveBuffer holds an atomic, so these stay put.
struct Buffer {
    explicit Buffer(std::vector<uint8_t> contents) : bytes(std::move(contents)) {
        wave.data = bytes.data();
        wave.length = uint32_t(bytes.size());
    }
    std::vector<uint8_t> bytes;
    WaveBuffer wave;
};

uint32_t FrameBytes(const PcmFormat& f) {
    return f.channels * f.bits / 8u;
}

// `frames` frames of one level: 8-bit unsigned or 16-bit signed, every channel alike.
std::vector<uint8_t> Level(const PcmFormat& f, uint32_t frames, int16_t level) {
    std::vector<uint8_t> bytes(size_t(frames) * FrameBytes(f));
    for (size_t i = 0; i < bytes.size(); i += f.bits / 8) {
        if (f.bits == 8) {
            bytes[i] = uint8_t(0x80 + (level >> 8));
        } else {
            bytes[i] = uint8_t(level);
            bytes[i + 1] = uint8_t(uint16_t(level) >> 8);
        }
    }
    return bytes;
}

std::vector<uint8_t> Frames16(std::initializer_list<int16_t> samples) {
    std::vector<uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), std::data(samples), bytes.size());
    return bytes;
}

std::vector<int16_t> Mix(SoundMixer& mixer, uint32_t frames) {
    std::vector<int16_t> out(2 * size_t(frames), 0x5555);
    mixer.Mix(out.data(), frames);
    return out;
}

std::vector<int16_t> MixInSteps(SoundMixer& mixer, uint32_t frames, uint32_t step) {
    std::vector<int16_t> out(2 * size_t(frames));
    for (uint32_t at = 0; at < frames; at += step)
        mixer.Mix(out.data() + 2 * at, std::min(step, frames - at));
    return out;
}

const PcmFormat kFormats[] = {
    {11025, 1, 8},  {22050, 2, 8},  {44100, 1, 8},  {8000, 1, 8},
    {22050, 1, 16}, {44100, 2, 16}, {48000, 2, 16}, {32000, 1, 16},
};

TEST(SoundMixer, SilenceOfEveryFormatMixesToZeroAndALevelKeepsItsSign) {
    for (const PcmFormat& f : kFormats) {
        SCOPED_TRACE(testing::Message()
                     << f.rate << " Hz " << int(f.channels) << " ch " << int(f.bits) << " bit");
        for (int16_t level : {int16_t(0), int16_t(16384), int16_t(-16384)}) {
            Buffer buffer(Level(f, f.rate / 4, level)); // a quarter second
            SoundMixer mixer(kRate);
            const int channel = mixer.OpenWave(f);
            ASSERT_NE(channel, 0);
            ASSERT_TRUE(mixer.WriteWave(channel, &buffer.wave));
            const auto out = MixInSteps(mixer, kRate / 2, 512);
            if (level == 0) {
                for (int16_t sample : out) ASSERT_EQ(sample, 0);
            } else {
                const size_t middle = 2 * (kRate / 8); // well inside the quarter second
                EXPECT_NEAR(out[middle], level, 200);
                EXPECT_NEAR(out[middle + 1], level, 200);
                EXPECT_EQ(out[2 * (kRate / 2 - 1)], 0); // over after its quarter second
            }
        }
    }
}

TEST(SoundMixer, OneSecondOfInputAtAnyRateMakesOneSecondOfOutput) {
    struct Case {
        PcmFormat format;
        int tolerance; // frames
    };
    // Rates that divide the output rate come out to the frame, but for edge ringing; for
    // uneven ratios the converter drops a fraction of a frame per window (about 0.13%).
    const Case cases[] = {
        {{11025, 1, 8}, 3}, {{22050, 2, 16}, 3},  {{44100, 1, 8}, 0},
        {{8000, 1, 8}, 16}, {{48000, 2, 16}, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.rate);
        Buffer buffer(Level(c.format, c.format.rate, 16384));
        SoundMixer mixer(kRate);
        const int channel = mixer.OpenWave(c.format);
        ASSERT_TRUE(mixer.WriteWave(channel, &buffer.wave));
        const auto out = MixInSteps(mixer, 2 * kRate, 441);
        EXPECT_TRUE(buffer.wave.done);
        int loud = 0;
        for (size_t i = 0; i < out.size(); i += 2) loud += out[i] >= 8192;
        EXPECT_NEAR(loud, int(kRate), c.tolerance);
        EXPECT_EQ(mixer.FramesMixed(), 2 * kRate);
    }
}

TEST(SoundMixer, ChannelsAddAndClipAtTheInt16Range) {
    struct Case {
        int16_t a, b, sum;
    };
    const Case cases[] = {{30000, -10000, 20000}, {30000, 30000, 32767}, {-30000, -30000, -32768}};
    for (const Case& c : cases) {
        Buffer a(Frames16({c.a, c.b, c.a, c.b})), b(Frames16({c.b, c.a, c.b, c.a}));
        SoundMixer mixer(kRate);
        const PcmFormat f{kRate, 2, 16}; // the output's own format passes unchanged
        ASSERT_TRUE(mixer.WriteWave(mixer.OpenWave(f), &a.wave));
        ASSERT_TRUE(mixer.WriteWave(mixer.OpenWave(f), &b.wave));
        EXPECT_EQ(Mix(mixer, 3), (std::vector<int16_t>{c.sum, c.sum, c.sum, c.sum, 0, 0}));
    }
}

TEST(SoundMixer, AFrameCutBetweenTwoBuffersPlaysWhole) {
    const auto bytes = Frames16({100, -100, 200, -200});
    Buffer first(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6));
    Buffer second(std::vector<uint8_t>(bytes.begin() + 6, bytes.end()));
    SoundMixer mixer(kRate);
    const int channel = mixer.OpenWave({kRate, 2, 16});
    ASSERT_TRUE(mixer.WriteWave(channel, &first.wave));
    ASSERT_TRUE(mixer.WriteWave(channel, &second.wave));
    EXPECT_EQ(Mix(mixer, 3), (std::vector<int16_t>{100, -100, 200, -200, 0, 0}));
    EXPECT_TRUE(first.wave.done);
    EXPECT_TRUE(second.wave.done);
}

TEST(SoundMixer, ResetAndCloseDropQueuedBuffersAsDone) {
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "reset");
        Buffer a(Level({22050, 1, 8}, 2205, 16384)), b(Level({22050, 1, 8}, 2205, 16384));
        SoundMixer mixer(kRate);
        const int channel = mixer.OpenWave({22050, 1, 8});
        ASSERT_TRUE(mixer.WriteWave(channel, &a.wave));
        ASSERT_TRUE(mixer.WriteWave(channel, &b.wave));
        Mix(mixer, 100);
        EXPECT_FALSE(a.wave.done);
        close ? mixer.Close(channel) : mixer.ResetWave(channel);
        EXPECT_TRUE(a.wave.done);
        EXPECT_TRUE(b.wave.done);
        // Nothing of the dropped sound is left in the conversion.
        for (int16_t sample : Mix(mixer, 4410)) ASSERT_EQ(sample, 0);
        EXPECT_EQ(mixer.WriteWave(channel, &a.wave), !close);
    }
}

TEST(SoundMixer, LoopReadsFromItsCursorWrappingAndHoldsStillWhenStopped) {
    SoundMixer mixer(kRate);
    const int loop = mixer.OpenLoop({kRate, 2, 16}, 12); // three frames
    ASSERT_NE(loop, 0);
    EXPECT_EQ(Mix(mixer, 1), (std::vector<int16_t>{0, 0})); // stopped at first
    // Written across the end: frame 2, then frame 0.
    const auto bytes = Frames16({2, -2, 7, -7});
    mixer.WriteLoop(loop, 8, bytes.data(), uint32_t(bytes.size()));
    mixer.PlayLoop(loop);
    EXPECT_EQ(Mix(mixer, 4), (std::vector<int16_t>{7, -7, 0, 0, 2, -2, 7, -7}));
    EXPECT_EQ(mixer.LoopCursor(loop), 4u);
    mixer.StopLoop(loop);
    EXPECT_EQ(Mix(mixer, 2), (std::vector<int16_t>{0, 0, 0, 0}));
    EXPECT_EQ(mixer.LoopCursor(loop), 4u);
    mixer.SetLoopPosition(loop, 20); // wraps to 8
    mixer.PlayLoop(loop);
    EXPECT_EQ(Mix(mixer, 1), (std::vector<int16_t>{2, -2}));
    EXPECT_EQ(mixer.LoopCursor(loop), 0u);
    // Longer than the buffer: only the last three frames stay.
    const auto longer = Frames16({1, 1, 2, 2, 3, 3, 4, 4});
    mixer.WriteLoop(loop, 0, longer.data(), uint32_t(longer.size()));
    EXPECT_EQ(Mix(mixer, 3), (std::vector<int16_t>{4, 4, 2, 2, 3, 3}));
}

TEST(SoundMixer, RefusesWhatItCannotPlay) {
    Buffer empty({}), some({1, 2, 3});
    std::vector<std::unique_ptr<Buffer>> many;
    SoundMixer mixer(kRate);
    const PcmFormat bad[] = {
        {0, 1, 8},          {999, 1, 8},    {384001, 1, 8}, {(1u << 24) - 1, 2, 16},
        {UINT32_MAX, 1, 8}, {22050, 0, 8},  {22050, 3, 8},  {22050, 255, 16},
        {22050, 1, 0},      {22050, 1, 12}, {22050, 2, 24}, {22050, 1, 32},
    };
    for (const PcmFormat& f : bad) {
        EXPECT_EQ(mixer.OpenWave(f), 0) << f.rate << " " << int(f.channels) << " " << int(f.bits);
        EXPECT_EQ(mixer.OpenLoop(f, 4096), 0);
    }
    for (uint32_t bytes : {0u, 3u, SoundMixer::kMaxLoopBytes + 1, UINT32_MAX})
        EXPECT_EQ(mixer.OpenLoop({22050, 2, 16}, bytes), 0) << bytes;
    EXPECT_FALSE(mixer.Restart(0));
    EXPECT_FALSE(mixer.Restart((1u << 24) - 1));

    const int wave = mixer.OpenWave({22050, 1, 8});
    const int loop = mixer.OpenLoop({22050, 1, 8}, 100);
    EXPECT_FALSE(mixer.WriteWave(wave, &empty.wave));
    EXPECT_FALSE(mixer.WriteWave(wave, nullptr));
    for (int id : {0, -1, loop, loop + 1000}) EXPECT_FALSE(mixer.WriteWave(id, &some.wave)) << id;
    // Loop calls on a wave channel or on no channel at all change nothing.
    for (int id : {0, wave, loop + 1000}) {
        mixer.WriteLoop(id, 5, some.bytes.data(), 3);
        mixer.PlayLoop(id);
        mixer.SetLoopPosition(id, 7);
        EXPECT_EQ(mixer.LoopCursor(id), 0u);
    }
    mixer.WriteLoop(loop, 0, nullptr, 50);
    // A full queue refuses more.
    for (size_t i = 0; i < SoundMixer::kMaxQueuedBuffers; ++i) {
        many.push_back(std::make_unique<Buffer>(std::vector<uint8_t>{0x80}));
        ASSERT_TRUE(mixer.WriteWave(wave, &many.back()->wave));
    }
    EXPECT_FALSE(mixer.WriteWave(wave, &some.wave));
}

TEST(SoundMixer, SkipsOnlyWhileNoChannelHasSoundToPlay) {
    Buffer buffer(Level({11025, 1, 8}, 100, 16384));
    SoundMixer mixer(kRate);
    const int channel = mixer.OpenWave({11025, 1, 8});
    EXPECT_TRUE(mixer.SkipIfSilent(1000));
    mixer.WriteWave(channel, &buffer.wave);
    EXPECT_FALSE(mixer.SkipIfSilent(1000));
    // The converter's held-back tail is played out before the channel falls silent.
    const auto out = Mix(mixer, 12000);
    int loud = 0;
    for (size_t i = 0; i < out.size(); i += 2) loud += out[i] >= 8192;
    EXPECT_NEAR(loud, 400, 3);
    EXPECT_TRUE(mixer.SkipIfSilent(1000));
    EXPECT_EQ(mixer.FramesMixed(), 14000u);
}

} // namespace
} // namespace korva::platform

namespace korva::platform {
namespace {

// A converter that runs dry and gets the rest of its sound later gives the samples of one
// that had it all at once: nothing is held back past the dry moment, nothing dropped or
// repeated; only the few samples between the last frame before the dry moment and the
// first after it hold the last value instead of leading to the next.
TEST(SoundMixer, SoundInPiecesWithDryMomentsMixesAsSoundWhole) {
    for (uint32_t rate : {8000u, 11025u, 22050u, 44100u, 48000u}) {
        SCOPED_TRACE(rate);
        const PcmFormat f{rate, 1, 16};
        std::vector<uint8_t> all(size_t(rate) / 5 * 2); // 200 ms of a ramp
        for (size_t i = 0; i < all.size() / 2; ++i) {
            const auto v = int16_t(i * 97 % 30000 - 15000 + 1); // never 0
            all[2 * i] = uint8_t(v);
            all[2 * i + 1] = uint8_t(uint16_t(v) >> 8);
        }
        SoundMixer whole(kRate);
        Buffer once(all);
        ASSERT_TRUE(whole.WriteWave(whole.OpenWave(f), &once.wave));
        const auto expected = MixInSteps(whole, kRate / 4, 512);

        SoundMixer pieces(kRate);
        const int channel = pieces.OpenWave(f);
        std::vector<int16_t> got;
        std::vector<std::unique_ptr<Buffer>> held;
        const size_t piece = all.size() / 4 & ~size_t(1);
        for (size_t at = 0; at < all.size(); at += piece) {
            held.push_back(std::make_unique<Buffer>(std::vector<uint8_t>(
                all.begin() + std::ptrdiff_t(at),
                all.begin() + std::ptrdiff_t(std::min(all.size(), at + piece)))));
            ASSERT_TRUE(pieces.WriteWave(channel, &held.back()->wave));
            // More than the piece holds: the channel runs dry before the next comes.
            const auto out = MixInSteps(pieces, uint32_t(kRate / 10), 512);
            for (int16_t s : out)
                if (s != 0) got.push_back(s);
        }
        std::vector<int16_t> sound;
        for (int16_t s : expected)
            if (s != 0) sound.push_back(s);
        ASSERT_EQ(got.size(), sound.size());
        size_t differ = 0;
        for (size_t i = 0; i < got.size(); ++i) differ += got[i] != sound[i];
        const size_t dryMoments = held.size() - 1;
        EXPECT_LE(differ, dryMoments * 2 * (kRate / rate + 1));
        // Each dry moment followed by more sound was a gap a listener heard.
        EXPECT_EQ(pieces.WaveUnderruns(channel), dryMoments);
        EXPECT_EQ(whole.WaveUnderruns(1), 0u);
    }
}

// With a device that keeps its own time, what is heard of a channel follows the device's
// pulls less its buffer, never past what was mixed; without one nothing is heard by it.
TEST(SoundMixer, HeardPositionFollowsTheDevicesPulls) {
    const PcmFormat f{11025, 1, 8};
    SoundMixer mixer(kRate);
    const int channel = mixer.OpenWave(f);
    Buffer sound(Level(f, 11025 / 10, 1000)); // 100 ms
    ASSERT_TRUE(mixer.WriteWave(channel, &sound.wave));
    Mix(mixer, 512);
    EXPECT_EQ(mixer.WaveHeardBytes(channel), 0u) << "no device clock";
    mixer.SetDeviceBuffer(512);
    Mix(mixer, 512);
    const uint64_t early = mixer.WaveHeardBytes(channel);
    EXPECT_LE(early, 2 * 512 / 4u) << "at most the pulls taken, less the device's buffer";
    EXPECT_EQ(mixer.HeardFrames() >= 512, true);
    for (int i = 0; i < 20; ++i) Mix(mixer, 512); // past the sound's end
    ::usleep(20000);                              // more than a pull's time
    EXPECT_EQ(mixer.WaveHeardBytes(channel), sound.bytes.size()) << "the dry channel drained";
}

} // namespace
} // namespace korva::platform
