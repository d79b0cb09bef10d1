// The bitmap table and the bitmap commands: allocation, drawing, copies between bitmaps and
// with the screen, and palettes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/bitmaps.h"
#include "script/interpreter.h"
#include "script_fixture.h"

namespace korva::script {
namespace {

using test::At;
using test::RunScript;

void RunOk(const std::string& text) {
    const auto outcome = RunScript(text);
    ASSERT_EQ(outcome.status, 0) << text << "\n" << outcome.report;
}

// The pixels of a bitmap B read back as text: one character per pixel ('0' + colour, for
// colours 0 to 9), rows separated by '/'.
std::string Picture(const std::string& script, int width, int height) {
    std::string text = script + "\nVARSET PIC ''\n";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            text += "BITMAPGETPIXEL P B " + std::to_string(x) + " " + std::to_string(y) +
                    "\nVARSET PIC '%PIC%%P%'\n";
        if (y + 1 < height) text += "VARSET PIC '%PIC%/'\n";
    }
    const auto outcome = RunScript(text);
    return outcome.status == 0 ? VarGet("PIC") : outcome.report;
}

TEST(Bitmaps, AllocationGivesAHandleOrZero) {
    const struct {
        const char* size;
        const char* handle;
    } cases[] = {
        {"10 10", "9000"},
        {"1 1", "9000"},
        {"0 10", "0"},
        {"10 0", "0"},
        {"-1 10", "0"},
        {"10 -5", "0"},
        {"65536 65536", "0"},           // 2^32 bytes: would wrap to 0 in 32 bits
        {"65537 65535", "0"},           // wraps to a small size in 32 bits
        {"2147483647 2147483647", "0"}, // far beyond any machine
        {"100000 100000", "0"},
    };
    for (const auto& c : cases) {
        RunOk(std::string("BITMAPALLOC B ") + c.size + "\n");
        EXPECT_EQ(VarGet("B"), c.handle) << c.size;
    }
}

TEST(Bitmaps, TheTableHolds128) {
    RunOk("VARSET N 0\n:more\nBITMAPALLOC B 2 2\nIF B = 0 GOTO 'full'\nVARSET LAST B\n"
          "COMPUTE N = N + 1\nGOTO 'more'\n:full\n"
          "VARSET F 9005\nBITMAPFREE F\nBITMAPALLOC AGAIN 3 3\nBITMAPWIDTH W AGAIN\n");
    EXPECT_EQ(VarGet("N"), "128");
    EXPECT_EQ(VarGet("LAST"), "9127");
    EXPECT_EQ(VarGet("AGAIN"), "9005"); // the first free slot
    EXPECT_EQ(VarGet("W"), "3");
}

TEST(Bitmaps, AllBitmapsTogetherHaveALimit) {
    // 8 of 64 MiB fill the 512 MiB the bitmaps may take; freeing one makes room again.
    RunOk("VARSET N 0\n:more\nBITMAPALLOC B 8192 8192\nIF B = 0 GOTO 'full'\n"
          "COMPUTE N = N + 1\nGOTO 'more'\n:full\nBITMAPALLOC SMALL 1 1\n"
          "VARSET F 9003\nBITMAPFREE F\nBITMAPALLOC AGAIN 8192 8192\n");
    EXPECT_EQ(VarGet("N"), "8");
    EXPECT_EQ(VarGet("SMALL"), "0");
    EXPECT_EQ(VarGet("AGAIN"), "9003");
}

TEST(Bitmaps, FreeTakesAVariableAndUnsetsIt) {
    RunOk("BITMAPALLOC B 4 3\nBITMAPWIDTH W B\nBITMAPHEIGHT H B\nVARSET C B\nBITMAPFREE B\n");
    EXPECT_EQ(VarGet("W"), "4");
    EXPECT_EQ(VarGet("H"), "3");
    EXPECT_EQ(VarGet("B"), "");
    const char* bad[] = {
        "BITMAPALLOC B 4 3\nVARSET C B\nBITMAPFREE B\nBITMAPFREE C", // already freed
        "BITMAPALLOC B 4 3\nVARSET C B\nBITMAPFREE B\nBITMAPWIDTH W C",
        "VARSET B 8999\nBITMAPFREE B",
        "BITMAPFREE NOTSET",
        "BITMAPWIDTH W 9128",
        "BITMAPALLOC B 4 3\nBITMAPFREE 'B'",
    };
    for (const char* script : bad) {
        const auto outcome = RunScript(std::string(script) + "\n");
        EXPECT_NE(outcome.status, 0) << script;
        EXPECT_TRUE(outcome.report.starts_with(" Bad frame parameter:\r\n    ") ||
                    outcome.report.starts_with(" Needed a variable in command:"))
            << script << "\n"
            << outcome.report;
    }
}

TEST(Bitmaps, AFreedBitmapIsNeverReachedThroughAnOldReference) {
    const int slot = BitmapAlloc(4, 4);
    ASSERT_GE(slot, 0);
    const BitmapRef ref = RefTo(slot);
    EXPECT_EQ(BitmapFrom(ref), BitmapAt(slot));
    BitmapFree(slot);
    EXPECT_EQ(BitmapFrom(ref), nullptr);
    // The slot taken again holds another bitmap, not the one referred to.
    EXPECT_EQ(BitmapAlloc(4, 4), slot);
    EXPECT_EQ(BitmapFrom(ref), nullptr);
    BitmapFreeAll();
}

TEST(Bitmaps, DrawingIntoABitmap) {
    const struct {
        const char* drawing;
        const char* picture; // 5 x 4
    } cases[] = {
        {"BITMAPCLEAR B 1", "11111/11111/11111/11111"},
        {"BITMAPCLEAR B 257", "11111/11111/11111/11111"}, // the low byte
        {"BITMAPSETPIXEL B 1 2 3\nBITMAPCHANGECOLOR B 0 4", "44444/44444/43444/44444"},
        // Positions beyond the edge, or negative, land on the last column and row.
        {"BITMAPSETPIXEL B -1 -1 5\nBITMAPSETPIXEL B 9 0 6\nBITMAPSETPIXEL B 0 100 7",
         "00006/00000/00000/70005"},
        {"BITMAPLINE B 0 0 4 3 2", "20000/02000/00220/00002"},
        {"BITMAPLINE B 4 3 0 0 2", "20000/02000/00220/00002"}, // from the upper end
        {"BITMAPLINE B -10 1 100 1 3", "00000/33333/00000/00000"},
        // The outline covers w + 1 by h + 1.
        {"BITMAPBOX B 0 0 4 3 1", "11111/10001/10001/11111"},
        {"BITMAPBOX B 1 1 2 1 1", "00000/01110/01110/00000"},
        {"BITMAPBOX B -1 -1 3 3 1", "00100/00100/11100/00000"},
        {"BITMAPFILLEDBOX B 1 1 2 2 9", "00000/09900/09900/00000"},
        {"BITMAPFILLEDBOX B -2 -2 4 4 9", "99000/99000/00000/00000"},
        {"BITMAPFILLEDBOX B 3 2 100 100 9", "00000/00000/00099/00099"},
        {"BITMAPFILLEDBOX B 2 2 -3 5 9", "00000/00000/00000/00000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Picture(std::string("BITMAPALLOC B 5 4\nBITMAPCLEAR B 0\n") + c.drawing, 5, 4),
                  c.picture)
            << c.drawing;
}

TEST(Bitmaps, BoxCoversTheWholeBorderOfATenByTen) {
    std::string border = "1111111111";
    std::string inner = "1000000001";
    std::string expected = border;
    for (int i = 0; i < 8; ++i) expected += "/" + inner;
    expected += "/" + border;
    EXPECT_EQ(Picture("BITMAPALLOC B 10 10\nBITMAPCLEAR B 0\nBITMAPBOX B 0 0 9 9 1", 10, 10),
              expected);
}

// A source S of 3 x 2 with pixels 1..6, copied into a destination B cleared to 0.
constexpr const char* kSource = "BITMAPALLOC S 3 2\n"
                                "BITMAPSETPIXEL S 0 0 1\nBITMAPSETPIXEL S 1 0 2\n"
                                "BITMAPSETPIXEL S 2 0 3\nBITMAPSETPIXEL S 0 1 4\n"
                                "BITMAPSETPIXEL S 1 1 5\nBITMAPSETPIXEL S 2 1 6\n";

TEST(Bitmaps, PasteAndExtract) {
    const struct {
        const char* setup;
        int width, height;
        const char* picture;
    } cases[] = {
        // Paste: the source fits; it lands at x, y and is cut at the edges.
        {"BITMAPALLOC B 5 3\nBITMAPCLEAR B 0\nBITMAPTOBITMAP B S 0 0", 5, 3, "12300/45600/00000"},
        {"BITMAPALLOC B 5 3\nBITMAPCLEAR B 0\nBITMAPTOBITMAP B S 3 2", 5, 3, "00000/00000/00012"},
        {"BITMAPALLOC B 5 3\nBITMAPCLEAR B 0\nBITMAPTOBITMAP B S 5 0", 5, 3, "00000/00000/00000"},
        {"BITMAPALLOC B 5 3\nBITMAPCLEAR B 0\nBITMAPTOBITMAP B S -1 0", 5, 3, "00000/00000/00000"},
        // Extract: the source is larger in a direction; the destination is filled from x, y.
        {"BITMAPALLOC B 2 2\nBITMAPCLEAR B 0\nBITMAPTOBITMAP B S 1 0", 2, 2, "23/56"},
        {"BITMAPALLOC B 2 2\nBITMAPCLEAR B 0\nBITMAPTOBITMAP B S 2 1", 2, 2, "60/00"},
        {"BITMAPALLOC B 2 2\nBITMAPCLEAR B 0\nBITMAPTOBITMAP B S 3 0", 2, 2, "00/00"},
        // Wider but shorter source: an extract, its rows all there is.
        {"BITMAPALLOC B 2 3\nBITMAPCLEAR B 0\nBITMAPTOBITMAP B S 0 0", 2, 3, "12/45/00"},
        // Transparent colour 2 and 5 is not copied.
        {"BITMAPALLOC B 3 2\nBITMAPCLEAR B 0\nBITMAPTOBITMAPTRANS B S 0 0 5", 3, 2, "123/406"},
        // Onto itself: read as it was before the copy.
        {"BITMAPALLOC B 3 2\nBITMAPTOBITMAP B S 0 0\nBITMAPTOBITMAP B B 1 0", 3, 2, "112/445"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Picture(std::string(kSource) + c.setup, c.width, c.height), c.picture) << c.setup;
}

TEST(Bitmaps, PasteAndExtractAtTheSizesOfTheEdgeCases) {
    // 20 x 20 into 100 x 100 at 90, 90: a 10 x 10 block.
    RunOk("BITMAPALLOC D 100 100\nBITMAPCLEAR D 1\nBITMAPALLOC S 20 20\nBITMAPCLEAR S 2\n"
          "BITMAPTOBITMAP D S 90 90\nBITMAPGETPIXEL A D 89 89\nBITMAPGETPIXEL B D 90 90\n"
          "BITMAPGETPIXEL C D 99 99\nBITMAPGETPIXEL E D 99 89\n");
    EXPECT_EQ(VarGet("A") + VarGet("B") + VarGet("C") + VarGet("E"), "1221");
    // 100 x 100 into 20 x 20 at 90, 90: only the top-left 10 x 10 changes.
    RunOk("BITMAPALLOC D 20 20\nBITMAPCLEAR D 1\nBITMAPALLOC S 100 100\nBITMAPCLEAR S 2\n"
          "BITMAPSETPIXEL S 90 90 3\nBITMAPTOBITMAP D S 90 90\nBITMAPGETPIXEL A D 0 0\n"
          "BITMAPGETPIXEL B D 9 9\nBITMAPGETPIXEL C D 10 10\nBITMAPGETPIXEL E D 10 0\n");
    EXPECT_EQ(VarGet("A") + VarGet("B") + VarGet("C") + VarGet("E"), "3211");
}

TEST(Bitmaps, MaskAndMergeNeedTheSourceSizeAndStayInsideIt) {
    // M: the mask / background, 3 x 2, colour 7 except its right column (8).
    const std::string third = std::string(kSource) +
                              "BITMAPALLOC M 3 2\nBITMAPCLEAR M 7\n"
                              "BITMAPSETPIXEL M 2 0 8\nBITMAPSETPIXEL M 2 1 8\n"
                              "BITMAPALLOC W 4 2\nBITMAPCLEAR W 8\n";
    const struct {
        const char* setup;
        int width, height;
        const char* picture;
    } cases[] = {
        // Mask: copied where the mask is not 8.
        {"BITMAPALLOC B 3 2\nBITMAPCLEAR B 0\nBITMAPTOBITMAPMASK B S M 0 0 8", 3, 2, "120/450"},
        // Merge: where the source is 2 or 5, the background's pixel.
        {"BITMAPALLOC B 3 2\nBITMAPCLEAR B 0\nBITMAPTOBITMAPMERGE B S M 0 0 5", 3, 2, "123/476"},
        // A mask of another size: nothing.
        {"BITMAPALLOC B 3 2\nBITMAPCLEAR B 0\nBITMAPTOBITMAPMASK B S W 0 0 9", 3, 2, "000/000"},
        // Paste at 1, 0 into 5 x 2: the mask is read at 1, 0 and only its 2 x 2 rest exists.
        {"BITMAPALLOC B 5 2\nBITMAPCLEAR B 0\nBITMAPTOBITMAPMASK B S M 1 0 9", 5, 2, "01200/04500"},
        {"BITMAPALLOC B 5 2\nBITMAPCLEAR B 0\nBITMAPTOBITMAPMERGE B S M 1 0 9", 5, 2,
         "01200/04500"},
        // At 3, 0 the mask would be read beyond its right edge: nothing.
        {"BITMAPALLOC B 5 2\nBITMAPCLEAR B 0\nBITMAPTOBITMAPMASK B S M 3 0 9", 5, 2, "00000/00000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Picture(third + c.setup, c.width, c.height), c.picture) << c.setup;
}

TEST(Bitmaps, ScreenTransfers) {
    const std::string screen =
        std::string(kSource) + "SCREENGRAPHICS R 6 4\nSCREENCLEAR 0\nSCREENADJUSTXY 1 1\n";
    const struct {
        const char* drawing;
        const char* picture; // the 6 x 4 screen read into B
    } cases[] = {
        {"BITMAPTOSCREEN S 0 0", "000000/012300/045600/000000"},
        {"BITMAPTOSCREEN S 4 2", "000000/000000/000000/000001"},  // cut at the edges
        {"BITMAPTOSCREEN S -2 0", "000000/000000/000000/000000"}, // starts outside
        {"BITMAPTOSCREENTRANS S 0 0 5", "000000/012300/040600/000000"},
        {"BITMAPALLOC M 3 2\nBITMAPCLEAR M 0\nBITMAPSETPIXEL M 1 1 1\n"
         "BITMAPTOSCREENMASK S M 0 0 0",
         "000000/000000/005000/000000"},
        {"BITMAPALLOC M 3 2\nBITMAPCLEAR M 9\nBITMAPTOSCREENMERGE S M 0 0 1",
         "000000/092300/045600/000000"},
        {"BITMAPALLOC M 2 2\nBITMAPCLEAR M 9\nBITMAPTOSCREENMERGE S M 0 0 1",
         "000000/000000/000000/000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Picture(screen + c.drawing +
                              "\nSCREENADJUSTXY 0 0\nBITMAPALLOC B 6 4\nBITMAPFROMSCREEN B 0 0",
                          6, 4),
                  c.picture)
            << c.drawing;
}

TEST(Bitmaps, FromScreenOutsideTheBufferReadsZero) {
    EXPECT_EQ(Picture("SCREENGRAPHICS R 4 3\nSCREENCLEAR 5\nBITMAPALLOC B 4 3\nBITMAPCLEAR B 9\n"
                      "BITMAPFROMSCREEN B 2 -1",
                      4, 3),
              "0000/5500/5500");
    EXPECT_EQ(Picture("SCREENGRAPHICS R 4 3\nSCREENCLEAR 5\nBITMAPALLOC B 4 3\nBITMAPCLEAR B 9\n"
                      "BITMAPFROMSCREEN B -2147483648 2147483647",
                      4, 3),
              "0000/0000/0000");
}

TEST(Bitmaps, PaletteValues) {
    RunOk("BITMAPALLOC B 1 1\nBITMAPGETPALETTEVALUE NONE B 5\n"
          "BITMAPGETDARKESTPALETTEINDEX DN B\nBITMAPGETBRIGHTESTPALETTEINDEX BN B\n"
          "BITMAPSETPALETTEVALUE B 5 255\nBITMAPGETPALETTEVALUE RED B 5\n"
          "BITMAPGETPALETTEVALUE OTHER B 6\nBITMAPSETPALETTEVALUE B 7 16777215\n"
          "BITMAPGETPALETTEVALUE WHITE B 7\nBITMAPSETPALETTEVALUE B 300 255\n"
          "BITMAPSETPALETTEVALUE B -1 255\nBITMAPGETPALETTEVALUE OUT B 300\n"
          "BITMAPGETDARKESTPALETTEINDEX D B\nBITMAPGETBRIGHTESTPALETTEINDEX BR B\n"
          "BITMAPALLOC C 1 1\nBITMAPPALETTETOPALETTE C B\nBITMAPGETPALETTEVALUE COPY C 5\n"
          "BITMAPALLOC E 1 1\nBITMAPPALETTETOPALETTE C E\nBITMAPGETPALETTEVALUE GONE C 5\n");
    EXPECT_EQ(VarGet("NONE"), "0");
    EXPECT_EQ(VarGet("DN"), "0");
    EXPECT_EQ(VarGet("BN"), "0");
    EXPECT_EQ(VarGet("RED"), "255");
    EXPECT_EQ(VarGet("OTHER"), "0");
    EXPECT_EQ(VarGet("WHITE"), "16777215");
    EXPECT_EQ(VarGet("OUT"), "0");
    EXPECT_EQ(VarGet("D"), "0");
    EXPECT_EQ(VarGet("BR"), "7");
    EXPECT_EQ(VarGet("COPY"), "255");
    EXPECT_EQ(VarGet("GONE"), "0");
    // Entry 5 made pure red reaches the screen palette.
    RunOk("SCREENGRAPHICS R 8 8\nBITMAPALLOC B 1 1\nBITMAPGETPALETTE B\n"
          "BITMAPSETPALETTEVALUE B 5 255\nBITMAPSETPALETTE B\nBITMAPALLOC C 1 1\n"
          "BITMAPGETPALETTE C\nBITMAPGETPALETTEVALUE S5 C 5\n");
    EXPECT_EQ(VarGet("S5"), "255");
}

TEST(Bitmaps, ListNamesEveryBitmapInSlotOrder) {
    const auto outcome = RunScript("SCREENGRAPHICS R 8 8\nBITMAPALLOC A 3 4\nBITMAPALLOC B 5 6\n"
                                   "BITMAPFREE A\nBITMAPALLOC C 7 8\nBITMAPLIST\n");
    ASSERT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(outcome.out, "Number: 9000  Width: 7  Height: 8\n"
                           "Number: 9001  Width: 5  Height: 6\n");
}

} // namespace
} // namespace korva::script
