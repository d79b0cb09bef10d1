// Keys, clicks and typed lines from the user, played from input files on a virtual clock;
// message boxes answered the same way.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "display/korva_display.h"
#include "platform/clock.h"
#include "platform/headless/screen.h"
#include "platform/input_script.h"
#include "script/interpreter.h"
#include "script/key_names.h"
#include "script/program.h"
#include "script_fixture.h"

namespace korva::script {
namespace {

std::string Close() {
    return std::string(1, char(241));
}

TEST(Input, KeyNames) {
    const struct {
        const char* input;
        std::string name;
    } cases[] = {
        {"key F1", "F1"},
        {"key F10", "F10"},
        {"key F3 shift", "SHIFT F3"},
        {"key F10 shift", "SHIFT F10"},
        {"key F1 ctrl", "CONTROL F1"},
        {"key F10 ctrl", "CONTROL F10"},
        {"key F1 alt", "ALT F1"},
        {"key F10 alt", "ALT F10"},
        {"key ENTER", "ENTER"},
        {"key ESCAPE", "ESCAPE"},
        {"key SPACE", "SPACE"},
        {"key TAB", "TAB"},
        {"key TAB shift", "BACKTAB"},
        {"key BACKSPACE", "BACKSPACE"},
        {"key PAGEUP", "PAGEUP"},
        {"key PAGEDOWN", "PAGEDOWN"},
        {"key END", "END"},
        {"key HOME", "HOME"},
        {"key LEFT", "LEFT"},
        {"key UP", "UP"},
        {"key RIGHT", "RIGHT"},
        {"key DOWN", "DOWN"},
        {"key INSERT", "INSERT"},
        {"key DELETE", "DELETE"},
        {"type q", "q"},
        {"type .", "."},
        {"close", Close()},
    };
    std::string script = "SCREENGRAPHICS R 64 48\n", input;
    int n = 0;
    for (const auto& c : cases) {
        script += test::Cat("INPUTCHAR K", std::to_string(++n), "\n");
        input += test::Cat(c.input, "\n");
    }
    const auto outcome = test::RunWithInput(script, input);
    ASSERT_EQ(outcome.status, 0) << outcome.report;
    n = 0;
    for (const auto& c : cases)
        EXPECT_EQ(VarGet(test::Cat("K", std::to_string(++n))), c.name) << c.input;

    // The codes no key of the input file makes, straight from the table.
    const struct {
        uint8_t code;
        std::string name;
    } codes[] = {
        {127, "BACKSPACE"},
        {10, "ENTER"},
        {13, "ENTER"},
        {207, std::string(1, char(207))},
        {208, "F1"},
        {217, "F10"},
        {218, "SHIFT F1"},
        {227, "SHIFT F10"},
        {228, "CONTROL F1"},
        {237, "CONTROL F10"},
        {238, "ALT F1"},
        {240, "ALT F3"},
        {241, Close()},
        {242, "ALT F5"},
        {247, "ALT F10"},
        {248, std::string(1, char(248))},
        {175, std::string(1, char(175))},
        {1, std::string(1, char(1))},
        {0, std::string(1, '\0')},
    };
    for (const auto& c : codes) EXPECT_EQ(KeyName(c.code), c.name) << int(c.code);
}

TEST(Input, WaitsAndTimeLimits) {
    // No key queued: a limit of 0 gives DELAY at once, a limit waits that long on the clock
    // (a key to come later keeps the headless window open meanwhile).
    auto outcome =
        test::RunWithInput("SCREENGRAPHICS R 64 48\nSYSTEMTIMER T0\nINPUTCHARORDELAY A 0\n"
                           "INPUTCHARORDELAY B 500\nSYSTEMTIMER T1\nCOMPUTE D = T1 - T0\n"
                           "INPUTCHARORDELAY C -7\nINPUTCHAR Z\n",
                           "at 2000\ntype z\n");
    ASSERT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(VarGet("A"), "DELAY");
    EXPECT_EQ(VarGet("B"), "DELAY");
    EXPECT_GE(ToNumber(VarGet("D")), 500);
    EXPECT_LT(ToNumber(VarGet("D")), 520);
    EXPECT_EQ(VarGet("C"), "DELAY");
    EXPECT_EQ(VarGet("Z"), "z");
    // A key before the limit ends the wait then.
    outcome = test::RunWithInput("SCREENGRAPHICS R 64 48\nSYSTEMTIMER T0\nINPUTCHARORDELAY A 5000\n"
                                 "SYSTEMTIMER T1\nCOMPUTE D = T1 - T0\n",
                                 "at 300\ntype x\n");
    EXPECT_EQ(VarGet("A"), "x");
    EXPECT_GE(ToNumber(VarGet("D")), 300);
    EXPECT_LT(ToNumber(VarGet("D")), 400);
    // Nobody there: the headless window is closed, and the close box ends the waits.
    outcome = test::RunWithInput("SCREENGRAPHICS R 64 48\nINPUTCHAR A\nINPUTCHARORDELAY B -1\n"
                                 "INPUTSTR C 5 'name? '\nVARSET AFTER 1\n",
                                 "");
    EXPECT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(VarGet("A"), Close());
    EXPECT_EQ(VarGet("B"), Close());
    EXPECT_EQ(VarGet("C"), "");
    EXPECT_EQ(VarGet("AFTER"), "1");
    // Under a step limit (the fuzz target's runs) no wait lasts.
    platform::HeadlessScreenOptions patient;
    patient.closeWhenIdle = false;
    RunOptions limited;
    limited.stepLimit = 1000;
    const uint32_t before = platform::Milliseconds();
    outcome = test::RunWithInput("SCREENGRAPHICS R 64 48\nINPUTCHAR A\nINPUTSTR B 5 ''\n"
                                 "INPUTSTRWIN C -1 -1 5 ''\nVARSET AFTER 1\n",
                                 "", limited, patient);
    platform::headless::Use({});
    EXPECT_EQ(VarGet("AFTER"), "1") << outcome.report;
    EXPECT_EQ(VarGet("A"), Close());
    EXPECT_LT(platform::Milliseconds() - before, 1000u);

    const char* noWindow[] = {"INPUTCHAR A", "INPUTCHARORDELAY A 0", "INPUTSTR A 3 ''",
                              "INPUTSTRWIN A 0 0 3 ''"};
    for (const char* line : noWindow) {
        outcome = test::RunWithInput(test::Cat(line, "\n"), "");
        EXPECT_NE(outcome.report.find("A window hasn't been created yet"), std::string::npos)
            << line;
    }
}

TEST(Input, TypedLines) {
    const struct {
        int limit;
        const char* input;
        std::string value;
        int painted; // where the cells printed after the prompt "> " at 0 end, erased ones too
    } cases[] = {
        {10, "type abc\nkey ENTER", "abc", 40},
        {3, "type abcd\nkey ENTER", "abc", 40}, // the fourth is ignored
        {10, "type abc\nkey BACKSPACE\nkey BACKSPACE\ntype x\nkey ENTER", "ax", 40},
        {10, "key BACKSPACE\ntype a\nkey ENTER", "a", 24}, // nothing to take back at first
        {10, "type abc\nkey ESCAPE", "", 40},
        {10, "key ENTER\ntype b\nkey ENTER", "", 16},         // Enter on an empty line gives up
        {10, "key F1\nkey LEFT\ntype z\nkey ENTER", "z", 24}, // other keys are ignored
        {0, "type a\nkey ENTER\nkey ESCAPE", "", 16},
        {-5, "key ESCAPE", "", 16},
        {2000000000, "type hello world\nkey ENTER", "hello world", 16 + 11 * 8},
    };
    for (const auto& c : cases) {
        // The line feed at the end moves the cursor down a line and back to the left.
        const auto outcome = test::RunWithInput(
            test::Cat("SCREENGRAPHICS R 320 200\nSCREENCLEAR 9\nTEXTBACKCOLOR 3\n"
                      "VARSET V 'old'\nINPUTSTR V ",
                      std::to_string(c.limit),
                      " '> '\nTEXTX X\nTEXTY Y\nINPUTCHARORDELAY REST 0\n"
                      "SCREENGETPIXEL IN ",
                      std::to_string(c.painted - 1), " 0\nSCREENGETPIXEL OUT ",
                      std::to_string(c.painted), " 0\n"),
            c.input);
        ASSERT_EQ(outcome.status, 0) << c.input << outcome.report;
        EXPECT_EQ(VarGet("V"), c.value) << c.input;
        EXPECT_EQ(VarGet("X"), "0") << c.input;
        EXPECT_EQ(VarGet("Y"), "16") << c.input;
        // The echo is where the line was typed: cells painted up to its end, none after.
        EXPECT_EQ(VarGet("IN"), "3") << c.input;
        EXPECT_EQ(VarGet("OUT"), "9") << c.input;
    }
    // What is typed shows at the cursor, and a backspace paints its cell over.
    test::RunWithInput("SCREENGRAPHICS R 320 200\nTEXTBACKCOLOR 3\nINPUTSTR V 5 ''\n"
                       "SCREENGETPIXEL P 3 8\nSCREENGETPIXEL Q 11 8\n",
                       "type ||\nkey BACKSPACE\nkey ENTER\n");
    EXPECT_EQ(VarGet("V"), "|");
    EXPECT_EQ(VarGet("P"), "7"); // the first '|' stays
    EXPECT_EQ(VarGet("Q"), "3"); // the second was erased
}

// A box placed wholly beside the screen still takes the line, and touches nothing.
TEST(Input, FramedBoxBesideTheScreen) {
    const auto outcome = test::RunWithInput(
        "SCREENGRAPHICS R 320 200\nSCREENCLEAR 9\nINPUTSTRWIN V 400 20 3 'Name?'\n"
        "SCREENGETPIXEL P 319 40\n",
        "at 100\ntype Bob\nkey ENTER\n");
    ASSERT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(VarGet("V"), "Bob");
    EXPECT_EQ(VarGet("P"), "9");
}

TEST(Input, TypedLineInAFramedBox) {
    // A 320 x 200 screen of colour 9; the box for a 5-character prompt and n = 3 is 9 glyphs
    // wide and 6 high, centred at (124, 52); the input frame starts at g - 4 = 24 from its left.
    const auto outcome = test::RunWithInput(
        "SCREENGRAPHICS R 320 200\nSCREENCLEAR 9\nTEXTCOLOR 5\nTEXTBACKCOLOR 6\n"
        "INPUTSTRWIN V -1 -1 3 'Name?'\nTEXTX X\nTEXTY Y\n"
        "SCREENGETPIXEL P0 124 52\nSCREENGETPIXEL P1 160 100\nSCREENGETPIXEL P2 195 147\n",
        "at 100\ntype Bob\nkey ENTER\n");
    ASSERT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(VarGet("V"), "Bob");
    // The cursor stays where the editing left it: the line feed after the line.
    EXPECT_EQ(VarGet("X"), "0");
    EXPECT_EQ(VarGet("Y"), std::to_string(52 + 64 + 16));
    // The screen under the box came back.
    for (const char* p : {"P0", "P1", "P2"}) EXPECT_EQ(VarGet(p), "9") << p;

    // The box while it waits, read by a look at the window 50 ms in.
    platform::Image shown;
    test::RunWithInput("SCREENGRAPHICS R 320 200\nSCREENCLEAR 0\nTEXTCOLOR 63\nTEXTBACKCOLOR 64\n"
                       "INPUTSTRWIN V 10 20 3 'Name?'\n",
                       "at 100\nkey ESCAPE\n", {}, {}, [&shown] {
                           platform::headless::After(
                               50, [&shown] { shown = platform::CaptureWindow(); });
                       });
    ASSERT_EQ(shown.width, 320u);
    const auto at = [&](int x, int y) {
        const uint8_t* p = shown.rgb.data() + (size_t(y) * shown.width + x) * 3;
        return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    // x 10 goes down to a multiple of 4: the box is 72 x 96 from (8, 20).
    const int background = at(8, 20), outline = at(9, 21), inside = at(10, 22);
    EXPECT_NE(background, outline);
    EXPECT_NE(inside, outline);
    EXPECT_EQ(at(7, 20), 0); // left of the box: the screen
    EXPECT_EQ(at(8 + 71, 20 + 95), background);
    EXPECT_EQ(at(8 + 70, 20 + 94), outline);
    EXPECT_EQ(at(8 + 69, 20 + 93), inside);
    // The input frame from (g - 4, 4h - 4) to (g - 4 + 32, 5h) with g = 24.
    EXPECT_EQ(at(8 + 20, 20 + 60), outline);
    EXPECT_EQ(at(8 + 52, 20 + 80), outline);
    EXPECT_EQ(at(8 + 21, 20 + 61), inside);
    EXPECT_EQ(VarGet("V"), "");
}

TEST(Input, MessageBoxes) {
    using platform::Answer, platform::Buttons, platform::BoxIcon;
    const struct {
        int flags;
        Buttons buttons;
        BoxIcon icon;
        int answer; // from 1, the input file's count
        int result;
    } cases[] = {
        {0, Buttons::Ok, BoxIcon::Information, 1, 1},
        {1, Buttons::Ok, BoxIcon::Information, 1, 1},
        {2, Buttons::OkCancel, BoxIcon::Warning, 1, 1},
        {2, Buttons::OkCancel, BoxIcon::Warning, 2, 2},
        {4, Buttons::YesNo, BoxIcon::Question, 1, 4},
        {8, Buttons::YesNo, BoxIcon::Question, 2, 8},
        {6, Buttons::YesNoCancel, BoxIcon::Question, 1, 4},
        {10, Buttons::YesNoCancel, BoxIcon::Question, 2, 8},
        {14, Buttons::YesNoCancel, BoxIcon::Question, 3, 2},
    };
    for (const auto& c : cases) {
        const auto outcome =
            test::RunWithInput(test::Cat("SCREENWINDOWTITLE 'Asking'\nINPUTMSGWIN V 5 6 ",
                                         std::to_string(c.flags), " 'Sure?'\n"),
                               test::Cat("answer ", std::to_string(c.answer), "\n"));
        ASSERT_EQ(outcome.status, 0) << outcome.report;
        EXPECT_EQ(VarGet("V"), std::to_string(c.result)) << c.flags;
        const auto& box = platform::headless::BoxesShown().back();
        EXPECT_EQ(box.title, "Asking");
        EXPECT_EQ(box.text, "Sure?");
        EXPECT_EQ(box.buttons, c.buttons) << c.flags;
        EXPECT_EQ(box.icon, c.icon) << c.flags;
    }
}

} // namespace
} // namespace korva::script
