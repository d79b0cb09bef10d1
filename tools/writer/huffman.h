// Huffman codes and their pre-order tree form, shared by the big trees, their byte trees
// and the compressed audio deltas.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "tools/writer/bit_writer.h"

namespace korva::writer {

struct Leaf {
    uint32_t symbol = 0;
    uint8_t length = 0; // code length in bits; a one-leaf tree has a 0-bit code
};

// A code word in stream order: bit 0 is the first bit sent, the branch taken at the root.
struct CodeWord {
    uint64_t bits = 0;
    uint8_t length = 0;
    bool present = false;
};

class HuffmanCode {
  public:
    // Deep enough for any weights a whole video can count; deeper codes need weights
    // growing like the Fibonacci numbers past 2^44.
    static constexpr unsigned kMaxLength = 64;

    // Optimal code for the symbols of non-zero weight (weights indexed by symbol). Ties are
    // broken by symbol, so the same weights always give the same code.
    static HuffmanCode FromWeights(std::span<const uint64_t> weights);
    // Canonical code from lengths that fill the code space exactly (Kraft sum 1), so that
    // the tree is full; a single leaf must have length 0.
    static HuffmanCode FromLengths(std::vector<Leaf> leaves);

    // Leaves in canonical order, which is also the pre-order of the tree (0-branch first).
    std::span<const Leaf> leaves() const { return leaves_; }
    size_t size() const { return leaves_.size(); }
    bool empty() const { return leaves_.empty(); }
    bool contains(uint32_t symbol) const {
        return symbol < codes_.size() && codes_[symbol].present;
    }
    // The symbol's code word; throws std::out_of_range for a symbol without a leaf.
    const CodeWord& code(uint32_t symbol) const;
    void put(BitWriter& w, uint32_t symbol) const {
        const CodeWord& c = code(symbol);
        w.put64(c.bits, c.length);
    }

    // Pre-order tree: 1 for an internal node followed by its 0-subtree and its 1-subtree,
    // 0 plus the leaf's value (written by writeLeaf) for a leaf, then one closing 0 bit.
    void writeTree(BitWriter& w,
                   const std::function<void(BitWriter&, uint32_t symbol)>& writeLeaf) const;
    // A byte tree: leaf values as 8-bit fields.
    void writeByteTree(BitWriter& w) const;

  private:
    void writeSubtree(BitWriter& w, size_t lo, size_t hi, unsigned depth,
                      const std::function<void(BitWriter&, uint32_t)>& writeLeaf) const;

    std::vector<Leaf> leaves_;
    std::vector<CodeWord> codes_; // indexed by symbol
};

} // namespace korva::writer
