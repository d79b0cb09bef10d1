// Mouse areas and their saved sets as INPUTCHAR and MOUSEAREA see them, and the software
// pointer: its colours, its images and where it is drawn.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "display/korva_display.h"
#include "platform/clock.h"
#include "platform/headless/screen.h"
#include "platform/input.h"
#include "platform/input_script.h"
#include "platform/window.h"
#include "script/interpreter.h"
#include "script/pointer.h"
#include "script/program.h"
#include "script_fixture.h"

namespace korva::script {
namespace {

// Clicks spaced 10 ms apart, one for each INPUTCHAR of the script.
std::string Clicks(const std::vector<std::string>& clicks) {
    std::string input;
    int at = 0;
    for (const std::string& c : clicks)
        input += test::Cat("at ", std::to_string(at += 10), "\nclick ", c, "\n");
    return input;
}

TEST(Mouse, ClicksNameTheNewestAreaUnderThePointer) {
    const auto outcome = test::RunWithInput(
        "SCREENGRAPHICS R 320 200\nMOUSEADD 'big' 0 0 100 100 0\nMOUSEADD 'small' 10 10 20 20 0\n"
        "INPUTCHAR K1\nMOUSEAREA A1\nINPUTCHAR K2\nMOUSEAREA A2\nINPUTCHAR K3\nMOUSEAREA A3\n"
        "INPUTCHAR K4\nINPUTCHAR K5\n"
        // Right and bottom edges are outside.
        "INPUTCHAR K6\n",
        Clicks({"15 15", "50 50", "200 150", "15 15 right", "29 29", "100 99"}));
    ASSERT_EQ(outcome.status, 0) << outcome.report;
    const char* expected[][2] = {{"K1", "small"},       {"A1", "small"},      {"K2", "big"},
                                 {"A2", "big"},         {"K3", "LEFT MOUSE"}, {"A3", ""},
                                 {"K4", "RIGHT MOUSE"}, {"K5", "small"},      {"K6", "LEFT MOUSE"}};
    for (const auto& e : expected) EXPECT_EQ(VarGet(e[0]), e[1]) << e[0];
}

TEST(Mouse, SavedSetsComeBackWithPop) {
    const auto outcome = test::RunWithInput(
        "SCREENGRAPHICS R 320 200\nMOUSEADD 'a' 0 0 50 50 0\nMOUSEPUSHANDREMOVEALL\n"
        "INPUTCHAR K1\nMOUSEADD 'b' 0 0 50 50 0\nINPUTCHAR K2\nMOUSEPOP\nINPUTCHAR K3\n"
        // Popping with nothing saved changes nothing.
        "MOUSEPOP\nMOUSEPOP\nINPUTCHAR K4\n"
        // MOUSEREMOVEALL empties the current set only.
        "MOUSEPUSHANDREMOVEALL\nMOUSEADD 'c' 0 0 50 50 0\nMOUSEREMOVEALL\nINPUTCHAR K5\nMOUSEPOP\n"
        "INPUTCHAR K6\n",
        Clicks({"10 10", "10 10", "10 10", "10 10", "10 10", "10 10"}));
    ASSERT_EQ(outcome.status, 0) << outcome.report;
    const char* expected[][2] = {{"K1", "LEFT MOUSE"}, {"K2", "b"},          {"K3", "a"},
                                 {"K4", "a"},          {"K5", "LEFT MOUSE"}, {"K6", "a"}};
    for (const auto& e : expected) EXPECT_EQ(VarGet(e[0]), e[1]) << e[0];
}

TEST(Mouse, NamesAndRemoval) {
    const std::string forty(40, 'n');
    const auto outcome = test::RunWithInput(
        test::Cat(
            "SCREENGRAPHICS R 320 200\nSCREENADJUSTXY 10 10\nMOUSEADD '", forty,
            "' 0 0 50 50 0\nINPUTCHAR K1\n"
            "MOUSEADD 'a' 0 0 50 50 0\nMOUSEADD 'a' 0 0 50 50 9000\nMOUSEREMOVE 'A'\nINPUTCHAR K2\n"
            "MOUSEREMOVE 'a'\nINPUTCHAR K3\nMOUSEREMOVE 'a'\nINPUTCHAR K4\n"
            "MOUSEREMOVE '",
            forty.substr(0, 31), "'\nINPUTCHAR K5\n"),
        Clicks({"15 15", "15 15", "15 15", "15 15", "15 15", "5 5"}));
    // (The 9000 above is no bitmap: the script stops there.)
    EXPECT_NE(outcome.report.find("Bad frame parameter"), std::string::npos) << outcome.report;
    EXPECT_EQ(VarGet("K1"), forty.substr(0, 31));

    const auto removed = test::RunWithInput(
        "SCREENGRAPHICS R 320 200\nSCREENADJUSTXY 10 10\nMOUSEADD 'x' 0 0 50 50 0\n"
        "MOUSEADD 'a' 0 0 50 50 0\nMOUSEADD 'b' 0 0 50 50 0\nMOUSEADD 'a' 0 0 50 50 0\n"
        "MOUSEREMOVE 'A'\nINPUTCHAR K1\nMOUSEREMOVE 'a'\nINPUTCHAR K2\nMOUSEREMOVE 'b'\n"
        "INPUTCHAR K3\nMOUSEREMOVE 'a'\nINPUTCHAR K4\nMOUSEREMOVE 'x'\nINPUTCHAR K5\n"
        // The origin applies: this click lies left of every area.
        "MOUSEADD 'y' 0 0 50 50 0\nINPUTCHAR K6\n",
        Clicks({"15 15", "15 15", "15 15", "15 15", "15 15", "5 5"}));
    ASSERT_EQ(removed.status, 0) << removed.report;
    const char* expected[][2] = {{"K1", "a"}, {"K2", "b"},          {"K3", "a"},
                                 {"K4", "x"}, {"K5", "LEFT MOUSE"}, {"K6", "LEFT MOUSE"}};
    for (const auto& e : expected) EXPECT_EQ(VarGet(e[0]), e[1]) << e[0];
}

TEST(Mouse, TableLimits) {
    std::string adds;
    for (int i = 0; i < 128; ++i)
        adds += test::Cat("MOUSEADD 'a", std::to_string(i), "' 0 0 5 5 0\n");
    std::string pushes;
    for (int i = 0; i < 32; ++i) pushes += "MOUSEPUSHANDREMOVEALL\n";
    const struct {
        std::string script;
        const char* report; // empty: the script ends normally
    } cases[] = {
        {adds, ""},
        {test::Cat(adds, "MOUSEADD 'one more' 0 0 5 5 0\n"),
         "Could not add mouse area in command:"},
        {pushes, ""},
        {test::Cat(pushes, "MOUSEPUSHANDREMOVEALL\n"), "Too many mouse area sets in command:"},
        {"MOUSEADD '' 0 0 5 5 0", "Needed a non-empty parameter in command:"},
        {"MOUSEADD 'a' 0 0 5 5 9128", "Bad frame parameter:"},
        {"MOUSEADD 'a' 0 0 5 5 9000", "Bad frame parameter:"},
        {"MOUSEMODE 'x'", "Needed a number in command:"},
        {"MOUSEREMOVE ''", "Needed a non-empty parameter in command:"},
        {"MOUSEMODE 2\nMOUSEPRESENT P\nMOUSEPOP\nMOUSEREMOVE 'none'", ""},
    };
    for (const auto& c : cases) {
        const auto outcome = test::RunScript(test::Cat(c.script, "\nVARSET AFTER 1\n"));
        if (*c.report == 0) {
            EXPECT_EQ(outcome.status, 0) << outcome.report;
            EXPECT_EQ(VarGet("AFTER"), "1");
        } else {
            EXPECT_NE(outcome.report.find(c.report), std::string::npos) << outcome.report;
            EXPECT_EQ(VarGet("AFTER"), "");
        }
    }
    EXPECT_EQ(VarGet("P"), "1");
}

// What the window showed, and the pointer's state, at moments of a run.
struct Look {
    platform::Image shown;
    PointerState pointer;

    uint32_t At(int x, int y) const {
        const uint8_t* p = shown.rgb.data() + (size_t(y) * shown.width + x) * 3;
        return uint32_t(p[0] << 16 | p[1] << 8 | p[2]);
    }
};

// Runs with looks taken `times` milliseconds into the run.
std::vector<Look> RunLooking(const std::string& script, const std::string& input,
                             const std::vector<uint32_t>& times) {
    std::vector<Look> looks(times.size());
    test::RunWithInput(script, input, {}, {}, [&] {
        for (size_t i = 0; i < times.size(); ++i)
            platform::headless::After(times[i], [&looks, i] {
                looks[i] = {platform::CaptureWindow(), Pointer()};
            });
    });
    for (const Look& look : looks) EXPECT_EQ(look.shown.width, 320u);
    return looks;
}

TEST(Mouse, ArrowColoursFollowThePalette) {
    // Pixels at the top-left show the colours 0, 63 and 9 for comparison. The start palette
    // has grey 0 darkest and grey 63 brightest, so the arrow's key is 1.
    const auto looks = RunLooking(
        "SCREENGRAPHICS R 320 200\nSCREENCLEAR 9\nSCREENSETPIXEL 0 0 0\nSCREENSETPIXEL 1 0 63\n"
        "SCREENSETPIXEL 2 0 1\nSCREENSETPIXEL 3 0 2\nINPUTCHARORDELAY K 20\nMOUSEX X\nMOUSEY Y\n"
        // Entry 1 black (the darkest), entry 2 white (the brightest): the key becomes 0.
        "BITMAPALLOC B 2 2\nBITMAPSETPALETTEVALUE B 0 8421504\n"
        "BITMAPSETPALETTEVALUE B 2 16777215\nBITMAPSETPALETTE B\nINPUTCHARORDELAY K 20\n",
        "at 10\nmove 100 50\nat 30\nmove 150 60\n", {15, 35});
    const Look& start = looks[0];
    EXPECT_EQ(start.pointer.key, 1);
    EXPECT_EQ(start.At(100, 50), start.At(0, 0)); // outline
    EXPECT_EQ(start.At(101, 52), start.At(1, 0)); // fill
    EXPECT_EQ(start.At(105, 50), start.At(5, 5)); // the key shows the screen
    EXPECT_EQ(VarGet("X"), "100");
    EXPECT_EQ(VarGet("Y"), "50");
    const Look& changed = looks[1];
    EXPECT_EQ(changed.pointer.key, 0);
    EXPECT_EQ(changed.pointer.outline, 1);
    EXPECT_EQ(changed.pointer.fill, 2);
    EXPECT_EQ(changed.At(150, 60), changed.At(2, 0));
    EXPECT_EQ(changed.At(151, 62), changed.At(3, 0));
    EXPECT_EQ(changed.At(155, 60), changed.At(5, 5));
    EXPECT_EQ(changed.At(100, 50), changed.At(5, 5)); // gone from where it was
}

TEST(Mouse, AreaImagesAndTheirTransparentColour) {
    // An image of colour 0 is invisible; its other pixels show. An image bigger than the room
    // left is kept inside the screen. A freed image gives the arrow.
    const auto looks = RunLooking(
        "SCREENGRAPHICS R 320 200\nSCREENCLEAR 9\nSCREENSETPIXEL 0 0 5\nSCREENSETPIXEL 1 0 0\n"
        "BITMAPALLOC P 8 8\n"
        "BITMAPCLEAR P 0\nMOUSEADD 'z' 0 0 320 100 P\nINPUTCHARORDELAY K 20\n"
        "BITMAPSETPIXEL P 1 1 5\nINPUTCHARORDELAY K 20\n"
        "MOUSEADD 'e' 0 100 320 100 P\nINPUTCHARORDELAY K 20\nMOUSEX X\nMOUSEY Y\n"
        "BITMAPFREE P\nINPUTCHARORDELAY K 20\n",
        "at 10\nmove 100 50\nat 30\nmove 120 60\nat 50\nmove 319 199\n", {15, 35, 75});
    EXPECT_EQ(looks[0].At(100, 50), looks[0].At(5, 5));
    EXPECT_EQ(looks[0].At(101, 51), looks[0].At(5, 5));
    EXPECT_EQ(looks[1].At(121, 61), looks[1].At(0, 0));
    EXPECT_EQ(looks[1].At(120, 60), looks[1].At(5, 5));
    EXPECT_EQ(VarGet("X"), "312");
    EXPECT_EQ(VarGet("Y"), "192");
    EXPECT_EQ(looks[2].pointer.image.slot, looks[1].pointer.image.slot); // still the freed one
    // The arrow, kept inside for its own size: its outline's corner at (310, 181).
    EXPECT_EQ(looks[2].At(310, 181), looks[2].At(1, 0));
    EXPECT_EQ(looks[2].At(319, 199), looks[2].At(5, 5));
}

TEST(Mouse, SetPositionAndOutside) {
    auto outcome = test::RunWithInput(
        "SCREENGRAPHICS R 320 200\nSCREENADJUSTXY 10 5\nMOUSESETXY 30 40\nMOUSEX X1\nMOUSEY Y1\n"
        "INPUTCHARORDELAY K 0\nMOUSEX X2\nMOUSEY Y2\nMOUSESETXY 1000 -50\nMOUSEX X3\nMOUSEY Y3\n",
        "");
    ASSERT_EQ(outcome.status, 0) << outcome.report;
    const char* expected[][2] = {{"X1", "30"}, {"Y1", "40"},  {"X2", "30"},
                                 {"Y2", "40"}, {"X3", "300"}, {"Y3", "-5"}};
    for (const auto& e : expected) EXPECT_EQ(VarGet(e[0]), e[1]) << e[0];
    // The system cursor went along: to the client area's point of the clamped place.
    const platform::Point cursor = platform::CursorPosition();
    const platform::Rect client = platform::WindowGetState().client;
    EXPECT_EQ(cursor.x - client.left, 310);
    EXPECT_EQ(cursor.y - client.top, 0);
    // A mouse outside the window: the pointer is nowhere, and a click there names no area.
    outcome = test::RunWithInput("SCREENGRAPHICS R 320 200\nMOUSEADD 'all' 0 0 320 200 0\n"
                                 "INPUTCHARORDELAY K 20\nMOUSEX X\nMOUSEAREA A\nINPUTCHAR C\n",
                                 "at 10\nmove -20 -20\nat 30\nclick 400 10\n");
    ASSERT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(VarGet("X"), "-1");
    EXPECT_EQ(VarGet("A"), "");
    EXPECT_EQ(VarGet("C"), std::string(1, char(241))); // the click outside was not counted
}

TEST(Mouse, OnlyTheSoftwarePointerShowsWhileAScriptRuns) {
    platform::headless::Use();
    platform::UseVirtualClock(100000);
    const int32_t before = platform::headless::CursorCount();
    int32_t during = before;
    platform::headless::After(10, [&] { during = platform::headless::CursorCount(); });
    const auto outcome = test::RunScript("SCREENGRAPHICS R 64 48\nDELAY 20\n");
    ASSERT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_LT(during, 0) << "the system cursor showed over the script window";
    EXPECT_EQ(platform::headless::CursorCount(), before) << "the system cursor did not come back";
}

} // namespace
} // namespace korva::script
