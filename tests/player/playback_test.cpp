// The player end to end on the headless screen and sound output, with the virtual clock
// and scripted keys.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/headless/screen.h"
#include "platform/sound_output.h"
#include "player/playback.h"
#include "tests/support/clip.h"
#include "tools/writer/audio_writer.h"

namespace korva::player {
namespace {

using platform::headless::BoxesShown;

// A video of `frames` frames whose picture is one solid colour, the frame's number.
std::vector<uint8_t> Numbered(uint32_t frames) {
    std::vector<std::vector<writer::Run>> runs;
    for (uint32_t f = 0; f < frames; ++f)
        runs.push_back(test::RunsOf(writer::Solid, 4, uint8_t(f + 1)));
    writer::Video v = test::VideoOf(8, 8, runs);
    v.frames[0].palette = std::vector<uint8_t>{0x3F, 0x3F, 0x3F, 0xFF, 0xFE};
    return writer::WriteVideo(v);
}

class Playback : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::UseVirtualClock(10000);
        platform::headless::Use({});
        platform::SoundOutputOptions o;
        o.forceHeadless = true;
        platform::SoundOutputStart(o);
    }
    void TearDown() override {
        platform::SoundOutputStop();
        platform::UseRealClock();
    }

    Outcome Play(const std::vector<std::string>& words) {
        settings = Settings{};
        settings.ShowAbout = false;
        return PlayVideos(SplitArguments(words), settings, "korvaplay");
    }
    Settings settings;
};

TEST_F(Playback, LoopsOneVideoInPlaceAndAListByReopening) {
    test::TempFile a(Numbered(5)), b(Numbered(3));
    const uint32_t start = platform::Milliseconds();
    EXPECT_EQ(Play({a.path(), "/L3"}), Outcome::Played);
    // One name: three rounds of 5 frames at 67 ms, all in one open record.
    EXPECT_NEAR(double(platform::Milliseconds() - start), 15 * 67.0, 3 * 67.0);
    EXPECT_EQ(settings.LoopCount, 0);
    EXPECT_EQ(Play({a.path(), b.path(), "/L2"}), Outcome::Played);
    EXPECT_EQ(settings.LoopCount, 0);
}

TEST_F(Playback, EscapeEndsEverythingAndDotSkipsToTheNextVideo) {
    test::TempFile a(Numbered(40)), b(Numbered(3));
    platform::headless::KeyDown(platform::Key::Escape, 0, 27);
    uint32_t start = platform::Milliseconds();
    EXPECT_EQ(Play({a.path(), b.path()}), Outcome::Played);
    EXPECT_LT(platform::Milliseconds() - start, 5 * 67u) << "stopped after the first frame";

    platform::headless::Type(".");
    start = platform::Milliseconds();
    EXPECT_EQ(Play({a.path(), b.path()}), Outcome::Played);
    const uint32_t took = platform::Milliseconds() - start;
    EXPECT_GE(took, 2 * 67u) << "the second video played";
    EXPECT_LT(took, 10 * 67u) << "the first did not";
}

TEST_F(Playback, DisabledQuitKeepsPlaying) {
    test::TempFile a(Numbered(10));
    platform::headless::KeyDown(platform::Key::Escape, 0, 27);
    const uint32_t start = platform::Milliseconds();
    EXPECT_EQ(Play({a.path(), "/U4"}), Outcome::Played);
    EXPECT_GT(platform::Milliseconds() - start, 8 * 67u);
}

TEST_F(Playback, MissingVideoStopsTheListWithAnErrorBox) {
    test::TempFile a(Numbered(2)), c(Numbered(2));
    const size_t boxes = BoxesShown().size();
    EXPECT_EQ(Play({a.path(), "/nonexistent/missing.krv", c.path()}), Outcome::Failed);
    ASSERT_EQ(BoxesShown().size(), boxes + 1);
    EXPECT_NE(BoxesShown().back().text.find("Error opening file: /nonexistent/missing.krv."),
              std::string::npos);
}

TEST_F(Playback, UsageForLeftoverSwitchesOrNoNames) {
    EXPECT_EQ(Play({"/P", "/P"}), Outcome::Usage);
    EXPECT_EQ(Play({"/S"}), Outcome::Usage);
    EXPECT_NE(BoxesShown().back().text.find("SYNTAX"), std::string::npos);
}

TEST_F(Playback, SummaryOnlyAfterSomethingPlayed) {
    test::TempFile a(Numbered(3));
    testing::internal::CaptureStdout();
    EXPECT_EQ(Play({a.path(), "/S"}), Outcome::Played);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("  Total frames played: 3"), std::string::npos) << out;
    testing::internal::CaptureStdout();
    EXPECT_EQ(Play({"/S", "/nonexistent/x.krv"}), Outcome::Failed);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

} // namespace
} // namespace korva::player
