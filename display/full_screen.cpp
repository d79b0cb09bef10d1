/*
 * Gives one display buffer at a time the whole screen, at 320 by 240 or 320 by 200, and records it
 * in the layer's fullScreen slot, which the other functions here check before acting.
 * BeginFullScreen must succeed before drawing or setting the palette has any effect, and
 * EndFullScreen gives the screen back. In the direct mode, the buffer's Pixels point at the
 * platform's video memory between those two calls. FullScreenActivated follows focus: the direct
 * mode copies video memory into SaveBuffer when focus goes and copies it back when focus returns,
 * while the other modes redraw on return.
 */
#include "display/full_screen.h"

#include <cstring>

#include "display/layer_state.h"
#include "platform/window.h"

namespace korva::display {
namespace {

constexpr uint32_t kVideoMemoryBytes = 64000;

platform::Picture PictureOf(const KorvaDisplayBuffer* b) {
    return {b->Pixels, b->Pitch, b->Width, b->Height, b->BottomUp != 0};
}

} // namespace

bool BeginFullScreen(KorvaDisplayBuffer* b) {
    LayerState& layer = Layer();
    // A second buffer would take the screen, and the video memory, from the first.
    if (layer.fullScreen) return false;
    if (!platform::FullScreenBegin(320, b->Mode == KORVA_MODE_FULL_320X240 ? 240 : 200))
        return false;
    if (b->Mode == KORVA_MODE_FULL_320X200_DIRECT) {
        b->Pixels = platform::FullScreenVideoMemory();
        if (!b->Pixels) {
            platform::FullScreenEnd();
            return false;
        }
    }
    layer.fullScreen = b;
    b->Active = platform::FullScreenFocused() ? 1 : 0;
    return true;
}

void EndFullScreen(KorvaDisplayBuffer* b) {
    LayerState& layer = Layer();
    if (layer.fullScreen != b) return;
    platform::FullScreenEnd();
    layer.fullScreen = nullptr;
    // The video memory belonged to the screen just given up, and Release frees Pixels in the other
    // modes only.
    if (b->Mode == KORVA_MODE_FULL_320X200_DIRECT) b->Pixels = nullptr;
}

void DrawFullScreen(const KorvaDisplayBuffer* b) {
    if (Layer().fullScreen == b) platform::FullScreenDraw(PictureOf(b));
}

void SetFullScreenPalette(const KorvaDisplayBuffer* b) {
    if (Layer().fullScreen != b) return;
    std::array<platform::Rgb, 256> colours;
    for (uint32_t i = 0; i < 256; ++i)
        colours[i] = {b->Palette[4 * i + 2], b->Palette[4 * i + 1], b->Palette[4 * i]};
    platform::FullScreenSetPalette(colours);
}

void FullScreenActivated(bool active) {
    KorvaDisplayBuffer* b = Layer().fullScreen;
    if (!b) return;
    b->Active = active ? 1 : 0;
    const bool direct = b->Mode == KORVA_MODE_FULL_320X200_DIRECT;
    if (active && direct && b->SaveBuffer && b->Pixels)
        std::memcpy(b->Pixels, b->SaveBuffer, kVideoMemoryBytes);
    else if (active && !direct)
        DrawFullScreen(b);
    else if (!active && direct && b->SaveBuffer && b->Pixels)
        std::memcpy(b->SaveBuffer, b->Pixels, kVideoMemoryBytes);
}

} // namespace korva::display
