// Frame order, seeking, the timer clock and the frame statistics.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "tests/support/clip.h"

namespace korva::test {
namespace {

// Frames whose single solid block has the frame's number as its colour.
writer::Video Numbered(uint32_t frames, bool ring, int32_t timing = 67) {
    std::vector<std::vector<writer::Run>> runs;
    for (uint32_t f = 0; f < frames; ++f) runs.push_back(RunsOf(writer::Solid, 1, uint8_t(f)));
    if (ring) runs.push_back(RunsOf(writer::Solid, 1, 0));
    writer::Video v = VideoOf(4, 4, runs);
    v.frameTiming = timing;
    if (ring) v.headerFlags = writer::kRingFrame;
    return v;
}

class VirtualClock : public ::testing::Test {
  protected:
    void SetUp() override { platform::UseVirtualClock(1000); }
    void TearDown() override { platform::UseRealClock(); }
};

TEST(Frames, PlayOrderWithAndWithoutRingFrame) {
    struct Case {
        bool ring;
        uint32_t preload;
        std::vector<uint32_t> order;
    } cases[] = {
        {true, 0, {1, 2, 3, 1, 2, 3, 1, 2}},
        {false, 0, {1, 2, 0, 1, 2, 0, 1, 2}},
        {true, KORVA_OPEN_PRELOAD, {1, 2, 3, 1, 2, 3, 1, 2}},
        {false, KORVA_OPEN_PRELOAD, {1, 2, 0, 1, 2, 0, 1, 2}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(std::string(t.ring ? "ring" : "plain") + (t.preload ? " preloaded" : ""));
        Clip c(Numbered(3, t.ring), t.preload);
        ASSERT_NE(c.k, nullptr);
        c.Output();
        std::vector<uint32_t> seen;
        for (int i = 0; i < 8; ++i) {
            KorvaAdvanceFrame(c.k);
            KorvaDecodeFrame(c.k);
            seen.push_back(c.k->CurrentFrame);
            // The ring frame brings back frame 0's picture.
            EXPECT_EQ(c.At(0, 0), c.k->CurrentFrame == 3 ? 0 : c.k->CurrentFrame);
        }
        EXPECT_EQ(seen, t.order);
    }
}

TEST(Frames, SeekCountsFromOneAndRefusesFramesBeyondTheTable) {
    Clip c(Numbered(6, true));
    c.Output();
    struct Step {
        uint32_t seek, expect;
    } steps[] = {{0, 0}, {1, 0}, {5, 4}, {7, 6}, {8, 6}, {1000, 6}, {2, 1}, {0, 0}};
    for (const auto& s : steps) {
        KorvaSeekFrame(c.k, s.seek);
        EXPECT_EQ(c.k->CurrentFrame, s.expect) << "seek " << s.seek;
        KorvaDecodeFrame(c.k);
        EXPECT_EQ(c.At(0, 0), s.expect == 6 ? 0 : s.expect);
    }
}

TEST_F(VirtualClock, WithoutTimingOnlyTheFirstWaitAnswersYes) {
    Clip c(Numbered(3, false, 0));
    EXPECT_EQ(c.k->FramePeriod, 0u);
    EXPECT_EQ(KorvaMustWait(c.k), 1u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(KorvaDecodeFrame(c.k), 0u);
        KorvaAdvanceFrame(c.k);
        EXPECT_EQ(KorvaMustWait(c.k), 0u);
    }
}

TEST_F(VirtualClock, TimerClockKeepsTheRhythmUpToTwoPeriodsLate) {
    Clip c(Numbered(50, false, 100)); // 100 ms a frame: FramePeriod 10000
    ASSERT_EQ(c.k->FramePeriod, 10000u);
    const auto waitFor = [&](uint32_t ms) {
        platform::AdvanceClock(ms);
        return KorvaMustWait(c.k);
    };
    // First call starts the rhythm: frame due at 1100 ms.
    EXPECT_EQ(waitFor(0), 1u);
    EXPECT_EQ(waitFor(99), 1u);
    EXPECT_EQ(waitFor(1), 0u); // due exactly: next due at 1200
    EXPECT_EQ(KorvaMustWait(c.k), 0u) << "behind until the next frame is set up";
    KorvaAdvanceFrame(c.k);
    EXPECT_EQ(waitFor(99), 1u);
    EXPECT_EQ(waitFor(31), 0u); // released at 1230, 30 ms late: next due one period later, 1330
    KorvaAdvanceFrame(c.k);
    EXPECT_EQ(waitFor(99), 1u);
    EXPECT_EQ(waitFor(151), 0u); // released at 1480, 150 ms late: keeps the rhythm, next due 1430
    KorvaAdvanceFrame(c.k);
    EXPECT_EQ(waitFor(0), 0u); // already due: next 1530
    KorvaAdvanceFrame(c.k);
    EXPECT_EQ(waitFor(400), 0u); // released at 1880, over two periods late: restart, next 1980
    KorvaAdvanceFrame(c.k);
    EXPECT_EQ(waitFor(99), 1u);
    EXPECT_EQ(waitFor(1), 0u);
}

// A caller that sleeps the time it is told wakes exactly when the frame may go: not a
// millisecond early (it would ask again at once) nor late.
TEST_F(VirtualClock, TimeToNextFrameIsWhenTheTimerClockLetsTheFrameGo) {
    Clip c(Numbered(50, false, 100));
    EXPECT_EQ(KorvaTimeToNextFrame(c.k), 0u) << "before the first wait nothing is known";
    ASSERT_EQ(KorvaMustWait(c.k), 1u);
    // Each step: how long the program was busy after the frame went.
    for (const uint32_t busy : {0u, 1u, 37u, 99u, 100u, 130u, 400u}) {
        SCOPED_TRACE("busy " + std::to_string(busy) + " ms");
        platform::AdvanceClock(busy);
        if (KorvaMustWait(c.k) != 0) {
            const uint32_t ms = KorvaTimeToNextFrame(c.k);
            ASSERT_GT(ms, 0u);
            platform::AdvanceClock(ms - 1);
            EXPECT_EQ(KorvaMustWait(c.k), 1u);
            platform::AdvanceClock(1);
            ASSERT_EQ(KorvaMustWait(c.k), 0u);
        }
        EXPECT_EQ(KorvaTimeToNextFrame(c.k), 0u) << "behind until the next frame is set up";
        KorvaAdvanceFrame(c.k);
    }
    EXPECT_EQ(KorvaTimeToNextFrame(nullptr), 0u);
}

TEST_F(VirtualClock, TimerClockComparesWrappedTimes) {
    // The clock is milliseconds x 100 in 32 bits: it wraps after about 11.9 hours.
    platform::UseVirtualClock(42949000); // x 100 = 4294900000, 67 ms before the wrap
    Clip c(Numbered(3, false, 100));
    EXPECT_EQ(KorvaMustWait(c.k), 1u); // due at 4294900000 + 10000, past the wrap
    platform::AdvanceClock(100);
    EXPECT_EQ(KorvaMustWait(c.k), 0u);
}

TEST_F(VirtualClock, SummaryReportsSlowestFramesAndDefaults) {
    Clip c(Numbered(5, false));
    c.Output();
    KorvaSummary s{};
    KorvaGetSummary(c.k, &s);
    EXPECT_EQ(s.SlowestFrameTime, 1000u);
    EXPECT_EQ(s.SecondSlowestTime, 1000u);
    EXPECT_EQ(s.FramePeriod, 6700u);
    const uint32_t durations[] = {30, 50, 40, 10};
    for (uint32_t d : durations) {
        KorvaDecodeFrame(c.k);
        platform::AdvanceClock(d);
        KorvaAdvanceFrame(c.k);
    }
    KorvaGetSummary(c.k, &s);
    EXPECT_EQ(s.FramesPlayed, 4u);
    EXPECT_EQ(s.SlowestFrameTime, 50u);
    EXPECT_EQ(s.SlowestFrame, 2u); // frame index 1, counted from 1
    EXPECT_EQ(s.SecondSlowestTime, 40u);
    EXPECT_EQ(s.SecondSlowestFrame, 3u);
    EXPECT_EQ(s.TotalTime, 130u);
    EXPECT_EQ(s.AverageFrameSize, c.k->AverageFrameSize);
}

TEST(Frames, NullRecordIsIgnoredEverywhere) {
    EXPECT_EQ(KorvaDecodeFrame(nullptr), 0u);
    EXPECT_EQ(KorvaMustWait(nullptr), 0u);
    EXPECT_EQ(KorvaNextDirtyRect(nullptr, 0), 0u);
    EXPECT_EQ(KorvaSetOutput(nullptr, 0, 0, 4, 4, nullptr, 0), 0u);
    KorvaAdvanceFrame(nullptr);
    KorvaSeekFrame(nullptr, 3);
    KorvaColorRemap(nullptr, nullptr, 0, 0);
    KorvaClose(nullptr);
    EXPECT_EQ(KorvaOpen(nullptr, 0, 0), nullptr);
}

} // namespace
} // namespace korva::test
