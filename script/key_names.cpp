#include "key_names.h"

#include "display/korva_display.h"

namespace korva::script {
namespace {

struct Named {
    uint8_t code;
    const char* name;
};

constexpr Named kNames[] = {
    {8, "BACKSPACE"},
    {127, "BACKSPACE"},
    {9, "TAB"},
    {10, "ENTER"},
    {13, "ENTER"},
    {27, "ESCAPE"},
    {32, "SPACE"},
    {KORVA_KEY_SHIFT_TAB, "BACKTAB"},
    {KORVA_KEY_PAGE_UP, "PAGEUP"},
    {KORVA_KEY_PAGE_DOWN, "PAGEDOWN"},
    {KORVA_KEY_END, "END"},
    {KORVA_KEY_HOME, "HOME"},
    {KORVA_KEY_LEFT, "LEFT"},
    {KORVA_KEY_UP, "UP"},
    {KORVA_KEY_RIGHT, "RIGHT"},
    {KORVA_KEY_DOWN, "DOWN"},
    {KORVA_KEY_INSERT, "INSERT"},
    {KORVA_KEY_DELETE, "DELETE"},
};

// The four rows of ten function keys: plain, with Shift, with Control, with Alt.
struct FunctionRow {
    uint8_t first;
    const char* prefix;
};

constexpr FunctionRow kFunctionRows[] = {
    {KORVA_KEY_F1, "F"},
    {KORVA_KEY_SHIFT_F1, "SHIFT F"},
    {KORVA_KEY_CTRL_F1, "CONTROL F"},
    {KORVA_KEY_ALT_F1, "ALT F"},
};

} // namespace

std::string KeyName(uint8_t code) {
    // The close box (the same code as Alt+F4) comes back as its one-character text, which is
    // how scripts tell that the user wants to leave.
    if (code == KORVA_KEY_CLOSE) return std::string(1, char(code));
    for (const Named& n : kNames)
        if (n.code == code) return n.name;
    for (const FunctionRow& row : kFunctionRows)
        if (code >= row.first && code < row.first + 10)
            return row.prefix + std::to_string(code - row.first + 1);
    return std::string(1, char(code));
}

} // namespace korva::script
