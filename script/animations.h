// The script's animations: 32 slots of open videos (handles 3000 + slot), where each one's
// frames go (the screen at a place, or a bitmap), and the frame by frame cycle of decode,
// show and advance.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bitmaps.h"
#include "decoder/korva.h"

namespace korva::script {

constexpr int kAnimationSlots = 32;
constexpr int32_t kAnimationHandleBase = 3000;
// The track selection every open starts with: all seven audio tracks.
constexpr uint32_t kAllTracks = KORVA_OPEN_ALL_TRACKS;

struct Animation {
    Korva* k = nullptr;   // null: the slot is free
    std::string baseName; // without directory and extension, 8 characters at most
    // The last frame was shown and the move to the next one is still due.
    bool advancePending = false;
    enum class Target { Screen, Bitmap } target = Target::Screen;
    bool placed = false;               // the screen target has a place (ANIMATIONTOSCREEN)
    uint32_t screenX = 0, screenY = 0; // screen-buffer coordinates
    BitmapRef bitmap;                  // the bitmap target
    // The buffer the decoder writes into now, so that a screen closed or a bitmap freed
    // since is noticed before anything is decoded into it.
    const uint8_t* outputPixels = nullptr;
    uint32_t outputPitch = 0, outputHeight = 0, outputFormat = 0;
};

Animation* AnimationAt(int slot);
// Program start and end: every slot closed, the track selection back to all tracks.
void AnimationCloseAll();
void AnimationClose(int slot);

// The decoder's open flags for the script's flags 1 (never skip) and 2 (load whole) and the
// track selection.
uint32_t OpenFlags(int32_t scriptFlags);
uint32_t& TrackSelection();
// The name with ".krv" when it has none, opened as the script's file names are found; null
// when it cannot be opened.
Korva* OpenVideo(std::string& name, uint32_t flags, uint32_t extraBuffer);
// The first free slot with the video opened in it (the name gets its extension), or -1.
int AnimationOpen(std::string& name, int32_t scriptFlags);
// The file name without directory and extension, cut to 8 characters.
std::string BaseName(std::string_view name);

// Where an animation of width x height goes for a requested x, y: -1 centres on the screen,
// otherwise x is rounded down to a multiple of 4.
uint32_t PlaceX(int64_t x, uint32_t width);
uint32_t PlaceY(int64_t y, uint32_t height);

// Points the decoder at the target again when the buffer it wrote into has gone or moved:
// a closed window or a freed bitmap is never written into.
void EnsureOutput(Animation& a);
// Decoder output at a buffer, remembered for EnsureOutput; a null buffer releases it.
bool SetAnimationOutput(Animation& a, uint8_t* pixels, uint32_t pitch, uint32_t height,
                        uint32_t format, uint32_t x, uint32_t y);
// After something else used the record's output: EnsureOutput sets it again.
void ForgetOutput(Animation& a);

// The current frame to its target (with its palette when `palette`), then the move on.
void AnimationAdvance(Animation& a, bool palette);
// Waits while the next frame is not due, keeping sound and the window alive.
void WaitForFrame(Korva* k);
// On a sound card a frame is released before its sound is heard: waits (bounded) until it
// is, before the frame is shown.
void WaitUntilHeard(Korva* k);
// Waits (bounded) until the sound already decoded has been heard, before a close cuts it.
void LetSoundEnd(Korva* k);
// A video's palette to the screen when it differs from the screen palette.
void ShowPaletteOnScreen(const uint8_t* palette);

} // namespace korva::script
