// The bitmap commands: allocation and inquiry, drawing into bitmaps, copies between bitmaps
// and to and from the screen through the blitter's row cores, and bitmap palettes. Nothing a
// script passes makes a command write or read outside a bitmap or the screen buffer.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bitmaps.h"
#include "blit/copy_rect.h"
#include "display/korva_display.h"
#include "handlers.h"
#include "interpreter.h"
#include "line.h"
#include "pointer.h"
#include "screen_state.h"

namespace korva::script {
namespace {

enum class Copy { Plain, Trans, Mask, Merge };

// Reads the next parameter as a bitmap handle and returns the bitmap it names. Commands read their
// parameters in written order, so where this call sits decides which parameter is taken as the
// bitmap.
Bitmap& BitmapArg() {
    return *BitmapAt(BitmapParam());
}

// Keeps only the low eight bits of the number, so 257 gives colour 1 and -1 gives colour 255.
uint8_t Colour() {
    return uint8_t(NeedNumber());
}

// Runs the row core of a copy; `third` (mask or background) advances like the source.
void CopyRows(Copy kind, uint8_t* dest, ptrdiff_t destSkip, const uint8_t* src, ptrdiff_t srcSkip,
              uint32_t width, uint32_t height, uint8_t key, const uint8_t* third) {
    // Each skip is added after a row's last copied pixel to reach the next row's first. It is the
    // row length less the copied width.
    switch (kind) {
    case Copy::Plain:
        CopyRect8(dest, destSkip, src, srcSkip, width, height);
        break;
    case Copy::Trans:
        CopyRect8Trans(dest, destSkip, src, srcSkip, width, height, key);
        break;
    case Copy::Mask:
        CopyRect8Mask(dest, destSkip, src, srcSkip, width, height, key, third);
        break;
    case Copy::Merge:
        CopyRect8Merge(dest, destSkip, src, srcSkip, width, height, key, third);
        break;
    }
}

void BitmapToBitmap(Copy kind, Bitmap& dest, const Bitmap& src, const Bitmap* third, int32_t x,
                    int32_t y, uint8_t key) {
    // TransferBlock gives the part of the source that lands inside the destination at (x, y). When
    // it gives nothing, nothing is copied.
    auto block = TransferBlock(src.width, src.height, dest.width, dest.height, x, y);
    if (!block) return;
    const uint8_t* thirdStart = nullptr;
    if (third) {
        // A mask or background whose size differs from the source's is refused without an error.
        if (third->width != src.width || third->height != src.height) return;
        // The mask or background is read at the destination's place with the source's row
        // length; the block is cut where that would leave it.
        if (block->destX >= src.width || block->destY >= src.height) return;
        // Example: with a 10-pixel-wide source and the block landing at destX 4, at most 6 columns
        // are kept, so reads from the third bitmap stay inside its rows.
        block->width = std::min(block->width, src.width - block->destX);
        block->height = std::min(block->height, src.height - block->destY);
        thirdStart = third->Row(block->destY) + block->destX;
    }
    // A bitmap copied onto itself is read from a copy of itself, so that no row overwrites
    // pixels still to be read.
    std::vector<uint8_t> copy;
    const uint8_t* srcPixels = src.pixels.get();
    if (&src == &dest) {
        // The whole source is copied, since the block may start anywhere in it.
        copy.assign(srcPixels, srcPixels + size_t(src.width) * src.height);
        srcPixels = copy.data();
    }
    // Both pointers start at the block's first pixel. In the destination that is its row plus
    // destX; in the source it is srcY rows of src.width pixels plus srcX.
    CopyRows(kind, dest.Row(block->destY) + block->destX, ptrdiff_t(dest.width) - block->width,
             srcPixels + size_t(block->srcY) * src.width + block->srcX,
             ptrdiff_t(src.width) - block->width, block->width, block->height, key, thirdStart);
}

void BitmapToScreen(Copy kind, const Bitmap& bitmap, const Bitmap* third, uint8_t key) {
    // The script's origin is added in 64 bits, so a large coordinate cannot wrap before the screen
    // test.
    const int64_t x = int64_t(NeedNumber()) + Screen().originX;
    const int64_t y = int64_t(NeedNumber()) + Screen().originY;
    // For every kind but Plain, the key argument is replaced by the colour parameter, which
    // follows x and y.
    if (kind != Copy::Plain) key = Colour();
    NeedWindow();
    KorvaDisplayBuffer& b = *ScreenBuffer();
    // A bitmap whose corner lies off the screen is not drawn at all. One whose corner lies on it
    // is cut at the right and bottom edges.
    if (x < 0 || y < 0 || x >= int64_t(b.Width) || y >= int64_t(b.Height)) return;
    if (third && (third->width != bitmap.width || third->height != bitmap.height)) return;
    // Example: a 100-wide bitmap at x 600 on a 640-wide buffer copies 40 columns and skips the
    // other 60 of each source row.
    const auto width = uint32_t(std::min<int64_t>(bitmap.width, b.Width - x));
    const auto height = uint32_t(std::min<int64_t>(bitmap.height, b.Height - y));
    // The pointer is taken off the area before the rows are written, and PresentRect shows the
    // area once they are.
    PointerHideOver(x, y, width, height);
    const ptrdiff_t skip = ptrdiff_t(bitmap.width) - width;
    // The mask or background starts at its own first pixel and advances with the bitmap's skip,
    // which matches because both have the same size.
    CopyRows(kind, BufferRow(b, uint32_t(y)) + x, BufferRowStep(b) - width, bitmap.pixels.get(),
             skip, width, height, key, third ? third->pixels.get() : nullptr);
    PresentRect(x, y, width, height);
}

// Lines in a bitmap run from the end with the smaller row.
void BitmapLine(Bitmap& bitmap, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint8_t colour) {
    // Example: (5, 9) to (2, 1) is drawn as (2, 1) to (5, 9). DrawLine gets the bitmap's size, and
    // each pixel it reports is set through the callback.
    if (y1 < y0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    DrawLine(x0, y0, x1, y1, bitmap.width, bitmap.height,
             [&](uint32_t x, uint32_t y) { bitmap.At(x, y) = colour; });
}

// Pixel positions are clamped as unsigned numbers: past the end, or negative, is the last.
uint32_t ClampUnsigned(int32_t c, uint32_t size) {
    // Example: -1 converts to 4294967295, so in a 50-wide bitmap both -1 and 80 address column 49.
    return std::min(uint32_t(c), size - 1);
}

int32_t PaletteValue(const Palette& p, size_t i) {
    // Each entry is three bytes, lowest first. Bytes 16, 32 and 48 give 48 * 65536 + 32 * 256 + 16
    // = 3153936.
    return int32_t(p[3 * i] | p[3 * i + 1] << 8 | p[3 * i + 2] << 16);
}

} // namespace

// ---- allocation and inquiry ------------------------------------------------------------

void Cmd_BITMAPALLOC() {
    const std::string var = NeedVariable();
    const int32_t width = NeedNumber();
    const int32_t height = NeedNumber();
    // When BitmapAlloc gives a negative slot, the variable gets 0 in place of a handle.
    const int slot = BitmapAlloc(width, height);
    VarSetInt(var, slot < 0 ? 0 : kBitmapHandleBase + slot);
}

void Cmd_BITMAPFREE() {
    const std::string var = NeedVariable();
    const int32_t handle = ToNumber(VarGet(var));
    const int slot = handle - kBitmapHandleBase;
    // Numbers below the handle base, and slots not in use, are refused with the frame error.
    if (handle < kBitmapHandleBase || !BitmapSlotInUse(slot))
        CommandError("  Bad frame parameter:\r\n    ");
    BitmapFree(slot);
    // The variable is emptied so the freed handle no longer stands in it.
    VarSet(var, {});
}

void Cmd_BITMAPWIDTH() {
    const std::string var = NeedVariable();
    VarSetInt(var, int32_t(BitmapArg().width));
}

void Cmd_BITMAPHEIGHT() {
    const std::string var = NeedVariable();
    VarSetInt(var, int32_t(BitmapArg().height));
}

void Cmd_BITMAPLIST() {
    NoParameters();
    NeedWindow();
    // Lists each occupied slot to the window by handle, width and height.
    for (int slot = 0; slot < kBitmapSlots; ++slot) {
        const Bitmap* bitmap = BitmapAt(slot);
        if (!bitmap) continue;
        ListOut("Number: " + std::to_string(kBitmapHandleBase + slot) + "  Width: " +
                std::to_string(bitmap->width) + "  Height: " + std::to_string(bitmap->height));
    }
}

// ---- drawing into a bitmap --------------------------------------------------------------

void Cmd_BITMAPCLEAR() {
    Bitmap& bitmap = BitmapArg();
    const uint8_t colour = Colour();
    // Fills every pixel, width times height bytes, with the colour.
    std::memset(bitmap.pixels.get(), colour, size_t(bitmap.width) * bitmap.height);
}

void Cmd_BITMAPCHANGECOLOR() {
    Bitmap& bitmap = BitmapArg();
    const uint8_t from = Colour();
    const uint8_t to = Colour();
    uint8_t* pixels = bitmap.pixels.get();
    // Every pixel of colour from becomes colour to; when from and to are equal, nothing changes.
    std::replace(pixels, pixels + size_t(bitmap.width) * bitmap.height, from, to);
}

void Cmd_BITMAPSETPIXEL() {
    Bitmap& bitmap = BitmapArg();
    const int32_t x = NeedNumber();
    const int32_t y = NeedNumber();
    const uint8_t colour = Colour();
    // Coordinates out of range are moved to the last column or row rather than refused.
    bitmap.At(ClampUnsigned(x, bitmap.width), ClampUnsigned(y, bitmap.height)) = colour;
}

void Cmd_BITMAPGETPIXEL() {
    const std::string var = NeedVariable();
    const Bitmap& bitmap = BitmapArg();
    const int32_t x = NeedNumber();
    const int32_t y = NeedNumber();
    VarSetInt(var, bitmap.At(ClampUnsigned(x, bitmap.width), ClampUnsigned(y, bitmap.height)));
}

void Cmd_BITMAPLINE() {
    Bitmap& bitmap = BitmapArg();
    // Coordinates are held in 64 bits, so the sums made by the box commands cannot overflow.
    const int64_t x0 = NeedNumber(), y0 = NeedNumber();
    const int64_t x1 = NeedNumber(), y1 = NeedNumber();
    BitmapLine(bitmap, x0, y0, x1, y1, Colour());
}

void Cmd_BITMAPBOX() {
    Bitmap& bitmap = BitmapArg();
    const int64_t x = NeedNumber(), y = NeedNumber();
    // Right and bottom are x plus width and y plus height, so x 10 with width 5 gives right 15.
    // The four lines share their corner pixels.
    const int64_t right = x + NeedNumber(), bottom = y + NeedNumber();
    const uint8_t colour = Colour();
    BitmapLine(bitmap, x, y, right, y, colour);
    BitmapLine(bitmap, right, y, right, bottom, colour);
    BitmapLine(bitmap, right, bottom, x, bottom, colour);
    BitmapLine(bitmap, x, bottom, x, y, colour);
}

void Cmd_BITMAPFILLEDBOX() {
    Bitmap& bitmap = BitmapArg();
    const int64_t x = NeedNumber(), y = NeedNumber();
    const int64_t width = NeedNumber(), height = NeedNumber();
    const uint8_t colour = Colour();
    // Only the part inside the bitmap is filled.
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(x + width, bitmap.width);
    const int64_t bottom = std::min<int64_t>(y + height, bitmap.height);
    // An empty or off-bitmap width returns early; an empty height simply runs no rows.
    if (right <= left) return;
    for (int64_t row = top; row < bottom; ++row)
        std::fill(bitmap.Row(uint32_t(row)) + left, bitmap.Row(uint32_t(row)) + right, colour);
}

// ---- copies between bitmaps -------------------------------------------------------------

void Cmd_BITMAPTOBITMAP() {
    Bitmap& dest = BitmapArg();
    // Parameter order is destination, source, x, y. The same bitmap may be given twice;
    // BitmapToBitmap reads it from a copy then.
    const Bitmap& src = BitmapArg();
    const int32_t x = NeedNumber();
    const int32_t y = NeedNumber();
    BitmapToBitmap(Copy::Plain, dest, src, nullptr, x, y, 0);
}

void Cmd_BITMAPTOBITMAPTRANS() {
    Bitmap& dest = BitmapArg();
    const Bitmap& src = BitmapArg();
    const int32_t x = NeedNumber();
    const int32_t y = NeedNumber();
    // The colour read last is the key passed to the Trans row core.
    BitmapToBitmap(Copy::Trans, dest, src, nullptr, x, y, Colour());
}

void Cmd_BITMAPTOBITMAPMASK() {
    Bitmap& dest = BitmapArg();
    const Bitmap& src = BitmapArg();
    const Bitmap& mask = BitmapArg();
    const int32_t x = NeedNumber();
    const int32_t y = NeedNumber();
    // Parameters are destination, source, mask, x, y, then the key colour.
    BitmapToBitmap(Copy::Mask, dest, src, &mask, x, y, Colour());
}

void Cmd_BITMAPTOBITMAPMERGE() {
    Bitmap& dest = BitmapArg();
    const Bitmap& src = BitmapArg();
    const Bitmap& background = BitmapArg();
    const int32_t x = NeedNumber();
    const int32_t y = NeedNumber();
    // Parameters are destination, source, background, x, y, then the key colour; the background
    // must match the source's size.
    BitmapToBitmap(Copy::Merge, dest, src, &background, x, y, Colour());
}

// ---- the screen -------------------------------------------------------------------------

void Cmd_BITMAPTOSCREEN() {
    const Bitmap& bitmap = BitmapArg();
    BitmapToScreen(Copy::Plain, bitmap, nullptr, 0);
}

void Cmd_BITMAPTOSCREENTRANS() {
    const Bitmap& bitmap = BitmapArg();
    BitmapToScreen(Copy::Trans, bitmap, nullptr, 0);
}

void Cmd_BITMAPTOSCREENMASK() {
    const Bitmap& bitmap = BitmapArg();
    const Bitmap& mask = BitmapArg();
    // The mask is read before x and y, which BitmapToScreen reads itself.
    BitmapToScreen(Copy::Mask, bitmap, &mask, 0);
}

void Cmd_BITMAPTOSCREENMERGE() {
    const Bitmap& bitmap = BitmapArg();
    const Bitmap& background = BitmapArg();
    BitmapToScreen(Copy::Merge, bitmap, &background, 0);
}

void Cmd_BITMAPFROMSCREEN() {
    Bitmap& bitmap = BitmapArg();
    const int64_t x = int64_t(NeedNumber()) + Screen().originX;
    const int64_t y = int64_t(NeedNumber()) + Screen().originY;
    NeedWindow();
    const KorvaDisplayBuffer& b = *ScreenBuffer();
    // The pointer is hidden over the whole requested area, including any part that lies off the
    // screen.
    PointerHideOver(x, y, bitmap.width, bitmap.height);
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(x + bitmap.width, b.Width);
    const int64_t bottom = std::min<int64_t>(y + bitmap.height, b.Height);
    // What lies outside the screen reads as colour 0.
    if (left != x || top != y || right != x + bitmap.width || bottom != y + bitmap.height)
        std::memset(bitmap.pixels.get(), 0, size_t(bitmap.width) * bitmap.height);
    // An area wholly off the screen leaves the bitmap all colour 0.
    if (right <= left || bottom <= top) return;
    const auto width = uint32_t(right - left), height = uint32_t(bottom - top);
    // Example: x -3 gives left 0, so screen column 0 lands in bitmap column 3, and bitmap columns
    // 0 to 2 keep the 0 from the clearing.
    CopyRect8(bitmap.Row(uint32_t(top - y)) + (left - x), ptrdiff_t(bitmap.width) - width,
              BufferRow(b, uint32_t(top)) + left, BufferRowStep(b) - width, width, height);
}

// ---- palettes ---------------------------------------------------------------------------

void Cmd_BITMAPGETPALETTE() {
    // Copies the screen's current palette into a new palette owned by the bitmap, replacing any it
    // had.
    BitmapArg().palette = std::make_unique<Palette>(Screen().palette);
}

void Cmd_BITMAPSETPALETTE() {
    const Bitmap& bitmap = BitmapArg();
    // The same colours again would make the pointer recolour itself for nothing.
    if (!bitmap.palette || *bitmap.palette == Screen().palette) return;
    ApplyPalette(*bitmap.palette);
    // The count goes up only when a palette was actually applied.
    ++Screen().paletteChanges;
}

void Cmd_BITMAPFADEINPALETTE() {
    const Bitmap& bitmap = BitmapArg();
    // A bitmap without a palette fades nothing.
    if (bitmap.palette) FadeIn(*bitmap.palette);
}

void Cmd_BITMAPPALETTETOPALETTE() {
    Bitmap& dest = BitmapArg();
    const Bitmap& src = BitmapArg();
    // Copying a bitmap's palette onto itself would change nothing, so the command returns at once.
    if (&dest == &src) return;
    // A source without a palette leaves the destination without one too.
    if (src.palette)
        dest.palette = std::make_unique<Palette>(*src.palette);
    else
        dest.palette.reset();
}

void Cmd_BITMAPGETPALETTEVALUE() {
    const std::string var = NeedVariable();
    const Bitmap& bitmap = BitmapArg();
    const int32_t entry = NeedNumber();
    // An entry outside the palette has no colour.
    if (!bitmap.palette || entry < 0 || entry > 255) {
        VarSetInt(var, 0);
        return;
    }
    VarSetInt(var, PaletteValue(*bitmap.palette, size_t(entry)));
}

void Cmd_BITMAPSETPALETTEVALUE() {
    Bitmap& bitmap = BitmapArg();
    const int32_t entry = NeedNumber();
    const int32_t value = NeedNumber();
    if (entry < 0 || entry > 255) return; // there is no such entry to set
    // A bitmap without a palette gets a new one before its first entry is set.
    if (!bitmap.palette) bitmap.palette = std::make_unique<Palette>();
    Palette& p = *bitmap.palette;
    // This is the reverse of PaletteValue: 3153936 gives bytes 16, 32 and 48.
    p[size_t(3 * entry)] = uint8_t(value & 255);
    p[size_t(3 * entry + 1)] = uint8_t((value / 256) & 255);
    p[size_t(3 * entry + 2)] = uint8_t((value / 65536) & 255);
}

void Cmd_BITMAPGETDARKESTPALETTEINDEX() {
    const std::string var = NeedVariable();
    const Bitmap& bitmap = BitmapArg();
    // A bitmap without a palette answers 0.
    VarSetInt(var, bitmap.palette ? DarkestEntry(*bitmap.palette) : 0);
}

void Cmd_BITMAPGETBRIGHTESTPALETTEINDEX() {
    const std::string var = NeedVariable();
    const Bitmap& bitmap = BitmapArg();
    // A bitmap without a palette answers 0 here as well, so 0 alone does not show whether a
    // palette exists.
    VarSetInt(var, bitmap.palette ? BrightestEntry(*bitmap.palette) : 0);
}

} // namespace korva::script
