/*
 * Turns a count of blocks into run codes. LargestCodeWithin picks the longest code that fits
 * inside the count and SmallestCodeCovering the shortest one that reaches it. CutRun applies the
 * first greedily and, for a run that closes the frame, ends with a single covering code.
 */
#include "tools/writer/run_lengths.h"

#include <algorithm>
#include <stdexcept>

namespace korva::writer {

uint8_t LargestCodeWithin(uint32_t n) {
    if (n == 0) throw std::invalid_argument("run of 0 blocks");
    // Below 128 no power-of-two code fits, so the answer is the linear code; e.g. n = 100 gives
    // min(100, 59) - 1 = 58, which covers 59 blocks.
    if (n < 128) return static_cast<uint8_t>(std::min(n, 59u) - 1);
    uint8_t code = 59;
    while (code < kRunCodes - 1 && RunLength(code + 1) <= n) ++code;
    return code;
}

uint8_t SmallestCodeCovering(uint32_t n) {
    if (n == 0 || n > kLongestRun) throw std::invalid_argument("no single run code covers n");
    if (n <= 59) return static_cast<uint8_t>(n - 1);
    uint8_t code = 59;
    while (RunLength(code) < n) ++code;
    return code;
}

std::vector<uint8_t> CutRun(uint32_t n, bool endsFrame) {
    std::vector<uint8_t> codes;
    while (n > 0) {
        // E.g. n = 200 at the frame's end becomes the single code 60 (256 blocks) instead of 59
        // plus a 72-block run.
        if (endsFrame && n <= kLongestRun) {
            codes.push_back(SmallestCodeCovering(n));
            break;
        }
        uint8_t code = LargestCodeWithin(n);
        codes.push_back(code);
        n -= RunLength(code);
    }
    return codes;
}

} // namespace korva::writer
