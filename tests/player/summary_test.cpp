/*
 * Checks the player's summary formatting through three entry points. FormatDuration turns
 * milliseconds into words, FormatRatio prints a quotient with one cut decimal after a prefix, and
 * SummaryText builds the summary's fixed CRLF layout from SummaryInputs. The two formatters are
 * checked from tables: each case is written into a fresh string and compared whole. SummaryText is
 * checked by finding its lines in the text, then changing one input at a time.
 */
#include <gtest/gtest.h>

#include "player/summary.h"

namespace korva::player {
namespace {

// Below a second the duration is given in milliseconds. Below a minute it is whole seconds with
// the rest dropped, so 59999 becomes 59 seconds. Below an hour it is minutes and seconds, and from
// an hour on it is hours and minutes. The last case is the top of uint32_t: 4294967 s is 1193 h 2
// min 47 s, shown as 1193 hours 2 minutes.
TEST(Summary, DurationsInWords) {
    struct Case {
        uint32_t ms;
        const char* text;
    } cases[] = {{1, "1 millisecond"},
                 {999, "999 milliseconds"},
                 {1000, "1 second"},
                 {59999, "59 seconds"},
                 {61000, "1 minute 1 second"},
                 {120000, "2 minutes 0 seconds"},
                 {3600000, "1 hour 0 minutes"},
                 {7260000, "2 hours 1 minute"},
                 {0, "0 milliseconds"},
                 {60000, "1 minute 0 seconds"},
                 {3599999, "59 minutes 59 seconds"},
                 {4294967295u, "1193 hours 2 minutes"}};
    for (const auto& t : cases) {
        std::string text;
        FormatDuration(text, t.ms);
        EXPECT_EQ(text, t.text);
    }
}

// The decimal digit is cut, not rounded. 1000/3 is 333.33, giving 333.3. 100000/6667 is 14.9992,
// giving 14.9 where rounding would give 15.0. 999/1000 gives 0.9. A divisor of 0 prints the
// dividend with .0, so 7 and 0 give x7.0.
TEST(Summary, RatiosCutTheirDigit) {
    struct Case {
        uint64_t a, b;
        const char* text;
    } cases[] = {{1000, 3, "x333.3"},
                 {7, 0, "x7.0"},
                 {100000, 6667, "x14.9"},
                 // Far beyond 32 bits once multiplied by 10: the digit is still exact.
                 {uint64_t(4294968) * 100, 4294968, "x100.0"},
                 {uint64_t(5000000) * 100, 3000000, "x166.6"},
                 {0, 7, "x0.0"},
                 {999, 1000, "x0.9"}};
    for (const auto& t : cases) {
        std::string text;
        // The "x" argument is the text placed before the number.
        FormatRatio(text, "x", t.a, t.b);
        EXPECT_EQ(text, t.text);
    }
}

TEST(Summary, TextFollowsTheFixedLayout) {
    SummaryInputs in;
    in.summary.FramesPlayed = 1;
    // A FramePeriod of 6667 yields the "Frame rate: 14.9" line, the same digits FormatRatio gives
    // for 100000 and 6667.
    in.summary.FramePeriod = 6667;
    in.summary.TotalTime = 61000;
    in.summary.SlowestFrameTime = 1000;
    in.summary.SlowestFrame = 1;
    in.peakSecondBytes = 12345;
    in.summary.FramesSkipped = 0xFFFFFFFFu; // numbers print signed
    in.screenColors = 16777216;
    in.displayDescription = "DIBSection";
    const std::string text = SummaryText(in);
    // rfind with position 0 can only match at the start, so comparing the result with 0 checks
    // that the text begins with these three lines.
    EXPECT_EQ(
        text.rfind("  Frame rate: 14.9\r\n  Frame rate obtained: 0.0\r\n  Total frames played: 1",
                   0),
        0u);
    EXPECT_NE(text.find("\r\n  Total playback time: 1 minute 1 second"), std::string::npos);
    EXPECT_NE(text.find("\r\n  Highest one second data rate: 12345"), std::string::npos);
    EXPECT_NE(text.find("\r\n  Skipped frames: -1\r\n"), std::string::npos);
    EXPECT_NE(text.find(" (when idle)\r\n\n  Slowest frame: 1  Frame rate: 1.0"),
              std::string::npos);
    EXPECT_EQ(text.find("Second slowest"), std::string::npos)
        << "one frame: no second slowest line";
    EXPECT_NE(text.find("\r\n\r\n  Screen colors: 16777216\r\n  Display blitter: DIBSection"),
              std::string::npos);
    // With two frames played, a second slowest line appears. Here it is for frame 0, as no second
    // slowest frame was set.
    in.summary.FramesPlayed = 2;
    EXPECT_NE(SummaryText(in).find("\r\n  Second slowest frame: 0  Frame rate: 1000.0"),
              std::string::npos);
    // A FramePeriod of 0 replaces the number on the first line with words.
    in.summary.FramePeriod = 0;
    EXPECT_EQ(SummaryText(in).rfind("  Frame rate: As fast as possible.\r\n", 0), 0u);
    // With no frames played there is no summary at all, not even its fixed lines.
    in.summary.FramesPlayed = 0;
    EXPECT_EQ(SummaryText(in), "");
}

} // namespace
} // namespace korva::player
