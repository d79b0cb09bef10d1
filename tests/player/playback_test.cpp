// The player end to end on the headless screen and sound output, with the virtual clock
// and scripted keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "display/display_buffer.h"
#include "display/korva_display.h"
#include "platform/clock.h"
#include "platform/headless/headless_driver.h"
#include "platform/headless/screen.h"
#include "platform/sound_output.h"
#include "player/playback.h"
#include "tests/support/clip.h"
#include "tools/writer/audio_writer.h"

namespace korva::player {
namespace {

namespace headless = platform::headless;
using headless::BoxesShown;

// A video of `frames` frames whose picture is one solid colour: `first` + the frame's number.
std::vector<uint8_t> Numbered(uint32_t frames, uint8_t first = 1) {
    // One list of runs per frame: four solid runs in colour first + f.
    std::vector<std::vector<writer::Run>> runs;
    for (uint32_t f = 0; f < frames; ++f)
        runs.push_back(test::RunsOf(writer::Solid, 4, uint8_t(f + first)));
    writer::Video v = test::VideoOf(8, 8, runs);
    v.frames[0].palette = std::vector<uint8_t>{0x3F, 0x3F, 0x3F, 0xFF, 0xFE};
    return writer::WriteVideo(v);
}

// The display buffer's picture, top row first.
std::vector<uint8_t> PictureOf(const KorvaDisplayBuffer* b) {
    std::vector<uint8_t> picture;
    if (!b || !b->Pixels) return picture;
    for (uint32_t y = 0; y < b->Height; ++y) {
        // BottomUp buffers keep the last row first, so row Height-1-y is taken; only Width bytes
        // of each Pitch-long row are copied.
        const uint8_t* row = b->Pixels + size_t(b->BottomUp ? b->Height - 1 - y : y) * b->Pitch;
        picture.insert(picture.end(), row, row + b->Width);
    }
    return picture;
}

std::string Caption() {
    // Throws std::bad_cast if the installed driver is not the headless one.
    return dynamic_cast<platform::HeadlessWindowDriver&>(platform::Driver()).Title();
}

// Every picture the window shows while the watch lives: when (from the watch's start), what,
// and the caption at that moment. A picture equal to the one before is a repaint, not a
// new picture. Actions tied to the n-th frame (a picture whose first pixel is not 0, so
// cleared buffers do not count) run right after it is shown.
class Watch {
  public:
    struct Shown {
        uint32_t at;
        std::vector<uint8_t> picture;
        std::string caption;
    };

    // State is shared with the present callbacks so they stay valid after the Watch is gone.
    Watch() : state_(std::make_shared<State>()) {
        state_->start = platform::Milliseconds();
        Follow(state_);
    }
    // Marks the state dead; the next callback then returns without registering another.
    ~Watch() { state_->live = false; }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // Several actions may wait on the same frame number; all of them run, in insertion order.
    void AtFrame(size_t n, std::function<void()> action) {
        state_->actions.emplace(n, std::move(action));
    }
    const std::vector<Shown>& shown() const { return state_->shown; }
    // The first pixel of every picture: the colour of a Numbered frame, 0 for a clear one.
    std::vector<int> Colours() const {
        std::vector<int> colours;
        for (const Shown& s : state_->shown)
            colours.push_back(s.picture.empty() ? -1 : s.picture[0]);
        return colours;
    }
    // Times of the frames only.
    std::vector<uint32_t> FrameTimes() const {
        std::vector<uint32_t> times;
        for (const Shown& s : state_->shown)
            if (!s.picture.empty() && s.picture[0]) times.push_back(s.at);
        return times;
    }

  private:
    struct State {
        bool live = true;
        uint32_t start = 0;
        size_t frames = 0;
        std::vector<Shown> shown;
        std::multimap<size_t, std::function<void()>> actions;
    };

    static void Follow(std::shared_ptr<State> state) {
        // Registers for the next present; the callback re-registers itself at its end, so every
        // present is seen while live.
        headless::AfterPresents(1, [state] {
            if (!state->live) return;
            std::vector<uint8_t> picture = PictureOf(KorvaDisplayCurrent());
            // A present equal to the last recorded picture is a repaint and is not recorded.
            if (state->shown.empty() || picture != state->shown.back().picture) {
                // Only pictures with a non-zero first pixel count as frames; cleared buffers are
                // recorded but not counted.
                const bool frame = !picture.empty() && picture[0] != 0;
                state->shown.push_back(
                    {platform::Milliseconds() - state->start, std::move(picture), Caption()});
                if (frame) {
                    // Frames are counted from 1; the actions registered for this count run right
                    // after it is recorded.
                    auto [first, last] = state->actions.equal_range(++state->frames);
                    for (auto it = first; it != last; ++it) it->second();
                }
            }
            Follow(state);
        });
    }

    std::shared_ptr<State> state_;
};

// The user's hands for scripts: a key (by the code the player reads) or a focus change.
std::function<void()> Press(uint8_t code) {
    return [code] {
        switch (code) {
        case 13:
            headless::KeyDown(platform::Key::Enter, 0, 13);
            break;
        case 27:
            headless::KeyDown(platform::Key::Escape, 0, 27);
            break;
        case 32:
            headless::KeyDown(platform::Key::Space, 0, 32);
            break;
        // 241 is the script's code for the close box, not a key.
        case 241:
            headless::CloseBox();
            break;
        default:
            // Every other code is typed as a single character, e.g. '.' to skip.
            headless::Type(std::string(1, char(code)));
        }
    };
}
std::function<void()> Focus(bool focused) {
    return [focused] { headless::Focus(focused); };
}

// Something done at the n-th frame shown, `afterMs` later by the clock.
struct Step {
    size_t frame;
    uint32_t afterMs;
    std::function<void()> action;
};

// Each step becomes a frame action. A zero delay runs inside the present callback; otherwise the
// action is scheduled afterMs later on the clock.
void Script(Watch& watch, const std::vector<Step>& steps) {
    for (const Step& step : steps)
        watch.AtFrame(step.frame, [step] {
            if (step.afterMs == 0)
                step.action();
            else
                headless::After(step.afterMs, step.action);
        });
}

// 67 ms a frame: the writer's default timing.
std::vector<uint32_t> Rhythm(size_t frames, uint32_t period = 67, uint32_t from = 0) {
    // E.g. Rhythm(3) gives {0, 67, 134}.
    std::vector<uint32_t> times;
    for (size_t i = 0; i < frames; ++i) times.push_back(from + uint32_t(i) * period);
    return times;
}

class Playback : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::UseVirtualClock(10000);
        // Headless screen with default options, so presents and boxes are recorded rather than
        // shown.
        platform::headless::Use({});
        platform::SoundOutputOptions o;
        o.forceHeadless = true;
        // Headless sound, so playback needs no device and follows the virtual clock.
        platform::SoundOutputStart(o);
    }
    void TearDown() override {
        platform::SoundOutputStop();
        platform::UseRealClock();
    }

    Outcome Play(const std::vector<std::string>& words) {
        // A fresh Settings each call keeps switches from an earlier Play from carrying over;
        // settings stay readable afterwards.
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
    // Queued before playing, the Escape is read after the first frame and ends the whole list.
    platform::headless::KeyDown(platform::Key::Escape, 0, 27);
    uint32_t start = platform::Milliseconds();
    EXPECT_EQ(Play({a.path(), b.path()}), Outcome::Played);
    EXPECT_LT(platform::Milliseconds() - start, 5 * 67u) << "stopped after the first frame";

    // A queued '.' skips a; b's three frames take at least two periods.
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
    // /U4 disables quitting, so the queued Escape is ignored and all 10 frames play.
    EXPECT_EQ(Play({a.path(), "/U4"}), Outcome::Played);
    EXPECT_GT(platform::Milliseconds() - start, 8 * 67u);
}

TEST_F(Playback, MissingVideoStopsTheListWithAnErrorBox) {
    test::TempFile a(Numbered(2)), c(Numbered(2));
    const uint64_t boxes = headless::BoxesShownCount();
    // The missing name stops the list: c is not played, and exactly one box is added.
    EXPECT_EQ(Play({a.path(), "/nonexistent/missing.krv", c.path()}), Outcome::Failed);
    ASSERT_EQ(headless::BoxesShownCount(), boxes + 1);
    EXPECT_NE(BoxesShown().back().text.find("Error opening file: /nonexistent/missing.krv."),
              std::string::npos);
}

TEST_F(Playback, UsageForLeftoverSwitchesOrNoNames) {
    // A switch left over, or a list with no names, gives the usage text.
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
    // Nothing played, so no summary is printed.
    EXPECT_EQ(Play({"/S", "/nonexistent/x.krv"}), Outcome::Failed);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(Playback, FramesShowInOrderAtTheFrameRate) {
    struct Case {
        const char* rate;
        std::vector<uint32_t> times;
    } cases[] = {{"", Rhythm(6, 67)},
                 {"/F20", Rhythm(6, 50)},
                 {"/F-40", Rhythm(6, 40)},
                 // As fast as possible: only the first wait after opening holds.
                 {"/F", {0, 1, 1, 1, 1, 1}}};
    test::TempFile a(Numbered(6));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        Watch watch;
        std::vector<std::string> words{a.path()};
        // An empty rate string means no switch at all.
        if (*c.rate) words.push_back(c.rate);
        EXPECT_EQ(Play(words), Outcome::Played);
        EXPECT_EQ(watch.Colours(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(watch.FrameTimes(), c.times);
    }
}

TEST_F(Playback, SamplesShowEveryFrameInOrderAtTheirRate) {
    const auto dir = test::SamplesDir();
    if (dir.empty()) GTEST_SKIP() << "sample folder not found";
    size_t played = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string file = entry.path().filename().string();
        // Only sample files whose name starts with 'p' and whose extension is .krv are played
        // here.
        if (file[0] != 'p' || entry.path().extension() != ".krv") continue;
        SCOPED_TRACE(file);
        // What the decoder makes of each frame, plain height as the player is told below.
        std::vector<std::vector<uint8_t>> expected;
        uint32_t period = 0, frames = 0;
        {
            // Decodes the clip in-process to build the expected pictures, merging consecutive
            // equal pictures as Watch does.
            test::Clip clip(test::ReadAll(entry.path()), KORVA_OPEN_PLAIN_HEIGHT);
            ASSERT_NE(clip.k, nullptr);
            period = clip.k->FramePeriod;
            frames = clip.k->Frames;
            clip.Output();
            for (uint32_t f = 0; f < clip.k->Frames; ++f) {
                KorvaDecodeFrame(clip.k);
                if (expected.empty() || clip.picture != expected.back())
                    expected.push_back(clip.picture);
                // Advances only between frames, never past the last.
                if (f + 1 < clip.k->Frames) KorvaAdvanceFrame(clip.k);
            }
        }
        Watch watch;
        EXPECT_EQ(Play({entry.path().string(), "/A3"}), Outcome::Played);
        std::vector<std::vector<uint8_t>> shown;
        std::vector<uint32_t> times;
        for (const auto& s : watch.shown())
            if (shown.size() < expected.size() && s.picture == expected[shown.size()]) {
                shown.push_back(s.picture);
                times.push_back(s.at);
            }
        EXPECT_EQ(shown.size(), expected.size()) << "every frame, in order";
        // The sound clock paces most of them, and lets frames without sound go at once: the
        // whole run keeps the rate within a few frames.
        ASSERT_FALSE(times.empty());
        // FramePeriod / 100 is used as milliseconds a frame, e.g. 6700 gives 67; the span must
        // match (frames - 1) periods within three periods plus 1 ms.
        EXPECT_NEAR(double(times.back() - times.front()), (frames - 1) * (period / 100.0),
                    3 * (period / 100.0) + 1);
        ++played;
    }
    // At least ten samples must have played.
    EXPECT_GE(played, 10u);
}

TEST_F(Playback, LoopingKeepsOneVideoInItsRhythmAndReopensEachOfAList) {
    test::TempFile a(Numbered(3)), b(Numbered(2, 20));
    {
        Watch watch;
        EXPECT_EQ(Play({a.path(), "/L3"}), Outcome::Played);
        // No reopening: no cleared picture, no break in the rhythm.
        EXPECT_EQ(watch.Colours(), (std::vector<int>{1, 2, 3, 1, 2, 3, 1, 2, 3}));
        EXPECT_EQ(watch.FrameTimes(), Rhythm(9));
    }
    {
        Watch watch;
        EXPECT_EQ(Play({a.path(), b.path(), "/L3"}), Outcome::Played);
        // A 0 between videos is the cleared picture shown when the next name is opened.
        EXPECT_EQ(watch.Colours(), (std::vector<int>{1, 2,  3,  0, 20, 21, 0, 1, 2,  3,
                                                     0, 20, 21, 0, 1,  2,  3, 0, 20, 21}));
    }
    {
        // For ever, until the user quits.
        Watch watch;
        // Escape at the eighth frame ends the endless loop after 1, 2, 3, 1, 2, 3, 1, 2.
        Script(watch, {{8, 0, Press(27)}});
        EXPECT_EQ(Play({a.path(), "/L"}), Outcome::Played);
        EXPECT_EQ(watch.Colours(), (std::vector<int>{1, 2, 3, 1, 2, 3, 1, 2}));
    }
}

TEST_F(Playback, KeysPauseStepSkipAndQuitUnlessDisabled) {
    struct Case {
        const char* name;
        const char* switches;
        std::vector<Step> script;
        std::vector<int> colours; // of the frames shown: a is 1 to 6, b 20 to 22
        std::vector<uint32_t> times;
    };
    // a's six frames, the cleared picture, then b's three.
    const std::vector<int> all{1, 2, 3, 4, 5, 6, 0, 20, 21, 22};
    // Nine frame times: 335 twice because b's first frame shows at once after a's last, which is
    // not waited for.
    const std::vector<uint32_t> rhythm{0, 67, 134, 201, 268, 335, 335, 402, 469};
    const Case cases[] = {
        // The rhythm starts again from the frame after the one released by the key: the
        // frame the key releases is already behind, and so is the next.
        {"space pauses and resumes",
         "",
         {{3, 0, Press(32)}, {3, 500, Press(32)}},
         all,
         {0, 67, 134, 634, 634, 701, 701, 768, 835}},
        {"enter steps one frame while paused",
         "",
         {{2, 0, Press(32)}, {2, 100, Press(13)}, {2, 300, Press(13)}, {2, 600, Press(32)}},
         all,
         {0, 67, 167, 367, 667, 667, 667, 734, 801}},
        {"enter does nothing while playing", "", {{2, 0, Press(13)}}, all, rhythm},
        {"the pause lasts into the next video",
         "",
         {{6, 0, Press(32)}, {6, 100, Press(13)}, {6, 200, Press(32)}},
         all,
         {0, 67, 134, 201, 268, 335, 435, 535, 569}},
        {"/U1 keeps space from pausing", "/U1", {{3, 0, Press(32)}}, all, rhythm},
        {"dot skips to the next video",
         "",
         {{2, 0, Press('.')}},
         {1, 2, 0, 20, 21, 22},
         {0, 67, 67, 134, 201}},
        {"/U2 keeps dot from skipping", "/U2", {{2, 0, Press('.')}}, all, rhythm},
        {"escape ends everything", "", {{2, 0, Press(27)}}, {1, 2}, {0, 67}},
        {"the close box ends everything", "", {{2, 0, Press(241)}}, {1, 2}, {0, 67}},
        {"/U4 keeps escape and the close box from quitting",
         "/U4",
         {{2, 0, Press(27)}, {3, 0, Press(241)}},
         all,
         rhythm},
        {"/U7 disables all three",
         "/U7",
         {{1, 0, Press(32)}, {2, 0, Press('.')}, {3, 0, Press(27)}},
         all,
         rhythm},
    };
    test::TempFile a(Numbered(6)), b(Numbered(3, 20));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Watch watch;
        Script(watch, c.script);
        std::vector<std::string> words{a.path(), b.path()};
        if (*c.switches) words.push_back(c.switches);
        EXPECT_EQ(Play(words), Outcome::Played);
        EXPECT_EQ(watch.Colours(), c.colours);
        EXPECT_EQ(watch.FrameTimes(), c.times);
        // No events may be left queued, or they would act on the next case.
        EXPECT_EQ(headless::EventsWaiting(), 0u);
    }
}

TEST_F(Playback, LosingTheFocusHoldsTheVideoUnlessKeptPlaying) {
    struct Case {
        const char* switches;
        std::vector<uint32_t> times;
    } cases[] = {{"", {0, 67, 134, 1134, 1134}}, {"/J", Rhythm(5)}};
    test::TempFile a(Numbered(5));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.switches);
        Watch watch;
        Script(watch, {{3, 0, Focus(false)}, {3, 1000, Focus(true)}});
        std::vector<std::string> words{a.path()};
        if (*c.switches) words.push_back(c.switches);
        EXPECT_EQ(Play(words), Outcome::Played);
        EXPECT_EQ(watch.Colours(), (std::vector<int>{1, 2, 3, 4, 5}));
        EXPECT_EQ(watch.FrameTimes(), c.times);
    }
}

TEST_F(Playback, OnlyDifferencesClearsBeforeEveryFrame) {
    // Frame 1 changes the bottom two blocks only.
    std::vector<writer::Run> second = test::RunsOf(writer::Skip, 2);
    // The second frame skips the top two blocks and paints the bottom two in colour 2.
    for (const auto& run : test::RunsOf(writer::Solid, 2, 2)) second.push_back(run);
    test::TempFile a(
        writer::WriteVideo(test::VideoOf(8, 8, {test::RunsOf(writer::Solid, 4, 1), second})));
    struct Case {
        const char* switches;
        std::vector<int> colours; // first pixel of every picture
        uint8_t kept;             // the top of the second frame
    } cases[] = {{"", {1, 1}, 1}, {"/K", {0, 1, 0, 0}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.switches);
        Watch watch;
        std::vector<std::string> words{a.path()};
        if (*c.switches) words.push_back(c.switches);
        EXPECT_EQ(Play(words), Outcome::Played);
        EXPECT_EQ(watch.Colours(), c.colours);
        ASSERT_FALSE(watch.shown().empty());
        const std::vector<uint8_t>& last = watch.shown().back().picture;
        ASSERT_EQ(last.size(), 64u);
        EXPECT_EQ(last[0], c.kept);
        // The bottom-right pixel is always the second frame's colour 2.
        EXPECT_EQ(last[63], 2);
    }
}

TEST_F(Playback, CaptionNamesTheVideoOrCountsFramesFromOne) {
    test::TempFile a(Numbered(3));
    // Without /Q the caption is the file name followed by " - KorvaPlay".
    const std::string named = std::filesystem::path(a.path()).filename().string() + " - KorvaPlay";
    {
        Watch watch;
        EXPECT_EQ(Play({a.path(), "/Q"}), Outcome::Played);
        // The caption follows the picture: at each frame it still names the one before.
        std::vector<std::string> captions;
        for (const auto& s : watch.shown()) captions.push_back(s.caption);
        EXPECT_EQ(captions, (std::vector<std::string>{named, "KorvaPlay - Frame: 1",
                                                      "KorvaPlay - Frame: 2"}));
        // After playing, the caption already names the last frame.
        EXPECT_EQ(Caption(), "KorvaPlay - Frame: 3");
    }
    Watch watch;
    EXPECT_EQ(Play({a.path()}), Outcome::Played);
    ASSERT_FALSE(watch.shown().empty());
    for (const auto& s : watch.shown()) EXPECT_EQ(s.caption, named);
}

TEST_F(Playback, SoundOnlyShowsAProgressBar) {
    struct Case {
        uint32_t frames;
        std::vector<uint32_t> lengths; // of the bar at each frame
    } cases[] = {{3, {1, 54, 107}}, {7, {1, 23, 46, 69, 92, 115, 138}}, {100, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        std::vector<uint32_t> lengths = c.lengths;
        if (lengths.empty())
            for (uint32_t f = 0; f < c.frames; ++f) lengths.push_back(f * 160 / c.frames + 1);
        test::TempFile a(Numbered(c.frames));
        Watch watch;
        EXPECT_EQ(Play({a.path(), "/O", "/F"}), Outcome::Played);
        std::vector<uint32_t> bars;
        for (const auto& s : watch.shown()) {
            ASSERT_EQ(s.picture.size(), 160u) << "one row of 160";
            // The bar is the run of pixels before the first 0.
            const uint32_t n =
                uint32_t(std::find(s.picture.begin(), s.picture.end(), 0) - s.picture.begin());
            // Pictures with no bar, such as cleared ones, are skipped.
            if (n == 0) continue;
            EXPECT_TRUE(std::all_of(s.picture.begin(), s.picture.begin() + n,
                                    [](uint8_t p) { return p == 9; }));
            EXPECT_TRUE(std::all_of(s.picture.begin() + n, s.picture.end(),
                                    [](uint8_t p) { return p == 0; }));
            bars.push_back(n);
        }
        EXPECT_EQ(bars, lengths);
    }
}

TEST_F(Playback, SummaryOfAKnownRunIsThatOfTheLastVideo) {
    test::TempFile a(Numbered(5)), b(Numbered(3, 20));
    testing::internal::CaptureStdout();
    EXPECT_EQ(Play({a.path(), b.path(), "/S"}), Outcome::Played);
    const std::string out = testing::internal::GetCapturedStdout();
    // b: three frames at 67 ms; the last is not waited for.
    for (const char* line :
         {"  Frame rate: 14.9\n", "\n  Frame rate obtained: 22.3\n", "\n  Total frames played: 3\n",
          "\n  Skipped frames: 0\n", "\n  Sound skips: 0\n",
          "\n  Total playback time: 134 milliseconds\n", "\n  Screen colors: 16777216\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
    EXPECT_NE(out.find("\n  Second slowest frame: "), std::string::npos);
    // The output must start with the frame rate line itself, with no blank line before it.
    EXPECT_EQ(out.rfind("  Frame rate: ", 0), 0u) << "no blank dropped in the log";
}

TEST_F(Playback, MissingSecondVideoShowsTheFirstAndNotTheThird) {
    test::TempFile a(Numbered(2)), c(Numbered(2, 40));
    Watch watch;
    settings = Settings{};
    EXPECT_EQ(PlayVideos(SplitArguments({a.path(), "/nonexistent/missing", c.path()}), settings,
                         "korvaplay"),
              Outcome::Failed);
    EXPECT_EQ(watch.Colours(), (std::vector<int>{1, 2}));
    ASSERT_GE(BoxesShown().size(), 2u);
    // The second-to-last box is the error; the last is the closing box.
    const auto& error = BoxesShown()[BoxesShown().size() - 2];
    EXPECT_EQ(error.title, "KorvaPlay");
    // The missing name had no extension, so ".Krv" was added before opening it.
    EXPECT_EQ(error.text, " Error opening file: /nonexistent/missing.Krv.");
    EXPECT_EQ(error.icon, platform::BoxIcon::Stop);
    // Playing ended as after the last name: the closing box follows.
    EXPECT_EQ(BoxesShown().back().title, "KorvaPlay - V3.1i");
    EXPECT_EQ(BoxesShown().back().icon, platform::BoxIcon::None);
}

TEST_F(Playback, CorruptSamplesEndCleanly) {
    const auto dir = test::SamplesDir();
    if (dir.empty()) GTEST_SKIP() << "sample folder not found";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string file = entry.path().filename().string();
        // Only sample files whose name starts with 'c' and whose extension is .krv are played
        // here.
        if (file[0] != 'c' || entry.path().extension() != ".krv") continue;
        SCOPED_TRACE(file);
        const Outcome outcome = Play({entry.path().string()});
        // A corrupt file may play or fail, but must end with one of those two outcomes.
        EXPECT_TRUE(outcome == Outcome::Played || outcome == Outcome::Failed);
    }
}

} // namespace
} // namespace korva::player
