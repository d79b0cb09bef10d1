// The text state the screen commands reset and move: the text colours and the text cursor
// (screen-buffer coordinates). Printing itself belongs to the text commands.
#pragma once

#include <cstdint>

namespace korva::script {

struct TextState {
    uint8_t colour = 7;
    uint8_t backColour = 0;
    uint8_t transparentColour = 128;
    int32_t cursorX = 0, cursorY = 0;
};

TextState& Text();
// The three colours back to 7, 0 and 128.
void TextReset();
void TextCursorMove(int32_t x, int32_t y);

} // namespace korva::script
