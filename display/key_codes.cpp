/*
 * Maps platform key presses and typed characters to the one-byte codes of the key queue. A result
 * of -1 means the key or character queues nothing.
 */
#include "display/key_codes.h"

#include "display/korva_display.h"

namespace korva::display {

using platform::Key;

int KeyDownCode(Key key, uint8_t modifiers) {
    if (key >= Key::F1 && key <= Key::F10) {
        // This relies on F1 to F10 being consecutive in Key, so n runs from 0 for F1 to 9 for F10.
        const int n = int(key) - int(Key::F1);
        // Alt is tested before Shift, and Shift before Ctrl, so Alt+Shift+F3 gives
        // KORVA_KEY_ALT_F1 + 2, which is 0xF0.
        if (modifiers & platform::kAlt) return KORVA_KEY_ALT_F1 + n;
        if (modifiers & platform::kShift) return KORVA_KEY_SHIFT_F1 + n;
        if (modifiers & platform::kCtrl) return KORVA_KEY_CTRL_F1 + n;
        return KORVA_KEY_F1 + n;
    }
    // With Alt held only the function keys have codes.
    if (modifiers & platform::kAlt) return -1;
    switch (key) {
    case Key::PageUp:
        return KORVA_KEY_PAGE_UP;
    case Key::PageDown:
        return KORVA_KEY_PAGE_DOWN;
    case Key::End:
        return KORVA_KEY_END;
    case Key::Home:
        return KORVA_KEY_HOME;
    case Key::Left:
        return KORVA_KEY_LEFT;
    case Key::Up:
        return KORVA_KEY_UP;
    case Key::Right:
        return KORVA_KEY_RIGHT;
    case Key::Down:
        return KORVA_KEY_DOWN;
    case Key::Insert:
        return KORVA_KEY_INSERT;
    case Key::Delete:
        return KORVA_KEY_DELETE;
    default:
        return -1;
    }
}

int CharCode(uint8_t character, uint8_t modifiers) {
    // Characters typed with Alt are system keys, which type nothing.
    if (modifiers & platform::kAlt) return -1;
    // Only a tab with Shift gets its own code. A plain tab passes through as 9, like any other
    // character.
    if (character == '\t' && (modifiers & platform::kShift)) return KORVA_KEY_SHIFT_TAB;
    return character;
}

} // namespace korva::display
