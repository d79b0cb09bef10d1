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

// The values a block sends, tree by tree, in the order the decoder reads them.
template <class Fn> void ForEachPayloadValue(const BlockOption& b, Fn&& fn) {
    if (b.type == Mono) {
        fn(ColourTree, b.payload.pair);
        fn(PatternTree, b.payload.pattern);
    } else if (b.type == Full) {
        for (unsigned r = 0; r < 4; ++r) {
            fn(FullTree, b.payload.a[r]);
            fn(FullTree, b.payload.b[r]);
        }
    }
}

// What the decoder's cells of each tree hold, as far as the path so far tells; -1 where
// it does not.
struct KnownCells {
    std::array<std::array<int32_t, 3>, 3> value{{{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}};

    double send(const CostModel& m, TreeIndex t, uint16_t v) {
        std::array<int32_t, 3>& c = value[t];
        double bits = m.value(t, v);
        for (unsigned k = 0; k < 3; ++k)
            if (c[k] == v) {
                if (m.cell(t, k) > 0) bits = m.cell(t, k);
                break;
            }
        if (c[0] != v) c = {v, c[0], c[1]};
        return bits;
    }
};

// Bits of the block's payload; `before`, when it continues a run of the same type, is the
// block just before it, whose values the cells then still hold. Repeats within a block
// (two-colour or flat rows sent as full) are what the cells make cheap.
double PayloadBits(const CostModel& m, const BlockOption& b, const BlockOption* before) {
    KnownCells cells;
    if (before) ForEachPayloadValue(*before, [&](TreeIndex t, uint16_t v) { cells.send(m, t, v); });
    double bits = 0;
    ForEachPayloadValue(b, [&](TreeIndex t, uint16_t v) { bits += cells.send(m, t, v); });
    return bits;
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
            double best = (i > 0 ? cost[i - 1][bestPrev] : 0) + m.runStart(b->type, b->colour) +
                          PayloadBits(m, *b, nullptr);
            from[i][s] = static_cast<int8_t>(bestPrev);
            if (i > 0 && cost[i - 1][s] < kNone) {
                const BlockOption* p = Pick(blocks[i - 1], BlockType(s));
                if (s != Solid || p->colour == b->colour) {
                    const double onward = cost[i - 1][s] + PayloadBits(m, *b, p);
                    if (onward < best) best = onward, from[i][s] = int8_t(s);
                }
            }
            cost[i][s] = best;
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
    // Symbols as the writer sends them: a value the cells hold goes through its cell.
    std::array<std::vector<uint64_t>, 4> counts;
    for (auto& c : counts) c.assign(kBigTreeSymbols, 0);
    std::vector<uint32_t> typeSymbols; // per run, in order
    auto symbolOf = [](RecentCells& cells, uint16_t v) {
        uint32_t symbol = v;
        for (unsigned k = 0; k < 3; ++k)
            if (cells.value[k] == v) {
                symbol = kCellSymbol + k;
                break;
            }
        cells.decoded(v);
        return symbol;
    };
    for (const auto& runs : frames) {
        std::array<RecentCells, 4> cells{};
        for (const Run& run : runs) {
            const uint32_t type = symbolOf(cells[TypeTree], run.typeValue());
            ++counts[TypeTree][type];
            typeSymbols.push_back(type);
            for (const Block& b : run.blocks) {
                if (run.type == Mono) {
                    ++counts[ColourTree][symbolOf(cells[ColourTree], b.pair)];
                    ++counts[PatternTree][symbolOf(cells[PatternTree], b.pattern)];
                } else if (run.type == Full) {
                    for (unsigned r = 0; r < 4; ++r) {
                        ++counts[FullTree][symbolOf(cells[FullTree], b.a[r])];
                        ++counts[FullTree][symbolOf(cells[FullTree], b.b[r])];
                    }
                }
            }
        }
    }

    CostModel m;
    std::array<std::vector<float>, 4> sent; // per tree, per symbol: code length
    for (unsigned t = 0; t < 4; ++t) {
        m.bits_[t].assign(0x10000, 0);
        sent[t].assign(kBigTreeSymbols, 0);
        HuffmanCode code = HuffmanCode::FromWeights(counts[t]);
        // Each leaf is described in the tree block by its place in the tree and its two
        // bytes, coded with byte trees built from the leaves' bytes.
        std::array<uint64_t, 256> low{}, high{};
        for (const Leaf& l : code.leaves())
            if (l.symbol < kCellSymbol) ++low[l.symbol & 0xFF], ++high[l.symbol >> 8];
        std::array<float, 256> lowBits{}, highBits{};
        const HuffmanCode lowCode = HuffmanCode::FromWeights(low);
        const HuffmanCode highCode = HuffmanCode::FromWeights(high);
        for (const Leaf& l : lowCode.leaves()) lowBits[l.symbol] = l.length;
        for (const Leaf& l : highCode.leaves()) highBits[l.symbol] = l.length;
        unsigned longest = 0;
        double described = 0;
        size_t leaves = 0;
        for (const Leaf& l : code.leaves()) {
            // A lone leaf costs no bits to decode, but a second value would cost one.
            const float length = std::max<float>(l.length, 0.5f);
            sent[t][l.symbol] = length;
            longest = std::max<unsigned>(longest, l.length);
            if (l.symbol >= kCellSymbol) {
                m.cellBits_[t][l.symbol - kCellSymbol] = length;
                continue;
            }
            // The leaf's description is shared by the values sent through it.
            const float leaf = 2 + lowBits[l.symbol & 0xFF] + highBits[l.symbol >> 8];
            m.bits_[t][l.symbol] = length + leaf / float(counts[t][l.symbol]);
            described += leaf;
            ++leaves;
        }
        // A new leaf lengthens the code and is described in the tree block.
        m.unseen_[t] = longest + 1 + (leaves ? described / double(leaves) : 18.0);
    }

    // What starting a run costs, by type (and colour), as the runs were sent.
    std::array<double, 4> sum{}, weight{};
    std::array<double, 256> solidSum{}, solidWeight{};
    size_t next = 0;
    for (const auto& runs : frames)
        for (const Run& run : runs) {
            const uint32_t symbol = typeSymbols[next++];
            const double bits =
                symbol < kCellSymbol ? m.bits_[TypeTree][symbol] : sent[TypeTree][symbol];
            sum[run.type] += bits;
            weight[run.type] += 1;
            if (run.type == Solid) {
                solidSum[run.colour] += bits;
                solidWeight[run.colour] += 1;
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
