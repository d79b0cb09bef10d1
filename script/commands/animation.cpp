// The animation commands that work frame by frame: opening and closing, inquiries, where the
// frames go, advancing, pacing and seeking, and unpacking frames into bitmaps.
#include <cstring>
#include <string>
#include <vector>

#include "animations.h"
#include "bitmaps.h"
#include "handlers.h"
#include "interpreter.h"
#include "screen_state.h"
#include "sound/korva_sound.h"

namespace korva::script {
namespace {

Animation& AnimationArg() {
    return *AnimationAt(AnimationParam());
}

} // namespace

void Cmd_ANIMATIONOPEN() {
    const std::string var = NeedVariable();
    const int32_t flags = NeedNumber();
    std::string name = NeedParameter();
    const int slot = AnimationOpen(name, flags);
    // A failed open gives the script 0, otherwise the handle 3000 + slot: slot 2 becomes 3002.
    VarSetInt(var, slot < 0 ? 0 : kAnimationHandleBase + slot);
}

void Cmd_ANIMATIONCLOSE() {
    AnimationClose(AnimationParam());
}

void Cmd_ANIMATIONFRAMES() {
    const std::string var = NeedVariable();
    VarSetInt(var, int32_t(AnimationArg().k->Frames));
}

void Cmd_ANIMATIONWIDTH() {
    const std::string var = NeedVariable();
    VarSetInt(var, int32_t(AnimationArg().k->Width));
}

void Cmd_ANIMATIONHEIGHT() {
    const std::string var = NeedVariable();
    VarSetInt(var, int32_t(AnimationArg().k->Height));
}

void Cmd_ANIMATIONTRACKS() {
    // The script's seven bits move to bits 13 to 19 of the open flags: 5 (bits 0 and 2) becomes 5
    // << 13 = 40960. Later opens take this selection.
    TrackSelection() = (uint32_t(NeedNumber()) & 127) << 13;
}

void Cmd_ANIMATIONLIST() {
    NoParameters();
    NeedWindow();
    for (int slot = 0; slot < kAnimationSlots; ++slot) {
        const Animation* a = AnimationAt(slot);
        if (!a) continue;
        ListOut("Number: " + std::to_string(kAnimationHandleBase + slot) +
                "  Name: " + a->baseName + "  Width: " + std::to_string(a->k->Width) +
                "  Height: " + std::to_string(a->k->Height));
    }
}

void Cmd_ANIMATIONTOSCREEN() {
    Animation& a = AnimationArg();
    const int32_t x = NeedNumber();
    const int32_t y = NeedNumber();
    NeedWindow();
    a.target = Animation::Target::Screen;
    a.placed = true;
    // The script's coordinates are relative to the screen origin, which is added after PlaceX has
    // centred the frame or rounded x down to a multiple of 4.
    a.screenX = PlaceX(x, a.k->Width) + uint32_t(Screen().originX);
    a.screenY = PlaceY(y, a.k->Height) + uint32_t(Screen().originY);
    // Forgetting the output first makes EnsureOutput set it again, even when the buffer address is
    // unchanged.
    ForgetOutput(a);
    EnsureOutput(a);
}

void Cmd_ANIMATIONTOBITMAP() {
    Animation& a = AnimationArg();
    const int slot = BitmapParam();
    const Bitmap& b = *BitmapAt(slot);
    // The decoder writes whole frames: a smaller bitmap would be written past its end.
    if (b.width < a.k->Width || b.height < a.k->Height)
        CommandError("  Bad frame parameter:\r\n    ");
    a.target = Animation::Target::Bitmap;
    // A reference with a generation, so a later free of this bitmap stops the animation from
    // writing into it.
    a.bitmap = RefTo(slot);
    ForgetOutput(a);
    EnsureOutput(a);
}

void Cmd_ANIMATIONADVANCE() {
    AnimationAdvance(AnimationArg(), true);
}

void Cmd_ANIMATIONADVANCENOPALETTE() {
    AnimationAdvance(AnimationArg(), false);
}

void Cmd_ANIMATIONDELAY() {
    WaitForFrame(AnimationArg().k);
}

void Cmd_ANIMATIONSTILLDELAY() {
    const std::string var = NeedVariable();
    VarSetInt(var, KorvaMustWait(AnimationArg().k) ? 1 : 0);
}

void Cmd_ANIMATIONBACKTOSTART() {
    // Frame numbers count from 1 here.
    KorvaSeekFrame(AnimationArg().k, 1);
}

void Cmd_ANIMATIONGOTO() {
    Korva* k = AnimationArg().k;
    const int32_t frame = NeedNumber();
    KorvaSetSound(k, 0);
    KorvaSeekFrame(k, uint32_t(frame));
    KorvaSetSound(k, 1);
}

void Cmd_ANIMATIONLOADTOBITMAP() {
    std::string name = NeedParameter();
    std::vector<std::string> vars;
    while (MoreParameters()) vars.push_back(NeedVariable());
    struct Closer {
        Korva* k;
        ~Closer() { KorvaClose(k); }
    } file{OpenVideo(name, 0, 0)};
    Korva* k = file.k;
    // Without a bitmap to decode into (or without names to give frames to) nothing is kept.
    const int decodeSlot = k && !vars.empty() ? BitmapAlloc(k->Width, k->Height) : -1;
    if (decodeSlot < 0) {
        for (const std::string& var : vars) VarSetInt(var, 0);
        return;
    }
    Bitmap& decode = *BitmapAt(decodeSlot);
    const size_t bytes = size_t(decode.width) * decode.height;
    // Zeroed so that any pixel the first frame leaves untouched reads as colour 0.
    std::memset(decode.pixels.get(), 0, bytes);
    // Every frame is decoded into this one bitmap. Each earlier name gets a copy of it and the
    // last name keeps the decode bitmap itself, so n names take n bitmaps.
    KorvaSetOutput(k, 0, 0, decode.width, decode.height, decode.pixels.get(), 0);
    for (size_t i = 0; i < vars.size(); ++i) {
        const bool last = i + 1 == vars.size();
        // When an allocation fails, the frame is still decoded and passed over, the variable gets
        // 0, and later names go on.
        const int slot = last ? decodeSlot : BitmapAlloc(k->Width, k->Height);
        KorvaDecodeFrame(k);
        if (Bitmap* receiving = BitmapAt(slot)) {
            if (!last) std::memcpy(receiving->pixels.get(), decode.pixels.get(), bytes);
            // A bitmap gets a palette only for a frame on which the decoder reports a change.
            if (k->PaletteChanged) {
                receiving->palette = std::make_unique<Palette>();
                std::memcpy(receiving->palette->data(), k->Palette, receiving->palette->size());
            }
        }
        // The last frame is not advanced past, since the video closes when the command returns.
        if (!last) KorvaAdvanceFrame(k);
        VarSetInt(vars[i], slot < 0 ? 0 : kBitmapHandleBase + slot);
    }
}

} // namespace korva::script
