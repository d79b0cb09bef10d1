#include "decoder/trees.h"

#include <algorithm>
#include <array>
#include <new>

#include "decoder/record.h"

namespace korva {
namespace {

constexpr uint32_t kTableRoom = (3u << kTableBits) + (1u << kTypeTableBits);
constexpr uint32_t kTopMark = 0xFFFFFFFEu;
constexpr uint32_t kEndMark = 0xFFFFFFFFu;

// Pre-order tree reading shared by byte trees and big trees: 1 is an internal node
// followed by its 0-subtree and 1-subtree, 0 is a leaf (its value follows), and one
// closing 0 ends the tree. The stack starts with an end mark under a top-level mark;
// the top-level mark is not pushed back, or the tree would never end.
template <typename ReadLeaf, typename SetChild>
bool ReadPreorder(BitReader& bits, uint32_t capacity, uint32_t* stack, uint32_t& count,
                  ReadLeaf readLeaf, SetChild setChild) {
    uint32_t depth = 0;
    stack[depth++] = kEndMark;
    stack[depth++] = kTopMark;
    count = 0;
    for (;;) {
        if (bits.Overrun()) return false;
        if (bits.Bit()) {
            if (count >= capacity) return false;
            stack[depth++] = count++;
            continue;
        }
        const uint32_t popped = stack[--depth];
        if (popped == kEndMark) return true;
        if (count >= capacity) return false;
        readLeaf(count++);
        if (popped != kTopMark) setChild(popped, count);
    }
}

} // namespace

bool ReadByteTree(BitReader& bits, ByteTree& tree) {
    std::array<uint32_t, 513> stack;
    bool ok = ReadPreorder(
        bits, 511, stack.data(), tree.count,
        [&](uint32_t at) { tree.entries[at] = 0x80000000u | bits.Get(8); },
        [&](uint32_t node, uint32_t child) { tree.entries[node] = child - node; });
    if (!ok || bits.Overrun()) return false;
    for (uint32_t i = 0; i < tree.count; ++i) {
        const uint32_t e = tree.entries[i];
        if (!(e & 0x80000000u) && (i + 1 >= tree.count || i + e >= tree.count)) return false;
    }
    return true;
}

namespace {

// Second-level tables, one per node that the first level reaches internal: at most one
// per first-level entry, and no more than the tree has internal nodes; beyond a cap, the
// longest codes go on bit by bit.
uint32_t SubTableRoom(uint32_t headerEntries, uint32_t tableBits) {
    return std::min({headerEntries / 2 + 1, 1u << tableBits, kMaxSubTables});
}

} // namespace

KorvaTrees* AllocateTrees(Korva* k, const uint32_t sizes[4]) {
    uint64_t nodeEntries = 0, subEntries = 0;
    for (int t = 0; t < 4; ++t) {
        if (sizes[t] > kMaxTreeBytes) return nullptr;
        nodeEntries += sizes[t] / 4 + 3; // three spare entries for cells after each tree
        subEntries +=
            uint64_t{SubTableRoom(sizes[t] / 4, t == kTypeTree ? kTypeTableBits : kTableBits)}
            << kSubTableBits;
    }
    const uint64_t lookEntries = kTableRoom + subEntries;
    const uint64_t bytes = sizeof(KorvaTrees) + (4 + 1) * lookEntries + 4 * nodeEntries;
    auto* block = static_cast<uint8_t*>(RecordAlloc(k, uint32_t(bytes)));
    if (!block) return nullptr;
    auto* trees = new (block) KorvaTrees();
    trees->bytes = uint32_t(bytes);
    static_assert(sizeof(KorvaTrees) % 4 == 0);
    auto* leaves = reinterpret_cast<uint32_t*>(block + sizeof(KorvaTrees));
    auto* nodes = leaves + lookEntries;
    auto* uses = reinterpret_cast<uint8_t*>(nodes + nodeEntries);
    for (int t = 0; t < 4; ++t) {
        BigTree& b = trees->tree[t];
        b.tableBits = t == kTypeTree ? kTypeTableBits : kTableBits;
        b.tableLeaf = leaves;
        b.tableUse = uses;
        leaves += 1u << b.tableBits;
        uses += 1u << b.tableBits;
        b.headerEntries = sizes[t] / 4;
        b.subRoom = SubTableRoom(b.headerEntries, b.tableBits);
        b.subLeaf = leaves;
        b.subUse = uses;
        leaves += uint64_t{b.subRoom} << kSubTableBits;
        uses += uint64_t{b.subRoom} << kSubTableBits;
        b.room = b.headerEntries + 3;
        b.nodes = nodes;
        nodes += b.room;
        // Second-level tables are written whole before they are read, so only the first
        // level starts cleared: clearing all of them cost more than reading the trees.
        std::memset(b.tableLeaf, 0, sizeof(uint32_t) << b.tableBits);
        std::memset(b.tableUse, 0, size_t{1} << b.tableBits);
    }
    std::memset(trees->tree[0].nodes, 0, 4 * nodeEntries);
    return trees;
}

void FreeTrees(Korva* k) {
    if (!k->Trees) return;
    RecordFree(k, k->Trees, k->Trees->bytes);
    k->Trees = nullptr;
}

namespace {

bool ReadBigTree(BitReader& bits, BigTree& t, ByteTree& low, ByteTree& high, uint32_t* stack) {
    if (!bits.Bit()) {
        // Absent: its cells live at the start of its (private) node array.
        t.present = false;
        t.reset = 0;
        t.cells[0] = t.cells[1] = t.cells[2] = &t.nodes[0];
        return true;
    }
    t.present = true;
    // A byte tree that is not sent is the one the previous big tree used.
    if (bits.Bit() && !ReadByteTree(bits, low)) return false;
    if (bits.Bit() && !ReadByteTree(bits, high)) return false;
    if (low.count == 0 || high.count == 0) return false;
    uint32_t markers[3];
    for (uint32_t& m : markers) m = bits.Get(16);

    int cellAt[3] = {-1, -1, -1};
    bool badDistance = false;
    const uint32_t capacity = std::min(t.headerEntries, 2 * 65536u + 1);
    bool ok = ReadPreorder(
        bits, capacity, stack, t.stored,
        [&](uint32_t at) {
            const uint32_t value = DecodeByte(low, bits) + 256 * DecodeByte(high, bits);
            for (int c = 0; c < 3; ++c) {
                if (value == markers[c]) {
                    cellAt[c] = int(at);
                    t.nodes[at] = 1; // a cell leaf: value 0, leaf mark
                    return;
                }
            }
            t.nodes[at] = value << 16 | 1;
        },
        [&](uint32_t node, uint32_t child) {
            // In entries: even in a well-formed tree, where every subtree is odd-sized.
            const uint32_t distance = child - node;
            if ((distance & 1) || distance / 2 > 0xFFFF) badDistance = true;
            t.nodes[node] = distance / 2 << 16;
        });
    if (!ok || badDistance || bits.Overrun()) return false;

    // Every walk must stay inside the stored entries and move forward.
    for (uint32_t i = 0; i < t.stored; ++i) {
        const uint32_t e = t.nodes[i];
        if (e & 1) continue;
        const uint32_t distance = (e >> 16) * 2;
        if (distance < 2 || i + 1 >= t.stored || i + distance >= t.stored) return false;
    }

    uint32_t spare = t.stored;
    t.cells[0] = cellAt[0] >= 0 ? &t.nodes[cellAt[0]] : &t.nodes[spare];
    t.cells[1] = cellAt[1] >= 0 ? &t.nodes[cellAt[1]] : &t.nodes[spare + 1];
    t.cells[2] = cellAt[2] >= 0   ? &t.nodes[cellAt[2]]
                 : cellAt[1] >= 0 ? &t.nodes[spare + 1]
                                  : &t.nodes[spare + 2];
    t.reset = 0;
    return true;
}

// Entry i of a table of 2^width entries: where the next `width` bits (first bit = bit 0
// of i) lead from `root`, stopping at the first leaf, and how many bits that took.
void FillTable(const BigTree& t, uint32_t escape, uint32_t root, uint32_t width, uint32_t* leaf,
               uint8_t* use) {
    struct Step {
        uint32_t node, depth, prefix;
    };
    std::array<Step, 64> stack;
    int top = 0;
    stack[top++] = {root, 0, 0};
    const uint32_t size = 1u << width;
    while (top > 0) {
        const Step s = stack[--top];
        const uint32_t e = t.nodes[s.node];
        if ((e & 0xFFFF) != escape || s.depth == width) {
            uint32_t kind = 0, value = e;
            if ((e & 0xFFFF) == escape)
                kind = kUseLong, value = s.node;
            else if (&t.nodes[s.node] == t.cells[0])
                kind = kUseCell, value = 0;
            else if (&t.nodes[s.node] == t.cells[1])
                kind = kUseCell, value = 1;
            else if (&t.nodes[s.node] == t.cells[2])
                kind = kUseCell, value = 2;
            for (uint32_t i = s.prefix; i < size; i += 1u << s.depth) {
                leaf[i] = value;
                use[i] = uint8_t(s.depth | kind);
            }
            continue;
        }
        stack[top++] = {s.node + (e >> 16) * 2, s.depth + 1, s.prefix | 1u << s.depth};
        stack[top++] = {s.node + 1, s.depth + 1, s.prefix};
    }
}

// The lookup tables; built again whenever the leaves' output values change.
void BuildTable(BigTree& t, uint32_t escape) {
    FillTable(t, escape, 0, t.tableBits, t.tableLeaf, t.tableUse);
    uint32_t used = 0;
    for (uint32_t i = 0; i < (1u << t.tableBits) && used < t.subRoom; ++i) {
        if ((t.tableUse[i] & kUseKind) != kUseLong) continue;
        const uint64_t at = uint64_t{used} << kSubTableBits;
        FillTable(t, escape, t.tableLeaf[i], kSubTableBits, t.subLeaf + at, t.subUse + at);
        t.tableUse[i] = uint8_t((t.tableUse[i] & ~kUseKind) | kUseSub);
        t.tableLeaf[i] = uint32_t(at);
        ++used;
    }
}

} // namespace

bool BuildTrees(KorvaTrees* trees, const uint8_t* block, uint32_t blockBytes) {
    BitReader bits(block, block + blockBytes);
    ByteTree low, high;
    uint32_t most = 0;
    for (const BigTree& t : trees->tree) most = std::max(most, t.headerEntries);
    auto* stack = static_cast<uint32_t*>(KorvaAlloc(4 * (std::min(most, 2 * 65536u + 1) + 3)));
    if (!stack) return false;
    bool ok = true;
    for (BigTree& t : trees->tree) {
        if (!ReadBigTree(bits, t, low, high, stack)) {
            ok = false;
            break;
        }
    }
    KorvaFree(stack);
    // A block that ends before its trees do is cut short, even if zeros would make trees.
    if (!ok || bits.Overrun()) return false;

    // The escape value is the smallest value no leaf codes (cell leaves count as 0), so
    // that an entry is internal exactly when its lower half equals it.
    uint64_t used[1024] = {};
    for (const BigTree& t : trees->tree)
        for (uint32_t i = 0; i < t.headerEntries; ++i)
            if (t.nodes[i] & 1) used[t.nodes[i] >> 22] |= uint64_t{1} << ((t.nodes[i] >> 16) & 63);
    uint32_t escape = 0;
    while (escape < 65536 && (used[escape >> 6] >> (escape & 63) & 1)) ++escape;
    if (escape == 65536) return false;
    trees->escape = escape;

    for (BigTree& t : trees->tree) {
        for (uint32_t i = 0; i < t.room; ++i) {
            const uint32_t e = t.nodes[i];
            t.nodes[i] = (e & 1) ? (e & 0xFFFF0000u) | e >> 16 : (e & 0xFFFF0000u) | escape;
        }
        if (t.present) BuildTable(t, escape);
    }
    return true;
}

LongCode DecodeLong(BitReader bits, const uint32_t* nodes, uint32_t escape, uint32_t i) {
    uint32_t e = nodes[i];
    while ((e & 0xFFFF) == escape) {
        i += bits.Bit() ? (e >> 16) * 2 : 1;
        e = nodes[i];
    }
    bits.Refill();
    return {bits, i};
}

void RemapTrees(KorvaTrees* trees, const uint8_t remap[256]) {
    const uint32_t escape = trees->escape;
    for (int which : {kColourTree, kFullTree}) {
        BigTree& t = trees->tree[which];
        for (uint32_t i = 0; i < t.stored; ++i) {
            const uint32_t e = t.nodes[i];
            const uint32_t coded = e & 0xFFFF;
            if (coded == escape) continue;
            const uint32_t out = remap[coded & 0xFF] | uint32_t(remap[coded >> 8]) << 8;
            t.nodes[i] = out << 16 | coded;
        }
        t.reset = (remap[0] | uint32_t(remap[0]) << 8) << 16;
        if (t.present) BuildTable(t, escape);
    }
    BigTree& type = trees->tree[kTypeTree];
    for (uint32_t i = 0; i < type.stored; ++i) {
        const uint32_t e = type.nodes[i];
        const uint32_t coded = e & 0xFFFF;
        if (coded == escape || (coded & 3) != 3) continue;
        const uint32_t out = (e >> 16 & 0x00FF) | uint32_t(remap[coded >> 8]) << 8;
        type.nodes[i] = out << 16 | coded;
    }
    if (type.present) BuildTable(type, escape);
}

} // namespace korva
