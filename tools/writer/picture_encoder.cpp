#include "tools/writer/picture_encoder.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "tools/writer/frame_coder.h"

#include "tools/writer/palette_commands.h"

namespace korva::writer {

namespace {

void CheckPicture(const Picture& p, uint32_t width, uint32_t height) {
    if (p.pixels.size() != size_t{width} * height)
        throw std::invalid_argument("picture size does not match width x height");
    for (uint8_t c : p.palette6)
        if (c > 63) throw std::invalid_argument("palette component above 63");
}

Rgb8Palette Colours(const Palette6& p6) {
    Rgb8Palette out{};
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(p6[i] * 4 + p6[i] / 16);
    return out;
}

void AddAudio(Frame& f, const EncodeOptions& o, size_t index) {
    if (index >= o.audio.size()) return;
    for (unsigned t = 0; t < 7; ++t)
        if (!o.audio[index][t].empty()) f.audio[t] = o.audio[index][t];
}

// One coding of all frames, each block's type chosen by the model (or greedily without one).
std::vector<std::vector<Run>> CodeAll(uint32_t width, uint32_t height,
                                      const std::vector<Picture>& pictures, const EncodeOptions& o,
                                      const CostModel* model,
                                      const std::function<void()>& frameDone) {
    const Tolerance tolerance = Tolerance::ForQuality(o.quality);
    std::vector<std::vector<Run>> frames;
    Screen screen{width, height, {}};
    std::vector<uint8_t> first;
    for (size_t i = 0; i < pictures.size(); ++i) {
        frames.push_back(
            CodeFrame(pictures[i].pixels, Colours(pictures[i].palette6), tolerance, screen, model));
        if (i == 0) first = screen.pixels;
        frameDone();
    }
    if (o.ringFrame) {
        // Decoded on top of the last picture, the ring frame brings back exactly what frame 0
        // showed, since frame 1 was coded against that.
        frames.push_back(
            CodeFrame(first, Colours(pictures[0].palette6), Tolerance{}, screen, model));
    }
    return frames;
}

Video Assemble(uint32_t width, uint32_t height, const std::vector<Picture>& pictures,
               const EncodeOptions& o, std::vector<std::vector<Run>> runs) {
    Video v;
    v.width = width;
    v.height = height;
    v.frameTiming = o.frameTiming;
    v.headerFlags = o.headerFlags | (o.ringFrame ? kRingFrame : 0);
    v.audioFormat = o.audioFormat;
    for (TreeOptions& t : v.trees) {
        t.useCells = o.useCells;
        t.chooseCells = o.useCells && o.chooseCells;
    }

    // Frame 0 builds on the all-black palette the decoder starts from, and always carries a
    // palette so that a player gets one with the first picture.
    Palette6 palette{};
    for (size_t i = 0; i < runs.size(); ++i) {
        const Picture& p = pictures[i < pictures.size() ? i : 0];
        Frame f;
        if (i == 0 || p.palette6 != palette) f.palette = PaletteCommands(palette, p.palette6);
        palette = p.palette6;
        f.runs = std::move(runs[i]);
        // The ring frame stands in for frame 0 when the video loops, and so does its sound
        // unless it has its own.
        AddAudio(f, o, i < pictures.size() || o.audio.size() > pictures.size() ? i : 0);
        v.frames.push_back(std::move(f));
    }
    return v;
}

} // namespace

std::vector<Run> PictureRuns(uint32_t width, uint32_t height, std::span<const uint8_t> picture,
                             std::span<const uint8_t> previous) {
    const size_t pixels = size_t{width} * height;
    if (picture.size() != pixels || (!previous.empty() && previous.size() != pixels))
        throw std::invalid_argument("picture size does not match width x height");
    Screen screen{width, height, {previous.begin(), previous.end()}};
    return CodeFrame(picture, Rgb8Palette{}, Tolerance{}, screen);
}

Video EncodePictures(uint32_t width, uint32_t height, const std::vector<Picture>& pictures,
                     const EncodeOptions& o) {
    if (pictures.empty()) throw std::invalid_argument("no pictures to encode");
    // The decoder has no end marker: a frame ends with its last block, so there must be one.
    if (width < 4 || height < 4) throw std::invalid_argument("pictures smaller than one block");
    for (const Picture& p : pictures) CheckPicture(p, width, height);

    const unsigned passes = std::max(1u, o.passes);
    size_t done = 0;
    const size_t total = size_t{passes} * pictures.size();
    auto frameDone = [&] {
        if (o.progress) o.progress(std::min(++done, total), total);
    };

    // The first pass chooses block by block; later ones price every choice with the codes
    // the previous pass led to. The smallest file wins.
    std::optional<Video> best;
    size_t bestSize = 0;
    std::optional<CostModel> model;
    for (unsigned pass = 0; pass < passes; ++pass) {
        std::vector<std::vector<Run>> runs =
            CodeAll(width, height, pictures, o, model ? &*model : nullptr, frameDone);
        if (pass + 1 < passes) model = CostModel::FromFrames(runs);
        Video v = Assemble(width, height, pictures, o, std::move(runs));
        if (passes == 1) return v;
        const size_t size = WriteVideo(v).size();
        if (!best || size < bestSize) best = std::move(v), bestSize = size;
    }
    return std::move(*best);
}

} // namespace korva::writer
