/*
 * Checks the run-length codes: RunLength maps codes 0-58 to 1-59 blocks and 59-63 to powers of two
 * from 128 to 2048, and CutRun splits a run into such codes, covering it exactly unless the run
 * ends the frame, where the last code may reach past it.
 */
#include "tools/writer/run_lengths.h"

#include <gtest/gtest.h>

namespace korva::writer {
namespace {

TEST(RunLengths, CodesCoverOneToFiftyNineThenPowersOfTwo) {
    EXPECT_EQ(RunLength(0), 1u);
    EXPECT_EQ(RunLength(58), 59u);
    EXPECT_EQ(RunLength(59), 128u);
    EXPECT_EQ(RunLength(60), 256u);
    EXPECT_EQ(RunLength(61), 512u);
    EXPECT_EQ(RunLength(62), 1024u);
    EXPECT_EQ(RunLength(63), 2048u);
}

TEST(RunLengths, RunsAreCutIntoExistingCodes) {
    struct Case {
        uint32_t blocks;
        bool endsFrame;
        std::vector<uint32_t> lengths;
    };
    // 127 cannot take 128 and falls to 59 + 59 + 9, and 200 takes 128 and leaves 72 = 59 + 13; at
    // the frame's end 60 needs one 128 code instead of 59 + 1, and 5000 leaves 904 after two
    // 2048s, covered by one 1024.
    const Case cases[] = {
        {1, false, {1}},
        {59, false, {59}},
        {60, false, {59, 1}},
        {127, false, {59, 59, 9}},
        {128, false, {128}},
        {200, false, {128, 59, 13}},
        {4000, false, {2048, 1024, 512, 256, 128, 32}},
        {5000, false, {2048, 2048, 512, 256, 128, 8}},
        // The frame's last run may reach past the picture: one code does.
        {60, true, {128}},
        {59, true, {59}},
        {1000, true, {1024}},
        {2048, true, {2048}},
        {4000, true, {2048, 2048}},
        {5000, true, {2048, 2048, 1024}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> lengths;
        uint32_t covered = 0;
        for (uint8_t code : CutRun(c.blocks, c.endsFrame)) {
            ASSERT_LT(code, kRunCodes);
            lengths.push_back(RunLength(code));
            covered += RunLength(code);
        }
        EXPECT_EQ(lengths, c.lengths) << c.blocks << (c.endsFrame ? " at the end" : "");
        // Only runs that do not end the frame must be covered exactly; the others may cover more.
        if (!c.endsFrame) {
            EXPECT_EQ(covered, c.blocks);
        }
    }
}

} // namespace
} // namespace korva::writer
