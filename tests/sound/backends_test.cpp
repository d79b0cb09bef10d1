// The two playing back ends on the headless output, driven by the virtual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/clock.h"
#include "platform/sound_output.h"
#include "sound/directsound.h"
#include "sound/korva_sound.h"
#include "sound/waveout.h"
#include "tests/support/clip.h"
#include "tools/writer/audio_writer.h"

namespace korva::test {
namespace {

// A track record with its own ring, as the decoder would make it.
struct RingTrack {
    // t's ring pointers point into this vector's data, so it must not be resized while a back end
    // uses t.
    std::vector<uint8_t> ring;
    KorvaTrack t{};

    // Starts with an empty ring, with read and write both at its start. BytesPerSecond comes from
    // the format: 44100 Hz 16-bit stereo gives 44100 × 2 × 2 = 176400.
    RingTrack(uint32_t rate, bool wide, bool stereo, uint32_t ringSize = 65536) : ring(ringSize) {
        t.RingStart = t.ReadPtr = t.WritePtr = ring.data();
        t.RingEnd = ring.data() + ring.size();
        t.RingSize = ringSize;
        t.SampleRate = rate;
        t.Is16Bit = wide;
        t.IsStereo = stereo;
        t.BytesPerSecond = rate * (wide ? 2 : 1) * (stereo ? 2 : 1);
    }
    // Writes n copies of value at WritePtr, wrapping to RingStart at RingEnd. Only after that does
    // it raise Queued by n atomically, so a back end that reads the count finds the bytes already
    // stored.
    void Queue(uint32_t n, uint8_t value = 0x40) {
        for (uint32_t i = 0; i < n; ++i) {
            *t.WritePtr++ = value;
            if (t.WritePtr == t.RingEnd) t.WritePtr = t.RingStart;
        }
        std::atomic_ref<uint32_t>(t.Queued).fetch_add(n);
    }
};

class BackEnd : public ::testing::Test {
  protected:
    // Any earlier output is stopped before the virtual clock takes over. The output is forced
    // headless, optionally stalled, and must come up headless. No back end is left installed, and
    // with the service thread off the tests below call Service themselves.
    void Start(bool stalled = false) {
        platform::SoundOutputStop();
        platform::UseVirtualClock(5000);
        platform::SoundOutputOptions o;
        o.forceHeadless = true;
        o.stalled = stalled;
        ASSERT_EQ(platform::SoundOutputStart(o), platform::SoundOutputKind::Headless);
        sound::UninstallForTests();
        sound::SetServiceThread(false);
    }
    // Restores the real clock and leaves no back end installed, so nothing carries over to the
    // next test.
    void TearDown() override {
        platform::SoundOutputStop();
        platform::UseRealClock();
        sound::UninstallForTests();
    }
};

TEST_F(BackEnd, WaveOutBuffersAreAQuarterSecond) {
    Start();
    const auto* w = sound::WaveOutBackEnd();
    RingTrack mono(22050, false, false);
    ASSERT_TRUE(w->OpenTrack(&mono.t, 0));
    // A quarter second is 5512 bytes at 22050 Hz 8-bit mono and 44100 bytes at 44100 Hz 16-bit
    // stereo. The expected sizes 8192 and 45056 are the next multiples of 4096 above them.
    EXPECT_EQ(mono.t.OutputBufferSize, 8192u);
    w->CloseTrack(&mono.t);
    RingTrack stereo(44100, true, true);
    ASSERT_TRUE(w->OpenTrack(&stereo.t, 0));
    EXPECT_EQ(stereo.t.OutputBufferSize, 45056u);
    w->CloseTrack(&stereo.t);
}

TEST_F(BackEnd, WaveOutRefusesADeviceThatDoesNotPlayItsProbeWithinASecond) {
    Start(/*stalled=*/true);
    RingTrack t(11025, false, false);
    // On the virtual clock the wait inside OpenTrack is measured exactly. The refusal must come at
    // or after the one-second limit and less than 10 ms past it.
    const uint32_t start = platform::Milliseconds();
    EXPECT_FALSE(sound::WaveOutBackEnd()->OpenTrack(&t.t, 0));
    const uint32_t waited = platform::Milliseconds() - start;
    EXPECT_GE(waited, 1000u);
    EXPECT_LT(waited, 1010u);
    // A refused open leaves no device handle behind.
    EXPECT_EQ(t.t.WaveOutHandle, 0);
}

TEST_F(BackEnd, WaveOutPlayedPositionIsInterpolatedAndNeverPassesTheGroup) {
    Start();
    const auto* w = sound::WaveOutBackEnd();
    RingTrack t(8000, false, false);
    ASSERT_TRUE(w->OpenTrack(&t.t, 0));
    EXPECT_EQ(w->PlayedBytes(&t.t), 0u) << "nothing written yet";
    t.Queue(3);
    w->Service();
    EXPECT_EQ(t.t.Queued, 3u) << "fewer than 4 bytes wait";
    EXPECT_EQ(w->PlayedBytes(&t.t), 0u);
    t.Queue(1997);
    w->Service(); // one buffer of 2000 bytes: a group of 250 ms
    EXPECT_EQ(t.t.Queued, 0u);
    uint32_t last = 0;
    // At 8000 bytes a second the position should grow by 8 bytes a millisecond, about 200 each 25
    // ms step. It stops at the 2000 bytes sent, reached at 250 ms, and each step also checks that
    // it never goes back.
    for (int ms = 0; ms < 400; ms += 25) {
        const uint32_t played = w->PlayedBytes(&t.t);
        EXPECT_GE(played, last);
        EXPECT_LE(played, 2000u);
        EXPECT_NEAR(double(played), std::min(2000.0, ms * 8.0), 8.0) << ms;
        last = played;
        platform::Sleep(25);
    }
    EXPECT_EQ(w->PlayedBytes(&t.t), 2000u);
    w->Service();
    EXPECT_EQ(t.t.RanDry, 1u) << "both buffers done and nothing queued";
    w->CloseTrack(&t.t);
}

TEST_F(BackEnd, DirectSoundBufferIsHalfASecond) {
    Start();
    const auto* d = sound::DirectSoundBackEnd();
    RingTrack t(44100, true, true, 200704);
    // Half a second at 176400 bytes a second is 88200 bytes; 90112 is 22 × 4096, the next multiple
    // of 4096.
    ASSERT_TRUE(d->OpenTrack(&t.t, 0x40 | 0x20));
    EXPECT_EQ(t.t.OutputBufferSize, 90112u);
    EXPECT_EQ(t.t.BufferFlags, 0x18000u | 0x80 | 0x40);
    // A freshly opened buffer is not playing until data is sent.
    EXPECT_EQ(t.t.Stopped, 1u);
    d->CloseTrack(&t.t);
}

TEST_F(BackEnd, DirectSoundClosesDataWithSilenceThenStopsAndRewinds) {
    Start();
    const auto* d = sound::DirectSoundBackEnd();
    RingTrack t(8000, false, false);
    ASSERT_TRUE(d->OpenTrack(&t.t, 0));
    const uint32_t size = t.t.OutputBufferSize; // 4096: half a second is 4000 bytes
    ASSERT_EQ(size, 4096u);
    // 3000 bytes fit in the 4096-byte buffer, so one Service sends them all and starts playback.
    t.Queue(3000);
    d->Service();
    EXPECT_EQ(t.t.Stopped, 0u);
    EXPECT_EQ(t.t.BytesSent, 3000u);
    EXPECT_EQ(t.t.WriteOffset, 3000u);
    // Play until more than a quarter but less than four fifths is free: nothing is written.
    uint32_t played = 0;
    // Waits for more than 2867 free bytes (7/10 of 4096), between the quarter and four fifths
    // named above. The ASSERT ends the loop if that takes 2000 ms, while 3000 bytes play in 375
    // ms.
    while (t.t.Free <= size * 7 / 10) {
        platform::Sleep(11);
        played += 11;
        d->Service();
        ASSERT_LT(played, 2000u);
    }
    EXPECT_EQ(t.t.DataEnd, -1);
    EXPECT_EQ(t.t.BytesSent, 3000u);
    // Past four fifths free: a quarter buffer of silence closes the data, once.
    while (t.t.DataEnd == -1) {
        platform::Sleep(11);
        d->Service();
        ASSERT_EQ(t.t.Stopped, 0u);
    }
    EXPECT_EQ(t.t.DataEnd, 3000);
    // The silence starts where the data ends, at 3000, and is a quarter buffer long: (3000 + 1024)
    // % 4096 = 4024.
    EXPECT_EQ(t.t.SilenceEnd, (3000u + size / 4) % size);
    EXPECT_EQ(t.t.RanDry, 1u);
    const uint32_t sent = t.t.BytesSent;
    // Playback runs into the silence: the buffer stops and goes back to its start.
    uint32_t waited = 0;
    while (!t.t.Stopped) {
        platform::Sleep(11);
        d->Service();
        ASSERT_LT(waited += 11, 2000u);
    }
    // Silence is not counted in BytesSent, so the count stays as it was when the data ended.
    EXPECT_EQ(t.t.BytesSent, sent);
    EXPECT_EQ(platform::LoopPlayCursor(t.t.SoundBuffer), 0u);
    // New data plays again from offset 0.
    t.Queue(1000);
    platform::Sleep(11);
    d->Service();
    EXPECT_EQ(t.t.Stopped, 0u);
    EXPECT_EQ(t.t.WriteOffset, 1000u);
    d->CloseTrack(&t.t);
}

TEST_F(BackEnd, DirectSoundServiceRunsAtMostEveryTenMilliseconds) {
    Start();
    const auto* d = sound::DirectSoundBackEnd();
    RingTrack t(8000, false, false);
    ASSERT_TRUE(d->OpenTrack(&t.t, 0));
    // The 20 ms sleep makes this Service a run of its own, so the next call falls within 10 ms of
    // it.
    platform::Sleep(20);
    d->Service();
    t.Queue(1000);
    d->Service(); // within 10 ms of the last run: nothing happens
    EXPECT_EQ(t.t.Queued, 1000u);
    // Another 10 ms reaches the limit, so this call runs and sends the 1000 bytes.
    platform::Sleep(10);
    d->Service();
    EXPECT_EQ(t.t.Queued, 0u);
    d->CloseTrack(&t.t);
}

TEST_F(BackEnd, DirectSoundPlayedPositionNeverDecreases) {
    Start();
    const auto* d = sound::DirectSoundBackEnd();
    RingTrack t(8000, false, false);
    ASSERT_TRUE(d->OpenTrack(&t.t, 0));
    uint32_t last = 0;
    for (int step = 0; step < 200; ++step) {
        // Every tenth step adds 700 bytes while fewer than 2000 wait, and 1 ms and 7 ms sleeps
        // alternate unevenly. The position is read at irregular times and must never fall or pass
        // what was sent.
        if (step % 10 == 0 && t.t.Queued < 2000) t.Queue(700);
        platform::Sleep(step % 3 == 0 ? 1 : 7);
        const uint32_t played = d->PlayedBytes(&t.t);
        EXPECT_GE(played, last) << step;
        EXPECT_LE(played, t.t.BytesSent);
        last = played;
    }
    EXPECT_GT(last, 0u);
    d->CloseTrack(&t.t);
}

TEST_F(BackEnd, DirectSoundCannotBeChosenOnceTracksPlayOnWaveOut) {
    Start();
    sound::Install(sound::WaveOutBackEnd());
    // With waveOut installed the switch is refused (0) and waveOut stays active. With no back end
    // installed it succeeds (1) and DirectSound becomes active.
    EXPECT_EQ(KorvaSoundUseDirectSound(nullptr), 0u);
    EXPECT_EQ(sound::Active(), sound::WaveOutBackEnd());
    sound::UninstallForTests();
    EXPECT_EQ(KorvaSoundUseDirectSound(nullptr), 1u);
    EXPECT_EQ(sound::Active(), sound::DirectSoundBackEnd());
}

// A whole video with sound played on each back end in virtual time: every frame shown
// on time and no sound skipped. The sound leads the picture by a quarter second, as
// encoders interleave it, so that the looping buffer never has to run empty.
TEST_F(BackEnd, VideoPlaysInTimeWithItsSound) {
    for (bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "DirectSound" : "waveOut");
        Start();
        // The DirectSound pass switches before the clip opens its track, while no back end is
        // installed, the only time the switch succeeds.
        if (direct) KorvaSoundUseDirectSound(nullptr);
        std::vector<std::vector<writer::Run>> runs(60, RunsOf(writer::Solid, 1, 1));
        writer::Video v = VideoOf(4, 4, runs);
        v.frameTiming = 67;
        v.audioFormat[0] = writer::kAudioExists | 11025;
        uint64_t sample = 0;
        for (uint32_t f = 0; f < 60; ++f) {
            std::vector<uint8_t> chunk;
            // Each frame's chunk ends a quarter second of samples past the frames so far. Frame 0
            // ends at 2756 + 738 = 3494 samples, and each later frame adds about 738 (11025 × 67 /
            // 1000). Each byte is its sample index cut to 8 bits.
            for (const uint64_t end = 11025 / 4 + (f + 1) * 11025ull * 67 / 1000; sample < end;
                 ++sample)
                chunk.push_back(uint8_t(sample));
            v.frames[f].audio[0] = chunk;
        }
        Clip c(v, KORVA_OPEN_TRACK0);
        ASSERT_TRUE(c.k->Flags & KORVA_OPEN_TRACK0);
        c.Output();
        for (uint32_t f = 0; f < 60; ++f) {
            // 0 means the frame came on time; a late frame reports 1.
            EXPECT_EQ(KorvaDecodeFrame(c.k), 0u) << "frame " << f << " late";
            if (f + 1 == 60) break;
            // Advances, then waits in 1 ms steps of virtual time until the sound reaches the next
            // frame.
            KorvaAdvanceFrame(c.k);
            while (KorvaMustWait(c.k)) platform::Sleep(1);
        }
        KorvaSummary s{};
        KorvaGetSummary(c.k, &s);
        EXPECT_EQ(s.FramesSkipped, 0u);
        EXPECT_EQ(s.SoundSkips, 0u);
        // 59 frame steps of 67 ms come to 3953 ms; the total may be off by up to one frame.
        EXPECT_NEAR(double(s.TotalTime), 59 * 67.0, 67.0);
    }
}

} // namespace
} // namespace korva::test
