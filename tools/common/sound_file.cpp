/*
 * Converts between sound files and Sound's raw track bytes through libsndfile. Every input is read
 * as 16-bit values and narrowed to the track's byte layout; WriteWav widens those bytes back to
 * 16-bit values. ReadSound rejects channel counts and rates a track cannot hold before it reads
 * any samples.
 */
#include "tools/common/sound_file.h"

#include <memory>
#include <sndfile.h>

namespace korva::tools {

namespace {

struct Closer {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SoundFile = std::unique_ptr<SNDFILE, Closer>;

constexpr uint32_t kMaxRate = (1u << 24) - 1; // the track format's rate field is 24 bits
constexpr sf_count_t kChunk = 16384;          // sample frames read at a time

} // namespace

Sound ReadSound(const std::string& path) {
    SF_INFO info{};
    SoundFile f(sf_open(path.c_str(), SFM_READ, &info));
    if (!f)
        throw std::runtime_error("cannot read sound file " + path + ": " + sf_strerror(nullptr));
    if (info.channels < 1 || info.channels > 2)
        throw std::runtime_error(path + ": " + std::to_string(info.channels) +
                                 " channels; a track holds mono or stereo");
    if (info.samplerate <= 0 || uint32_t(info.samplerate) > kMaxRate)
        throw std::runtime_error(path + ": sample rate " + std::to_string(info.samplerate) +
                                 " out of range");
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    Sound s;
    s.rate = uint32_t(info.samplerate);
    s.channels = unsigned(info.channels);
    // Only the unsigned and signed 8-bit PCM subtypes stay 8-bit; every other subtype, float
    // included, is stored as 16-bit.
    s.bits = subtype == SF_FORMAT_PCM_U8 || subtype == SF_FORMAT_PCM_S8 ? 8 : 16;

    // libsndfile gives 8-bit samples as 16-bit values with a zero low byte, so both depths
    // come through exactly.
    std::vector<short> buffer(size_t(kChunk) * s.channels);
    for (;;) {
        const sf_count_t got = sf_readf_short(f.get(), buffer.data(), kChunk);
        // A count of 0 ends the loop both at the end of the file and on an error; sf_error tells
        // the two apart afterwards.
        if (got <= 0) break;
        for (sf_count_t i = 0; i < got * s.channels; ++i) {
            const uint16_t v = uint16_t(buffer[size_t(i)]);
            if (s.bits == 8) {
                // The high byte is the signed sample, and flipping its top bit makes it unsigned:
                // -128 (0x80) becomes 0, and 0 becomes 0x80.
                s.samples.push_back(uint8_t((v >> 8) ^ 0x80));
            } else {
                // Low byte first, little-endian.
                s.samples.push_back(uint8_t(v));
                s.samples.push_back(uint8_t(v >> 8));
            }
        }
    }
    if (sf_error(f.get()) != SF_ERR_NO_ERROR)
        throw std::runtime_error(path + ": " + sf_strerror(f.get()));
    return s;
}

void WriteWav(const std::string& path, const Sound& s) {
    // Also requires whole frames, so 16-bit stereo needs a multiple of 4 bytes.
    if ((s.channels != 1 && s.channels != 2) || (s.bits != 8 && s.bits != 16) ||
        s.samples.size() % s.frameBytes() != 0)
        throw std::invalid_argument("sound of an unknown layout");
    SF_INFO info{};
    info.samplerate = int(s.rate);
    info.channels = int(s.channels);
    info.format = SF_FORMAT_WAV | (s.bits == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
    SoundFile f(sf_open(path.c_str(), SFM_WRITE, &info));
    if (!f) throw std::runtime_error("cannot create " + path + ": " + sf_strerror(nullptr));
    // This counts sample values, not frames: 8 bytes of 16-bit stereo are 4 values.
    const size_t count = s.samples.size() / (s.bits / 8);
    std::vector<short> values(count);
    for (size_t i = 0; i < count; ++i)
        values[i] = s.bits == 8 ? short(uint16_t((s.samples[i] ^ 0x80) << 8))
                                : short(uint16_t(s.samples[2 * i] | s.samples[2 * i + 1] << 8));
    if (sf_write_short(f.get(), values.data(), sf_count_t(count)) != sf_count_t(count))
        throw std::runtime_error(path + ": " + sf_strerror(f.get()));
}

} // namespace korva::tools
