// One of the four big trees of a video: the values it codes, its recent-value cells, its
// markers, its Huffman code and its place in the tree block.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "tools/writer/bit_writer.h"
#include "tools/writer/huffman.h"

namespace korva::writer {

enum TreeIndex : uint8_t { PatternTree = 0, ColourTree = 1, FullTree = 2, TypeTree = 3 };

struct TreeOptions {
    bool present = true; // false writes the absent bit (only valid if the tree is never used);
                         // a tree that nothing uses and that has no weights is absent anyway
    std::array<std::optional<uint16_t>, 3> markers; // unset -> values no leaf sends
    bool useCells = false; // code repeats through recent-value cells where they exist
    std::array<bool, 3> cells{true, true, true}; // with useCells: which cells may be used
    // WriteVideo tries every choice of cells and keeps the one that makes the tree and its
    // values take the fewest bits.
    bool chooseCells = false;
    // Huffman weights that replace the counted ones, by value; a value listed here gets a
    // leaf even when nothing sends it. Lets tests force deep codes or a present, unused tree.
    std::map<uint16_t, uint64_t> weights;
    std::array<std::optional<uint64_t>, 3> cellWeights; // the same for the cell leaves
};

// The decoder's three recent-value cells of one tree: every decoded value passes through
// them, and they are reset to 0 at the start of each frame's video.
struct RecentCells {
    std::array<uint16_t, 3> value{};

    void reset() { value = {}; }
    void decoded(uint16_t v) {
        if (v == value[0]) return;
        value[2] = value[1];
        value[1] = value[0];
        value[0] = v;
    }
};

// Symbols of a big tree's code: the 16-bit values sent as themselves, and the three cells.
inline constexpr uint32_t kCellSymbol = 0x10000; // + cell number
inline constexpr uint32_t kBigTreeSymbols = kCellSymbol + 3;

// Use in two passes over the same values: count() them all (calling startFrame() where each
// frame's video starts), finish(), then put() them again in the same order.
class BigTreeWriter {
  public:
    explicit BigTreeWriter(const TreeOptions& options);

    void startFrame() { cells_.reset(); }
    void count(uint16_t value) { ++weights_[next(value)]; }
    // Picks the markers and builds the code. Throws std::invalid_argument when the options
    // contradict the values (a used tree marked absent, a marker equal to a sent value).
    void finish();
    void put(BitWriter& w, uint16_t value) { code_.put(w, next(value)); }

    bool present() const { return !code_.empty(); }
    // Bits the tree takes in the tree block plus bits of all the values counted.
    uint64_t totalBits() const;
    // Presence bit, then for a present tree: both byte trees, the markers, the tree.
    void write(BitWriter& w) const;
    // Node array bytes for the header: the tree's entries plus room for three spare cells.
    uint32_t nodeArrayBytes() const;
    const std::array<uint16_t, 3>& markers() const { return markers_; }
    const HuffmanCode& code() const { return code_; }
    // The value a leaf is sent as (a cell leaf is sent as its marker).
    uint16_t leafValue(uint32_t symbol) const {
        return symbol >= kCellSymbol ? markers_[symbol - kCellSymbol]
                                     : static_cast<uint16_t>(symbol);
    }
    // Marks the values the decoder counts as leaf values when it picks its escape value;
    // cell leaves count as 0.
    void markLeafValues(std::vector<bool>& used) const;

  private:
    // The symbol that sends value now; applies the decoder's cell update.
    uint32_t next(uint16_t value) {
        uint32_t symbol = value;
        for (unsigned k = 0; k < 3; ++k)
            if (cellUsable_[k] && cells_.value[k] == value) {
                symbol = kCellSymbol + k;
                break;
            }
        cells_.decoded(value);
        return symbol;
    }

    TreeOptions options_;
    std::array<bool, 3> cellUsable_{};
    RecentCells cells_;
    std::vector<uint64_t> weights_;
    std::array<uint16_t, 3> markers_{};
    HuffmanCode code_, low_, high_;
};

} // namespace korva::writer
