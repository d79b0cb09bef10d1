// ANIMATIONPLAY: a file, or an animation already open, played in one call with the
// presentation options of its flags.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "animations.h"
#include "bitmaps.h"
#include "blit/copy_rect.h"
#include "display/korva_display.h"
#include "handlers.h"
#include "interpreter.h"
#include "pointer.h"
#include "screen_state.h"
#include "state.h"
#include "text_state.h"

namespace korva::script {
namespace {

enum PlayFlags : int32_t {
    kNoWait = 4,
    kOffScreen = 8,
    kSaveArea = 0x10,
    kFadeIn = 0x20,
    kFadeOut = 0x40,
    kEscape = 0x80,
    kMerge = 0x100,
    kNoPalette = 0x200,
    kSoundOnly = 0x400,
};

constexpr uint8_t kEscapeKey = 27;

struct CloseRecord {
    void operator()(Korva* k) const { KorvaClose(k); }
};

// A picture of the animation's size held by the command.
using Picture = std::vector<uint8_t>;

// The handle of an open animation, when the name is one.
Animation* GivenAnimation(const std::string& name) {
    int32_t value = 0;
    if (!NumericValue(name, value)) return nullptr;
    const int64_t slot = int64_t(value) - kAnimationHandleBase;
    return slot >= 0 && slot < kAnimationSlots ? AnimationAt(int(slot)) : nullptr;
}

// The part of a width x height picture at x, y that lies on the screen buffer.
struct OnScreen {
    uint32_t x = 0, y = 0, width = 0, height = 0;
};

OnScreen Clip(const KorvaDisplayBuffer& b, uint32_t x, uint32_t y, uint32_t width,
              uint32_t height) {
    if (x >= b.Width || y >= b.Height) return {};
    return {x, y, std::min(width, b.Width - x), std::min(height, b.Height - y)};
}

// The screen area at x, y into a picture (outside the screen reads as colour 0).
void SaveArea(Picture& area, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    std::fill(area.begin(), area.end(), 0);
    const KorvaDisplayBuffer* b = ScreenBuffer();
    if (!b || !b->Pixels) return;
    const OnScreen s = Clip(*b, x, y, width, height);
    if (!s.width || !s.height) return;
    CopyRect8(area.data(), ptrdiff_t(width) - s.width, BufferRow(*b, s.y) + s.x,
              BufferRowStep(*b) - s.width, s.width, s.height);
}

// A picture drawn on the screen at x, y, clipped; `present` shows the part that changed.
void DrawOnScreen(const Picture& picture, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    KorvaDisplayBuffer* b = ScreenBuffer();
    if (!b || !b->Pixels) return;
    const OnScreen s = Clip(*b, x, y, width, height);
    if (!s.width || !s.height) return;
    PointerHideOver(s.x, s.y, s.width, s.height);
    CopyRect8(BufferRow(*b, s.y) + s.x, BufferRowStep(*b) - s.width, picture.data(),
              ptrdiff_t(width) - s.width, s.width, s.height);
}

// Presents the rectangles the frame just decoded changed, placed at x, y on the screen.
void PresentChanges(Korva* k, uint32_t x, uint32_t y) {
    while (KorvaNextDirtyRect(k, 0))
        PresentRect(int64_t(x) + k->DirtyX, int64_t(y) + k->DirtyY, k->DirtyWidth, k->DirtyHeight);
}

struct Play {
    Korva* k = nullptr;
    int32_t flags = 0;
    uint32_t x = 0, y = 0, width = 0, height = 0;
    bool offScreen = false;
    Picture saved, merged, decoded;
    Palette savedPalette{};

    // The frame just decoded to the screen.
    void Present() {
        if (flags & kMerge) {
            CopyRect8Merge(merged.data(), 0, decoded.data(), 0, width, height,
                           Text().transparentColour, saved.data());
            DrawOnScreen(merged, x, y, width, height);
            PresentChanges(k, x, y);
        } else if (offScreen) {
            DrawOnScreen(decoded, 0, 0, width, height);
            PresentChanges(k, 0, 0);
        } else if (!(flags & kSoundOnly)) {
            KorvaDisplayShowFrame(k);
        }
    }
};

// Under a step limit every frame counts as a command, so no play runs for ever.
bool StepLimitPassed() {
    return g.stepLimit != 0 && ++g.steps > g.stepLimit;
}

} // namespace

void Cmd_ANIMATIONPLAY() {
    const std::string var = NeedVariable();
    const int32_t requestX = NeedNumber();
    const int32_t requestY = NeedNumber();
    int32_t count = NeedNumber();
    const int32_t flags = NeedNumber();
    std::string name = NeedNonEmpty();
    if (!(flags & kSoundOnly)) NeedWindow();

    Animation* given = GivenAnimation(name);
    std::unique_ptr<Korva, CloseRecord> opened;
    if (!given) {
        if (count == 0) {
            VarSetInt(var, 1);
            return;
        }
        opened.reset(OpenVideo(name, OpenFlags(flags), 0xFFFFFFFFu));
        if (!opened) {
            VarSetInt(var, 0);
            return;
        }
    }
    Play p;
    p.k = given ? given->k : opened.get();
    p.flags = flags;
    Korva* k = p.k;
    p.width = k->Width;
    p.height = k->Height;
    const ScreenState& screen = Screen();
    p.x = PlaceX(requestX == -1 ? -1 : int64_t(requestX) + screen.originX, p.width);
    p.y = PlaceY(requestY == -1 ? -1 : int64_t(requestY) + screen.originY, p.height);

    // Whole frames are copied to the screen only where the display presents none itself.
    const KorvaDisplayBuffer* buffer = ScreenBuffer();
    p.offScreen = (flags & kMerge) || ((flags & kOffScreen) && buffer && buffer->DirtyMode == 2);
    if (!p.offScreen) p.flags &= ~kOffScreen;
    const bool saveArea = flags & (kSaveArea | kMerge);
    const uint64_t bytes = uint64_t(p.width) * p.height;
    if ((saveArea || p.offScreen) && bytes > kBitmapMaxBytes) {
        VarSetInt(var, 0); // no room for the pictures the flags ask for
        return;
    }

    if (!(flags & kSoundOnly)) PointerHideOver(p.x, p.y, p.width, p.height);
    if (saveArea) {
        p.saved.resize(bytes);
        SaveArea(p.saved, p.x, p.y, p.width, p.height);
        p.savedPalette = screen.palette;
    }
    if (flags & kMerge) p.merged.resize(bytes);
    if (given) ForgetOutput(*given);
    if (p.offScreen) {
        p.decoded.assign(bytes, 0);
        KorvaSetOutput(k, 0, 0, p.width, p.height, p.decoded.data(), 0);
    } else if (!(flags & kSoundOnly)) {
        KorvaDisplaySetOutput(k, p.x, p.y);
    }
    if (flags & kFadeIn) {
        ApplyPalette(Palette{});
        ++Screen().paletteChanges;
    }
    if (given && given->advancePending) {
        given->advancePending = false;
        KorvaAdvanceFrame(k);
    }

    bool fadeInPending = flags & kFadeIn;
    uint32_t paletteFrame = UINT32_MAX;
    bool decodedAny = false, escaped = false;
    for (;;) {
        ServiceAfterCommand();
        // A file that turned out corrupt has no more frames to give.
        if (k->ReadFailed || StepLimitPassed()) break;
        KorvaDecodeFrame(k);
        decodedAny = true;
        if (!(flags & kNoWait)) WaitUntilHeard(k);
        bool presented = false;
        if (!(flags & kNoPalette) && k->PaletteChanged && k->CurrentFrame != paletteFrame) {
            paletteFrame = k->CurrentFrame;
            Palette palette;
            std::memcpy(palette.data(), k->Palette, palette.size());
            if (fadeInPending) {
                fadeInPending = false;
                p.Present();
                presented = true;
                FadeIn(palette);
            } else {
                ShowPaletteOnScreen(palette.data());
            }
        }
        if (!presented) p.Present();
        if ((flags & kEscape) && KorvaDisplayKeyWaiting() && KorvaDisplayGetKey() == kEscapeKey) {
            escaped = true;
            break;
        }
        if (k->Frames - k->CurrentFrame == 1 && --count == 0) break;
        KorvaAdvanceFrame(k);
        decodedAny = false;
        if (!(flags & kNoWait)) WaitForFrame(k);
    }

    // A video opened here closes with this command: its last sound is heard first.
    if (!given && !escaped && !(flags & kNoWait)) LetSoundEnd(k);
    // The decoder must not keep a buffer that is about to go.
    KorvaSetOutput(k, 0, 0, 0, 0, nullptr, 0);
    p.decoded.clear();
    if (flags & kFadeOut) FadeOut();
    if (saveArea) {
        ApplyPalette(p.savedPalette);
        ++Screen().paletteChanges;
        DrawOnScreen(p.saved, p.x, p.y, p.width, p.height);
        PresentRect(p.x, p.y, p.width, p.height);
    }
    if (given) {
        // The frame shown last has had its turn: the next advance moves on first.
        if (decodedAny) given->advancePending = true;
        ForgetOutput(*given);
    }
    VarSetInt(var, 1);
}

} // namespace korva::script
