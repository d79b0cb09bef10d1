/*
 * Builds, once per process, the list of videos that the fuzzers place in their folders. It starts
 * with two 16x16 five-frame videos encoded by the writer, one plain and one with a ring frame and
 * sound. Then it adds every .krv file found in the samples folder, read whole with its file name.
 * Only the first call's `samples` is used; a missing folder leaves just the two made here.
 */
#include "fuzz/sandbox_videos.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/writer/audio_writer.h"
#include "tools/writer/picture_encoder.h"

namespace korva::fuzz {
namespace {

std::vector<uint8_t> SmallVideo(bool ring) {
    constexpr uint32_t kSide = 16, kFrames = 5;
    std::vector<writer::Picture> pictures(kFrames);
    writer::EncodeOptions o;
    o.ringFrame = ring;
    if (ring) {
        o.audioFormat[0] = writer::kAudioExists | 11025;
        o.audio.resize(kFrames);
    }
    for (uint32_t f = 0; f < kFrames; ++f) {
        auto& p = pictures[f];
        p.pixels.resize(kSide * kSide);
        // Every frame shifts the pixel pattern by 5, and the palette is scaled by the frame
        // number, so each frame differs from the one before.
        for (uint32_t i = 0; i < kSide * kSide; ++i) p.pixels[i] = uint8_t((i + f * 5) % 200);
        // The % 64 keeps every palette entry within 0..63.
        for (size_t i = 0; i < 768; ++i) p.palette6[i] = uint8_t((i * (f + 1)) % 64);
        // The ring video gets the first audio format and, for every frame, 739 bytes of one value
        // that changes with the frame.
        if (ring) o.audio[f][0].assign(739, uint8_t(0x80 + f));
    }
    return writer::WriteVideo(writer::EncodePictures(kSide, kSide, pictures, o));
}

} // namespace

const Videos& SandboxVideos(const std::string& samples) {
    static const Videos videos = [&samples] {
        Videos v{{"clip.krv", SmallVideo(false)}, {"ring.krv", SmallVideo(true)}};
        // The error code keeps a missing or unreadable folder from throwing; the loop then simply
        // sees no entries.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(samples, ignored)) {
            if (entry.path().extension() != ".krv") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
            v.emplace_back(entry.path().filename().string(), std::move(bytes));
        }
        return v;
    }();
    return videos;
}

} // namespace korva::fuzz
