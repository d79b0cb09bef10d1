/*
 * Tests HuffmanCode, built either from symbol weights or from explicit (symbol, length) leaves.
 * Weight-built codes are checked against an independent priority-queue cost and for a full
 * prefix-free set of words. Length sets that leave or oversubscribe code space are checked for
 * refusal, and so are repeated symbols. Emitted code words and the serialised byte tree are
 * compared with bit strings built by PackBits and Field. Finally, the tree and a message are read
 * back through the test mini reader, which shares no code with the writer.
 */
#include "tools/writer/huffman.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <queue>
#include <random>
#include <stdexcept>

#include "bits.h"
#include "mini_reader.h"

namespace korva::writer {
namespace {

using testing::Field;
using testing::PackBits;

// Cost of an optimal code, computed apart from the code under test: the sum of the
// weights of all merged nodes.
uint64_t OptimalCost(std::vector<uint64_t> weights) {
    // A min-heap, so each step merges the two lightest nodes.
    std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> q;
    // Zero weights are skipped, matching the rule that a symbol without weight gets no leaf.
    for (uint64_t w : weights)
        if (w) q.push(w);
    uint64_t cost = 0;
    // With one symbol or none the loop never runs, so the cost is 0, as for a 0-bit code.
    while (q.size() > 1) {
        uint64_t a = q.top();
        q.pop();
        uint64_t b = q.top();
        q.pop();
        // Each merge adds one bit to every symbol beneath it, so the sum of merged weights equals
        // the sum of weight times length. For example, {4, 2, 1, 1} merges 2, 4 and 8 for a total
        // of 14, which is 4*1 + 2*2 + 1*3 + 1*3.
        cost += a + b;
        q.push(a + b);
    }
    return cost;
}

// Prefix-free, and the Kraft sum is exactly 1 (the tree is full).
void ExpectFullPrefixCode(const HuffmanCode& code) {
    std::vector<std::string> words;
    unsigned deepest = 0;
    for (const Leaf& l : code.leaves()) {
        const CodeWord& c = code.code(l.symbol);
        ASSERT_EQ(c.length, l.length);
        std::string w;
        // Bit i of the word becomes character i, so strings compare in the order the bits are
        // sent.
        for (unsigned i = 0; i < c.length; ++i) w += (c.bits >> i) & 1 ? '1' : '0';
        words.push_back(w);
        deepest = std::max<unsigned>(deepest, c.length);
    }
    // After sorting, any word that is a prefix of others sorts directly before them, so checking
    // neighbours is enough.
    std::sort(words.begin(), words.end());
    for (size_t i = 1; i < words.size(); ++i)
        EXPECT_NE(words[i].rfind(words[i - 1], 0), 0u) << words[i - 1] << " prefixes " << words[i];
    // A lone leaf has a 0-bit word and is left out of the Kraft check.
    if (words.size() > 1) {
        long double kraft = 0;
        for (const std::string& w : words)
            kraft += 1.0L / static_cast<long double>(1ull << w.size());
        // Every term is a power of two and the depths here stay small, so the sum is exact and can
        // be compared with ==.
        EXPECT_EQ(kraft, 1.0L);
    }
}

TEST(Huffman, KnownWeightsGiveKnownLengths) {
    struct Case {
        std::vector<uint64_t> weights;
        std::vector<uint8_t> lengths; // per symbol with non-zero weight
    };
    // The last case gives lengths 5, 5, 4, 3, 2, 1 because each weight exceeds the sum of all
    // lighter ones, so the tree is a chain.
    const Case cases[] = {
        {{4, 2, 1, 1}, {1, 2, 3, 3}},
        {{1, 1, 1, 1}, {2, 2, 2, 2}},
        {{0, 5, 0, 5}, {1, 1}},
        {{0, 0, 9}, {0}}, // one leaf: a 0-bit code
        {{1, 2, 4, 8, 16, 32}, {5, 5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        HuffmanCode code = HuffmanCode::FromWeights(c.weights);
        std::vector<uint8_t> lengths;
        for (uint32_t s = 0; s < c.weights.size(); ++s)
            if (c.weights[s]) lengths.push_back(code.code(s).length);
        EXPECT_EQ(lengths, c.lengths);
        // A symbol one past the weight vector has no leaf.
        EXPECT_FALSE(code.contains(static_cast<uint32_t>(c.weights.size())));
    }
}

TEST(Huffman, RandomWeightsGiveOptimalFullPrefixCodes) {
    // A fixed seed keeps the weights the same on every run.
    std::mt19937 rng(7);
    for (size_t symbols : {2, 3, 17, 256, 5000}) {
        std::vector<uint64_t> weights(symbols);
        // About a third of the symbols get no weight; the rest get 1 to 1000.
        for (uint64_t& w : weights) w = rng() % 3 == 0 ? 0 : rng() % 1000 + 1;
        // Forces at least two leaves so that a real tree is built.
        weights[0] = weights[1] = 1;
        HuffmanCode code = HuffmanCode::FromWeights(weights);
        ExpectFullPrefixCode(code);
        uint64_t cost = 0;
        for (const Leaf& l : code.leaves()) cost += weights[l.symbol] * l.length;
        EXPECT_EQ(cost, OptimalCost(weights)) << symbols << " symbols";
    }
}

// With Fibonacci weights each merge takes the previous merged node plus one symbol, so 40 symbols
// give the deepest possible code, 39 bits.
TEST(Huffman, FibonacciWeightsGiveDeepCodes) {
    std::vector<uint64_t> weights(40);
    weights[0] = weights[1] = 1;
    for (size_t i = 2; i < weights.size(); ++i) weights[i] = weights[i - 1] + weights[i - 2];
    HuffmanCode code = HuffmanCode::FromWeights(weights);
    ExpectFullPrefixCode(code);
    EXPECT_EQ(code.code(0).length, 39);
    EXPECT_EQ(code.code(39).length, 1);
}

TEST(Huffman, LengthsThatDoNotFillTheCodeSpaceAreRefused) {
    const std::vector<std::vector<Leaf>> bad = {
        {{1, 1}},                 // half the space unused
        {{1, 1}, {2, 1}, {3, 1}}, // oversubscribed
        {{1, 2}, {2, 2}, {3, 2}}, // one code missing
        {{1, 0}, {2, 1}},         // a 0-bit code beside others
    };
    for (const auto& leaves : bad)
        EXPECT_THROW(HuffmanCode::FromLengths(leaves), std::invalid_argument);
    // The same symbol given twice is refused even though the lengths alone would fill the space.
    EXPECT_THROW(HuffmanCode::FromLengths({{1, 1}, {1, 1}}), std::invalid_argument);
}

TEST(Huffman, CodeWordsAreSentRootBranchFirst) {
    // Lengths 1, 2, 3, 3: canonical codes 0, 10, 110, 111 in the order the bits are read.
    HuffmanCode code = HuffmanCode::FromLengths({{'a', 1}, {'b', 2}, {'c', 3}, {'d', 3}});
    BitWriter w;
    for (uint32_t s : {'c', 'a', 'd', 'b'}) code.put(w, s);
    EXPECT_EQ(w.bytes(), PackBits("110 0 111 10"));
    // A symbol with no leaf throws instead of writing anything.
    EXPECT_THROW(code.put(w, 'e'), std::out_of_range);
}

TEST(Huffman, ByteTreeIsPreOrderWithOneClosingBit) {
    // 'A' twice as likely as 'B' and 'C': A = 0, B = 10, C = 11.
    std::vector<uint64_t> weights(256);
    weights['A'] = 2;
    weights['B'] = weights['C'] = 1;
    BitWriter w;
    HuffmanCode::FromWeights(weights).writeByteTree(w);
    // A 1 bit opens an internal node, a 0 bit followed by 8 bits is a leaf, and the final 0 closes
    // the tree. A leaf read after a node's 0 is that node's 0-child, and the nodes that follow
    // form its 1-subtree.
    EXPECT_EQ(w.bytes(),
              PackBits("1 0" + Field('A') + "1 0" + Field('B') + "0" + Field('C') + "0"));

    BitWriter single;
    HuffmanCode::FromLengths({{0x5A, 0}}).writeByteTree(single);
    EXPECT_EQ(single.bytes(), PackBits("0" + Field(0x5A) + "0"));
    // One leaf costs a 0 bit, 8 bits of symbol and the closing 0: 10 bits.
    EXPECT_EQ(single.bitCount(), 10u);
}

TEST(Huffman, ByteTreesReadBackThroughTheDecoderStack) {
    std::mt19937 rng(11);
    for (size_t leaves : {1, 2, 3, 200, 256}) {
        std::vector<uint64_t> weights(256, 0);
        // 37 shares no factor with 256, so each of the chosen leaves lands on a different symbol.
        for (size_t i = 0; i < leaves; ++i) weights[(i * 37 + 5) % 256] = rng() % 500 + 1;
        HuffmanCode code = HuffmanCode::FromWeights(weights);
        BitWriter w;
        code.writeByteTree(w);
        std::vector<uint32_t> message;
        for (int i = 0; i < 300; ++i) message.push_back(code.leaves()[rng() % code.size()].symbol);
        for (uint32_t s : message) code.put(w, s);
        w.put(0xA5, 8); // the tree must end exactly where the writer says

        std::vector<uint8_t> bytes = w.bytes();
        testing::BitReader r(bytes);
        // The tree is read back with the mini reader's own stack decoder, not with any writer
        // code.
        testing::ByteTree tree = testing::ReadByteTree(r);
        for (uint32_t s : message) ASSERT_EQ(tree.decode(r), s) << leaves << " leaves";
        EXPECT_EQ(r.bits(8), 0xA5u) << leaves << " leaves";
    }
}

} // namespace
} // namespace korva::writer
