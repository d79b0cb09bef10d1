// Input files: what each line stands for, what a bad line is told, and the recorder's
// output read back as the same events.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "platform/input_recorder.h"
#include "platform/input_script.h"

namespace korva::platform {
namespace {

// One line per event covering kind, key, modifiers, character, button and position; any other
// Event field is left out of every comparison below.
std::string Describe(const Event& e) {
    char text[96];
    std::snprintf(text, sizeof text, "kind %d key %d mod %d char %d button %d at %d,%d",
                  int(e.kind), int(e.key), int(e.modifiers), int(e.character), int(e.button), e.x,
                  e.y);
    return text;
}

std::vector<std::string> Describe(const std::vector<Event>& events) {
    std::vector<std::string> out;
    for (const Event& e : events) out.push_back(Describe(e));
    return out;
}

// Parses the text as a file named "in" and joins the events of each step in order. On a parse
// failure the EXPECT fails, but the events parsed so far are still returned.
std::vector<Event> EventsOfText(std::string_view text) {
    std::vector<InputStep> steps;
    std::string error;
    EXPECT_TRUE(ParseInputScript(text, "in", steps, error)) << error;
    std::vector<Event> events;
    for (const InputStep& s : steps)
        for (const Event& e : EventsOf(s)) events.push_back(e);
    return events;
}

// An event written without .key keeps Event's default key, which is what the parser gives letter
// keys. Keys that type nothing, such as F3 or Enter with Alt, give no Char event.
TEST(InputScript, LinesStandForTheEventsAWindowWouldDeliver) {
    using E = EventKind;
    struct Case {
        const char* line;
        std::vector<Event> events;
    };
    // Shift turns 'a' into 'A', and Ctrl with c gives control code 3. "key #" takes the '#' as the
    // key and the rest of the line as a comment. "type" keeps the whole rest of the line,
    // including '#' and the trailing space. at, frame, answer, comments and blank lines give no
    // events.
    const Case cases[] = {
        {"key F3 shift", {{.kind = E::KeyDown, .key = Key::F3, .modifiers = kShift}}},
        {"KEY escape",
         {{.kind = E::KeyDown, .key = Key::Escape}, {.kind = E::Char, .character = 27}}},
        {"key ENTER alt", {{.kind = E::KeyDown, .key = Key::Enter, .modifiers = kAlt}}},
        {"key SPACE",
         {{.kind = E::KeyDown, .key = Key::Space}, {.kind = E::Char, .character = ' '}}},
        {"key a", {{.kind = E::KeyDown}, {.kind = E::Char, .character = 'a'}}},
        // A byte order mark before the first line is not part of it.
        {"\xEF\xBB\xBFkey a", {{.kind = E::KeyDown}, {.kind = E::Char, .character = 'a'}}},
        {"key a shift",
         {{.kind = E::KeyDown, .modifiers = kShift},
          {.kind = E::Char, .modifiers = kShift, .character = 'A'}}},
        {"key c ctrl shift",
         {{.kind = E::KeyDown, .modifiers = kShift | kCtrl},
          {.kind = E::Char, .modifiers = kShift | kCtrl, .character = 3}}},
        {"key #   # a comment after the key",
         {{.kind = E::KeyDown}, {.kind = E::Char, .character = '#'}}},
        {"type Hi, #1 ",
         {{.kind = E::Char, .character = 'H'},
          {.kind = E::Char, .character = 'i'},
          {.kind = E::Char, .character = ','},
          {.kind = E::Char, .character = ' '},
          {.kind = E::Char, .character = '#'},
          {.kind = E::Char, .character = '1'}}},
        {"move 100 -5", {{.kind = E::MouseMove, .x = 100, .y = -5}}},
        {"click 7 8", {{.kind = E::MouseUp, .x = 7, .y = 8}}},
        {"click 7 8 right  # the menu",
         {{.kind = E::MouseUp, .button = MouseButton::Right, .x = 7, .y = 8}}},
        {"focus off", {{.kind = E::FocusLost}}},
        {"focus ON", {{.kind = E::FocusGained}}},
        {"close", {{.kind = E::Close}}},
        {"at 1500", {}},
        {"frame 3", {}},
        {"answer 2", {}},
        {"# only a comment", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Describe(EventsOfText(c.line)), Describe(c.events)) << c.line;
        // Written back and read again, a step stands for the same events.
        std::vector<InputStep> steps;
        std::string error;
        ASSERT_TRUE(ParseInputScript(c.line, "in", steps, error)) << error;
        for (const InputStep& s : steps)
            EXPECT_EQ(Describe(EventsOfText(FormatInputStep(s))), Describe(EventsOf(s))) << c.line;
    }
}

TEST(InputScript, BadLineNamesTheFileTheLineAndWhatWasExpected) {
    struct Case {
        const char* text;
        const char* error;
    };
    // 2147483648 is one past the largest 32-bit signed value, and 4294967295 is the largest 32-bit
    // unsigned value. Both are refused.
    const Case cases[] = {
        {"key a\n\nwave 3\n", "in.txt:3: expected at, frame, key, type, move, click, focus, "
                              "close or answer"},
        {"key\n", "in.txt:1: expected a key name after \"key\""},
        {"key F13\n", "in.txt:1: expected a key name (ESCAPE"},
        {"key a meta\n", "in.txt:1: expected a modifier (shift, ctrl or alt)"},
        {"at soon\n", "in.txt:1: expected \"at\" and milliseconds"},
        {"at -1\n", "in.txt:1: expected \"at\" and milliseconds"},
        // Beyond what the clock and the picture count hold: would wrap to "at once".
        {"at 2147483648\n", "in.txt:1: expected \"at\" and milliseconds from 0 to 2147483647"},
        {"frame 4294967295\n", "in.txt:1: expected \"frame\" and a picture count"},
        {"frame\n", "in.txt:1: expected \"frame\" and a picture count"},
        {"move 1\n", "in.txt:1: expected \"move\" X Y"},
        {"click 1 2 up\n", "in.txt:1: expected left, right or middle"},
        {"focus maybe\n", "in.txt:1: expected \"focus on\" or \"focus off\""},
        {"close now\n", "in.txt:1: expected nothing after \"close\""},
        {"answer 4\n", "in.txt:1: expected \"answer\" and a button from 1 to 3"},
        {"type\n", "in.txt:1: expected text after \"type\""},
    };
    for (const Case& c : cases) {
        std::vector<InputStep> steps;
        std::string error;
        EXPECT_FALSE(ParseInputScript(c.text, "in.txt", steps, error)) << c.text;
        // rfind at position 0 checks that the error starts with the expected text, so the list of
        // key names after "(ESCAPE" may go on.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave " << error;
    }
}

// The example input file a manual shows: the fenced block (or the here-document in it) that
// holds the line "frame 6".
std::string ExampleInput(const std::string& doc) {
    // The example is found by its "frame 6" line. Its start is taken just after the nearest
    // opening fence before that line.
    const size_t at = doc.find("\nframe 6");
    if (at == std::string::npos) return {};
    size_t start = doc.rfind("```\n", at) + 4;
    // When a here-document marker "<<'KEYS'\n" (9 characters) comes after that fence, the text
    // starts after the marker instead.
    if (const size_t here = doc.rfind("<<'KEYS'\n", at); here != std::string::npos)
        start = std::max(start, here + 9);
    // The example ends at whichever comes first: the closing fence or the KEYS terminator. The + 1
    // keeps its last newline.
    const size_t end = std::min(doc.find("\n```", at), doc.find("\nKEYS\n", at));
    return doc.substr(start, end - start + 1);
}

TEST(InputScript, TheManualsExamplesAreInputFilesThatTypeWhatTheyShow) {
    for (const char* name : {"README.md", "docs/scripting.md"}) {
        // KORVA_SOURCE_DIR gives the source root, so the manuals are read from the tree rather
        // than from the working directory.
        std::ifstream in(std::string(KORVA_SOURCE_DIR) + "/" + name);
        std::ostringstream doc;
        doc << in.rdbuf();
        const std::string example = ExampleInput(doc.str());
        ASSERT_FALSE(example.empty()) << name;
        std::vector<InputStep> steps;
        std::string error;
        EXPECT_TRUE(ParseInputScript(example, name, steps, error)) << error;
        // "type" takes the rest of its line: a comment there would be typed too.
        for (const InputStep& s : steps)
            if (s.kind == InputStep::Kind::Type) {
                EXPECT_EQ(s.text, "Hello") << name;
            }
    }
}

TEST(InputScript, BoxButtonsAreCountedInTheOrderShown) {
    // The order matters because "answer N" picks the Nth button shown.
    EXPECT_EQ(ButtonOrder(Buttons::YesNoCancel),
              (std::vector<Answer>{Answer::Yes, Answer::No, Answer::Cancel}));
    EXPECT_EQ(ButtonOrder(Buttons::AbortRetryIgnore),
              (std::vector<Answer>{Answer::Abort, Answer::Retry, Answer::Ignore}));
}

// What a window delivers for a person's hands, as the recorder sees it, comes back from the
// recorded file as the same events at the same times.
TEST(InputRecorder, RecordingReadsBackAsTheSameEventsAndTimes) {
    using E = EventKind;
    // The clock starts at 5000, but the expected times start from 0. So "at" values in a recording
    // are milliseconds since RecorderStart, not clock readings.
    UseVirtualClock(5000);
    const std::string path =
        (std::filesystem::temp_directory_path() / ("korvane-record-" + std::to_string(::getpid())))
            .string();
    std::string error;
    ASSERT_TRUE(RecorderStart(path, error)) << error;
    struct Timed {
        uint32_t after; // milliseconds after the event before
        Event event;
    };
    // The Space KeyDown and its Char are both at 120 ms, and the 'h' KeyDown is at 120 + 300 = 420
    // ms.
    const std::vector<Timed> hands = {
        {120, {.kind = E::KeyDown, .key = Key::Space}},
        {0, {.kind = E::Char, .character = ' '}},
        {300, {.kind = E::KeyDown}},
        {0, {.kind = E::Char, .character = 'h'}},
        {40, {.kind = E::KeyDown, .modifiers = kShift}},
        {0, {.kind = E::Char, .modifiers = kShift, .character = 'H'}},
        {40, {.kind = E::KeyDown, .modifiers = kCtrl}},
        {0, {.kind = E::Char, .modifiers = kCtrl, .character = 1}},
        {10, {.kind = E::KeyDown, .key = Key::F3, .modifiers = kShift}},
        {10, {.kind = E::KeyDown, .key = Key::Enter}},
        {0, {.kind = E::Char, .character = 13}},
        {500, {.kind = E::MouseMove, .x = 10, .y = 20}},
        {16, {.kind = E::MouseUp, .button = MouseButton::Right, .x = 11, .y = 20}},
        {200, {.kind = E::FocusLost}},
        {0, {.kind = E::Exposed}}, // the window's own doing: not recorded
        {900, {.kind = E::FocusGained}},
        {5, {.kind = E::Close}},
    };
    std::vector<Event> expected;
    std::vector<uint32_t> times;
    uint32_t now = 0;
    for (const Timed& t : hands) {
        AdvanceClock(t.after);
        now += t.after;
        RecordEvent(t.event);
        // Exposed events are recorded as nothing, so they are left out of the expected events and
        // times.
        if (t.event.kind == E::Exposed) continue;
        // A key without a name is replayed from the character it typed, with its own key.
        expected.push_back(t.event);
        times.push_back(now);
    }
    // No is the second button of YesNo, so the recording ends with an answer step numbered 2.
    RecordAnswer(Buttons::YesNo, Answer::No);
    RecorderStop();
    RecordEvent({.kind = E::Close}); // after the stop: nothing more is written

    std::vector<InputStep> steps;
    ASSERT_TRUE(LoadInputScript(path, steps, error)) << error;
    std::filesystem::remove(path);
    std::vector<Event> replayed;
    std::vector<uint32_t> replayedTimes;
    uint32_t at = 0;
    ASSERT_FALSE(steps.empty());
    for (const InputStep& s : steps) {
        // Each event is replayed at the time of the latest "at" step before it.
        if (s.kind == InputStep::Kind::At) at = s.number;
        for (const Event& e : EventsOf(s)) {
            replayed.push_back(e);
            replayedTimes.push_back(at);
        }
    }
    EXPECT_EQ(Describe(replayed), Describe(expected));
    EXPECT_EQ(replayedTimes, times);
    EXPECT_EQ(steps.back().kind, InputStep::Kind::Answer);
    EXPECT_EQ(steps.back().number, 2u);
    UseRealClock();
}

} // namespace
} // namespace korva::platform
