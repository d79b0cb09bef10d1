// Display buffers: choosing the mode, making the buffer of each mode, and freeing it.
#include <algorithm>
#include <cstring>

#include "blit/korva_blit.h"
#include "display/full_screen.h"
#include "display/gdi_palette.h"
#include "display/layer_state.h"
#include "display/present_call.h"

namespace korva::display {
namespace {

// Pictures beyond this size are taken for garbage; every buffer size then fits 32 bits.
constexpr uint32_t kMaxSide = 16384;
// One byte per pixel over 320 by 200 pixels: the size of the direct mode's picture and its save
// buffer.
constexpr uint32_t kVideoMemoryBytes = 64000;
// Bits of a mode request that are options; KorvaDisplayBufferOpen splits them off, and what
// remains must be a mode number.
constexpr uint32_t kRequestOptions =
    KORVA_REQUEST_NO_ACCELERATION | KORVA_REQUEST_SMOOTHING | KORVA_REQUEST_INTERLACED;

struct Request {
    uint32_t mode, options;
    uint32_t width, height, displayWidth, displayHeight;
    bool stretched, quarterMultiple;
};

// Full-screen modes need the layer's own window, no stretching and a picture that fits. For
// example, 320x220 fits the 320x240 mode but neither 320x200 mode. Both DIB modes take any
// request.
bool Allowed(const Request& r, uint32_t mode, bool haveWindow) {
    switch (mode) {
    case KORVA_MODE_FULL_320X240:
        return r.width <= 320 && r.height <= 240 && !r.stretched && haveWindow;
    case KORVA_MODE_FULL_320X200:
    case KORVA_MODE_FULL_320X200_DIRECT:
        return r.width <= 320 && r.height <= 200 && !r.stretched && haveWindow;
    case KORVA_MODE_DIBS:
    case KORVA_MODE_DIB_SECTION:
        return true;
    default:
        return false;
    }
}

// A 320x200 picture shown at 640x400 qualifies; shown at 640x480 it does not, since only 1x or
// exactly 2x on both axes is blitted.
bool AccelerationWanted(const Request& r, const ScreenFactsNow& facts) {
    const bool oneOrTwice =
        !r.stretched || (r.displayWidth == 2 * r.width && r.displayHeight == 2 * r.height);
    return facts.screenColors <= 65536 && oneOrTwice &&
           !(r.options & KORVA_REQUEST_NO_ACCELERATION);
}

// Runs on close and when Create fails partway. The direct mode's Pixels are the platform's video
// memory, not an allocation, so they are never freed here.
void Release(KorvaDisplayBuffer* b) {
    if (b->FullScreen) EndFullScreen(b);
    if (b->Mode != KORVA_MODE_FULL_320X200_DIRECT) KorvaFree(b->Pixels);
    KorvaFree(b->SaveBuffer);
    KorvaBlitClose(b->Blitter);
    KorvaFree(b->RectList);
    FreeGdiPalette(b);
    KorvaFree(b);
}

KorvaDisplayBuffer* Create(KorvaWindow* window, const Request& r, uint32_t mode,
                           const ScreenFactsNow& facts) {
    auto* b = static_cast<KorvaDisplayBuffer*>(KorvaAlloc(sizeof(KorvaDisplayBuffer)));
    if (!b) return nullptr;
    // Zeroed so that every field not set below starts as 0: no blitter, no rectangle list, not
    // active.
    std::memset(b, 0, sizeof *b);
    b->Mode = mode;
    b->Width = r.width;
    b->Height = r.height;
    // Rows are padded to a multiple of 8 bytes, so a width of 321 gives a pitch of 328.
    b->Pitch = (r.width + 7) & ~7u;
    b->ScreenColors = facts.screenColors;
    b->DisplayWidth = r.displayWidth;
    b->DisplayHeight = r.displayHeight;
    b->Stretched = r.stretched;
    b->PaletteFlags = 6;
    // For 640x480, (480 / 4) * (640 / 64) / 2 gives 600; small pictures still get 16.
    b->RectCapacity = std::max(16u, (r.height / 4) * (r.width / 64) / 2);
    b->Window = window;

    // Mode numbers up to the direct mode are the full-screen modes, and in them all 256 palette
    // entries are free.
    if (mode <= KORVA_MODE_FULL_320X200_DIRECT) {
        b->PaletteSize = 256;
        b->FreeStart = 0;
        b->FreeEnd = 256;
        b->FullScreen = 1;
        if (mode == KORVA_MODE_FULL_320X200_DIRECT) {
            // The picture is the mode's video memory: 200 rows of 320 bytes, whatever
            // size was asked for.
            b->DirtyMode = 2;
            b->Width = 320;
            b->Height = 200;
            b->Pitch = 320;
            b->SaveBuffer = static_cast<uint8_t*>(KorvaAlloc(kVideoMemoryBytes));
            if (b->SaveBuffer) std::memset(b->SaveBuffer, 0, kVideoMemoryBytes);
        } else {
            b->DirtyMode = 1;
            b->BottomUp = 1;
            // A 320x180 request in this mode gets 204 stored rows.
            if (mode == KORVA_MODE_FULL_320X240 && b->Height <= 200) b->Height = 204;
            b->Pixels = static_cast<uint8_t*>(KorvaAlloc(b->Pitch * b->Height));
        }
        // The direct mode has only its save buffer to check here; its Pixels come from
        // BeginFullScreen.
        if ((mode == KORVA_MODE_FULL_320X200_DIRECT ? !b->SaveBuffer : !b->Pixels) ||
            !BeginFullScreen(b)) {
            Release(b);
            return nullptr;
        }
    } else {
        b->PaletteSize = facts.paletteSize;
        b->FreeStart = facts.staticCount;
        // With a palette of 256 and 10 static entries, entries 10 to 245 are free, so FreeColors
        // is 236.
        b->FreeEnd = facts.paletteSize - facts.staticCount;
        // DIB sections always exist here, so pictures are stored top-down.
        b->BottomUp = 0;
        b->DirtyMode = mode == KORVA_MODE_DIB_SECTION && r.quarterMultiple ? 0 : 1;
        b->Pixels = static_cast<uint8_t*>(KorvaAlloc(b->Pitch * b->Height));
        if (!b->Pixels) {
            Release(b);
            return nullptr;
        }
        // When SetUpAcceleration gets no blitter, the buffer still works, unaccelerated.
        if (mode == KORVA_MODE_DIB_SECTION && AccelerationWanted(r, facts))
            SetUpAcceleration(b, r.options);
    }

    b->FreeColors = b->FreeEnd - b->FreeStart;
    // The direct mode's pixels are video memory, and its save buffer was already zeroed.
    if (b->DirtyMode != 2) KorvaDisplayFill(b, 0);
    // On palette screens, the buffer's colours start as the system palette.
    if (b->ScreenColors <= 256) {
        const auto system = platform::SystemPalette();
        for (uint32_t i = 0; i < b->PaletteSize && i < 256; ++i) {
            b->Palette[4 * i] = system[i].b;
            b->Palette[4 * i + 1] = system[i].g;
            b->Palette[4 * i + 2] = system[i].r;
            b->Palette[4 * i + 3] = 0;
        }
    }
    // The presenter starts with the colours the buffer says it has.
    if (b->FullScreen) SetFullScreenPalette(b);
    return b;
}

} // namespace
} // namespace korva::display

using namespace korva;
using namespace korva::display;

extern "C" KorvaDisplayBuffer* KorvaDisplayBufferOpen(KorvaWindow* window, uint32_t modeRequest,
                                                      uint32_t width, uint32_t height,
                                                      uint32_t displayWidth,
                                                      uint32_t displayHeight) {
    Request r{};
    r.mode = modeRequest & ~kRequestOptions;
    r.options = modeRequest & kRequestOptions;
    r.width = width;
    r.height = height;
    r.displayWidth = displayWidth ? displayWidth : width;
    r.displayHeight = displayHeight ? displayHeight : height;
    // With sides capped at 16384, Pitch * Height stays within 2^28 bytes.
    if (r.mode > KORVA_MODE_DIB_SECTION || !width || !height || width > kMaxSide ||
        height > kMaxSide || r.displayWidth > kMaxSide || r.displayHeight > kMaxSide)
        return nullptr;
    r.stretched = r.displayWidth != width || r.displayHeight != height;
    // Width 320 shown at 400: 1600 % 320 == 0, so this holds on that axis.
    r.quarterMultiple = (r.displayWidth * 4) % width == 0 && (r.displayHeight * 4) % height == 0;

    const ScreenFactsNow facts = ReadScreenFacts();
    LayerState& layer = Layer();
    // The system palette is flushed once, at the first open.
    if (!layer.flushed) {
        platform::FlushSystemPalette();
        layer.flushed = true;
    }
    // Any other window pointer is dropped, which also rules out every full-screen mode.
    const bool haveWindow = window && layer.window && window == &layer.token;
    // Automatic selection tries the DIB section, then plain DIBs; never full screen.
    const uint32_t automatic[] = {KORVA_MODE_DIB_SECTION, KORVA_MODE_DIBS};
    const uint32_t* first = r.mode == KORVA_MODE_AUTOMATIC ? automatic : &r.mode;
    const uint32_t* end = r.mode == KORVA_MODE_AUTOMATIC ? automatic + 2 : &r.mode + 1;
    // The first allowed mode wins; if Create then fails, no later mode is tried.
    for (const uint32_t* mode = first; mode != end; ++mode)
        if (Allowed(r, *mode, haveWindow))
            return Create(haveWindow ? window : nullptr, r, *mode, facts);
    return nullptr;
}

extern "C" void KorvaDisplayBufferClose(KorvaDisplayBuffer* b) {
    if (!b) return;
    LayerState& layer = Layer();
    // Cleared so the layer is not left pointing at freed memory.
    if (layer.current == b) layer.current = nullptr;
    Release(b);
}
