// The decoder's side of sound: track rings, feeding, silence, pause and resume, restart,
// and frames paced or dropped against the sound clock.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "sound/korva_sound.h"
#include "tests/sound/fake_backend.h"
#include "tests/support/clip.h"
#include "tools/writer/audio_writer.h"

namespace korva::test {
namespace {

using writer::kAudio16Bit;
using writer::kAudioCompressed;
using writer::kAudioExists;
using writer::kAudioStereo;

// Each test gets a freshly reset fake device. Loop iterations inside one test share it, so its
// counters keep adding up.
class Sound : public ::testing::Test {
  protected:
    void SetUp() override { UseFakeBackEnd(); }
};

// Deterministic bytes that vary with position and seed, so a misplaced or repeated chunk shows up
// in a byte comparison.
std::vector<uint8_t> Samples(uint32_t n, uint32_t seed) {
    std::vector<uint8_t> s(n);
    for (uint32_t i = 0; i < n; ++i) s[i] = uint8_t((i * 7 + seed * 13 + (i >> 5)) & 0xFF);
    return s;
}

// A 4x4 video of `chunks.size()` frames; chunks[f][t] is track t's sound in frame f
// (empty: no chunk).
writer::Video WithSound(const std::array<uint32_t, 7>& formats,
                        const std::vector<std::array<std::vector<uint8_t>, 7>>& chunks,
                        int32_t timing = 67) {
    // Every frame gets the same solid picture runs; only the sound differs. Track slots that
    // formats does not name are zero.
    std::vector<std::vector<writer::Run>> runs(chunks.size(), RunsOf(writer::Solid, 1, 1));
    writer::Video v = VideoOf(4, 4, runs);
    v.frameTiming = timing;
    v.audioFormat = formats;
    for (size_t f = 0; f < chunks.size(); ++f)
        for (int t = 0; t < 7; ++t)
            if (!chunks[f][t].empty()) v.frames[f].audio[t] = chunks[f][t];
    return v;
}

// Null when track t was not opened.
KorvaTrack* Track(Clip& c, int t = 0) {
    return c.k->Tracks[t];
}

TEST_F(Sound, RingsHoldASecondAndTwoFrames) {
    struct Case {
        uint32_t format;
        int32_t timing;
        uint32_t bytesPerSecond, frameBytes1024, ringSize;
    } cases[] = {
        {kAudioExists | 22050, 67, 22050, 1512806, 28672},
        {kAudioExists | kAudio16Bit | kAudioStereo | 44100, 67, 176400, 12102451, 200704},
        {kAudioExists | 8000, 0, 8000, 0, 8192},
        {kAudioExists | kAudioCompressed | kAudioStereo | 11025, -6667, 22050, 1505355, 28672},
    };
    // A ring holds a second plus two frames, rounded up to 4096. At 22050 bytes a second and 67 ms
    // a frame is 1477.35 bytes (1512806 in 1024ths), and 22050 + 2955 = 25005 rounds up to 28672.
    // Timing 0 gives no frame bytes and 8000 rounds to 8192. For -6667 the expected 1505355 is
    // 22050 × 66.67 × 1024 / 1000. Compressed 8-bit stereo at 11025 still runs at 11025 × 2 =
    // 22050 bytes a second.
    for (const auto& t : cases) {
        Clip c(WithSound({t.format}, {{}}, t.timing), KORVA_OPEN_TRACK0);
        ASSERT_NE(Track(c), nullptr) << std::hex << t.format;
        EXPECT_EQ(Track(c)->BytesPerSecond, t.bytesPerSecond);
        EXPECT_EQ(Track(c)->FrameBytes1024, t.frameBytes1024);
        EXPECT_EQ(Track(c)->RingSize, t.ringSize);
        // ClockDue starts at half a second's bytes in the same 1024ths: 22050 × 512 = 22050 / 2 ×
        // 1024.
        EXPECT_EQ(Track(c)->ClockDue, t.bytesPerSecond * 512);
        EXPECT_TRUE(c.k->Flags & KORVA_OPEN_TRACK0);
        EXPECT_EQ(c.k->PrimaryTrack, 0);
    }
}

TEST_F(Sound, TracksWithoutDataOrRateOrDeviceStayClosed) {
    // None of these formats opens a track. The clip itself still opens, but with the track's open
    // flag cleared.
    for (uint32_t format : {uint32_t(22050), kAudioExists, kAudioExists | 0u}) {
        Clip c(WithSound({format}, {{}}), KORVA_OPEN_TRACK0);
        ASSERT_NE(c.k, nullptr);
        EXPECT_EQ(Track(c), nullptr);
        EXPECT_FALSE(c.k->Flags & KORVA_OPEN_TRACK0);
    }
    // A device that refuses the track: the ring and the record are given back.
    const auto v = WithSound({kAudioExists | 11025}, {{}});
    // A clip opened without any track sets the memory baseline for the refused case.
    Clip plain(v);
    Fake().refuseOpen = true;
    Clip c(v, KORVA_OPEN_TRACK0);
    ASSERT_NE(c.k, nullptr);
    EXPECT_EQ(Track(c), nullptr);
    EXPECT_EQ(c.k->PrimaryTrack, -1);
    EXPECT_LE(c.k->MemoryInUse, plain.k->MemoryInUse + 8192); // at most the shared work block
}

// Every format reaches the device byte for byte, raw or compressed.
TEST_F(Sound, EveryFormatDecodesToItsSamples) {
    for (uint32_t bits : {0u, kAudio16Bit})
        for (uint32_t stereo : {0u, kAudioStereo})
            for (uint32_t packed : {0u, kAudioCompressed}) {
                const uint32_t format = kAudioExists | bits | stereo | packed | 11025;
                SCOPED_TRACE(std::to_string(format >> 28));
                // Eight formats: 8 or 16 bits, mono or stereo, raw or compressed.
                const uint32_t frame = writer::SampleFrameBytes(format);
                std::vector<std::array<std::vector<uint8_t>, 7>> chunks(4);
                std::vector<uint8_t> all;
                // Chunk lengths grow by 37 sample frames per frame (200, 237, 274, 311), so a
                // chunk cut or repeated at a boundary changes the total.
                for (uint32_t f = 0; f < 4; ++f) {
                    chunks[f][0] = Samples(frame * (200 + 37 * f), f);
                    all.insert(all.end(), chunks[f][0].begin(), chunks[f][0].end());
                }
                Clip c(WithSound({format}, chunks), KORVA_OPEN_TRACK0);
                Fake().taken.clear(); // a new track may live where the last one did
                for (int f = 0; f < 4; ++f) {
                    KorvaDecodeFrame(c.k);
                    KorvaAdvanceFrame(c.k);
                }
                // The device drains the ring on each Service. After four frames its bytes must
                // equal every chunk joined in order.
                ASSERT_EQ(Fake().taken[Track(c)].size(), all.size());
                EXPECT_EQ(Fake().taken[Track(c)], all);
            }
}

TEST_F(Sound, ChunkWithoutSamplesIsSilenceNotStaleBytes) {
    for (uint32_t bits : {0u, kAudio16Bit}) {
        const uint32_t format = kAudioExists | kAudioCompressed | bits | 8000;
        auto v = WithSound({format}, {{Samples(400, 1)}, {Samples(400, 2)}});
        v.frames[1].audioWithoutSamples[0] = true;
        Clip c(v, KORVA_OPEN_TRACK0);
        // With draining off, the ring keeps everything written and can be read straight from
        // RingStart.
        Fake().takeOnService = false;
        KorvaDecodeFrame(c.k);
        KorvaAdvanceFrame(c.k);
        KorvaDecodeFrame(c.k);
        KorvaTrack* t = Track(c);
        EXPECT_EQ(t->Queued, 800u);
        EXPECT_EQ(t->BytesWritten, 800u);
        const std::vector<uint8_t> second(t->RingStart + 400, t->RingStart + 800);
        // The sampleless chunk still fills its 400 bytes, with silence: 0x80 for 8-bit samples, 0
        // for 16-bit.
        EXPECT_EQ(second, std::vector<uint8_t>(400, bits ? 0 : 0x80));
    }
}

TEST_F(Sound, FrameWithoutPrimaryChunkFeedsNoTrack) {
    const uint32_t mono = kAudioExists | 11025;
    std::vector<std::array<std::vector<uint8_t>, 7>> chunks(3);
    chunks[0][0] = Samples(100, 1);
    chunks[0][3] = Samples(50, 1);
    chunks[1][3] = Samples(60, 2);
    chunks[2][0] = Samples(100, 3);
    auto v = WithSound({mono, 0, 0, mono}, chunks);
    // Track 3's open flag is track 0's shifted left by 3, so tracks 0 and 3 both open.
    Clip c(v, KORVA_OPEN_TRACK0 | (KORVA_OPEN_TRACK0 << 3));
    Fake().played[Track(c)] = 1u << 30; // far ahead: every frame with sound is late
    std::vector<uint32_t> late;
    for (int f = 0; f < 3; ++f) {
        // Frames 0 and 2 carry primary sound and report late (1). Frame 1 has none: it returns 0
        // and sets NoChunk for that frame only.
        late.push_back(KorvaDecodeFrame(c.k));
        EXPECT_EQ(Track(c)->NoChunk, f == 1 ? 1u : 0u);
        KorvaAdvanceFrame(c.k);
    }
    EXPECT_EQ(late, (std::vector<uint32_t>{1, 0, 1}));
    // Track 0 takes the two 100-byte chunks of frames 0 and 2.
    EXPECT_EQ(Fake().taken[Track(c, 0)].size(), 200u);
    // Track 3 lost frame 1's chunk with the primary's, and took nothing in frame 2.
    EXPECT_EQ(Fake().taken[Track(c, 3)].size(), 50u);
}

TEST_F(Sound, ChunkLargerThanTheFreeRingIsCut) {
    std::vector<std::array<std::vector<uint8_t>, 7>> chunks(6);
    for (auto& f : chunks) f[0] = Samples(3000, 4);
    Clip c(WithSound({kAudioExists | 8000}, chunks), KORVA_OPEN_TRACK0);
    Fake().takeOnService = false;
    KorvaTrack* t = Track(c);
    // A second plus two 536-byte frames is 9072 bytes, rounded up to 12288 (3 × 4096).
    ASSERT_EQ(t->RingSize, 12288u);
    // Nothing is drained, so four 3000-byte chunks leave 288 bytes free. The fifth is cut to those
    // 288, which fills the ring and counts one overflow.
    for (int f = 0; f < 5; ++f) {
        KorvaDecodeFrame(c.k);
        KorvaAdvanceFrame(c.k);
    }
    EXPECT_EQ(t->Queued, 12288u);
    EXPECT_EQ(t->BytesWritten, 12288u);
    EXPECT_EQ(t->RingOverflows, 1u);
}

TEST_F(Sound, AbsurdUnpackedCountIsCutToTheRing) {
    const uint32_t format = kAudioExists | kAudioCompressed | 8000;
    writer::VideoLayout layout;
    auto image = writer::WriteVideo(WithSound({format}, {{Samples(500, 1)}}), &layout);
    // The sound chunk's offset comes from the layout's frame count and tree block size. The four
    // bytes after its first four are replaced with a count near 2^31.
    const size_t chunk = 104 + 5 * layout.frameSizes.size() + layout.treeBlockSize;
    const uint32_t absurd = 0x7FFFFFF0;
    std::memcpy(&image[chunk + 4], &absurd, 4);
    Clip c(image, KORVA_OPEN_TRACK0);
    Fake().takeOnService = false;
    KorvaDecodeFrame(c.k);
    // The unpacked count is held to the ring: the ring ends up exactly full and one overflow is
    // counted.
    EXPECT_EQ(Track(c)->Queued, Track(c)->RingSize);
    EXPECT_EQ(Track(c)->RingOverflows, 1u);
}

TEST_F(Sound, AfterRunningDryAChunkWorthOfSilenceLeadsIn) {
    auto v = WithSound({kAudioExists | 8000},
                       {{Samples(1000, 1)}, {Samples(400, 2)}, {Samples(400, 3)}});
    Clip c(v, KORVA_OPEN_TRACK0);
    KorvaTrack* t = Track(c);
    // ChunkMax is the track's largest chunk, here frame 0's 1000 bytes.
    ASSERT_EQ(t->ChunkMax, 1000u);
    KorvaDecodeFrame(c.k);
    KorvaAdvanceFrame(c.k);
    t->RanDry = 1; // the device used up everything
    KorvaDecodeFrame(c.k);
    KorvaAdvanceFrame(c.k);
    EXPECT_EQ(t->SilenceFills, 1u);
    // Frame 1 writes 600 bytes of silence before its 400-byte chunk, so silence plus chunk make
    // ChunkMax: 1000 + 600 + 400 = 2000.
    EXPECT_EQ(t->BytesWritten, 2000u);
    const auto& taken = Fake().taken[t];
    ASSERT_EQ(taken.size(), 2000u);
    EXPECT_EQ(std::vector<uint8_t>(taken.begin() + 1000, taken.begin() + 1600),
              std::vector<uint8_t>(600, 0x80));
    KorvaDecodeFrame(c.k); // the flag was seen: no more silence
    EXPECT_EQ(t->SilenceFills, 1u);
    // Feeding after the silence cleared RanDry, so the third frame adds none. The summary counts
    // the one dry spell as a sound skip.
    EXPECT_EQ(t->RanDry, 0u);
    KorvaSummary s{};
    KorvaGetSummary(c.k, &s);
    EXPECT_EQ(s.SoundSkips, 1u);
}

TEST_F(Sound, PauseAndResumeReplayTheLastChunkOrSilence) {
    auto v =
        WithSound({kAudioExists | 8000}, {{Samples(800, 1)}, {Samples(800, 2)}, {Samples(800, 3)}});
    // Either the same frame is resumed, or the frame is advanced while paused before resuming.
    for (bool advanced : {false, true}) {
        SCOPED_TRACE(advanced ? "frame changed" : "same frame");
        Clip c(v, KORVA_OPEN_TRACK0);
        Fake().takeOnService = false;
        KorvaTrack* t = Track(c);
        KorvaDecodeFrame(c.k);
        KorvaAdvanceFrame(c.k);
        KorvaDecodeFrame(c.k);
        EXPECT_EQ(KorvaSetSound(c.k, 0), 1u);
        EXPECT_EQ(KorvaSetSound(c.k, 0), 1u); // twice is once
        // The second pass also counts the first pass's pause, since the device is reset only in
        // SetUp. Each pass adds one pause however often it asks.
        EXPECT_EQ(Fake().pauses, advanced ? 2 : 1);
        // Pausing empties the ring and zeroes BytesWritten.
        EXPECT_EQ(t->Queued, 0u);
        EXPECT_EQ(t->BytesWritten, 0u);
        EXPECT_EQ(KorvaDecodeFrame(c.k), 0u); // paused: nothing is fed
        EXPECT_EQ(t->Queued, 0u);
        if (advanced) KorvaAdvanceFrame(c.k);
        Fake().played[t] = 1234;
        EXPECT_EQ(KorvaSetSound(c.k, 1), 1u);
        EXPECT_EQ(t->Queued, 800u);
        // Resume refills the ring and restarts the clock from the device's position: ClockBase
        // takes the 1234 played bytes and ClockAdvance starts over.
        EXPECT_EQ(t->ClockBase, 1234u);
        EXPECT_EQ(t->ClockAdvance, 0u);
        const std::vector<uint8_t> replay(t->ReadPtr, t->ReadPtr + 800);
        // If the frame is unchanged, frame 1's 800 bytes are replayed; after an advance, 800 bytes
        // of 8-bit silence take their place.
        EXPECT_EQ(replay, advanced ? std::vector<uint8_t>(800, 0x80) : Samples(800, 2));
        EXPECT_EQ(c.k->SoundPaused, 0u);
    }
}

TEST_F(Sound, ResumeRefusedByTheDeviceStaysPaused) {
    Clip c(WithSound({kAudioExists | 8000}, {{Samples(800, 1)}}), KORVA_OPEN_TRACK0);
    KorvaDecodeFrame(c.k);
    KorvaSetSound(c.k, 0);
    Fake().refuseResume = true;
    EXPECT_EQ(KorvaSetSound(c.k, 1), 0u);
    EXPECT_EQ(c.k->SoundPaused, 1u);
    Clip silent(VideoOf(4, 4, {RunsOf(writer::Solid, 1)}));
    // With no track, pause and resume both succeed; a null clip returns 0.
    EXPECT_EQ(KorvaSetSound(silent.k, 0), 1u);
    EXPECT_EQ(KorvaSetSound(silent.k, 1), 1u);
    EXPECT_EQ(KorvaSetSound(nullptr, 1), 0u);
}

TEST_F(Sound, ReturnToFrameZeroRestartsTheTracks) {
    Clip c(WithSound({kAudioExists | 8000}, {{Samples(500, 1)}, {Samples(500, 2)}}),
           KORVA_OPEN_TRACK0);
    Fake().takeOnService = false;
    KorvaTrack* t = Track(c);
    KorvaDecodeFrame(c.k);
    KorvaAdvanceFrame(c.k);
    KorvaDecodeFrame(c.k);
    // Advancing past the last of two frames returns to frame 0. That resets the device once and
    // empties the ring and the clock.
    KorvaAdvanceFrame(c.k); // back to frame 0
    EXPECT_EQ(c.k->CurrentFrame, 0u);
    EXPECT_EQ(Fake().resets, 1);
    EXPECT_EQ(t->Queued, 0u);
    EXPECT_EQ(t->BytesWritten, 0u);
    EXPECT_EQ(t->ClockBase, 0u);
    EXPECT_EQ(t->ClockAdvance, 0u);
    EXPECT_EQ(t->ReadPtr, t->WritePtr);
    KorvaSeekFrame(c.k, 1); // already at frame 0: nothing happens
    EXPECT_EQ(Fake().resets, 1);
}

TEST_F(Sound, LateFramesAreDroppedAndCountedUnlessNeverDrop) {
    std::vector<std::array<std::vector<uint8_t>, 7>> chunks(3);
    for (auto& f : chunks) f[0] = Samples(536, 1); // 8000 bytes a second at 67 ms a frame
    for (uint32_t flags : {0u, uint32_t(KORVA_OPEN_NEVER_DROP)}) {
        Clip c(WithSound({kAudioExists | 8000}, chunks), KORVA_OPEN_TRACK0 | flags);
        c.Output(0xEE);
        // Half a second plus a frame of sound has played: the first frame is already late.
        Fake().played[Track(c)] = 4000 + 536;
        // Without the flag, the late frame is skipped and counted and the picture keeps its 0xEE
        // fill. With KORVA_OPEN_NEVER_DROP it is still reported late, but drawn (value 1) and not
        // counted.
        EXPECT_EQ(KorvaDecodeFrame(c.k), 1u);
        EXPECT_EQ(c.k->FramesSkipped, flags ? 0u : 1u);
        EXPECT_EQ(c.At(0, 0), flags ? 1 : 0xEE);
        KorvaAdvanceFrame(c.k);
        // With played back at 0 the next frame is on time and drawn.
        Fake().played[Track(c)] = 0;
        EXPECT_EQ(KorvaDecodeFrame(c.k), 0u);
        EXPECT_EQ(c.At(0, 0), 1);
    }
}

TEST_F(Sound, WaitLastsUntilTheSoundReachesTheFrame) {
    std::vector<std::array<std::vector<uint8_t>, 7>> chunks(3);
    for (auto& f : chunks) f[0] = Samples(536, 1);
    Clip c(WithSound({kAudioExists | 8000}, chunks), KORVA_OPEN_TRACK0);
    KorvaTrack* t = Track(c);
    KorvaDecodeFrame(c.k);
    KorvaAdvanceFrame(c.k);
    const uint32_t due = t->ClockBase + t->ClockAdvance / 1024; // 536
    ASSERT_EQ(due, 536u);
    // The wait ends 8 bytes short of the due point, 1 ms at 8000 bytes a second: 527 played still
    // waits, 528 releases.
    Fake().played[t] = due - 9;
    EXPECT_EQ(KorvaMustWait(c.k), 1u);
    Fake().played[t] = due - 8;
    EXPECT_EQ(KorvaMustWait(c.k), 0u);
    Fake().played[t] = 0;
    EXPECT_EQ(KorvaMustWait(c.k), 0u) << "released once: no more waiting for this frame";
    KorvaSetSound(c.k, 0);
    KorvaDecodeFrame(c.k);
    EXPECT_EQ(KorvaMustWait(c.k), 0u) << "paused sound does not hold frames";
}

TEST_F(Sound, TimeToNextFrameIsTheSoundLeftBeforeTheWaitEnds) {
    std::vector<std::array<std::vector<uint8_t>, 7>> chunks(3);
    for (auto& f : chunks) f[0] = Samples(536, 1); // 8000 bytes a second: 8 a millisecond
    const uint32_t due = 536;
    // Trace for played 0: the wait ends at 528 bytes, 66 ms away at 8 bytes a millisecond. 65 ms
    // later 520 bytes still wait with 1 ms left, and at 66 ms 528 release. due - 17 leaves 9
    // bytes, rounded up to 2 ms; due - 10 and due - 9 leave 2 and 1 bytes, each 1 ms.
    for (const uint32_t played : {0u, 3u, 100u, due - 17, due - 10, due - 9}) {
        SCOPED_TRACE("played " + std::to_string(played));
        Clip c(WithSound({kAudioExists | 8000}, chunks), KORVA_OPEN_TRACK0);
        KorvaTrack* t = Track(c);
        KorvaDecodeFrame(c.k);
        KorvaAdvanceFrame(c.k);
        ASSERT_EQ(t->ClockBase + t->ClockAdvance / 1024, due);
        Fake().played[t] = played;
        ASSERT_EQ(KorvaMustWait(c.k), 1u);
        const uint32_t ms = KorvaTimeToNextFrame(c.k);
        ASSERT_GT(ms, 0u);
        // Rounded up: one millisecond less of sound still holds the frame.
        Fake().played[t] = played + (ms - 1) * 8;
        EXPECT_EQ(KorvaMustWait(c.k), 1u);
        EXPECT_EQ(KorvaTimeToNextFrame(c.k), 1u);
        Fake().played[t] = played + ms * 8;
        EXPECT_EQ(KorvaTimeToNextFrame(c.k), 0u);
        EXPECT_EQ(KorvaMustWait(c.k), 0u);
        Fake().played[t] = played;
        EXPECT_EQ(KorvaTimeToNextFrame(c.k), 0u) << "released once: no more waiting";
        KorvaSetSound(c.k, 0);
        KorvaDecodeFrame(c.k);
        EXPECT_EQ(KorvaTimeToNextFrame(c.k), 0u) << "paused sound does not hold frames";
    }
}

} // namespace
} // namespace korva::test
