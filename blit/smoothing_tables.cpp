#include "blit/smoothing_tables.h"

#include <algorithm>
#include <array>

#include "blit/colour_table.h"

namespace korva {

void BuildSmoothing8(const uint8_t* palette, uint8_t* table) {
    // Candidates by red then index: the search can stop once red alone is too far, and
    // among equally near colours the lowest red, then the lowest index, wins.
    std::array<uint16_t, 256> order;
    for (uint32_t i = 0; i < 256; ++i) order[i] = uint16_t(palette[3 * i] << 8 | i);
    std::sort(order.begin(), order.end());
    for (auto& key : order) key &= 0xFF;

    for (uint32_t a = 0; a < 255; ++a) {
        const uint8_t* ca = palette + 3 * a;
        for (uint32_t b = a + 1; b < 256; ++b) {
            const uint8_t* cb = palette + 3 * b;
            const int tr = (ca[0] + cb[0]) >> 1, tg = (ca[1] + cb[1]) >> 1,
                      tb = (ca[2] + cb[2]) >> 1;
            int best = 0x40000; // more than any distance
            uint32_t answer = order[0];
            for (uint32_t p : order) {
                const uint8_t* cp = palette + 3 * p;
                const int dr = tr - cp[0];
                if (dr * dr < best) {
                    const int dg = tg - cp[1], db = tb - cp[2];
                    const int d = dr * dr + dg * dg + db * db;
                    if (d < best) best = d, answer = p;
                } else if (cp[0] >= tr) {
                    break; // every later candidate is at least as far in red alone
                }
            }
            table[a * 256 + b] = uint8_t(answer);
        }
    }
    for (uint32_t a = 0; a < 256; ++a) {
        table[a * 256 + a] = uint8_t(a);
        for (uint32_t b = a + 1; b < 256; ++b) table[b * 256 + a] = table[a * 256 + b];
    }
}

void BuildSmoothing16(const uint8_t* palette, uint8_t formatCode, uint16_t* table) {
    const bool is565 = formatCode == kFormat565;
    for (uint32_t a = 0; a < 256; ++a) {
        const uint8_t* ca = palette + 3 * a;
        for (uint32_t b = 0; b < 256; ++b) {
            const uint8_t* cb = palette + 3 * b;
            // Each channel loses its lowest bit before the halves are added.
            const uint32_t r = (ca[0] >> 1) + (cb[0] >> 1), g = (ca[1] >> 1) + (cb[1] >> 1),
                           bl = (ca[2] >> 1) + (cb[2] >> 1);
            table[a * 256 + b] = is565 ? Colour565(r, g, bl) : Colour555(r, g, bl);
        }
    }
}

void BuildSmoothingLower8(const uint8_t* table, uint16_t* lower) {
    for (uint32_t i = 0; i < 65536; ++i) lower[i] = uint16_t(table[i] | (i >> 8) << 8);
}

void BuildSmoothingLower16(const uint16_t* table, uint32_t* lower) {
    for (uint32_t i = 0; i < 65536; ++i)
        lower[i] = table[i] | uint32_t(table[(i >> 8) * 257]) << 16;
}

} // namespace korva
