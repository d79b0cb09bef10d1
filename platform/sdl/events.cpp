/*
 * Turns SDL events for one window into the program's own events, appended to `out`. Events for
 * other windows are dropped, but SDL_QUIT, which has no window, always becomes Close. A key press
 * gives a KeyDown and, for Escape, Enter, Tab, Backspace and Ctrl+letter, a Char as well;
 * printable characters come only from text input, decoded from UTF-8 to Latin-1. Only button
 * releases and motion are passed on for the mouse, and window changes become focus, minimise,
 * restore and expose events.
 */
#include "platform/sdl/events.h"

namespace korva::platform {
namespace {

// Either side of Shift, Ctrl or Alt sets the same flag.
uint8_t ModifiersOf(uint16_t mod) {
    return uint8_t((mod & KMOD_SHIFT ? kShift : 0) | (mod & KMOD_CTRL ? kCtrl : 0) |
                   (mod & KMOD_ALT ? kAlt : 0));
}

Key KeyOf(SDL_Keycode code, uint16_t mod) {
    // F1–F12 are consecutive SDL codes, so F5 gives Key::F1 + 4.
    if (code >= SDLK_F1 && code <= SDLK_F12) return Key(uint8_t(Key::F1) + (code - SDLK_F1));
    switch (code) {
    case SDLK_PAGEUP:
        return Key::PageUp;
    case SDLK_PAGEDOWN:
        return Key::PageDown;
    case SDLK_END:
        return Key::End;
    case SDLK_HOME:
        return Key::Home;
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_UP:
        return Key::Up;
    case SDLK_RIGHT:
        return Key::Right;
    case SDLK_DOWN:
        return Key::Down;
    case SDLK_INSERT:
        return Key::Insert;
    case SDLK_DELETE:
        return Key::Delete;
    case SDLK_ESCAPE:
        return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Key::Enter;
    case SDLK_TAB:
        return Key::Tab;
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_SPACE:
        return Key::Space;
    default:
        break;
    }
    // Without Num Lock the keypad is a second set of navigation keys.
    if (mod & KMOD_NUM) return Key::Other;
    switch (code) {
    case SDLK_KP_9:
        return Key::PageUp;
    case SDLK_KP_3:
        return Key::PageDown;
    case SDLK_KP_1:
        return Key::End;
    case SDLK_KP_7:
        return Key::Home;
    case SDLK_KP_4:
        return Key::Left;
    case SDLK_KP_8:
        return Key::Up;
    case SDLK_KP_6:
        return Key::Right;
    case SDLK_KP_2:
        return Key::Down;
    case SDLK_KP_0:
        return Key::Insert;
    case SDLK_KP_PERIOD:
        return Key::Delete;
    default:
        return Key::Other;
    }
}

// Control characters are made here because SDL's text input does not deliver them.
uint8_t ControlCharacterOf(SDL_Keycode code, uint16_t mod) {
    if (mod & KMOD_ALT) return 0; // Alt turns characters into system keys, which type nothing
    switch (code) {
    case SDLK_ESCAPE:
        return 27;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 13;
    case SDLK_TAB:
        return 9;
    case SDLK_BACKSPACE:
        return 8;
    default:
        break;
    }
    // Letter key codes are lower case whatever Shift does, so Ctrl+C gives 3 and Ctrl+Z gives 26.
    if ((mod & KMOD_CTRL) && code >= SDLK_a && code <= SDLK_z) return uint8_t(code - SDLK_a + 1);
    return 0;
}

// UTF-8 text as Latin-1 bytes; characters beyond Latin-1 have no code and are left out.
void TextCharacters(const char* text, uint8_t modifiers, std::vector<Event>& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t c = *p++;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more) c &= 0x3F >> more;
        for (; more && (*p & 0xC0) == 0x80; --more) c = (c << 6) | (*p++ & 0x3F);
        // A sequence cut short is dropped, as are control characters, which KeyDown already
        // yields.
        if (more == 0 && c < 256 && c >= 32)
            out.push_back(
                {.kind = EventKind::Char, .modifiers = modifiers, .character = uint8_t(c)});
    }
}

} // namespace

void TranslateSdlEvent(const SDL_Event& e, uint32_t windowId, std::vector<Event>& out) {
    switch (e.type) {
    case SDL_QUIT:
        out.push_back({.kind = EventKind::Close});
        return;
    case SDL_KEYDOWN: {
        if (e.key.windowID != windowId) return;
        const uint16_t mod = e.key.keysym.mod;
        out.push_back({.kind = EventKind::KeyDown,
                       .key = KeyOf(e.key.keysym.sym, mod),
                       .modifiers = ModifiersOf(mod)});
        // The Char always follows its KeyDown.
        if (uint8_t c = ControlCharacterOf(e.key.keysym.sym, mod))
            out.push_back({.kind = EventKind::Char, .modifiers = ModifiersOf(mod), .character = c});
        return;
    }
    case SDL_TEXTINPUT: {
        if (e.text.windowID != windowId) return;
        // Left Alt makes system keys, which type nothing; right Alt is often AltGr, which
        // types the characters of the keys' third level.
        const uint16_t mod = SDL_GetModState();
        if (mod & KMOD_LALT) return;
        // Alt is cleared so characters typed with right Alt are not taken for Alt combinations.
        TextCharacters(e.text.text, uint8_t(ModifiersOf(mod) & ~kAlt), out);
        return;
    }
    case SDL_MOUSEBUTTONUP: {
        if (e.button.windowID != windowId) return;
        MouseButton button = MouseButton::Left;
        if (e.button.button == SDL_BUTTON_RIGHT)
            button = MouseButton::Right;
        else if (e.button.button == SDL_BUTTON_MIDDLE)
            button = MouseButton::Middle;
        else if (e.button.button != SDL_BUTTON_LEFT)
            return;
        out.push_back(
            {.kind = EventKind::MouseUp, .button = button, .x = e.button.x, .y = e.button.y});
        return;
    }
    case SDL_MOUSEMOTION:
        if (e.motion.windowID != windowId) return;
        out.push_back({.kind = EventKind::MouseMove, .x = e.motion.x, .y = e.motion.y});
        return;
    case SDL_WINDOWEVENT:
        if (e.window.windowID != windowId) return;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            out.push_back({.kind = EventKind::Close});
            return;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out.push_back({.kind = EventKind::FocusGained});
            return;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out.push_back({.kind = EventKind::FocusLost});
            return;
        case SDL_WINDOWEVENT_MINIMIZED:
            out.push_back({.kind = EventKind::Minimised});
            return;
        case SDL_WINDOWEVENT_RESTORED:
            out.push_back({.kind = EventKind::Restored});
            // A restored window is also repainted in full.
            out.push_back({.kind = EventKind::Exposed});
            return;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: // the user resized it: the picture is scaled anew
            out.push_back({.kind = EventKind::Exposed});
            return;
        default:
            return;
        }
    default:
        return;
    }
}

} // namespace korva::platform
