// Decoding a frame's video: runs of 4x4 blocks written straight into the output.
#include <array>

#include "blit/block_writers.h"
#include "decoder/output.h"
#include "decoder/record.h"
#include "decoder/trees.h"

namespace korva {
namespace {

constexpr std::array<uint32_t, 64> kRunLengths = [] {
    std::array<uint32_t, 64> r{};
    for (uint32_t i = 0; i < 59; ++i) r[i] = i + 1;
    r[59] = 128, r[60] = 256, r[61] = 512, r[62] = 1024, r[63] = 2048;
    return r;
}();

// For each pattern byte, the byte masks of the two 4-pixel rows it covers.
constexpr std::array<std::array<uint32_t, 2>, 256> kPatternMasks = [] {
    std::array<std::array<uint32_t, 2>, 256> m{};
    for (uint32_t b = 0; b < 256; ++b)
        for (uint32_t bit = 0; bit < 8; ++bit)
            if (b >> bit & 1) m[b][bit / 4] |= 0xFFu << (8 * (bit % 4));
    return m;
}();

inline void Store32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

// 8-bit pixels, one output row per coded row (interlaced output only has a larger row step).
struct Writer8 {
    static constexpr ptrdiff_t kBlockBytes = 4;
    ptrdiff_t rs;

    void Mono(uint8_t* p, uint32_t pair, uint32_t pattern) const {
        const uint32_t lo = (pair & 0xFF) * 0x01010101u;
        const uint32_t hi = (pair >> 8 & 0xFF) * 0x01010101u;
        const auto& a = kPatternMasks[pattern & 0xFF];
        const auto& b = kPatternMasks[pattern >> 8 & 0xFF];
        Store32(p, (lo & ~a[0]) | (hi & a[0]));
        Store32(p + rs, (lo & ~a[1]) | (hi & a[1]));
        Store32(p + 2 * rs, (lo & ~b[0]) | (hi & b[0]));
        Store32(p + 3 * rs, (lo & ~b[1]) | (hi & b[1]));
    }
    void FullRow(uint8_t* p, int row, uint32_t a, uint32_t b) const {
        Store32(p + row * rs, (b & 0xFFFF) | a << 16);
    }
    void Solid(uint8_t* p, uint32_t colour, uint32_t blocks) const {
        for (int row = 0; row < 4; ++row) std::memset(p + row * rs, int(colour), 4 * blocks);
    }
};

// Returns false when the data was bad and the frame stopped early.
template <typename Writer>
bool DecodeBlocks(KorvaTrees* trees, KorvaOutput* out, BitReader& stream, const Writer& w) {
    // A private copy, so that the reader lives in registers: pixel stores cannot touch it.
    BitReader bits = stream;
    const TreeCursor typeTree = CursorOf(trees->tree[kTypeTree]);
    const TreeCursor pattern = CursorOf(trees->tree[kPatternTree]);
    const TreeCursor colours = CursorOf(trees->tree[kColourTree]);
    const TreeCursor full = CursorOf(trees->tree[kFullTree]);
    const bool typePresent = trees->tree[kTypeTree].present;
    const bool monoPresent = trees->tree[kColourTree].present && trees->tree[kPatternTree].present;
    const bool fullPresent = trees->tree[kFullTree].present;
    const uint32_t escape = trees->escape;
    uint8_t* const map = out->map;
    const uint32_t blocksPerRow = out->blocksPerRow;
    const ptrdiff_t blockRowStep = out->blockRowStep;
    const uint32_t totalBlocks = blocksPerRow * out->blockRows;

    uint8_t* rowStart = out->firstPixel;
    uint8_t* p = rowStart;
    uint32_t leftInRow = blocksPerRow;
    uint32_t rowsLeft = out->blockRows;
    uint32_t boundary = 0, count = 0;

    // Moves past m blocks of the current row; false when that finished the picture.
    auto advance = [&](uint32_t m) {
        p += m * Writer::kBlockBytes;
        leftInRow -= m;
        if (leftInRow) return true;
        if (--rowsLeft == 0) return false;
        rowStart += blockRowStep;
        p = rowStart;
        leftInRow = blocksPerRow;
        return true;
    };

    bool going = totalBlocks > 0, bad = going && !typePresent;
    while (going && !bad) {
        // A stream that ran out is corrupt: stop rather than paint zeros.
        if (bits.Overrun()) {
            bad = true;
            break;
        }
        const uint32_t tv = DecodeValue(typeTree, escape, bits);
        const uint32_t type = tv & 3;
        uint32_t n = kRunLengths[tv >> 2 & 63];
        count += n;

        // Groups of 16 blocks: 1 where a block was written, 0 where all were skipped; a
        // group that a skip run only partly covered waits for the next run.
        const uint32_t c = count < totalBlocks ? count : totalBlocks;
        if (type == 2) {
            if (boundary <= c) {
                std::memset(map + boundary / 16, 0, c / 16 - boundary / 16);
                boundary = c / 16 * 16;
            }
        } else if (boundary <= c) {
            const uint32_t end = (c + 15) / 16;
            std::memset(map + boundary / 16, 1, end - boundary / 16);
            boundary = end * 16;
        }

        switch (type) {
        case 0: // mono
            if (!monoPresent) bad = true;
            if (bad) break;
            while (going && n--) {
                const uint32_t pair = DecodeValue(colours, escape, bits);
                w.Mono(p, pair, DecodeValue(pattern, escape, bits));
                going = advance(1);
            }
            break;
        case 1: // full
            if (!fullPresent) bad = true;
            if (bad) break;
            while (going && n--) {
                for (int row = 0; row < 4; ++row) {
                    const uint32_t a = DecodeValue(full, escape, bits);
                    w.FullRow(p, row, a, DecodeValue(full, escape, bits));
                }
                going = advance(1);
            }
            break;
        default: // skip and solid go a row segment at a time
            while (going && n) {
                const uint32_t m = n < leftInRow ? n : leftInRow;
                if (type == 3) w.Solid(p, tv >> 8, m);
                n -= m;
                going = advance(m);
            }
            break;
        }
    }
    map[boundary / 16] = 0;
    stream = bits;
    return !bad && !bits.Overrun();
}

} // namespace

void DecodeFrameVideo(Korva* k) {
    KorvaOutput* out = k->Output;
    if (!out || !k->Trees) return;
    out->endReached = out->splitPending = out->started = 0;
    out->scanX = out->scanY = out->scanPos = 0;
    if (!k->VideoData) { // the frame's chunks did not fit it: nothing to show
        out->map[0] = 0;
        ++k->BadFrames;
        return;
    }
    ResetCells(k->Trees);
    BitReader bits(k->VideoData, k->FrameData + k->CurrentFrameSize);
    // The writer set is chosen once per frame from the output's format and row doubling.
    const ptrdiff_t rs = out->rowStep;
    bool ok;
    if (out->pixelFormat == 0)
        ok = out->doubled ? DecodeBlocks(k->Trees, out, bits, Writer8Doubled{rs})
                          : DecodeBlocks(k->Trees, out, bits, Writer8{rs});
    else
        ok = out->doubled ? DecodeBlocks(k->Trees, out, bits, Writer16<2>{rs, out->colourTable})
                          : DecodeBlocks(k->Trees, out, bits, Writer16<1>{rs, out->colourTable});
    if (!ok) ++k->BadFrames;
}

} // namespace korva
