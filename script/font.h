// The font text is drawn with, the drawing of a text into a picture under the three colour
// rules, and the printing of a text at the text cursor on the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace korva::script {

struct Bitmap;

struct Font {
    uint32_t width = 0, height = 0; // glyph size in pixels
    int32_t first = 0, last = 0;    // character codes with a glyph
    // For each glyph from first on: height rows of BytesPerRow() bytes, one bit a pixel,
    // the most significant bit leftmost, a set bit being foreground.
    std::vector<uint8_t> glyphs;

    size_t BytesPerRow() const { return (width + 7) / 8; }
    // Codes outside first..last take the glyph of the first character.
    const uint8_t* Glyph(uint8_t code) const;
};

// The built-in 8 x 16 font for the codes 32 to 175 (its glyphs: font_8x16.cpp).
constexpr int32_t kBuiltInFirst = 32, kBuiltInLast = 175;
const Font& BuiltInFont();
// Rows of the built-in glyphs as drawn: '#' foreground, anything else background.
const char* const* BuiltInGlyphRows(); // 144 glyphs x 16 rows of 8 characters

// The font in use: the built-in one at start and after UseBuiltInFont.
const Font& ActiveFont();
void UseBuiltInFont();
// The largest glyph side a font built from a bitmap may have.
constexpr int32_t kGlyphSideMax = 256;
// Builds a font of width x height glyphs for the codes first to last from the bitmap's
// cells (left to right, then band by band down). Pixels outside the bitmap count as
// background. False (nothing changes) for a glyph side of 0 or above kGlyphSideMax, or
// last below first. Only codes a byte can hold get glyphs.
bool UseFontFromBitmap(const Bitmap& bitmap, int32_t width, int32_t height, int32_t first,
                       int32_t last);

// A picture to draw into: row y starts at origin + y x step.
struct Canvas {
    uint8_t* origin = nullptr;
    ptrdiff_t step = 0;
    uint32_t width = 0, height = 0;
};

// Draws the glyphs of `text` side by side with their top-left at x, y under the three
// colour rules of the text state; nothing outside the canvas is touched.
void DrawText(std::string_view text, const Canvas& canvas, int64_t x, int64_t y);

// Prints at the text cursor on the screen: a leading line feed moves to the next line, a
// leading backspace erases the glyph before the cursor, any other text is cut at the
// right edge, drawn and the cursor moved past it. Nothing without a window.
void PrintText(std::string_view text);

} // namespace korva::script
