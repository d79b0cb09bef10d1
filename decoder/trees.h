// The four big Huffman trees of a video and the byte trees they are sent with.
#pragma once

#include <cstdint>

#include "decoder/bits.h"
#include "decoder/korva.h"

namespace korva {

enum TreeIndex { kPatternTree = 0, kColourTree = 1, kFullTree = 2, kTypeTree = 3 };

// Node entries, 32 bits: an internal entry has the distance to its 1-child in units of
// two entries in the upper half and the escape value in the lower half; a leaf has its
// output value in the upper half and its coded value in the lower half.
struct BigTree {
    uint32_t* nodes = nullptr;
    uint32_t room = 0;          // entries allocated
    uint32_t headerEntries = 0; // entries the file header declares
    uint32_t stored = 0;        // entries read from the stream
    // Lookup tables of 2^tableBits entries, and subRoom second-level tables of
    // 2^kSubTableBits entries, see kUseKind. Split in two so that the bits a value takes
    // come from a table small enough to stay in the first-level cache.
    uint32_t tableBits = 12;
    uint32_t subRoom = 0;
    uint32_t* tableLeaf = nullptr;
    uint8_t* tableUse = nullptr;
    uint32_t* subLeaf = nullptr;
    uint8_t* subUse = nullptr;
    uint32_t* cells[3] = {}; // recent values: most recent first
    uint32_t reset = 0;      // the cells' content at every frame start
    bool present = false;
};

// Lookup entries for the next tableBits bits from the root: a byte of the bits used
// (bits 0-5) and a kind (bits 6-7), and beside it the whole leaf entry, so that a short
// code costs one lookup. A cell's content is known only while decoding, so its entry holds
// the cell number; a code longer than the table holds the offset of its second-level
// table, or beyond those the node to go on from bit by bit.
inline constexpr uint32_t kUseKind = 0xC0;
inline constexpr uint32_t kUseCell = 0x40, kUseSub = 0x80, kUseLong = 0xC0;
// Table widths: the type tree's first level is smaller.
inline constexpr uint32_t kTypeTableBits = 10, kTableBits = 12;
inline constexpr uint32_t kSubTableBits = 4, kMaxSubTables = 1024;
inline constexpr uint32_t kDecodeBits = kTableBits + kSubTableBits;

} // namespace korva

struct KorvaTrees {
    korva::BigTree tree[4];
    uint32_t escape = 0;
    uint32_t bytes = 0; // size of the block, for the record's accounting
};

namespace korva {

// Largest node array a header may declare: 65535 leaves, their internal nodes and cells.
inline constexpr uint32_t kMaxTreeBytes = 4 * (2 * 65536 + 4);

// Allocates the tree memory for the four header sizes; null when it cannot.
KorvaTrees* AllocateTrees(Korva* k, const uint32_t sizes[4]);
void FreeTrees(Korva* k);
// Reads the four trees from the tree block; false when the block is not a valid set.
bool BuildTrees(KorvaTrees* t, const uint8_t* block, uint32_t blockBytes);
// Output values of colour trees and solid type values through `remap`, from coded values.
void RemapTrees(KorvaTrees* t, const uint8_t remap[256]);

// Byte tree, read into a 2048-byte area: leaves have bit 31 set and the value in bits
// 0-7; an internal entry holds the distance in entries to its 1-child.
struct ByteTree {
    uint32_t entries[511];
    uint32_t count = 0;
};
bool ReadByteTree(BitReader& bits, ByteTree& tree);

inline uint32_t DecodeByte(const ByteTree& tree, BitReader& bits) {
    uint32_t i = 0;
    uint32_t e = tree.entries[0];
    while (!(e & 0x80000000u)) {
        i += bits.Bit() ? e : 1;
        e = tree.entries[i];
    }
    return e & 0xFF;
}

// What decoding reads and changes of a tree, held by value in the frame decoder: pixel
// stores may alias anything, so fields in the tree memory would be reloaded after each of
// them. The cells live here for the frame, not in the node array.
struct TreeCursor {
    const uint32_t* leaf;
    const uint8_t* use;
    const uint32_t* subLeaf;
    const uint8_t* subUse;
    const uint32_t* nodes;
    uint32_t cellAt[3]; // node indexes of the cells, for codes longer than both tables
    uint32_t c0, c1, c2;
};

inline TreeCursor CursorOf(const BigTree& t) {
    return {t.tableLeaf,
            t.tableUse,
            t.subLeaf,
            t.subUse,
            t.nodes,
            {uint32_t(t.cells[0] - t.nodes), uint32_t(t.cells[1] - t.nodes),
             uint32_t(t.cells[2] - t.nodes)},
            t.reset,
            t.reset,
            t.reset};
}

// The rest of a code longer than both table levels, bit by bit from node i; the reader
// comes back refilled. Out of line and by value, so that the frame decoder's loops keep
// their registers.
struct LongCode {
    BitReader bits;
    uint32_t node; // the leaf
};
[[gnu::noinline]] LongCode DecodeLong(BitReader bits, const uint32_t* nodes, uint32_t escape,
                                      uint32_t i);

// Puts e in front of the cells; a repeat of the most recent value leaves them alone. Whether
// a value repeats is as unpredictable as the picture, and the compiler turns the plain
// selects into a branch, so on x86-64 they are conditional moves by hand.
[[gnu::always_inline]] inline void ShiftCells(TreeCursor& t, uint32_t e) {
#if defined(__x86_64__)
    asm("cmpl %[e], %[c0]\n\t"
        "cmovnel %[c1], %[c2]\n\t"
        "cmovnel %[c0], %[c1]"
        : [c2] "+r"(t.c2), [c1] "+r"(t.c1)
        : [c0] "r"(t.c0), [e] "r"(e)
        : "cc");
#else
    const bool moved = e != t.c0;
    t.c2 = moved ? t.c1 : t.c2;
    t.c1 = moved ? t.c0 : t.c1;
#endif
    t.c0 = e;
}

// One value from a big tree. The reader must hold at least kDecodeBits bits: both table
// levels use at most that many, and a code longer than both leaves the reader refilled.
// Every value passes through the recent-value cells.
template <uint32_t kBits> // the tree's tableBits
[[gnu::always_inline]] inline uint32_t DecodeValue(TreeCursor& t, uint32_t escape,
                                                   BitReader& bits) {
    const size_t at = size_t(bits.Buffer() & ((uint64_t{1} << kBits) - 1));
    uint32_t use = t.use[at];
    uint32_t e = t.leaf[at];
    bits.SkipTagged(uint8_t(use));
    // Cells and codes longer than the table share one test: plain short codes are most.
    if (use & kUseKind) [[unlikely]] {
        bits.Untag(uint8_t(use));
        if ((use & kUseKind) == kUseSub) {
            const size_t next = e + size_t(bits.Buffer() & ((1u << kSubTableBits) - 1));
            use = t.subUse[next];
            e = t.subLeaf[next];
            bits.SkipTagged(uint8_t(use));
            bits.Untag(uint8_t(use));
        }
        if ((use & kUseKind) == kUseLong) [[unlikely]] {
            const LongCode r = DecodeLong(bits, t.nodes, escape, e);
            bits = r.bits;
            e = t.nodes[r.node];
            use = 0;
            for (uint32_t k = 0; k < 3; ++k) {
                if (r.node == t.cellAt[k]) {
                    use = kUseCell;
                    e = k;
                }
            }
        }
        if ((use & kUseKind) == kUseCell) e = e == 0 ? t.c0 : e == 1 ? t.c1 : t.c2;
    }
    ShiftCells(t, e);
    return e >> 16;
}

} // namespace korva
