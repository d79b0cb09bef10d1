// The korvascript program as callable code: the program itself, tests, the fuzz target and
// the benchmark all start scripts through here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korva::script {

struct RunOptions {
    // Commands executed before the run is stopped as by a fatal report; 0: no limit.
    uint64_t stepLimit = 0;
    // The information box after the run (tests and the fuzz target turn it off).
    bool closingBox = true;
    // A debug trace file opened before the script starts, as DEBUGFILE would; empty: none.
    std::string debugFile;
};

// The program: arguments as main gets them; returns the exit status (non-zero after a fatal
// report or when the script cannot be opened).
int ProgramMain(int argc, char** argv);

// Program start with a command line as it follows the program name (script name first,
// then the script's own command line); returns the exit status.
int RunCommandLine(std::string_view commandLine, const RunOptions& options = {});

// The text of the last fatal report's box (empty when the last run ended without one).
const std::string& LastReport();

// Every global of the interpreter back to its start state (variables, labels, GOSUB stack,
// file slots, trace, random seed).
void ResetInterpreter();

} // namespace korva::script
