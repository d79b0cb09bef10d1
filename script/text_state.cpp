/*
 * Holds the single shared text state; TextReset restores only the colours and leaves the cursor
 * where it is.
 */
#include "text_state.h"

namespace korva::script {

TextState& Text() {
    static TextState state;
    return state;
}

void TextReset() {
    TextState& text = Text();
    text.colour = 7;
    text.backColour = 0;
    text.transparentColour = 128;
}

void TextCursorMove(int32_t x, int32_t y) {
    Text().cursorX = x;
    Text().cursorY = y;
}

} // namespace korva::script
