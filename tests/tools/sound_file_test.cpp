/*
 * Checks WriteWav and ReadSound. A written WAV must come back with the same rate, channel count,
 * bit depth and raw sample bytes for 8- and 16-bit mono and stereo. libsndfile is used directly to
 * write a 24-bit file, which must be read as 16-bit. A three-channel file must be refused, as must
 * an absent file.
 */
#include "tools/common/sound_file.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include "temp_folder.h"

namespace korva::tools {
namespace {

std::vector<uint8_t> Ramp(size_t n) {
    std::vector<uint8_t> out(n);
    // Adding i/7 to i*13 breaks the plain 256-byte period, so misordered bytes show up.
    for (size_t i = 0; i < n; ++i) out[i] = uint8_t(i * 13 + i / 7);
    return out;
}

TEST(SoundFile, EveryTrackFormatComesBackByteForByte) {
    test::TempFolder dir;
    for (unsigned bits : {8u, 16u})
        for (unsigned channels : {1u, 2u}) {
            // Holds 501 sample frames; for example, 16-bit stereo takes 2 * 16 / 8 * 501 = 2004
            // bytes.
            Sound s{22050, channels, bits, Ramp(channels * bits / 8 * 501)};
            WriteWav(dir / "s.wav", s);
            Sound back = ReadSound(dir / "s.wav");
            EXPECT_EQ(back.rate, 22050u);
            EXPECT_EQ(back.channels, channels);
            EXPECT_EQ(back.bits, bits);
            EXPECT_EQ(back.samples, s.samples) << bits << " bits, " << channels << " channels";
        }
}

void WriteWith(const std::string& path, int format, int channels, int rate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // ASSERT_NE returns from this void helper on failure, so no write is attempted on a null
    // handle.
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    // Writes four frames per channel, each value 0x12345600. Stored as 24-bit that is 0x123456;
    // its top 16 bits, 0x1234, are what the deep-file test expects, low byte first.
    std::vector<int> v(size_t(channels) * 4, 0x12345600);
    sf_write_int(f, v.data(), sf_count_t(v.size()));
    sf_close(f);
}

TEST(SoundFile, DeeperSamplesBecomeSixteenBitsAndTooManyChannelsAreRefused) {
    test::TempFolder dir;
    WriteWith(dir / "deep.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 44100);
    Sound deep = ReadSound(dir / "deep.wav");
    EXPECT_EQ(deep.bits, 16u);
    EXPECT_EQ(deep.samples, (std::vector<uint8_t>{0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12}));

    WriteWith(dir / "three.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 8000);
    EXPECT_THROW(ReadSound(dir / "three.wav"), std::runtime_error);
    EXPECT_THROW(ReadSound(dir / "missing.wav"), std::runtime_error);
}

} // namespace
} // namespace korva::tools
