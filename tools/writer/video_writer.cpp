/*
 * Builds the file image from a Video in two walks over the frames. CountTrees first sends every
 * coded frame through ForEachValue to gather each tree's values and build the four trees.
 * FrameData then walks them again in the same order, writing bits with those trees, so both walks
 * must visit values identically and call startFrame at the same points. Frames with rawVideo are
 * skipped by both. The header, frame sizes, type bytes, tree block and frame data follow in that
 * order, and VideoLayout optionally reports the tree and frame decisions.
 */
#include "tools/writer/video_writer.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "tools/writer/audio_writer.h"
#include "tools/writer/palette_commands.h"

namespace korva::writer {

namespace {

// Calls fn(tree, value) for every value of the frame's video in the order the decoder
// decodes them.
template <class Fn> void ForEachValue(const Frame& f, Fn&& fn) {
    for (const Run& run : f.runs) {
        fn(TypeTree, run.typeValue());
        // Skip and Solid runs contribute only their type value.
        if (run.type == Mono) {
            for (const Block& b : run.blocks) {
                fn(ColourTree, b.pair);
                fn(PatternTree, b.pattern);
            }
        } else if (run.type == Full) {
            for (const Block& b : run.blocks)
                for (unsigned row = 0; row < 4; ++row) {
                    // Per row, a comes before b, so the decoder must read them in that order.
                    fn(FullTree, b.a[row]);
                    fn(FullTree, b.b[row]);
                }
        }
    }
}

void PutWord(std::vector<uint8_t>& out, uint32_t v) {
    // Little-endian: the low byte first.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The values of one tree in decoding order, with the positions where frames begin.
struct TreeValues {
    std::vector<uint16_t> values;
    std::vector<size_t> frameStarts;
};

BigTreeWriter Count(const TreeOptions& o, const TreeValues& tv) {
    BigTreeWriter t(o);
    size_t nextFrame = 0;
    for (size_t i = 0; i < tv.values.size(); ++i) {
        // Uses while, not if, because frames that add no values to this tree record the same
        // start, and each still needs its startFrame.
        while (nextFrame < tv.frameStarts.size() && tv.frameStarts[nextFrame] == i) {
            t.startFrame();
            ++nextFrame;
        }
        t.count(tv.values[i]);
    }
    t.finish();
    return t;
}

// Cells help where values repeat soon, but each cell used is one more leaf: try every
// choice and keep the smallest.
BigTreeWriter CountChoosingCells(const TreeOptions& o, const TreeValues& tv) {
    std::optional<BigTreeWriter> best;
    uint64_t bestBits = 0;
    // Bit k of mask enables cell k, and mask 0 turns cells off, so each tree is counted eight
    // times.
    for (unsigned mask = 0; mask < 8; ++mask) {
        TreeOptions tried = o;
        tried.useCells = mask != 0;
        for (unsigned k = 0; k < 3; ++k) tried.cells[k] = (mask >> k) & 1;
        BigTreeWriter t = Count(tried, tv);
        const uint64_t bits = t.totalBits();
        // Strict < keeps the earlier mask on a tie, so no cells wins an even tie.
        if (!best || bits < bestBits) best = std::move(t), bestBits = bits;
    }
    return std::move(*best);
}

std::vector<BigTreeWriter> CountTrees(const Video& v) {
    std::array<TreeValues, 4> values;
    for (const Frame& f : v.frames) {
        if (f.rawVideo) continue;
        // Every tree records a start for each coded frame, even when the frame gives it no values.
        for (TreeValues& tv : values) tv.frameStarts.push_back(tv.values.size());
        ForEachValue(f, [&](TreeIndex t, uint16_t value) { values[t].values.push_back(value); });
    }
    std::vector<BigTreeWriter> trees;
    for (unsigned t = 0; t < 4; ++t)
        trees.push_back(v.trees[t].chooseCells ? CountChoosingCells(v.trees[t], values[t])
                                               : Count(v.trees[t], values[t]));

    // The decoder tells internal nodes from leaves by an escape value that no leaf of any
    // tree uses.
    std::vector<bool> used(0x10000, false);
    for (const BigTreeWriter& t : trees) t.markLeafValues(used);
    if (std::all_of(used.begin(), used.end(), [](bool b) { return b; }))
        throw std::length_error("the trees use every 16-bit value; no escape value is left");
    return trees;
}

std::vector<uint8_t> FrameData(const Video& v, const Frame& f, std::vector<BigTreeWriter>& trees,
                               uint8_t& typeByte) {
    std::vector<uint8_t> data;
    uint8_t type = 0;
    if (f.palette) {
        // Type byte: bit 0 marks a palette chunk, and bit t + 1 marks track t's audio chunk (2 <<
        // t).
        type |= 1;
        std::vector<uint8_t> chunk = PaletteChunk(*f.palette);
        data.insert(data.end(), chunk.begin(), chunk.end());
    }
    for (unsigned t = 0; t < 7; ++t) {
        if (!f.audio[t]) continue;
        type |= static_cast<uint8_t>(2u << t);
        // The last argument tells whether samples follow the chunk header.
        AppendAudioChunk(data, *f.audio[t], v.audioFormat[t], !f.audioWithoutSamples[t]);
    }
    if (f.rawVideo) {
        data.insert(data.end(), f.rawVideo->begin(), f.rawVideo->end());
    } else {
        BitWriter w;
        // Mirrors the startFrame calls in Count, so the per-frame state used while writing matches
        // the state used while counting.
        for (BigTreeWriter& t : trees) t.startFrame();
        ForEachValue(f, [&](TreeIndex t, uint16_t value) { trees[t].put(w, value); });
        w.appendTo(data);
    }
    // An explicit typeByte replaces the computed one, whatever chunks were actually written.
    typeByte = f.typeByte.value_or(type);
    return data;
}

} // namespace

std::vector<uint8_t> WriteVideo(const Video& v, VideoLayout* layout) {
    const bool ring = v.headerFlags & kRingFrame;
    // With a ring frame, frames holds the ring frame in addition to at least one real frame.
    if (v.frames.size() < (ring ? 2u : 1u))
        throw std::invalid_argument("a video needs at least one frame besides the ring frame");
    const uint32_t stored = static_cast<uint32_t>(v.frames.size());

    std::vector<BigTreeWriter> trees = CountTrees(v);
    BitWriter treeBits;
    for (const BigTreeWriter& t : trees) t.write(treeBits);
    std::vector<uint8_t> treeBlock = treeBits.bytes();

    std::vector<std::vector<uint8_t>> frames(stored);
    std::vector<uint8_t> types(stored);
    // A non-zero preset is kept as given; only zero entries become the largest decoded chunk size.
    std::array<uint32_t, 7> chunkMax = v.audioChunkMax;
    for (uint32_t i = 0; i < stored; ++i) {
        const Frame& f = v.frames[i];
        frames[i] = FrameData(v, f, trees, types[i]);
        for (unsigned t = 0; t < 7; ++t)
            if (f.audio[t] && v.audioChunkMax[t] == 0)
                chunkMax[t] = std::max(chunkMax[t], static_cast<uint32_t>(f.audio[t]->size()));
    }

    // Five bytes per frame: a 4-byte size word plus a 1-byte type.
    size_t total = kHeaderBytes + 5 * size_t{stored} + treeBlock.size();
    for (const auto& f : frames) total += f.size();
    // The header adds up to kHeaderBytes: 4 magic bytes + 6 words + 7 chunk maxima + 4 node array
    // sizes + 7 formats + 1 reserved word = 4 + 24 + 28 + 16 + 28 + 4 = 104.
    std::vector<uint8_t> out{'K', 'R', 'V', '2'};
    out.reserve(total);
    PutWord(out, v.width);
    PutWord(out, v.height);
    // The header's frame count excludes the ring frame, which is still stored and sized below.
    PutWord(out, stored - (ring ? 1 : 0));
    PutWord(out, static_cast<uint32_t>(v.frameTiming));
    PutWord(out, v.headerFlags);
    for (uint32_t m : chunkMax) PutWord(out, m);
    PutWord(out, static_cast<uint32_t>(treeBlock.size()));
    for (const BigTreeWriter& t : trees) PutWord(out, t.nodeArrayBytes());
    for (uint32_t f : v.audioFormat) PutWord(out, f);
    PutWord(out, 0); // reserved
    // Frame sizes come before the type bytes and the tree block, so a reader can find every
    // frame's offset.
    for (const auto& f : frames) PutWord(out, static_cast<uint32_t>(f.size()));
    out.insert(out.end(), types.begin(), types.end());
    out.insert(out.end(), treeBlock.begin(), treeBlock.end());
    for (const auto& f : frames) out.insert(out.end(), f.begin(), f.end());

    if (layout) {
        for (unsigned t = 0; t < 4; ++t) {
            layout->markers[t] = trees[t].markers();
            layout->nodeArrayBytes[t] = trees[t].nodeArrayBytes();
            layout->treePresent[t] = trees[t].present();
        }
        layout->treeBlockSize = static_cast<uint32_t>(treeBlock.size());
        layout->frameSizes.clear();
        for (const auto& f : frames) layout->frameSizes.push_back(static_cast<uint32_t>(f.size()));
        layout->frameTypes = types;
    }
    return out;
}

} // namespace korva::writer
