// The user's hands as a text file: what `--input` replays headless and `--record` writes
// from a real window. One event a line:
//   at MS | frame N | key NAME [shift] [ctrl] [alt] | type TEXT | move X Y |
//   click X Y [left|right|middle] | focus on|off | close | answer N
// Blank lines and lines starting with '#' are skipped; names are not case-sensitive.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs.h"
#include "platform/input.h"

namespace korva::platform {

struct InputStep {
    enum class Kind : uint8_t { At, Frame, Key, Type, Move, Click, Focus, Close, Answer };
    Kind kind = Kind::Close;
    uint32_t number = 0; // At: milliseconds from the start; Frame: pictures shown; Answer: button
    Key key = Key::Other;
    uint8_t modifiers = 0;
    uint8_t character = 0; // Key: what the key types (0: nothing)
    std::string text;      // Type
    int32_t x = 0, y = 0;
    MouseButton button = MouseButton::Left;
    bool on = false; // Focus
};

// Parses a whole file's text; on a bad line returns false with `error` as
// "NAME:LINE: expected ..." (`name` is how the file is called in the message).
bool ParseInputScript(std::string_view text, std::string_view name, std::vector<InputStep>& steps,
                      std::string& error);
// Reads and parses a file.
bool LoadInputScript(const std::string& path, std::vector<InputStep>& steps, std::string& error);

// The character a named key types with these modifiers (0: none), as a window delivers it.
uint8_t CharacterOfKey(Key key, uint8_t modifiers);

// One step as a line of the file (without the line end); ParseInputScript reads it back to
// the same step.
std::string FormatInputStep(const InputStep& step);

// The events a step stands for, in the order a window would deliver them (At, Frame and
// Answer stand for none).
std::vector<Event> EventsOf(const InputStep& step);

// The buttons of a box in the order the input file counts them (from 1).
std::vector<Answer> ButtonOrder(Buttons buttons);

} // namespace korva::platform
