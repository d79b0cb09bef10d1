// Text on the screen and in bitmaps: the text cursor's moves at the screen's edges, the three
// colour rules, fonts built from bitmaps, TEXTBEGIN's lines and the print device.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "script/font.h"
#include "script/interpreter.h"
#include "script/text_state.h"
#include "script_fixture.h"

namespace korva::script {
namespace {

using test::RunScript;

void RunOk(const std::string& text) {
    const auto outcome = RunScript(text);
    ASSERT_EQ(outcome.status, 0) << text << "\n" << outcome.report;
}

// Joins texts (a chain of + trips a false warning of the compiler).
template <typename... Parts> std::string Cat(const Parts&... parts) {
    std::string text;
    (text += ... += parts);
    return text;
}

int Var(const char* name) {
    return ToNumber(VarGet(name));
}

TEST(Text, CursorMovesAtTheScreensEdges) {
    const struct {
        std::string script; // runs on a 320 x 40 screen
        int x, y;           // the text cursor afterwards
    } cases[] = {
        // An empty text prints nothing but still ends the line.
        {"TEXT ''", 0, 16},
        // 100 characters: the 40 that fit in 320 pixels.
        {Cat("TEXTNOCR '", std::string(100, 'w'), "'"), 320, 0},
        {"TEXTSETXY 312 0\nTEXTNOCR 'ab'", 320, 0},
        {"TEXTSETXY 316 0\nTEXTNOCR 'ab'", 316, 0}, // no room for a glyph: nothing moves
        // A line feed only goes to a line that leaves room for the next one too.
        {"TEXT 'a'", 0, 16},
        {"TEXT 'a'\nTEXT 'b'", 8, 16},
        {"TEXTSETXY 40 30\nTEXT ''", 40, 30},
        // Backspace: one glyph back, or to 0 below x 9.
        {"TEXTSETXY 20 0\nTEXTNOCR '\b'", 12, 0},
        {"TEXTSETXY 8 0\nTEXTNOCR '\b'", 0, 0},
        {"TEXTSETXY 5 16\nTEXTNOCR '\bxyz'", 0, 16}, // the rest is not printed
    };
    for (const auto& c : cases) {
        RunOk(Cat("SCREENGRAPHICS R 320 40\n", c.script, "\nTEXTX X\nTEXTY Y\n"));
        EXPECT_EQ(Var("X"), c.x) << c.script;
        EXPECT_EQ(Var("Y"), c.y) << c.script;
    }
}

TEST(Text, CutAtTheRightEdgeWithoutWrapping) {
    RunOk(Cat("SCREENGRAPHICS R 320 40\nSCREENCLEAR 1\nTEXTBACKCOLOR 2\nTEXTNOCR '",
              std::string(100, ' '),
              "'\nSCREENGETPIXEL A 319 15\nSCREENGETPIXEL B 0 16\nSCREENGETPIXEL C 0 0\n"));
    EXPECT_EQ(Var("A"), 2); // the 40th glyph's last pixel
    EXPECT_EQ(Var("B"), 1); // nothing wrapped to the next line
    EXPECT_EQ(Var("C"), 2);
}

TEST(Text, ThreeColourRules) {
    // '|' of the built-in font: pixel (3, 8) is foreground, (0, 8) background.
    const struct {
        int text, back, transparent;
        int foreground, background; // on a screen of colour 9
    } cases[] = {
        {5, 128, 128, 5, 9}, // transparent background: only the shapes are painted
        {5, 6, 128, 5, 6},   // both painted
        {128, 6, 128, 9, 6}, // transparent text: the shapes let the screen through
        {7, 0, 7, 9, 0},
        // Text and background colours are compared whole; only the pixels take the low byte.
        {384, 6, 128, 128, 6},
        {5, 384, 128, 5, 128},
    };
    for (const auto& c : cases) {
        const std::string colours =
            Cat("TEXTCOLOR ", std::to_string(c.text), "\nTEXTBACKCOLOR ", std::to_string(c.back),
                "\nTEXTTRANSCOLOR ", std::to_string(c.transparent), "\n");
        RunOk(Cat("SCREENGRAPHICS R 64 32\nSCREENCLEAR 9\n", colours,
                  "TEXTNOCR '|'\nSCREENGETPIXEL F 3 8\nSCREENGETPIXEL B 0 8\n"
                  // The same rules in a bitmap, at a place of its own.
                  "BITMAPALLOC M 20 20\nBITMAPCLEAR M 9\nBITMAPTEXT M 4 2 '|'\n"
                  "BITMAPGETPIXEL G M 7 10\nBITMAPGETPIXEL H M 4 10\nTEXTX X\n"));
        EXPECT_EQ(Var("F"), c.foreground) << colours;
        EXPECT_EQ(Var("B"), c.background) << colours;
        EXPECT_EQ(Var("G"), c.foreground) << colours;
        EXPECT_EQ(Var("H"), c.background) << colours;
        EXPECT_EQ(Var("X"), 8) << colours; // BITMAPTEXT leaves the cursor alone
    }
}

TEST(Text, BitmapTextStaysInsideTheBitmap) {
    RunOk("BITMAPALLOC M 10 10\nBITMAPALLOC N 10 10\nBITMAPCLEAR N 4\nTEXTBACKCOLOR 3\n"
          "BITMAPTEXT M -5 -9 'abcdef'\nBITMAPTEXT M 6 6 'abcdef'\nBITMAPGETPIXEL P N 0 0\n"
          "BITMAPGETPIXEL Q M 9 9\nBITMAPGETPIXEL R M 2 6\n");
    EXPECT_EQ(Var("P"), 4);
    EXPECT_EQ(Var("Q"), 3);
    EXPECT_EQ(Var("R"), 3); // the first text's cells reach row 6
}

TEST(Text, FontFromBitmapCells) {
    // Cells of 3 x 2 in a 7 x 4 bitmap: two whole cells a band (the third would cross the
    // right edge and is read as far as the bitmap goes), two bands.
    RunOk("BITMAPALLOC B 7 4\nBITMAPCLEAR B 0\n"
          "BITMAPSETPIXEL B 0 0 1\nBITMAPSETPIXEL B 2 1 9\n" // glyph 'A'
          "BITMAPSETPIXEL B 4 0 1\n"                         // glyph 'B'
          "BITMAPSETPIXEL B 6 1 1\n"                         // glyph 'C', its first column
          "BITMAPSETPIXEL B 1 2 1\nBITMAPSETPIXEL B 1 3 1\n" // glyph 'D', the second band
          "TEXTFONTFROMBITMAP B 3 2 65 68\nBITMAPFREE B\n"
          "BITMAPALLOC T 12 2\nBITMAPCLEAR T 0\nTEXTCOLOR 5\nBITMAPTEXT T 0 0 'ABCD'\n"
          "BITMAPGETPIXEL P1 T 0 0\nBITMAPGETPIXEL P2 T 2 1\nBITMAPGETPIXEL P3 T 1 0\n"
          "BITMAPGETPIXEL P4 T 4 0\nBITMAPGETPIXEL P5 T 6 1\nBITMAPGETPIXEL P6 T 10 0\n"
          "BITMAPGETPIXEL P7 T 10 1\nBITMAPGETPIXEL P8 T 9 0\n");
    const Font& font = ActiveFont(); // the built font stays after the bitmap is freed
    ASSERT_EQ(font.width, 3u);
    ASSERT_EQ(font.height, 2u);
    const uint8_t glyphs[] = {0x80, 0x20, 0x40, 0x00, 0x00, 0x80, 0x40, 0x40};
    ASSERT_EQ(font.glyphs.size(), sizeof glyphs);
    for (size_t i = 0; i < sizeof glyphs; ++i) EXPECT_EQ(font.glyphs[i], glyphs[i]) << i;
    // Codes outside the font take the first glyph.
    EXPECT_EQ(font.Glyph('Z'), font.Glyph('A'));
    const int expected[] = {5, 5, 0, 5, 5, 5, 5, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Var(Cat("P", std::to_string(i + 1)).c_str()), expected[i]);

    // Glyph rows wider than a byte fill the last byte from its top bit.
    RunOk("BITMAPALLOC B 10 1\nBITMAPCLEAR B 1\nTEXTFONTFROMBITMAP B 10 1 32 32\n");
    ASSERT_EQ(ActiveFont().glyphs.size(), 2u);
    EXPECT_EQ(ActiveFont().glyphs[0], 0xFF);
    EXPECT_EQ(ActiveFont().glyphs[1], 0xC0);

    // Back to the built-in font; the four values after the 0 are read and ignored.
    RunOk("BITMAPALLOC B 4 4\nTEXTFONTFROMBITMAP B 2 2 0 255\nTEXTFONTFROMBITMAP 0 'a' 'b' 'c' "
          "'d'\n");
    EXPECT_EQ(ActiveFont().width, 8u);
    EXPECT_EQ(ActiveFont().first, 32);
}

TEST(Text, FontFromBitmapRefusesWhatItCannotBuild) {
    const struct {
        const char* line;
        const char* report;
    } cases[] = {
        {"TEXTFONTFROMBITMAP 0", "Needed a parameter in command:"},
        {"TEXTFONTFROMBITMAP 0 1 2 3", "Needed a parameter in command:"},
        {"TEXTFONTFROMBITMAP B 8", "Needed a number in command:"},
        {"TEXTFONTFROMBITMAP 9001 8 8 32 33", "Bad frame parameter:"},
        {"TEXTFONTFROMBITMAP 17 8 8 32 33", "Bad frame parameter:"},
        {"TEXTFONTFROMBITMAP B 0 8 32 33", "Bad font parameter in command:"},
        {"TEXTFONTFROMBITMAP B 8 -1 32 33", "Bad font parameter in command:"},
        {"TEXTFONTFROMBITMAP B 257 8 32 33", "Bad font parameter in command:"},
        {"TEXTFONTFROMBITMAP B 8 8 33 32", "Bad font parameter in command:"},
    };
    for (const auto& c : cases) {
        const auto outcome = RunScript(Cat("BITMAPALLOC B 16 16\n", c.line, "\nVARSET AFTER 1\n"));
        EXPECT_NE(outcome.report.find(c.report), std::string::npos) << c.line << "\n"
                                                                    << outcome.report;
        EXPECT_EQ(VarGet("AFTER"), "") << c.line;
        EXPECT_EQ(ActiveFont().width, 8u) << c.line; // the font in use stays
    }
    // Cells far past the bitmap read nothing; codes a byte cannot hold get no glyphs.
    RunOk("BITMAPALLOC B 4 4\nBITMAPCLEAR B 1\nTEXTFONTFROMBITMAP B 256 256 0 2147483647\n");
    EXPECT_EQ(ActiveFont().glyphs.size(), size_t(256) * 256 * 32);
    EXPECT_EQ(ActiveFont().glyphs[0], 0xF0);
    EXPECT_EQ(ActiveFont().glyphs[256 * 32], 0); // the second glyph lies outside
}

TEST(Text, TextBeginPrintsItsLines) {
    // Each line is printed as written, with %NAME% expanded; the level goes on after TEXTEND.
    RunOk("SCREENGRAPHICS R 320 200\nVARSET N 'x'\nTEXTBEGIN\n  one %N%\nGOTO 'nowhere'\n"
          "textend\nTEXTY Y\nTEXTX X\nVARSET AFTER 1\n");
    EXPECT_EQ(Var("Y"), 32);
    EXPECT_EQ(Var("X"), 0);
    EXPECT_EQ(VarGet("AFTER"), "1");
    // Without TEXTEND the level ends with the lines.
    RunOk("SCREENGRAPHICS R 320 200\nTEXTBEGIN\nline\n");
    // And a called level ends, the caller going on.
    test::WriteScriptFile("inner.ss", "TEXTBEGIN\nline\n");
    RunOk("SCREENGRAPHICS R 320 200\nCALL 'inner.ss'\nTEXTY Y\nVARSET AFTER 1\n");
    EXPECT_EQ(Var("Y"), 16);
    EXPECT_EQ(VarGet("AFTER"), "1");
}

TEST(Text, PrintDeviceTakesTheText) {
    RunOk("SCREENGRAPHICS R 320 200\nPRINTBEGIN 'printed.txt'\nTEXT 'one'\nTEXTNOCR 'two'\n"
          "TEXTBEGIN\nthree\nTEXTEND\nPRINTEND\nTEXTX X\nTEXTY Y\n");
    std::ifstream in(test::ScriptFolder() + "/printed.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "one\r\ntwothree\r\n");
    EXPECT_EQ(Var("X"), 0); // nothing reached the screen
    EXPECT_EQ(Var("Y"), 0);
}

TEST(Text, ColoursCursorAndResets) {
    RunOk("SCREENGRAPHICS R 64 48\nSCREENADJUSTXY 10 20\nTEXTSETXY 5 6\nTEXTX X\nTEXTY Y\n"
          "TEXTCOLOR 300\nTEXTBACKCOLOR 4\nTEXTTRANSCOLOR -1\n");
    EXPECT_EQ(Var("X"), 5);
    EXPECT_EQ(Var("Y"), 6);
    // The program's end resets the colours, as an error report and SCREENTEXT do.
    EXPECT_EQ(Text().colour, 7);
    for (const char* end : {"SCREENTEXT\nTEXTX X", "GOTO 'nowhere'"}) {
        RunScript(Cat("SCREENGRAPHICS R 64 48\nTEXTCOLOR 3\nTEXTBACKCOLOR 4\nTEXTTRANSCOLOR 5\n",
                      end, "\nVARSET C 1\n"));
        EXPECT_EQ(Text().colour, 7) << end;
    }
    RunOk("SCREENGRAPHICS R 64 48\nTEXTCOLOR 300\nTEXTTRANSCOLOR -1\nSCREENTEXT\n"
          "SCREENGRAPHICS R 64 48\n");
    const char* noWindow[] = {"TEXT 'a'", "TEXTNOCR 'a'", "TEXTBEGIN\nTEXTEND"};
    for (const char* line : noWindow) {
        const auto outcome = RunScript(Cat(line, "\n"));
        EXPECT_NE(outcome.report.find("A window hasn't been created yet"), std::string::npos)
            << line;
    }
}

TEST(Text, BuiltInFontDrawsEveryCodeFromItsRows) {
    const Font& font = BuiltInFont();
    ASSERT_EQ(font.glyphs.size(), size_t(144) * 16);
    const char* const* rows = BuiltInGlyphRows();
    for (int code = 32; code <= 175; ++code) {
        bool inked = false;
        for (int row = 0; row < 16; ++row) {
            const char* drawn = rows[(code - 32) * 16 + row];
            ASSERT_EQ(std::string(drawn).size(), 8u) << code;
            uint8_t bits = 0;
            for (int x = 0; x < 8; ++x)
                if (drawn[x] == '#') bits |= uint8_t(0x80 >> x);
            EXPECT_EQ(font.Glyph(uint8_t(code))[row], bits) << code;
            inked = inked || bits;
            // The last column and row stay empty, so neighbouring glyphs never touch.
            EXPECT_EQ(bits & 0x01, 0) << code << " row " << row;
            if (row == 15) {
                EXPECT_EQ(bits, 0) << code;
            }
        }
        EXPECT_EQ(inked, code != 32) << code; // only the space is empty
    }
}

} // namespace
} // namespace korva::script
