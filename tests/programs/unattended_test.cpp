// Both built programs run without a person: input files, the virtual clock and screenshots,
// as a presentation's CI would use them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "tests/support/programs.h"
#include "tests/tools/temp_folder.h"
#include "tools/common/frame_walker.h"
#include "tools/common/png_file.h"

namespace korva {
namespace {

// Binary mode writes the text's bytes unchanged. If the file cannot be opened, nothing is written
// and nothing is reported.
void Write(const std::string& path, std::string_view text) {
    std::ofstream(path, std::ios::binary).write(text.data(), std::streamsize(text.size()));
}

// Returns the whole file as bytes. A file that cannot be opened yields an empty string.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Standard error as well as standard output.
test::ProgramRun RunWithErrors(const std::string& command) {
    // Braces group the command so that 2>&1 joins the program's standard error to the output
    // RunHeadless captures.
    return test::RunHeadless("{ " + command + " 2>&1; }");
}

// Every frame of a video as the window shows it: red, green, blue through its palette.
std::vector<std::vector<uint8_t>> FramesAsShown(const std::string& path) {
    std::vector<std::vector<uint8_t>> frames;
    // The walker starts at offset 0 and steps through every frame. Each palette index becomes its
    // three palette bytes, the same layout as a screenshot's pixels, so FrameShown can compare
    // whole vectors.
    tools::FrameWalker walker(path, 0);
    while (walker.next()) {
        std::vector<uint8_t> rgb;
        rgb.reserve(walker.picture().size() * 3);
        for (uint8_t index : walker.picture())
            for (int c = 0; c < 3; ++c) rgb.push_back(walker.palette()[index * 3 + c]);
        frames.push_back(std::move(rgb));
    }
    return frames;
}

// The frame a screenshot shows, or -1.
int FrameShown(const tools::PngPicture& shot, const std::vector<std::vector<uint8_t>>& frames) {
    // Only an exact match of every byte counts. If frames repeat, the first match wins.
    for (size_t i = 0; i < frames.size(); ++i)
        if (shot.pixels == frames[i]) return int(i);
    return -1;
}

// Each test gets its own temporary folder.
class Unattended : public ::testing::Test {
  protected:
    // Play writes the steps to in.txt and runs the player with the virtual clock, that input and a
    // screenshot into the folder. It adds /S and the demo.
    test::ProgramRun Play(const std::string& input, const std::string& shot) {
        Write(folder_ / "in.txt", input);
        return test::RunHeadless(std::string(KORVAPLAY_PATH) + " --virtual-clock --input " +
                                 (folder_ / "in.txt") + " --screenshot " + (folder_ / shot) +
                                 " /S " + KORVA_DEMO_PATH);
    }
    test::TempFolder folder_;
};

TEST_F(Unattended, PlayerPausedAndSteppedByKeysShowsTheFramesComputedHere) {
    const auto frames = FramesAsShown(KORVA_DEMO_PATH);
    ASSERT_GT(frames.size(), 20u);
    // Paused at the 6th picture and left there for three seconds.
    const test::ProgramRun paused = Play("frame 6\nkey SPACE\nat 3000\nclose\n", "paused.png");
    EXPECT_EQ(paused.status, 0);
    const tools::PngPicture pausedShot = tools::ReadPng(folder_ / "paused.png");
    EXPECT_FALSE(pausedShot.indexed);
    EXPECT_EQ(pausedShot.width, 320u);
    EXPECT_EQ(pausedShot.height, 200u);
    const int at = FrameShown(pausedShot, frames);
    // The frame the pause holds may lie a few frames around the sixth picture. The stepping below
    // is measured from wherever it lands.
    ASSERT_GE(at, 3) << "the paused picture is one of the video's frames";
    EXPECT_LE(at, 6);

    // The same pause, then two steps: two frames further, and the same picture every run.
    const std::string stepping =
        "frame 6\nkey SPACE\nat 1000\nkey ENTER\nat 2000\nkey ENTER\nat 3000\nclose\n";
    EXPECT_EQ(Play(stepping, "stepped.png").status, 0);
    // Each ENTER while paused moves one frame on, so two presses give at + 2.
    EXPECT_EQ(FrameShown(tools::ReadPng(folder_ / "stepped.png"), frames), at + 2);
    EXPECT_EQ(Play(stepping, "again.png").status, 0);
    // Comparing the PNG files byte for byte shows that a second run under the virtual clock
    // repeats the first exactly.
    EXPECT_EQ(Read(folder_ / "again.png"), Read(folder_ / "stepped.png"));

    // Left alone, the video plays to its end: the last frame is what stays.
    EXPECT_EQ(Play("", "end.png").status, 0);
    EXPECT_EQ(FrameShown(tools::ReadPng(folder_ / "end.png"), frames), int(frames.size()) - 1);
}

TEST_F(Unattended, AFocusLostBeforeTheFirstPictureHoldsThePlayer) {
    const auto frames = FramesAsShown(KORVA_DEMO_PATH);
    // The window loses the focus as soon as it is there: the first picture stays.
    EXPECT_EQ(Play("focus off\nat 2000\nclose\n", "held.png").status, 0);
    EXPECT_EQ(FrameShown(tools::ReadPng(folder_ / "held.png"), frames), 0);
    // Given back, the video plays on to its end.
    EXPECT_EQ(Play("focus off\nat 2000\nfocus on\n", "back.png").status, 0);
    EXPECT_EQ(FrameShown(tools::ReadPng(folder_ / "back.png"), frames), int(frames.size()) - 1);
    // Held with no more input to come, as when paused by a key: the run still ends.
    for (const char* input : {"focus off\n", "frame 6\nkey SPACE\n"}) {
        Write(folder_ / "in.txt", input);
        // timeout 60 ends a player that never stops, and such a run would then fail the status
        // check.
        const test::ProgramRun run = test::RunHeadless(
            "timeout 60 " + std::string(KORVAPLAY_PATH) + " --virtual-clock --input " +
            (folder_ / "in.txt") + " --screenshot " + (folder_ / "alone.png") + " /S " +
            KORVA_DEMO_PATH);
        EXPECT_EQ(run.status, 0) << input;
        // Under 6 means the player was held before the sixth picture in both inputs.
        EXPECT_LT(FrameShown(tools::ReadPng(folder_ / "alone.png"), frames), 6) << input;
    }
}

TEST_F(Unattended, TheDemoShowsItsOwnColoursOnA256ColourScreen) {
    // Such a screen keeps 20 palette entries for the system's colours; the demo leaves
    // them unused, so every pixel keeps its colour (give or take the one step of red by
    // which the display moves a colour that equals a reserved one).
    const auto frames = FramesAsShown(KORVA_DEMO_PATH);
    Write(folder_ / "in.txt", "frame 6\nkey SPACE\nat 2000\nclose\n");
    // KORVANE_SCREEN_DEPTH=8 gives the run a 256-colour screen.
    const test::ProgramRun run = test::RunHeadless(
        "KORVANE_SCREEN_DEPTH=8 " + std::string(KORVAPLAY_PATH) + " --virtual-clock --input " +
        (folder_ / "in.txt") + " --screenshot " + (folder_ / "shot8.png") + " " + KORVA_DEMO_PATH);
    ASSERT_EQ(run.status, 0);
    const tools::PngPicture shot = tools::ReadPng(folder_ / "shot8.png");
    // Equal sizes keep the comparison loop inside both vectors.
    ASSERT_EQ(shot.pixels.size(), frames[0].size());
    // For each frame, worst is its largest difference in any byte, and best is the smallest worst
    // over all frames. Starting best at 256 lets the first frame replace it, since two bytes
    // differ by at most 255.
    int best = 256;
    for (const auto& frame : frames) {
        int worst = 0;
        for (size_t i = 0; i < frame.size(); ++i)
            worst = std::max(worst, std::abs(int(frame[i]) - int(shot.pixels[i])));
        best = std::min(best, worst);
    }
    EXPECT_LE(best, 1) << "no frame of the video looks like what the screen showed";
}

TEST_F(Unattended, ScriptWaitsTakeNoWallTimeAndTwoRunsTraceAlike) {
    // The script waits 60000 ms and then 5000 more through DELAYUNTIL, 65 s of script time. Under
    // the virtual clock it must finish far sooner in wall time.
    Write(folder_ / "wait.ss", "DEBUGFILE 'trace.txt'\n"
                               "SYSTEMTIMER T1\n"
                               "DELAY 60000\n"
                               "SYSTEMTIMER T2\n"
                               "COMPUTE D T2 - T1\n"
                               "IF D = 60000 VARSET WAITED 'a minute'\n"
                               "COMPUTE U T2 + 5000\n"
                               "DELAYUNTIL U\n"
                               "RANDOM R 1000\n"
                               "SYSTEMTIMER T3\n");
    std::string traces[2];
    for (std::string& trace : traces) {
        const auto start = std::chrono::steady_clock::now();
        const test::ProgramRun run =
            test::RunHeadless("cd " + folder_.path().string() + " && " + KORVASCRIPT_PATH +
                              " --virtual-clock wait.ss");
        const auto wall = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(run.status, 0);
        // A real clock would take 65 seconds.
        EXPECT_LT(wall, std::chrono::seconds(30));
        trace = Read(folder_ / "trace.txt");
    }
    // The trace must show the IF came out true, that is T2 - T1 is exactly 60000.
    EXPECT_NE(traces[0].find("***True"), std::string::npos) << traces[0];
    // Identical traces show that RANDOM and the timers repeat from run to run under the virtual
    // clock.
    EXPECT_EQ(traces[0], traces[1]);
}

TEST_F(Unattended, ScriptScreenshotIsThePictureDrawnAndRunsRepeat) {
    Write(folder_ / "pic.ss", "DEBUGFILE 'pic.txt'\n"
                              "SCREENGRAPHICS OK 64 48\n"
                              "BITMAPALLOC P 1 1\n"
                              "BITMAPSETPALETTEVALUE P 1 255\n"      // red
                              "BITMAPSETPALETTEVALUE P 2 16711680\n" // blue
                              "BITMAPSETPALETTEVALUE P 3 65280\n"    // green
                              "BITMAPSETPALETTE P\n"
                              "SCREENCLEAR 1\n"
                              "SCREENFILLEDBOX 8 4 20 10 2\n"
                              "SCREENLINE 0 47 63 47 3\n"
                              "SCREENSETPIXEL 63 0 2\n"
                              "RANDOM R 1000\n"
                              "SYSTEMTIMER T\n"
                              "DELAY 2500\n");
    // Someone presses keys while it waits; the window is closed at the end.
    Write(folder_ / "keys.txt", "at 300\nkey a\nat 1200\nkey ESCAPE\n");
    // The expected picture is built by hand. Colour 1 is the background, colour 2 the box covering
    // x 8 to 27 and y 4 to 13, colour 3 the bottom row, and colour 2 again the top-right pixel.
    // Later rules override earlier ones, as later drawing does.
    std::vector<uint8_t> expected(64 * 48 * 3);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            int colour = 1;
            if (x >= 8 && x < 28 && y >= 4 && y < 14) colour = 2;
            if (y == 47) colour = 3;
            if (x == 63 && y == 0) colour = 2;
            uint8_t* p = &expected[size_t(y * 64 + x) * 3];
            p[0] = colour == 1 ? 255 : 0;
            p[1] = colour == 3 ? 255 : 0;
            p[2] = colour == 2 ? 255 : 0;
        }
    std::string shots[2], traces[2];
    for (int run = 0; run < 2; ++run) {
        const test::ProgramRun r =
            test::RunHeadless("cd " + folder_.path().string() + " && " + KORVASCRIPT_PATH +
                              " --input keys.txt --virtual-clock --screenshot shot.png pic.ss");
        EXPECT_EQ(r.status, 0);
        const tools::PngPicture shot = tools::ReadPng(folder_ / "shot.png");
        EXPECT_EQ(shot.width, 64u);
        EXPECT_EQ(shot.height, 48u);
        EXPECT_TRUE(shot.pixels == expected) << "the screenshot is not the picture drawn";
        shots[run] = Read(folder_ / "shot.png");
        traces[run] = Read(folder_ / "pic.txt");
    }
    EXPECT_EQ(shots[0], shots[1]);
    EXPECT_EQ(traces[0], traces[1]);
    // The timer value read under the virtual clock appears in the trace, and the same in both
    // runs.
    EXPECT_NE(traces[0].find("***T=\"100000\""), std::string::npos) << traces[0];
}

// The steps before the first "at" or "frame" come when the script first looks for input,
// in its window.
TEST_F(Unattended, LeadingStepsLandInTheWindowTheScriptOpened) {
    Write(folder_ / "lead.ss", "DEBUGFILE 'lead.txt'\n"
                               "SCREENGRAPHICS OK 320 200\n"
                               "MOUSEADD 'box' 50 50 100 50 0\n"
                               "INPUTCHAR K\n"
                               "MOUSEX X\n"
                               "MOUSEY Y\n");
    struct Case {
        const char* input;
        const char *key, *x, *y;
    };
    // These cases cover a click on the box, which stores the box's name, and a click elsewhere,
    // which stores LEFT MOUSE. They also cover a move then a key, storing the key with the moved
    // position, and a right click, which stores RIGHT MOUSE. The leading steps must reach the
    // script's own window.
    const Case cases[] = {
        {"click 100 70\n", "box", "100", "70"},
        {"click 10 20\n", "LEFT MOUSE", "10", "20"},
        {"move 120 80\nat 100\nkey a\n", "a", "120", "80"},
        {"click 30 40 right\n", "RIGHT MOUSE", "30", "40"},
    };
    for (const Case& c : cases) {
        Write(folder_ / "in.txt", c.input);
        const test::ProgramRun run =
            test::RunHeadless("cd " + folder_.path().string() + " && timeout 60 " +
                              KORVASCRIPT_PATH + " --virtual-clock --input in.txt lead.ss");
        EXPECT_EQ(run.status, 0) << c.input;
        const std::string trace = Read(folder_ / "lead.txt");
        for (const std::string& value :
             {std::string("K=\"") + c.key + "\"", std::string("X=\"") + c.x + "\"",
              std::string("Y=\"") + c.y + "\""})
            EXPECT_NE(trace.find(value), std::string::npos) << c.input << " wants " << value << "\n"
                                                            << trace;
    }
    // A box shown before the script looks for anything else takes the answer on the first
    // line.
    Write(folder_ / "box.ss", "DEBUGFILE 'box.txt'\nINPUTMSGWIN A 0 0 4 'Sure?'\n");
    // The first line's answer goes to the box shown before any other input is asked for. The value
    // stored in A is checked below.
    Write(folder_ / "in.txt", "answer 2\n");
    EXPECT_EQ(test::RunHeadless("cd " + folder_.path().string() + " && timeout 60 " +
                                KORVASCRIPT_PATH + " --virtual-clock --input in.txt box.ss")
                  .status,
              0);
    EXPECT_NE(Read(folder_ / "box.txt").find("A=\"8\""), std::string::npos)
        << Read(folder_ / "box.txt");
}

// The values INPUTCHARORDELAY stored, in order, from a trace.
std::vector<std::string> KeysTraced(const std::string& trace) {
    std::vector<std::string> keys;
    // Each "***K=\"" marks a stored value, and start skips its six characters. The value runs to
    // the next quote, and the search goes on from just after the last match.
    for (size_t at = trace.find("***K=\""); at != std::string::npos;
         at = trace.find("***K=\"", at + 1)) {
        const size_t start = at + 6;
        keys.push_back(trace.substr(start, trace.find('"', start) - start));
    }
    return keys;
}

TEST_F(Unattended, AFrameLineStillToComeHoldsTheCloseBoxWhilePicturesMayCome) {
    // A slide show: each slide waits half a second for a key, then the next is shown.
    Write(folder_ / "slides.ss", "DEBUGFILE 'slides.txt'\n"
                                 "SCREENGRAPHICS OK 64 48\n"
                                 "VARSET N 1\n"
                                 ":LOOP\n"
                                 "SCREENCLEAR N\n"
                                 "INPUTCHARORDELAY K 500\n"
                                 "COMPUTE N N + 1\n"
                                 "IF N < 7 GOTO 'LOOP'\n");
    Write(folder_ / "in.txt", "frame 4\nkey a\n");
    // The close box reaches the script as this one-byte value.
    const std::string close(1, char(241));
    const std::string run = "cd " + folder_.path().string() + " && timeout 60 " + KORVASCRIPT_PATH +
                            " --virtual-clock --input in.txt ";
    EXPECT_EQ(test::RunHeadless(run + "slides.ss").status, 0);
    const std::vector<std::string> keys = KeysTraced(Read(folder_ / "slides.txt"));
    // N runs from 1 to 6, so six slides each wait once.
    ASSERT_EQ(keys.size(), 6u) << Read(folder_ / "slides.txt");
    // The key comes on the slide shown as the 4th picture; once the file is done the waits
    // get the close box.
    const size_t a = size_t(std::find(keys.begin(), keys.end(), "a") - keys.begin());
    ASSERT_LT(a, keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(keys[i], i < a ? "DELAY" : i == a ? "a" : close) << "slide " << i + 1;

    // A picture that never comes: a wait without a limit, or waits with one that show
    // nothing, get the close box all the same.
    for (const char* wait : {"INPUTCHAR K\n", ":W\nINPUTCHARORDELAY K 500\nIF K = 'DELAY' "
                                              "GOTO 'W'\n"}) {
        Write(folder_ / "never.ss", std::string("DEBUGFILE 'never.txt'\n"
                                                "SCREENGRAPHICS OK 64 48\n") +
                                        wait);
        // A "frame 50" line holds the key back until the 50th picture. With one picture shown it
        // never comes, yet the waits still end with the close box.
        Write(folder_ / "in.txt", "frame 50\nkey a\n");
        EXPECT_EQ(test::RunHeadless(run + "never.ss").status, 0) << wait;
        const std::vector<std::string> got = KeysTraced(Read(folder_ / "never.txt"));
        ASSERT_FALSE(got.empty()) << wait;
        EXPECT_EQ(got.back(), close) << wait;
    }
}

TEST_F(Unattended, AScriptThatIgnoresTheCloseBoxIsStoppedOnceTheInputRunsOut) {
    Write(folder_ / "menu.ss", "SCREENGRAPHICS OK 64 48\n"
                               ":LOOP\n"
                               "INPUTCHAR K\n"
                               "GOTO 'LOOP'\n");
    Write(folder_ / "keys.txt", "key a\nat 500\nkey b\n");
    const test::ProgramRun run =
        RunWithErrors("cd " + folder_.path().string() + " && timeout 60 " + KORVASCRIPT_PATH +
                      " --input keys.txt --virtual-clock menu.ss");
    // 143 is the shell's status for a process ended by SIGTERM (128 + 15). The message says the
    // input ran out.
    EXPECT_EQ(run.status, 143) << run.out;
    EXPECT_NE(run.out.find("the input has run out"), std::string::npos) << run.out;
}

TEST_F(Unattended, BadInputLineStopsBeforeAnythingRuns) {
    Write(folder_ / "bad.txt", "# keys\nkey SPACE\nkey PAUSE\n");
    Write(folder_ / "made.ss", "DEBUGFILE 'made.txt'\n");
    for (const std::string& program :
         {std::string(KORVAPLAY_PATH) + " /S " + KORVA_DEMO_PATH, std::string(KORVASCRIPT_PATH)}) {
        // The first space splits the program path from its arguments. korvascript has none, so
        // made.ss is added as its script.
        const size_t name = program.find(' ');
        const std::string command = program.substr(0, name) + " --input " + (folder_ / "bad.txt") +
                                    (name == std::string::npos ? " made.ss" : program.substr(name));
        const test::ProgramRun run =
            RunWithErrors("cd " + folder_.path().string() + " && " + command);
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_NE(run.out.find("bad.txt:3: expected a key name"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Total frames played"), std::string::npos) << run.out;
    }
    // The script never ran, so its DEBUGFILE was not made.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "made.txt"));
}

TEST_F(Unattended, ScreenshotAfterAnErrorReportShowsTheLastPicture) {
    Write(folder_ / "err.ss", "SCREENGRAPHICS OK 64 48\n"
                              "BITMAPALLOC P 1 1\n"
                              "BITMAPSETPALETTEVALUE P 1 65280\n" // green
                              "BITMAPSETPALETTE P\n"
                              "SCREENCLEAR 1\n"
                              "GOTO 'NOWHERE'\n");
    // The run fails at the GOTO after the screen was cleared green, yet the screenshot is still
    // written.
    const test::ProgramRun run =
        RunWithErrors("cd " + folder_.path().string() + " && " + KORVASCRIPT_PATH +
                      " --virtual-clock --screenshot shot.png err.ss");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Label not found"), std::string::npos) << run.out;
    const tools::PngPicture shot = tools::ReadPng(folder_ / "shot.png");
    ASSERT_EQ(shot.width, 64u);
    ASSERT_EQ(shot.height, 48u);
    std::vector<uint8_t> green(64 * 48 * 3, 0);
    // Index 1 of each pixel is green.
    for (size_t i = 1; i < green.size(); i += 3) green[i] = 255;
    EXPECT_TRUE(shot.pixels == green) << "the screenshot is not the picture before the error";
}

TEST_F(Unattended, AScreenshotThatCannotBeWrittenFailsTheRun) {
    Write(folder_ / "ok.ss", "SCREENGRAPHICS OK 64 48\n");
    Write(folder_ / "err.ss", "SCREENGRAPHICS OK 64 48\nGOTO 'NOWHERE'\n");
    // The folder "missing" does not exist, so writing the screenshot fails. This fails the run
    // whether the script ends well or with an error, and for the player too.
    const std::string shot = " --screenshot " + (folder_ / "missing") + "/shot.png ";
    struct Case {
        std::string command;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {std::string(KORVASCRIPT_PATH) + " --virtual-clock" + shot + "ok.ss", 1,
         "korvascript: screenshot not written"},
        {std::string(KORVASCRIPT_PATH) + " --virtual-clock" + shot + "err.ss", 1,
         "korvascript: screenshot not written"},
        {std::string(KORVAPLAY_PATH) + " --virtual-clock" + shot + "/S " + KORVA_DEMO_PATH, 1,
         "korvaplay: screenshot not written"},
    };
    for (const Case& c : cases) {
        const test::ProgramRun run =
            RunWithErrors("cd " + folder_.path().string() + " && " + c.command);
        EXPECT_EQ(run.status, c.status) << c.command;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << c.command << "\n" << run.out;
    }
}

TEST_F(Unattended, OptionsThatCannotWorkAreRefusedBeforeAnythingRuns) {
    Write(folder_ / "made.ss", "DEBUGFILE 'made.txt'\n");
    struct Case {
        const char* options;
        const char* says;
    };
    // Refused with status 2 are an --input that names a folder, and --record together with --input
    // or with --virtual-clock.
    const Case cases[] = {
        {" --input . ", "is a folder"},
        {" --record rec.txt --input in.txt ", "--record"},
        {" --virtual-clock --record rec.txt ", "--record"},
    };
    Write(folder_ / "in.txt", "key a\n");
    for (const Case& c : cases)
        for (const std::string& program :
             {std::string(KORVAPLAY_PATH) + c.options + "/S " + KORVA_DEMO_PATH,
              std::string(KORVASCRIPT_PATH) + c.options + "made.ss"}) {
            const test::ProgramRun run =
                RunWithErrors("cd " + folder_.path().string() + " && timeout 60 " + program);
            EXPECT_EQ(run.status, 2) << program << "\n" << run.out;
            EXPECT_NE(run.out.find(c.says), std::string::npos) << program << "\n" << run.out;
            EXPECT_EQ(run.out.find("Total frames played"), std::string::npos) << run.out;
        }
    // Nothing ran, so neither the script's trace nor a recording was made.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "made.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "rec.txt"));
}

TEST_F(Unattended, NoScreenshotWithoutAWindowAndTheRunSaysSo) {
    // This script never opens a window, so there is nothing to capture. The run still ends with 0
    // and says no screenshot was written.
    Write(folder_ / "quiet.ss", "VARSET A 1\n");
    const test::ProgramRun run =
        RunWithErrors("cd " + folder_.path().string() + " && " + KORVASCRIPT_PATH +
                      " --virtual-clock --screenshot shot.png quiet.ss");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("no screenshot was written"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(folder_ / "shot.png"));
    // Options after the script's name are the script's own words.
    Write(folder_ / "words.ss",
          "SYSTEMCOMMANDLINE L\nIF L = '--virtual-clock' DEBUGFILE 'words.txt'\n");
    // Options after the script's name reach the script through SYSTEMCOMMANDLINE instead of
    // korvascript.
    EXPECT_EQ(test::RunHeadless("cd " + folder_.path().string() + " && " + KORVASCRIPT_PATH +
                                " words.ss --virtual-clock")
                  .status,
              0);
    EXPECT_TRUE(std::filesystem::exists(folder_ / "words.txt"));
    // --screenshot without a file name and an unknown option are both usage errors, status 2.
    EXPECT_EQ(test::RunHeadless(std::string(KORVASCRIPT_PATH) + " --screenshot").status, 2);
    EXPECT_EQ(test::RunHeadless(std::string(KORVASCRIPT_PATH) + " --frobnicate x.ss").status, 2);
}

} // namespace
} // namespace korva
