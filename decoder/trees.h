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
    uint32_t* table = nullptr;  // 2^tableBits entries of (node index << 8 | bits used)
    uint32_t tableBits = 12;
    uint32_t* cells[3] = {}; // recent values: most recent first
    uint32_t reset = 0;      // written into the cells at every frame start
    bool present = false;
};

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
void ResetCells(KorvaTrees* t);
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

// What decoding reads of a tree, held by value: pixel stores may alias anything, and
// fields read through the tree memory would be reloaded after each of them.
struct TreeCursor {
    const uint32_t* table;
    uint32_t* nodes;
    uint32_t* cell0;
    uint32_t* cell1;
    uint32_t* cell2;
    uint32_t tableBits;
};

inline TreeCursor CursorOf(const BigTree& t) {
    return {t.table, t.nodes, t.cells[0], t.cells[1], t.cells[2], t.tableBits};
}

// One value from a big tree: a table lookup resolves codes of up to tableBits bits, longer
// codes go on bit by bit. Every value passes through the recent-value cells.
[[gnu::always_inline]] inline uint32_t DecodeValue(const TreeCursor& t, uint32_t escape,
                                                   BitReader& bits) {
    if (bits.Count() < 32) bits.Refill();
    const uint32_t look = t.table[bits.Peek(t.tableBits)];
    bits.Skip(look & 0xFF);
    uint32_t i = look >> 8;
    uint32_t e = t.nodes[i];
    while ((e & 0xFFFF) == escape) {
        i += bits.Bit() ? (e >> 16) * 2 : 1;
        e = t.nodes[i];
    }
    // A repeat of the most recent value leaves the cells alone. Written without a branch:
    // whether a value repeats is as unpredictable as the picture.
    const uint32_t c0 = *t.cell0, c1 = *t.cell1, c2 = *t.cell2;
    const bool moved = e != c0;
    *t.cell2 = moved ? c1 : c2;
    *t.cell1 = moved ? c0 : c1;
    *t.cell0 = e;
    return e >> 16;
}

} // namespace korva
