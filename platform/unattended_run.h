// Runs without a person, shared by both programs: the user's hands from an input file, a
// virtual clock, a screenshot at the end, and a recorder of what a person did.
#pragma once

#include <string>

namespace korva::platform {

struct UnattendedOptions {
    std::string input;      // --input FILE: replayed headless
    std::string screenshot; // --screenshot FILE.png: the last picture, at the end
    std::string record;     // --record FILE: the person's input, written as it happens
    bool virtualClock = false;
    std::string program = "korvane"; // names the program in notes on stderr
};

enum class OptionTaken { No, Yes, Bad };
// Takes argv[i] (and its value) when it is one of the options above; `i` then points at
// the last word taken. Bad: `error` says what is missing.
OptionTaken TakeUnattendedOption(int argc, char** argv, int& i, UnattendedOptions& options,
                                 std::string& error);
// The options' lines for --help.
const char* UnattendedHelp();

// Before the program opens anything: refuses options that cannot go together, loads the
// input file, chooses the headless platform when asked for, starts the clock and the
// recorder. False with `error` (the program then stops with exit status 2).
bool UnattendedBegin(const UnattendedOptions& options, std::string& error);
// When the program ends, however it ends: the screenshot and the end of the recording.
// Returns the program's exit status, made a failure (1) when the screenshot asked for
// could not be written.
int UnattendedEnd(int status);

} // namespace korva::platform
