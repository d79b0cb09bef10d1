// The display palette: a caller's colours become the buffer's Palette and the palette it
// realizes, keeping the screen's reserved colours and never giving a free entry a reserved
// colour exactly (that entry would collapse onto the reserved one).
#include <cstring>

#include "blit/korva_blit.h"
#include "display/full_screen.h"
#include "display/gdi_palette.h"
#include "display/layer_state.h"

namespace korva::display {
namespace {

struct Layout {
    uint32_t red = 0, green = 1, blue = 2, size = 3;
};

Layout LayoutOf(uint32_t flags) {
    Layout l;
    if (flags & 0x4) {
        l.size = 4;
        if (flags & 0x8) l.red = 1, l.green = 2, l.blue = 3;
    }
    if (flags & 0x2) std::swap(l.red, l.blue);
    if (flags & 0x1) l.red *= 2, l.green *= 2, l.blue *= 2, l.size *= 2;
    return l;
}

// Red moves by one, away from 255 when it is odd in its low two bits, so the colour stays
// nearly the same but no longer equals the reserved one.
uint8_t Nudged(uint8_t red) {
    return (red & 3) == 3 ? uint8_t(red - 1) : uint8_t(red + 1);
}

} // namespace
} // namespace korva::display

using namespace korva;
using namespace korva::display;

extern "C" uint32_t KorvaDisplaySetPalette(KorvaDisplayBuffer* b, const void* palette,
                                           uint32_t layoutFlags) {
    if (!b) return 0;
    b->PaletteUsed = 1;
    if (!palette) return 0;
    if (b->PaletteSize < 256) return b->PaletteSize;

    platform::LogicalPalette logical;
    logical.count = b->PaletteSize;
    for (uint32_t i = 0; i < 256; ++i) {
        const uint8_t* entry = b->Palette + 4 * i;
        logical.colours[i] = {entry[2], entry[1], entry[0]};
        logical.reserved[i] = i < b->FreeStart || i >= b->FreeEnd;
    }
    const Layout l = LayoutOf(layoutFlags);
    const auto* in = static_cast<const uint8_t*>(palette);
    for (uint32_t i = b->FreeStart; i < b->FreeEnd && i < 256; ++i) {
        const uint8_t* e = in + size_t(i) * l.size;
        uint8_t red = e[l.red];
        const uint8_t green = e[l.green], blue = e[l.blue];
        for (uint32_t j = b->FreeEnd; j < 256; ++j) {
            const uint8_t* reserved = b->Palette + 4 * j;
            if (red == reserved[2] && green == reserved[1] && blue == reserved[0])
                red = Nudged(red);
        }
        logical.colours[i] = {red, green, blue};
        uint8_t* out = b->Palette + 4 * i;
        out[0] = blue;
        out[1] = green;
        out[2] = red;
        out[3] = 0;
    }

    if (b->FullScreen) {
        SetFullScreenPalette(b);
    } else {
        // Without memory for it the palette is made from Palette when it is needed.
        if (!SetGdiPalette(b, logical)) FreeGdiPalette(b);
    }
    if (b->ScreenColors > 256) b->RedrawAll = 1;
    if (b->Blitter) return KorvaBlitSetPalette(b->Blitter, b->Palette, b->PaletteFlags);
    return 0;
}

extern "C" uint32_t KorvaDisplayRealizePalette(KorvaDisplayBuffer* b) {
    if (!b || b->FullScreen) return 0;
    platform::ColourMap map;
    const uint32_t changed = RealizeGdiPalette(b, map);
    // The window shows its picture again with the new mapping.
    if (b->PaletteUsed) Layer().paintPending = true;
    return changed;
}

extern "C" void KorvaDisplayGetSystemPalette(uint8_t out[768]) {
    if (!out) return;
    const auto colours = platform::SystemPalette();
    for (size_t i = 0; i < 256; ++i) {
        out[3 * i] = colours[i].r;
        out[3 * i + 1] = colours[i].g;
        out[3 * i + 2] = colours[i].b;
    }
}
