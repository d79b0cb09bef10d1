// The headless window system: an in-memory desktop of a chosen depth with one window on
// it, and the hands of a user that tests and batch runs script: keys, clicks, mouse moves,
// focus changes, window drags and message-box answers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/input_script.h"
#include "platform/window_driver.h"

namespace korva::platform {

struct HeadlessScreenOptions {
    PixelFormat format = PixelFormat::Xrgb8888;
    uint32_t width = 1024, height = 768;
    uint32_t taskBarHeight = 32;   // the work area leaves this much at the bottom
    uint32_t reservedColours = 20; // 8-bit screens
    bool noStatic = false;         // 8-bit: only black and white reserved
    bool lockable = true;          // the screen surface can be locked for direct writes
    bool closeWhenIdle = true;     // waiting with no scripted input left closes the window
};

std::unique_ptr<WindowDriver> OpenHeadlessWindowDriver(const HeadlessScreenOptions& options);

namespace headless {

// Makes the window system headless with these options from now on; a window that was
// open is gone, so the display should be closed first.
void Use(const HeadlessScreenOptions& options = {});
bool Running();

// A key pressed with the modifiers held; `typed` is the character it types (0: none).
void KeyDown(Key key, uint8_t modifiers = 0, uint8_t typed = 0);
// Characters typed, one Char event each.
void Type(const std::string& text, uint8_t modifiers = 0);
void CloseBox();
// A button pressed and released at x, y of the client area.
void Click(MouseButton button, int32_t x, int32_t y);
void MoveMouse(int32_t x, int32_t y); // client coordinates
// The window (or the full-screen presenter) gains or loses the keyboard to another program.
void Focus(bool focused);
void Minimise(bool minimised);
// The user drags the window so that its client area starts at x, y of the screen.
void Drag(int32_t x, int32_t y);
// Another program sets entries of an 8-bit screen's system palette.
void OtherProgramPalette(uint32_t first, const std::vector<Rgb>& colours);

// Input spaced in time: `action` (any of the user's hands above) runs once the clock has
// moved `ms` on from now, when the program next looks for input; or right after the window
// has shown `n` more pictures (at least one). Timed input still to come keeps an idle window
// from closing; actions that wait for pictures do not.
void After(uint32_t ms, std::function<void()> action);
void AfterPresents(uint32_t n, std::function<void()> action);
// Pictures the window (or the full-screen presenter) has shown so far.
uint32_t Presents();

// An input file's steps, from now on: the steps up to the first "at" or "frame" happen when
// the program first looks for input (or shows a box); each "at" (milliseconds from now) or
// "frame" (pictures shown since the window system started) holds back the steps after it
// until it has come. A "frame" still to come keeps the window from closing while the
// program may still show pictures.
void Replay(std::vector<InputStep> steps);

// The answer the next message box gets; without one a box takes its first button.
void AnswerNextBox(Answer answer);
struct ShownBox {
    std::string title, text;
    Buttons buttons;
    BoxIcon icon;
};
// The last kBoxesKept boxes shown, oldest first; how many were shown in all; and forgetting
// them (the count stays).
constexpr size_t kBoxesKept = 32;
const std::vector<ShownBox>& BoxesShown();
uint64_t BoxesShownCount();
void ForgetBoxes();

int32_t CursorCount();
size_t EventsWaiting();

// The whole desktop as it shows now.
Image CaptureDesktop();
// Whether the screen surface can be locked from now on, and how many locks were asked for.
void SetSurfaceLockable(bool lockable);
uint32_t SurfaceLocks();

} // namespace headless
} // namespace korva::platform
