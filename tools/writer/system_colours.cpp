/*
 * Moves pixels of palette pictures off the reserved entries. One scan marks every index used by
 * any picture. Each used reserved index then gets the next free entry nobody uses; those left when
 * the free entries run out map to the nearest taken free entry, judged in the first picture's
 * palette. The resulting map is applied to every picture's pixels and palette alike.
 */
#include "tools/writer/system_colours.h"

#include <array>
#include <cstdint>
#include <limits>

namespace korva::writer {

namespace {

bool Reserved(unsigned i) {
    return i < kFirstFreeEntry || i >= kEndFreeEntry;
}

// Squared distance between entries a and b over the three 6-bit components.
uint32_t Distance(const std::array<uint8_t, 768>& p, unsigned a, unsigned b) {
    uint32_t d = 0;
    for (int c = 0; c < 3; ++c) {
        const int x = int(p[3 * a + c]) - int(p[3 * b + c]);
        d += uint32_t(x * x);
    }
    return d;
}

} // namespace

size_t FreeSystemColours(std::vector<Picture>& pictures) {
    if (pictures.empty()) return 0;
    std::array<bool, 256> used{};
    for (const Picture& p : pictures)
        for (uint8_t i : p.pixels) used[i] = true;

    std::array<uint8_t, 256> to{};
    for (unsigned i = 0; i < 256; ++i) to[i] = uint8_t(i);
    // taken starts as used, so a free entry already holding pixels is never handed out. moved
    // marks the reserved indexes whose colour travels with them.
    std::array<bool, 256> taken = used, moved{};
    unsigned next = kFirstFreeEntry;
    std::vector<unsigned> left;
    for (unsigned i = 0; i < 256; ++i) {
        if (!used[i] || !Reserved(i)) continue;
        while (next < kEndFreeEntry && taken[next]) ++next;
        if (next == kEndFreeEntry) {
            left.push_back(i);
            continue;
        }
        taken[next] = moved[i] = true;
        to[i] = uint8_t(next);
    }
    // No free entry left: the nearest colour a free entry shows instead.
    const std::array<uint8_t, 768>& first = pictures.front().palette6;
    for (unsigned i : left) {
        // left is only non-empty once every free entry is taken, so the search below always finds
        // a candidate.
        uint32_t best = std::numeric_limits<uint32_t>::max();
        for (unsigned j = kFirstFreeEntry; j < kEndFreeEntry; ++j)
            if (taken[j] && Distance(first, i, j) < best) {
                best = Distance(first, i, j);
                to[i] = uint8_t(j);
            }
    }

    for (Picture& p : pictures) {
        for (uint8_t& i : p.pixels) i = to[i];
        // Colours are read from the untouched palette6 and written into the copy. Reserved entries
        // are blacked only afterwards, since they are the sources of the moved colours.
        std::array<uint8_t, 768> palette = p.palette6;
        for (unsigned i = 0; i < 256; ++i)
            if (moved[i])
                for (int c = 0; c < 3; ++c) palette[3 * to[i] + c] = p.palette6[3 * i + c];
        for (unsigned i = 0; i < 256; ++i)
            if (Reserved(i))
                for (int c = 0; c < 3; ++c) palette[3 * i + c] = 0;
        p.palette6 = palette;
    }
    return left.size();
}

} // namespace korva::writer
