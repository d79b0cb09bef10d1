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

// For each pattern byte, the byte mask of the two 4-pixel rows it covers: the first row in
// the low half.
constexpr std::array<uint64_t, 256> kPatternMasks = [] {
    std::array<uint64_t, 256> m{};
    for (uint32_t b = 0; b < 256; ++b)
        for (uint32_t bit = 0; bit < 8; ++bit)
            if (b >> bit & 1) m[b] |= uint64_t{0xFF} << (8 * bit);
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
        constexpr uint64_t kEight = 0x0101010101010101ull;
        const uint64_t lo = (pair & 0xFF) * kEight;
        const uint64_t flip = lo ^ (pair >> 8 & 0xFF) * kEight;
        const uint64_t top = lo ^ (flip & kPatternMasks[pattern & 0xFF]);
        const uint64_t bottom = lo ^ (flip & kPatternMasks[pattern >> 8 & 0xFF]);
        Store32(p, uint32_t(top));
        Store32(p + rs, uint32_t(top >> 32));
        Store32(p + 2 * rs, uint32_t(bottom));
        Store32(p + 3 * rs, uint32_t(bottom >> 32));
    }
    void FullRow(uint8_t* p, int row, uint32_t a, uint32_t b) const {
        Store32(p + row * rs, (b & 0xFFFF) | a << 16);
    }
    void Solid(uint8_t* p, uint32_t colour, uint32_t blocks) const {
        FillRows(p, rs, 4, (colour & 0xFF) * 0x01010101u, 4 * blocks);
    }
};

// Marks n map bytes from `at`; most runs end in the group they started in.
inline void MarkGroups(uint8_t* at, uint8_t value, uint32_t n) {
    if (n == 1)
        *at = value;
    else if (n)
        std::memset(at, value, n);
}

// Returns false when the data was bad and the frame stopped early.
template <typename Writer>
bool DecodeBlocks(KorvaTrees* trees, KorvaOutput* out, BitReader& stream, const Writer& writer) {
    // Private copies, so that the reader, the cells and the row step live in registers:
    // pixel stores cannot touch them.
    BitReader bits = stream;
    const Writer w = writer;
    TreeCursor typeTree = CursorOf(trees->tree[kTypeTree]);
    TreeCursor pattern = CursorOf(trees->tree[kPatternTree]);
    TreeCursor colours = CursorOf(trees->tree[kColourTree]);
    TreeCursor full = CursorOf(trees->tree[kFullTree]);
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

    // A value takes at most kDecodeBits bits unless it refills, so a reader holding 32
    // bits serves two.
    static_assert(2 * kDecodeBits <= 32);
    bool going = totalBlocks > 0, bad = going && !typePresent;
    while (going && !bad) {
        // A stream that ran out is corrupt: stop rather than paint zeros.
        if (bits.Overrun()) {
            bad = true;
            break;
        }
        if (bits.Count() < 32) bits.Refill();
        const uint32_t tv = DecodeValue<kTypeTableBits>(typeTree, escape, bits);
        const uint32_t type = tv & 3;
        uint32_t n = kRunLengths[tv >> 2 & 63];
        count += n;

        // Groups of 16 blocks: 1 where a block was written, 0 where all were skipped; a
        // group that a skip run only partly covered waits for the next run.
        const uint32_t c = count < totalBlocks ? count : totalBlocks;
        if (type == 2) {
            if (boundary <= c) {
                MarkGroups(map + boundary / 16, 0, c / 16 - boundary / 16);
                boundary = c / 16 * 16;
            }
        } else if (boundary <= c) {
            const uint32_t end = (c + 15) / 16;
            MarkGroups(map + boundary / 16, 1, end - boundary / 16);
            boundary = end * 16;
        }

        // Every type goes a row segment at a time.
        switch (type) {
        case 0: // mono
            if (!monoPresent) {
                bad = true;
                break;
            }
            while (going && n) {
                const uint32_t m = n < leftInRow ? n : leftInRow;
                uint8_t* q = p;
                for (uint32_t j = 0; j < m; ++j, q += Writer::kBlockBytes) {
                    if (bits.Count() < 32) bits.Refill();
                    const uint32_t pair = DecodeValue<kTableBits>(colours, escape, bits);
                    w.Mono(q, pair, DecodeValue<kTableBits>(pattern, escape, bits));
                }
                n -= m;
                going = advance(m);
            }
            break;
        case 1: // full
            if (!fullPresent) {
                bad = true;
                break;
            }
            while (going && n) {
                const uint32_t m = n < leftInRow ? n : leftInRow;
                uint8_t* q = p;
                for (uint32_t j = 0; j < m; ++j, q += Writer::kBlockBytes) {
                    if (bits.Count() < 32) bits.Refill();
                    const uint32_t a0 = DecodeValue<kTableBits>(full, escape, bits);
                    w.FullRow(q, 0, a0, DecodeValue<kTableBits>(full, escape, bits));
                    if (bits.Count() < 32) bits.Refill();
                    const uint32_t a1 = DecodeValue<kTableBits>(full, escape, bits);
                    w.FullRow(q, 1, a1, DecodeValue<kTableBits>(full, escape, bits));
                    if (bits.Count() < 32) bits.Refill();
                    const uint32_t a2 = DecodeValue<kTableBits>(full, escape, bits);
                    w.FullRow(q, 2, a2, DecodeValue<kTableBits>(full, escape, bits));
                    if (bits.Count() < 32) bits.Refill();
                    const uint32_t a3 = DecodeValue<kTableBits>(full, escape, bits);
                    w.FullRow(q, 3, a3, DecodeValue<kTableBits>(full, escape, bits));
                }
                n -= m;
                going = advance(m);
            }
            break;
        default: // skip and solid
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
