// Reading frame data: block-aligned file reads, the read-ahead ring, preloads, slow
// devices and files that end early.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/clock.h"
#include "tests/support/clip.h"

namespace korva::test {
namespace {

// Frames of raw video bytes of the given sizes. The tree block is padded so that frame
// data starts at file offset 4096, like a block-aligned file.
std::vector<uint8_t> FramesOfSizes(const std::vector<uint32_t>& sizes, int32_t timing = 67) {
    writer::Video v = VideoOf(8, 8, {});
    v.frameTiming = timing;
    for (uint32_t size : sizes) {
        v.frames.emplace_back();
        v.frames.back().rawVideo = std::vector<uint8_t>(size, 0);
        v.frames.back().typeByte = 0;
    }
    auto image = writer::WriteVideo(v);
    uint32_t treeBlock;
    std::memcpy(&treeBlock, &image[52], 4);
    const size_t treeEnd = 104 + 5 * sizes.size() + treeBlock;
    const uint32_t padded = uint32_t(4096 - (104 + 5 * sizes.size()));
    image.insert(image.begin() + long(treeEnd), padded - treeBlock, 0);
    std::memcpy(&image[52], &padded, 4);
    return image;
}

std::vector<uint32_t> Sizes(uint32_t first, uint32_t rest, uint32_t count) {
    std::vector<uint32_t> s(count, rest);
    s[0] = first;
    return s;
}

TEST(Stream, RequestsGoStraightInInBlocksAndTheirTailThroughTheRing) {
    struct Case {
        uint32_t frame0, disk, held;
    } cases[] = {
        // 5000 bytes: one direct 4096-byte read, one 4096-byte read into the ring, 904
        // bytes copied out of it, 3192 left there.
        {5000, 4096 + 4096, 3192},
        // 40000 bytes: direct reads of 16384, 16384 and 4096, then 3136 through the ring.
        {40000, 16384 + 16384 + 4096 + 4096, 960},
        {4096, 4096, 0}, // a whole block fits the ring and is delivered from there
    };
    for (const auto& t : cases) {
        Clip c(FramesOfSizes(Sizes(t.frame0, 3000, 20)), 0, 8192);
        ASSERT_NE(c.k, nullptr);
        ASSERT_EQ(c.k->DataStart, 4096u);
        EXPECT_EQ(c.k->ExtraBufferSize, 8192u);
        EXPECT_EQ(c.k->ReadBytes - 4096, t.disk)
            << t.frame0; // the first 4096 are header, tables, trees
        EXPECT_EQ(c.k->ExtraHeld, t.held) << t.frame0;
        EXPECT_EQ(c.k->FilePosition, 4096u + t.frame0);
        EXPECT_EQ(c.k->ReadFailed, 0u);
    }
}

TEST(Stream, FramesAlreadyInTheRingAreNotReadAgain) {
    Clip c(FramesOfSizes(Sizes(5000, 1000, 20)), 0, 8192);
    ASSERT_NE(c.k, nullptr);
    const uint32_t disk = c.k->ReadBytes;
    KorvaSeekFrame(c.k, 3); // frames 1 and 2 are held: skip one, read the other
    EXPECT_EQ(c.k->CurrentFrame, 2u);
    EXPECT_EQ(c.k->ReadBytes, disk);
    EXPECT_EQ(c.k->ExtraHeld, 3192u - 2000);
    KorvaAdvanceFrame(c.k);
    EXPECT_EQ(c.k->ReadBytes, disk);
    // Back to frame 0: outside the ring, read from the file again.
    KorvaSeekFrame(c.k, 1);
    EXPECT_GT(c.k->ReadBytes, disk);
    EXPECT_EQ(c.k->CurrentFrame, 0u);
    EXPECT_EQ(c.k->ReadFailed, 0u);
}

TEST(Stream, WaitingFillsTheRingABlockAtATime) {
    platform::UseVirtualClock(5000);
    Clip c(FramesOfSizes(Sizes(100, 3000, 40)), 0, 16384);
    ASSERT_NE(c.k, nullptr);
    const uint32_t held = c.k->ExtraHeld;
    EXPECT_EQ(KorvaMustWait(c.k), 1u);
    EXPECT_EQ(c.k->ExtraHeld, held + 4096);
    EXPECT_EQ(c.k->BackgroundBytes, 4096u);
    while (KorvaMustWait(c.k) && c.k->ExtraHeld + 4096 <= 16384) {
    }
    EXPECT_LE(c.k->ExtraHeld, 16384u);
    EXPECT_EQ(c.k->PeakBufferFill, c.k->ExtraHeld);
    // Every frame still arrives intact through the wrapped ring.
    for (int f = 1; f < 40; ++f) {
        KorvaAdvanceFrame(c.k);
        EXPECT_EQ(c.k->ReadFailed, 0u);
        while (KorvaMustWait(c.k)) platform::AdvanceClock(10);
    }
    platform::UseRealClock();
}

TEST(Stream, FillAheadAtOpenAndSimulatedSpeed) {
    platform::UseVirtualClock(5000);
    KorvaSetReadSpeed(150000);
    Clip c(FramesOfSizes(Sizes(100, 3000, 40)), KORVA_OPEN_SIMULATE_SPEED | KORVA_OPEN_FILL_AHEAD,
           16384);
    ASSERT_NE(c.k, nullptr);
    EXPECT_EQ(c.k->SimulatedSpeed, 150000u);
    EXPECT_GE(c.k->ExtraHeld, 16384u - 4096);
    // Background reads done at open count as reads of the open.
    EXPECT_EQ(c.k->BackgroundTime, 0u);
    EXPECT_GE(c.k->OpenTime, c.k->ReadBytes * 1000 / 150000 - 4);
    // One 4096-byte block at 150000 bytes a second takes at least 27 ms.
    KorvaAdvanceFrame(c.k);
    KorvaAdvanceFrame(c.k);
    KorvaAdvanceFrame(c.k);
    const uint32_t before = c.k->BackgroundTime;
    ASSERT_GE(c.k->ExtraBufferSize - c.k->ExtraHeld, 4096u);
    EXPECT_EQ(KorvaMustWait(c.k), 1u);
    EXPECT_GE(c.k->BackgroundTime - before, 27u);
    KorvaSetReadSpeed(0);
    platform::UseRealClock();
}

TEST(Stream, FileThatEndsEarlyStopsDecodingButFramesStillCount) {
    for (uint32_t flags : {0u, uint32_t(KORVA_OPEN_PRELOAD)}) {
        auto image = FramesOfSizes(Sizes(3000, 3000, 20), 67);
        image.resize(image.size() - 4500); // frame 18 is cut, frame 19 missing
        Clip c(image, flags, 8192);
        ASSERT_NE(c.k, nullptr) << flags;
        c.Output();
        uint32_t decoded = 0;
        for (int i = 0; i < 22; ++i) {
            if (!c.k->ReadFailed) {
                KorvaDecodeFrame(c.k);
                ++decoded;
            } else {
                EXPECT_EQ(KorvaDecodeFrame(c.k), 0u);
                EXPECT_EQ(KorvaMustWait(c.k), 0u);
            }
            KorvaAdvanceFrame(c.k);
        }
        EXPECT_EQ(decoded, 18u) << flags;
        EXPECT_EQ(c.k->CurrentFrame, 22u);
        KorvaSummary s{};
        KorvaGetSummary(c.k, &s);
        EXPECT_EQ(s.FramesPlayed, 18u);
    }
}

} // namespace
} // namespace korva::test
