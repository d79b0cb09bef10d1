/*
 * Keeps a fixed table of open videos for scripts. Opening takes the first free slot, and closing
 * frees it; a slot is in use exactly when its k is set. The shared track selection forms the base
 * of every open's flags and is reset by AnimationCloseAll. AnimationAdvance first matches the
 * decoder's output to the current target (a bitmap or the placed screen area), then decodes and
 * shows the frame with its palette. It advances to the next frame at once or holds the advance for
 * the next call. The wait helpers pace frames and sound against the system timer.
 */
#include "animations.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "display/korva_display.h"
#include "file_slots.h"
#include "pointer.h"
#include "screen_state.h"
#include "sound/korva_sound.h"
#include "state.h"

namespace korva::script {
namespace {

// A function-local static, so the table exists on first use and every slot starts empty.
std::array<Animation, kAnimationSlots>& Slots() {
    static std::array<Animation, kAnimationSlots> slots;
    return slots;
}

// Every later AnimationOpen starts from this value until AnimationCloseAll restores all tracks.
uint32_t trackSelection = kAllTracks;

// A waiting sound device that never plays on would hold a wait for ever: no frame waits
// longer than two of its periods and this.
constexpr uint32_t kLongestWaitMs = 1000;
// Waiting for a frame's sound to be heard, sound is serviced this often.
constexpr uint32_t kHeardStepMs = 10;
// A device that stops playing must not hold the end of a video for long.
constexpr uint32_t kSoundEndSlackMs = 500;

} // namespace

Animation* AnimationAt(int slot) {
    if (slot < 0 || slot >= kAnimationSlots) return nullptr;
    Animation& a = Slots()[size_t(slot)];
    // Out-of-range and empty slots both give null.
    return a.k ? &a : nullptr;
}

bool AnimationSlotInUse(int slot) {
    return AnimationAt(slot) != nullptr;
}

void AnimationClose(int slot) {
    Animation* a = AnimationAt(slot);
    if (!a) return;
    // The slot is reset after closing, so it reads as free and keeps no stale output buffer.
    KorvaClose(a->k);
    *a = Animation{};
}

void AnimationCloseAll() {
    for (int slot = 0; slot < kAnimationSlots; ++slot) AnimationClose(slot);
    trackSelection = kAllTracks;
}

uint32_t& TrackSelection() {
    return trackSelection;
}

// Script bit 1 adds never-drop and bit 2 adds preload, so 3 sets both on top of the track
// selection.
uint32_t OpenFlags(int32_t scriptFlags) {
    uint32_t flags = trackSelection;
    if (scriptFlags & 1) flags |= KORVA_OPEN_NEVER_DROP;
    if (scriptFlags & 2) flags |= KORVA_OPEN_PRELOAD;
    return flags;
}

Korva* OpenVideo(std::string& name, uint32_t flags, uint32_t extraBuffer) {
    // The name is changed in place, so "intro" becomes "intro.krv" for the caller and for BaseName
    // too.
    if (!HasExtension(name)) name += ".krv";
    const std::string path = ResolveFileName(name.c_str(), false);
    if (path.empty()) return nullptr;
    return KorvaOpen(path.c_str(), flags, extraBuffer);
}

// Strips everything up to the last \, / or :, then everything from the last dot, and keeps 8
// characters: "/data/introduction.krv" gives "introduc".
std::string BaseName(std::string_view name) {
    const size_t cut = name.find_last_of("\\/:");
    if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    return std::string(name.substr(0, 8));
}

// Returns -1 when every slot is taken or the file does not open. The slot is reset before it is
// filled.
int AnimationOpen(std::string& name, int32_t scriptFlags) {
    auto& slots = Slots();
    const auto free =
        std::find_if(slots.begin(), slots.end(), [](const Animation& a) { return !a.k; });
    if (free == slots.end()) return -1;
    Korva* k = OpenVideo(name, OpenFlags(scriptFlags), 0xFFFFFFFFu);
    if (!k) return -1;
    *free = Animation{};
    free->k = k;
    free->baseName = BaseName(name);
    return int(free - slots.begin());
}

uint32_t PlaceX(int64_t x, uint32_t width) {
    // -1 centres the video: a width of 320 on a 640-wide screen gives 160. Other values are
    // rounded down to a multiple of 4, so 13 becomes 12.
    if (x == -1) return (ScreenWidth() - width) / 2;
    return uint32_t(x) & ~3u;
}

uint32_t PlaceY(int64_t y, uint32_t height) {
    if (y == -1) return (ScreenHeight() - height) / 2;
    return uint32_t(y);
}

bool SetAnimationOutput(Animation& a, uint8_t* pixels, uint32_t pitch, uint32_t height,
                        uint32_t format, uint32_t x, uint32_t y) {
    // When pixels is null or the decoder refuses, its output is cleared and the record forgets the
    // buffer. The format is stored either way.
    const bool set = pixels && KorvaSetOutput(a.k, x, y, pitch, height, pixels, format) != 0;
    if (!set) KorvaSetOutput(a.k, 0, 0, 0, 0, nullptr, 0);
    a.outputPixels = set ? pixels : nullptr;
    a.outputPitch = set ? pitch : 0;
    a.outputHeight = set ? height : 0;
    a.outputFormat = format;
    return set;
}

void ForgetOutput(Animation& a) {
    KorvaSetOutput(a.k, 0, 0, 0, 0, nullptr, 0);
    a.outputPixels = nullptr;
    a.outputPitch = a.outputHeight = 0;
}

void EnsureOutput(Animation& a) {
    uint8_t* pixels = nullptr;
    uint32_t pitch = 0, height = 0, format = 0, x = 0, y = 0;
    // A bitmap target uses its width as the pitch, format 0 and origin 0,0. The screen is used
    // only once the animation has been placed.
    if (a.target == Animation::Target::Bitmap) {
        if (Bitmap* b = BitmapFrom(a.bitmap)) {
            pixels = b->pixels.get();
            pitch = b->width;
            height = b->height;
        }
    } else if (KorvaDisplayBuffer* b = ScreenBuffer(); b && a.placed) {
        pixels = b->Pixels;
        pitch = b->Pitch;
        height = b->Height;
        format = b->BottomUp ? uint32_t(KORVA_OUTPUT_BOTTOM_UP) : 0u;
        x = a.screenX;
        y = a.screenY;
    }
    // Same buffer, pitch, height and format means nothing to do; the position is not part of the
    // comparison.
    if (pixels && pixels == a.outputPixels && pitch == a.outputPitch && height == a.outputHeight &&
        format == a.outputFormat)
        return;
    // Nothing to set and nothing set: the decoder is not touched.
    if (!pixels && !a.outputPixels) return;
    SetAnimationOutput(a, pixels, pitch, height, format, x, y);
}

void ShowPaletteOnScreen(const uint8_t* palette) {
    ScreenState& screen = Screen();
    // An unchanged palette is neither applied nor counted in paletteChanges.
    if (std::memcmp(palette, screen.palette.data(), screen.palette.size()) == 0) return;
    Palette copy;
    std::memcpy(copy.data(), palette, copy.size());
    ApplyPalette(copy);
    ++screen.paletteChanges;
}

void AnimationAdvance(Animation& a, bool palette) {
    Korva* k = a.k;
    EnsureOutput(a);
    const bool toBitmap = a.target == Animation::Target::Bitmap;
    // The pointer is hidden over the video area before drawing to the screen.
    if (!toBitmap && a.outputPixels) PointerHideOver(k->OutputX, k->OutputY, k->Width, k->Height);
    // Performs the advance held back when the previous call showed the last frame.
    if (a.advancePending) {
        a.advancePending = false;
        KorvaAdvanceFrame(k);
    }
    if (toBitmap) {
        KorvaDecodeFrame(k);
        Bitmap* b = BitmapFrom(a.bitmap);
        // With palette handling on, a changed palette is copied into the bitmap and an unchanged
        // one removes the bitmap's palette.
        if (palette && b) {
            if (k->PaletteChanged) {
                if (!b->palette) b->palette = std::make_unique<Palette>();
                std::memcpy(b->palette->data(), k->Palette, b->palette->size());
            } else {
                b->palette.reset();
            }
        }
    } else {
        // On screen, the palette is applied before the frame is decoded and shown.
        if (palette && k->PaletteChanged) ShowPaletteOnScreen(k->Palette);
        KorvaDecodeFrame(k);
        if (a.outputPixels) KorvaDisplayShowFrame(k);
    }
    // At the last frame of a file without a ring frame the move waits for the next advance,
    // so that the file is read past its end only when the script asks for another frame.
    if (k->Frames - k->CurrentFrame != 1 || (k->HeaderFlags & KORVA_RING_FRAME))
        KorvaAdvanceFrame(k);
    else
        a.advancePending = true;
}

void WaitForFrame(Korva* k) {
    const uint32_t start = SystemTimer();
    // FramePeriod / 50 is two periods in milliseconds: a period of 6667 allows 133 + 1000 = 1133
    // ms. A nonzero stepLimit replaces this limit with kLimitedWaitMs.
    uint32_t longest = std::max(kLongestWaitMs, k->FramePeriod / 50 + kLongestWaitMs);
    if (g.stepLimit != 0) longest = kLimitedWaitMs;
    while (KorvaMustWait(k)) {
        if (SystemTimer() - start >= longest) return;
        // Sleep until the frame is due rather than asking every millisecond; WaitUntil
        // keeps sound and messages serviced meanwhile.
        WaitUntil(SystemTimer() + std::max(KorvaTimeToNextFrame(k), 1u));
    }
}

// The deadline comes from the first reading, and the decoder is polled in 10 ms steps until the
// sound is heard. The signed difference survives the timer wrapping.
void WaitUntilHeard(Korva* k) {
    const uint32_t until = SystemTimer() + KorvaTimeToHeard(k);
    while (int32_t(until - SystemTimer()) > 0 && KorvaTimeToHeard(k) > 0)
        WaitUntil(std::min(until, SystemTimer() + kHeardStepMs));
}

void LetSoundEnd(Korva* k) {
    // Allows the sound left now plus 500 ms, and sleeps at most 1000 ms per step while sound
    // remains.
    const uint32_t until = SystemTimer() + KorvaSoundTimeLeft(k) + kSoundEndSlackMs;
    for (uint32_t ms; int32_t(until - SystemTimer()) > 0 && (ms = KorvaSoundTimeLeft(k)) > 0;)
        WaitUntil(std::min(until, SystemTimer() + std::min(ms, kLongestWaitMs)));
}

} // namespace korva::script
