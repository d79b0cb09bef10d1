#include "tools/writer/big_tree.h"

#include <stdexcept>
#include <string>

namespace korva::writer {

BigTreeWriter::BigTreeWriter(const TreeOptions& options)
    : options_(options), weights_(kBigTreeSymbols, 0) {
    // With two equal markers only the first becomes a cell; the later cell is a spare the
    // decoder never returns, so nothing may be sent through it.
    for (unsigned k = 0; k < 3; ++k) {
        cellUsable_[k] = options.useCells && options.cells[k];
        for (unsigned j = 0; j < k; ++j)
            if (options.markers[k] && options.markers[j] == options.markers[k])
                cellUsable_[k] = false;
    }
}

void BigTreeWriter::finish() {
    for (auto [value, weight] : options_.weights) {
        if (weight == 0 && weights_[value] != 0)
            throw std::invalid_argument("weight 0 for a value the tree sends");
        weights_[value] = weight;
    }
    for (unsigned k = 0; k < 3; ++k)
        if (options_.cellWeights[k]) {
            if (*options_.cellWeights[k] == 0 && weights_[kCellSymbol + k] != 0)
                throw std::invalid_argument("weight 0 for a cell the tree sends");
            weights_[kCellSymbol + k] = *options_.cellWeights[k];
        }

    bool used = false;
    for (uint64_t w : weights_) used = used || w != 0;
    if (!options_.present) {
        if (used) throw std::invalid_argument("a tree marked absent has values to send");
        return;
    }
    if (!used) return;

    // A leaf whose value equals a marker becomes a cell, so no marker may equal a value
    // sent as itself.
    std::vector<bool> taken(0x10000, false);
    std::array<bool, 256> lowBytes{}, highBytes{};
    for (uint32_t v = 0; v < 0x10000; ++v)
        if (weights_[v] != 0) {
            taken[v] = true;
            lowBytes[v & 0xFF] = highBytes[v >> 8] = true;
        }
    for (unsigned k = 0; k < 3; ++k)
        if (options_.markers[k] && taken[*options_.markers[k]])
            throw std::invalid_argument("marker " + std::to_string(k) +
                                        " equals a value the tree sends");
    for (unsigned k = 0; k < 3; ++k)
        if (options_.markers[k]) markers_[k] = *options_.markers[k];
    for (unsigned k = 0; k < 3; ++k)
        if (options_.markers[k]) taken[*options_.markers[k]] = true;

    auto pick = [&](bool preferKnownBytes) -> uint16_t {
        // A cell leaf is sent through the byte trees like any value: a marker made of bytes
        // the trees already hold adds no byte leaves.
        if (preferKnownBytes)
            for (unsigned hi = 0; hi < 256; ++hi)
                if (highBytes[hi])
                    for (unsigned lo = 0; lo < 256; ++lo)
                        if (lowBytes[lo] && !taken[hi << 8 | lo]) return hi << 8 | lo;
        for (uint32_t v = 0; v < 0x10000; ++v)
            if (!taken[v]) return static_cast<uint16_t>(v);
        throw std::length_error("no 16-bit value left for a marker");
    };
    for (bool cellLeaves : {true, false})
        for (unsigned k = 0; k < 3; ++k)
            if (!options_.markers[k] && (weights_[kCellSymbol + k] != 0) == cellLeaves) {
                markers_[k] = pick(cellLeaves);
                taken[markers_[k]] = true;
            }
    for (unsigned k = 0; k < 3; ++k)
        for (unsigned j = 0; j < k; ++j)
            if (weights_[kCellSymbol + k] != 0 && markers_[j] == markers_[k])
                throw std::invalid_argument("cell " + std::to_string(k) +
                                            " has a leaf but shares its marker");

    code_ = HuffmanCode::FromWeights(weights_);
    std::array<uint64_t, 256> low{}, high{};
    for (const Leaf& leaf : code_.leaves()) {
        uint16_t v = leafValue(leaf.symbol);
        ++low[v & 0xFF];
        ++high[v >> 8];
    }
    low_ = HuffmanCode::FromWeights(low);
    high_ = HuffmanCode::FromWeights(high);
}

void BigTreeWriter::write(BitWriter& w) const {
    w.bit(present());
    if (!present()) return;
    w.bit(true);
    low_.writeByteTree(w);
    w.bit(true);
    high_.writeByteTree(w);
    for (uint16_t m : markers_) w.put(m, 16);
    code_.writeTree(w, [this](BitWriter& out, uint32_t symbol) {
        uint16_t v = leafValue(symbol);
        low_.put(out, v & 0xFF);
        high_.put(out, v >> 8);
    });
}

uint64_t BigTreeWriter::totalBits() const {
    BitWriter w;
    write(w);
    uint64_t bits = w.bitCount();
    for (const Leaf& leaf : code_.leaves()) bits += weights_[leaf.symbol] * leaf.length;
    return bits;
}

uint32_t BigTreeWriter::nodeArrayBytes() const {
    // An absent tree still gets one entry: its cells point at the array's start and are
    // reset every frame.
    if (!present()) return 4;
    return static_cast<uint32_t>(2 * code_.size() - 1 + 3) * 4;
}

void BigTreeWriter::markLeafValues(std::vector<bool>& used) const {
    for (const Leaf& leaf : code_.leaves())
        used[leaf.symbol >= kCellSymbol ? 0 : leaf.symbol] = true;
}

} // namespace korva::writer
