/*
 * Checks the user's frames and sound tracks, then turns the frames into palette pictures: palette
 * frames are kept (optionally moved off the system colours), while true-colour frames are
 * quantised. The pictures are optionally halved in height, each track's samples are sliced into
 * per-frame chunks, and everything goes through EncodePictures to WriteVideo. Warnings and the
 * palette count go to the caller's EncodeReport, or to a local one when none is given.
 * FramePeriodOf turns the header's timing code into 10-microsecond units, on which the audio
 * slicing depends.
 */
#include "tools/writer/video_encoder.h"

#include <cmath>
#include <stdexcept>

#include "tools/writer/audio_writer.h"
#include "tools/writer/system_colours.h"
#include "tools/writer/video_writer.h"

namespace korva::writer {

namespace {

constexpr size_t kMaxTracks = 7;
// Rates must fit in 24 bits; FormatOf places the rate unshifted in the format word's low bits.
constexpr uint32_t kMaxRate = (1u << 24) - 1;

uint32_t FormatOf(const TrackSamples& t, bool compressed) {
    return t.rate | kAudioExists | (t.channels == 2 ? kAudioStereo : 0) |
           (t.bits == 16 ? kAudio16Bit : 0) | (compressed ? kAudioCompressed : 0);
}

void CheckTrack(const TrackSamples& t, size_t index) {
    const std::string name = "track " + std::to_string(index);
    if (t.rate == 0 || t.rate > kMaxRate)
        throw std::invalid_argument(name + ": sample rate " + std::to_string(t.rate) +
                                    " out of range (1 to " + std::to_string(kMaxRate) + ")");
    if (t.channels != 1 && t.channels != 2)
        throw std::invalid_argument(name + ": a track is mono or stereo");
    if (t.bits != 8 && t.bits != 16)
        throw std::invalid_argument(name + ": a track has 8-bit or 16-bit samples");
    // A sample frame is channels x bits / 8 bytes; e.g. 16-bit stereo needs multiples of 4, so 10
    // bytes are rejected.
    if (t.samples.size() % (size_t{t.channels} * t.bits / 8) != 0)
        throw std::invalid_argument(name + ": samples end in the middle of a sample frame");
}

// Every other row, from row 0.
Picture HalfHeight(const Picture& p, uint32_t width, uint32_t height) {
    Picture out;
    out.palette6 = p.palette6;
    // The condition y + 1 < height drops the last row of an odd height; e.g. height 5 keeps rows 0
    // and 2, matching stored = 5 / 2 = 2.
    for (uint32_t y = 0; y + 1 < height; y += 2)
        out.pixels.insert(out.pixels.end(), p.pixels.begin() + ptrdiff_t(size_t{y} * width),
                          p.pixels.begin() + ptrdiff_t(size_t{y + 1} * width));
    return out;
}

} // namespace

int32_t FrameTimingForRate(double framesPerSecond) {
    // Written as !(x > 0) so that NaN is rejected as well.
    if (!(framesPerSecond > 0) || framesPerSecond > 100000)
        throw std::invalid_argument("frame rate out of range");
    // E.g. 15 fps: 100000 / 15 = 6666.67 rounds to 6667, giving the code -6667.
    return -std::max<int32_t>(1, int32_t(std::lround(100000 / framesPerSecond)));
}

uint32_t FramePeriodOf(int32_t frameTiming) {
    // Positive codes are milliseconds, so x 100 converts to 10-microsecond units; e.g. 67 -> 6700,
    // while -6667 -> 6667.
    return frameTiming >= 0 ? uint32_t(frameTiming) * 100 : uint32_t(-int64_t(frameTiming));
}

std::vector<uint8_t> EncodeVideo(const SourceFrames& frames,
                                 const std::vector<TrackSamples>& tracks, const EncoderSettings& s,
                                 EncodeReport* report) {
    EncodeReport local;
    EncodeReport& r = report ? *report : local;
    const size_t n = frames.count();
    if (n == 0) throw std::invalid_argument("no frames to encode");
    if (!frames.indexed.empty() && !frames.rgb.empty())
        throw std::invalid_argument("frames are either all palette or all true-colour pictures");
    if (tracks.size() > kMaxTracks)
        throw std::invalid_argument("at most seven sound tracks, not " +
                                    std::to_string(tracks.size()));
    // Interlaced and Doubled both store every other row.
    const bool halve = s.height != HeightMode::Full;
    const uint32_t width = frames.width;
    const uint32_t stored = halve ? frames.height / 2 : frames.height;
    // The block check uses the stored height; e.g. 8 x 7 halved stores 3 rows and is rejected.
    if (width < 4 || stored < 4)
        throw std::invalid_argument("frames of " + std::to_string(width) + " x " +
                                    std::to_string(frames.height) + " are smaller than one block" +
                                    (halve ? " at half height" : ""));
    if (width > 65536 || frames.height > 65536)
        throw std::invalid_argument("frames larger than 65536 pixels a side");
    if (s.quality < 0 || s.quality > 100) throw std::invalid_argument("quality is 0 to 100");
    if (s.frameTiming == 0 && !tracks.empty())
        throw std::invalid_argument("sound needs a frame rate");
    for (size_t t = 0; t < tracks.size(); ++t) CheckTrack(tracks[t], t);

    std::vector<Picture> pictures;
    if (!frames.indexed.empty()) {
        pictures = frames.indexed;
        // A non-zero result means some reserved entries were merged into the nearest free colour.
        if (s.freeSystemColours)
            if (const size_t merged = FreeSystemColours(pictures))
                r.warnings.push_back(
                    "the frames use more palette entries than the 236 outside the system "
                    "colours: " +
                    std::to_string(merged) + " of them show the nearest colour instead");
    } else {
        QuantiseOptions q;
        q.mode = s.palette;
        q.dither = s.dither;
        if (s.freeSystemColours) {
            q.firstEntry = kFirstFreeEntry;
            q.endEntry = kEndFreeEntry;
        }
        if (s.progress)
            q.progress = [&](size_t done, size_t total) { s.progress("colours", done, total); };
        pictures = QuantiseFrames(width, frames.height, frames.rgb, q);
    }
    // Checked after conversion, because indexed pictures carry pixel vectors of any length.
    for (const Picture& p : pictures)
        if (p.pixels.size() != size_t{width} * frames.height)
            throw std::invalid_argument("frames differ in size");
    r.palettes = PaletteStarts(pictures).size();
    if (halve)
        for (Picture& p : pictures) p = HalfHeight(p, width, frames.height);

    EncodeOptions o;
    o.frameTiming = s.frameTiming;
    o.ringFrame = s.ringFrame;
    // The height mode selects the header flag; Full adds none.
    o.headerFlags = s.height == HeightMode::Interlaced ? kInterlaced
                    : s.height == HeightMode::Doubled  ? kDoubled
                                                       : 0;
    o.quality = s.quality;
    o.passes = s.passes;
    if (s.progress)
        o.progress = [&](size_t done, size_t total) { s.progress("frames", done, total); };

    // Frame f carries the samples that play while it shows: from sample frame
    // f x rate x period up to the next frame's start.
    const uint64_t period = FramePeriodOf(s.frameTiming);
    o.audio.resize(n);
    for (size_t t = 0; t < tracks.size(); ++t) {
        const TrackSamples& track = tracks[t];
        o.audioFormat[t] = FormatOf(track, s.compressedSound);
        const size_t frameBytes = size_t{track.channels} * track.bits / 8;
        const uint64_t length = track.samples.size() / frameBytes;
        // Start of frame f in sample frames, floored; e.g. at 22050 Hz with period 6667, frame 1
        // starts at 147007350 / 100000 = 1470, and frame 2 at 2940. Consecutive chunks share their
        // boundaries, so no sample is dropped or repeated.
        auto startOf = [&](uint64_t f) { return f * track.rate * period / 100000; };
        for (size_t f = 0; f < n; ++f) {
            // Clamped to the track's length; once from reaches it, the frame's vector stays empty
            // and no chunk is sent.
            const uint64_t from = startOf(f), to = std::min(startOf(f + 1), length);
            if (from < to)
                o.audio[f][t].assign(track.samples.begin() + ptrdiff_t(from * frameBytes),
                                     track.samples.begin() + ptrdiff_t(to * frameBytes));
        }
        // Samples past startOf(n) belong to no frame.
        if (length > startOf(n))
            r.warnings.push_back("track " + std::to_string(t) + ": the last " +
                                 std::to_string(length - startOf(n)) +
                                 " sample frames play after the last frame and are left out");
    }

    // The decoder feeds no track in a frame where the first track has no chunk, so the first
    // track carries silence wherever it ends before another one.
    if (!tracks.empty()) {
        const TrackSamples& first = tracks[0];
        const size_t frameBytes = size_t{first.channels} * first.bits / 8;
        for (size_t f = 0; f < n; ++f) {
            bool others = false;
            for (size_t t = 1; t < tracks.size(); ++t) others = others || !o.audio[f][t].empty();
            if (!others || !o.audio[f][0].empty()) continue;
            // Same boundaries as startOf, so the silence fills exactly the time this frame shows.
            const uint64_t frames =
                (f + 1) * first.rate * period / 100000 - f * first.rate * period / 100000;
            // 0x80 is the midpoint of 8-bit unsigned samples, and 0 that of 16-bit signed ones.
            o.audio[f][0].assign(frames * frameBytes, first.bits == 8 ? 0x80 : 0);
        }
    }

    // The stored height is passed on because the pictures were halved above.
    return WriteVideo(EncodePictures(width, stored, pictures, o));
}

} // namespace korva::writer
