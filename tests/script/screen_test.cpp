// The script window, its settings, the screen origin, the screen palette with locks and
// fades, and drawing on the screen buffer.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "display/korva_display.h"
#include "platform/clock.h"
#include "platform/headless/screen.h"
#include "platform/window.h"
#include "script/interpreter.h"
#include "script/line.h"
#include "script/screen_state.h"
#include "script_fixture.h"

namespace korva::script {
namespace {

using test::At;
using test::RunScript;

constexpr const char* kNoWindow =
    " A window hasn't been created yet (use ScreenGraphics first).\r\n";

// Runs a script that must end normally.
void RunOk(const std::string& text) {
    const auto outcome = RunScript(text);
    ASSERT_EQ(outcome.status, 0) << text << "\n" << outcome.report;
}

TEST(Screen, DrawingWithoutAWindowStops) {
    const char* lines[] = {
        "SCREENSETPIXEL 0 0 1",
        "SCREENGETPIXEL P 0 0",
        "SCREENLINE 0 0 5 5 1",
        "SCREENBOX 0 0 5 5 1",
        "SCREENFILLEDBOX 0 0 5 5 1",
        "SCREENCLEAR 0",
        "SCREENFADEOUTCLEAR 0",
        "SCREENWINDOWHPAL P",
        // The missing window is named before missing parameters.
        "SCREENSETPIXEL 1",
        "SCREENGETPIXEL",
        "SCREENLINE",
        "SCREENFILLEDBOX 0 0",
        "SCREENCLEAR",
        "BITMAPLIST",
        "VARLIST",
        // SCREENTEXT closes the window again.
        "SCREENGRAPHICS R 64 48\nSCREENTEXT\nSCREENSETPIXEL 0 0 1",
        "BITMAPALLOC B 4 4\nBITMAPTOSCREEN B 0 0",
        "BITMAPALLOC B 4 4\nBITMAPFROMSCREEN B 0 0",
    };
    for (const char* line : lines) {
        const auto outcome = RunScript(std::string(line) + "\nVARSET AFTER 1\n");
        EXPECT_EQ(outcome.report.substr(0, std::string(kNoWindow).size()), kNoWindow) << line;
        EXPECT_EQ(VarGet("AFTER"), "") << line;
    }
}

TEST(Screen, InquiriesWithAndWithoutAWindow) {
    RunOk("SCREENWIDTH W0\nSCREENHEIGHT H0\nSCREENWINDOWHWND N0\nSCREENINFO I0\n"
          "SCREENWINDOWHASFOCUS F0\n"
          "SCREENGRAPHICS R 200 150\nSCREENWIDTH W\nSCREENHEIGHT H\nSCREENWINDOWHWND N\n"
          "SCREENWINDOWHPAL P\nSCREENINFO I\nSCREENWINDOWHASFOCUS F\n");
    EXPECT_EQ(VarGet("W0"), "80");
    EXPECT_EQ(VarGet("H0"), "25");
    EXPECT_EQ(VarGet("N0"), "0");
    EXPECT_EQ(VarGet("I0"), "");
    EXPECT_EQ(VarGet("F0"), "0");
    EXPECT_EQ(VarGet("R"), "1");
    EXPECT_EQ(VarGet("W"), "200");
    EXPECT_EQ(VarGet("H"), "150");
    EXPECT_NE(VarGet("N"), "0");
    EXPECT_NE(VarGet("P"), "0");
    EXPECT_NE(VarGet("P"), "");
    EXPECT_NE(VarGet("I"), "");
    EXPECT_EQ(VarGet("F"), "1");
}

TEST(Screen, VarListNeedsOnlyAWindow) {
    const auto outcome = RunScript("SCREENGRAPHICS R 8 8\nVARSET A 'x y'\nVARLIST\n");
    ASSERT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_NE(outcome.out.find("A=x y\n"), std::string::npos) << outcome.out;
}

TEST(Screen, ZeroDimensionStops) {
    for (const char* line : {"SCREENGRAPHICS R 0 200", "SCREENGRAPHICS R 320 0"}) {
        const auto outcome = RunScript(std::string(line) + "\n");
        EXPECT_EQ(outcome.report,
                  " Zero dimension in command:\r\n    " + std::string(line) + "\r\n" + At(1));
    }
}

TEST(Screen, AbsurdSizeFailsWithoutStopping) {
    RunOk("SCREENGRAPHICS R -1 -1\nSCREENWIDTH W\n");
    EXPECT_EQ(VarGet("R"), "0");
    EXPECT_EQ(VarGet("W"), "80");
    // Asked again of an open window, the failure leaves the window as it was: still drawable,
    // at the size it had.
    RunOk("SCREENGRAPHICS R 64 48\nSCREENGRAPHICS R2 -1 -1\nSCREENWIDTH W\n"
          "SCREENSETPIXEL 5 5 3\nSCREENGETPIXEL P 5 5\n");
    EXPECT_EQ(VarGet("R2"), "0");
    EXPECT_EQ(VarGet("W"), "64");
    EXPECT_EQ(VarGet("P"), "3");
}

TEST(Screen, FullScreenModeCentresTheRequestedArea) {
    // 320 x 200 in the 320 x 240 mode, whose buffer has 204 rows: the picture is centred in
    // those, 2 rows down, and its last row is kept.
    RunOk("SCREENSETTINGS 1\nSCREENGRAPHICS R 320 200\nSCREENWIDTH W\nSCREENHEIGHT H\n"
          "SCREENSETPIXEL 0 0 5\nSCREENSETPIXEL 319 199 6\n"
          "SCREENADJUSTXY 0 0\nSCREENGETPIXEL AT2 0 2\nSCREENGETPIXEL AT0 0 0\n"
          "SCREENGETPIXEL END 319 201\n");
    EXPECT_EQ(VarGet("R"), "1");
    EXPECT_EQ(VarGet("W"), "320");
    EXPECT_EQ(VarGet("H"), "240");
    EXPECT_EQ(VarGet("AT2"), "5");
    EXPECT_EQ(VarGet("AT0"), "0");
    EXPECT_EQ(VarGet("END"), "6");
    // A smaller picture gets a buffer of its width and 204 rows: centred in those, it lies
    // wholly inside (centred on the 320 x 240 screen it would start at 80, 70, beside it).
    RunOk("SCREENSETTINGS 1\nSCREENGRAPHICS R 160 100\nSCREENSETPIXEL 0 0 5\n"
          "SCREENSETPIXEL 159 99 6\nSCREENADJUSTXY 0 0\nSCREENGETPIXEL AT 0 52\n"
          "SCREENGETPIXEL END 159 151\n");
    EXPECT_EQ(VarGet("AT"), "5");
    EXPECT_EQ(VarGet("END"), "6");
}

TEST(Screen, OriginOffsetsDrawingAndASecondGraphicsResetsIt) {
    RunOk("SCREENGRAPHICS R 100 80\nSCREENADJUSTXY 10 20\nSCREENSETPIXEL 0 0 9\n"
          "SCREENGETPIXEL O 0 0\nSCREENADJUSTXY 0 0\nSCREENGETPIXEL B 10 20\n"
          "SCREENADJUSTXY 10 20\nSCREENGRAPHICS R2 100 80\nSCREENSETPIXEL 0 0 4\n"
          "SCREENGETPIXEL C 0 0\nSCREENGETPIXEL D 10 20\n");
    EXPECT_EQ(VarGet("O"), "9");
    EXPECT_EQ(VarGet("B"), "9");
    EXPECT_EQ(VarGet("R2"), "1");
    EXPECT_EQ(VarGet("C"), "4");
    EXPECT_EQ(VarGet("D"), "0"); // the reused window was cleared
}

TEST(Screen, PixelsOutsideTheBufferAreNeitherWrittenNorRead) {
    RunOk("SCREENGRAPHICS R 40 30\nSCREENCLEAR 3\n"
          "SCREENSETPIXEL -1 0 9\nSCREENSETPIXEL 40 0 9\nSCREENSETPIXEL 0 30 9\n"
          "SCREENSETPIXEL 2147483647 2147483647 9\n"
          "SCREENGETPIXEL A -1 0\nSCREENGETPIXEL B 0 -1\nSCREENGETPIXEL C 40 29\n"
          "SCREENGETPIXEL D 39 29\nSCREENGETPIXEL E 0 0\nSCREENGETPIXEL F 39 0\n"
          "SCREENBOX -100 -100 1000 1000 9\nSCREENGETPIXEL G 0 0\n");
    EXPECT_EQ(VarGet("A"), "0");
    EXPECT_EQ(VarGet("B"), "0");
    EXPECT_EQ(VarGet("C"), "0");
    EXPECT_EQ(VarGet("D"), "3");
    EXPECT_EQ(VarGet("E"), "3");
    EXPECT_EQ(VarGet("F"), "3");
    EXPECT_EQ(VarGet("G"), "3");
}

// Which of the given points have colour 7 after drawing on a cleared 40 x 30 screen.
std::string Marked(const std::string& drawing, const std::vector<std::pair<int, int>>& points) {
    std::string script = "SCREENGRAPHICS R 40 30\nSCREENCLEAR 0\n" + drawing + "\n";
    const auto name = [](size_t i) { return std::string(1, 'P') += std::to_string(i); };
    for (size_t i = 0; i < points.size(); ++i)
        script += "SCREENGETPIXEL " + name(i) + " " + std::to_string(points[i].first) + " " +
                  std::to_string(points[i].second) + "\n";
    const auto outcome = RunScript(script);
    if (outcome.status != 0) return outcome.report;
    std::string marks(points.size(), '.');
    for (size_t i = 0; i < points.size(); ++i)
        if (VarGet(name(i)) == "7") marks[i] = '#';
    return marks;
}

TEST(Screen, LinesBoxesAndFilledBoxes) {
    const struct {
        const char* drawing;
        std::vector<std::pair<int, int>> points;
        const char* marks;
    } cases[] = {
        // A negative end is pulled onto the last column; too large ones too.
        {"SCREENLINE -1 5 -1 10 7", {{39, 5}, {39, 10}, {0, 5}, {39, 11}}, "##.."},
        {"SCREENLINE 0 0 1000 0 7", {{0, 0}, {39, 0}, {20, 0}}, "###"},
        {"SCREENLINE 0 0 5 5 7", {{0, 0}, {3, 3}, {5, 5}, {6, 6}}, "###."},
        // The outline covers w x h: right column x + w - 1, bottom row y + h - 1.
        {"SCREENBOX 10 10 5 4 7",
         {{10, 10}, {14, 10}, {14, 13}, {10, 13}, {12, 10}, {12, 12}, {15, 10}, {10, 14}},
         "#####..."},
        {"SCREENBOX 10 10 0 4 7", {{10, 10}, {9, 10}}, ".."},
        // A filled box starting outside draws nothing; one running past the edge is cut.
        {"SCREENFILLEDBOX -1 0 10 10 7", {{0, 0}, {5, 5}}, ".."},
        {"SCREENFILLEDBOX 0 -1 10 10 7", {{0, 0}, {5, 5}}, ".."},
        {"SCREENFILLEDBOX 35 25 10 10 7", {{35, 25}, {39, 29}, {34, 25}, {35, 24}}, "##.."},
        {"SCREENFILLEDBOX 5 5 2 3 7", {{5, 5}, {6, 7}, {7, 5}, {5, 8}}, "##.."},
    };
    for (const auto& c : cases) EXPECT_EQ(Marked(c.drawing, c.points), c.marks) << c.drawing;
}

// The error term of the stepping algorithm, run pixel by pixel.
std::vector<std::pair<int64_t, int64_t>> SteppedLine(int64_t x0, int64_t y0, int64_t x1,
                                                     int64_t y1) {
    std::vector<std::pair<int64_t, int64_t>> points;
    const int64_t dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
    const int64_t sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    const bool xMajor = dx >= dy;
    const int64_t da = xMajor ? dx : dy, db = xMajor ? dy : dx;
    int64_t x = x0, y = y0, error = 2 * db - da;
    for (int64_t k = 0; k <= da; ++k) {
        points.emplace_back(x, y);
        if (error >= 0) {
            (xMajor ? y : x) += xMajor ? sy : sx;
            error -= 2 * da;
        }
        error += 2 * db;
        (xMajor ? x : y) += xMajor ? sx : sy;
    }
    return points;
}

TEST(Screen, ClippedLinesPlotExactlyTheSteppedPointsInside) {
    const struct {
        int64_t x0, y0, x1, y1;
    } cases[] = {{0, 0, 9, 3},    {9, 3, 0, 0},        {2, 7, 5, -8},    {-30, 4, 50, 9},
                 {3, -40, 7, 60}, {-5, -5, 25, 25},    {12, 12, 12, 12}, {0, 5, 19, 5},
                 {19, 0, 0, 19},  {-100, 30, 100, -10}};
    for (const auto& c : cases) {
        std::vector<std::pair<int64_t, int64_t>> drawn, expected;
        DrawLine(c.x0, c.y0, c.x1, c.y1, 20, 15,
                 [&](uint32_t x, uint32_t y) { drawn.emplace_back(x, y); });
        for (auto p : SteppedLine(c.x0, c.y0, c.x1, c.y1))
            if (p.first >= 0 && p.first < 20 && p.second >= 0 && p.second < 15)
                expected.push_back(p);
        EXPECT_EQ(drawn, expected) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    }
    // End points far outside cost only the pixels inside.
    int count = 0;
    DrawLine(-2147483648LL, -2147483648LL, 2147483647LL, 2147483647LL, 20, 15,
             [&](uint32_t, uint32_t) { ++count; });
    EXPECT_EQ(count, 15);
}

TEST(Screen, DarkestAndBrightestEntries) {
    const auto palette = [](std::vector<std::pair<int, std::array<uint8_t, 3>>> entries,
                            uint8_t fill) {
        Palette p;
        p.fill(fill);
        for (auto& [i, rgb] : entries)
            for (int c = 0; c < 3; ++c) p[size_t(3 * i + c)] = rgb[size_t(c)];
        return p;
    };
    const struct {
        Palette p;
        int darkest, brightest;
    } cases[] = {
        {palette({}, 0), 0, 255}, // all black: the first is darkest, the last brightest
        {palette({}, 9), 0, 255}, // all equal: first and last on the tie
        {palette({{5, {0, 0, 0}}, {7, {0, 0, 0}}}, 9), 5, 255},
        // Largest component first, then the sum: (4,4,4) beats (0,0,5).
        {palette({{3, {0, 0, 5}}, {6, {4, 4, 4}}}, 50), 6, 255},
        // Brightest: smallest component first, then the sum.
        {palette({{2, {200, 200, 10}}, {4, {60, 60, 60}}}, 50), 0, 4},
        {palette({{10, {255, 255, 255}}}, 50), 0, 10},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(DarkestEntry(cases[i].p), cases[i].darkest) << i;
        EXPECT_EQ(BrightestEntry(cases[i].p), cases[i].brightest) << i;
    }
}

// A script's view of a screen palette entry: red + green x 256 + blue x 65536.
constexpr const char* kReadPalette = "BITMAPALLOC PB 1 1\nBITMAPGETPALETTE PB\n";
std::string Entry(int i) {
    const std::string n = std::to_string(i);
    std::string line = "BITMAPGETPALETTEVALUE E";
    return line.append(n).append(" PB ").append(n).append("\n");
}

TEST(Screen, StartPaletteAndLocksThroughFadesAndCopies) {
    RunOk(std::string("SCREENGRAPHICS R 64 48\n") + kReadPalette + Entry(10) + Entry(70) +
          Entry(130) + Entry(200) + "BITMAPFREE PB\n" +
          // Entries 0 to 15 locked, then faded out and overwritten by a bitmap's palette.
          "SCREENPALETTELOCK 0 16 1\nSCREENFADEOUTCLEAR 0\n" + kReadPalette + Entry(15) +
          Entry(16) + "VARSET F15 E15\nVARSET F16 E16\nBITMAPFREE PB\n" +
          "BITMAPALLOC B 1 1\nBITMAPSETPALETTEVALUE B 3 255\nBITMAPSETPALETTEVALUE B 20 255\n"
          "BITMAPSETPALETTE B\n" +
          kReadPalette + Entry(3) + Entry(20) + Entry(15) +
          "VARSET C3 E3\nVARSET C15 E15\nBITMAPFREE PB\n" +
          // Unlocked again, the next copy reaches them.
          "SCREENPALETTELOCK 0 16 0\nBITMAPSETPALETTEVALUE B 3 65280\nBITMAPSETPALETTE B\n" +
          kReadPalette + Entry(3) + Entry(15) + "VARSET U3 E3\nVARSET H15 E15\nBITMAPFREE PB\n" +
          // A fade-in leaves a locked entry alone too, and brings the others to the target.
          "SCREENPALETTELOCK 15 1 1\nBITMAPSETPALETTEVALUE B 15 255\n"
          "BITMAPSETPALETTEVALUE B 21 65280\nBITMAPFADEINPALETTE B\n" +
          kReadPalette + Entry(15) + Entry(21) + "VARSET G15 E15\nVARSET G21 E21\n");
    EXPECT_EQ(VarGet("E10"), std::to_string(10 * 0x010101));
    EXPECT_EQ(VarGet("E70"), "6");                           // red ramp
    EXPECT_EQ(VarGet("E130"), std::to_string(2 * 256));      // green ramp
    EXPECT_EQ(VarGet("E200"), std::to_string(8 * 65536));    // blue ramp
    EXPECT_EQ(VarGet("F15"), std::to_string(15 * 0x010101)); // locked through the fade
    EXPECT_EQ(VarGet("F16"), "0");                           // 16 - 64 is below 0
    EXPECT_EQ(VarGet("C3"), std::to_string(3 * 0x010101));   // locked through the copy
    EXPECT_EQ(VarGet("E20"), "255");
    EXPECT_EQ(VarGet("C15"), std::to_string(15 * 0x010101));
    EXPECT_EQ(VarGet("U3"), "65280");
    EXPECT_EQ(VarGet("G15"), VarGet("H15"));
    EXPECT_NE(VarGet("G15"), "255");
    EXPECT_EQ(VarGet("G21"), "65280");
}

TEST(Screen, PaletteLockRanges) {
    const struct {
        const char* lock;
        std::vector<int> locked, free;
    } cases[] = {
        {"SCREENPALETTELOCK 250 100 1", {250, 255}, {249}},
        {"SCREENPALETTELOCK 256 1 1", {}, {0, 255}},
        {"SCREENPALETTELOCK -1 10 1", {}, {0, 8}},
        {"SCREENPALETTELOCK 5 0 1", {}, {5}},
        {"SCREENPALETTELOCK 0 2147483647 1", {0, 255}, {}},
    };
    for (const auto& c : cases) {
        RunOk(std::string("SCREENGRAPHICS R 8 8\n") + c.lock + "\n");
        for (int i : c.locked) EXPECT_TRUE(Screen().locked[size_t(i)]) << c.lock << " " << i;
        for (int i : c.free) EXPECT_FALSE(Screen().locked[size_t(i)]) << c.lock << " " << i;
    }
}

TEST(Screen, ForcePaletteZeroBlackLocksEntryZero) {
    RunOk("SCREENGRAPHICS R 8 8\nBITMAPALLOC B 1 1\nBITMAPSETPALETTEVALUE B 0 255\n"
          "SCREENFORCEPALETTEZEROBLACK 1\nBITMAPSETPALETTE B\n" +
          std::string(kReadPalette) + Entry(0) + "VARSET LOCKED E0\n" +
          "SCREENFORCEPALETTEZEROBLACK 0\nBITMAPSETPALETTE B\nBITMAPFREE PB\n" + kReadPalette +
          Entry(0));
    EXPECT_EQ(VarGet("LOCKED"), "0");
    EXPECT_EQ(VarGet("E0"), "255");
}

TEST(Screen, FadesFollowTheStepTime) {
    const struct {
        const char* script;
        uint32_t ms;
    } cases[] = {
        {"SCREENFADEOUTCLEAR 0", 16 * 15},
        {"SCREENFADESPEED 5\nSCREENFADEOUTCLEAR 0", 16 * 5},
        {"SCREENFADESPEED 0\nSCREENFADEOUTCLEAR 0", 0},
        {"SCREENFADESPEED -1\nSCREENFADEOUTCLEAR 0", 0},
        {"BITMAPALLOC B 1 1\nBITMAPGETPALETTE B\nBITMAPFADEINPALETTE B", 16 * 15},
        // Without a palette there is nothing to fade to.
        {"BITMAPALLOC B 1 1\nBITMAPFADEINPALETTE B", 0},
    };
    for (const auto& c : cases) {
        RunOk(std::string("SCREENGRAPHICS R 8 8\nSYSTEMTIMER T0\n") + c.script +
              "\nSYSTEMTIMER T1\nCOMPUTE D = T1 - T0\n");
        EXPECT_EQ(VarGet("D"), std::to_string(c.ms)) << c.script;
    }
}

TEST(Screen, FadeOutLowersEveryComponentBy64) {
    RunOk("SCREENGRAPHICS R 8 8\nBITMAPALLOC B 1 1\nBITMAPSETPALETTEVALUE B 1 16777215\n"
          "BITMAPSETPALETTEVALUE B 2 4210752\nBITMAPSETPALETTE B\nSCREENFADEOUTCLEAR 0\n" +
          std::string(kReadPalette) + Entry(1) + Entry(2));
    EXPECT_EQ(VarGet("E1"), std::to_string(191 * 0x010101));
    EXPECT_EQ(VarGet("E2"), "0"); // 64 each: exactly 0
}

TEST(Screen, PaletteChangeCounter) {
    const struct {
        const char* script;
        uint32_t changes;
    } cases[] = {
        {"", 1}, // the start palette
        {"SCREENFADEOUTCLEAR 0", 2},
        {"BITMAPALLOC B 1 1\nBITMAPGETPALETTE B\nBITMAPSETPALETTE B", 1}, // the same colours
        {"BITMAPALLOC B 1 1\nBITMAPSETPALETTEVALUE B 0 1\nBITMAPSETPALETTE B", 2},
        {"BITMAPALLOC B 1 1\nBITMAPSETPALETTE B", 1}, // no palette
    };
    for (const auto& c : cases) {
        RunOk(std::string("SCREENGRAPHICS R 8 8\n") + c.script + "\n");
        EXPECT_EQ(Screen().paletteChanges, c.changes) << c.script;
    }
}

TEST(Screen, WindowSettingsBeforeTheWindow) {
    const struct {
        const char* script;
        uint32_t flags;
    } cases[] = {
        {"SCREENSETTINGS 0", KORVA_DISPLAY_DIBS},
        {"SCREENSETTINGS 2", KORVA_DISPLAY_FULL_320X200 | KORVA_DISPLAY_DOUBLE_BUFFER},
        {"SCREENSETTINGS 4\nSCREENSETTINGS 0", KORVA_DISPLAY_DIBS | KORVA_DISPLAY_DOUBLE_BUFFER},
        {"SCREENSETTINGS 5", 0},
        {"SCREENWINDOWBORDER 1", KORVA_DISPLAY_NO_DIALOG_FRAME | KORVA_DISPLAY_THIN_BORDER},
        {"SCREENWINDOWBORDER 2", KORVA_DISPLAY_NO_DIALOG_FRAME | KORVA_DISPLAY_NO_CAPTION},
        {"SCREENWINDOWBORDER 1\nSCREENWINDOWBORDER 3", 0},
        {"SCREENWINDOWTITLE ''", KORVA_DISPLAY_NO_CAPTION},
        {"SCREENWINDOWTITLE ''\nSCREENWINDOWTITLE 'x'", 0},
    };
    for (const auto& c : cases) {
        RunOk(std::string(c.script) + "\n");
        EXPECT_EQ(Screen().displayFlags, c.flags) << c.script;
    }
}

TEST(Screen, AClosedWindowEndsThePause) {
    // Nobody brings the window back; the close box (the idle headless user's last act)
    // reaches the script instead of holding it for ever.
    platform::headless::Use(); // the scripted user needs the headless window system running
    platform::UseVirtualClock(100000);
    platform::headless::After(10, [] { platform::headless::Focus(false); });
    RunOk("SCREENWINDOWAUTOPAUSE 1\nSCREENGRAPHICS R 8 8\nDELAY 20\nVARSET AFTER 1\n");
    EXPECT_EQ(VarGet("AFTER"), "1");
    EXPECT_TRUE(KorvaDisplayKeyWaiting());
    // The key queue outlives the window; the next test starts with it empty.
    while (KorvaDisplayKeyWaiting()) KorvaDisplayGetKey();
}

TEST(Screen, WindowTitleAndPosition) {
    RunOk("SCREENWINDOWTITLE 'Before'\nSCREENWINDOWPOS 40 30\nSCREENGRAPHICS R 64 48\n"
          "SCREENWINDOWTITLE 'After'\nSCREENWINDOWPOS 100 50\n");
    EXPECT_EQ(Screen().title, "After");
    EXPECT_EQ(Screen().windowX, 100);
    EXPECT_EQ(Screen().windowY, 50);
    RunOk("SCREENWINDOWTITLE '" + std::string(300, 'x') + "'\n");
    EXPECT_EQ(Screen().title.size(), 255u);
}

TEST(Screen, AutoPauseHoldsTheScriptWhileTheWindowIsInTheBackground) {
    platform::headless::Use();
    platform::UseVirtualClock(100000);
    // The focus goes 10 ms after the start and comes back 500 ms later.
    platform::headless::After(10, [] { platform::headless::Focus(false); });
    platform::headless::After(510, [] { platform::headless::Focus(true); });
    RunOk("SCREENWINDOWAUTOPAUSE 1\nSCREENGRAPHICS R 8 8\nSYSTEMTIMER T0\nDELAY 20\n"
          "SYSTEMTIMER T1\nCOMPUTE D = T1 - T0\n");
    EXPECT_GE(ToNumber(VarGet("D")), 490);
    // A key typed before the focus went and not read yet does not end the pause.
    platform::UseVirtualClock(100000);
    platform::headless::After(5, [] { platform::headless::Type("a"); });
    platform::headless::After(10, [] { platform::headless::Focus(false); });
    platform::headless::After(510, [] { platform::headless::Focus(true); });
    RunOk("SCREENWINDOWAUTOPAUSE 1\nSCREENGRAPHICS R 8 8\nSYSTEMTIMER T0\nDELAY 20\n"
          "SYSTEMTIMER T1\nCOMPUTE D = T1 - T0\nINPUTCHAR K\n");
    EXPECT_GE(ToNumber(VarGet("D")), 490);
    EXPECT_EQ(VarGet("K"), "a");
    // Without auto-pause the same loss of focus changes nothing.
    platform::UseVirtualClock(100000);
    platform::headless::After(10, [] { platform::headless::Focus(false); });
    platform::headless::After(510, [] { platform::headless::Focus(true); });
    // (The wait at the end lets the focus come back before the next test.)
    RunOk("SCREENGRAPHICS R 8 8\nSYSTEMTIMER T0\nDELAY 20\nSYSTEMTIMER T1\n"
          "COMPUTE D = T1 - T0\nDELAY 600\n");
    EXPECT_LT(ToNumber(VarGet("D")), 40);
}

// What the window shows while drawing.ss waits at its end, on a headless screen of this
// format; components cut to the five bits every format keeps.
platform::Image DrawingOn(platform::PixelFormat format) {
    std::ifstream in(std::string(SCRIPT_TEST_FOLDER) + "/drawing.ss", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    test::WriteScriptFile("drawing.ss", text.str());
    platform::headless::Use({.format = format});
    platform::UseVirtualClock(100000);
    platform::Image shown;
    platform::headless::After(500, [&shown] { shown = platform::CaptureWindow(); });
    const auto outcome = test::RunLine("drawing.ss");
    EXPECT_EQ(outcome.status, 0) << outcome.report;
    platform::headless::Use({});
    if (const char* dump = std::getenv("KORVA_DUMP_DRAWING")) {
        std::ofstream out(dump, std::ios::binary);
        out << "P6\n" << shown.width << " " << shown.height << "\n255\n";
        out.write(reinterpret_cast<const char*>(shown.rgb.data()),
                  std::streamsize(shown.rgb.size()));
    }
    for (uint8_t& c : shown.rgb) c &= 0xF8;
    return shown;
}

TEST(Screen, TheSamePictureOnEveryScreenDepth) {
    const platform::Image reference = DrawingOn(platform::PixelFormat::Xrgb8888);
    ASSERT_EQ(reference.width, 160u);
    ASSERT_EQ(reference.height, 120u);
    // The picture is really there: its background and several other colours.
    std::set<uint32_t> colours;
    for (size_t i = 0; i < reference.rgb.size(); i += 3)
        colours.insert(uint32_t(reference.rgb[i]) << 16 | reference.rgb[i + 1] << 8 |
                       reference.rgb[i + 2]);
    EXPECT_GE(colours.size(), 7u);
    EXPECT_EQ(reference.rgb[3 * (160 * 119 + 70)], 0x30); // the grey background (48, 48, 48)
    for (auto format : {platform::PixelFormat::Indexed8, platform::PixelFormat::Rgb555,
                        platform::PixelFormat::Rgb565, platform::PixelFormat::Rgb888}) {
        const platform::Image shown = DrawingOn(format);
        EXPECT_EQ(shown.width, reference.width) << int(format);
        EXPECT_EQ(shown.height, reference.height) << int(format);
        size_t differ = 0;
        while (differ < shown.rgb.size() && differ < reference.rgb.size() &&
               shown.rgb[differ] == reference.rgb[differ])
            ++differ;
        EXPECT_TRUE(shown.rgb == reference.rgb)
            << int(format) << ": first difference at pixel " << differ / 3 << " ("
            << differ / 3 % 160 << ", " << differ / 3 / 160 << ")";
    }
}

} // namespace
} // namespace korva::script
