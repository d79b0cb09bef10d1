// The text state the screen commands reset and move: the text colours and the text cursor
// (screen-buffer coordinates). Printing itself belongs to the text commands.
#pragma once

#include <cstdint>

namespace korva::script {

struct TextState {
    // Kept whole: the colour rules compare them with the transparent colour (a byte) as
    // they were given; pixels take their low byte.
    int32_t colour = 7;
    int32_t backColour = 0;
    uint8_t transparentColour = 128;
    int32_t cursorX = 0, cursorY = 0;
};

TextState& Text();
// The three colours back to 7, 0 and 128.
void TextReset();
void TextCursorMove(int32_t x, int32_t y);

} // namespace korva::script
