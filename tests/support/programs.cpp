/*
 * Runs a command through popen and collects all of its standard output and its exit status.
 */
#include "tests/support/programs.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace korva::test {

ProgramRun RunHeadless(const std::string& command) {
    ProgramRun run;
    // The export reaches every program the command line starts; stderr goes nowhere.
    FILE* pipe = ::popen(("export KORVANE_HEADLESS=1; " + command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> chunk;
    while (size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
        run.out.append(chunk.data(), n);
    const int status = ::pclose(pipe);
    // A program ended by a signal gets status -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace korva::test
