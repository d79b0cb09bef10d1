// Bresenham lines, both ends included, the minor coordinate stepping when the error term
// is 0. Only the points inside a width x height picture are plotted, and they are found
// without walking the parts outside, so absurd end points cost no time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace korva::script {

// plot(x, y) for each point of the line from (x0, y0) to (x1, y1) that lies inside.
template <typename Plot>
void DrawLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t width, uint32_t height,
              Plot plot) {
    const bool xMajor = std::llabs(x1 - x0) >= std::llabs(y1 - y0);
    // Along the major axis: position a0 + sa * k for k = 0 .. da; the minor one moves by
    // floor((2 db k + da) / (2 da)), which is what the stepping error term gives.
    const int64_t a0 = xMajor ? x0 : y0, b0 = xMajor ? y0 : x0;
    const int64_t da = std::llabs(xMajor ? x1 - x0 : y1 - y0);
    const int64_t db = std::llabs(xMajor ? y1 - y0 : x1 - x0);
    const int64_t sa = (xMajor ? x1 >= x0 : y1 >= y0) ? 1 : -1;
    const int64_t sb = (xMajor ? y1 >= y0 : x1 >= x0) ? 1 : -1;
    const int64_t aSize = xMajor ? width : height, bSize = xMajor ? height : width;
    // The steps k that keep the major coordinate inside the picture.
    int64_t kFirst = 0, kLast = da;
    if (sa > 0) {
        kFirst = std::max(kFirst, -a0);
        kLast = std::min(kLast, aSize - 1 - a0);
    } else {
        kFirst = std::max(kFirst, a0 - (aSize - 1));
        kLast = std::min(kLast, a0);
    }
    for (int64_t k = kFirst; k <= kLast; ++k) {
        // In 128 bits: end points far outside make both factors large.
        const int64_t minor =
            da == 0 ? 0 : int64_t((__int128{2} * db * k + da) / (__int128{2} * da));
        const int64_t a = a0 + sa * k, b = b0 + sb * minor;
        if (b < 0 || b >= bSize) continue;
        if (xMajor)
            plot(uint32_t(a), uint32_t(b));
        else
            plot(uint32_t(b), uint32_t(a));
    }
}

} // namespace korva::script
