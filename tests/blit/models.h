// Plain per-pixel models of the blitter's tables, written from the rules rather than from
// the library's code.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace korva::test {

using Palette = std::array<uint8_t, 768>;

inline uint16_t Model555(const uint8_t* c) {
    return uint16_t((c[0] >> 3) << 10 | (c[1] >> 3) << 5 | c[2] >> 3);
}

inline uint16_t Model565(const uint8_t* c) {
    return uint16_t((c[0] >> 3) << 11 | (c[1] >> 2) << 5 | c[2] >> 3);
}

// Nearest colour to the floor of the mean by brute force: lowest red, then lowest index,
// among equally near ones.
inline std::vector<uint8_t> ModelSmoothing8(const Palette& p) {
    std::vector<uint8_t> t(65536);
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            if (a == b) {
                t[a * 256 + b] = uint8_t(a);
                continue;
            }
            int target[3];
            for (int ch = 0; ch < 3; ++ch) target[ch] = (p[3 * a + ch] + p[3 * b + ch]) / 2;
            int best = -1, bestD = 1 << 30;
            for (int q = 0; q < 256; ++q) {
                int d = 0;
                for (int ch = 0; ch < 3; ++ch)
                    d += (target[ch] - p[3 * q + ch]) * (target[ch] - p[3 * q + ch]);
                const bool better =
                    d < bestD || (d == bestD && (p[3 * q] < p[3 * best] ||
                                                 (p[3 * q] == p[3 * best] && q < best)));
                if (better) best = q, bestD = d;
            }
            t[a * 256 + b] = uint8_t(best);
        }
    }
    return t;
}

inline std::vector<uint16_t> ModelSmoothing16(const Palette& p, bool is565) {
    std::vector<uint16_t> t(65536);
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            uint8_t mid[3];
            for (int ch = 0; ch < 3; ++ch)
                mid[ch] = uint8_t((p[3 * a + ch] >> 1) + (p[3 * b + ch] >> 1));
            t[a * 256 + b] = is565 ? Model565(mid) : Model555(mid);
        }
    }
    return t;
}

// A palette with repeated colours and near ties, so that the tie rules matter.
inline Palette TestPalette(uint32_t seed) {
    std::mt19937 rng(seed);
    Palette p{};
    for (int i = 0; i < 256; ++i) {
        if (i >= 32 && rng() % 4 == 0) { // a copy of an earlier colour
            const int j = int(rng() % uint32_t(i));
            for (int ch = 0; ch < 3; ++ch) p[3 * i + ch] = p[3 * j + ch];
        } else {
            // Coarse values: many colours share a red, many targets sit between two.
            for (int ch = 0; ch < 3; ++ch) p[3 * i + ch] = uint8_t((rng() % 16) * 17);
        }
    }
    return p;
}

} // namespace korva::test
