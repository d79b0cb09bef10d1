/*
 * Writes a 16-bit stereo PCM WAV file as samples arrive. Create opens the file and writes a
 * 44-byte header whose sizes are still zero. Append writes interleaved frames and adds to
 * dataBytes_ the bytes that reached the file. The destructor seeks back to the start and writes
 * the header again with the final sizes.
 */
#include "platform/headless/wav_file.h"

#include <array>
#include <bit>

namespace korva::platform {
namespace {

// Append hands the int16 samples to fwrite as they are, and WAV data is little-endian, so this
// only builds for little-endian machines.
static_assert(std::endian::native == std::endian::little, "samples are written as they lie");

constexpr uint32_t kHeaderBytes = 44;
constexpr uint16_t kChannels = 2;
constexpr uint16_t kBits = 16;

void Put16(uint8_t* at, uint32_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
    Put16(at, value & 0xFFFF);
    Put16(at + 2, value >> 16);
}

std::array<uint8_t, kHeaderBytes> Header(uint32_t rate, uint32_t dataBytes) {
    std::array<uint8_t, kHeaderBytes> h{'R', 'I', 'F', 'F', 0,   0,   0,  0, 'W', 'A',
                                        'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0,   0};
    // The RIFF size counts everything after its own eight bytes: for 1000 data bytes it is 1036.
    Put32(&h[4], dataBytes + kHeaderBytes - 8);
    Put16(&h[20], 1); // PCM
    Put16(&h[22], kChannels);
    Put32(&h[24], rate);
    Put32(&h[28], rate * kChannels * kBits / 8);
    Put16(&h[32], kChannels * kBits / 8);
    Put16(&h[34], kBits);
    h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
    Put32(&h[40], dataBytes);
    return h;
}

} // namespace

std::unique_ptr<WavFile> WavFile::Create(const std::string& path, uint32_t rate) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return nullptr;
    std::unique_ptr<WavFile> wav(new WavFile(file));
    const auto header = Header(rate, 0);
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) return nullptr;
    wav->rate_ = rate;
    return wav;
}

WavFile::~WavFile() {
    // Past 4 GiB the sizes cannot be told; readers then take the data to the end of file.
    const uint32_t dataBytes =
        dataBytes_ > UINT32_MAX - kHeaderBytes ? UINT32_MAX - kHeaderBytes : uint32_t(dataBytes_);
    const auto header = Header(rate_, dataBytes);
    if (std::fseek(file_.get(), 0, SEEK_SET) == 0)
        std::fwrite(header.data(), 1, header.size(), file_.get());
}

void WavFile::Append(const int16_t* samples, uint32_t frames) {
    const size_t count = size_t(frames) * kChannels;
    // fwrite returns the whole samples it wrote, so after a short write the header still matches
    // the file; 256 frames are 512 samples, 1024 bytes.
    dataBytes_ += std::fwrite(samples, sizeof(int16_t), count, file_.get()) * sizeof(int16_t);
}

} // namespace korva::platform
