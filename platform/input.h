// What the user does to the window: keys, characters, the mouse, the close box, focus and
// window changes, and the mouse cursor.
#pragma once

#include <cstdint>

namespace korva::platform {

enum class Key : uint8_t {
    Other,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    PageUp,
    PageDown,
    End,
    Home,
    Left,
    Up,
    Right,
    Down,
    Insert,
    Delete,
    Escape,
    Enter,
    Tab,
    Backspace,
    Space
};

enum Modifier : uint8_t { kShift = 1, kCtrl = 2, kAlt = 4 };

enum class MouseButton : uint8_t { Left, Right, Middle };

enum class EventKind : uint8_t {
    KeyDown,     // key, modifiers
    Char,        // character (a Latin-1 byte) typed, modifiers held
    MouseUp,     // button, x, y in client coordinates
    MouseMove,   // x, y in client coordinates
    Close,       // the close box, or the system asking the program to end
    FocusGained, // the window (or the full-screen presenter) got the keyboard
    FocusLost,
    Minimised,
    Restored,
    Exposed,       // what the window shows must be drawn again
    Moved,         // the user moved the window: x, y of the client area on the screen
    PaletteChanged // another program changed the system palette of an 8-bit screen
};

struct Event {
    EventKind kind = EventKind::KeyDown;
    Key key = Key::Other;
    uint8_t modifiers = 0;
    uint8_t character = 0;
    MouseButton button = MouseButton::Left;
    int32_t x = 0, y = 0;
};

// Takes the next event; false when none is waiting.
bool PollEvent(Event& event);
// Waits up to `ms` for an event to arrive. Headless, where nobody types, time passes and
// once the scripted input has run out the window is closed (a Close event), so that a
// program waiting for the user ends instead of hanging.
void WaitEvents(uint32_t ms);
// Gives the processor back until an event arrives or `ms` have passed, for a program whose
// own work (the next frame, the sound service) is due then. Headless the window is never
// closed for it, and the virtual clock moves one millisecond, as pacing loops have always
// moved it, so that virtual runs keep their timings.
void Idle(uint32_t ms);

struct Point {
    int32_t x = 0, y = 0;
};
Point CursorPosition(); // on the screen
// Moves the cursor to a point of the screen.
void MoveCursor(Point at);
Point CursorSize();
// Counts like the system's display counter: the cursor shows while the count is not
// negative. Returns the count after the call.
int32_t ShowCursor(bool show);

} // namespace korva::platform
