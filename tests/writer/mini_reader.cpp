/*
 * Implements the test reader declared in mini_reader.h. It has a bit reader that takes bits least
 * significant first, one pre-order tree reader shared by byte trees and big trees, and a
 * three-value recent cache for big-tree leaves. It also decodes delta-coded audio, applies palette
 * commands, and walks 4x4 blocks by run. ReadVideo parses the 104-byte header, the frame size and
 * type tables and the tree block. It then decodes each frame on top of the previous frame's
 * picture and palette, storing a copy of both per frame. Big-tree cells are cleared at the start
 * of every picture.
 */
#include "mini_reader.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace korva::writer::testing {

uint32_t BitReader::bit() {
    size_t byte = pos_ / 8;
    // Within a byte, bits are taken from bit 0 upward; positions past the end read as 0.
    uint32_t b = byte < data_.size() ? (data_[byte] >> (pos_ % 8)) & 1 : 0;
    ++pos_;
    return b;
}

uint32_t BitReader::bits(unsigned n) {
    uint32_t v = 0;
    // The first bit read becomes bit 0 of the result.
    for (unsigned i = 0; i < n; ++i) v |= bit() << i;
    return v;
}

namespace {

// The decoder's iterative pre-order reading: a stack that starts with an end mark under a
// top-level mark; a 1 bit reserves an internal node, a 0 bit pops, and a leaf completes the
// 0-subtree of the node it popped.
std::vector<TreeNode> ReadTreeShape(BitReader& r, const std::function<TreeNode()>& readLeaf) {
    // Popping kEnd ends the tree; popping kTop reads the root leaf or the last leaf, which has no
    // parent left to link.
    constexpr int kEnd = -2, kTop = -1;
    std::vector<int> stack{kEnd, kTop};
    std::vector<TreeNode> nodes;
    for (;;) {
        // A stream of 1 bits would grow the tree without end, so the node count is capped.
        if (nodes.size() > 200000) throw std::runtime_error("tree does not end");
        if (r.bit()) {
            // The node's 0-child will be the next node appended, so only its 1-child link needs
            // filling later.
            stack.push_back(static_cast<int>(nodes.size()));
            nodes.push_back({});
            continue;
        }
        int top = stack.back();
        stack.pop_back();
        if (top == kEnd) return nodes;
        nodes.push_back(readLeaf());
        // The next node appended starts the 1-subtree of top. For example, bits 1, 0, A, 0, B, 0
        // give an internal node, A and B, with one = 2.
        if (top != kTop) nodes[top].one = static_cast<uint32_t>(nodes.size());
    }
}

// Little-endian 32-bit value at byte offset at.
uint32_t Word(std::span<const uint8_t> d, size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

// Widens a 6-bit component to 8 bits: 0 gives 0, 32 gives 130, 63 gives 255.
constexpr uint8_t Scale(uint8_t c) {
    return static_cast<uint8_t>(c * 4 + c / 16);
}

// A byte with bit 7 set skips (b & 0x7F) + 1 entries. With bit 6 set, it copies (b & 0x3F) + 1
// entries starting at the next byte's entry. Otherwise it and the next two bytes are one entry's
// red, green and blue. For example, 0xFF skips 128 entries.
void ApplyPalette(std::span<const uint8_t> commands, std::array<uint8_t, 768>& palette) {
    // Copies read the palette as it stood before the chunk, even where earlier commands in it
    // already overwrote the source.
    const std::array<uint8_t, 768> previous = palette;
    size_t at = 0;
    for (int i = 0; i < 256;) {
        uint8_t b = commands[at++];
        if (b & 0x80) {
            i += (b & 0x7F) + 1;
        } else if (b & 0x40) {
            uint8_t s = commands[at++];
            for (int k = 0; k <= (b & 0x3F); ++k, ++i)
                for (int c = 0; c < 3; ++c) palette[3 * i + c] = previous[3 * (s + k) + c];
        } else {
            palette[3 * i] = Scale(b);
            palette[3 * i + 1] = Scale(commands[at++]);
            palette[3 * i + 2] = Scale(commands[at++]);
            ++i;
        }
    }
}

void DecodePicture(std::span<const uint8_t> data, DecodedVideo& v, std::vector<uint8_t>& pic) {
    BitReader r(data);
    // Cells are cleared per picture, so recent values never carry over between frames.
    for (BigTree& t : v.trees) t.resetCells();
    // Only whole 4x4 blocks are decoded; rows below height rounded down to a multiple of 4 are
    // untouched.
    const uint32_t perRow = v.width / 4, rows = v.height / 4, total = perRow * rows;
    uint32_t block = 0;
    while (block < total) {
        // Tree 3 gives each run header: bits 0 and 1 hold the block type, bits 2 to 7 the length
        // code, and the high byte the solid colour.
        uint16_t type = v.trees[3].decode(r);
        uint32_t code = (type >> 2) & 0x3F;
        // Codes 0 to 58 mean 1 to 59 blocks; code 59 means 128, 60 means 256, and so on doubling.
        uint32_t n = code < 59 ? code + 1 : 128u << (code - 59);
        // A run is cut off at the last block of the picture.
        for (uint32_t i = 0; i < n && block < total; ++i, ++block) {
            // Blocks are numbered row by row across the block grid.
            uint8_t* origin = pic.data() + (block / perRow) * 4 * v.width + (block % perRow) * 4;
            auto px = [&](int row, int col) -> uint8_t& { return origin[row * v.width + col]; };
            switch (type & 3) {
            case 0: {
                // The pair's low byte colours the pixels whose pattern bit is 0, its high byte
                // those whose bit is 1, with bit k the k-th pixel in row order.
                uint16_t pair = v.trees[1].decode(r);
                uint16_t pattern = v.trees[0].decode(r);
                for (int k = 0; k < 16; ++k)
                    px(k / 4, k % 4) = (pattern >> k) & 1 ? pair >> 8 : pair & 0xFF;
                break;
            }
            case 1:
                for (int row = 0; row < 4; ++row) {
                    uint16_t a = v.trees[2].decode(r);
                    uint16_t b = v.trees[2].decode(r);
                    // Of each row's two values, the second fills columns 0 and 1 and the first
                    // fills columns 2 and 3.
                    px(row, 0) = b & 0xFF;
                    px(row, 1) = b >> 8;
                    px(row, 2) = a & 0xFF;
                    px(row, 3) = a >> 8;
                }
                break;
            case 2:
                // A skipped block keeps the pixels left by earlier frames.
                break;
            case 3:
                for (int k = 0; k < 16; ++k) px(k / 4, k % 4) = type >> 8;
                break;
            }
        }
    }
}

} // namespace

uint8_t ByteTree::decode(BitReader& r) const {
    size_t i = 0;
    while (!nodes[i].leaf) i = r.bit() ? nodes[i].one : i + 1;
    return static_cast<uint8_t>(nodes[i].value);
}

ByteTree ReadByteTree(BitReader& r) {
    ByteTree t;
    t.nodes = ReadTreeShape(r, [&] { return TreeNode{true, static_cast<uint16_t>(r.bits(8))}; });
    return t;
}

uint16_t BigTree::decode(BitReader& r) {
    size_t i = 0;
    while (!nodes[i].leaf) i = r.bit() ? nodes[i].one : i + 1;
    // A cell leaf yields whichever value currently sits in that cell rather than a fixed value.
    uint16_t e = nodes[i].cell >= 0 ? cells[nodes[i].cell] : nodes[i].value;
    // A value other than cell 0's is pushed to the front and the oldest cell drops; cells 1 and 2
    // are not searched for it.
    if (e != cells[0]) {
        cells[2] = cells[1];
        cells[1] = cells[0];
        cells[0] = e;
    }
    return e;
}

size_t BigTree::leafCount() const {
    size_t n = 0;
    for (const TreeNode& node : nodes) n += node.leaf;
    return n;
}

unsigned BigTree::deepestCode() const {
    // The depth of the deepest leaf, found by recursing into both children; a single leaf gives 0.
    std::function<unsigned(size_t, unsigned)> walk = [&](size_t i, unsigned d) -> unsigned {
        if (nodes[i].leaf) return d;
        return std::max(walk(i + 1, d + 1), walk(nodes[i].one, d + 1));
    };
    return nodes.empty() ? 0 : walk(0, 0);
}

BigTree ReadBigTree(BitReader& r) {
    BigTree t;
    // A 0 first bit means the tree is absent and nothing more is read for it.
    if (!r.bit()) return t;
    t.present = true;
    ByteTree low, high;
    // Each byte tree is preceded by its own flag bit.
    if (r.bit()) low = ReadByteTree(r);
    if (r.bit()) high = ReadByteTree(r);
    for (uint16_t& m : t.markers) {
        // Three 16-bit markers, each low byte first.
        m = static_cast<uint16_t>(r.bits(8));
        m |= static_cast<uint16_t>(r.bits(8) << 8);
    }
    t.nodes = ReadTreeShape(r, [&] {
        uint16_t v = low.decode(r);
        v |= static_cast<uint16_t>(high.decode(r) << 8);
        for (int k = 0; k < 3; ++k)
            if (v == t.markers[k]) return TreeNode{true, 0, k};
        return TreeNode{true, v};
    });
    return t;
}

std::optional<std::vector<uint8_t>> DecodeCompressedAudio(std::span<const uint8_t> bits,
                                                          uint32_t count) {
    BitReader r(bits);
    // A 0 first bit means no samples follow.
    if (!r.bit()) return std::nullopt;
    const bool stereo = r.bit(), is16 = r.bit();
    const int channels = stereo ? 2 : 1;
    std::array<ByteTree, 4> trees; // [channel][low, high]
    for (int c = 0; c < channels; ++c)
        for (int h = 0; h < (is16 ? 2 : 1); ++h) {
            // The bit before each byte tree is read and not used.
            r.bit();
            trees[c * 2 + h] = ReadByteTree(r);
        }
    std::vector<uint8_t> out;
    // With a count of 0, the initial samples are not read.
    if (count == 0) return out;
    std::array<uint32_t, 2> sample{};
    // Initial samples are read for the last channel first.
    for (int c = channels - 1; c >= 0; --c)
        sample[c] = is16 ? r.bits(8) << 8 | r.bits(8) : r.bits(8);
    for (;;) {
        for (int c = 0; c < channels; ++c) {
            // Samples are written interleaved by channel; 16-bit samples go low byte first.
            out.push_back(static_cast<uint8_t>(sample[c]));
            if (is16) out.push_back(static_cast<uint8_t>(sample[c] >> 8));
        }
        // The count is in bytes, so the check falls after each full set of channel samples.
        if (out.size() >= count) return out;
        for (int c = 0; c < channels; ++c) {
            uint32_t d = trees[c * 2].decode(r);
            if (is16) d += trees[c * 2 + 1].decode(r) * 256u;
            // Deltas wrap around: an 8-bit sample of 250 plus a delta of 10 gives 4.
            sample[c] = (sample[c] + d) & (is16 ? 0xFFFF : 0xFF);
        }
    }
}

DecodedVideo ReadVideo(std::span<const uint8_t> file) {
    // The table of frame sizes starts at byte 104, so a shorter file is refused.
    if (file.size() < 104 || file[0] != 'K' || file[1] != 'R' || file[2] != 'V' || file[3] != '2')
        throw std::runtime_error("not a Korvane file");
    DecodedVideo v;
    v.width = Word(file, 4);
    v.height = Word(file, 8);
    v.frames = Word(file, 12);
    v.frameTiming = static_cast<int32_t>(Word(file, 16));
    v.flags = Word(file, 20);
    for (int t = 0; t < 7; ++t) v.chunkMax[t] = Word(file, 24 + 4 * t);
    v.treeBlockSize = Word(file, 52);
    for (int t = 0; t < 4; ++t) v.treeSizes[t] = Word(file, 56 + 4 * t);
    for (int t = 0; t < 7; ++t) v.audioFormat[t] = Word(file, 72 + 4 * t);
    // Flag bit 0 adds one stored ring frame after the counted frames.
    const size_t n = v.frames + (v.flags & 1);
    for (size_t i = 0; i < n; ++i) v.frameSizes.push_back(Word(file, 104 + 4 * i));
    // One type byte per frame follows the 4-byte size table.
    v.frameTypes.assign(file.begin() + 104 + 4 * n, file.begin() + 104 + 5 * n);

    size_t at = 104 + 5 * n;
    BitReader treeBits(file.subspan(at, v.treeBlockSize));
    // The four big trees are read one after another from a single bit stream.
    for (BigTree& t : v.trees) t = ReadBigTree(treeBits);
    at += v.treeBlockSize;

    std::vector<uint8_t> picture(size_t{v.width} * v.height, 0);
    std::array<uint8_t, 768> palette{};
    for (size_t i = 0; i < n; ++i) {
        std::span<const uint8_t> frame = file.subspan(at, v.frameSizes[i]);
        at += v.frameSizes[i];
        DecodedFrame d;
        size_t p = 0;
        // Type bit 0 marks a palette chunk at the start of the frame. Its first byte is the chunk
        // length in 4-byte units, counting that byte itself.
        if (v.frameTypes[i] & 1) {
            d.hasPalette = true;
            ApplyPalette(frame.subspan(1), palette);
            p = 4 * size_t{frame[0]};
        }
        for (int t = 0; t < 7; ++t) {
            // Type bits 1 to 7 mark audio chunks 0 to 6, each starting with a length word that
            // includes itself.
            if (!(v.frameTypes[i] & (2 << t))) continue;
            uint32_t length = Word(frame, p);
            // The high bit of a chunk's audio format marks it compressed: a byte count follows the
            // length, then the bit stream.
            if (v.audioFormat[t] & 0x80000000u) {
                uint32_t count = Word(frame, p + 4);
                d.audio[t] = DecodeCompressedAudio(frame.subspan(p + 8, length - 8), count);
                // A chunk without samples becomes count zero bytes and is flagged as silent.
                if (!d.audio[t]) {
                    d.audioSilent[t] = true;
                    d.audio[t].emplace(count, uint8_t{0});
                }
            } else {
                d.audio[t].emplace(frame.begin() + p + 4, frame.begin() + p + length);
            }
            p += length;
        }
        // Whatever follows the chunks is the picture's bit stream, decoded over the persistent
        // picture so that skipped blocks keep earlier pixels.
        DecodePicture(frame.subspan(p), v, picture);
        d.picture = picture;
        d.palette = palette;
        v.decoded.push_back(std::move(d));
    }
    return v;
}

} // namespace korva::writer::testing
