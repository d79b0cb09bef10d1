#include "tools/writer/frame_coder.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "tools/writer/huffman.h"
#include "tools/writer/run_lengths.h"

namespace korva::writer {

namespace {

// Collects blocks into runs of one type (and one colour for solid runs) and cuts each run
// into the codes that exist.
class RunBuilder {
  public:
    explicit RunBuilder(std::vector<Run>& out) : out_(out) {}

    void add(const BlockOption& c) {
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

const std::optional<BlockOption>& OptionOf(const BlockOptions& o, BlockType t) {
    static const std::optional<BlockOption> none;
    switch (t) {
    case Skip:
        return o.skip;
    case Solid:
        return o.solid;
    case Mono:
        return o.mono;
    default:
        return none;
    }
}

const BlockOption* Pick(const BlockOptions& o, BlockType t) {
    if (t == Full) return &o.full;
    const auto& opt = OptionOf(o, t);
    return opt ? &*opt : nullptr;
}

double PayloadBits(const CostModel& m, const BlockOption& b) {
    switch (b.type) {
    case Mono:
        return m.value(ColourTree, b.payload.pair) + m.value(PatternTree, b.payload.pattern);
    case Full: {
        double bits = 0;
        for (unsigned r = 0; r < 4; ++r)
            bits += m.value(FullTree, b.payload.a[r]) + m.value(FullTree, b.payload.b[r]);
        return bits;
    }
    default:
        return 0;
    }
}

// The cheapest types for all blocks of the frame: a shortest path over the blocks in
// raster order whose states are the four block types; staying in the type of the previous
// block (and its colour, for solid) continues its run, anything else starts a run.
std::vector<const BlockOption*> Cheapest(const std::vector<BlockOptions>& blocks,
                                         const CostModel& m) {
    constexpr double kNone = std::numeric_limits<double>::infinity();
    const size_t n = blocks.size();
    std::vector<std::array<double, 4>> cost(n);
    std::vector<std::array<int8_t, 4>> from(n);
    for (size_t i = 0; i < n; ++i) {
        int bestPrev = -1;
        if (i > 0)
            for (int s = 0; s < 4; ++s)
                if (bestPrev < 0 || cost[i - 1][s] < cost[i - 1][bestPrev]) bestPrev = s;
        for (int s = 0; s < 4; ++s) {
            const BlockOption* b = Pick(blocks[i], BlockType(s));
            cost[i][s] = kNone;
            if (!b) continue;
            double start = (i > 0 ? cost[i - 1][bestPrev] : 0) + m.runStart(b->type, b->colour);
            from[i][s] = static_cast<int8_t>(bestPrev);
            double best = start;
            if (i > 0 && cost[i - 1][s] < kNone) {
                const BlockOption* p = Pick(blocks[i - 1], BlockType(s));
                if (s != Solid || p->colour == b->colour)
                    if (cost[i - 1][s] < best) best = cost[i - 1][s], from[i][s] = int8_t(s);
            }
            cost[i][s] = best + PayloadBits(m, *b);
        }
    }
    std::vector<const BlockOption*> out(n);
    int s = 0;
    for (int t = 1; t < 4; ++t)
        if (cost[n - 1][t] < cost[n - 1][s]) s = t;
    for (size_t i = n; i-- > 0;) {
        out[i] = Pick(blocks[i], BlockType(s));
        s = from[i][s];
    }
    return out;
}

const BlockOption* FirstThatHolds(const BlockOptions& o) {
    if (o.skip) return &*o.skip;
    if (o.solid) return &*o.solid;
    if (o.mono) return &*o.mono;
    return &o.full;
}

} // namespace

CostModel CostModel::FromFrames(const std::vector<std::vector<Run>>& frames) {
    std::array<std::vector<uint64_t>, 4> counts;
    for (auto& c : counts) c.assign(0x10000, 0);
    for (const auto& runs : frames)
        for (const Run& run : runs) {
            ++counts[TypeTree][run.typeValue()];
            for (const Block& b : run.blocks) {
                if (run.type == Mono) {
                    ++counts[ColourTree][b.pair];
                    ++counts[PatternTree][b.pattern];
                } else if (run.type == Full) {
                    for (unsigned r = 0; r < 4; ++r) {
                        ++counts[FullTree][b.a[r]];
                        ++counts[FullTree][b.b[r]];
                    }
                }
            }
        }
    CostModel m;
    for (unsigned t = 0; t < 4; ++t) {
        m.bits_[t].assign(0x10000, 0);
        HuffmanCode code = HuffmanCode::FromWeights(counts[t]);
        unsigned longest = 0;
        for (const Leaf& l : code.leaves()) {
            // A lone leaf costs no bits to decode, but a second value would cost one.
            m.bits_[t][l.symbol] = std::max<float>(l.length, 0.5f);
            longest = std::max<unsigned>(longest, l.length);
        }
        // A new leaf lengthens the code and is described in the tree block.
        m.unseen_[t] = longest + 8;
    }
    std::array<double, 4> sum{}, weight{};
    std::array<double, 256> solidSum{}, solidWeight{};
    for (uint32_t v = 0; v < 0x10000; ++v) {
        const uint64_t c = counts[TypeTree][v];
        if (!c) continue;
        sum[v & 3] += double(c) * m.bits_[TypeTree][v];
        weight[v & 3] += double(c);
        if ((v & 3) == Solid) {
            solidSum[v >> 8] += double(c) * m.bits_[TypeTree][v];
            solidWeight[v >> 8] += double(c);
        }
    }
    for (unsigned t = 0; t < 4; ++t)
        m.typeAverage_[t] = weight[t] ? sum[t] / weight[t] : m.unseen_[TypeTree];
    for (unsigned c = 0; c < 256; ++c)
        m.solidAverage_[c] = solidWeight[c] ? float(solidSum[c] / solidWeight[c]) : 0.f;
    return m;
}

double CostModel::value(TreeIndex tree, uint16_t v) const {
    const float b = bits_[tree][v];
    return b > 0 ? b : unseen_[tree];
}

double CostModel::runStart(BlockType type, uint8_t colour) const {
    if (type == Solid) return solidAverage_[colour] > 0 ? solidAverage_[colour] : unseen_[TypeTree];
    return typeAverage_[type];
}

std::vector<Run> CodeFrame(std::span<const uint8_t> picture, const Rgb8Palette& colours,
                           const Tolerance& tolerance, Screen& screen, const CostModel* model) {
    const uint32_t width = screen.width, height = screen.height;
    if (picture.size() != size_t{width} * height)
        throw std::invalid_argument("picture size does not match width x height");
    const bool first = screen.pixels.empty();
    if (first) screen.pixels.assign(picture.size(), 0);

    const uint32_t perRow = width / 4, rows = height / 4;
    std::vector<BlockOptions> blocks;
    blocks.reserve(size_t{perRow} * rows);
    BlockPixels px{}, before{};
    for (uint32_t by = 0; by < rows; ++by)
        for (uint32_t bx = 0; bx < perRow; ++bx) {
            const size_t origin = size_t{by} * 4 * width + size_t{bx} * 4;
            for (unsigned k = 0; k < 16; ++k) {
                const size_t at = origin + (k / 4) * width + k % 4;
                px[k] = picture[at];
                before[k] = screen.pixels[at];
            }
            blocks.push_back(OptionsFor(px, first ? nullptr : &before, colours, tolerance));
        }

    std::vector<const BlockOption*> chosen;
    if (model) {
        chosen = Cheapest(blocks, *model);
    } else {
        for (const BlockOptions& b : blocks) chosen.push_back(FirstThatHolds(b));
    }

    std::vector<Run> runs;
    RunBuilder builder(runs);
    for (size_t i = 0; i < chosen.size(); ++i) {
        builder.add(*chosen[i]);
        const size_t origin = (i / perRow) * 4 * width + (i % perRow) * 4;
        for (unsigned k = 0; k < 16; ++k)
            screen.pixels[origin + (k / 4) * width + k % 4] = chosen[i]->shown[k];
    }
    builder.finish();
    return runs;
}

} // namespace korva::writer
