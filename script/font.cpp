/*
 * Turns glyph fonts into pixels on 8-bit canvases. A built-in 8 x 16 font is parsed once from text
 * rows, and a font cut from a bitmap's cells replaces it as ActiveFont until UseBuiltInFont.
 * DrawText paints each glyph cell under rules PaintRules takes from the text state. A cell eight
 * pixels wide that lies fully inside the canvas is written eight pixels at a time with a kSpread
 * mask; other cells are clipped and drawn pixel by pixel. PrintText handles a line feed, a
 * backspace or plain text at the text cursor, hiding the pointer over the area before drawing and
 * presenting the area after.
 */
#include "font.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "bitmaps.h"
#include "pointer.h"
#include "screen_state.h"
#include "text_state.h"

namespace korva::script {
namespace {

// Each byte of a glyph row widened to eight bytes, 0xFF where its bit is set: the first
// (leftmost) pixel in the lowest byte, as the pixels lie in memory.
constexpr std::array<uint64_t, 256> kSpread = [] {
    // For example, bits 0xC0 set bit 0x80 (i = 0) and 0x40 (i = 1), giving 0xFFFF: bytes 0 and 1
    // are 0xFF.
    std::array<uint64_t, 256> table{};
    for (int bits = 0; bits < 256; ++bits)
        for (int i = 0; i < 8; ++i)
            if (bits & (0x80 >> i)) table[size_t(bits)] |= uint64_t{0xFF} << (8 * i);
    return table;
}();

// Each row string gives one byte, with character x setting bit 0x80 >> x; for example "#......#"
// becomes 0x81.
Font MakeBuiltInFont() {
    Font font;
    font.width = 8;
    font.height = 16;
    font.first = kBuiltInFirst;
    font.last = kBuiltInLast;
    const size_t count = size_t(kBuiltInLast - kBuiltInFirst + 1);
    font.glyphs.assign(count * 16, 0);
    const char* const* rows = BuiltInGlyphRows();
    for (size_t row = 0; row < count * 16; ++row)
        for (int x = 0; x < 8; ++x)
            if (rows[row][x] == '#') font.glyphs[row] |= uint8_t(0x80 >> x);
    return font;
}

// The font built from a bitmap lives in a function-local static, and ActiveFont uses it only while
// BuiltFontActive is true.
Font& BuiltFont() {
    static Font font;
    return font;
}

bool& BuiltFontActive() {
    static bool active = false;
    return active;
}

// Which pixels of a glyph cell the colour rules paint, and with what.
struct Paint {
    bool foreground = false, background = false;
    uint8_t text = 0, back = 0;
};

// When the text colour equals the transparent colour, only the pixels outside the shape take the
// back colour. Otherwise the shape takes the text colour, and the pixels outside it take the back
// colour unless that is transparent. Colours are narrowed to their low byte.
Paint PaintRules() {
    const TextState& t = Text();
    Paint p;
    p.text = uint8_t(t.colour);
    p.back = uint8_t(t.backColour);
    if (t.colour == t.transparentColour) {
        p.background = true; // the glyph's shape lets the picture show through
    } else {
        p.foreground = true;
        p.background = t.backColour != t.transparentColour;
    }
    return p;
}

} // namespace

// Both the code range and the stored size are checked. For example, with first = -10 and last =
// 300 only 256 glyphs (-10..245) are stored, so code 250 (index 260) falls back to glyph 0.
const uint8_t* Font::Glyph(uint8_t code) const {
    int64_t index = int64_t(code) - first;
    if (code < first || code > last || size_t(index) * height * BytesPerRow() >= glyphs.size())
        index = 0;
    return glyphs.data() + size_t(index) * height * BytesPerRow();
}

const Font& BuiltInFont() {
    static const Font font = MakeBuiltInFont();
    return font;
}

const Font& ActiveFont() {
    return BuiltFontActive() ? BuiltFont() : BuiltInFont();
}

// Assigning an empty Font releases the built font's glyph storage as well as switching back.
void UseBuiltInFont() {
    BuiltFontActive() = false;
    BuiltFont() = Font{};
}

bool UseFontFromBitmap(const Bitmap& bitmap, int32_t width, int32_t height, int32_t first,
                       int32_t last) {
    if (width <= 0 || height <= 0 || width > kGlyphSideMax || height > kGlyphSideMax ||
        last < first)
        return false;
    Font font;
    font.width = uint32_t(width);
    font.height = uint32_t(height);
    font.first = first;
    font.last = last;
    // Codes are bytes: glyphs past the 256th after the first could never be drawn.
    const int64_t count = std::min<int64_t>(int64_t(last) - first, 255) + 1;
    const size_t bytesPerRow = font.BytesPerRow();
    font.glyphs.assign(size_t(count) * font.height * bytesPerRow, 0);
    // Cells are read left to right, moving down one band once cellX reaches the bitmap width. For
    // example, at width 20 with 8-pixel glyphs the cells start at 0, 8 and 16; the last has only 4
    // columns inside the bitmap and the rest stay background.
    int64_t cellX = 0, cellY = 0;
    for (int64_t glyph = 0; glyph < count; ++glyph) {
        uint8_t* out = font.glyphs.data() + size_t(glyph) * font.height * bytesPerRow;
        for (int64_t row = 0; row < height; ++row, out += bytesPerRow) {
            const int64_t y = cellY + row;
            // Rows below the bitmap stay zero, so they count as background.
            if (y >= int64_t(bitmap.height)) break;
            const uint8_t* in = bitmap.Row(uint32_t(y));
            const int64_t inside = std::min<int64_t>(width, int64_t(bitmap.width) - cellX);
            for (int64_t x = 0; x < inside; ++x)
                if (in[cellX + x]) out[x >> 3] |= uint8_t(0x80 >> (x & 7));
        }
        cellX += width;
        if (cellX >= int64_t(bitmap.width)) {
            cellX = 0;
            cellY += height;
        }
    }
    // The active font is replaced only here, after every glyph is built.
    BuiltFont() = std::move(font);
    BuiltFontActive() = true;
    return true;
}

void DrawText(std::string_view text, const Canvas& canvas, int64_t x, int64_t y) {
    const Font& font = ActiveFont();
    const Paint paint = PaintRules();
    const int64_t w = font.width, h = font.height;
    if (text.empty() || w == 0 || h == 0) return;
    // Rows of the cells that lie on the canvas.
    const int64_t top = std::max<int64_t>(y, 0);
    const int64_t bottom = std::min<int64_t>(y + h, canvas.height);
    if (top >= bottom || x >= int64_t(canvas.width) || x + int64_t(text.size()) * w <= 0) return;
    const size_t bytesPerRow = font.BytesPerRow();

    // Multiplying by 0x0101010101010101 copies the colour byte into all eight bytes; for example,
    // 0x2A becomes 0x2A2A2A2A2A2A2A2A.
    const uint64_t textBytes = paint.text * 0x0101010101010101ull;
    const uint64_t backBytes = paint.back * 0x0101010101010101ull;
    for (size_t i = 0; i < text.size(); ++i) {
        const int64_t cellX = x + int64_t(i) * w;
        if (cellX >= int64_t(canvas.width)) break;
        if (cellX + w <= 0) continue;
        const uint8_t* glyph = font.Glyph(uint8_t(text[i]));
        // At width 8 each glyph row is one byte, and row - y is the glyph row because top is never
        // above y.
        if (w == 8 && cellX >= 0 && cellX + 8 <= int64_t(canvas.width)) {
            // Eight pixels at once: the glyph row as a byte mask picks each pixel's colour.
            for (int64_t row = top; row < bottom; ++row) {
                uint8_t* at = canvas.origin + row * canvas.step + cellX;
                const uint64_t set = kSpread[glyph[row - y]];
                const uint64_t fg = paint.foreground ? set : 0;
                const uint64_t bg = paint.background ? ~set : 0;
                uint64_t pixels;
                std::memcpy(&pixels, at, 8);
                // Bytes that neither mask selects keep the picture's pixels; memcpy reads and
                // writes eight bytes without assuming alignment.
                pixels = (pixels & ~(fg | bg)) | (textBytes & fg) | (backBytes & bg);
                std::memcpy(at, &pixels, 8);
            }
            continue;
        }
        // Clipped or non-8-wide cells go column by column over only the part of the cell that lies
        // on the canvas.
        const int64_t left = std::max<int64_t>(cellX, 0);
        const int64_t right = std::min<int64_t>(cellX + w, canvas.width);
        for (int64_t row = top; row < bottom; ++row) {
            const uint8_t* bits = glyph + size_t(row - y) * bytesPerRow;
            uint8_t* line = canvas.origin + row * canvas.step;
            for (int64_t px = left; px < right; ++px) {
                const int64_t gx = px - cellX;
                const bool set = bits[gx >> 3] & (0x80 >> (gx & 7));
                if (set && paint.foreground)
                    line[px] = paint.text;
                else if (!set && paint.background)
                    line[px] = paint.back;
            }
        }
    }
}

void PrintText(std::string_view text) {
    KorvaDisplayBuffer* b = ScreenBuffer();
    if (text.empty() || !b) return;
    TextState& t = Text();
    const Font& font = ActiveFont();
    const int64_t w = font.width, h = font.height;
    const Canvas screen{BufferRow(*b, 0), BufferRowStep(*b), b->Width, b->Height};
    // For example, with h = 16 on a 480-row screen, a cursor at 448 moves to 464 (448 + 32 <=
    // 480), but at 464 it stays put (496 > 480).
    if (text[0] == '\n') {
        // Only to a line that has room for the line after it as well.
        if (int64_t(t.cursorY) + 2 * h <= int64_t(b->Height)) {
            t.cursorX = Screen().originX;
            t.cursorY = int32_t(t.cursorY + h);
        }
        return;
    }
    if (text[0] == '\b') {
        // A cursor below 9 goes to column 0. The erased cell is filled with the back colour,
        // clipped to the screen, and the pointer is hidden over it first.
        t.cursorX = t.cursorX < 9 ? 0 : int32_t(t.cursorX - w);
        const int64_t left = std::max<int64_t>(t.cursorX, 0), top = std::max<int64_t>(t.cursorY, 0);
        const int64_t right = std::min<int64_t>(t.cursorX + w, b->Width);
        const int64_t bottom = std::min<int64_t>(t.cursorY + h, b->Height);
        if (left >= right || top >= bottom) return;
        PointerHideOver(left, top, right - left, bottom - top);
        for (int64_t row = top; row < bottom; ++row)
            std::memset(screen.origin + row * screen.step + left, uint8_t(Text().backColour),
                        size_t(right - left));
        PresentRect(left, top, right - left, bottom - top);
        return;
    }
    // Text does not wrap: what does not fit before the right edge is dropped.
    const int64_t room = int64_t(b->Width) - t.cursorX;
    const int64_t fits = room > 0 ? room / w : 0;
    const int64_t count = std::min<int64_t>(fits, int64_t(text.size()));
    if (count <= 0) return;
    const int64_t width = count * w;
    PointerHideOver(t.cursorX, t.cursorY, width, h);
    DrawText(text.substr(0, size_t(count)), screen, t.cursorX, t.cursorY);
    PresentRect(t.cursorX, t.cursorY, width, h);
    // The cursor moves only by the width actually drawn, not by the whole text.
    t.cursorX = int32_t(t.cursorX + width);
}

} // namespace korva::script
