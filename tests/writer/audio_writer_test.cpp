/*
 * Checks audio chunk writing. A raw chunk is its own 4-byte length followed by the samples. A
 * compressed chunk starts with its total length and the sample byte count, then a bit stream.
 * DecodeCompressedAudio must turn that stream back into the samples, and BitReader reads its
 * fields one by one here. Compressed chunks whose sample bytes do not fill whole sample frames are
 * refused.
 */
#include "tools/writer/audio_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "mini_reader.h"

namespace korva::writer {
namespace {

uint32_t Word(const std::vector<uint8_t>& d, size_t at) {
    // Reads a 32-bit little-endian word starting at byte at.
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

// A tone with a little noise, so that deltas spread over many values and wrap around.
std::vector<uint8_t> Samples(size_t bytes, uint32_t seed) {
    std::vector<uint8_t> out(bytes);
    uint32_t x = seed;
    for (size_t i = 0; i < bytes; ++i) {
        // Takes a linear congruential step; x >> 28 adds 0 to 15. The bytes then stay in 28..243,
        // so the cast never wraps.
        x = x * 1103515245u + 12345u;
        out[i] = static_cast<uint8_t>(128 + 100 * std::sin(i * 0.07) + (x >> 28));
    }
    return out;
}

TEST(AudioChunk, RawChunkIsLengthThenSamples) {
    std::vector<uint8_t> out{0xEE};
    std::vector<uint8_t> samples{1, 2, 3, 4, 5};
    AppendAudioChunk(out, samples, 11025 | kAudioExists);
    // 9 is the 4 length bytes plus 5 samples, so the length counts itself; the 0xEE already in out
    // is left in front.
    EXPECT_EQ(out, (std::vector<uint8_t>{0xEE, 9, 0, 0, 0, 1, 2, 3, 4, 5}));
}

TEST(AudioChunk, CompressedChunksDecodeToTheirSamples) {
    struct Format {
        const char* name;
        uint32_t word;
    };
    const Format formats[] = {
        {"8-bit mono", 0},
        {"8-bit stereo", kAudioStereo},
        {"16-bit mono", kAudio16Bit},
        {"16-bit stereo", kAudio16Bit | kAudioStereo},
    };
    for (const Format& f : formats) {
        const uint32_t word = f.word | kAudioExists | kAudioCompressed | 22050;
        // Zero sample frames are included, so an empty chunk must also round-trip.
        for (size_t frames : {0, 1, 2, 735, 3000}) {
            std::vector<uint8_t> samples = Samples(frames * SampleFrameBytes(word), 9);
            std::vector<uint8_t> chunk;
            AppendAudioChunk(chunk, samples, word);
            // Word 0 is the whole chunk size, word 1 the sample byte count, and the chunk is
            // padded to a multiple of 4.
            ASSERT_EQ(Word(chunk, 0), chunk.size()) << f.name;
            EXPECT_EQ(Word(chunk, 4), samples.size()) << f.name;
            EXPECT_EQ(chunk.size() % 4, 0u) << f.name;
            auto decoded = testing::DecodeCompressedAudio(std::span(chunk).subspan(8),
                                                          static_cast<uint32_t>(samples.size()));
            ASSERT_TRUE(decoded) << f.name;
            EXPECT_EQ(*decoded, samples) << f.name << ", " << frames << " sample frames";
        }
    }
}

TEST(AudioChunk, FirstSamplesGoPlainlySecondChannelFirstHighByteFirst) {
    struct Case {
        const char* name;
        uint32_t format;
        std::vector<uint8_t> samples;
        std::vector<uint32_t> firstFields; // 8-bit fields after the trees
    };
    // For 16-bit stereo, bytes 34 12 78 56 are 0x1234 then 0x5678, and they are expected as 56 78
    // 12 34.
    const Case cases[] = {
        {"8-bit stereo", kAudioStereo, {0x20, 0x10}, {0x10, 0x20}},
        {"16-bit mono", kAudio16Bit, {0x34, 0x12}, {0x12, 0x34}},
        {"16-bit stereo",
         kAudio16Bit | kAudioStereo,
         {0x34, 0x12, 0x78, 0x56},
         {0x56, 0x78, 0x12, 0x34}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> chunk;
        AppendCompressedAudioChunk(chunk, c.samples, c.format);
        testing::BitReader r{std::span(chunk).subspan(8)};
        // The first three bits are a set bit, the stereo flag and the 16-bit flag.
        EXPECT_EQ(r.bit(), 1u) << c.name;
        EXPECT_EQ(r.bit(), (c.format & kAudioStereo) ? 1u : 0u) << c.name;
        EXPECT_EQ(r.bit(), (c.format & kAudio16Bit) ? 1u : 0u) << c.name;
        // One tree per channel and per sample byte, so 16-bit stereo has 4; each follows a bit
        // that is skipped here.
        size_t trees = ((c.format & kAudioStereo) ? 2 : 1) * ((c.format & kAudio16Bit) ? 2 : 1);
        for (size_t t = 0; t < trees; ++t) {
            r.bit();
            testing::ReadByteTree(r);
        }
        for (uint32_t field : c.firstFields) EXPECT_EQ(r.bits(8), field) << c.name;
    }
}

TEST(AudioChunk, ChunkWithoutSamplesKeepsItsCountAndSendsOneZeroBit) {
    std::vector<uint8_t> chunk;
    AppendAudioChunk(chunk, std::vector<uint8_t>(400, 0x55), kAudioCompressed, false);
    // 12 is the chunk length and 0x90 0x01 is the count of 400; a single zero bit, padded, fills
    // the last word.
    EXPECT_EQ(chunk, (std::vector<uint8_t>{12, 0, 0, 0, 0x90, 0x01, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(testing::DecodeCompressedAudio(std::span(chunk).subspan(8), 400));
}

TEST(AudioChunk, CompressedChunkOfPartSampleFramesIsRefused) {
    std::vector<uint8_t> chunk;
    // Three bytes cannot be whole 16-bit mono frames, and 6 bytes cannot be whole 16-bit stereo
    // frames.
    EXPECT_THROW(AppendCompressedAudioChunk(chunk, std::vector<uint8_t>(3), kAudio16Bit),
                 std::invalid_argument);
    EXPECT_THROW(
        AppendCompressedAudioChunk(chunk, std::vector<uint8_t>(6), kAudio16Bit | kAudioStereo),
        std::invalid_argument);
}

} // namespace
} // namespace korva::writer
