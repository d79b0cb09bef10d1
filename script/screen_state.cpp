/*
 * Keeps one process-wide screen state and connects it to the display. Size queries, rectangle
 * presents and palette hand-overs go through ScreenBuffer, which is null while no script window is
 * open, so they fall back to defaults or do nothing. Palette writes pass through ApplyPalette,
 * which skips locked entries. The fades build intermediate palettes and apply them step by step on
 * a timer.
 */
#include "screen_state.h"

#include <algorithm>

#include "interpreter.h"

namespace korva::script {

ScreenState& Screen() {
    static ScreenState state;
    return state;
}

void ResetScreen() {
    // Assigning a fresh value returns every field, including the palette and the locks, to the
    // struct's defaults.
    Screen() = ScreenState{};
}

KorvaDisplayBuffer* ScreenBuffer() {
    return KorvaDisplayWindow() ? KorvaDisplayCurrent() : nullptr;
}

bool ScriptWindowOpen() {
    return ScreenBuffer() != nullptr;
}

uint32_t ScreenWidth() {
    const KorvaDisplayBuffer* b = ScreenBuffer();
    if (!b) return 80;
    return b->FullScreen ? 320 : b->DisplayWidth;
}

uint32_t ScreenHeight() {
    const KorvaDisplayBuffer* b = ScreenBuffer();
    if (!b) return 25;
    if (b->FullScreen) return b->Mode == KORVA_MODE_FULL_320X240 ? 240 : 200;
    return b->DisplayHeight;
}

void PresentRect(int64_t x, int64_t y, int64_t width, int64_t height) {
    KorvaDisplayBuffer* b = ScreenBuffer();
    if (!b) return;
    // Clips the rectangle to the buffer: x = -10 with width 30 on a 320-wide buffer gives left 0
    // and right 20, so 20 columns are blitted.
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(x + width, b->Width);
    const int64_t bottom = std::min<int64_t>(y + height, b->Height);
    if (right <= left || bottom <= top) return;
    KorvaDisplayBlit(b, nullptr, 0, 0, uint32_t(left), uint32_t(top), uint32_t(right - left),
                     uint32_t(bottom - top));
}

void GivePaletteToDisplay() {
    KorvaDisplayBuffer* b = ScreenBuffer();
    if (!b) return;
    KorvaDisplaySetPalette(b, Screen().palette.data(), 0);
    KorvaDisplayRealizePalette(b);
    // Without a palette on the screen the new colours show only when drawn again.
    if (b->ScreenColors != 256) KorvaDisplayBlit(b, nullptr, 0, 0, 0, 0, b->Width, b->Height);
}

void ApplyPalette(const Palette& source) {
    ScreenState& screen = Screen();
    for (size_t i = 0; i < 256; ++i) {
        if (screen.locked[i]) continue;
        std::copy_n(source.begin() + 3 * i, 3, screen.palette.begin() + 3 * i);
    }
    GivePaletteToDisplay();
}

int DarkestEntry(const Palette& p) {
    int best = 0;
    uint32_t bestKey = UINT32_MAX;
    for (int i = 0; i < 256; ++i) {
        const uint8_t r = p[size_t(3 * i)], g = p[size_t(3 * i + 1)], b = p[size_t(3 * i + 2)];
        // The largest component dominates the key and the sum breaks ties. Pure black scores 0,
        // which no entry can beat, so the loop stops there.
        const uint32_t key = uint32_t(std::max({r, g, b})) * 65536 + r + g + b;
        if (key < bestKey) {
            bestKey = key;
            best = i;
        }
        if (key == 0) break;
    }
    return best;
}

int BrightestEntry(const Palette& p) {
    int best = 0;
    uint32_t bestKey = 0;
    for (int i = 0; i < 256; ++i) {
        const uint8_t r = p[size_t(3 * i)], g = p[size_t(3 * i + 1)], b = p[size_t(3 * i + 2)];
        const uint32_t key = uint32_t(std::min({r, g, b})) * 65536 + r + g + b;
        if (key >= bestKey) {
            bestKey = key;
            best = i;
        }
    }
    return best;
}

namespace {

constexpr int kFadeSteps = 16;

void WaitForStep(uint32_t start, int step) {
    // Each step waits until start plus step times the step time rather than for a fixed pause, so
    // time spent applying a step does not lengthen the whole fade.
    WaitUntil(start + uint32_t(step) * Screen().fadeStepMs);
}

} // namespace

void FadeOut() {
    const uint32_t start = SystemTimer();
    Palette working = Screen().palette;
    for (int step = 1; step <= kFadeSteps; ++step) {
        // Each step takes 4 off every component, floored at 0, so after 16 steps any component up
        // to 64 is black.
        for (uint8_t& c : working) c = uint8_t(c > 4 ? c - 4 : 0);
        ApplyPalette(working);
        WaitForStep(start, step);
    }
    ++Screen().paletteChanges;
}

void FadeIn(const Palette& target) {
    const uint32_t start = SystemTimer();
    Palette working;
    int step = 1;
    // d runs 63, 59, ... 3, which is sixteen steps, each one showing the target darkened by d. The
    // final ApplyPalette then shows the target exactly.
    for (int d = 63; d > 0; d -= 4, ++step) {
        for (size_t i = 0; i < working.size(); ++i)
            working[i] = uint8_t(target[i] > d ? target[i] - d : 0);
        ApplyPalette(working);
        WaitForStep(start, step);
    }
    ApplyPalette(target);
    ++Screen().paletteChanges;
}

Palette StartPalette() {
    Palette p{};
    for (int i = 0; i < 64; ++i) {
        const auto v = uint8_t(i);
        // Entries 0-63 are grey, 64-127 red, 128-191 green and 192-255 blue, each ramping from 0
        // to 63.
        const size_t grey = size_t(3 * i), red = size_t(3 * (64 + i));
        const size_t green = size_t(3 * (128 + i)), blue = size_t(3 * (192 + i));
        p[grey] = p[grey + 1] = p[grey + 2] = v;
        p[red] = v;
        p[green + 1] = v;
        p[blue + 2] = v;
    }
    return p;
}

} // namespace korva::script
