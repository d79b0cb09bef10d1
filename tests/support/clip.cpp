/*
 * Builds writer-side test videos: a block count is cut greedily into run codes, and each frame's
 * run list becomes a frame of a Video of the given size.
 */
#include "tests/support/clip.h"

namespace korva::test {

std::vector<writer::Run> RunsOf(writer::BlockType type, uint32_t blocks, uint8_t colour) {
    std::vector<writer::Run> runs;
    while (blocks > 0) {
        uint32_t length = 0;
        uint8_t code = 0;
        for (uint8_t c = 0; c < 64; ++c) {
            // Codes 0-58 mean 1-59 blocks and codes 59-63 mean 128-2048; the longest run that fits
            // wins, so 200 blocks give runs of 128, 59 and 13.
            const uint32_t n = c < 59 ? c + 1u : 128u << (c - 59);
            if (n <= blocks && n > length) length = n, code = c;
        }
        runs.push_back({type, code, colour, {}});
        if (type == writer::Mono || type == writer::Full) runs.back().blocks.resize(length);
        blocks -= length;
    }
    return runs;
}

writer::Video VideoOf(uint32_t width, uint32_t height,
                      std::vector<std::vector<writer::Run>> frames) {
    writer::Video v;
    v.width = width;
    v.height = height;
    for (auto& runs : frames) {
        v.frames.emplace_back();
        v.frames.back().runs = std::move(runs);
    }
    return v;
}

} // namespace korva::test
