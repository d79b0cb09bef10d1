// Text commands: each takes its result variable first and stores its result with VarSet,
// an empty result deleting the variable.
#include <algorithm>
#include <string>

#include "handlers.h"
#include "interpreter.h"

namespace korva::script {

namespace {

// Widths and counts from scripts are clamped to what a value can hold, so an absurd number
// neither allocates wildly nor yields a value the parameter buffers would cut.
size_t ClampLength(int32_t n) {
    if (n <= 0) return 0;
    return std::min(static_cast<size_t>(n), kValueMax);
}

void Pad(char fill, bool left) {
    const std::string var = NeedVariable();
    const size_t width = ClampLength(NeedNumber());
    std::string text = NeedParameter();
    if (text.size() < width) {
        if (left)
            text.insert(0, width - text.size(), fill);
        else
            text.append(width - text.size(), fill);
    }
    VarSet(var, text);
}

void MapCase(char from, char to) {
    const std::string var = NeedVariable();
    std::string text = NeedParameter();
    for (char& c : text)
        if (c >= from && c <= from + 25) c = static_cast<char>(c - from + to);
    VarSet(var, text);
}

} // namespace

void Cmd_STRADDBACKSLASH() {
    const std::string var = NeedVariable();
    std::string text = NeedParameter();
    TrimBlanks(text);
    // A text already at the longest value keeps its length rather than losing a character
    // to the separator.
    if (!text.empty() && text.back() != '\\' && text.back() != ':' && text.size() < kValueMax)
        text += '\\';
    VarSet(var, text);
}

void Cmd_STRFIND() {
    const std::string var = NeedVariable();
    const bool ignoreCase = NeedNumber() != 0;
    std::string needle = NeedParameter();
    std::string haystack = NeedParameter();
    if (ignoreCase) {
        ToUpper(needle);
        ToUpper(haystack);
    }
    const size_t at = haystack.find(needle);
    VarSetInt(var, at == std::string::npos ? 0 : static_cast<int32_t>(at + 1));
}

void Cmd_STRFIRST() {
    const std::string first = NeedVariable();
    const std::string rest = NeedVariable();
    const std::string delimiters = NeedParameter();
    const std::string value = VarGet(rest);
    const size_t at = value.find_first_of(delimiters);
    // The rest is stored before the first part, so naming one variable twice leaves it
    // holding the first part.
    if (at == std::string::npos) {
        VarSet(rest, "");
        VarSet(first, value);
    } else {
        VarSet(rest, value.substr(at + 1));
        VarSet(first, value.substr(0, at));
    }
}

void Cmd_STRISLABEL() {
    const std::string var = NeedVariable();
    std::string name = NeedParameter();
    VarSetInt(var, FindLabel(name) >= 0 ? 1 : 0);
}

void Cmd_STRISNUMERIC() {
    const std::string var = NeedVariable();
    const std::string text = NeedParameter();
    VarSetInt(var, IsNumeric(text) ? 1 : 0);
}

void Cmd_STRLCASE() {
    MapCase('A', 'a');
}

void Cmd_STRUCASE() {
    MapCase('a', 'A');
}

void Cmd_STRLENGTH() {
    const std::string var = NeedVariable();
    const std::string text = NeedParameter();
    VarSetInt(var, static_cast<int32_t>(text.size()));
}

void Cmd_STRLPAD() {
    Pad(' ', true);
}

void Cmd_STRLPADZERO() {
    Pad('0', true);
}

void Cmd_STRRPAD() {
    Pad(' ', false);
}

void Cmd_STRPIECE() {
    const std::string var = NeedVariable();
    const int32_t start = NeedNumber();
    const int32_t length = NeedNumber();
    const std::string text = NeedParameter();
    // Positions count from 1; 0 and below mean the first character. A negative length
    // asks for no characters.
    const size_t from = start <= 1 ? 0 : static_cast<size_t>(start) - 1;
    const size_t count = ClampLength(length);
    VarSet(var, from < text.size() ? text.substr(from, count) : std::string());
}

void Cmd_STRREPEAT() {
    const std::string var = NeedVariable();
    const std::string what = NeedNonEmpty();
    const size_t count = ClampLength(NeedNumber());
    const char c = IsNumeric(what) ? static_cast<char>(ToNumber(what) & 0xFF) : what[0];
    // Code 0 ends a text, so any number of copies of it is the empty text.
    VarSet(var, c == '\0' ? std::string() : std::string(count, c));
}

void Cmd_STRTRIM() {
    const std::string var = NeedVariable();
    std::string text = NeedParameter();
    TrimBlanks(text);
    VarSet(var, text);
}

} // namespace korva::script
