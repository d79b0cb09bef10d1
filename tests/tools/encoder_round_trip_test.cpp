// PNG frames and WAV tracks through the encoder, back through the decoding library and the
// plainest reader: at the top quality everything comes back exactly.
#include <gtest/gtest.h>

#include <fstream>

#include "clip_files.h"
#include "mini_reader.h"
#include "tests/support/files.h"
#include "tools/common/frame_walker.h"
#include "tools/common/track_capture.h"
#include "tools/korvaenc/source_frames.h"
#include "tools/writer/video_encoder.h"

namespace korva::tools {
namespace {

using writer::HeightMode;

// Sizes for which Encode's no-warnings check holds in every height mode.
constexpr uint32_t kW = 32, kH = 24;
constexpr int kFrames = 5;
constexpr uint32_t kRate = 8000;
// One frame lasts 6667 of 100000 parts of a second, so the sound below is 5 × 8000 × 6667 / 100000
// = 2666 sample frames, with the fraction dropped.
constexpr int32_t kTiming = -6667; // 15 frames a second
// Samples of kFrames frames at kRate: the sound ends with the last frame.
constexpr size_t kSoundFrames = size_t(kFrames) * kRate * 6667 / 100000;

// The rows the file stores: all, or rows 0, 2, 4, ... at half height.
std::vector<uint8_t> StoredRows(const std::vector<uint8_t>& pixels, bool halve) {
    // Halving keeps rows 0, 2, ..., 22 of the 24, as 12 rows of kW pixels.
    if (!halve) return pixels;
    std::vector<uint8_t> out;
    for (uint32_t y = 0; y < kH; y += 2)
        out.insert(out.end(), pixels.begin() + y * kW, pixels.begin() + (y + 1) * kW);
    return out;
}

// One encoding's inputs and result, kept in one temporary folder: the PNG frames, the WAV tracks
// and clip.krv.
struct Encoded {
    test::TempFolder dir;
    std::vector<test::ClipFrame> clip;
    std::vector<Sound> sounds;
    std::string video;
};

void Encode(Encoded& e, const writer::EncoderSettings& s) {
    // MakeClip starts from the same seed on each call, so this matches the frames the caller wrote
    // with WriteClip.
    e.clip = test::MakeClip(kW, kH, kFrames);
    std::vector<std::string> warnings;
    // The frames are read before any WAV is written into the same folder.
    writer::SourceFrames frames =
        ReadFrames(ExpandFrameList({e.dir.path().string()}), warnings, nullptr);
    std::vector<writer::TrackSamples> tracks;
    for (size_t t = 0; t < e.sounds.size(); ++t) {
        WriteWav(e.dir / ("t" + std::to_string(t) + ".wav"), e.sounds[t]);
        // Each track is written and read back, so the encoder gets what the WAV reader returns.
        Sound back = ReadSound(e.dir / ("t" + std::to_string(t) + ".wav"));
        tracks.push_back({back.rate, back.channels, back.bits, back.samples});
    }
    writer::EncodeReport report;
    std::vector<uint8_t> bytes = writer::EncodeVideo(frames, tracks, s, &report);
    // Neither reading nor encoding may warn; the test sizes are chosen for that.
    EXPECT_TRUE(warnings.empty() && report.warnings.empty());
    e.video = (e.dir.path() / "clip.krv").string();
    std::ofstream(e.video, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(EncoderRoundTrip, TopQualityGivesBackIndexesPalettesAndSamples) {
    struct Case {
        const char* name;
        HeightMode height;
        bool ring;
        unsigned bits, channels;
        bool compressed;
    };
    // Eight cases mix the three height modes, ring on and off, 8 and 16 bits, mono and stereo, and
    // raw or compressed sound.
    const Case cases[] = {
        {"plain, 8-bit mono raw", HeightMode::Full, false, 8, 1, false},
        {"ring, 8-bit stereo compressed", HeightMode::Full, true, 8, 2, true},
        {"interlaced, 16-bit mono compressed", HeightMode::Interlaced, false, 16, 1, true},
        {"doubled, 16-bit stereo raw", HeightMode::Doubled, false, 16, 2, false},
        {"ring and doubled, 8-bit mono compressed", HeightMode::Doubled, true, 8, 1, true},
        {"plain, 16-bit stereo compressed", HeightMode::Full, false, 16, 2, true},
        {"ring and interlaced, 8-bit stereo raw", HeightMode::Interlaced, true, 8, 2, false},
        {"plain, 16-bit mono raw", HeightMode::Full, false, 16, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Encoded e;
        test::WriteClip(e.dir, test::MakeClip(kW, kH, kFrames), kW, kH);
        e.sounds.push_back(test::MakeSound(kRate, c.channels, c.bits, kSoundFrames));
        writer::EncoderSettings s;
        s.frameTiming = kTiming;
        s.ringFrame = c.ring;
        s.height = c.height;
        s.compressedSound = c.compressed;
        Encode(e, s);
        // Interlaced and doubled both store half the rows.
        const bool halve = c.height != HeightMode::Full;

        // The project's decoder, the stored rows.
        FrameWalker walker(e.video, KORVA_OPEN_PLAIN_HEIGHT);
        // With KORVA_OPEN_PLAIN_HEIGHT the walker gives the stored rows, which are compared here
        // with the even source rows in the half-height modes.
        std::vector<std::vector<uint8_t>> decoded;
        while (walker.next()) {
            const size_t f = walker.index();
            EXPECT_EQ(walker.picture(), StoredRows(e.clip[f].pixels, halve)) << "frame " << f;
            const auto p8 = e.clip[f].palette8();
            EXPECT_TRUE(std::equal(p8.begin(), p8.end(), walker.palette().begin()))
                << "frame " << f;
            // Kept to compare with the second reader below.
            decoded.push_back(walker.picture());
        }
        ASSERT_EQ(decoded.size(), size_t(kFrames));
        // Bit 0 of the header flags is set exactly for ring videos.
        EXPECT_EQ(bool(walker.record().HeaderFlags & 1), c.ring);

        // The plainest reader, every stored frame.
        const writer::testing::DecodedVideo plain =
            writer::testing::ReadVideo(test::ReadAll(e.video));
        // A ring video stores one frame more than it shows.
        ASSERT_EQ(plain.decoded.size(), size_t(kFrames) + c.ring);
        std::vector<uint8_t> sound;
        for (int f = 0; f < kFrames; ++f) {
            EXPECT_EQ(plain.decoded[f].picture, decoded[f]) << "frame " << f;
            // A frame may carry no chunk for track 0; the chunks that exist are joined in order
            // and must give the WAV's bytes.
            if (plain.decoded[f].audio[0])
                sound.insert(sound.end(), plain.decoded[f].audio[0]->begin(),
                             plain.decoded[f].audio[0]->end());
        }
        EXPECT_EQ(sound, e.sounds[0].samples);
        if (c.ring) {
            // The extra ring frame repeats frame 0's picture and its sound chunk.
            EXPECT_EQ(plain.decoded.back().picture, decoded[0]) << "the ring frame";
            EXPECT_EQ(plain.decoded.back().audio[0], plain.decoded[0].audio[0]);
        }

        // The decoder's sound, as korvaconv writes it.
        const auto tracks = DecodeTracks(e.video);
        // DecodeTracks must return track 0 with the WAV's format and bytes, whether raw or
        // compressed.
        ASSERT_TRUE(tracks[0]);
        EXPECT_EQ(tracks[0]->bits, c.bits);
        EXPECT_EQ(tracks[0]->channels, c.channels);
        EXPECT_EQ(tracks[0]->rate, kRate);
        EXPECT_EQ(tracks[0]->samples, e.sounds[0].samples);

        // Shown at full height: interlaced rows land on every other row. (Doubled output
        // needs the doubled-row writers of the blitter.)
        if (c.height == HeightMode::Interlaced) {
            // Flags 0 opens the video at its full 24 rows; only the even rows are checked, since
            // those are the rows interlacing stores.
            FrameWalker shown(e.video, 0);
            ASSERT_EQ(shown.height(), kH);
            ASSERT_TRUE(shown.next());
            for (uint32_t y = 0; y < kH; y += 2)
                EXPECT_TRUE(std::equal(shown.picture().begin() + y * kW,
                                       shown.picture().begin() + (y + 1) * kW,
                                       e.clip[0].pixels.begin() + y * kW))
                    << "row " << y;
        }
    }
}

TEST(EncoderRoundTrip, SecondTrackOutlastingTheFirstStillPlays) {
    Encoded e;
    test::WriteClip(e.dir, test::MakeClip(kW, kH, kFrames), kW, kH);
    // The first track is half as long as the video; the second, 11025 Hz stereo 16-bit, lasts 5 ×
    // 11025 × 6667 / 100000 = 3675 sample frames.
    e.sounds.push_back(test::MakeSound(kRate, 1, 8, kSoundFrames / 2));
    e.sounds.push_back(test::MakeSound(11025, 2, 16, size_t(kFrames) * 11025 * 6667 / 100000));
    writer::EncoderSettings s;
    s.frameTiming = kTiming;
    Encode(e, s);
    const auto tracks = DecodeTracks(e.video);
    // Both tracks must decode, not only the longer one.
    ASSERT_TRUE(tracks[0] && tracks[1]);
    EXPECT_EQ(tracks[1]->samples, e.sounds[1].samples);
    // The first track goes on in silence while the second plays.
    ASSERT_GE(tracks[0]->samples.size(), e.sounds[0].samples.size());
    EXPECT_TRUE(std::equal(e.sounds[0].samples.begin(), e.sounds[0].samples.end(),
                           tracks[0]->samples.begin()));
    // Past the first track's own bytes, every byte is 0x80, the 8-bit silence value.
    for (size_t i = e.sounds[0].samples.size(); i < tracks[0]->samples.size(); ++i)
        ASSERT_EQ(tracks[0]->samples[i], 0x80) << i;
}

TEST(EncoderRoundTrip, TrueColourFramesOfFewColoursComeBackExactly) {
    // Colours on the 6-bit scale, at most 256 of them: quantising loses nothing.
    test::TempFolder dir;
    const auto clip = test::MakeClip(kW, kH, 3);
    std::vector<std::vector<uint8_t>> rgb;
    for (const auto& f : clip) {
        const auto p8 = f.palette8();
        rgb.emplace_back();
        // Each index becomes its RGB triple from the 8-bit palette, so the PNGs are true colour
        // with at most 256 colours.
        for (uint8_t i : f.pixels)
            rgb.back().insert(rgb.back().end(), p8.begin() + 3 * i, p8.begin() + 3 * i + 3);
        // Files f1.png to f3.png, numbered after the push.
        WriteRgbPng(dir / ("f" + std::to_string(rgb.size()) + ".png"), kW, kH, rgb.back());
    }
    std::vector<std::string> warnings;
    writer::SourceFrames frames =
        ReadFrames(ExpandFrameList({dir.path().string()}), warnings, nullptr);
    // True-colour input leaves the indexed frame list empty.
    ASSERT_TRUE(frames.indexed.empty());
    // No sound and default settings.
    std::vector<uint8_t> bytes = writer::EncodeVideo(frames, {}, {});
    const std::string path = dir / "c.krv";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    FrameWalker walker(path, 0);
    while (walker.next()) {
        // The shown frame, turned back into RGB, must equal the source PNG's pixels.
        std::vector<uint8_t> shown;
        for (uint8_t i : walker.picture())
            shown.insert(shown.end(), walker.palette().begin() + 3 * i,
                         walker.palette().begin() + 3 * i + 3);
        EXPECT_EQ(shown, rgb[walker.index()]) << "frame " << walker.index();
    }
}

TEST(EncodeVideo, InputsTheFileCannotHoldAreRefused) {
    // One black 32 × 24 frame and a valid 8-bit mono track form the base that each case changes in
    // one place.
    writer::SourceFrames one;
    one.width = kW;
    one.height = kH;
    one.indexed.resize(1);
    one.indexed[0].pixels.assign(kW * kH, 0);
    writer::TrackSamples ok{8000, 1, 8, std::vector<uint8_t>(100, 0x80)};
    struct Case {
        const char* name;
        writer::SourceFrames frames;
        std::vector<writer::TrackSamples> tracks;
        writer::EncoderSettings settings;
    };
    writer::SourceFrames tiny = one;
    // Six rows, which the doubled mode halves to three coded rows.
    tiny.height = 6;
    tiny.indexed[0].pixels.resize(kW * 6);
    // Only the field each case tests differs from the defaults.
    writer::EncoderSettings untimed, doubledTiny, badQuality;
    untimed.frameTiming = 0;
    doubledTiny.height = HeightMode::Doubled;
    badQuality.quality = 101;
    // Among the refusals, eight tracks are one too many, and three bytes cannot be whole 16-bit
    // stereo sample frames of four bytes.
    std::vector<Case> cases = {
        {"no frames", {}, {}, {}},
        {"eight tracks", one, std::vector<writer::TrackSamples>(8, ok), {}},
        {"sound without timing", one, {ok}, untimed},
        {"zero rate", one, {{0, 1, 8, {}}}, {}},
        {"three channels", one, {{8000, 3, 8, {}}}, {}},
        {"12-bit samples", one, {{8000, 1, 12, {}}}, {}},
        {"half a sample frame", one, {{8000, 2, 16, {1, 2, 3}}}, {}},
        {"less than a block at half height", tiny, {}, doubledTiny},
        {"quality above 100", one, {}, badQuality},
    };
    for (const Case& c : cases)
        EXPECT_THROW(writer::EncodeVideo(c.frames, c.tracks, c.settings), std::invalid_argument)
            << c.name;
    // The unchanged base with its track encodes, so each refusal comes from the case's own change.
    EXPECT_NO_THROW(writer::EncodeVideo(one, {ok}, {}));
}

} // namespace
} // namespace korva::tools
