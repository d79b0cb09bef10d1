// Running the built programs from tests, headless, as a shell would.
#pragma once

#include <string>

namespace korva::test {

struct ProgramRun {
    int status = -1; // the exit status; -1 when the program did not exit normally
    std::string out; // standard output (standard error is dropped)
};

// Runs a shell command with the headless platform forced for everything it starts.
ProgramRun RunHeadless(const std::string& command);

} // namespace korva::test
