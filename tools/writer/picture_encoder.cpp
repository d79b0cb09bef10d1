#include "tools/writer/picture_encoder.h"

#include <algorithm>
#include <stdexcept>

#include "tools/writer/palette_commands.h"
#include "tools/writer/run_lengths.h"

namespace korva::writer {

namespace {

struct BlockChoice {
    BlockType type;
    uint8_t colour;
    Block payload;
};

BlockChoice ChooseBlock(const std::array<uint8_t, 16>& px, const uint8_t* previous,
                        uint32_t width) {
    if (previous) {
        bool same = true;
        for (unsigned k = 0; k < 16 && same; ++k) same = px[k] == previous[(k / 4) * width + k % 4];
        if (same) return {Skip, 0, {}};
    }
    uint8_t c0 = px[0], c1 = px[0];
    bool third = false;
    for (uint8_t p : px) {
        if (p == c0) continue;
        if (c1 == c0)
            c1 = p;
        else if (p != c1)
            third = true;
    }
    if (c0 == c1) return {Solid, c0, {}};
    Block b;
    if (!third) {
        // One order per colour pair, so the same two colours always send the same value.
        uint8_t lo = std::min(c0, c1), hi = std::max(c0, c1);
        b.pair = static_cast<uint16_t>(lo | hi << 8);
        for (unsigned k = 0; k < 16; ++k)
            if (px[k] == hi) b.pattern |= static_cast<uint16_t>(1u << k);
        return {Mono, 0, b};
    }
    for (unsigned r = 0; r < 4; ++r) {
        b.b[r] = static_cast<uint16_t>(px[4 * r] | px[4 * r + 1] << 8);
        b.a[r] = static_cast<uint16_t>(px[4 * r + 2] | px[4 * r + 3] << 8);
    }
    return {Full, 0, b};
}

// Collects blocks into runs of one type (and one colour for solid runs) and cuts each run
// into the codes that exist.
class RunBuilder {
  public:
    explicit RunBuilder(std::vector<Run>& out) : out_(out) {}

    void add(const BlockChoice& c) {
        if (count_ > 0 && (c.type != type_ || (c.type == Solid && c.colour != colour_)))
            flush(false);
        type_ = c.type;
        colour_ = c.colour;
        ++count_;
        if (c.type == Mono || c.type == Full) payloads_.push_back(c.payload);
    }
    void finish() {
        if (count_ > 0) flush(true);
    }

  private:
    void flush(bool endsFrame) {
        size_t next = 0;
        for (uint8_t code : CutRun(count_, endsFrame)) {
            Run run{type_, code, type_ == Solid ? colour_ : uint8_t{0}, {}};
            size_t take = std::min<size_t>(RunLength(code), payloads_.size() - next);
            if (!payloads_.empty())
                run.blocks.assign(payloads_.begin() + static_cast<ptrdiff_t>(next),
                                  payloads_.begin() + static_cast<ptrdiff_t>(next + take));
            next += take;
            out_.push_back(std::move(run));
        }
        payloads_.clear();
        count_ = 0;
    }

    std::vector<Run>& out_;
    BlockType type_ = Skip;
    uint8_t colour_ = 0;
    uint32_t count_ = 0;
    std::vector<Block> payloads_;
};

void CheckPicture(const Picture& p, uint32_t width, uint32_t height) {
    if (p.pixels.size() != size_t{width} * height)
        throw std::invalid_argument("picture size does not match width x height");
}

Frame CodeFrame(uint32_t width, uint32_t height, const Picture& picture, const Picture* previous,
                const Palette6& previousPalette, bool forcePalette) {
    Frame f;
    if (forcePalette || picture.palette6 != previousPalette)
        f.palette = PaletteCommands(previousPalette, picture.palette6);
    f.runs = PictureRuns(width, height, picture.pixels,
                         previous ? std::span<const uint8_t>(previous->pixels)
                                  : std::span<const uint8_t>());
    return f;
}

void AddAudio(Frame& f, const EncodeOptions& o, size_t index) {
    if (index >= o.audio.size()) return;
    for (unsigned t = 0; t < 7; ++t)
        if (!o.audio[index][t].empty()) f.audio[t] = o.audio[index][t];
}

} // namespace

std::vector<Run> PictureRuns(uint32_t width, uint32_t height, std::span<const uint8_t> picture,
                             std::span<const uint8_t> previous) {
    const size_t pixels = size_t{width} * height;
    if (picture.size() != pixels || (!previous.empty() && previous.size() != pixels))
        throw std::invalid_argument("picture size does not match width x height");
    std::vector<Run> runs;
    RunBuilder builder(runs);
    std::array<uint8_t, 16> px{};
    for (uint32_t by = 0; by < height / 4; ++by)
        for (uint32_t bx = 0; bx < width / 4; ++bx) {
            size_t origin = size_t{by} * 4 * width + size_t{bx} * 4;
            for (unsigned k = 0; k < 16; ++k) px[k] = picture[origin + (k / 4) * width + k % 4];
            builder.add(
                ChooseBlock(px, previous.empty() ? nullptr : previous.data() + origin, width));
        }
    builder.finish();
    return runs;
}

Video EncodePictures(uint32_t width, uint32_t height, const std::vector<Picture>& pictures,
                     const EncodeOptions& o) {
    if (pictures.empty()) throw std::invalid_argument("no pictures to encode");
    // The decoder has no end marker: a frame ends with its last block, so there must be one.
    if (width < 4 || height < 4) throw std::invalid_argument("pictures smaller than one block");
    for (const Picture& p : pictures) CheckPicture(p, width, height);

    Video v;
    v.width = width;
    v.height = height;
    v.frameTiming = o.frameTiming;
    v.headerFlags = o.headerFlags | (o.ringFrame ? kRingFrame : 0);
    v.audioFormat = o.audioFormat;
    for (TreeOptions& t : v.trees) t.useCells = o.useCells;

    // Frame 0 builds on the all-black palette the decoder starts from, and always carries a
    // palette so that a player gets one with the first picture.
    Palette6 palette{};
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Picture* previous = i == 0 ? nullptr : &pictures[i - 1];
        v.frames.push_back(CodeFrame(width, height, pictures[i], previous, palette, i == 0));
        AddAudio(v.frames.back(), o, i);
        palette = pictures[i].palette6;
    }
    if (o.ringFrame) {
        // Decoded on top of the last picture, the ring frame brings back frame 0, so a loop
        // goes on with frame 1.
        v.frames.push_back(CodeFrame(width, height, pictures[0], &pictures.back(), palette, false));
        AddAudio(v.frames.back(), o, o.audio.size() > pictures.size() ? pictures.size() : 0);
    }
    return v;
}

} // namespace korva::writer
