/*
 * Builds prefix codes from symbol weights or from code lengths and writes them as a pre-order bit
 * tree. FromWeights uses a two-queue Huffman merge only to find each symbol's length, then hands
 * the lengths to FromLengths. FromLengths checks that the lengths fill the code space, sorts the
 * leaves canonically by length and then symbol, and assigns code words by counting upward,
 * bit-reversed into stream order. writeTree relies on that canonical order: every subtree's leaves
 * form one contiguous range with its 0-branch leaves first, so the tree is written by splitting
 * ranges on one code bit per level.
 */
#include "tools/writer/huffman.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace korva::writer {

namespace {

// Reverses the low `length` bits, turning a canonical count written most significant bit first
// into stream order. For example, 110 with length 3 becomes 011, whose bit 0 holds the root branch
// 1.
uint64_t ReverseBits(uint64_t v, unsigned length) {
    uint64_t r = 0;
    for (unsigned i = 0; i < length; ++i) {
        r = (r << 1) | (v & 1);
        v >>= 1;
    }
    return r;
}

} // namespace

HuffmanCode HuffmanCode::FromWeights(std::span<const uint64_t> weights) {
    struct Item {
        uint64_t weight;
        uint32_t symbol;
    };
    std::vector<Item> items;
    for (uint32_t s = 0; s < weights.size(); ++s)
        if (weights[s] != 0) items.push_back({weights[s], s});
    // No non-zero weight gives an empty code. A lone symbol gets the 0-bit code, since a merge
    // needs two nodes.
    if (items.empty()) return {};
    if (items.size() == 1) return FromLengths({{items[0].symbol, 0}});
    // The two-queue merge picks the two lightest nodes only if the leaf queue is in non-decreasing
    // weight.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.weight != b.weight ? a.weight < b.weight : a.symbol < b.symbol;
    });

    // Two-queue construction: leaves sorted by weight, merged nodes come out in
    // non-decreasing weight. Nodes 0..n-1 are the leaves, n.. the merged nodes.
    const size_t n = items.size();
    // n leaves and n - 1 merges make 2n - 1 nodes; every node but the root gets a parent.
    std::vector<uint64_t> weight(2 * n - 1);
    std::vector<uint32_t> parent(2 * n - 1);
    for (size_t i = 0; i < n; ++i) weight[i] = items[i].weight;
    size_t nextLeaf = 0, nextMerged = n, created = n;
    auto takeSmallest = [&] {
        // On equal weight the leaf goes first, which keeps the longest code short.
        if (nextLeaf < n && (nextMerged == created || weight[nextLeaf] <= weight[nextMerged]))
            return nextLeaf++;
        return nextMerged++;
    };
    while (created < 2 * n - 1) {
        size_t a = takeSmallest();
        size_t b = takeSmallest();
        weight[created] = weight[a] + weight[b];
        // Unsigned addition wraps on overflow, which shows as a sum smaller than one of its
        // addends.
        if (weight[created] < weight[a]) throw std::overflow_error("Huffman weights overflow");
        parent[a] = parent[b] = static_cast<uint32_t>(created);
        ++created;
    }
    // The root is the last node made, and every parent comes after its children.
    std::vector<uint32_t> depth(2 * n - 1, 0);
    // Walking down from the root (index 2n - 2) sets each parent's depth before its children's.
    // Example: weights A1, B1, C2 merge A and B into node 3 of weight 2; leaf C then wins the tie
    // against node 3, so C gets depth 1 and A and B get depth 2.
    for (size_t i = 2 * n - 1; i-- > 0;)
        if (i != 2 * n - 2) depth[i] = depth[parent[i]] + 1;

    std::vector<Leaf> leaves(n);
    for (size_t i = 0; i < n; ++i) {
        if (depth[i] > kMaxLength)
            throw std::length_error("Huffman code longer than " + std::to_string(kMaxLength) +
                                    " bits");
        leaves[i] = {items[i].symbol, static_cast<uint8_t>(depth[i])};
    }
    // Only the lengths are kept; FromLengths rebuilds canonical code words from them, so the shape
    // of the merge tree is not kept.
    return FromLengths(std::move(leaves));
}

HuffmanCode HuffmanCode::FromLengths(std::vector<Leaf> leaves) {
    HuffmanCode code;
    if (leaves.empty()) return code;
    std::sort(leaves.begin(), leaves.end(), [](const Leaf& a, const Leaf& b) {
        return a.length != b.length ? a.length < b.length : a.symbol < b.symbol;
    });

    // The tree is sent as a full binary tree, so the lengths must use the code space
    // exactly: pair the nodes up level by level and end with one root.
    std::vector<uint64_t> perLength(kMaxLength + 1, 0);
    // Counts the leaves per length, then folds each level into the level above, since every node
    // needs a sibling. Example: lengths 1, 2, 2 fold level 2 into one node, which gives level 1
    // two nodes and a single root. A 0-length leaf among others leaves more than one root and is
    // rejected.
    for (const Leaf& l : leaves) {
        if (l.length > kMaxLength) throw std::length_error("code length above the maximum");
        ++perLength[l.length];
    }
    for (unsigned len = kMaxLength; len > 0; --len) {
        if (perLength[len] % 2 != 0)
            throw std::invalid_argument("code lengths do not make a full tree");
        perLength[len - 1] += perLength[len] / 2;
    }
    if (perLength[0] != 1) throw std::invalid_argument("code lengths do not make a full tree");

    uint32_t maxSymbol = 0;
    for (const Leaf& l : leaves) maxSymbol = std::max(maxSymbol, l.symbol);
    // codes_ is indexed directly by symbol, so its size follows the largest symbol, not the number
    // of leaves.
    code.codes_.assign(size_t{maxSymbol} + 1, CodeWord{});
    uint64_t next = 0;
    unsigned prevLength = leaves.front().length;
    // Each code is the previous one plus one, shifted left by any increase in length. For C1, A2,
    // B2 this gives C=0, A=10 and B=11 before the bits are reversed.
    for (const Leaf& l : leaves) {
        next <<= (l.length - prevLength);
        prevLength = l.length;
        CodeWord& c = code.codes_[l.symbol];
        if (c.present) throw std::invalid_argument("symbol given twice");
        c = {ReverseBits(next, l.length), l.length, true};
        ++next;
    }
    code.leaves_ = std::move(leaves);
    return code;
}

const CodeWord& HuffmanCode::code(uint32_t symbol) const {
    if (!contains(symbol))
        throw std::out_of_range("symbol " + std::to_string(symbol) + " has no code");
    return codes_[symbol];
}

// Writes the subtree at `depth` whose leaves are leaves_[lo, hi). A single leaf whose length
// equals the depth is the whole subtree; a one-leaf code of length 0 becomes a bare leaf at the
// root. Otherwise bit `depth` of each stream-order code word tells which child a leaf falls under.
void HuffmanCode::writeSubtree(BitWriter& w, size_t lo, size_t hi, unsigned depth,
                               const std::function<void(BitWriter&, uint32_t)>& writeLeaf) const {
    if (hi - lo == 1 && leaves_[lo].length == depth) {
        w.bit(false);
        writeLeaf(w, leaves_[lo].symbol);
        return;
    }
    w.bit(true);
    // Canonical order keeps each subtree's 0-branch leaves before its 1-branch leaves.
    auto first = leaves_.begin() + static_cast<ptrdiff_t>(lo);
    auto last = leaves_.begin() + static_cast<ptrdiff_t>(hi);
    auto split = std::partition_point(
        first, last, [&](const Leaf& l) { return ((codes_[l.symbol].bits >> depth) & 1) == 0; });
    size_t mid = static_cast<size_t>(split - leaves_.begin());
    writeSubtree(w, lo, mid, depth + 1, writeLeaf);
    writeSubtree(w, mid, hi, depth + 1, writeLeaf);
}

void HuffmanCode::writeTree(BitWriter& w,
                            const std::function<void(BitWriter&, uint32_t)>& writeLeaf) const {
    if (leaves_.empty()) throw std::logic_error("an empty tree cannot be written");
    writeSubtree(w, 0, leaves_.size(), 0, writeLeaf);
    // The closing 0 is written once, after the root's subtree, not after every subtree.
    w.bit(false);
}

void HuffmanCode::writeByteTree(BitWriter& w) const {
    writeTree(w, [](BitWriter& out, uint32_t symbol) {
        // Leaf values go out as 8-bit fields, so a larger symbol cannot be written.
        if (symbol > 0xFF) throw std::invalid_argument("byte tree leaf above 255");
        out.put(symbol, 8);
    });
}

} // namespace korva::writer
