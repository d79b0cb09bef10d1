/*
 * Turns input files into InputStep values and back, and steps into window events. ParseInputScript
 * cuts the text into lines, skips blank and comment lines, and gives each remaining line to
 * ParseLine, which chooses by the first word, ignoring case. The kKeyNames table is shared by
 * parsing, formatting and CharacterOfKey. Typed works out the character a key press delivers, so
 * that replayed Char events match what a window would send. LoadInputScript reads a whole file and
 * passes its text to ParseInputScript.
 */
#include "platform/input_script.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace korva::platform {
namespace {

struct KeyName {
    std::string_view name;
    Key key;
    uint8_t types; // the character the key types without Alt
};
// types holds the control code a key sends (Escape 27, Enter 13, Tab 9, Backspace 8), or 0 for
// keys that type nothing; names and keys each appear once.
constexpr std::array<KeyName, 27> kKeyNames{{
    {"ESCAPE", Key::Escape, 27},
    {"ENTER", Key::Enter, 13},
    {"SPACE", Key::Space, ' '},
    {"TAB", Key::Tab, 9},
    {"BACKSPACE", Key::Backspace, 8},
    {"DELETE", Key::Delete, 0},
    {"INSERT", Key::Insert, 0},
    {"HOME", Key::Home, 0},
    {"END", Key::End, 0},
    {"PAGEUP", Key::PageUp, 0},
    {"PAGEDOWN", Key::PageDown, 0},
    {"LEFT", Key::Left, 0},
    {"RIGHT", Key::Right, 0},
    {"UP", Key::Up, 0},
    {"DOWN", Key::Down, 0},
    {"F1", Key::F1, 0},
    {"F2", Key::F2, 0},
    {"F3", Key::F3, 0},
    {"F4", Key::F4, 0},
    {"F5", Key::F5, 0},
    {"F6", Key::F6, 0},
    {"F7", Key::F7, 0},
    {"F8", Key::F8, 0},
    {"F9", Key::F9, 0},
    {"F10", Key::F10, 0},
    {"F11", Key::F11, 0},
    {"F12", Key::F12, 0},
}};

// The six characters std::isspace takes in the C locale, tested without depending on the locale or
// on the sign of char.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Only ASCII letters change; Latin-1 bytes above 127 keep their case.
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Case-insensitive only for ASCII, so "PageUp" matches "PAGEUP".
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

// Words of a line, and where each starts (for "type", which takes the rest of the line).
struct Words {
    std::vector<std::string_view> list;
    std::vector<size_t> at;
};
// "key a shift" gives the words key, a, shift starting at 0, 4 and 6; runs of whitespace give no
// empty words.
Words Split(std::string_view line) {
    Words w;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSpace(line[i])) ++i;
        if (i >= line.size()) break;
        const size_t start = i;
        while (i < line.size() && !IsSpace(line[i])) ++i;
        w.list.push_back(line.substr(start, i - start));
        w.at.push_back(start);
    }
    return w;
}

// The whole word must be the number, so "12x" fails, as do "+5" and any value outside low to high;
// a leading '-' is accepted.
bool Number(std::string_view word, int64_t low, int64_t high, int64_t& value) {
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return ec == std::errc{} && end == word.data() + word.size() && value >= low && value <= high;
}

// What a key types with these modifiers, as a window delivers it.
uint8_t Typed(const KeyName* named, char single, uint8_t modifiers) {
    // Named keys ignore Shift and Ctrl. For one character, Ctrl with a letter gives 1 to 26 ('c'
    // gives 3), Ctrl with anything else gives 0, and Shift upper-cases only letters, so "1 shift"
    // still types '1'.
    if (modifiers & kAlt) return 0; // Alt makes system keys, which type nothing
    if (named) return named->types;
    const char upper = Upper(single);
    if ((modifiers & kCtrl) && upper >= 'A' && upper <= 'Z') return uint8_t(upper - 'A' + 1);
    if (modifiers & kCtrl) return 0;
    return uint8_t((modifiers & kShift) ? upper : single);
}

// Parses one line that is not blank or a comment; returns what was expected, or empty.
std::string_view ParseLine(std::string_view line, InputStep& step) {
    const Words w = Split(line);
    // After the command's own words, a word starting with '#' starts a comment.
    size_t count = w.list.size();
    // The caller skips blank lines, so there is always a first word.
    const std::string_view verb = w.list[0];
    using K = InputStep::Kind;
    // Cuts count at the first word from `first` on that starts with '#'.
    auto argsUpTo = [&](size_t first) {
        for (size_t i = first; i < count; ++i)
            if (w.list[i][0] == '#') count = i;
    };
    int64_t a = 0, b = 0;
    // The text runs from the second word to the end of the line, with trailing whitespace (a '\r'
    // too) trimmed, so inner spaces and '#' stay: "type  hi # x " gives "hi # x".
    if (SameName(verb, "type")) {
        step.kind = K::Type;
        if (count < 2) return "text after \"type\"";
        size_t end = line.size();
        while (end > w.at[1] && IsSpace(line[end - 1])) --end;
        step.text.assign(line.substr(w.at[1], end - w.at[1]));
        return {};
    }
    if (SameName(verb, "key")) {
        step.kind = K::Key;
        // Comments start only after the name, so "key #" names the '#' character.
        argsUpTo(2);
        if (count < 2) return "a key name after \"key\"";
        const std::string_view name = w.list[1];
        const KeyName* named = nullptr;
        for (const KeyName& k : kKeyNames)
            if (SameName(name, k.name)) named = &k;
        // Any single character not in the table is taken as itself, such as "a" or "/"; "F1"
        // matches a name before this test.
        if (!named && name.size() != 1)
            return "a key name (ESCAPE, ENTER, SPACE, TAB, BACKSPACE, DELETE, INSERT, HOME, "
                   "END, PAGEUP, PAGEDOWN, LEFT, RIGHT, UP, DOWN, F1 to F12 or one character)";
        for (size_t i = 2; i < count; ++i) {
            if (SameName(w.list[i], "shift"))
                step.modifiers |= kShift;
            else if (SameName(w.list[i], "ctrl"))
                step.modifiers |= kCtrl;
            else if (SameName(w.list[i], "alt"))
                step.modifiers |= kAlt;
            else
                return "a modifier (shift, ctrl or alt)";
        }
        // A single character becomes Key::Other, and the character it types is computed now, so
        // replay sends the same Char a window would.
        step.key = named ? named->key : Key::Other;
        step.character = Typed(named, name[0], step.modifiers);
        return {};
    }
    argsUpTo(1);
    if (SameName(verb, "at") || SameName(verb, "frame")) {
        const bool at = SameName(verb, "at");
        step.kind = at ? K::At : K::Frame;
        // The clock and the picture count wrap, and are compared by their distance from
        // now: a larger value would count as already passed.
        if (count != 2 || !Number(w.list[1], 0, INT32_MAX, a))
            return at ? "\"at\" and milliseconds from 0 to 2147483647"
                      : "\"frame\" and a picture count from 0 to 2147483647";
        step.number = uint32_t(a);
        return {};
    }
    if (SameName(verb, "move") || SameName(verb, "click")) {
        const bool click = SameName(verb, "click");
        step.kind = click ? K::Click : K::Move;
        // A click may take a fourth word for the button; a move may not.
        const size_t most = click ? 4 : 3;
        if (count < 3 || count > most || !Number(w.list[1], INT32_MIN, INT32_MAX, a) ||
            !Number(w.list[2], INT32_MIN, INT32_MAX, b))
            return click ? "\"click\" X Y and maybe left, right or middle" : "\"move\" X Y";
        step.x = int32_t(a);
        step.y = int32_t(b);
        // With no button word the step keeps the default, Left.
        if (count == 4) {
            if (SameName(w.list[3], "right"))
                step.button = MouseButton::Right;
            else if (SameName(w.list[3], "middle"))
                step.button = MouseButton::Middle;
            else if (!SameName(w.list[3], "left"))
                return "left, right or middle after \"click\" X Y";
        }
        return {};
    }
    if (SameName(verb, "focus")) {
        step.kind = K::Focus;
        if (count != 2 || !(SameName(w.list[1], "on") || SameName(w.list[1], "off")))
            return "\"focus on\" or \"focus off\"";
        step.on = SameName(w.list[1], "on");
        return {};
    }
    if (SameName(verb, "close")) {
        step.kind = K::Close;
        return count == 1 ? std::string_view{} : "nothing after \"close\"";
    }
    if (SameName(verb, "answer")) {
        step.kind = K::Answer;
        // Three is the most buttons any ButtonOrder list has.
        if (count != 2 || !Number(w.list[1], 1, 3, a)) return "\"answer\" and a button from 1 to 3";
        step.number = uint32_t(a);
        return {};
    }
    return "at, frame, key, type, move, click, focus, close or answer";
}

} // namespace

bool ParseInputScript(std::string_view text, std::string_view name, std::vector<InputStep>& steps,
                      std::string& error) {
    // On an error the steps parsed before the bad line are left in `steps`.
    steps.clear();
    // Editors on some systems start a UTF-8 file with a byte order mark.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    size_t lineNumber = 0;
    while (!text.empty()) {
        // find gives npos for a last line with no line end; min turns it into the text's size.
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        // Counted for every line, skipped ones too, so the error names the line as an editor
        // numbers it.
        ++lineNumber;
        size_t first = 0;
        while (first < line.size() && IsSpace(line[first])) ++first;
        // Only a '#' as the first non-space character makes the whole line a comment; later ones
        // are handled by ParseLine.
        if (first == line.size() || line[first] == '#') continue;
        InputStep step;
        const std::string_view expected = ParseLine(line, step);
        if (!expected.empty()) {
            error = std::string(name) + ":" + std::to_string(lineNumber) + ": expected " +
                    std::string(expected);
            return false;
        }
        steps.push_back(std::move(step));
    }
    return true;
}

bool LoadInputScript(const std::string& path, std::vector<InputStep>& steps, std::string& error) {
    // A folder opens as a stream that reads as empty: it would pass for a file of no events.
    std::error_code ec;
    // The error_code overload reports failure instead of throwing; if the test fails the open
    // below reports the path.
    if (std::filesystem::is_directory(path, ec)) {
        error = path + ": is a folder, not an input file";
        return false;
    }
    // Binary keeps the bytes as they are; a '\r' before each '\n' is whitespace to the parser.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseInputScript(text.str(), path, steps, error);
}

uint8_t CharacterOfKey(Key key, uint8_t modifiers) {
    for (const KeyName& k : kKeyNames)
        if (k.key == key) return Typed(&k, 0, modifiers);
    return 0;
}

std::string FormatInputStep(const InputStep& step) {
    using K = InputStep::Kind;
    switch (step.kind) {
    case K::At:
        return "at " + std::to_string(step.number);
    case K::Frame:
        return "frame " + std::to_string(step.number);
    case K::Type:
        return "type " + step.text;
    case K::Key: {
        std::string line = "key ";
        const KeyName* named = nullptr;
        for (const KeyName& k : kKeyNames)
            if (k.key == step.key) named = &k;
        // Named keys are written by name; Ctrl letters 1 to 26 are written as the lowercase
        // letter, and the ctrl modifier written below makes Typed give the same code back.
        if (named) {
            line += named->name;
        } else if (step.character >= 1 && step.character <= 26) {
            line += char('a' + step.character - 1); // Ctrl and a letter
        } else {
            line += char(step.character);
        }
        // Modifiers are written in a fixed order; the parser takes them in any order.
        if (step.modifiers & kShift) line += " shift";
        if (step.modifiers & kCtrl) line += " ctrl";
        if (step.modifiers & kAlt) line += " alt";
        return line;
    }
    case K::Move:
        return "move " + std::to_string(step.x) + " " + std::to_string(step.y);
    case K::Click: {
        std::string line = "click " + std::to_string(step.x) + " " + std::to_string(step.y);
        // Left is written with no word, as the parser's default.
        if (step.button == MouseButton::Right) line += " right";
        if (step.button == MouseButton::Middle) line += " middle";
        return line;
    }
    case K::Focus:
        return step.on ? "focus on" : "focus off";
    case K::Close:
        return "close";
    case K::Answer:
        return "answer " + std::to_string(step.number);
    }
    // Reached only for a kind outside the enumeration.
    return {};
}

std::vector<Event> EventsOf(const InputStep& step) {
    using K = InputStep::Kind;
    std::vector<Event> events;
    switch (step.kind) {
    case K::Key:
        events.push_back(
            {.kind = EventKind::KeyDown, .key = step.key, .modifiers = step.modifiers});
        // A key that types nothing, such as F5 or any key with Alt, gives only its KeyDown.
        if (step.character)
            events.push_back({.kind = EventKind::Char,
                              .modifiers = step.modifiers,
                              .character = step.character});
        break;
    case K::Type:
        // Typed text gives a Char for each byte, with no KeyDown and no modifiers.
        for (char c : step.text)
            events.push_back({.kind = EventKind::Char, .character = uint8_t(c)});
        break;
    case K::Move:
        events.push_back({.kind = EventKind::MouseMove, .x = step.x, .y = step.y});
        break;
    case K::Click:
        events.push_back(
            {.kind = EventKind::MouseUp, .button = step.button, .x = step.x, .y = step.y});
        break;
    case K::Focus:
        events.push_back({.kind = step.on ? EventKind::FocusGained : EventKind::FocusLost});
        break;
    case K::Close:
        events.push_back({.kind = EventKind::Close});
        break;
    // At, Frame and Answer give no events; they steer when and how steps are replayed.
    default:
        break;
    }
    return events;
}

// A button's place in the list, from 1, is the number an "answer" line gives, so "answer 2" on a
// YesNoCancel box is No.
std::vector<Answer> ButtonOrder(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok:
        return {Answer::Ok};
    case Buttons::OkCancel:
        return {Answer::Ok, Answer::Cancel};
    case Buttons::YesNo:
        return {Answer::Yes, Answer::No};
    case Buttons::YesNoCancel:
        return {Answer::Yes, Answer::No, Answer::Cancel};
    case Buttons::RetryCancel:
        return {Answer::Retry, Answer::Cancel};
    case Buttons::AbortRetryIgnore:
        return {Answer::Abort, Answer::Retry, Answer::Ignore};
    }
    // Reached only for a Buttons value outside the enumeration.
    return {Answer::Ok};
}

} // namespace korva::platform
