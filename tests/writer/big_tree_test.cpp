/*
 * Checks BigTreeWriter, which codes 16-bit values in two passes. The first pass counts values
 * through startFrame and count, then finish; the second writes the tree and puts each value, again
 * frame by frame. Optionally, repeats of recent values go through three cells named by marker
 * values, and the cells start over at each frame. ReadBigTree and decode from mini_reader must
 * return the same frames. The tests also check the number of cell leaves, the node array size,
 * exact bits, the choice of markers, contradicting options being refused, and codes deeper than 12
 * bits.
 */
#include "tools/writer/big_tree.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "bits.h"
#include "mini_reader.h"

namespace korva::writer {
namespace {

using Frames = std::vector<std::vector<uint16_t>>;

struct Written {
    std::vector<uint8_t> bytes;
    // The bits taken by the tree alone, before any value.
    size_t treeBits = 0;
};

// The tree, then every frame's values, as the decoder meets them.
Written WriteTreeAndValues(BigTreeWriter& tree, const Frames& frames) {
    // The counting pass walks the same frames that the put pass later writes, so the code is built
    // from exactly the values it must carry.
    for (const auto& f : frames) {
        tree.startFrame();
        for (uint16_t v : f) tree.count(v);
    }
    tree.finish();
    BitWriter w;
    tree.write(w);
    size_t treeBits = w.bitCount();
    for (const auto& f : frames) {
        tree.startFrame();
        for (uint16_t v : f) tree.put(w, v);
    }
    return {w.bytes(), treeBits};
}

Frames ReadBack(const std::vector<uint8_t>& bytes, const Frames& shape,
                testing::BigTree* out = nullptr) {
    testing::BitReader r(bytes);
    testing::BigTree tree = testing::ReadBigTree(r);
    Frames got;
    for (const auto& f : shape) {
        // Mirrors startFrame on the writing side, so the cells start empty in every frame.
        tree.resetCells();
        got.emplace_back();
        for (size_t i = 0; i < f.size(); ++i) got.back().push_back(tree.decode(r));
    }
    if (out) *out = tree;
    return got;
}

TEST(BigTree, ValuesRoundTripWithAndWithoutCells) {
    struct Case {
        const char* name;
        Frames frames;
        TreeOptions options;
        size_t cellLeaves; // leaves that are cells in the written tree
    };
    // Markers left empty are for the writer to choose.
    auto cells = [](std::array<std::optional<uint16_t>, 3> markers = {}) {
        TreeOptions o;
        o.useCells = true;
        o.markers = markers;
        return o;
    };
    const Case cases[] = {
        {"plain values", {{5, 6, 7, 5, 5}, {7, 7, 6}}, {}, 0},
        {"repeat goes through cell 0", {{9, 9, 9, 9}}, cells(), 1},
        {"A B A uses cell 1", {{0x100, 0x200, 0x100, 0x200, 0x100}}, cells(), 1},
        {"A B C A uses cell 2", {{1, 2, 3, 1, 2, 3, 1}}, cells(), 1},
        {"0 at a frame start is cell 0", {{0, 4, 0}, {0, 0}}, cells(), 2},
        {"cells restart each frame", {{3, 4}, {4, 3}, {3, 4}}, cells(), 0},
        {"explicit markers", {{1, 2, 1, 2, 2}}, cells({0x7777, 0x8888, 0x9999}), 2},
        {"equal markers leave cell 1 unused",
         {{1, 2, 1, 2, 3, 1}},
         cells({0x7777, 0x7777, 0x9999}),
         1},
    };
    for (const Case& c : cases) {
        BigTreeWriter tree(c.options);
        Written w = WriteTreeAndValues(tree, c.frames);
        testing::BigTree read;
        EXPECT_EQ(ReadBack(w.bytes, c.frames, &read), c.frames) << c.name;
        size_t cellLeaves = 0;
        for (const auto& node : read.nodes) cellLeaves += node.leaf && node.cell >= 0;
        EXPECT_EQ(cellLeaves, c.cellLeaves) << c.name;
        // The node array is 4 bytes per node plus 12; for example, a one-leaf tree has 1 node and
        // takes 16 bytes.
        EXPECT_EQ(tree.nodeArrayBytes(), (read.nodes.size() + 3) * 4) << c.name;
    }
}

TEST(BigTree, OneLeafTreeMatchesHandBits) {
    BigTreeWriter tree({});
    Written w = WriteTreeAndValues(tree, {{0x0102, 0x0102}});
    // No marker may be 0x0102; the free values picked are 0, 1 and 2.
    std::string expected = "1  1 0" + testing::Field(0x02) + "0  1 0" + testing::Field(0x01) +
                           "0 " + testing::Field(0, 16) + testing::Field(1, 16) +
                           testing::Field(2, 16) + "0 0";
    // A one-leaf tree spends no bits on values, so the whole stream is the tree.
    EXPECT_EQ(w.bytes, testing::PackBits(expected));
    // 1 presence bit, then 11 bits each for the low byte 0x02 and the high byte 0x01, then three
    // 16-bit markers and 2 final bits: 73 in all.
    EXPECT_EQ(w.treeBits, 1 + 11 + 11 + 48 + 2u) << "a one-leaf tree's values take no bits";
    EXPECT_EQ(tree.nodeArrayBytes(), 16u);
}

TEST(BigTree, MarkersAvoidSentValuesAndReuseKnownBytes) {
    TreeOptions o;
    o.useCells = true;
    BigTreeWriter tree(o);
    Frames frames{{}};
    // Values 0..299 are sent as themselves, so a marker must be 0 or at least 300; the leaves'
    // high bytes are only 0 or 1, so the first two markers keep their high byte at most 1.
    for (uint16_t v = 0; v < 300; ++v) frames[0].push_back(v);
    frames[0].push_back(7);
    frames[0].push_back(299); // through cell 1; the leading 0 went through cell 0
    Written w = WriteTreeAndValues(tree, frames);
    EXPECT_EQ(ReadBack(w.bytes, frames), frames);
    for (unsigned k = 0; k < 3; ++k) {
        uint16_t m = tree.markers()[k];
        EXPECT_TRUE(m == 0 || m >= 300) << "marker " << k << " equals a value sent as itself";
        if (k < 2) {
            EXPECT_LE(m >> 8, 1) << "cell " << k << " adds a high byte the leaves lack";
        }
    }
}

TEST(BigTree, OptionsThatContradictTheValuesAreRefused) {
    TreeOptions markerClash;
    markerClash.markers[1] = 42;
    BigTreeWriter clash(markerClash);
    clash.count(42);
    // Marker 42 for cell 1 equals a counted value.
    EXPECT_THROW(clash.finish(), std::invalid_argument);

    TreeOptions absent;
    absent.present = false;
    BigTreeWriter used(absent);
    used.count(1);
    // A tree marked absent has had a value counted.
    EXPECT_THROW(used.finish(), std::invalid_argument);

    TreeOptions shared;
    shared.markers = {5, 5, 6};
    shared.cellWeights[1] = 3; // cell 1 would be a leaf, but marker 5 makes it cell 0
    BigTreeWriter sharedMarker(shared);
    sharedMarker.count(1);
    // Markers 0 and 1 are both 5, yet cell 1 is given a weight.
    EXPECT_THROW(sharedMarker.finish(), std::invalid_argument);
}

TEST(BigTree, UnusedTreeIsAbsentUnlessGivenWeights) {
    BigTreeWriter unused({});
    Written w = WriteTreeAndValues(unused, {});
    EXPECT_FALSE(unused.present());
    // An absent tree costs a single 0 bit and a 4-byte node array.
    EXPECT_EQ(w.treeBits, 1u);
    EXPECT_EQ(w.bytes, testing::PackBits("0"));
    EXPECT_EQ(unused.nodeArrayBytes(), 4u);

    TreeOptions o;
    // Weights alone make the tree present with one code per weighted value, even when no value is
    // counted.
    o.weights = {{10, 1}, {20, 1}};
    BigTreeWriter weighted(o);
    WriteTreeAndValues(weighted, {});
    EXPECT_TRUE(weighted.present());
    EXPECT_EQ(weighted.code().size(), 2u);
}

TEST(BigTree, WeightsForceCodesDeeperThanTheLookupTables) {
    TreeOptions o;
    o.useCells = true;
    // Fibonacci weights 1, 1, 2, 3, 5 and so on for 24 values make each value about as heavy as
    // all lighter ones together. This pushes codes into a long chain deeper than 12 bits.
    uint64_t a = 1, b = 1;
    for (uint16_t v = 0; v < 24; ++v) {
        o.weights[static_cast<uint16_t>(1000 + v)] = a;
        uint64_t next = a + b;
        a = b;
        b = next;
    }
    // A weight for cell 2 puts that cell into the tree, although the frames never need it.
    o.cellWeights[2] = 1;
    BigTreeWriter tree(o);
    Frames frames{{1000, 1023, 1001, 1000, 1022, 1000}, {1000, 1000}};
    Written w = WriteTreeAndValues(tree, frames);
    testing::BigTree read;
    EXPECT_EQ(ReadBack(w.bytes, frames, &read), frames);
    EXPECT_GT(read.deepestCode(), 12u);
}

} // namespace
} // namespace korva::writer
