/*
 * Keeps a windowed buffer's realized palette in a KorvaAlloc block that holds a platform logical
 * palette. The palette is built from the buffer's Palette the first time it is needed, or replaced
 * whole by SetGdiPalette. RealizeGdiPalette passes the kept palette to the platform, or a freshly
 * built one when no block can be had.
 */
#include "display/gdi_palette.h"

#include <new>

namespace korva::display {
namespace {

platform::LogicalPalette FromPalette(const KorvaDisplayBuffer* b) {
    platform::LogicalPalette logical;
    logical.count = b->PaletteSize;
    for (uint32_t i = 0; i < 256; ++i) {
        const uint8_t* entry = b->Palette + 4 * i; // blue, green, red, 0
        logical.colours[i] = {entry[2], entry[1], entry[0]};
        // Entries outside FreeStart..FreeEnd are reserved: with FreeStart 10 and FreeEnd 246,
        // entries 0 to 9 and 246 to 255 are reserved.
        logical.reserved[i] = i < b->FreeStart || i >= b->FreeEnd;
    }
    return logical;
}

} // namespace

bool SetGdiPalette(KorvaDisplayBuffer* b, const platform::LogicalPalette& logical) {
    // Freeing first means a failed allocation leaves GdiPalette null instead of holding the old
    // palette.
    FreeGdiPalette(b);
    void* block = KorvaAlloc(sizeof(KorvaDisplayPalette));
    if (!block) return false;
    // Placement new into raw memory, so FreeGdiPalette must run the destructor before KorvaFree.
    b->GdiPalette = new (block) KorvaDisplayPalette{logical};
    return true;
}

bool EnsureGdiPalette(KorvaDisplayBuffer* b) {
    // An existing palette is kept as it is, even if Palette has changed since.
    return b->GdiPalette || SetGdiPalette(b, FromPalette(b));
}

void FreeGdiPalette(KorvaDisplayBuffer* b) {
    if (!b->GdiPalette) return;
    b->GdiPalette->~KorvaDisplayPalette();
    KorvaFree(b->GdiPalette);
    b->GdiPalette = nullptr;
}

uint32_t RealizeGdiPalette(KorvaDisplayBuffer* b, platform::ColourMap& map) {
    const bool foreground = platform::WindowGetState().focused;
    // Without memory to keep the palette it is made afresh each time.
    if (!EnsureGdiPalette(b)) return platform::RealizePalette(FromPalette(b), foreground, map);
    return platform::RealizePalette(b->GdiPalette->logical, foreground, map);
}

} // namespace korva::display
