/*
 * Works out each way a 4x4 block of palette indexes can be sent and the pixels each would leave:
 * skip when the screen matches or lies within the tolerance, solid for one index, mono for two or,
 * when lossy, the best-fitting pair of the block's own indexes, and full always. Distances are
 * squared RGB differences between palette entries.
 */
#include "tools/writer/block_options.h"

#include <algorithm>
#include <cmath>

namespace korva::writer {

namespace {

uint32_t Distance(const Rgb8Palette& colours, uint8_t a, uint8_t b) {
    uint32_t d = 0;
    for (int c = 0; c < 3; ++c) {
        int x = colours[3 * a + c] - colours[3 * b + c];
        d += uint32_t(x * x);
    }
    return d;
}

bool Within(uint64_t total, uint32_t worst, const Tolerance& t) {
    // The mean bound becomes a bound on the 16-pixel total, so meanSquared 25 allows a total of
    // 400; every pixel must also stay within pixelSquared.
    return total <= uint64_t{t.meanSquared} * 16 && worst <= t.pixelSquared;
}

BlockOption TwoColours(const BlockPixels& shown, uint8_t a, uint8_t b) {
    BlockOption o;
    o.type = Mono;
    o.shown = shown;
    // One order per colour pair, so the same two colours always send the same value.
    const uint8_t lo = std::min(a, b), hi = std::max(a, b);
    // The low byte holds the smaller index and the high byte the larger; pattern bit k is set
    // where pixel k shows the larger one.
    o.payload.pair = static_cast<uint16_t>(lo | hi << 8);
    for (unsigned k = 0; k < 16; ++k)
        if (shown[k] == hi) o.payload.pattern |= static_cast<uint16_t>(1u << k);
    return o;
}

} // namespace

Tolerance Tolerance::ForQuality(int quality) {
    // Quality 50 gives d = 20, so meanSquared 400 and pixelSquared 2500; quality 0 gives 1600 and
    // 10000, and out-of-range qualities are clamped first.
    const double d = (100 - std::clamp(quality, 0, 100)) * 0.4;
    return {static_cast<uint32_t>(std::lround(d * d)),
            static_cast<uint32_t>(std::lround(6.25 * d * d))};
}

BlockOptions OptionsFor(const BlockPixels& picture, const BlockPixels* previous,
                        const Rgb8Palette& colours, const Tolerance& tolerance) {
    BlockOptions o;
    o.full.type = Full;
    o.full.shown = picture;
    for (unsigned r = 0; r < 4; ++r) {
        o.full.payload.b[r] = static_cast<uint16_t>(picture[4 * r] | picture[4 * r + 1] << 8);
        o.full.payload.a[r] = static_cast<uint16_t>(picture[4 * r + 2] | picture[4 * r + 3] << 8);
    }

    if (previous) {
        if (*previous == picture) {
            // An exact match skips at any tolerance.
            o.skip = BlockOption{Skip, 0, {}, picture};
        } else if (!tolerance.lossless()) {
            uint64_t total = 0;
            uint32_t worst = 0;
            for (unsigned k = 0; k < 16; ++k) {
                uint32_t d = Distance(colours, picture[k], (*previous)[k]);
                total += d;
                worst = std::max(worst, d);
            }
            // A lossy skip leaves the old pixels on screen, so shown is the previous block.
            if (Within(total, worst, tolerance)) o.skip = BlockOption{Skip, 0, {}, *previous};
        }
    }

    std::array<uint8_t, 16> distinct{};
    unsigned n = 0;
    for (uint8_t p : picture)
        if (std::find(distinct.begin(), distinct.begin() + n, p) == distinct.begin() + n)
            distinct[n++] = p;
    if (n == 1) {
        o.solid = BlockOption{Solid, picture[0], {}, picture};
        return o;
    }
    if (n == 2) {
        o.mono = TwoColours(picture, distinct[0], distinct[1]);
        return o;
    }
    // Lossless with three or more indexes, only full and an exact skip remain.
    if (tolerance.lossless()) return o;

    // The best two of the block's own colours, each pixel taking the nearer one.
    uint64_t bestTotal = UINT64_MAX;
    for (unsigned i = 0; i < n; ++i)
        for (unsigned j = i + 1; j < n; ++j) {
            uint64_t total = 0;
            uint32_t worst = 0;
            // Stops early once the total can no longer beat the best pair; such a pair is then
            // dropped by the test below.
            for (unsigned k = 0; k < 16 && total < bestTotal; ++k) {
                uint32_t d = std::min(Distance(colours, picture[k], distinct[i]),
                                      Distance(colours, picture[k], distinct[j]));
                total += d;
                worst = std::max(worst, d);
            }
            if (total >= bestTotal || !Within(total, worst, tolerance)) continue;
            bestTotal = total;
            BlockPixels shown;
            // Each pixel takes the nearer of the pair, and the first on a tie.
            for (unsigned k = 0; k < 16; ++k)
                shown[k] = Distance(colours, picture[k], distinct[i]) <=
                                   Distance(colours, picture[k], distinct[j])
                               ? distinct[i]
                               : distinct[j];
            o.mono = TwoColours(shown, distinct[i], distinct[j]);
        }
    return o;
}

} // namespace korva::writer
