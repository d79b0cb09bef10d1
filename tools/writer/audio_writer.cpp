/*
 * Builds audio chunks from little-endian 32-bit words and a BitWriter bit stream. The compressed
 * path takes each channel's difference between successive samples, modulo 8 or 16 bits. It counts
 * those delta bytes into one Huffman tree per channel, or two for 16-bit (low byte and high byte),
 * then writes the trees, the first samples plainly, and each delta through its tree. The chunk
 * length is known only after the stream is appended, so a zero word is written first and patched
 * afterwards.
 */
#include "tools/writer/audio_writer.h"

#include <array>
#include <stdexcept>

#include "tools/writer/bit_writer.h"
#include "tools/writer/huffman.h"

namespace korva::writer {

namespace {

void AppendWord(std::vector<uint8_t>& out, uint32_t v) {
    // The lowest byte comes first.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PatchWord(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Sample(std::span<const uint8_t> samples, size_t frame, unsigned channel, bool is16,
                unsigned channels) {
    size_t width = is16 ? 2 : 1;
    size_t at = (frame * channels + channel) * width;
    // Samples are interleaved by frame, and 16-bit ones are little-endian. For stereo 16-bit,
    // frame 3 channel 1 starts at byte (3*2 + 1)*2 = 14.
    return is16 ? samples[at] | samples[at + 1] << 8 : samples[at];
}

// Trees in the order the decoder reads them: per channel, the low (or only) byte tree, then
// for 16-bit the high byte tree.
void WriteCompressedBits(BitWriter& w, std::span<const uint8_t> samples, bool stereo, bool is16) {
    const unsigned channels = stereo ? 2 : 1;
    const unsigned bytesPerSample = is16 ? 2 : 1;
    const unsigned treesPerChannel = is16 ? 2 : 1;
    // Trailing bytes that do not make a whole frame are ignored here, and
    // AppendCompressedAudioChunk rejects them before this point.
    const size_t frames = samples.size() / (channels * bytesPerSample);
    const uint32_t mask = is16 ? 0xFFFF : 0xFF;

    // There are up to four tables: channel c uses slot c * treesPerChannel for its low byte, and
    // the next slot for its high byte in 16-bit.
    std::array<std::array<uint64_t, 256>, 4> weights{};
    for (size_t f = 1; f < frames; ++f)
        for (unsigned c = 0; c < channels; ++c) {
            // The unsigned subtraction wraps and the mask keeps the delta modulo 2^8 or 2^16. For
            // example, 8-bit samples 10 then 5 give (5 − 10) & 0xFF = 251.
            uint32_t d = (Sample(samples, f, c, is16, channels) -
                          Sample(samples, f - 1, c, is16, channels)) &
                         mask;
            ++weights[c * treesPerChannel][d & 0xFF];
            if (is16) ++weights[c * treesPerChannel + 1][d >> 8];
        }

    std::array<HuffmanCode, 4> trees;
    for (unsigned t = 0; t < channels * treesPerChannel; ++t) {
        // A chunk without deltas still sends its trees; one leaf costs the least.
        if (frames <= 1) weights[t][0] = 1;
        trees[t] = HuffmanCode::FromWeights(weights[t]);
        w.bit(true); // the bit before each tree is not read by the decoder
        trees[t].writeByteTree(w);
    }
    if (frames == 0) return;

    // The loop counts down, so the second channel's first sample is sent before the first
    // channel's.
    for (unsigned c = channels; c-- > 0;) {
        uint32_t first = Sample(samples, 0, c, is16, channels);
        if (is16) w.put(first >> 8, 8);
        w.put(first & 0xFF, 8);
    }
    // Deltas go frame by frame, channel 0 first and low byte before high byte, the same order the
    // counting loop used.
    for (size_t f = 1; f < frames; ++f)
        for (unsigned c = 0; c < channels; ++c) {
            uint32_t d = (Sample(samples, f, c, is16, channels) -
                          Sample(samples, f - 1, c, is16, channels)) &
                         mask;
            trees[c * treesPerChannel].put(w, d & 0xFF);
            if (is16) trees[c * treesPerChannel + 1].put(w, d >> 8);
        }
}

} // namespace

void AppendRawAudioChunk(std::vector<uint8_t>& out, std::span<const uint8_t> samples) {
    // The length counts its own four bytes, so 100 sample bytes give 104.
    AppendWord(out, static_cast<uint32_t>(samples.size() + 4));
    out.insert(out.end(), samples.begin(), samples.end());
}

void AppendCompressedAudioChunk(std::vector<uint8_t>& out, std::span<const uint8_t> samples,
                                uint32_t format, bool samplesFollow) {
    const bool stereo = format & kAudioStereo;
    const bool is16 = format & kAudio16Bit;
    // The decoder finds the end by an exact match of its write position.
    if (samples.size() % SampleFrameBytes(format) != 0)
        throw std::invalid_argument("compressed audio chunk is not whole sample frames");

    BitWriter w;
    w.bit(samplesFollow);
    if (samplesFollow) {
        w.bit(stereo);
        w.bit(is16);
        WriteCompressedBits(w, samples, stereo, is16);
    }
    // start marks the zero word. The patched length covers both words (8 bytes) plus the stream
    // bytes.
    size_t start = out.size();
    AppendWord(out, 0);
    AppendWord(out, static_cast<uint32_t>(samples.size()));
    w.appendTo(out);
    PatchWord(out, start, static_cast<uint32_t>(out.size() - start));
}

void AppendAudioChunk(std::vector<uint8_t>& out, std::span<const uint8_t> samples, uint32_t format,
                      bool samplesFollow) {
    if (format & kAudioCompressed)
        AppendCompressedAudioChunk(out, samples, format, samplesFollow);
    else
        AppendRawAudioChunk(out, samples);
}

} // namespace korva::writer
